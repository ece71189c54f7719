#pragma once

#include <QList>

class KNCurveFitDisplayItem;
class KNLineGraph;
class QMenu;

// The curve-fit entries of the game graph's menu: a line fitted to each
// curve of the graph, switched on and off as one undoable change of the
// plot, and one entry per fit shown that opens the fit's editor. GUI thread.
class KNGraphCurveFitMenu
{
public:
    // The display type of a straight-line fit (slope and intercept).
    static constexpr int LinearFitType = 1;

    explicit KNGraphCurveFitMenu(KNLineGraph& graph);

    // Adds "Linear Fit" (checked while the graph fits lines) and, per fit,
    // "Edit <name>: <equation>...".
    void Fill(QMenu& menu);
    // Whether the plot's curve-fit choices hold the linear fit.
    bool IsLinearFitShown() const;
    // Adds or removes the linear fit of every curve through the plot's
    // undoable curve-fit update; nothing when it is so already.
    void SetLinearFitShown(bool shown);
    // The program's fit displays on the graph's curves, in curve order.
    QList<KNCurveFitDisplayItem*> GetFits() const;

private:
    KNLineGraph& m_graph;
};
