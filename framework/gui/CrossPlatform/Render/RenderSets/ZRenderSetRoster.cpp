// A render set's renderer lists and the bundles behind its renderers.
#include "Render/RenderSets/ZRenderSetRoster.h"

#include "Render/Contracts/IRenderSetBundle.h"
#include "Render/Contracts/IRenderSetOwner.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/RenderSets/ZRenderSetLookups.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <algorithm>

// Keeps the set's renderers in three lists, active, set aside and deleted data, and owns the
// bundles they draw from. A renderer refers to its bundle by a bare pointer, while m_bundles holds
// the owning one, so the two are matched by address. Taking a renderer off the lists and
// destroying it are separate steps: whoever calls DeleteRenderer must have unlisted it first. The
// queries read the active list only, in its order.
ZRenderSetRoster::ZRenderSetRoster(ZRenderSet& owner) : m_set(owner) {}

// Registering twice is harmless: the list entry and the owner links are made only the first time.
void ZRenderSetRoster::RegisterRenderer(ZTwoDimensionDataRender* renderer)
{
    if (!renderer)
        return;
    if (!m_set.m_active.contains(renderer)) {
        m_set.m_active.append(renderer);
        renderer->SetRendererOwner(&m_set);
        renderer->SetCurveFitOwner(&m_set);
    }
    // A renderer coming back from the set-aside list must leave it, or DeleteAllRenderers would
    // meet the same pointer in two lists and delete it twice.
    m_set.m_setAside.removeAll(renderer);
}

// The removals are added up, not joined with ||, because || would stop at the first list that held
// the renderer and leave it in the others. The renderer stays alive, and its bundle is kept.
bool ZRenderSetRoster::ForgetRenderer(ZTwoDimensionDataRender* renderer)
{
    return m_set.m_active.removeAll(renderer) + m_set.m_setAside.removeAll(renderer) +
               m_set.m_deletedData.removeAll(renderer) >
           0;
}

// The owner links are cut first so that the renderer cannot call back into the set while it is
// being destroyed.
void ZRenderSetRoster::DeleteRenderer(ZTwoDimensionDataRender* renderer)
{
    renderer->SetRendererOwner(nullptr);
    renderer->SetCurveFitOwner(nullptr);
    // Read before the delete, as the renderer is the only way to its bundle here. The bundle goes
    // last, so the renderer never outlives the data it points to.
    IRendererDataBundle* bundle = renderer->GetDataBundle();
    delete renderer;
    ReleaseBundle(bundle);
}

// Searches the active list only. The token is read again after renderers have been deleted, so it
// must not refer to storage inside one of them.
void ZRenderSetRoster::RemoveRenderersForToken(const ZDataToken& token)
{
    RendererList& active = m_set.m_active;
    for (int i = 0; i < active.size();) {
        ZTwoDimensionDataRender* renderer = active.at(i);
        if (!ZRenderSetLookups::TokensMatch(token, renderer->GetToken())) {
            // The index moves on only when nothing was removed. With matches at 0 and 1, removing
            // the first shifts the second to 0, where the next pass finds it.
            ++i;
            continue;
        }
        // Unlisted before the owner is told, so the owner sees a set without it; the pointer it
        // receives is valid only until DeleteRenderer below.
        active.removeAt(i);
        if (IRenderSetOwner* owner = m_set.GetOwner())
            owner->OnRenderSetRendererRemoved(&m_set, renderer, true);
        DeleteRenderer(renderer);
    }
    // Sent once after the loop, even when no renderer matched.
    if (IRenderSetOwner* owner = m_set.GetOwner())
        owner->OnRenderSetDataSetDeleted(&m_set, token, true);
}

void ZRenderSetRoster::DeleteAllRenderers()
{
    for (RendererList* list : {&m_set.m_active, &m_set.m_setAside, &m_set.m_deletedData}) {
        // takeFirst unlists each renderer before it is destroyed, so no list holds a dead pointer.
        // Unlike removal by token, the set's owner is not told.
        while (!list->isEmpty())
            DeleteRenderer(list->takeFirst());
    }
}

