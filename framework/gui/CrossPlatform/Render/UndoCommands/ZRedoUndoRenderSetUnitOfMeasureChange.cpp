/*
 * Sets one of two unit types on the set, the requested one or the one read at construction, and
 * leaves the axis snapshot to the base class.
 */
#include "Render/UndoCommands/ZRedoUndoRenderSetUnitOfMeasureChange.h"

#include "Plot/ZLinearAxis.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/RenderSets/ZRenderSetLookups.h"

ZRedoUndoRenderSetUnitOfMeasureChange::ZRedoUndoRenderSetUnitOfMeasureChange(ZRenderSet* set, int newUnitType,
                                                                             const QString& newUnitName)
    : ZRenderSetAxesStep(set), m_newUnitType(newUnitType), m_newUnitName(newUnitName)
{
    if (!set)
        return;
    // Name and type must be read before the first redo, which replaces the unit; the name serves
    // the text, the type serves undo.
    m_previousUnitName = set->GetDependentUnitName();
    m_previousUnitType = set->GetDependentUnitType();
    const QString label = ZRenderSetLookups::MeasurementName(set->GetFirstDataToken());
    setText(set->GetUIText(ZRenderSetUITextProvider::ChangeDependentUnit)
                .arg(label, m_previousUnitName, m_newUnitName));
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
    // The unit goes back before the axes, because the saved ranges were taken under the previous
    // unit and changing it afterwards could rescale them.
    set->SetDependentUnitType(m_previousUnitType);
    RestoreAxes();
}
