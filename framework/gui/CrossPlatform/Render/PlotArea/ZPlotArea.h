#pragma once

#include "Plot/IAxisPlotArea.h"
#include "Plot/IInterdependentSizeObjectContainer.h"
#include "Plot/ILinearAxisOwner.h"
#include "Plot/ZLinearAxisCustomer.h"
#include "Render/Contracts/IDataAreaOwner.h"
#include "Render/Contracts/IPlotAreaBehaviorControl.h"
#include "Render/Contracts/IPlotAreaUndoableControls.h"
#include "Render/Contracts/IRenderSetAggregatorOwner.h"
#include "Render/Contracts/IRenderSetOwner.h"
#include "Render/CurveFits/ZCurveFitSelections.h"
#include "Render/CurveFits/ZCurveFitUpdate.h"
#include "Render/PlotArea/ZAxisUsage.h"
#include "Render/PlotArea/ZDataArea.h"
#include "Render/PlotArea/ZPlotAreaAppearanceControl.h"
#include "Render/PlotArea/ZPlotAreaHoverMarker.h"
#include "Render/PlotArea/ZPlotAreaUITextProvider.h"
#include "Render/RenderSets/ZAvailableDataSetListItem.h"
#include "Render/TwoDimension/ZDataRenderBasicProperties.h"

#include <QGraphicsWidget>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class IAxisBehaviorControl;
class IPlotAreaOwner;
class QDomNode;
class ZDataToken;
class ZLinearAxis;
class ZRenderSet;
class ZRenderSetAggregator;
struct ZDataAdapterDescriptor;

class ZPlotAreaAxes;
class ZPlotAreaAxisMoves;
class ZPlotAreaBehavior;
class ZPlotAreaDataRange;
class ZPlotAreaIndependentMeasurement;
class ZPlotAreaLayout;
class ZPlotAreaPersistence;
class ZPlotAreaPointer;
class ZPlotAreaUndoableControls;

