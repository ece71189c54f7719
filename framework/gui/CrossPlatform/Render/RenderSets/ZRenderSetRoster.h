#pragma once

#include "Render/RenderSets/ZRenderSet.h"

class IRendererDataBundle;

// Keeps a render set's renderers in their three lists (active, set aside,
// deleted data) with the bundles the set made for them. A renderer joins the
// active list once, owned by the set; a renderer is deleted only after its
// owners are cleared, and the bundle behind it goes with it. Answers which
// renderers draw a token and the input records of the active ones. GUI
// thread only.
class ZRenderSetRoster
{
public:
    using RendererList = ZRenderSet::RendererList;

    explicit ZRenderSetRoster(ZRenderSet& owner);
    ZRenderSetRoster(const ZRenderSetRoster&) = delete;
    ZRenderSetRoster& operator=(const ZRenderSetRoster&) = delete;

    // Makes the renderer active (once) with the set as its owner; a renderer
    // set aside leaves that list.
    void RegisterRenderer(ZTwoDimensionDataRender* renderer);
    // Takes the renderer out of every list; true when it was in one.
    bool ForgetRenderer(ZTwoDimensionDataRender* renderer);
    // Clears the renderer's owners, deletes it and releases its bundle.
    void DeleteRenderer(ZTwoDimensionDataRender* renderer);
    // Deletes every active renderer of the token's measurement or run, each
    // reported to the plot area, then reports the token's data gone.
    void RemoveRenderersForToken(const ZDataToken& token);
    // Deletes the renderers of all three lists.
    void DeleteAllRenderers();

    // The bundle the set made for the renderer; null for any other.
    IRenderSetBundle* BundleOf(const ZTwoDimensionDataRender* renderer) const;
    // Deletes the set's bundle behind a renderer's view; nothing for any other.
    void ReleaseBundle(const IRendererDataBundle* view);

    // The first active renderer whose run matches the token.
    ZTwoDimensionDataRender* FindRendererForToken(const ZDataToken& token) const;
    // The active renderers whose active flag is set, appended.
    void CollectActiveRenderers(RendererList& renderers) const;
    int CountShownRenderers() const;
    // One record per active renderer (all, or only those whose active flag
    // is set; those shown; those of the token), stamped with the set's id.
    void GetInputDefinitions(QVector<ZTwoDimensionDataRendererInputDefinition>& definitions,
                             bool activeOnly) const;
    void GetVisibleInputDefinitions(QVector<ZTwoDimensionDataRendererInputDefinition>& definitions) const;
    void GetInputDefinitionsForToken(const ZDataToken& token,
                                     QVector<ZTwoDimensionDataRendererInputDefinition>& definitions) const;

private:
    void AppendDefinition(QVector<ZTwoDimensionDataRendererInputDefinition>& definitions,
                          ZTwoDimensionDataRender* renderer) const;

    ZRenderSet& m_set;
};
