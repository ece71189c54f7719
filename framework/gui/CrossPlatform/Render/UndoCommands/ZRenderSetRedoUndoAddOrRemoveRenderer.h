#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Plot/ZScaleState.h"
#include "Render/Contracts/ITwoDimensionDataRendererOwner.h"
#include "Render/RenderSets/ZHeldRendererBundles.h"
#include "Render/UndoCommands/ZRenderSetAxesStep.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUndoCommand>
#include <memory>
#include <vector>

class IRenderSetBundle;
class ZLinearAxis;
class ZRenderSet;

// The undo step that follows a change of which runs a render set shows: it
// takes the scale of the set's dependent and independent axes when it is
// built, and puts both axes back on undo (the independent first). Its first
// redo, when it is pushed after the change, leaves the axes as the change
// left them; undo remembers that scale, and a redo after an undo puts it
// back. With the null token and the text "Scale Value
// Restoration" it marks the end of a run-menu change. Axes that are gone are
// skipped.
//
// The steps that add or remove a measurement's data derive from it: they
// take renderers out of the set and hold them, with their bundles, as the
// renderers' owner until they give them back. A held renderer whose data set
// is deleted moves to the held deleted list (and back when undeleted); a
// held renderer destroyed by another hand is forgotten. Whatever is still
// held when the command dies is deleted with it. The set is referred to
// weakly: a step whose set is gone does nothing. GUI thread only.
class ZRenderSetRedoUndoAddOrRemoveRenderer : public ZRenderSetAxesStep, public ITwoDimensionDataRendererOwner
{
public:
    using RendererList = QList<ZTwoDimensionDataRender*>;

    ZRenderSetRedoUndoAddOrRemoveRenderer(ZRenderSet* set, const ZDataToken& token, const QString& text);
    ~ZRenderSetRedoUndoAddOrRemoveRenderer() override;
    ZRenderSetRedoUndoAddOrRemoveRenderer(const ZRenderSetRedoUndoAddOrRemoveRenderer&) = delete;
    ZRenderSetRedoUndoAddOrRemoveRenderer& operator=(const ZRenderSetRedoUndoAddOrRemoveRenderer&) = delete;

    void redo() override;
    void undo() override;

    const ZDataToken& GetToken() const { return m_token; }
    const RendererList& GetHeldRenderers() const { return m_renderers; }
    const RendererList& GetHeldDeletedRenderers() const { return m_deletedRenderers; }
    // The text of a step that adds or removes the token's data, by what the
    // repository knows of it: the measurement with its data-set count, the
    // name alone for a measurement it no longer knows, or the name with the
    // data set's name.
    static QString BuildText(const ZRenderSet* set, const ZDataToken& token, const QString& name);

    // ITwoDimensionDataRendererOwner: the notices of held renderers.
    void RendererCreated(ZTwoDimensionDataRender*) override {}
    bool RendererDataSetDeleted(ZTwoDimensionDataRender* renderer) override;
    void RendererDataSetUndeleted(ZTwoDimensionDataRender* renderer) override;
    void RendererNotice(ZTwoDimensionDataRender*, int) override {}
    void RendererCurveFitRequest(ZTwoDimensionDataRender*, int, int, int) override {}
    void RendererActiveChanged(ZTwoDimensionDataRender*, bool) override {}
    void RendererVisibilityChanged(ZTwoDimensionDataRender*, const ZDataToken&, bool) override {}
    void RendererSourceTypeChanged(ZTwoDimensionDataRender*, int, const ZDataToken&, int,
                                   const ZDataToken&) override
    {
    }
    bool ReleaseRenderer(ZTwoDimensionDataRender* renderer, const ZDataToken& token) override;
    void RendererDataSetRenamed(ZTwoDimensionDataRender*, const ZDataToken&) override {}
    void RendererLockChanged(ZTwoDimensionDataRender*, const ZDataToken&, bool) override {}
    void RendererCurveFitsChanged(ZTwoDimensionDataRender*, ZCurveFitDisplayItem*, bool) override {}

protected:
    // Takes the set's renderers of the token, with their bundles.
    void TakeFromSet();
    // Gives every held renderer back: present ones to the set's renderers,
    // those whose data set went meanwhile to its set-aside list.
    void GiveBackToSet();
    bool HoldsRenderers() const { return !m_renderers.isEmpty() || !m_deletedRenderers.isEmpty(); }

private:
    ZDataToken m_token;
    RendererList m_renderers;
    RendererList m_deletedRenderers;
    ZHeldRendererBundles m_bundles;
};
