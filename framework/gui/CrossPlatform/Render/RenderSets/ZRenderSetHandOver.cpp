// A render set's renderers and bundles lent to undo commands and taken back.
#include "Render/RenderSets/ZRenderSetHandOver.h"
#include "Render/RenderSets/ZRenderSetLookups.h"

#include "Render/Contracts/IRenderSetBundle.h"
#include "Render/RenderSets/ZHeldRendererBundles.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

namespace {

void HandOverToCommand(ZTwoDimensionDataRender* renderer, ITwoDimensionDataRendererOwner* newOwner)
{
    // Both states are read before they are switched off below; Restore later relies on them to
    // bring the renderer back as it was.
    renderer->savedShowState = renderer->showRenderer;
    renderer->savedActiveState = renderer->active;
    renderer->held = true;
    renderer->SetShowRenderer(false);
    renderer->active = false;
    renderer->ApplyActive();
    renderer->SetRendererOwner(newOwner);
    renderer->SetCurveFitOwner(nullptr);
}

} // namespace

ZRenderSetHandOver::ZRenderSetHandOver(ZRenderSet& owner) : m_set(owner) {}

void ZRenderSetHandOver::Reclaim(ZTwoDimensionDataRender* renderer)
{
    renderer->SetRendererOwner(&m_set);
    renderer->SetCurveFitOwner(&m_set);
    renderer->held = false;
}

// Ownership returns first, so the renderer already answers to the set, not to the command, when it
// is shown and activated.
void ZRenderSetHandOver::Restore(ZTwoDimensionDataRender* renderer)
{
    Reclaim(renderer);
    if (renderer->savedShowState)
        renderer->SetShowRenderer(true);
    if (renderer->savedActiveState) {
        renderer->active = true;
        renderer->ApplyActive();
    }
}

ZRenderSetHandOver::RendererList
ZRenderSetHandOver::TakeActiveRenderers(ITwoDimensionDataRendererOwner* newOwner)
{
    // Copied because m_active is emptied before returning. The bundles stay with the set until
    // TakeBundle is called for them.
    const RendererList taken = m_set.m_active;
    for (ZTwoDimensionDataRender* renderer : taken)
        HandOverToCommand(renderer, newOwner);
    m_set.m_active.clear();
    return taken;
}

void ZRenderSetHandOver::GiveBackActiveRenderers(const RendererList& renderers)
{
    for (ZTwoDimensionDataRender* renderer : renderers) {
        // Keeps a renderer out of both lists at once; the test below keeps a repeated return from
        // listing it twice.
        m_set.m_setAside.removeAll(renderer);
        if (!m_set.m_active.contains(renderer))
            m_set.m_active.append(renderer);
        Restore(renderer);
    }
}

ZRenderSetHandOver::RendererList
ZRenderSetHandOver::TakeSetAsideRenderers(ITwoDimensionDataRendererOwner* newOwner)
{
    const RendererList taken = m_set.m_setAside;
    // Set-aside renderers are neither hidden nor have their saved states overwritten, so their
    // return needs only Reclaim, not Restore.
    for (ZTwoDimensionDataRender* renderer : taken) {
        renderer->held = true;
        renderer->SetRendererOwner(newOwner);
        renderer->SetCurveFitOwner(nullptr);
    }
    m_set.m_setAside.clear();
    return taken;
}

void ZRenderSetHandOver::GiveBackSetAsideRenderers(const RendererList& renderers)
{
    ReturnSetAsideRenderers(renderers);
}

ZRenderSetHandOver::RendererList
ZRenderSetHandOver::TakeRenderersForToken(const ZDataToken& token, ITwoDimensionDataRendererOwner* newOwner)
{
    RendererList taken;
    RendererList& active = m_set.m_active;
    // The index advances only past a renderer that stays, because removeAt moves the next one into
    // the same place. With A, B, C where A and B match, both are taken at index 0 and C is then
    // tested there.
    for (int i = 0; i < active.size();) {
        ZTwoDimensionDataRender* renderer = active.at(i);
        if (!ZRenderSetLookups::TokensMatch(token, renderer->GetToken())) {
            ++i;
            continue;
        }
        active.removeAt(i);
        HandOverToCommand(renderer, newOwner);
        taken.append(renderer);
    }
    return taken;
}

void ZRenderSetHandOver::ReturnRenderers(const RendererList& renderers)
{
    for (ZTwoDimensionDataRender* renderer : renderers) {
        if (!m_set.m_active.contains(renderer))
            m_set.m_active.append(renderer);
        Restore(renderer);
    }
    // Asked once at the end, so the ranges take in all returned renderers.
    m_set.RequestDataRangesOnNewData();
}

void ZRenderSetHandOver::ReturnSetAsideRenderers(const RendererList& renderers)
{
    for (ZTwoDimensionDataRender* renderer : renderers) {
        // A renderer that is already active is not listed as set aside as well, but it is still
        // reclaimed below.
        if (!m_set.m_setAside.contains(renderer) && !m_set.m_active.contains(renderer))
            m_set.m_setAside.append(renderer);
        Reclaim(renderer);
    }
}

// The bundle leaves m_bundles and the caller becomes its owner; AdoptBundle is the way back.
std::unique_ptr<IRenderSetBundle> ZRenderSetHandOver::TakeBundle(const ZTwoDimensionDataRender* renderer)
{
    return ZHeldRendererBundles::TakeOut(m_set.m_bundles, renderer);
}

void ZRenderSetHandOver::AdoptBundle(std::unique_ptr<IRenderSetBundle> bundle)
{
    // A null bundle is ignored, so the result of TakeBundle can be passed back without a test.
    if (bundle)
        m_set.m_bundles.push_back(std::move(bundle));
}
