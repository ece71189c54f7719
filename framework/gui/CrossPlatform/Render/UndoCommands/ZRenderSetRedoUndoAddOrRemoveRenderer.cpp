/*
 * Moves renderers and their bundles out of a render set and back, and switches the set's axis
 * scales on undo and redo. The two halves are separate: undo and redo here touch only the axes,
 * while TakeFromSet and GiveBackToSet are there for derived steps to call. Between those two calls
 * the deletion notices shift a renderer between the present and the deleted list, and that list
 * decides where GiveBackToSet sends it.
 */
#include "Render/UndoCommands/ZRenderSetRedoUndoAddOrRemoveRenderer.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IRenderSetBundle.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/RenderSets/ZRenderSetHandOver.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

ZRenderSetRedoUndoAddOrRemoveRenderer::ZRenderSetRedoUndoAddOrRemoveRenderer(ZRenderSet* set,
                                                                             const ZDataToken& token,
                                                                             const QString& text)
    : ZRenderSetAxesStep(set), m_token(token)
{
    setText(text);
}

ZRenderSetRedoUndoAddOrRemoveRenderer::~ZRenderSetRedoUndoAddOrRemoveRenderer()
{
    // Each renderer leaves the list before it is deleted, so a ReleaseRenderer call arriving
    // during the deletion no longer finds it there.
    while (!m_renderers.isEmpty())
        m_bundles.DeleteRenderer(m_renderers.takeFirst());
    while (!m_deletedRenderers.isEmpty())
        m_bundles.DeleteRenderer(m_deletedRenderers.takeFirst());
}

QString ZRenderSetRedoUndoAddOrRemoveRenderer::BuildText(const ZRenderSet* set, const ZDataToken& token,
                                                         const QString& name)
{
    // Supplies the texts when there is no set; a set is itself a text provider and may word them
    // its own way.
    ZRenderSetUITextProvider fallback;
    const ZRenderSetUITextProvider& texts =
        set ? static_cast<const ZRenderSetUITextProvider&>(*set) : fallback;
    ZDataRepository* repository = ZDataRepository::Instance();
    auto* measurement =
        repository && !token.GetEUID().isNull()
            ? dynamic_cast<ZData::IDataMeasurement*>(repository->FindMeasurement(token.GetEUID()))
            : nullptr;
    // A measurement id without a data set id stands for the whole measurement, so the text carries
    // the name and the count of all its data sets. Any other token, the null token included, falls
    // through to the data set text below, with an empty data set name if none is found.
    if (!token.GetEUID().isNull() && token.GetDataSetID().isNull()) {
        if (!measurement)
            return texts.GetUIText(ZRenderSetUITextProvider::Removing).arg(name);
        return texts.GetUIText(ZRenderSetUITextProvider::RemovingDataFor)
            .arg(name)
            .arg(measurement->CountDataSets(ZData::IDataMeasurement::AllDataSets));
    }
    ZData::IDataInfo* dataSet = measurement ? measurement->GetDataSetInfo(token.GetDataSetID()) : nullptr;
    return texts.GetUIText(ZRenderSetUITextProvider::RemovingDataSetOnly)
        .arg(name, dataSet ? dataSet->GetName() : QString());
}

void ZRenderSetRedoUndoAddOrRemoveRenderer::TakeFromSet()
{
    ZRenderSet* set = GetRenderSet();
    if (!set)
        return;
    // Passing this names the command as the new holder, so later notices about these renderers can
    // reach the methods below.
    const RendererList taken = set->HandOver().TakeRenderersForToken(m_token, this);
    for (ZTwoDimensionDataRender* renderer : taken) {
        m_bundles.TakeFrom(*set, renderer);
        m_renderers.append(renderer);
    }
}

void ZRenderSetRedoUndoAddOrRemoveRenderer::GiveBackToSet()
{
    ZRenderSet* set = GetRenderSet();
    if (!set)
        return;
    // The lists are copied and emptied first, so the command no longer counts a renderer as held
    // while the set is taking it over. The bundles go across before the renderers, so the set
    // already has each bundle when its renderer arrives.
    const RendererList present = m_renderers;
    const RendererList deleted = m_deletedRenderers;
    m_renderers.clear();
    m_deletedRenderers.clear();
    for (ZTwoDimensionDataRender* renderer : present + deleted)
        set->HandOver().AdoptBundle(m_bundles.Take(renderer));
    set->HandOver().ReturnRenderers(present);
    set->HandOver().ReturnSetAsideRenderers(deleted);
}

void ZRenderSetRedoUndoAddOrRemoveRenderer::redo()
{
    // Does nothing on the first redo after a push, since no after-state exists until undo has run.
    ReapplyAxesAfter();
}

void ZRenderSetRedoUndoAddOrRemoveRenderer::undo()
{
    // Captured afresh on every undo, so a redo returns to the scales the axes had just before the
    // latest undo.
    CaptureAxesAfter();
    RestoreAxes();
}

bool ZRenderSetRedoUndoAddOrRemoveRenderer::RendererDataSetDeleted(ZTwoDimensionDataRender* renderer)
{
    // Only a renderer in the present list can move; false tells the caller that this command did
    // not hold it there.
    if (!renderer || !m_renderers.removeOne(renderer))
        return false;
    m_deletedRenderers.append(renderer);
    return true;
}

void ZRenderSetRedoUndoAddOrRemoveRenderer::RendererDataSetUndeleted(ZTwoDimensionDataRender* renderer)
{
    if (renderer && m_deletedRenderers.removeOne(renderer))
        m_renderers.append(renderer);
}

bool ZRenderSetRedoUndoAddOrRemoveRenderer::ReleaseRenderer(ZTwoDimensionDataRender* renderer,
                                                            const ZDataToken&)
{
    if (!renderer)
        return false;
    // The sum makes both removals run, where a logical or would skip the second list after a hit
    // in the first. Once off both lists, the renderer is no longer deleted by the destructor.
    const bool found = m_renderers.removeAll(renderer) + m_deletedRenderers.removeAll(renderer) > 0;
    if (!found)
        return false;
    // The owner is cleared only while it is still this command, so an owner set by someone else in
    // the meantime is kept.
    if (renderer->GetRendererOwner() == this) {
        renderer->SetRendererOwner(nullptr);
        renderer->SetCurveFitOwner(nullptr);
    }
    // The renderer is on its way out; its bundle may go once it is gone. It
    // is still alive here, so the bundle is kept until the command dies.
    return true;
}
