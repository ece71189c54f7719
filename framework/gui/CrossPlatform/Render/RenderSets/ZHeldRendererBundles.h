#pragma once

#include "Render/Contracts/IRenderSetBundle.h"

#include <memory>
#include <vector>

class ZRenderSet;
class ZTwoDimensionDataRender;

// The data bundles of renderers an undo step holds out of their render set:
// taken from the set with their renderers, handed back with them, and
// deleted after them when the step deletes a renderer it still holds.
class ZHeldRendererBundles
{
public:
    // Takes the set's bundle of the renderer, when it has one.
    void TakeFrom(ZRenderSet& set, const ZTwoDimensionDataRender* renderer);
    // Hands back the bundle of the renderer (null when none is held).
    std::unique_ptr<IRenderSetBundle> Take(const ZTwoDimensionDataRender* renderer);
    // Deletes a held renderer (its owner cleared first) and then its bundle.
    void DeleteRenderer(ZTwoDimensionDataRender* renderer);
    // Deletes every bundle still held.
    void Clear() { m_bundles.clear(); }

    // Takes the renderer's bundle out of a list of bundles (null when the
    // list has none for it); the render set keeps its own bundles so too.
    static std::unique_ptr<IRenderSetBundle> TakeOut(std::vector<std::unique_ptr<IRenderSetBundle>>& bundles,
                                                     const ZTwoDimensionDataRender* renderer);

private:
    std::vector<std::unique_ptr<IRenderSetBundle>> m_bundles;
};
