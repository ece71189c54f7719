/*
 * Adds or removes curve fits of one type on a set's renderers, with removal as the mirror of
 * addition: both directions use PutFitsIn and TakeFitsOut in opposite order. The first run fixes
 * the list of items that belong to the step, and later runs move those same items in and out.
 * m_holdsFits tells whether they are set aside now, and so whether the destructor must delete
 * them.
 */
#include "Render/UndoCommands/ZRedoUndoRenderSetAddRemoveCurveFit.h"

#include "Render/CurveFits/ZCurveFitDisplayItem.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <QHash>
#include <QVector>

ZRedoUndoRenderSetAddRemoveCurveFit::ZRedoUndoRenderSetAddRemoveCurveFit(ZRenderSet* set, int fitType,
                                                                         bool add, bool option,
                                                                         const QString& text)
    : ZRenderSetActiveRenderersStep(set, text), m_fitType(fitType), m_add(add), m_option(option)
{
}

ZRedoUndoRenderSetAddRemoveCurveFit::~ZRedoUndoRenderSetAddRemoveCurveFit()
{
    // Fits that are in their renderers are not this step's to delete.
    if (!m_holdsFits)
        return;
    for (const Fit& fit : m_fits) {
        if (fit.renderer && fit.item)
            fit.renderer->CurveFits().DeleteSetAside(fit.item);
    }
}

void ZRedoUndoRenderSetAddRemoveCurveFit::redo()
{
    if (m_add)
        PutFitsIn();
    else
        TakeFitsOut();
}

void ZRedoUndoRenderSetAddRemoveCurveFit::undo()
{
    if (m_add)
        TakeFitsOut();
    else
        PutFitsIn();
}

QList<ZCurveFitDisplayItem*> ZRedoUndoRenderSetAddRemoveCurveFit::GetHeldCurveFits() const
{
    QList<ZCurveFitDisplayItem*> items;
    // While the fits are in their renderers the step holds none, so the list is empty.
    if (!m_holdsFits)
        return items;
    for (const Fit& fit : m_fits) {
        if (fit.renderer && fit.item)
            items.append(fit.item.data());
    }
    return items;
}

void ZRedoUndoRenderSetAddRemoveCurveFit::PutFitsIn()
{
    ZRenderSet* set = GetRenderSet();
    if (!set)
        return;
    if (!m_fitsKnown) {
        // The first addition: the items the renderers make are this step's.
        const ZRenderSet::RendererList renderers = GetLiveRenderers();
        // AddCurveFit is not asked for what it made, so the items are found by comparison: if a
        // renderer had A and B and then has A, B and C, only C is recorded. Fits that were there
        // before stay out of the list, and undo leaves them alone.
        QHash<ZTwoDimensionDataRender*, QVector<ZCurveFitDisplayItem*>> before;
        for (ZTwoDimensionDataRender* renderer : renderers)
            before.insert(renderer, renderer->GetCurveFitItems());
        set->AddCurveFit(renderers, m_fitType, m_option);
        for (ZTwoDimensionDataRender* renderer : renderers) {
            const QVector<ZCurveFitDisplayItem*>& earlier = before[renderer];
            for (ZCurveFitDisplayItem* item : renderer->GetCurveFitItems()) {
                if (!earlier.contains(item))
                    m_fits.append(Fit{renderer, item});
            }
        }
        // Set even if nothing was added, so a later redo does not create fits anew.
        m_fitsKnown = true;
    } else if (m_holdsFits) {
        // Restoring the recorded items, and not calling AddCurveFit again, keeps the same objects
        // in use. Entries whose renderer or item is null are skipped.
        for (const Fit& fit : m_fits) {
            if (fit.renderer && fit.item)
                fit.renderer->CurveFits().Restore(fit.item);
        }
    }
    m_holdsFits = false;
}

void ZRedoUndoRenderSetAddRemoveCurveFit::TakeFitsOut()
{
    ZRenderSet* set = GetRenderSet();
    if (!set)
        return;
    if (!m_fitsKnown) {
        // The first removal: the items of the type the set's renderers have now.
        for (ZTwoDimensionDataRender* renderer : GetLiveRenderers()) {
            // A renderer the step knows may be live and yet no longer active in the set; its fits
            // are left alone.
            if (!set->GetActiveRenderers().contains(renderer))
                continue;
            // The items are only listed here and taken out in the loop below, so the collection is
            // not changed while it is being walked.
            for (ZCurveFitDisplayItem* item : renderer->CurveFits().OfType(m_fitType))
                m_fits.append(Fit{renderer, item});
        }
        m_fitsKnown = true;
    }
    for (const Fit& fit : m_fits) {
        if (fit.renderer && fit.item)
            fit.renderer->CurveFits().PutAside(fit.item);
    }
    // From here on the destructor deletes the fits, unless PutFitsIn returns them first.
    m_holdsFits = true;
}
