/*
 * Keeps two groups of renderers, old and new, and moves them between a render set and this step.
 * Taking a group collects its renderers, their bundles and the set's measurements, and raises a
 * flag; giving it back empties the group and lowers the flag. The destructor goes by these flags
 * to delete what is still parked. While renderers are parked, the owner notices at the end keep
 * the lists in step with their data sets. Axis snapshots are kept apart from the groups: the
 * before pair is filled at construction, the after pair by CaptureAfter.
 */
#include "Render/UndoCommands/ZRedoUndoRenderSetMeasurementChange.h"

#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IRenderSetBundle.h"
#include "Render/Contracts/IRenderSetOwner.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/RenderSets/ZRenderSetHandOver.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

ZRedoUndoRenderSetMeasurementChange::ZRedoUndoRenderSetMeasurementChange(
    ZRenderSet* set, const ZDataToken& newToken, const ZDataToken& previousIndependent,
    const QString& newName)
    : m_newToken(newToken), m_newName(newName), m_previousIndependentToken(previousIndependent)
{
    // Without a set the weak reference stays empty, so GetRenderSet returns null and the derived
    // steps do nothing.
    if (!set)
        return;
    m_set = set->GetWeakReference();
    m_dependentAxisLabel = set->GetDependentAxisLabel();
    m_independentName = set->GetIndependentMeasurementName();
    m_replacedToken = set->GetFirstDataToken();
    // The default token means that the caller names no previous measurement; the set's current one
    // is then kept as the token undo returns to.
    if (previousIndependent == ZDataToken::DefaultToken())
        m_previousIndependentToken = set->GetIndependentDataToken();
    m_dependentAxis = set->GetDependentAxis();
    m_independentAxis = set->GetIndependentAxis();
    // Taken here because the step is built before the change; once redo has run, the old ranges
    // could no longer be read.
    CaptureAxis(m_dependentAxis, m_dependentBefore);
    CaptureAxis(m_independentAxis, m_independentBefore);
    if (ZPlotArea* plotArea = set->GetPlotArea())
        m_ownerListValid = static_cast<IRenderSetOwner*>(plotArea)->GetAvailableDataSets(m_ownerDataSets);
}

ZRedoUndoRenderSetMeasurementChange::~ZRedoUndoRenderSetMeasurementChange()
{
    // A group that was given back is empty and its flag is down, so its renderers, which belong to
    // the set again, are not deleted here.
    if (m_holdsOld)
        DeleteGroup(m_old);
    if (m_holdsNew)
        DeleteGroup(m_new);
    // Renderers a group no longer lists (forgotten or never held) have no
    // bundle here any more; whatever is left goes with the step.
    m_bundles.Clear();
}

ZRenderSet* ZRedoUndoRenderSetMeasurementChange::GetRenderSet() const
{
    // The weak reference leads to a pointer to the set, not to the set itself, hence the lock
    // followed by a dereference.
    const std::shared_ptr<ZRenderSet*> set = m_set.lock();
    return set ? *set : nullptr;
}

void ZRedoUndoRenderSetMeasurementChange::BuildText(int shortText, int countText, const QString& fromName)
{
    ZRenderSet* set = GetRenderSet();
    if (!set)
        return;
    // Counted when the text is built, before any renderer is taken. With 3 active renderers the
    // counting text receives the old name, 3 and the new name; with 0 the short text receives just
    // the two names.
    const int shown = set->GetActiveRenderers().size();
    if (shown > 0)
        setText(set->GetUIText(countText).arg(fromName).arg(shown).arg(m_newName));
    else
        setText(set->GetUIText(shortText).arg(fromName, m_newName));
}

// ---- holding renderers ------------------------------------------------------------------

void ZRedoUndoRenderSetMeasurementChange::TakeFromSet(ZRenderSet& set, Group& group)
{
    // Passing this step makes it the owner, so notices about the renderers arrive here while they
    // are parked. The bundles are looked up from the two lists, which must therefore be filled
    // first.
    group.renderers = set.HandOver().TakeActiveRenderers(this);
    group.deletedRenderers = set.HandOver().TakeSetAsideRenderers(this);
    for (ZTwoDimensionDataRender* renderer : group.renderers + group.deletedRenderers)
        m_bundles.TakeFrom(set, renderer);
    group.measurements = set.TakeDataTokens();
}

void ZRedoUndoRenderSetMeasurementChange::GiveToSet(ZRenderSet& set, Group& group)
{
    // The group is emptied before anything is handed over: a notice that arrives during the
    // hand-over then finds no renderer listed here that already belongs to the set.
    const Group given = group;
    group = Group();
    // Bundles and measurements go ahead of the renderers, so that the set has both when the
    // renderers arrive.
    for (ZTwoDimensionDataRender* renderer : given.renderers + given.deletedRenderers)
        set.HandOver().AdoptBundle(m_bundles.Take(renderer));
    set.SetDataTokens(given.measurements);
    set.HandOver().GiveBackActiveRenderers(given.renderers);
    set.HandOver().GiveBackSetAsideRenderers(given.deletedRenderers);
}

