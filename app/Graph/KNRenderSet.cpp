#include "Graph/KNRenderSet.h"

#include "DataStore/Values/ZDataCodes.h"
#include "Graph/KNPlotArea.h"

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