// The graphics widget that holds one graph: its data area, one independent
// (horizontal) axis, dependent axes on the left (index 0 nearest the data
// area) and on the right, and the render sets that draw against them. It
// owns all of these, lays them out (or leaves that to its owner while the
// self-layout flag is clear), answers behaviour requests for the axes as a
// whole and turns the user's changes into undo steps. The application derives
// its own plot area and replaces the factories. GUI thread only.
class ZPlotArea : public QGraphicsWidget,
                  public IPlotAreaUndoableControls,
                  public IPlotAreaBehaviorControl,
                  public ZPlotAreaAppearanceControl,
                  public IDataAreaOwner,
                  public ILinearAxisOwner,
                  public ZLinearAxisCustomer,
                  public IInterdependentSizeObjectContainer,
                  public ZPlotAreaUITextProvider,
                  public IAxisPlotArea,
                  public IRenderSetOwner,
                  public IRenderSetAggregatorOwner
{
    Q_OBJECT

public:
    // Layout constants, in pixels.
    static constexpr int kAxisToEdgeGap = 3;
    static constexpr int kAxisToDataAreaGap = 2;
    static constexpr int kAxisToAxisGap = 1;
    static constexpr int kTopBottomInset = 5;

    ZPlotArea(QGraphicsItem* parent, IPlotAreaOwner* owner);
    ~ZPlotArea() override;
    ZPlotArea(const ZPlotArea&) = delete;
    ZPlotArea& operator=(const ZPlotArea&) = delete;

    IPlotAreaOwner* GetOwner() const { return m_owner; }
    int GetInstanceNumber() const { return m_instanceNumber; }

    // Passes the integer and the token to the owner's measurement request.
    virtual int ForwardMeasurementToOwner(void* ignored, int request, const ZDataToken& token);

    // Every render set, in list order, passes the first (A) or second (B)
    // plot-wide notice to its active renderers.
    void ForwardToRenderSetsA();
    void ForwardToRenderSetsB();

    // Factories; the application returns its own kinds.
    virtual ZRenderSet* CreateRenderSet();
    // orientation 1 horizontal, 0 vertical.
    virtual ZLinearAxis* CreateLinearAxis(int orientation);

    virtual double GetIndependentAxisHeight();
    virtual int GetLeftAxesWidth();
    virtual int GetRightAxesWidth();

    // Undoable creation of a dependent axis with its render set on the side
    // with fewer axes (ties go left).
    virtual void AddDependentAxisOnEmptierSide();
    // Undoable deletion; false for the last dependent axis or a foreign axis.
    virtual bool DeleteDependentAxis(ZLinearAxis* axis);

    // The collector of the render sets' data ranges and nearest points,
    // made with the plot area; its answers come back to this plot area.
    ZRenderSetAggregator* GetRenderSetAggregator() const { return m_aggregator.get(); }
    // The plot-wide renderer properties that new renderers copy.
    ZDataRenderBasicProperties& GetRendererDefaults() { return m_rendererDefaults; }
    const ZDataRenderBasicProperties& GetRendererDefaults() const { return m_rendererDefaults; }

    // IRenderSetOwner: a set's first measurement goes to the owner.
    void OnRenderSetMeasurement(ZRenderSet* set, const ZDataToken& token) override;
    // A set's switch of dependent measurement reaches the owner as its new
    // first measurement.
    void OnRenderSetDependentMeasurementChanged(ZRenderSet* set, const ZDataToken& token) override
    {
        OnRenderSetMeasurement(set, token);
    }

    // IRenderSetAggregatorOwner: the nearest point over every render set
    // moves the hover marker to it (OnHoverPointShown follows); a completed
    // plot-wide range request of requester code 1 tells the owner that the
    // data ranges are ready (the extents stay with the aggregator).
    void OnNearestPointFound(ZRenderSetAggregator* aggregator, ZTwoDimensionDataRender* renderer,
                             const ZData::ZFindNearestPointEventArgs& answer, int distance) override;
    void OnDataRangesFound(ZRenderSetAggregator* aggregator, const QList<ZPhysicalQuantity>& independent,
                           const QList<ZPhysicalQuantity>& dependent, bool complete,
                           int requesterCode) override;
    // Asks every render set, in list order, for its data ranges with the
    // code; the aggregator answers to this plot area again.
    void RequestDataRangesFromRenderSets(int requesterCode);
    // Hook at the end of a nearest-point answer, whatever the search found:
    // its result code (0 nothing within reach), the renderer, the answer and
    // its distance in pixels.
    virtual void OnHoverPointShown(int resultCode, ZTwoDimensionDataRender* renderer,
                                   const ZData::ZFindNearestPointEventArgs& answer, int distance)
    {
    }
    // Which renderer shows the hover marker, the pointer position searched
    // and the search kind.
    ZPlotAreaHoverMarker& GetHoverMarker() { return m_hoverMarker; }
    const ZPlotAreaHoverMarker& GetHoverMarker() const { return m_hoverMarker; }
    // Copies the plot-wide colour-choice strategy into every renderer of
    // every render set and lets each apply it.
    void ApplyColorChoiceStrategyToRenderers();

    ZDataArea* GetDataArea() { return &m_dataArea; }
    const ZDataArea* GetDataArea() const { return &m_dataArea; }

    // Places an axis in the left (role 1) or right (role 2) list at the
    // usage's index (appended when out of range) and lays out.
    virtual void AddDependentAxis(ZLinearAxis* axis, const ZAxisUsage& usage);
    // Takes the axis at the usage off its list and off the plot; the caller
    // owns the returned axis. Null when there is none.
    virtual ZLinearAxis* RemoveDependentAxis(const ZAxisUsage& usage);
    // Attaches and appends a set; null is ignored.
    virtual void AddRenderSet(ZRenderSet* set);
    // Removes the set of the axis at the usage; the caller owns it.
    virtual ZRenderSet* RemoveRenderSetOfAxis(const ZAxisUsage& usage);
    virtual void OnDataAreaGeometryChanged() {}
    virtual void LayoutAxes(const QRectF& dataArea);

    ZAxisUsage FindAxisUsage(ZLinearAxis* axis);
    ZLinearAxis* GetDependentAxis(int role, int index) const;
    ZLinearAxis* GetIndependentAxis() const { return m_independentAxis; }
    void SetIndependentAxis(ZLinearAxis* axis);
    void DeleteIndependentAxis();
    void RelayoutOrNotify();
    void UpdateDataAreaGeometry();
    QRectF ComputeDataAreaRect();
    ZDataToken GetIndependentDataToken() const;
    bool RemoveRenderSet(ZRenderSet* set);
    ZRenderSet* FindRenderSetOfAxis(ZLinearAxis* axis) const;
    int FindRenderSetIndexOfAxis(ZLinearAxis* axis) const;
    bool AnyDependentAxisHasFocus() const;
    bool AnyDependentAxisHighlighted() const;
    bool AnyDependentAxisScalingLocked() const override;
    void SetIndependentUnitType(int unitType);
    void SetIndependentToken(const ZDataToken& token);

    void GetDependentAxes(QList<ZLinearAxis*>& axes) const;
    const QList<ZLinearAxis*>& GetLeftAxes() const { return m_leftAxes; }
    const QList<ZLinearAxis*>& GetRightAxes() const { return m_rightAxes; }
    const QList<ZRenderSet*>& GetRenderSets() const { return m_renderSets; }
    // Side 0 left, 1 right, other values the side with fewer axes (ties left);
    // the index appends to that side.
    ZAxisUsage GetAxisUsageForSide(int side) const;
    // Sum of the axes' thicknesses, truncated after each addition.
    int SumOfAxisThicknesses(const QList<ZLinearAxis*>& axes) const;
    void SetDependentAxesSnapToZero(bool snap);
    int NotifyOwnerDataSetAdded(const ZDataToken& token);
    QString GetIndependentMeasurementName() const { return m_independentMeasurementName; }
    // Names the measurement of the token (empty when the repository knows no
    // such source), gives the token to the independent axis and tells the owner.
    void SetIndependentMeasurement(const ZDataToken& token);
    // The localised name of the independent axis's unit; empty without an
    // axis or a data bundle.
    QString GetIndependentUnitName() const;
    void SetIndependentMeasurementName(const QString& name) { m_independentMeasurementName = name; }

    // The user chose another measurement for the horizontal axis: one undo
    // step that tells every render set and changes the plot's measurement.
    // A null replaced token stands for the current one. Vertical axes are
    // ignored.
    void UserRequestMeasurementChange(ZLinearAxis* axis, const ZDataToken& newToken,
                                      const ZDataToken& replaced) override;
    // The same as UserRequestMeasurementChange.
    void ReplaceMeasurement(ZLinearAxis* axis, const ZDataToken& newToken,
                            const ZDataToken& replaced) override
    {
        UserRequestMeasurementChange(axis, newToken, replaced);
    }
    // The independent axis shows one measurement: nothing is added beside
    // it, removed from it or replaced beside it.
    void UserRequestAddMeasurement(ZLinearAxis*, const ZDataToken&) override {}
    void UserRequestRemoveMeasurement(ZLinearAxis*, const ZDataToken&) override {}
    void ReplaceAddedMeasurement(ZLinearAxis*, const ZDataToken&, const ZDataToken&, bool) override {}
    // The user chose another unit on the independent axis: one undo step.
    void UserRequestUnitChange(ZLinearAxis* axis, int unitType) override;
    // An adapter change asked on an axis: for the horizontal axis one undo
    // step over the renderers' independent inputs, for a dependent axis the
    // step of its render set.
    void UserRequestAdapterChange(ZLinearAxis* axis, const ZDataAdapterDescriptor& descriptor) override;

    // One undo step (a macro of its own text) that changes which runs the
    // render sets show when a measurement gains a data set.
    void UndoableSetBehaviorWhenNewDataSetAdded(int behavior) override;

    // Data range of the plot: the independent axis's customers' range, then
    // every render set's extents. Each output holds two values
    // (independent, dependent); they start at the largest double (minimum)
    // and its negative (maximum). True only when some render set has data.
    virtual bool GetDataRange(double* minimum, double* maximum);
    using ZLinearAxisCustomer::GetDataRange;
    // Both negative: the maximum becomes 0; both positive: the minimum
    // becomes 0; otherwise nothing changes.
    static void IncludeZero(double* minimum, double* maximum);

    // Where one render set's data lie against zero on its axes: a position
    // code (0 all above zero, 1 all below, 2 and 3 across it) with the shares
    // below and above zero.
    struct OriginPosition
    {
        int code = 0;
        double below = 0.0;
        double above = 0.0;
    };

    // ---- fitting the axes and the plot-wide undoable controls ----
    // Sets the independent axis to the aggregator's independent extents
    // (-6.6 to 66.6 without them) as one undo step, then, when asked, fits
    // the dependent axes.
    void ScaleIndependentAxis(bool rescaleDependentAxes, bool scaleIndependentAxis);
    // Fits the dependent axes by the multi-axis lock mode: 1 the first set
    // takes the plot's extents; 2 and 4 the origins are arranged together;
    // otherwise every set fits its own data.
    virtual void RescaleDependentAxes();
    // The user's request to fit the axes to the data (a double click on the
    // data area): left to a busy owner, done the owner's way when it takes
    // it, else both axes fitted as one undo step. False when nothing was done.
    bool AutoScale();
    // One macro each (text by the item's data group and checked flag); every
    // render set in turn gets the item.
    void SetDataSetVisible(const ZAvailableDataSetListItem& item) override;
    virtual void SetDataSetLocked(const ZAvailableDataSetListItem& item);
    // One macro around every render set's offset steps.
    void OffsetRenderers(int axisChoice, int mode, double value) override;
    // Every render set's own steps; no macro.
    void SetDataSmoothingSpan(int count) override;
    void SetShowAreaUnderCurve(bool show) override;
    // One macro ("ZPA Add Curve Fit: %1" or "ZPA Remove Curve Fit: %1" with
    // the fit's name): the curve-fit menu state of the request, then every
    // render set's step adding or removing that fit on its active renderers.
    void UpdateCurveFit(const ZCurveFitUpdate& update) override;
    // One macro around every render set's step that shows or hides the
    // curve fits of its active renderers.
    virtual void SetCurveFitsShownForActiveData(bool show);
    // The text of the show or lock macro of an item.
    QString GetDataSetItemText(const ZAvailableDataSetListItem& item, bool lock) const;
    // The text of the offset macro of a mode and axis choice.
    QString GetOffsetText(int axisChoice, int mode, double value) const;

    ZLinearAxis* GetMasterDependentAxis() const { return m_masterDependentAxis.data(); }
    ZLinearAxis* GetPrimaryDependentAxis() const { return m_primaryDependentAxis.data(); }
    void SetPrimaryDependentAxis(ZLinearAxis* axis) { m_primaryDependentAxis = axis; }
    // The owner's own interaction mode (0 without owner).
    int GetOwnerPointerInteractionMode() const;

    // Behaviour (IPlotAreaBehaviorControl)
    void ApplyAutoScalingBehaviorWhenDataPointChanges(int code) override;
    void SetAxisAutoScalingBehaviorWhenDataPointChanges(int choice, int mechanism) override;
    bool GetAxisAutoScalingBehaviorWhenDataPointChanges(int choice, int& mechanism) override;
    void SetTranslationLocked(int choice, bool locked) override;
    bool GetTranslationLocked(int choice) override;
    void SetScalingLocked(int choice, bool locked) override;
    bool GetScalingLocked(int choice) override;
    void SetMultiAxisLockMode(int mode) override;
    int GetMultiAxisLockMode() const { return m_multiAxisLockMode; }
    void LinkIndependentAxis(ZLinearAxis* axis, int mode) override;
    void SetEnforceMinimumAllowableUnitValue(int choice, bool enforce) override;
    bool GetEnforceMinimumAllowableUnitValue(int choice) override;
    void SetMinimumAllowableUnitValue(int choice, double value) override;
    double GetMinimumAllowableUnitValue(int choice) override;
    void SetEnforceMaximumAllowableUnitValue(int choice, bool enforce) override;
    bool GetEnforceMaximumAllowableUnitValue(int choice) override;
    void SetMaximumAllowableUnitValue(int choice, double value) override;
    double GetMaximumAllowableUnitValue(int choice) override;
    void SetMaximumNumberOfMajorDivisions(int choice, double count);
    void SetNumberOfMinorDivisions(int choice, double count);
    void ResynchronizeDependentAxes();
    void ApplyLockModeToDependentAxes();
    bool GetOriginLockedForMultiAxis() const { return m_originLockedForMultiAxis; }

    // IAxisPlotArea
    void FollowAxis(ZLinearAxis* axis) override;
    bool GetScalesLockedForMultiAxis() const override { return m_scalesLockedForMultiAxis; }
    void SetScalesLockedForMultiAxis(bool locked) override;
    void SetOriginLockedForMultiAxis(bool locked) override;

    // Appearance (ZPlotAreaAppearanceControl)
    void SetShowIndependentAxis(bool show) override;
    void ApplyFont() override;

    // IDataAreaOwner
    void OnDataAreaDragEnded(int) override;
    void OnDataAreaClicked(int) override;
    void PushUndoCommand(QUndoCommand* command) override;
    bool IsPlotActive() override;
    bool GetShowDataAreaFrame() override { return m_showDataAreaFrame; }
    void OnDataAreaMousePressed(QGraphicsSceneMouseEvent* event) override;
    void OnDataAreaDoubleClicked(QGraphicsSceneMouseEvent*) override { AutoScale(); }
    void OnDataAreaFocusIn(QFocusEvent* event) override;
    void OnDataAreaFocusOut(QFocusEvent* event) override;
    bool TranslateAxesByPixels(double pixels, bool notify, bool independent) override;

    // ILinearAxisOwner
    bool IsAutoScalingAllowed(ZLinearAxis* axis) override { return m_autoScalingAllowed; }
    // The owner's mode mapped for the axes: 1 and 3 give 1, 4 gives 2, 5
    // gives 3, 6 gives 4, 7 gives 5, others 0.
    int GetOwnerInteractionMode() override;
    bool IsDependentAxis(ZLinearAxis* axis) override;
    IAxisDataBundle* GetOwnerDataBundle() override { return nullptr; }
    bool ShouldResetRangeOnMeasurement() override;
    double GetClockTimeOrigin() override;
    void OnAxisTokenAssigned(ZLinearAxis* axis, const ZDataToken& token) override;
    void OnAxisUnitTypeChanged(ZLinearAxis* axis, int unitType) override;

    // ZLinearAxisCustomer
    void DivisionsChanged(ZLinearAxis* axis) override;
    void RangeChanged(ZLinearAxis* axis) override;
    void Translated(ZLinearAxis* axis) override;
    void AxisDestroyed(ZLinearAxis* axis) override;
    void FocusChanged(ZLinearAxis* axis, bool hasFocus) override;
    void HoverChanged(ZLinearAxis* axis, bool hovered) override;

    // IInterdependentSizeObjectContainer
    void OnHorizontalObjectSizeChanged(QGraphicsItem* item, double weight) override;
    void OnVerticalObjectSizeChanged(QGraphicsItem* item, double weight) override;

    // ---- documents ----
    // Loading adds at most this many dependent axes on a side and this many
    // render sets; a document asking for more is cut down (and logged).
    static constexpr int kMaxLoadedAxesPerSide = 16;
    static constexpr int kMaxLoadedRenderSets = 32;
    // Appends the element "ZPlotArea": behaviour settings, axis counts and
    // locks, the curve-fit selections, the data area's appearance, the
    // independent axis, the plot-wide renderer properties and one
    // "ZPlotAreaRenderSet" per render set. Changes nothing but the checked
    // map of the curve-fit selections, which may gain false entries.
    virtual void Save(QDomNode& parent);
    // Reads the first "ZPlotArea" child of the parent into this plot area
    // (expected freshly built, with the application's first render set):
    // adds the saved dependent axes and render sets to those present and
    // overwrites the settings. False, with the reason in error and the log,
    // and the plot area untouched, when the element is missing or broken (an
    // integer attribute that is not a number, a render-set container without
    // its set).
    virtual bool Load(const QDomNode& parent, QString* error = nullptr);
    const ZCurveFitSelections& GetCurveFitSelections() const { return m_curveFitSelections; }
    // Stores the record and passes its enabled flag on to the plot-wide
    // renderer properties' show-curve-fits value.
    void SetCurveFitSelections(const ZCurveFitSelections& selections);

    // Paints only the hover highlight of a non-ordinary interaction mode;
    // the data area, axes and renderers paint themselves.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    bool IsHovered() const { return m_hovered; }
    // Whether paint draws the hover highlight now.
    bool ShowsHoverHighlight() const;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // One wheel event zooms the axes by one step of 1.1 as one undo step.
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent*) override {}
    void dragLeaveEvent(QGraphicsSceneDragDropEvent*) override {}
    void dragMoveEvent(QGraphicsSceneDragDropEvent*) override {}
    void dropEvent(QGraphicsSceneDragDropEvent*) override {}

