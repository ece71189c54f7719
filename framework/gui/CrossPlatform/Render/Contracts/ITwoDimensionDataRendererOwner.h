#pragma once

class ZCurveFitDisplayItem;
class ZDataToken;
class ZTwoDimensionDataRender;

// What a two-dimensional renderer tells whoever holds it: its render set, or
// an undo command that holds renderers taken out of a set. The renderer calls
// RendererCreated from its constructor and ReleaseRenderer from its
// destructor while it still has an owner. GUI thread only.
class ITwoDimensionDataRendererOwner
{
public:
    virtual ~ITwoDimensionDataRendererOwner() = default;

    virtual void RendererCreated(ZTwoDimensionDataRender* renderer) = 0;
    // The renderer's data set was deleted in a way that can be undone; the
    // renderer keeps its owner. The answer is not read.
    virtual bool RendererDataSetDeleted(ZTwoDimensionDataRender* renderer) = 0;
    // The renderer's data set came back.
    virtual void RendererDataSetUndeleted(ZTwoDimensionDataRender* renderer) = 0;
    // A notice about the renderer's data (kind 5 from its selections, 6 from
    // a data change).
    virtual void RendererNotice(ZTwoDimensionDataRender* renderer, int kind) = 0;
    // A curve-fit item asks for the data renderer of its fit.
    virtual void RendererCurveFitRequest(ZTwoDimensionDataRender* renderer, int a, int b, int c) = 0;
    // The renderer's active property changed.
    virtual void RendererActiveChanged(ZTwoDimensionDataRender* renderer, bool active) = 0;
    // The renderer was shown or hidden.
    virtual void RendererVisibilityChanged(ZTwoDimensionDataRender* renderer, const ZDataToken& token,
                                           bool visible) = 0;
    // The dependent source changed between a single value and a series.
    virtual void RendererSourceTypeChanged(ZTwoDimensionDataRender* renderer, int oldCode,
                                           const ZDataToken& oldToken, int newCode,
                                           const ZDataToken& newToken) = 0;
    // The renderer's data went for good, or the renderer is being destroyed:
    // the owner forgets it. The answer is not read.
    virtual bool ReleaseRenderer(ZTwoDimensionDataRender* renderer, const ZDataToken& token) = 0;
    virtual int GetOwnerId() { return 0; }
    // The name of the renderer's dependent data set changed.
    virtual void RendererDataSetRenamed(ZTwoDimensionDataRender* renderer, const ZDataToken& token) = 0;
    // The renderer's lock property changed.
    virtual void RendererLockChanged(ZTwoDimensionDataRender* renderer, const ZDataToken& token,
                                     bool locked) = 0;
    virtual int CountShownRenderers() { return 0; }
    virtual bool AreCurveFitsShown() { return true; }
    // Curve-fit items of the renderer were added or removed (item may be null).
    virtual void RendererCurveFitsChanged(ZTwoDimensionDataRender* renderer, ZCurveFitDisplayItem* item,
                                          bool removed) = 0;
};
