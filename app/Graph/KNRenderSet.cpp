#include "Graph/KNRenderSet.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IRepositoryMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Graph/KNPlotArea.h"
#include "Graph/KNRenderSetBundle.h"
#include "Graph/KNTwoDimensionDataRender.h"
#include "Render/Contracts/IRenderSetBundle.h"
#include "Render/Contracts/IRendererDataBundle.h"

namespace {
constexpr int kUserEnteredSourceType = 1001;

// The column's data set of the same group and number as the dependent
// token's data set: a curve pairs the values of one set with the times of
// the same set. The column alone when the dependent names no data set or the
// column has no such set.
ZDataToken SameSetOf(const ZDataToken& column, const ZDataToken& dependent)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository || column.GetEUID().isNull() || dependent.GetDataSetID().isNull())
        return column;
    auto* measurement =
        dynamic_cast<ZData::IRepositoryMeasurement*>(repository->FindDataSource(dependent.GetEUID()));
    const ZDataSet* dataSet = measurement ? measurement->GetDataSet(dependent.GetDataSetID()) : nullptr;
    if (!dataSet)
        return column;
    auto* times = dynamic_cast<ZData::IRepositoryMeasurement*>(repository->FindDataSource(column.GetEUID()));
    const ZDataSet* timeSet =
        times ? times->FindDataSet(dataSet->GetDataGroup(), int32_t(dataSet->GetDataGroupNumber())) : nullptr;
    if (!timeSet)
        return column;
    ZDataToken inSet = column;
    inSet.SetDataSetID(timeSet->GetDataSetID());
    return inSet;
}
} // namespace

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
    // Each reads the times of its own data set: a user-entered target's
    // times lie in the time column's set of the target's group, not in the
    // current run's.
    const ZDataToken dependent = bundle->GetInputToken(1);
    if (dependent.GetSourceType() == kUserEnteredSourceType && !m_profileTimeToken.GetEUID().isNull())
        bundle->SetInputToken(0, SameSetOf(m_profileTimeToken, dependent));
    else
        bundle->SetInputToken(0, SameSetOf(bundle->GetInputToken(0), dependent));
    IRendererDataBundle* reader = bundle->GetRendererBundle();
    if (!reader || !reader->AreAllInputsValid())
        return nullptr;
    auto* renderer = new KNTwoDimensionDataRender(parentItem, reader, this, independentAxis, dependentAxis,
                                                  GetRenderAggregator(), this, plotArea);
    // The curve covers the data area and follows its size; a curve left at
    // its construction size (none) would never be painted.
    if (plotArea)
        renderer->SetPlotArea(plotArea);
    if (!keepProperties) {
        renderer->SetFont(GetFont());
        bundle->SetInputUnitType(0, GetIndependentUnitType());
        if (ZLinearAxis* axis = GetDependentAxis())
            bundle->SetInputUnitType(1, axis->GetUnitType());
    }
    return renderer;
}

void KNRenderSet::AddCurveFit(const RendererList& renderers, int fitType, bool option)
{
    RendererList runs;
    for (ZTwoDimensionDataRender* renderer : renderers) {
        const auto* curve = dynamic_cast<const KNTwoDimensionDataRender*>(renderer);
        // A curve that draws nothing of the run it reads (another player's)
        // gets no fit either.
        if (curve && curve->IsSensorData() && !curve->IsWithholding())
            runs.append(renderer);
    }
    ZRenderSet::AddCurveFit(runs, fitType, option);
}