void ZRedoUndoRenderSetMeasurementChange::TakeOldFromSet(ZRenderSet& set)
{
    TakeFromSet(set, m_old);
    m_holdsOld = true;
}

void ZRedoUndoRenderSetMeasurementChange::TakeNewFromSet(ZRenderSet& set)
{
    TakeFromSet(set, m_new);
    m_holdsNew = true;
}

void ZRedoUndoRenderSetMeasurementChange::GiveOldToSet(ZRenderSet& set)
{
    GiveToSet(set, m_old);
    m_holdsOld = false;
}

void ZRedoUndoRenderSetMeasurementChange::GiveNewToSet(ZRenderSet& set)
{
    GiveToSet(set, m_new);
    m_holdsNew = false;
}

void ZRedoUndoRenderSetMeasurementChange::DeleteGroup(Group& group)
{
    // Each pointer leaves the list before its renderer is deleted, so the list never holds a
    // dangling one, and a notice sent during deletion cannot disturb the loop.
    while (!group.renderers.isEmpty())
        m_bundles.DeleteRenderer(group.renderers.takeFirst());
    while (!group.deletedRenderers.isEmpty())
        m_bundles.DeleteRenderer(group.deletedRenderers.takeFirst());
    group.measurements.clear();
}

// ---- axes ------------------------------------------------------------------------------

void ZRedoUndoRenderSetMeasurementChange::CaptureAxis(ZLinearAxis* axis, ZScaleState& state)
{
    // The axis comes from a guarded pointer and is null once destroyed; the snapshot then keeps
    // its former value.
    if (axis)
        state = axis->GetScaleState();
}

void ZRedoUndoRenderSetMeasurementChange::RestoreAxis(ZLinearAxis* axis, const ZScaleState& state)
{
    if (axis)
        axis->SetScaleState(state);
}

void ZRedoUndoRenderSetMeasurementChange::CaptureAfter()
{
    // Has to run before the new renderers are taken out, since it records the ranges as they are
    // at the moment of the call.
    CaptureAxis(m_dependentAxis, m_dependentAfter);
    CaptureAxis(m_independentAxis, m_independentAfter);
}

void ZRedoUndoRenderSetMeasurementChange::RestoreBefore()
{
    RestoreAxis(m_independentAxis, m_independentBefore);
    RestoreAxis(m_dependentAxis, m_dependentBefore);
}

void ZRedoUndoRenderSetMeasurementChange::RestoreAfter()
{
    RestoreAxis(m_independentAxis, m_independentAfter);
    RestoreAxis(m_dependentAxis, m_dependentAfter);
}

// ---- notices of held renderers ---------------------------------------------------------------

bool ZRedoUndoRenderSetMeasurementChange::RendererDataSetDeleted(ZTwoDimensionDataRender* renderer)
{
    if (!renderer)
        return false;
    // Returning true tells the caller that the renderer stays held here; false means that neither
    // group knows it.
    for (Group* group : {&m_old, &m_new}) {
        if (group->renderers.removeOne(renderer)) {
            group->deletedRenderers.append(renderer);
            return true;
        }
        // Already waiting for its data set: it stays held, so that it is
        // neither lost nor left without an owner.
        if (group->deletedRenderers.contains(renderer))
            return true;
    }
    return false;
}

void ZRedoUndoRenderSetMeasurementChange::RendererDataSetUndeleted(ZTwoDimensionDataRender* renderer)
{
    if (!renderer)
        return;
    for (Group* group : {&m_new, &m_old}) {
        if (group->deletedRenderers.removeOne(renderer)) {
            // The renderer joins at the end, so the order can change: from a, b, c, losing and
            // regaining the data set of b gives a, c, b.
            group->renderers.append(renderer);
            return;
        }
    }
}

bool ZRedoUndoRenderSetMeasurementChange::ReleaseRenderer(ZTwoDimensionDataRender* renderer,
                                                          const ZDataToken&)
{
    if (!renderer)
        return false;
    bool found = false;
    // The removal stands left of the "or", so the second group is searched even when the first had
    // a match. One removed entry gives 1 + 0 > 0, and found stays true from then on.
    for (Group* group : {&m_old, &m_new})
        found =
            group->renderers.removeAll(renderer) + group->deletedRenderers.removeAll(renderer) > 0 || found;
    if (!found)
        return false;
    // Ownership is cleared only while it is still this step's; an owner set since then is left in
    // place.
    if (renderer->GetRendererOwner() == this) {
        renderer->SetRendererOwner(nullptr);
        renderer->SetCurveFitOwner(nullptr);
    }
    // The renderer is on its way out and may still use its bundle: the
    // bundle stays until the step dies.
    return true;
}
