/*
 * Records the scale states of a set's two axes on construction and writes them back on undo. The
 * step must therefore be built before the scales change.
 */
#include "Render/ZRenderSetRedoUndoAddOrRemoveRenderer.h"

#include "Plot/ZLinearAxis.h"
#include "Render/ZRenderSet.h"

ZRenderSetRedoUndoAddOrRemoveRenderer::ZRenderSetRedoUndoAddOrRemoveRenderer(ZRenderSet* set,
                                                                             const ZDataToken& token,
                                                                             const QString& text)
    : m_token(token)
{
    setText(text);
    // Both axis pointers stay null then, so undo does nothing.
    if (!set)
        return;
    m_dependentAxis = set->GetDependentAxis();
    m_independentAxis = set->GetIndependentAxis();
    // An axis missing now is skipped by undo as well.
    if (m_dependentAxis)
        m_dependentBefore = m_dependentAxis->GetScaleState();
    if (m_independentAxis)
        m_independentBefore = m_independentAxis->GetScaleState();
}

void ZRenderSetRedoUndoAddOrRemoveRenderer::undo()
{
    if (m_independentAxis)
        m_independentAxis->SetScaleState(m_independentBefore);
    if (m_dependentAxis)
        m_dependentAxis->SetScaleState(m_dependentBefore);
}
