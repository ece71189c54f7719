/*
 * Changes and reports the measurement on a plot's independent axis. Set applies a token at once to
 * the stored name, the axis and the owner, while the Request methods put commands on the shared
 * undo stack instead. The stored name serves as the old name in the undo text; the token and unit
 * are read from input 0 of the axis's data bundle.
 */
#include "Render/PlotArea/ZPlotAreaIndependentMeasurement.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZDataToken.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Plot/IAxisDataBundle.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IPlotAreaOwner.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/UndoCommands/ZRedoUndoIndependentMeasurementChange.h"
#include "Render/UndoCommands/ZRedoUndoPlotAreaAdapterChange.h"
#include "Render/UndoCommands/ZRedoUndoPlotAreaUnitOfMeasureChange.h"

namespace {

// The measurement name of the source a token names; empty when the
// repository knows no such source.
QString MeasurementNameOf(const ZDataToken& token)
{
    if (ZDataRepository* repository = ZDataRepository::Instance()) {
        if (ZData::IDataSource* source = repository->FindDataSource(token.GetEUID()))
            return source->GetMeasurementName();
    }
    return QString();
}

} // namespace

ZPlotAreaIndependentMeasurement::ZPlotAreaIndependentMeasurement(ZPlotArea& owner) : m_plot(owner) {}

void ZPlotAreaIndependentMeasurement::Set(const ZDataToken& token)
{
    // The name and the axis are updated before the owner is told, so an owner that looks back at
    // the plot finds the new state.
    m_plot.m_independentMeasurementName = MeasurementNameOf(token);
    if (m_plot.m_independentAxis)
        m_plot.m_independentAxis->SetMeasurement(token);
    if (m_plot.m_owner)
        m_plot.m_owner->OnIndependentMeasurementChanged(&m_plot, token);
}

void ZPlotAreaIndependentMeasurement::RequestChange(ZLinearAxis* axis, const ZDataToken& newToken,
                                                    const ZDataToken& replaced)
{
    // A null or vertical axis is turned away before the macro opens, so no empty undo step is left
    // behind.
    if (!axis || !axis->IsHorizontal())
        return;
    const QString newName = MeasurementNameOf(newToken);
    ZUndoStack* stack = ZUndoStack::Instance();
    // The text is built while the stored name is still the old one. Passing both names in one arg
    // call keeps a "%2" inside the first name from being replaced. The macro must be closed by
    // EndMacro after the sets' requests and the plot's own command, so that they form one step.
    stack->BeginMacro(
        m_plot.GetUIText(ZPlotArea::ChangeIndependentAxis).arg(m_plot.m_independentMeasurementName, newName));
    for (ZRenderSet* set : m_plot.m_renderSets)
        set->UserRequestIndependentMeasurementChange(newToken, replaced);
    stack->Push(new ZRedoUndoIndependentMeasurementChange(&m_plot, newToken, replaced));
    stack->EndMacro();
}

void ZPlotAreaIndependentMeasurement::RequestAdapterChange(ZLinearAxis* axis,
                                                           const ZDataAdapterDescriptor& descriptor)
{
    if (!axis)
        return;
    if (axis->IsHorizontal()) {
        ZUndoStack::Instance()->Push(new ZRedoUndoPlotAreaAdapterChange(&m_plot, descriptor));
        return;
    }
    // A vertical axis that belongs to no render set leaves the request without effect.
    if (ZRenderSet* set = m_plot.FindRenderSetOfAxis(axis))
        set->UserRequestAdapterChange(descriptor);
}

void ZPlotAreaIndependentMeasurement::RequestUnitChange(int unitType)
{
    ZUndoStack::Instance()->Push(new ZRedoUndoPlotAreaUnitOfMeasureChange(
        &m_plot, unitType, ZHWResourceInfo::Instance()->GetUnitName(unitType)));
}

QString ZPlotAreaIndependentMeasurement::GetUnitName() const
{
    // Without an axis or data bundle the name of unit type 0 is returned.
    int unitType = 0;
    ZLinearAxis* axis = m_plot.m_independentAxis;
    if (axis && axis->GetDataBundle())
        unitType = axis->GetDataBundle()->GetInputUnitType(0);
    return ZHWResourceInfo::Instance()->GetUnitName(unitType);
}

ZDataToken ZPlotAreaIndependentMeasurement::GetToken() const
{
    ZLinearAxis* axis = m_plot.m_independentAxis;
    if (!axis || !axis->GetDataBundle())
        return ZDataToken::DefaultToken();
    return axis->GetDataBundle()->GetInputToken(0);
}
