#pragma once

#include "Plot/ZLinearAxisCustomer.h"
#include "Render/PlotArea/ZDataAreaAppearanceSettings.h"

#include <QGraphicsWidget>
#include <QLineF>
#include <QPointF>
#include <QPointer>
#include <QVector>

#include "Plot/ZLinearAxis.h"
class ZPlotArea;

// The rectangle of a plot area inside its axes: draws the grid from the axes'
// division layout, the zero lines and the frame of the active plot, and turns
// drags, pinches and a few keys into axis changes through its plot area.
// The grid is computed on the axes' notifications and kept in two line
// lists, so a repaint only draws them. GUI thread only.
class ZDataArea : public QGraphicsWidget, public ZLinearAxisCustomer, public ZDataAreaAppearanceSettings
{
    Q_OBJECT

public:
    // Upper bound of major lines per direction and of the grid walk.
    static constexpr int kMaximumMajorLines = 100;
    static constexpr int kMaximumMinorDivisions = 20;

    explicit ZDataArea(ZPlotArea* owner);
    ~ZDataArea() override;
    ZDataArea(const ZDataArea&) = delete;
    ZDataArea& operator=(const ZDataArea&) = delete;

    void SetGridAxis(ZLinearAxis* axis);
    ZLinearAxis* GetGridAxis() const { return m_gridAxis; }
    void SetIndependentAxis(ZLinearAxis* axis);
    ZLinearAxis* GetIndependentAxis() const { return m_independentAxis; }

    void RecomputeGridlines();
    void ComputeHorizontalGridlines();
    void ComputeVerticalGridlines();
    const QVector<QLineF>& GetMajorLines() const { return m_majorLines; }
    const QVector<QLineF>& GetMinorLines() const { return m_minorLines; }

    virtual void SetDragAnchor(const QPointF& anchor) { m_dragAnchor = anchor; }
    virtual QPointF GetDragAnchor() const { return m_dragAnchor; }
    // 0 before any touch, 1 between touches, 2 during a two-finger gesture.
    virtual void SetTouchMode(int mode) { m_touchMode = mode; }
    virtual int GetTouchMode() const { return m_touchMode; }
    bool IsDragging() const { return m_dragging; }

    // ZLinearAxisCustomer
    void DivisionsChanged(ZLinearAxis* axis) override;
    void RangeChanged(ZLinearAxis* axis) override;
    void GeometryChanged(ZLinearAxis* axis) override;
    void Translated(ZLinearAxis* axis) override;
    void AxisDestroyed(ZLinearAxis* axis) override;
    void FocusChanged(ZLinearAxis* axis, bool hasFocus) override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Pinch zoom from the current (p0, p1) and previous (q0, q1) positions of
    // two touch points, in item coordinates.
    void PinchZoom(const QPointF& p0, const QPointF& p1, const QPointF& q0, const QPointF& q1);

protected:
    bool sceneEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    // A left double click asks the plot to fit its axes to the data.
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // ZDataAreaAppearanceSettings hooks
    void OnShowMajorDivisionsChanged() override { RecomputeGridlines(); }
    void OnShowMinorDivisionsChanged() override { RecomputeGridlines(); }
    void OnUseOpacityChanged() override { update(); }
    void OnOpacityChanged() override { update(); }

private:
    enum class Direction
    {
        Horizontal,
        Vertical,
    };
    void ComputeGridlines(ZLinearAxis* axis, Direction direction);
    // Moves the axes by the offset of a position from the drag anchor, as a
    // mouse move or a one-finger touch does.
    void DragTo(const QPointF& position);
    bool HandleTouch(QEvent* event);
    int OwnerPointerMode() const;

    ZPlotArea* m_owner = nullptr;
    QPointer<ZLinearAxis> m_gridAxis;
    QPointer<ZLinearAxis> m_independentAxis;
    bool m_dragging = false;
    QPointF m_dragAnchor;
    QVector<QLineF> m_majorLines;
    QVector<QLineF> m_minorLines;
    int m_touchMode = 0;
};
