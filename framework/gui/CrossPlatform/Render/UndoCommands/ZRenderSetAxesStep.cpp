/*
 * Keeps up to two snapshots of the scales of a render set's axes, one taken at construction and
 * one on request, and writes either back. A derived step has to call CaptureAxesAfter before
 * RestoreAxes, because the after-state is read from the live axes and would otherwise record the
 * restored scales.
 */
#include "Render/UndoCommands/ZRenderSetAxesStep.h"

#include "Plot/ZLinearAxis.h"
#include "Render/RenderSets/ZRenderSet.h"

ZRenderSetAxesStep::ZRenderSetAxesStep(ZRenderSet* set)
{
    if (!set)
        return;
    m_set = set->GetWeakReference();
    m_dependentAxis = set->GetDependentAxis();
    m_independentAxis = set->GetIndependentAxis();
    if (m_dependentAxis)
        m_dependentBefore = m_dependentAxis->GetScaleState();
    if (m_independentAxis)
        m_independentBefore = m_independentAxis->GetScaleState();
}

ZRenderSet* ZRenderSetAxesStep::GetRenderSet() const
{
    // The lock keeps the shared pointer slot alive, not the render set itself, so the raw pointer
    // returned here carries no ownership.
    const std::shared_ptr<ZRenderSet*> set = m_set.lock();
    return set ? *set : nullptr;
}

void ZRenderSetAxesStep::CaptureAxesAfter()
{
    if (m_dependentAxis)
        m_dependentAfter = m_dependentAxis->GetScaleState();
    if (m_independentAxis)
        m_independentAfter = m_independentAxis->GetScaleState();
    m_hasAfter = true;
}

bool ZRenderSetAxesStep::ReapplyAxesAfter()
{
    if (!m_hasAfter)
        return false;
    if (m_independentAxis)
        m_independentAxis->SetScaleState(m_independentAfter);
    if (m_dependentAxis)
        m_dependentAxis->SetScaleState(m_dependentAfter);
    return true;
}

void ZRenderSetAxesStep::RestoreAxes()
{
    if (m_independentAxis)
        m_independentAxis->SetScaleState(m_independentBefore);
    if (m_dependentAxis)
        m_dependentAxis->SetScaleState(m_dependentBefore);
}
