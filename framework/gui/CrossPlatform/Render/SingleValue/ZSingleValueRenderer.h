#pragma once

#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Plot/ZLinearAxisCustomer.h"
#include "Render/SingleValue/ArrowHead.h"
#include "Render/TwoDimension/ZDataRenderBasicProperties.h"

#include <QColor>
#include <QFont>
#include <QGraphicsWidget>
#include <QLineF>
#include <QPointer>
#include <QString>

class ZLinearAxis;
class ZPlotArea;
class ZTwoDimensionDataRender;

// What a single-value renderer is built from, in the order of its fields.
struct SingleValueRendererSetup
{
    QGraphicsWidget* parent = nullptr;
    // Gives the label formats and, on SetPlotArea, the parent; may be null.
    ZTwoDimensionDataRender* ownerRenderer = nullptr;
    ZLinearAxis* axis = nullptr;
    ZPlotArea* plotArea = nullptr;
    QString name;
    ZDataValue value;
    int unitCode = -1;
    int kind = 0;
    QColor color;
    double opacity = 1.0;
    QFont labelFont;
};

// One value on a plot: a straight line across the data area at the value's
// place on an axis (a vertical line for a horizontal axis, a horizontal line
// for a vertical one), an arrow and a label of a name, the value and, when
// asked, its unit. The item places itself: it spans its parent across and is
// only as thick as its arrow and label need, centred on the value or lying on
// one side of it. The two-dimensional renderer shows its statistics lines
// with it; constants and limits derive from it. Registered with its axis for
// its whole life; it forgets an axis that is destroyed first and then stops
// placing itself. GUI thread only.
class ZSingleValueRenderer : public QGraphicsWidget,
                             public ZDataRenderBasicProperties,
                             public ZLinearAxisCustomer,
                             public ZEventHandlerHost
{
    Q_OBJECT

public:
    enum Kind
    {
        HardThreshold = 0,
        SoftThreshold = 1,
        UpperLimit = 2,
        LowerLimit = 3,
    };

    // Where the arrow sits and how the line runs, in the widget's
    // coordinates; drawn false when the placement draws no arrow.
    struct ArrowAndLine
    {
        bool arrowDrawn = false;
        QPointF tip;
        double angle = 0.0;
        bool lineDrawn = false;
        QLineF line;
    };

    explicit ZSingleValueRenderer(const SingleValueRendererSetup& setup);
    ~ZSingleValueRenderer() override;
    ZSingleValueRenderer(const ZSingleValueRenderer&) = delete;
    ZSingleValueRenderer& operator=(const ZSingleValueRenderer&) = delete;

    // The kind's own name ("Hard Threshold", ...); empty for an unknown kind.
    static QString GetKindName(int kind);

    // Stores the value, rebuilds the label and the place, repaints.
    void SetValue(const ZDataValue& value);
    const ZDataValue& GetValue() const { return m_value; }
    // Stores the unit code, rebuilds the label and the place.
    virtual void SetUnit(int unitCode);
    int GetUnit() const { return m_unitCode; }
    // The parent becomes the owner renderer's parent widget, or without an
    // owner renderer the plot area's data area; then the place follows.
    void SetPlotArea(ZPlotArea* plotArea);
    ZPlotArea* GetPlotArea() const { return m_plotArea.data(); }
    void SetLabelFont(const QFont& font);
    QFont GetLabelFont() const { return m_labelFont; }
    QString GetLabelText() const { return m_labelText; }
    QString GetName() const { return m_name; }
    // Stores the name the label starts with, rebuilds the label and the place.
    void SetName(const QString& name);
    int GetKind() const { return m_kind; }
    ZLinearAxis* GetAxis() const { return m_axis.data(); }
    ZTwoDimensionDataRender* GetOwnerRenderer() const { return m_ownerRenderer; }
    // The size of the text in the label font, at the origin.
    QRectF GetLabelRect(const QString& text) const;

    // Settings the owners change directly; the label and place follow the
    // next SetValue, SetUnit or UpdateGeometry.
    void SetShowBand(bool show) { m_showBand = show; }
    bool GetShowBand() const { return m_showBand; }
    // A band fades from its centre to its edges; off it is filled flat in
    // the centre colour.
    void SetGradient(bool gradient) { m_gradient = gradient; }
    bool GetGradient() const { return m_gradient; }
    void SetShowUnit(bool show) { m_showUnit = show; }
    bool GetShowUnit() const { return m_showUnit; }
    // 0 the value, 1 the second value, 2 the third value appear in the label.
    void SetShownValue(int which) { m_shownValue = which; }
    int GetShownValue() const { return m_shownValue; }
    void SetLabelAfterLine(bool after) { m_labelAfterLine = after; }
    bool GetLabelAfterLine() const { return m_labelAfterLine; }
    // The soft threshold's band reach below (or left of) and above (or right
    // of) the line, in value units.
    void SetSecondValue(const ZDataValue& value) { m_secondValue = value; }
    void SetThirdValue(const ZDataValue& value) { m_thirdValue = value; }
    void SetRendererOpacity(double opacity);
    double GetRendererOpacity() const { return m_opacity; }
    ZNumberFormatter& GetNumberFormatter() { return m_formatter; }

    // Results of the last UpdateGeometry.
    int GetArrowPlacement() const { return m_arrowPlacement; }
    double GetBandTotal() const { return m_bandTotal; }

    // The colours paint uses: the line, and the band's centre and edges.
    QColor GetLineColor() const;
    QColor GetBandCentreColor() const;
    QColor GetBandEdgeColor() const;
    // Where paint puts the arrow, the line and the label.
    ArrowAndLine GetArrowAndLine() const;
    QRectF GetLabelPlacement() const;

    virtual void UpdateLabelText();
    virtual void UpdateGeometry();

    // The widget's rectangle with the label: a threshold's label may stand
    // beside the line beyond the widget's narrow rectangle.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // ZLinearAxisCustomer
    void RangeChanged(ZLinearAxis* axis) override { UpdateGeometry(); }
    void GeometryChanged(ZLinearAxis* axis) override { UpdateGeometry(); }
    void Translated(ZLinearAxis* axis) override { UpdateGeometry(); }
    void AxisDestroyed(ZLinearAxis* axis) override;

    // ZDataRenderBasicProperties: these repaint.
    void ApplyLineStyle() override { update(); }
    void ApplyActive() override { update(); }
    void ApplyLineThickness() override { update(); }
    void ApplySolidLine() override { update(); }
    void ApplyDataSymbolVisibility() override { update(); }
    void ApplyDataSymbol() override { update(); }
    void ApplyDataSymbolSize() override { update(); }
    void ApplyMasterOpacityUse() override { update(); }
    void ApplyAntialiasing() override { update(); }
    void ApplyMasterOpacity() override { update(); }

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    bool IsRightSideAxis() const;

    QString m_name;
    QString m_labelText;
    ZTwoDimensionDataRender* m_ownerRenderer = nullptr;
    QPointer<ZLinearAxis> m_axis;
    QPointer<ZPlotArea> m_plotArea;
    ZDataValue m_value;
    ZNumberFormatter m_formatter;
    int m_unitCode = -1;
    ZDataValue m_secondValue{0.0};
    ZDataValue m_thirdValue{0.0};
    double m_bandBefore = 20.0;
    double m_bandAfter = 20.0;
    double m_bandTotal = 40.0;
    bool m_showBand = false;
    bool m_gradient = true;
    bool m_showUnit = false;
    double m_opacity = 1.0;
    QFont m_labelFont;
    int m_shownValue = 0;
    QRectF m_labelRect;
    bool m_labelAfterLine = false;
    int m_kind = HardThreshold;
    int m_arrowPlacement = 0;
    ArrowHead m_arrowHead{4.0, 19.0, 7.0, 2.0};
    bool m_placing = false;
};
