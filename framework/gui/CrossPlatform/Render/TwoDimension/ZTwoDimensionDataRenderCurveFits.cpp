/*
 * Keeps a renderer's curve-fit items in two lists, the listed ones and the ones set aside, and
 * moves items between them for undo. A third list remembers, index for index, whether each item
 * set aside was shown, so the two set-aside lists must change together. New items come from the
 * factory and reach the list through the renderer's adoption. Adding, removing, setting aside and
 * restoring tell the renderer's owner, after the lists have changed.
 */
#include "Render/TwoDimension/ZTwoDimensionDataRenderCurveFits.h"

#include "Render/Contracts/ITwoDimensionDataRendererOwner.h"
#include "Render/CurveFits/ZCurveFitDisplayItem.h"
#include "Render/CurveFits/ZCurveFitDisplayItemFactory.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

ZTwoDimensionDataRenderCurveFits::ZTwoDimensionDataRenderCurveFits(ZTwoDimensionDataRender& renderer)
    : m_renderer(renderer)
{
}

void ZTwoDimensionDataRenderCurveFits::TellOwner(ZCurveFitDisplayItem* item, bool removed)
{
    if (ITwoDimensionDataRendererOwner* owner = m_renderer.m_owner)
        owner->RendererCurveFitsChanged(&m_renderer, item, removed);
}

ZCurveFitDisplayItem* ZTwoDimensionDataRenderCurveFits::Add(int fitType, bool loading)
{
    // The program's own display of a fit, when it registered one.
    ZCurveFitDisplayItem* item = ZCurveFitDisplayItemFactory::Create(m_renderer, fitType, loading);
    if (item)
        m_renderer.AdoptCurveFit(item);
    // The item is null here when the factory made none, so the owner must accept a null item with
    // the removed flag false.
    TellOwner(item, false);
    return item;
}

void ZTwoDimensionDataRenderCurveFits::Remove(int fitType)
{
    // Works on a separate list of matches, because the loop takes items out of the member list.
    const QVector<ZCurveFitDisplayItem*> doomed = OfType(fitType);
    for (ZCurveFitDisplayItem* item : doomed) {
        m_items.removeAll(item);
        delete item;
    }
    // One call covers all deleted items and passes null, since the items no longer exist. It is
    // made even when nothing matched.
    TellOwner(nullptr, true);
}

void ZTwoDimensionDataRenderCurveFits::Adopt(ZCurveFitDisplayItem* item)
{
    if (item && !m_items.contains(item) && !m_setAside.contains(item)) {
        m_items.append(item);
        item->SetOwner(m_owner);
    }
}

QVector<ZCurveFitDisplayItem*> ZTwoDimensionDataRenderCurveFits::OfType(int fitType) const
{
    QVector<ZCurveFitDisplayItem*> items;
    for (ZCurveFitDisplayItem* item : m_items) {
        if (item->GetCurveFitType() == fitType)
            items.append(item);
    }
    return items;
}

void ZTwoDimensionDataRenderCurveFits::SetOwner(ICurveFitDisplayItemOwner* owner)
{
    m_owner = owner;
    for (ZCurveFitDisplayItem* item : m_items)
        item->SetOwner(owner);
    for (ZCurveFitDisplayItem* item : m_setAside)
        item->SetOwner(owner);
}

void ZTwoDimensionDataRenderCurveFits::FollowInputUnit(int input, int unit)
{
    for (ZCurveFitDisplayItem* item : m_items)
        item->SetSourceInputUnit(input, unit);
    for (ZCurveFitDisplayItem* item : m_setAside)
        item->SetSourceInputUnit(input, unit);
}

void ZTwoDimensionDataRenderCurveFits::SetVisible(bool visible)
{
    // Items set aside are skipped, so they stay hidden and their remembered state is untouched.
    for (ZCurveFitDisplayItem* item : m_items)
        item->SetVisible(visible);
}

void ZTwoDimensionDataRenderCurveFits::SetRendererActive(bool active)
{
    for (ZCurveFitDisplayItem* item : m_items)
        item->SetRendererActive(active);
}

void ZTwoDimensionDataRenderCurveFits::ReleaseSources()
{
    for (ZCurveFitDisplayItem* item : m_items + m_setAside)
        item->ReleaseSourceBundle();
}

void ZTwoDimensionDataRenderCurveFits::PutAside(ZCurveFitDisplayItem* item)
{
    if (!m_items.removeOne(item))
        return;
    m_setAside.append(item);
    // The shown state must be read before the item is hidden, otherwise restoring would find it
    // hidden each time.
    m_setAsideShown.append(item->IsVisible());
    item->SetVisible(false);
    TellOwner(item, true);
}

void ZTwoDimensionDataRenderCurveFits::Restore(ZCurveFitDisplayItem* item)
{
    bool shown = false;
    if (!TakeSetAside(item, shown))
        return;
    // The item goes to the end, so after a restore the list order is no longer purely by age: A,
    // B, C with A set aside and restored becomes B, C, A.
    m_items.append(item);
    item->SetVisible(shown);
    TellOwner(item, false);
}

void ZTwoDimensionDataRenderCurveFits::DeleteSetAside(ZCurveFitDisplayItem* item)
{
    bool shown = false;
    if (TakeSetAside(item, shown))
        delete item;
}

void ZTwoDimensionDataRenderCurveFits::DeleteAll()
{
    // The lists are emptied before the items are deleted, so code that runs during the deletions
    // finds no dangling pointers in them.
    const QVector<ZCurveFitDisplayItem*> fits = m_items + m_setAside;
    m_items.clear();
    m_setAside.clear();
    m_setAsideShown.clear();
    qDeleteAll(fits);
}

bool ZTwoDimensionDataRenderCurveFits::TakeSetAside(ZCurveFitDisplayItem* item, bool& shown)
{
    const int index = m_setAside.indexOf(item);
    if (index < 0)
        return false;
    // The same index serves both lists. With items A, B, C and flags true, false, true, taking B
    // yields false and leaves A, C with true, true.
    shown = m_setAsideShown.at(index);
    m_setAside.remove(index);
    m_setAsideShown.remove(index);
    return true;
}
