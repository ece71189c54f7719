/*
 * Pairs held bundles with renderers by comparing bundle pointers, so a renderer must be alive and
 * still point to its bundle when its entry is looked up. The list owns its bundles until one is
 * moved out to the caller.
 */
#include "Render/RenderSets/ZHeldRendererBundles.h"

#include "Render/Contracts/IRenderSetBundle.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/RenderSets/ZRenderSetHandOver.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

void ZHeldRendererBundles::TakeFrom(ZRenderSet& set, const ZTwoDimensionDataRender* renderer)
{
    if (std::unique_ptr<IRenderSetBundle> bundle = set.HandOver().TakeBundle(renderer))
        m_bundles.push_back(std::move(bundle));
}

std::unique_ptr<IRenderSetBundle> ZHeldRendererBundles::Take(const ZTwoDimensionDataRender* renderer)
{
    return TakeOut(m_bundles, renderer);
}

std::unique_ptr<IRenderSetBundle>
ZHeldRendererBundles::TakeOut(std::vector<std::unique_ptr<IRenderSetBundle>>& bundles,
                              const ZTwoDimensionDataRender* renderer)
{
    const IRendererDataBundle* view = renderer ? renderer->GetDataBundle() : nullptr;
    if (!view)
        return nullptr;
    for (auto it = bundles.begin(); it != bundles.end(); ++it) {
        if ((*it)->GetRendererBundle() != view)
            continue;
        std::unique_ptr<IRenderSetBundle> taken = std::move(*it);
        bundles.erase(it);
        return taken;
    }
    return nullptr;
}

void ZHeldRendererBundles::DeleteRenderer(ZTwoDimensionDataRender* renderer)
{
    renderer->SetRendererOwner(nullptr);
    renderer->SetCurveFitOwner(nullptr);
    // The bundle is found through the renderer, so it is taken before the delete. It is freed
    // afterwards because the renderer keeps a pointer to it while its destructor runs.
    std::unique_ptr<IRenderSetBundle> bundle = Take(renderer);
    delete renderer;
    bundle.reset();
}
