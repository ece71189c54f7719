#pragma once

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QUndoCommand>

#include <memory>
#include <vector>

class UndoLinearAxisChange;
class ZPlotArea;

// One mouse-wheel zoom of a plot: the dependent axis of every render set
// and/or the independent axis zoomed by a factor about a point. The zoom is
// applied when the command is built, so the push's first redo does nothing.
// Consecutive wheel zooms of the same plot and the same axes merge into one
// undo step.
class ZUndoPlotAreaMouseWheelZoom : public QUndoCommand
{
public:
    static constexpr int kId = 797;

    // anchor is in plot-area item coordinates.
    ZUndoPlotAreaMouseWheelZoom(ZPlotArea* plotArea, bool zoomDependent, bool zoomIndependent, double factor,
                                const QPointF& anchor);
    ~ZUndoPlotAreaMouseWheelZoom() override;

    int id() const override { return kId; }
    void redo() override;
    void undo() override;
    bool mergeWith(const QUndoCommand* other) override;

    // The anchor in data-area coordinates.
    QPointF GetAnchor() const { return m_anchor; }

private:
    void CaptureAfterStates();

    QPointer<ZPlotArea> m_plotArea;
    bool m_zoomDependent = false;
    bool m_zoomIndependent = false;
    double m_factor = 1.0;
    QPointF m_anchor;
    std::vector<std::unique_ptr<UndoLinearAxisChange>> m_dependentChanges;
    std::unique_ptr<UndoLinearAxisChange> m_independentChange;
    bool m_undoneOnce = false;
};
