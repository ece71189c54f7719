#pragma once

#include <memory>

#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Plot/IAxisBehaviorControl.h"
#include "Plot/INumericMapping.h"
#include "Plot/IScaleValueControllerOwner.h"
#include "Plot/ZAxisAppearanceControl.h"
#include "Plot/ZLinearAxisCustomer.h"
#include "Plot/ZLinearAxisCustomers.h"
#include "Plot/ZLinearAxisLink.h"
#include "Plot/ZLinearAxisRange.h"
#include "Plot/ZLinearScaleValues.h"

#include <QGraphicsWidget>
#include <QLineF>
#include <QList>
#include <QRectF>

class IAxisDataBundle;
class IAxisPlotArea;
class IDataSelector;
class IInterdependentSizeObjectContainer;
class ILinearAxisOwner;
class QDomNode;
class UndoLinearAxisChange;
class ZDataSelectorGraphicsItem;
class ZDataToken;
struct ZDataAdapterDescriptor;

namespace ZData {
class IDataBundle;
}

class ZLinearAxisDataSelector;

// One axis of a plot: owns its unit range (the tick model), maps values to
// scene positions and back, lets the user translate and zoom it, extends or
// slides it while a run records so that new points stay in view, draws its
// ticks and labels, and tells its customers every change. Every user change
// is recorded as an UndoLinearAxisChange on the undo stack. GUI thread only.
class ZLinearAxis : public QGraphicsWidget,
                    public INumericMapping,
                    public IAxisBehaviorControl,
                    public ZAxisAppearanceControl,
                    public ZLinearAxisCustomer,
                    public IScaleValueControllerOwner
{
    Q_OBJECT

public:
    using ZLinearScaleValues = ::ZLinearScaleValues;

    enum NotificationType
    {
        DivisionsChangedType = 3,
        RangeChangedType = 0,
        GeometryChangedType = 1,
        TranslatedType = 2,
        RemovedFromPlotType = 4,
        AddedToPlotType = 5,
        AxisDestroyedType = 6,
        OwnerChangedType = 7,
        MeasurementChangingType = 8,
        MeasurementChangedType = 9,
        UnitChangedType = 10,
        FocusChangedType = 11,
        HoverChangedType = 12,
    };

    enum LinkMode
    {
        NoLink = 0,
        CopyLink = 1,
        ZeroLineLink = 2,
        AlignedGridLink = 4,
    };

    ZLinearAxis(QGraphicsItem* parent, IInterdependentSizeObjectContainer* sizeContainer,
                ILinearAxisOwner* owner, bool horizontal, bool showMinorTicks);
    ~ZLinearAxis() override;

    // Creates the measurement label (CreateDataSelector), binds a
    // ZDataSelectorGraphicsItem to the axis's channel and places it; ends the
    // quiet start: customers are told from now on.
    void InitializeDataSelector();
    virtual QGraphicsWidget* CreateDataSelector() { return nullptr; }
    // The bundle the measurement label reads: the axis's own bundle when it
    // is one of the data layer's bundles, else none.
    virtual ZData::IDataBundle* GetSelectorBundle() const;
    // Puts the measurement label inside the axis rectangle: centred under a
    // horizontal axis, at the left of a vertical one (mirrored on the
    // opposite side).
    void PlaceDataSelector();

    void SetOwner(ILinearAxisOwner* owner);
    ILinearAxisOwner* GetOwner() const { return m_owner; }
    IAxisPlotArea* GetPlotArea() const { return m_plotArea; }
    void SetDataBundle(IAxisDataBundle* bundle) { m_bundle = bundle; }
    IAxisDataBundle* GetDataBundle() const { return m_bundle; }
    int GetChannel() const { return m_horizontal ? 0 : 1; }

    void AddCustomer(ZLinearAxisCustomer* customer);
    void RemoveCustomer(ZLinearAxisCustomer* customer);
    bool GetCustomersDataRange(double& minimum, double& maximum);
    // Tells the customers by the notification rules (a vertical axis tells
    // other axes and plot areas only of forced notifications).
    void NotifyCustomers(int type, bool force);
    // Tells every customer.
    void NotifyAll(int type);

    // Range operations; false when refused (nothing changes then).
    bool SetUnitRange(double a, double b);
    bool SetUnitRangeQuietly(double a, double b);
    bool SetUnitRangeKeepingDivisions(double a, double b, bool rechoose);
    bool AutoScaleToIncludeRange(double minimum, double maximum);
    bool Translate(double units, bool notify);
    bool TranslateKeepingDivisions(double units, bool notify);
    virtual bool TranslateByPixels(double pixels, bool notify);
    bool Scale(const QRectF& window, double amount, bool notify);
    virtual void ZoomAbout(double factor, double value, bool notify);
    void StartAtZero();
    void CenterOnZero();
    void SetDataExtents(double a, double b);
    void ScaleToDataExtents();
    int ClassifyDataExtents() const;
    void ApplyDivisionPattern(double count, double minorCount, double firstIndex, int zeroClass);
    void ChooseDivisionsForLabels();
    void UpdateScaleFactor();
    void UpdateLabelDecimals();

    virtual int PadRange(double& minimum, double& maximum) const;
    virtual void SetScaleState(const ZScaleState& state);
    const ZScaleState& GetScaleState() const { return m_scaleValues.GetState(); }
    ZLinearScaleValues& GetScaleValues() { return m_scaleValues; }
    const ZLinearScaleValues& GetScaleValues() const { return m_scaleValues; }
    double GetMinimum() const { return m_scaleValues.GetMinimum(); }
    double GetMaximum() const { return m_scaleValues.GetMaximum(); }
    double GetPixelsPerUnit() const { return m_pixelsPerUnit; }
    double GetZeroTolerance() const { return m_zeroTolerance; }
    int GetLabelDecimalCount() const { return m_labelDecimals; }
    double GetMaximumMajorCount() const { return m_maximumMajorCount; }
    double GetMinimumMajorCount() const { return m_minimumMajorCount; }
    virtual void GetTickLayout(int& minorCount, int& majorCount, double& first, double& size,
                               double& zeroTolerance, int& decimals) const;

    // Linking to a master axis (modes 1 copy, 2 zero line, 4 aligned grid).
    void LinkToAxis(ZLinearAxis* master, int mode);
    ZLinearAxis* GetMasterAxis() const { return m_link.GetMaster(); }
    int GetLinkMode() const { return m_link.GetMode(); }
    // Changes how the axis follows its master without changing the master.
    void SetLinkMode(int mode) { m_link.SetMode(mode); }
    void SyncWithAxis(int type, ZLinearAxis* master);
    void SyncWithAxisCopyingScale(int type, ZLinearAxis* master);

    virtual void SetMeasurement(const ZDataToken& token);
    virtual void SetUnitType(int unitType);
    int GetUnitType() const;
    ZDataToken GetMeasurementToken() const;
    // Hands the descriptor to the bundle's input of the axis's channel;
    // nothing without a bundle.
    void ApplyAdapterDescriptor(const ZDataAdapterDescriptor& descriptor);

    // INumericMapping
    void MoveZeroTo(int pixel) override;
    double ValueToPosition(double value) const override;
    double PositionToValue(double position) const override;
    double PixelsToUnitsInRange(int pixels, double minimum, double maximum) const override;
    double PixelsToUnits(int pixels) const override;
    double UnitsToPixels(double units) const override;

    // IAxisBehaviorControl
    void BehaviorChanged() override;
    // ZAxisAppearanceControl
    void AppearanceChanged() override;
    void SetManualScaleControl(bool manual) override;
    bool GetManualScaleControl() const override;
    // IScaleValueControllerOwner
    double GetMinimumMajorDivisionCount() const override { return m_minimumMajorCount; }
    double GetMaximumMajorDivisionCount() const override { return m_maximumMajorCount; }
    bool IsHorizontal() const override { return m_horizontal; }

    // ZLinearAxisCustomer: how an axis follows its master.
    void DivisionsChanged(ZLinearAxis* axis) override;
    void RangeChanged(ZLinearAxis* axis) override;
    void GeometryChanged(ZLinearAxis* axis) override;
    void Translated(ZLinearAxis* axis) override;
    void AxisDestroyed(ZLinearAxis* axis) override;
    void MeasurementChanged(ZLinearAxis* axis, const ZDataToken& token) override;
    void UnitChanged(ZLinearAxis* axis, int oldUnit, int newUnit) override;

    // The undo texts of axis changes.
    virtual QString GetTranslateText() const { return QStringLiteral("ZLA Axis Translate"); }
    virtual QString GetScaleText() const { return QStringLiteral("ZLA Axis Scale"); }

    // The pending undo command of a gesture.
    void EnsurePendingChange();
    void UpdatePendingAfterState();
    void PushPendingChange();
    void DiscardPendingChange();
    UndoLinearAxisChange* GetPendingChange() const { return m_pendingChange; }

    // Drawing and layout.
    virtual double GetThickness();
    double GetStoredThickness() const { return m_thickness; }
    void ReportSizeToContainer();
    void ComputeTickLines(QList<QLineF>& major, QList<QLineF>& minor) const;
    const QList<QRectF>& GetLabelRectangles() const { return m_labelRects; }
    QString LabelText(double value, bool firstLabel);
    QRectF GetAxisRect() const { return m_axisRect; }
    double AxisLength() const;
    bool IsHovered() const { return m_hovered; }
    bool GetMinorTicksShown() const { return m_minorTicksShown; }
    void SetMinorTicksShown(bool shown) { m_minorTicksShown = shown; }
    bool GetMajorTicksShown() const { return m_majorTicksShown; }
    void SetMajorTicksShown(bool shown) { m_majorTicksShown = shown; }
    QGraphicsWidget* GetDataSelector() const { return m_dataSelector; }
    void SetLabelRectangles(const QList<QRectF>& rectangles) { m_labelRects = rectangles; }
    const QList<QLineF>& GetLinkedMajorTickLines() const { return m_link.GetMajorTickLines(); }
    bool IsDragging() const { return m_dragging; }
    bool GetShowCustomName() const { return m_showCustomName; }
    void SetShowCustomName(bool show) { m_showCustomName = show; }

    // Gestures, also used by the plot area for drags on the data area.
    void BeginDrag(const QPointF& position);
    bool DragScale(const QPointF& position, bool notify);
    bool DragTranslate(const QPointF& position, bool notify);

    virtual void Save(QDomNode& node);
    virtual void Load(const QDomNode& node);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public slots:
    // The measurement label's requests. Each goes to the owner; without an
    // owner the axis applies a change of measurement or unit itself and
    // drops the others. A change of measurement first tells the customers
    // MeasurementChanging with the token shown now.
    // The label changed its size: place it again and report the thickness.
    void SlotMeasurementSelectorSizeChanged(ZDataSelectorGraphicsItem* selector, QSizeF size);
    void SlotUserRequestMeasurementChange(IDataSelector* selector, ZDataToken& token);
    void SlotUserRequestAddMeasurement(IDataSelector* selector, ZDataToken& token);
    void SlotUserRequestRemoveMeasurement(IDataSelector* selector, ZDataToken& token);
    void SlotUserRequestUnitChange(IDataSelector* selector, int unitType);
    // The label has no signal for it: owners and tests call it directly.
    void SlotUserRequestAdapterChange(IDataSelector* selector, const ZDataAdapterDescriptor& descriptor);
    // A replacement that undoes an earlier one (isReversal) is ignored.
    void SlotReplaceMeasurement(IDataSelector* selector, ZDataToken& newToken, ZDataToken& oldToken,
                                bool isReversal);
    // Reaches the owner only when the new source is not the one channel 1
    // shows already (same column and run).
    void SlotReplaceAddedMeasurement(IDataSelector* selector, ZDataToken& newToken, ZDataToken& oldToken,
                                     bool isReversal);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void moveEvent(QGraphicsSceneMoveEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    friend class ZAxisPointerHandler;

    struct DragSnapshot
    {
        QPointF lastPosition;
        double zeroPosition = 0.0;
        double valueUnderPointer = 0.0;
        int anchorMode = 0;
        double pixelsPerUnit = 1.0;
        ZScaleState state;
    };

    bool IsInteractive() const;
    QSizeF LabelSize();
    bool IsClockTimeChannel() const;
    // Tells every customer that the measurement is about to change; false
    // when a customer deleted the axis meanwhile.
    bool AnnounceMeasurementChange();

    UndoLinearAxisChange* m_pendingChange = nullptr;
    IAxisPlotArea* m_plotArea = nullptr;
    QGraphicsWidget* m_dataSelector = nullptr;
    bool m_minorTicksShown = true;
    bool m_majorTicksShown = true;
    double m_pixelsPerUnit = 1.0;
    double m_zeroTolerance = 0.0;
    int m_labelDecimals = 0;
    double m_maximumMajorCount = 15.0;
    double m_minimumMajorCount = 4.0;
    bool m_dragging = false;
    DragSnapshot m_drag;
    bool m_showCustomName = false;
    IInterdependentSizeObjectContainer* m_sizeContainer = nullptr;
    ILinearAxisOwner* m_owner = nullptr;
    IAxisDataBundle* m_bundle = nullptr;
    QRectF m_axisRect;
    bool m_horizontal = true;
    bool m_hovered = false;
    double m_defaultThickness = 25.0;
    double m_thickness = 30.0;
    int m_unitType = -1;
    ZLinearScaleValues m_scaleValues;
    QList<QRectF> m_labelRects;
    ZNumberFormatter m_formatter;
    double m_positionLimitLow = -3.4028234663852886e38;
    double m_positionLimitHigh = 3.4028234663852886e38;
    double m_labelGapToSelector = 3.0;
    double m_selectorMargin = 5.0;
    // Wheel deltas below one notch (touchpads) add up here.
    int m_wheelRemainder = 0;

    // The collaborators that do the work, each over this object.
    friend class ZLinearAxisCustomers;
    friend class ZLinearAxisDataSelector;
    friend class ZLinearAxisLink;
    friend class ZLinearAxisRange;
    ZLinearAxisCustomers m_customers{*this};
    ZLinearAxisRange m_range{*this};
    ZLinearAxisLink m_link{*this};
    std::unique_ptr<ZLinearAxisDataSelector> m_measurementLabel;
};
