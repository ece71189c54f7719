/*
 * Manages a plot area together with the repository bundle handed to it. The constructor fetches
 * the bundle, InstallPlotArea has the subclass create the plot, AttachPlotArea swaps it in for the
 * previous one, and Relayout fits it and records the side margins. On destruction the plot goes
 * before the bundle.
 */
#include "Graph/KNPlotAreaDisplay.h"

#include "DataBundles/ZDataBundle.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Plot/IGUIAppearance.h"
#include "Plot/ZLinearAxis.h"
#include "Render/PlotArea/ZPlotArea.h"

#include <QGraphicsWidget>

namespace {

// The bundle's mode bits as the display leaves them: both inputs stay on
// the data set they are given, and no generic-token rule applies.
void ResetBundleModes(ZData::IDataBundle* bundle)
{
    // A null bundle, as without a repository, fails the cast too, so the constructor can pass its
    // result unchecked.
    auto* detail = dynamic_cast<ZDataBundle*>(bundle);
    if (!detail)
        return;
    detail->Hold();
    detail->ResetInputMode(0);
    detail->ResetInputMode(1);
    detail->SetGenericTokenMode(0);
}

QFont PlotFont()
{
    if (IGUIAppearance* appearance = IGUIAppearance::Instance())
        return appearance->GetDisplayFont();
    return KNPlotAreaDisplay::DefaultPlotFont();
}

} // namespace

QFont KNPlotAreaDisplay::DefaultPlotFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    return font;
}

KNPlotAreaDisplay::KNPlotAreaDisplay()
{
    // In a constructor this runs the version of this class, even when a subclass overrides
    // CreateDataBundle.
    m_bundle = CreateDataBundle();
    ResetBundleModes(m_bundle);
}

KNPlotAreaDisplay::~KNPlotAreaDisplay()
{
    ReleasePlotArea();
    if (m_bundle) {
        if (ZDataRepository* repository = ZDataRepository::Instance())
            repository->DeleteDataBundle(m_bundle);
        m_bundle = nullptr;
    }
}

void KNPlotAreaDisplay::ReleasePlotArea()
{
    if (!m_plotArea)
        return;
    // The member is cleared before the delete, so code that asks for the plot area while it is
    // being destroyed gets null.
    ZPlotArea* plotArea = m_plotArea;
    m_plotArea = nullptr;
    delete plotArea;
}

ZData::IDataBundle* KNPlotAreaDisplay::CreateDataBundle()
{
    ZDataRepository* repository = ZDataRepository::Instance();
    return repository ? repository->CreateDataBundle2D(this) : nullptr;
}

void KNPlotAreaDisplay::SetFont(const QFont& font)
{
    m_font = font;
    if (m_plotArea)
        m_plotArea->SetFont(font);
}

void KNPlotAreaDisplay::InstallPlotArea()
{
    // These suppliers are pure virtual here, so the subclass must be fully constructed before
    // InstallPlotArea is called.
    ZPlotArea* plotArea = CreatePlotArea(GetOwningItem(), GetPlotAreaOwner(), m_bundle, true);
    if (!plotArea)
        return;
    plotArea->SetFont(m_font);
    AttachPlotArea(plotArea);
    Relayout();
}

void KNPlotAreaDisplay::AttachPlotArea(ZPlotArea* plotArea)
{
    bool keepScale = false;
    ZScaleState previousScale;
    if (m_plotArea && m_plotArea != plotArea && m_plotArea->GetIndependentAxis()) {
        // Copied out now because the old axis goes when its plot is released below. Attaching the
        // current plot again skips both the copy and the release.
        previousScale = m_plotArea->GetIndependentAxis()->GetScaleState();
        keepScale = true;
    }
    if (m_plotArea && m_plotArea != plotArea)
        ReleasePlotArea();
    m_plotArea = plotArea;
    // Attaching null just empties the display, the old plot being gone already.
    if (!plotArea)
        return;
    m_font = PlotFont();
    plotArea->SetFont(m_font);
    plotArea->show();
    // The independent axis follows no other axis: the game's time axis is
    // set by the profile alone.
    plotArea->LinkIndependentAxis(nullptr, ZLinearAxis::CopyLink);
    if (keepScale && plotArea->GetIndependentAxis())
        plotArea->GetIndependentAxis()->SetScaleState(previousScale);
    Relayout();
}

void KNPlotAreaDisplay::Relayout()
{
    if (!m_plotArea)
        return;
    m_plotArea->setGeometry(GetDisplayRect());
    // The data area has to be placed for the new size first, or the margins below would describe
    // the old layout.
    m_plotArea->UpdateDataAreaGeometry();
    const QRectF dataArea = m_plotArea->GetDataArea()->geometry();
    const QRectF whole = m_plotArea->rect();
    // With a plot from 0 to 400 and a data area from 50 to 380 the margins are 50 and 20;
    // fractions of a pixel are cut off.
    m_leftMargin = int(dataArea.left() - whole.left());
    m_rightMargin = int(whole.right() - dataArea.right());
}
