/*
 * Swaps an axis between a new range and the one read at construction, so build the command before
 * changing the range; pushing it applies the new one.
 */
#include "Plot/UndoRedoSetMinAndMaxAxisValues.h"

#include "Plot/ZLinearAxis.h"

UndoRedoSetMinAndMaxAxisValues::UndoRedoSetMinAndMaxAxisValues(ZLinearAxis* axis, double minimum,
                                                               double maximum)
    : m_axis(axis), m_minimum(minimum), m_maximum(maximum)
{
    if (axis) {
        m_oldMinimum = axis->GetMinimum();
        m_oldMaximum = axis->GetMaximum();
    }
}

void UndoRedoSetMinAndMaxAxisValues::redo()
{
    // A destroyed axis makes the pointer null and the step does nothing.
    if (auto* axis = static_cast<ZLinearAxis*>(m_axis.data()))
        axis->SetUnitRange(m_minimum, m_maximum);
}

void UndoRedoSetMinAndMaxAxisValues::undo()
{
    if (auto* axis = static_cast<ZLinearAxis*>(m_axis.data()))
        axis->SetUnitRange(m_oldMinimum, m_oldMaximum);
}