// Null when the renderer has no bundle or its bundle is not held by this set. The result stays
// owned by m_bundles and dies with ReleaseBundle.
IRenderSetBundle* ZRenderSetRoster::BundleOf(const ZTwoDimensionDataRender* renderer) const
{
    const IRendererDataBundle* view = renderer->GetDataBundle();
    if (!view)
        return nullptr;
    for (const std::unique_ptr<IRenderSetBundle>& bundle : m_set.m_bundles) {
        if (bundle->GetRendererBundle() == view)
            return bundle.get();
    }
    return nullptr;
}

void ZRenderSetRoster::ReleaseBundle(const IRendererDataBundle* view)
{
    if (!view)
        return;
    auto& bundles = m_set.m_bundles;
    auto it =
        std::find_if(bundles.begin(), bundles.end(), [view](const std::unique_ptr<IRenderSetBundle>& held) {
            return held->GetRendererBundle() == view;
        });
    // Erasing the unique_ptr destroys the bundle. A view that this set does not hold is left
    // alone.
    if (it != bundles.end())
        bundles.erase(it);
}

// When several renderers match, the earliest in the active list wins.
ZTwoDimensionDataRender* ZRenderSetRoster::FindRendererForToken(const ZDataToken& token) const
{
    for (ZTwoDimensionDataRender* renderer : m_set.m_active) {
        if (ZRenderSetLookups::TokensMatch(token, renderer->GetToken()))
            return renderer;
    }
    return nullptr;
}

// Appends to what the caller passes in without clearing it.
void ZRenderSetRoster::CollectActiveRenderers(RendererList& renderers) const
{
    for (ZTwoDimensionDataRender* renderer : m_set.m_active) {
        if (renderer->active)
            renderers.append(renderer);
    }
}

// Goes by the show state alone, so a shown renderer whose active flag is off still counts.
int ZRenderSetRoster::CountShownRenderers() const
{
    return int(std::count_if(m_set.m_active.begin(), m_set.m_active.end(),
                             [](const ZTwoDimensionDataRender* renderer) { return renderer->showRenderer; }));
}

void ZRenderSetRoster::AppendDefinition(QVector<ZTwoDimensionDataRendererInputDefinition>& definitions,
                                        ZTwoDimensionDataRender* renderer) const
{
    // Appended empty and then filled in place; the reference from last() holds only until the
    // vector grows again.
    definitions.append(ZTwoDimensionDataRendererInputDefinition());
    ZTwoDimensionDataRendererInputDefinition& definition = definitions.last();
    definition.SetRenderer(renderer);
    definition.renderSetId = m_set.m_instanceId;
}

void ZRenderSetRoster::GetInputDefinitions(QVector<ZTwoDimensionDataRendererInputDefinition>& definitions,
                                           bool activeOnly) const
{
    for (ZTwoDimensionDataRender* renderer : m_set.m_active) {
        if (!activeOnly || renderer->active)
            AppendDefinition(definitions, renderer);
    }
}

void ZRenderSetRoster::GetVisibleInputDefinitions(
    QVector<ZTwoDimensionDataRendererInputDefinition>& definitions) const
{
    for (ZTwoDimensionDataRender* renderer : m_set.m_active) {
        if (renderer->showRenderer)
            AppendDefinition(definitions, renderer);
    }
}

void ZRenderSetRoster::GetInputDefinitionsForToken(
    const ZDataToken& token, QVector<ZTwoDimensionDataRendererInputDefinition>& definitions) const
{
    for (ZTwoDimensionDataRender* renderer : m_set.m_active) {
        if (ZRenderSetLookups::TokensMatch(token, renderer->GetToken()))
            AppendDefinition(definitions, renderer);
    }
}