private:
    // The plot-wide renderer defaults: a change of the colour-choice
    // strategy reaches every renderer of the plot.
    class RendererDefaults : public ZDataRenderBasicProperties
    {
    public:
        explicit RendererDefaults(ZPlotArea& plotArea) : m_plotArea(plotArea) {}
        void ApplyColorChoiceStrategy() override { m_plotArea.ApplyColorChoiceStrategyToRenderers(); }

    private:
        ZPlotArea& m_plotArea;
    };

    IPlotAreaOwner* m_owner = nullptr;
    ZDataArea m_dataArea;
    RendererDefaults m_rendererDefaults{*this};
    std::unique_ptr<ZRenderSetAggregator> m_aggregator;
    ZPlotAreaHoverMarker m_hoverMarker;
    ZLinearAxis* m_independentAxis = nullptr;
    QList<ZLinearAxis*> m_leftAxes;
    QList<ZLinearAxis*> m_rightAxes;
    QList<ZRenderSet*> m_renderSets;
    QPointer<ZLinearAxis> m_masterDependentAxis;
    QPointer<ZLinearAxis> m_primaryDependentAxis;
    QString m_independentMeasurementName;
    ZCurveFitSelections m_curveFitSelections;
    int m_instanceNumber = 0;
    bool m_originLockedForMultiAxis = false;
    bool m_scalesLockedForMultiAxis = false;
    int m_multiAxisLockMode = 0;
    bool m_showDataAreaFrame = true;
    bool m_destroying = false;
    bool m_hovered = false;

    // The collaborators that do the work, each over this object.
    friend class ZPlotAreaAxes;
    friend class ZPlotAreaAxisMoves;
    friend class ZPlotAreaBehavior;
    friend class ZPlotAreaDataRange;
    friend class ZPlotAreaIndependentMeasurement;
    friend class ZPlotAreaLayout;
    friend class ZPlotAreaPersistence;
    friend class ZPlotAreaPointer;
    friend class ZPlotAreaUndoableControls;
    std::unique_ptr<ZPlotAreaBehavior> m_behavior;
    std::unique_ptr<ZPlotAreaDataRange> m_dataRange;
    std::unique_ptr<ZPlotAreaPersistence> m_persistence;
    std::unique_ptr<ZPlotAreaPointer> m_pointer;
    std::unique_ptr<ZPlotAreaUndoableControls> m_undoableControls;
    std::unique_ptr<ZPlotAreaLayout> m_layout;
    std::unique_ptr<ZPlotAreaAxes> m_axes;
    std::unique_ptr<ZPlotAreaAxisMoves> m_axisMoves;
    std::unique_ptr<ZPlotAreaIndependentMeasurement> m_independentMeasurement;
};
