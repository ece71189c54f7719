// The renderers a render set makes for the runs of its measurements.
#include "Render/RenderSets/ZRenderSetRunRenderers.h"
#include "Render/RenderSets/ZRenderSetLookups.h"
#include "Render/RenderSets/ZRenderSetRoster.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IPlotAreaOwner.h"
#include "Render/Contracts/IRenderSetBundle.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <QDomDocument>

namespace {

// True for a token that stands for a whole measurement: it has an EUID but no data set id. False
// does not prove that a run is named, since a token with a null EUID gives false too.
bool TokenNamesNoRun(const ZDataToken& token)
{
    return !token.GetEUID().isNull() && token.GetDataSetID().isNull();
}

// Copies every property of one property set into another (both kinds keep
// all their values in the saved element).
void CopyAllProperties(const ZDataRenderBasicProperties& from, ZDataRenderBasicProperties& to)
{
    // The copy goes through a throwaway XML element: Save writes the source's values into it and
    // Load reads them back into the target, so a value that Save leaves out is not copied.
    QDomDocument document;
    QDomElement holder = document.createElement(QStringLiteral("Holder"));
    document.appendChild(holder);
    from.Save(holder);
    to.Load(holder);
}

} // namespace

// Only a reference is kept, so the set must outlive this object.
ZRenderSetRunRenderers::ZRenderSetRunRenderers(ZRenderSet& owner) : m_set(owner) {}

void ZRenderSetRunRenderers::AddRenderersForToken(const ZDataToken& token, bool useFilter,
                                                  const ZAvailableDataSetList& filter)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    // Without a repository the source stays null, both casts below give null, and no renderer is
    // added.
    ZData::IDataSource* source = repository ? repository->FindDataSource(token.GetEUID()) : nullptr;
    ZData::IDataMeasurement* measurement = dynamic_cast<ZData::IDataMeasurement*>(source);
    // Tested before the measurement branches, so a source that is both kinds gets one renderer for
    // the token as it stands, and the filter is not looked at.
    if (source && dynamic_cast<ZData::ISingleValueDataSource*>(source)) {
        m_set.AddRendererForToken(token, true);
    } else if (measurement && !TokenNamesNoRun(token)) {
        m_set.AddRendererForToken(token, true);
    } else if (measurement) {
        // The token names the measurement only, so the runs to draw are picked from its shown data
        // sets.
        const QList<ZData::IDataInfo*> dataSets = ZRenderSetLookups::ListShownDataSets(*measurement);
        if (useFilter) {
            bool matched = false;
            // The outer walk is over the filter, so renderers are asked for in the filter's order.
            // There is no break after a match: two runs that share the item's name each get a
            // renderer.
            for (const ZAvailableDataSetListItem& item : filter) {
                for (ZData::IDataInfo* dataSet : dataSets) {
                    // An item without a name names no run by its name.
                    if (dataSet->GetDataSetID() == item.id ||
                        (!item.name.isEmpty() && dataSet->GetName() == item.name)) {
                        m_set.AddRendererForToken(ZRenderSetLookups::DataSetToken(*measurement, *dataSet), true);
                        matched = true;
                    }
                }
            }
            // useFilter is false this time, so the plot's behaviour decides and the fallback
            // cannot repeat itself.
            if (!matched)
                m_set.AddRenderersForToken(token, false, ZAvailableDataSetList());
        } else {
            const int behavior = m_set.GetNewDataSetBehavior();
            // The latest run is taken to be the last of the list; the empty check must come first
            // because last() needs an element. A behaviour other than these two adds nothing.
            if (behavior == ZRenderSet::ShowLatestOnly && !dataSets.isEmpty()) {
                m_set.AddRendererForToken(ZRenderSetLookups::DataSetToken(*measurement, *dataSets.last()), true);
            } else if (behavior == ZRenderSet::ShowAll) {
                for (ZData::IDataInfo* dataSet : dataSets)
                    m_set.AddRendererForToken(ZRenderSetLookups::DataSetToken(*measurement, *dataSet), true);
            }
        }
    }
    // Reached on every path, also when no renderer was added.
    m_set.RequestDataRangesOnNewData();
}

