// The changes a render set hands to all its active renderers at once.
#include "Render/RenderSets/ZRenderSetBulkChanges.h"

#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IRenderSetBundle.h"
#include "Render/Contracts/IRenderSetOwner.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSetLookups.h"
#include "Render/RenderSets/ZRenderSetRoster.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

namespace {

// The data group of spectrum runs, which a lock never keeps shown.
constexpr int kBulkChangesSpectrumGroup = 12;

} // namespace

ZRenderSetBulkChanges::ZRenderSetBulkChanges(ZRenderSet& owner) : m_set(owner) {}

void ZRenderSetBulkChanges::UpdateRendererGeometry()
{
    if (!m_set.m_plotArea)
        return;
    // Each curve covers the whole data area: a curve whose size fell behind
    // the area's is clipped to its old size, or never painted at all. A
    // resize empties the curve's image, so it draws its points again.
    const QRectF area = m_set.m_plotArea->GetDataArea()->rect();
    const RendererList& active = m_set.m_active;
    for (int i = 0; i < active.size(); ++i) {
        ZTwoDimensionDataRender* renderer = active.at(i);
        // Compared before setGeometry, after which the old size is gone. An area that only moved
        // causes no redraw.
        const bool resized = renderer->size() != area.size();
        renderer->setGeometry(area);
        renderer->LayoutOverlayItems();
        if (resized)
            renderer->StartIncrementalDrawing();
    }
}

int ZRenderSetBulkChanges::NotifyActiveRenderersA()
{
    // A copy is walked because a notice hook may change the active list; the count returned then
    // still matches the renderers called.
    const RendererList active = m_set.m_active;
    for (ZTwoDimensionDataRender* renderer : active)
        renderer->OnPlotNoticeA();
    return active.size();
}

int ZRenderSetBulkChanges::NotifyActiveRenderersB()
{
    // Copied for the same reason as in NotifyActiveRenderersA.
    const RendererList active = m_set.m_active;
    for (ZTwoDimensionDataRender* renderer : active)
        renderer->OnPlotNoticeB();
    return active.size();
}

void ZRenderSetBulkChanges::SetRendererFont(const QFont& font)
{
    const RendererList& active = m_set.m_active;
    for (int i = 0; i < active.size(); ++i)
        active.at(i)->SetFont(font);
}

void ZRenderSetBulkChanges::AddCurveFit(const RendererList& renderers, int fitType, bool option)
{
    // The caller's list may be older than the active list. The pointer is only compared until it
    // is found among the active renderers, so one that has left the set is not dereferenced.
    for (ZTwoDimensionDataRender* renderer : renderers) {
        if (m_set.m_active.contains(renderer))
            renderer->AddCurveFit(fitType, option, false);
    }
}

void ZRenderSetBulkChanges::RemoveCurveFit(const RendererList& renderers, int fitType)
{
    for (ZTwoDimensionDataRender* renderer : renderers) {
        if (m_set.m_active.contains(renderer))
            renderer->RemoveCurveFit(fitType);
    }
}

void ZRenderSetBulkChanges::SetCurveFitVisibility(const RendererList& renderers, bool show)
{
    // The plot-wide value changes even when the list is empty or none of its renderers is active.
    m_set.SetPlotShowCurveFits(0, show);
    for (ZTwoDimensionDataRender* renderer : renderers) {
        if (m_set.m_active.contains(renderer))
            renderer->SetCurveFitsVisible(show);
    }
}

void ZRenderSetBulkChanges::SetDependentUnitType(int unitType)
{
    // A set without a dependent axis still passes the unit on to its renderers and its owner.
    if (ZLinearAxis* axis = m_set.GetDependentAxis())
        axis->SetUnitType(unitType);
    const RendererList& active = m_set.m_active;
    for (int i = 0; i < active.size(); ++i) {
        // Input 1 is the dependent one. A renderer for which the roster has no bundle still takes
        // the unit itself on the next step.
        if (auto* bundle = m_set.m_roster->BundleOf(active.at(i)))
            bundle->SetInputUnitType(1, unitType);
        active.at(i)->SetDependentUnitType(unitType);
    }
    // Told once, after the loop, so the owner finds all active renderers already on the new unit.
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetDependentUnitChanged(&m_set, unitType);
}

void ZRenderSetBulkChanges::SetIndependentUnitType(int unitType)
{
    // Kept even when no renderer is active. Unlike the dependent unit, this one is not passed to
    // an axis, to the renderers themselves or to the owner.
    m_set.m_independentUnitType = unitType;
    const RendererList& active = m_set.m_active;
    for (int i = 0; i < active.size(); ++i) {
        if (auto* bundle = m_set.m_roster->BundleOf(active.at(i)))
            bundle->SetInputUnitType(0, unitType);
    }
}

