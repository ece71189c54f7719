#pragma once

#include "Render/UndoCommands/ZRenderSetActiveRenderersStep.h"

#include <QList>
#include <QPointer>

class ZCurveFitDisplayItem;

// Adds (redo of an addition) or removes (redo of a removal) the curve fits
// of one type on a render set's active renderers; undo does the other.
//
// The fits the step takes out are set aside in their renderers, not
// deleted, so that undo and redo bring back the very same items with their
// parameters and results; the renderer owns an item all the time, and the
// step deletes the items it keeps aside when it goes. The first addition
// records the items the renderers made; the first removal takes the items
// of the type the renderers have then; later steps move only those. A set,
// a renderer or an item that is gone is skipped.
class ZRedoUndoRenderSetAddRemoveCurveFit : public ZRenderSetActiveRenderersStep
{
public:
    ZRedoUndoRenderSetAddRemoveCurveFit(ZRenderSet* set, int fitType, bool add, bool option,
                                        const QString& text);
    ~ZRedoUndoRenderSetAddRemoveCurveFit() override;

    void redo() override;
    void undo() override;

    int GetFitType() const { return m_fitType; }
    bool IsAddition() const { return m_add; }
    // The items the step keeps aside now (empty while they are shown).
    QList<ZCurveFitDisplayItem*> GetHeldCurveFits() const;

private:
    struct Fit
    {
        QPointer<ZTwoDimensionDataRender> renderer;
        QPointer<ZCurveFitDisplayItem> item;
    };

    void PutFitsIn();
    void TakeFitsOut();

    int m_fitType;
    bool m_add;
    bool m_option;
    QList<Fit> m_fits;
    bool m_fitsKnown = false;
    bool m_holdsFits = false;
};