std::unique_ptr<IRenderSetBundle> ZRenderSetRunRenderers::CreateDataBundle()
{
    std::unique_ptr<IRenderSetBundle> bundle = m_set.NewDataBundle();
    if (!bundle)
        return nullptr;
    ZPlotArea* plotArea = m_set.GetPlotArea();
    IPlotAreaOwner* owner = plotArea ? plotArea->GetOwner() : nullptr;
    // A plot area without an owner, or no plot area at all, gives the bundle a null id and does
    // not fail the call.
    bundle->SetOwnerDisplayId(owner ? owner->GetDisplayId() : QUuid());
    bundle->SetLivePreview(1);
    bundle->SetPreviewLength(25);
    return bundle;
}

ZTwoDimensionDataRender* ZRenderSetRunRenderers::AddRendererForToken(const ZDataToken& token, bool flag)
{
    // Held by the local pointer until it is handed to the set, so the early returns below free the
    // bundle.
    std::unique_ptr<IRenderSetBundle> bundle = m_set.CreateDataBundle();
    if (!bundle)
        return nullptr;
    bundle->ClearChannelFlag(0);
    bundle->ClearChannelFlag(1);
    // The unit is changed on a copy; the caller's token keeps its own, and the plot's owner is
    // later told of the copy.
    ZDataToken run = token;
    if (ZLinearAxis* axis = m_set.GetDependentAxis())
        run.SetUnit(axis->GetUnitType());
    // Input 1 carries the run and input 0 the plot's independent token.
    bundle->SetInputToken(1, run);
    ZPlotArea* plotArea = m_set.GetPlotArea();
    if (!plotArea)
        return nullptr;
    bundle->SetInputToken(0, plotArea->GetIndependentDataToken());
    // Taken before the move, which leaves the local pointer empty.
    IRenderSetBundle* held = bundle.get();
    m_set.m_bundles.push_back(std::move(bundle));
    ZTwoDimensionDataRender* renderer =
        m_set.CreateRenderer(plotArea->GetDataArea(), held, plotArea->GetIndependentAxis(),
                             m_set.GetDependentAxis(), plotArea, false, flag);
    // The owner hears of the request even when no renderer came out of it, so this stays ahead of
    // the null check.
    if (IPlotAreaOwner* owner = plotArea->GetOwner())
        owner->OnRendererRequested(plotArea, run, flag);
    if (!renderer) {
        // Drops the bundle pushed above. This relies on it still being the last one, so nothing
        // called in between may add or remove bundles.
        m_set.m_bundles.pop_back();
        return nullptr;
    }
    // A renderer built while reactions are off did not register itself.
    if (!m_set.m_active.contains(renderer) && !m_set.m_setAside.contains(renderer) &&
        !m_set.m_deletedData.contains(renderer))
        m_set.Roster().RegisterRenderer(renderer);
    m_set.UpdateRendererGeometry();
    return renderer;
}

void ZRenderSetRunRenderers::ApplyNewRendererProperties(ZTwoDimensionDataRender& renderer,
                                                        const IRenderSetBundle* bundle, ZPlotArea* plotArea)
{
    // A null bundle takes the plain line look below. A bundle that asks for the defaults while
    // there is no plot area leaves the renderer as it was built.
    if (bundle && bundle->GetUsePlotDefaults()) {
        if (plotArea) {
            CopyAllProperties(plotArea->GetRendererDefaults(), renderer);
            renderer.ApplyRendererVisibility();
            renderer.ApplyActive();
        }
    } else {
        // The apply calls take no value, so each field must be set before its call.
        renderer.showDataPoints = false;
        renderer.ApplyDataPointsVisibility();
        renderer.showDataSymbol = false;
        renderer.ApplyDataSymbolVisibility();
        renderer.lineStyle = 1;
        renderer.ApplyLineStyle();
        renderer.lineThicknessSetting = 2;
        renderer.ApplyLineThickness();
    }
}
