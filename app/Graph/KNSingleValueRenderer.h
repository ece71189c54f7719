#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QPointer>
#include <QPolygonF>

class ZLinearAxis;

// The out-of-range indicator of the game's live curve: an arrow at the top
// edge of the data area while the latest value lies above the dependent
// axis (mode 1), at the bottom edge pointing down while it lies below
// (mode 2), red with a black outline. It draws no line and no label. It is
// a child item of the data area and lies over its whole width, in a band
// placed at its value on the axis. GUI thread only.
class KNSingleValueRenderer : public QGraphicsItem
{
public:
    // The arrow's shape: tip at the origin, shaft along positive y.
    struct ArrowHead
    {
        double headHalfWidth = 7.0;
        double totalLength = 25.0;
        double headLength = 9.0;
        double shaftHalfWidth = 3.0;
        double labelGap = 5.0;

        // The seven corners of the outline.
        QPolygonF Outline() const;
    };

    enum Mode
    {
        NoIndicator = 0,
        AboveAxis = 1,
        BelowAxis = 2,
    };

    // The mode for the latest point of a live curve against the axis range:
    // above the maximum 1, below the minimum 2; a value on either limit,
    // one that is not a number, a point that could not be read or a curve
    // that receives no data shows none.
    static int ModeForLatestValue(bool pointRead, bool receivingData, double value, double minimum,
                                  double maximum);

    // The axis is not owned; the renderer forgets it when it goes.
    KNSingleValueRenderer(QGraphicsItem* dataArea, ZLinearAxis* axis, const QFont& font,
                          const QColor& lineColor, double value);
    ~KNSingleValueRenderer() override;

    const ArrowHead& GetArrowHead() const { return m_arrowHead; }
    double GetValue() const { return m_value; }
    // Stores the value and places the indicator at it.
    void SetValue(double value);
    int GetIndicatorMode() const { return m_mode; }
    // Modes 1 and 2 show the indicator, every other value hides it.
    void SetIndicatorMode(int mode);
    double GetXPixel() const { return m_xPixel; }
    // The x of the arrow, in the data area's coordinates.
    void SetXPixel(double x);
    QColor GetIndicatorColor() const { return m_indicatorColor; }
    void SetIndicatorColor(const QColor& color);
    ZLinearAxis* GetAxis() const { return m_axis.data(); }

    // Places the band at the value on the axis: over the data area's whole
    // width, as high as the larger of two label heights and the arrow's
    // length, kept inside the data area. A value that is not a finite number
    // goes to the top edge when positive, else to the bottom edge.
    virtual void UpdatePosition();
    // The band, in the data area's coordinates.
    QRectF GetBand() const { return m_band; }
    // The rectangle of a label text in the renderer's font, at the origin.
    QRectF GetLabelRect(const QString& text) const;

    // Draws the arrow's outline (cosmetic pen of the outline colour, filled
    // with the fill colour) at the position, rotated by the angle in degrees.
    static void DrawArrowHead(QPainter* painter, const ArrowHead& arrowHead, const QPointF& position,
                              double angle, const QColor& outline, const QColor& fill);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QRectF ParentRect() const;

    ArrowHead m_arrowHead;
    QPointer<ZLinearAxis> m_axis;
    QFont m_font;
    QColor m_lineColor;
    QColor m_indicatorColor;
    double m_value;
    double m_xPixel = 0.0;
    int m_mode = NoIndicator;
    QRectF m_band;
};
