/*
 * Changes the independent unit in three places, the plot area, its axis and the plot's owner,
 * through one Apply used by redo and undo. The constructor records the old unit and the axis
 * scale, which must happen before the first redo overwrites them.
 */
#include "Render/UndoCommands/ZRedoUndoPlotAreaUnitOfMeasureChange.h"

#include "Plot/IAxisDataBundle.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IPlotAreaOwner.h"
#include "Render/PlotArea/ZPlotArea.h"

ZRedoUndoPlotAreaUnitOfMeasureChange::ZRedoUndoPlotAreaUnitOfMeasureChange(ZPlotArea* plotArea, int newUnit,
                                                                           const QString& newUnitName)
    : m_plotArea(plotArea), m_newUnit(newUnit), m_newUnitName(newUnitName)
{
    if (!plotArea)
        return;
    ZLinearAxis* axis = plotArea->GetIndependentAxis();
    // The old unit comes from input 0 of the axis's data bundle. Without an axis or a bundle it
    // stays 0, and undo applies that 0.
    if (axis && axis->GetDataBundle())
        m_oldUnit = axis->GetDataBundle()->GetInputUnitType(0);
    m_oldUnitName = plotArea->GetIndependentUnitName();
    if (axis) {
        m_scaleState = axis->GetScaleState();
        m_hasScaleState = true;
    }
    setText(plotArea->GetUIText(ZPlotAreaUITextProvider::ChangeIndependentUnit)
                .arg(plotArea->GetIndependentMeasurementName(), m_oldUnitName, m_newUnitName));
}

void ZRedoUndoPlotAreaUnitOfMeasureChange::Apply(int unit)
{
    // Callers have checked m_plotArea. The owner is notified last, when plot and axis both have
    // the new unit.
    m_plotArea->SetIndependentUnitType(unit);
    if (ZLinearAxis* axis = m_plotArea->GetIndependentAxis())
        axis->SetUnitType(unit);
    if (IPlotAreaOwner* owner = m_plotArea->GetOwner())
        owner->OnIndependentUnitChanged(m_plotArea, unit);
}

void ZRedoUndoPlotAreaUnitOfMeasureChange::redo()
{
    if (m_plotArea)
        Apply(m_newUnit);
}

void ZRedoUndoPlotAreaUnitOfMeasureChange::undo()
{
    if (!m_plotArea)
        return;
    Apply(m_oldUnit);
    // The saved scale state was read under the old unit, so it is put back only once that unit is
    // in force again.
    if (ZLinearAxis* axis = m_plotArea->GetIndependentAxis(); axis && m_hasScaleState)
        axis->SetScaleState(m_scaleState);
}