void ZRenderSetBulkChanges::ApplyAdapterDescriptor(int input, const ZDataAdapterDescriptor& descriptor)
{
    const RendererList& active = m_set.m_active;
    for (int i = 0; i < active.size(); ++i) {
        ZTwoDimensionDataRender* renderer = active.at(i);
        // The dependent input goes through the renderer, while another input goes straight to the
        // renderer's bundle, if it has one.
        if (input == 1)
            renderer->ApplyDependentAdapter(descriptor);
        else if (IRendererDataBundle* bundle = renderer->GetDataBundle())
            bundle->ApplyAdapterDescriptor(input, descriptor);
        if (IRenderSetOwner* owner = m_set.GetOwner())
            owner->OnRenderSetAdapterApplied(&m_set, renderer->GetToken(), input);
    }
    // Asked once after the loop, so the ranges are not requested while some renderers still use
    // their former adapter.
    m_set.RequestDataRangesOnNewData();
}

bool ZRenderSetBulkChanges::GetAdapterDescriptor(int input, int type,
                                                 ZDataAdapterDescriptor& descriptor) const
{
    descriptor = ZDataAdapterDescriptor();
    for (ZTwoDimensionDataRender* renderer : m_set.m_active) {
        // The first bundle found speaks for the whole set: its result is returned even when it is
        // false, and later renderers are not tried.
        if (const IRendererDataBundle* bundle = renderer->GetDataBundle())
            return bundle->GetAdapterDescriptor(input, type, descriptor);
    }
    return false;
}

void ZRenderSetBulkChanges::SaveStatesAndHideRenderers(bool refresh)
{
    SaveStatesAndHide(refresh, false);
}

void ZRenderSetBulkChanges::SaveStatesAndHideUnlockedRenderers(bool refresh)
{
    SaveStatesAndHide(refresh, true);
}

// The two flags give three uses: refresh saves the states and hides nothing, keepLocked spares the
// renderers that pass StaysShownWhenLocked, and with neither flag all active renderers are hidden.
void ZRenderSetBulkChanges::SaveStatesAndHide(bool refresh, bool keepLocked)
{
    const RendererList& active = m_set.m_active;
    for (int i = 0; i < active.size(); ++i) {
        ZTwoDimensionDataRender* renderer = active.at(i);
        if (refresh && m_set.m_plotArea)
            UpdateRendererGeometry();
        // Both states are read before the hide below, because EnableReactions brings back only
        // what was saved as shown or active. The active flag is recorded here but not switched
        // off.
        renderer->savedShowState = renderer->showRenderer;
        renderer->savedActiveState = renderer->active;
        if (refresh)
            continue;
        // Without keepLocked the measurement lookup is not run at all.
        if (!(keepLocked && StaysShownWhenLocked(*renderer)))
            renderer->SetShowRenderer(false);
    }
}

// The lock alone is not enough: a locked renderer whose measurement or data set cannot be found is
// hidden like an unlocked one. A locked run of group 3 stays shown, one of group 12 does not.
bool ZRenderSetBulkChanges::StaysShownWhenLocked(const ZTwoDimensionDataRender& renderer)
{
    if (!renderer.lockRenderer)
        return false;
    const ZDataToken token = renderer.GetToken();
    ZData::IDataMeasurement* measurement = ZRenderSetLookups::FindMeasurement(token);
    ZData::IDataInfo* dataSet = measurement ? measurement->GetDataSetInfo(token.GetDataSetID()) : nullptr;
    return dataSet && dataSet->GetDataGroup() != kBulkChangesSpectrumGroup;
}

void ZRenderSetBulkChanges::DisableReactions()
{
    // Without a plot area there is nobody to tell and nothing is hidden; only the flag changes.
    if (m_set.m_plotArea) {
        m_set.SaveStatesAndHideRenderers(false);
        for (const ZDataToken& token : m_set.m_dataTokens)
            m_set.m_plotArea->OnRenderSetTokenRemoved(&m_set, token);
    }
    // The flag falls last, so the hiding and the removal notices above run while reactions still
    // count as on.
    m_set.m_reactionsEnabled = false;
}

void ZRenderSetBulkChanges::EnableReactions()
{
    if (m_set.m_plotArea) {
        // The reverse order of DisableReactions: the tokens are announced before any renderer is
        // shown, so the plot area has heard of the measurements when their curves return.
        for (const ZDataToken& token : m_set.m_dataTokens)
            m_set.m_plotArea->OnRenderSetTokenAdded(&m_set, token);
        const RendererList& active = m_set.m_active;
        for (int i = 0; i < active.size(); ++i) {
            ZTwoDimensionDataRender* renderer = active.at(i);
            // Only saved true states are applied. A renderer that was hidden or inactive when the
            // states were saved is left as it is now.
            if (renderer->savedShowState)
                renderer->SetShowRenderer(true);
            if (renderer->savedActiveState) {
                // The flag is a plain field, so ApplyActive has to follow each write to put it
                // into effect.
                renderer->active = true;
                renderer->ApplyActive();
            }
        }
    }
    // Raised last, so the renderers are shown again while reactions still count as off.
    m_set.m_reactionsEnabled = true;
}
