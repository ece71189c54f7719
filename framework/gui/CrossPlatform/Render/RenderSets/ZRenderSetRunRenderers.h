#pragma once

#include "Render/RenderSets/ZRenderSet.h"

// Makes a render set's renderers for the runs of its measurements: which runs
// get one (by the run menu's filter or the plot's new-data-set behaviour),
// the bundle each renderer reads through, and the properties a new renderer
// starts with. GUI thread only.
class ZRenderSetRunRenderers
{
public:
    explicit ZRenderSetRunRenderers(ZRenderSet& owner);
    ZRenderSetRunRenderers(const ZRenderSetRunRenderers&) = delete;
    ZRenderSetRunRenderers& operator=(const ZRenderSetRunRenderers&) = delete;

    // Renderers for a measurement's runs (by the filter, or by the plot's
    // behaviour), for one run, or for a single-value source; none for a
    // source the repository does not know. A filter that names no run of
    // the measurement falls back to the plot's behaviour.
    void AddRenderersForToken(const ZDataToken& token, bool useFilter, const ZAvailableDataSetList& filter);
    // One renderer for a run: a new bundle bound to the run (in the
    // dependent axis's unit) and to the plot's independent token, held by
    // the set. Null without a bundle or a plot area.
    ZTwoDimensionDataRender* AddRendererForToken(const ZDataToken& token, bool flag);
    // The set's new bundle given the display id of the plot's owner, live
    // preview on over 25 points; null when none can be made.
    std::unique_ptr<IRenderSetBundle> CreateDataBundle();
    // The plot's defaults for a bundle that asks for them (nothing without a
    // plot area), else lines only: no points, no symbols, line style 1,
    // thickness 2.
    static void ApplyNewRendererProperties(ZTwoDimensionDataRender& renderer, const IRenderSetBundle* bundle,
                                           ZPlotArea* plotArea);

private:
    ZRenderSet& m_set;
};
