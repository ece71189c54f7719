#pragma once

#include "Render/RenderSets/ZRenderSet.h"

// Lends a render set's renderers and their bundles to undo commands and
// takes them back. A taken renderer is hidden, made inactive, marked held and
// owned by the command; given back it is owned by the set again and returns
// to its saved shown and active states. GUI thread only.
class ZRenderSetHandOver
{
public:
    using RendererList = ZRenderSet::RendererList;

    explicit ZRenderSetHandOver(ZRenderSet& owner);
    ZRenderSetHandOver(const ZRenderSetHandOver&) = delete;
    ZRenderSetHandOver& operator=(const ZRenderSetHandOver&) = delete;

    RendererList TakeActiveRenderers(ITwoDimensionDataRendererOwner* newOwner);
    // Appended: renderers the set made meanwhile stay in the list.
    void GiveBackActiveRenderers(const RendererList& renderers);
    RendererList TakeSetAsideRenderers(ITwoDimensionDataRendererOwner* newOwner);
    void GiveBackSetAsideRenderers(const RendererList& renderers);
    RendererList TakeRenderersForToken(const ZDataToken& token, ITwoDimensionDataRendererOwner* newOwner);
    // As GiveBackActiveRenderers, then asks for the data ranges when the plot
    // scales on new data sets.
    void ReturnRenderers(const RendererList& renderers);
    // Renderers whose data set was deleted while a command held them join
    // the set-aside list (appended, owned by the set again).
    void ReturnSetAsideRenderers(const RendererList& renderers);
    // The bundle the set made for a renderer; null for any other.
    std::unique_ptr<IRenderSetBundle> TakeBundle(const ZTwoDimensionDataRender* renderer);
    void AdoptBundle(std::unique_ptr<IRenderSetBundle> bundle);

private:
    // Owned by the set again, no longer held, shown and active as saved.
    void Restore(ZTwoDimensionDataRender* renderer);
    // Owned by the set again and no longer held, states untouched.
    void Reclaim(ZTwoDimensionDataRender* renderer);

    ZRenderSet& m_set;
};
