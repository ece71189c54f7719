#pragma once

#include "Render/RenderSets/ZRenderSet.h"

// The changes a render set hands to all its active renderers at once: their
// geometry, font, plot notices, curve fits, units and adapters, and the shown
// and active states they keep while the set's reactions are off. None of
// these is an undo step. Renderers are walked by index, the list's size read
// again at each step, since a renderer may call back into the set. GUI
// thread only.
class ZRenderSetBulkChanges
{
public:
    using RendererList = ZRenderSet::RendererList;

    explicit ZRenderSetBulkChanges(ZRenderSet& owner);
    ZRenderSetBulkChanges(const ZRenderSetBulkChanges&) = delete;
    ZRenderSetBulkChanges& operator=(const ZRenderSetBulkChanges&) = delete;

    // Every active renderer covers the plot's data area; one whose size
    // changed draws its points again. Nothing without a plot area.
    void UpdateRendererGeometry();
    // The first (A) or second (B) plot-wide notice hook of every renderer
    // active when called; answers how many were called.
    int NotifyActiveRenderersA();
    int NotifyActiveRenderersB();
    void SetRendererFont(const QFont& font);

    // Renderers of the list that are still active in the set add, or delete,
    // their curve fits of the type; the others are skipped.
    void AddCurveFit(const RendererList& renderers, int fitType, bool option);
    void RemoveCurveFit(const RendererList& renderers, int fitType);
    // Sets the plot-wide value, then shows or hides the curve fits of the
    // listed renderers still active in the set.
    void SetCurveFitVisibility(const RendererList& renderers, bool show);

    // The dependent axis and every active renderer's dependent input take
    // the unit; the plot area hears of it.
    void SetDependentUnitType(int unitType);
    // The set keeps the unit and every active renderer's independent input takes it.
    void SetIndependentUnitType(int unitType);
    // Hands the descriptor to the input (0 independent, 1 dependent) of every
    // active renderer, telling the plot area of each, then asks for the data
    // ranges when the plot scales on new data.
    void ApplyAdapterDescriptor(int input, const ZDataAdapterDescriptor& descriptor);
    // The descriptor of the adapter of the type on the input of the first
    // active renderer with a bundle; false (and the empty descriptor) when none.
    bool GetAdapterDescriptor(int input, int type, ZDataAdapterDescriptor& descriptor) const;

    // Every active renderer saves its shown and active states; unless
    // refresh, it is hidden too (with refresh the geometry is brought up to date).
    void SaveStatesAndHideRenderers(bool refresh);
    // As SaveStatesAndHideRenderers, but a locked renderer whose run is
    // known and not a spectrum stays shown.
    void SaveStatesAndHideUnlockedRenderers(bool refresh);
    // Off: the renderers' states are saved and they are hidden (through the
    // set, whose subclasses may hide otherwise), the plot area forgets the
    // set's measurements. On: the plot area hears of them again and each
    // renderer returns to its saved states.
    void DisableReactions();
    void EnableReactions();

private:
    // Saves every active renderer's states and, unless refresh, hides it;
    // with keepLocked a locked renderer of a known run that is not a
    // spectrum stays shown.
    void SaveStatesAndHide(bool refresh, bool keepLocked);
    static bool StaysShownWhenLocked(const ZTwoDimensionDataRender& renderer);

    ZRenderSet& m_set;
};
