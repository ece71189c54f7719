#pragma once

class ZCurveFitDisplayItem;
class ZDataToken;
class ZTwoDimensionDataRender;

// What a two-dimensional renderer tells whoever holds it: its render set, or
// an undo command that holds renderers taken out of a set. The renderer calls
// RendererCreated from its constructor and RendererDataDeleted from its
// destructor while it still has an owner. GUI thread only.
//
// The render set names these operations by what it does with them; the
// renderer's side names them by what happened. In slot order:
//   RendererCreated              - RendererCreated
//   RendererDataSetRemoved       - RendererDataSetDeleted (may come back)
//   RendererRestored             - RendererDataSetUndeleted
//   RelayRendererNoticeA         - RendererNotice (kind)
//   RelayRendererNoticeB         - RendererCurveFitRequest (three codes)
//   OnRendererSelected           - RendererActiveChanged
//   OnRendererTokenNotice        - RendererVisibilityChanged
//   RelayRendererNoticeC         - RendererSourceTypeChanged
//   RendererDataDeleted          - ReleaseRenderer (gone for good)
//   GetInstanceId                - GetOwnerId
//   RelayRendererTokenNoticeA    - RendererDataSetRenamed
//   RelayRendererTokenNoticeB    - RendererLockChanged
//   GetShownRendererCount        - CountShownRenderers
//   GetPlotShowCurveFits         - AreCurveFitsShown
//   RelayRendererNoticeD         - RendererCurveFitsChanged
class ITwoDimensionDataRendererOwner
{
public:
    virtual ~ITwoDimensionDataRendererOwner() = default;

    virtual void RendererCreated(ZTwoDimensionDataRender* renderer) = 0;
    // The renderer's data set was deleted in a way that can be undone; the
    // renderer keeps its owner. The answer is not read.
    virtual bool RendererDataSetRemoved(ZTwoDimensionDataRender* renderer) = 0;
    // The renderer's data set came back.
    virtual void RendererRestored(ZTwoDimensionDataRender* renderer) = 0;
    // A notice about the renderer's data (kind 5 from its selections, 6 from
    // a data change).
    virtual void RelayRendererNoticeA(ZTwoDimensionDataRender* renderer, int kind) = 0;
    // A curve-fit item asks for the data renderer of its fit.
    virtual void RelayRendererNoticeB(ZTwoDimensionDataRender* renderer, int a, int b, int c) = 0;
    // The renderer's active property changed.
    virtual void OnRendererSelected(ZTwoDimensionDataRender* renderer, bool active) = 0;
    // The renderer was shown or hidden.
    virtual void OnRendererTokenNotice(ZTwoDimensionDataRender* renderer, const ZDataToken& token,
                                       bool visible) = 0;
    // The dependent source changed between a single value and a series.
    virtual void RelayRendererNoticeC(ZTwoDimensionDataRender* renderer, int oldCode,
                                      const ZDataToken& oldToken, int newCode,
                                      const ZDataToken& newToken) = 0;
    // The renderer's data went for good, or the renderer is being destroyed:
    // the owner forgets it. The answer is not read.
    virtual bool RendererDataDeleted(ZTwoDimensionDataRender* renderer, const ZDataToken& token) = 0;
    virtual int GetInstanceId() { return 0; }
    // The name of the renderer's dependent data set changed.
    virtual void RelayRendererTokenNoticeA(ZTwoDimensionDataRender* renderer, const ZDataToken& token) = 0;
    // The renderer's lock property changed.
    virtual void RelayRendererTokenNoticeB(ZTwoDimensionDataRender* renderer, const ZDataToken& token,
                                           bool locked) = 0;
    virtual int GetShownRendererCount() { return 0; }
    virtual bool GetPlotShowCurveFits() { return true; }
    // Curve-fit items of the renderer were added or removed (item may be null).
    virtual void RelayRendererNoticeD(ZTwoDimensionDataRender* renderer, ZCurveFitDisplayItem* item,
                                      bool removed) = 0;
};
