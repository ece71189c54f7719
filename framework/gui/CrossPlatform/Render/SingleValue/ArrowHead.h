#pragma once

#include <QPolygonF>

class QColor;
class QPainter;
class QPointF;

// An arrow: a head and a shaft, drawn with its tip at a position and turned
// by an angle. Each arrow head draws the outline of its own four sizes. The
// single-value renderer draws its markers with it; the application draws
// arrows of other sizes. GUI thread only.
class ArrowHead
{
public:
    ArrowHead(double headHalfWidth, double totalLength, double headLength, double shaftHalfWidth);
    virtual ~ArrowHead() = default;

    double GetHeadHalfWidth() const { return m_headHalfWidth; }
    double GetTotalLength() const { return m_totalLength; }
    double GetHeadLength() const { return m_headLength; }
    double GetShaftHalfWidth() const { return m_shaftHalfWidth; }

    // The seven corners with the tip at the origin and the shaft along
    // positive y: tip, head's right corner, shaft's right top and bottom,
    // shaft's left bottom and top, head's left corner.
    QPolygonF GetOutline() const;

    // Draws the outline filled (odd-even) with the fill colour, its edge a
    // cosmetic solid pen of the outline colour, the tip at the position,
    // turned clockwise on screen by the angle in degrees. The painter's
    // state is restored afterwards.
    void DrawArrowHead(QPainter* painter, const QPointF& position, double angle, const QColor& outline,
                       const QColor& fill) const;

private:
    double m_headHalfWidth;
    double m_totalLength;
    double m_headLength;
    double m_shaftHalfWidth;
};
