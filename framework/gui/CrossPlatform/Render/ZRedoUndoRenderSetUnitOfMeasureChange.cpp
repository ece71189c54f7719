/*
 * Makes a change of the dependent unit undoable. The constructor records the former unit, the axes
 * and their scales, and builds the step's text while the old unit is still in force; redo and undo
 * then send a unit type through the set, which passes it to axis, bundles and renderers.
 */
#include "Render/ZRedoUndoRenderSetUnitOfMeasureChange.h"

#include "Plot/ZLinearAxis.h"
#include "Render/ZRenderSet.h"

ZRedoUndoRenderSetUnitOfMeasureChange::ZRedoUndoRenderSetUnitOfMeasureChange(ZRenderSet* set, int newUnitType,
                                                                             const QString& newUnitName)
    : m_newUnitType(newUnitType), m_newUnitName(newUnitName)
{
    if (!set)
        return;
    m_set = set->GetWeakReference();
    m_previousUnitName = set->GetDependentUnitName();
    m_previousUnitType = set->GetDependentUnitType();
    m_dependentAxis = set->GetDependentAxis();
    m_independentAxis = set->GetIndependentAxis();
    if (m_dependentAxis)
        m_dependentBefore = m_dependentAxis->GetScaleState();
    if (m_independentAxis)
        m_independentBefore = m_independentAxis->GetScaleState();
    const QString label = ZRenderSet::GetDataTokenMeasurementName(set->GetFirstDataToken());
    // One arg call with three strings fills the places in a single pass, so a percent sign inside
    // a name is not taken for a place.
    setText(set->GetUIText(ZRenderSetUITextProvider::ChangeDependentUnit)
                .arg(label, m_previousUnitName, m_newUnitName));
}

ZRenderSet* ZRedoUndoRenderSetUnitOfMeasureChange::GetRenderSet() const
{
    const std::shared_ptr<ZRenderSet*> set = m_set.lock();
    return set ? *set : nullptr;
}

void ZRedoUndoRenderSetUnitOfMeasureChange::redo()
{
    if (ZRenderSet* set = GetRenderSet())
        set->SetDependentUnitType(m_newUnitType);
}

void ZRedoUndoRenderSetUnitOfMeasureChange::undo()
{
    ZRenderSet* set = GetRenderSet();
    if (!set)
        return;
    set->SetDependentUnitType(m_previousUnitType);
    // Restored after the unit, since setting a unit type on the axis may alter its scale.
    if (m_independentAxis)
        m_independentAxis->SetScaleState(m_independentBefore);
    if (m_dependentAxis)
        m_dependentAxis->SetScaleState(m_dependentBefore);
}
