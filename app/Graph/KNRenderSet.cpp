#include "Graph/KNRenderSet.h"

#include "Graph/KNPlotArea.h"
#include "Graph/KNRenderSetBundle.h"
#include "Graph/KNTwoDimensionDataRender.h"
#include "Render/IRenderSetBundle.h"
#include "Render/IRendererDataBundle.h"

namespace {
constexpr int kUserEnteredSourceType = 1001;
}

KNRenderSet::KNRenderSet(KNPlotArea* plotArea, ZRenderSetAggregator* aggregator)
    : ZRenderSet(plotArea, aggregator), m_gamePlotArea(plotArea)
{
}

KNRenderSet::~KNRenderSet() = default;

ZDataToken KNRenderSet::IndependentTokenFor(const ZDataToken& dependent) const
{
    if (dependent.GetSourceType() == kUserEnteredSourceType)
        return m_profileTimeToken;
    return m_gamePlotArea ? m_gamePlotArea->GetIndependentDataToken() : ZDataToken::DefaultToken();
}

std::unique_ptr<IRenderSetBundle> KNRenderSet::NewDataBundle()
{
    return std::make_unique<KNRenderSetBundle>();
}

ZTwoDimensionDataRender* KNRenderSet::CreateRenderer(QGraphicsItem* parentItem, IRenderSetBundle* bundle,
                                                     ZLinearAxis* independentAxis, ZLinearAxis* dependentAxis,
                                                     ZPlotArea* plotArea, bool keepProperties, int flag)
{
    Q_UNUSED(flag);
    if (!bundle)
        return nullptr;
    // The target runs on the profile's own time column, whatever the plot's
    // time axis shows.
    const ZDataToken dependent = bundle->GetInputToken(1);
    if (dependent.GetSourceType() == kUserEnteredSourceType && !m_profileTimeToken.GetEUID().isNull())
        bundle->SetInputToken(0, m_profileTimeToken);
    IRendererDataBundle* reader = bundle->GetRendererBundle();
    if (!reader || !reader->AreAllInputsValid())
        return nullptr;
    auto* renderer = new KNTwoDimensionDataRender(parentItem, reader, this, independentAxis, dependentAxis,
                                                  nullptr, this, plotArea);
    if (!keepProperties) {
        renderer->SetFont(GetFont());
        bundle->SetInputUnitType(0, GetIndependentUnitType());
        if (ZLinearAxis* axis = GetDependentAxis())
            bundle->SetInputUnitType(1, axis->GetUnitType());
    }
    return renderer;
}
