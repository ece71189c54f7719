#pragma once

class ZDataToken;
class ZTwoDimensionDataRender;

// What a two-dimensional renderer tells whoever holds it: its render set, or
// an undo command that holds renderers taken out of a set. The renderer
// calls RendererCreated from its constructor and RendererDataDeleted from
// its destructor while it still has an owner. GUI thread only.
//
// The render set's relays of further renderer notices (to its own owner)
// are added here with the render set.
class ITwoDimensionDataRendererOwner
{
public:
    virtual ~ITwoDimensionDataRendererOwner() = default;

    virtual void RendererCreated(ZTwoDimensionDataRender* renderer) = 0;
    // The renderer's data set was deleted in a way that can be undone; the
    // renderer keeps its owner.
    virtual void RendererDataSetRemoved(ZTwoDimensionDataRender* renderer) = 0;
    // The renderer's data set came back.
    virtual void RendererRestored(ZTwoDimensionDataRender* renderer) = 0;
    // The renderer's data went for good (or the renderer is being
    // destroyed); it leaves its aggregator and forgets its owner.
    virtual void RendererDataDeleted(ZTwoDimensionDataRender* renderer, const ZDataToken& token) = 0;
};
