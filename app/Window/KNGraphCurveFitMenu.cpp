/*
 * Builds the curve-fit part of the graph's menu from the plot's present state and turns the
 * player's choice back into a plot update. The plot area holds the state: which fit types are
 * checked and which fit displays hang on its curves. Fill reads both, and its "Linear Fit" entry
 * ends in SetLinearFitShown. A graph without a game plot area counts as one without fits.
 */
#include "Window/KNGraphCurveFitMenu.h"

#include "Display/KNCurveFitDisplayItem.h"
#include "Graph/KNLineGraph.h"
#include "Graph/KNPlotArea.h"
#include "Render/CurveFits/ZCurveFitUpdate.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

KNGraphCurveFitMenu::KNGraphCurveFitMenu(KNLineGraph& graph) : m_graph(graph) {}

bool KNGraphCurveFitMenu::IsLinearFitShown() const
{
    const KNPlotArea* plot = m_graph.GetGamePlotArea();
    return plot && plot->GetCurveFitSelections().checked.value(LinearFitType, false);
}

void KNGraphCurveFitMenu::SetLinearFitShown(bool shown)
{
    KNPlotArea* plot = m_graph.GetGamePlotArea();
    // Asking for the state already there stops here, so it makes no empty undo step.
    if (!plot || IsLinearFitShown() == shown)
        return;
    ZCurveFitUpdate update;
    update.curveFitType = LinearFitType;
    update.add = shown;
    // The plot's choices are kept by fit type; the menu is on while any fit is.
    update.selections = plot->GetCurveFitSelections();
    // Starting from the plot's own choices keeps the other fit types. Switching off the linear fit
    // while another type is checked leaves enabled true; with no other checked it becomes false.
    update.selections.checked[LinearFitType] = shown;
    update.selections.enabled = update.selections.checked.values().contains(true);
    plot->UpdateCurveFit(update);
}

QList<KNCurveFitDisplayItem*> KNGraphCurveFitMenu::GetFits() const
{
    QList<KNCurveFitDisplayItem*> fits;
    const KNPlotArea* plot = m_graph.GetGamePlotArea();
    // Without a plot the loop runs over an empty list. Fit items of other classes fail the cast
    // and are left out.
    for (const ZRenderSet* set : plot ? plot->GetRenderSets() : QList<ZRenderSet*>()) {
        for (const ZTwoDimensionDataRender* curve : set->GetActiveRenderers())
            for (ZCurveFitDisplayItem* item : curve->GetCurveFitItems())
                if (auto* fit = dynamic_cast<KNCurveFitDisplayItem*>(item))
                    fits << fit;
    }
    return fits;
}

void KNGraphCurveFitMenu::Fill(QMenu& menu)
{
    QAction* linear = menu.addAction(QCoreApplication::translate("KNGraphCurveFitMenu", "Linear Fit"));
    linear->setObjectName(QStringLiteral("linearFitAction"));
    linear->setCheckable(true);
    // Set before toggled is connected, so showing the present state does not itself change the
    // plot.
    linear->setChecked(IsLinearFitShown());
    // The entries outlive this object (a menu built by a passing one): they
    // hold the graph.
    KNLineGraph* graph = &m_graph;
    QObject::connect(linear, &QAction::toggled,
                     [graph](bool shown) { KNGraphCurveFitMenu(*graph).SetLinearFitShown(shown); });
    const QList<KNCurveFitDisplayItem*> fits = GetFits();
    if (!fits.isEmpty())
        menu.addSeparator();
    for (KNCurveFitDisplayItem* fit : fits) {
        // Both values go in with one arg call, so a percent sign in the name is not taken for a
        // place marker. "Linear " and "y = 2x + 1" give "Edit Linear: y = 2x + 1...".
        const QString text = QCoreApplication::translate("KNGraphCurveFitMenu", "Edit %1: %2...")
                                 .arg(fit->GetCurveFitName().trimmed(), fit->GetEquation());
        QAction* edit = menu.addAction(text);
        edit->setObjectName(QStringLiteral("editFitAction"));
        // The menu lives no longer than the fits it lists (it is built
        // afresh each time it opens).
        QObject::connect(edit, &QAction::triggered, [fit] { fit->ShowEditor(); });
    }
}
