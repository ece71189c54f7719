/*
 * Fixes the targets of a step when it is built: renderers activated later are not picked up, and
 * those deactivated later still count.
 */
#include "Render/UndoCommands/ZRenderSetActiveRenderersStep.h"

#include "Render/RenderSets/ZRenderSetRoster.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

ZRenderSetActiveRenderersStep::ZRenderSetActiveRenderersStep(ZRenderSet* set, const QString& text)
{
    // The text is set even for a null set, which leaves an empty step.
    setText(text);
    if (!set)
        return;
    m_set = set->GetWeakReference();
    ZRenderSet::RendererList active;
    set->Roster().CollectActiveRenderers(active);
    for (ZTwoDimensionDataRender* renderer : active)
        m_renderers.append(renderer);
}

ZRenderSet* ZRenderSetActiveRenderersStep::GetRenderSet() const
{
    const std::shared_ptr<ZRenderSet*> set = m_set.lock();
    return set ? *set : nullptr;
}

ZRenderSet::RendererList ZRenderSetActiveRenderersStep::GetLiveRenderers() const
{
    ZRenderSet::RendererList renderers;
    // Destroyed renderers read as null here. Of three remembered with the second destroyed, the
    // first and third are returned, and the stored list keeps its three entries.
    for (const QPointer<ZTwoDimensionDataRender>& renderer : m_renderers) {
        if (renderer)
            renderers.append(renderer.data());
    }
    return renderers;
}
