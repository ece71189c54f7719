// The user's requests to a render set as undo steps, and the texts that
// name them.
#include "Render/RenderSets/ZRenderSetRequests.h"
#include "Render/RenderSets/ZRenderSetLookups.h"

#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataAdapters/ZQuickCalcAdapter.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Plot/ZUndoStack.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Render/UndoCommands/ZRedoUndoBasicPropertyChange.h"
#include "Render/UndoCommands/ZRedoUndoDataPropertiesStatisticsChange.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetAdapterChange.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetAddData.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetAddRemoveCurveFit.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetCurveFitVisibility.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetDependentMeasurementChange.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetIndependentMeasurementChange.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetRemoveData.h"
#include "Render/UndoCommands/ZRedoUndoRenderSetUnitOfMeasureChange.h"

// Turns what the user asks of a render set into commands on the shared undo stack. The single
// changes push one command each, while adding, removing and the axis adapter change wrap their
// work in a macro whose title is built before the change starts. The bulk changes walk the set's
// live m_active list and give each qualifying renderer its own command. Nothing is kept here but
// the reference to the set, so a request sees the set as it stands at that moment.
ZRenderSetRequests::ZRenderSetRequests(ZRenderSet& owner) : m_set(owner) {}

// Picks one of three texts: one run, a measurement that cannot be found, or a measurement with its
// run count. A run is given by its id, so that text needs no measurement lookup and works even
// when the measurement is gone.
QString ZRenderSetRequests::GetRemovalText(const ZDataToken& token) const
{
    const QString name = ZRenderSetLookups::MeasurementName(token);
    if (!ZRenderSetLookups::NamesMeasurementOnly(token))
        return m_set.GetUIText(ZRenderSet::RemovingDataSetOnly).arg(name, token.GetDataSetID().toString());
    ZData::IDataMeasurement* measurement = ZRenderSetLookups::FindMeasurement(token);
    if (!measurement)
        return m_set.GetUIText(ZRenderSet::Removing).arg(name);
    // The count covers every data set the measurement holds, not just the runs this set shows: a
    // measurement with 5 runs of which 2 are drawn reads 5.
    return m_set.GetUIText(ZRenderSet::RemovingDataFor)
        .arg(name)
        .arg(measurement->CountDataSets(ZData::IDataMeasurement::AllDataSets));
}

// Differs from the removal text in giving a run by its name, which is why the measurement is
// looked up first here.
QString ZRenderSetRequests::GetAddingText(const ZDataToken& token) const
{
    const QString name = ZRenderSetLookups::MeasurementName(token);
    ZData::IDataMeasurement* measurement = ZRenderSetLookups::FindMeasurement(token);
    if (!ZRenderSetLookups::NamesMeasurementOnly(token)) {
        // Either lookup may give null; the run's name is then left empty and the text is still
        // produced.
        ZData::IDataInfo* dataSet = measurement ? measurement->GetDataSetInfo(token.GetDataSetID()) : nullptr;
        return m_set.GetUIText(ZRenderSet::AddingDataSetOnly)
            .arg(name, dataSet ? dataSet->GetName() : QString());
    }
    if (!measurement)
        return m_set.GetUIText(ZRenderSet::Adding).arg(name);
    return m_set.GetUIText(ZRenderSet::AddingDataFor)
        .arg(name)
        .arg(measurement->CountDataSets(ZData::IDataMeasurement::AllDataSets));
}

// The name comes from the set's first data token and only the calculation from the descriptor, so
// the result can be asked for before the adapter is applied.
QString ZRenderSetRequests::GetQuickCalcName(const ZDataAdapterDescriptor& descriptor) const
{
    return ZQuickCalcAdapter::DecorateText(ZRenderSetLookups::MeasurementName(m_set.GetFirstDataToken()),
                                           descriptor.parameter1.toInt(), false);
}

void ZRenderSetRequests::RemoveMeasurement(const ZDataToken& token)
{
    ZUndoStack* stack = ZUndoStack::Instance();
    stack->BeginMacro(GetRemovalText(token));
    // The step holds the renderers, so that undo gives the same ones back.
    stack->Push(
        new ZRedoUndoRenderSetRemoveData(&m_set, token, ZRenderSetLookups::MeasurementName(token)));
    stack->EndMacro();
}

void ZRenderSetRequests::AddDataSet(const ZDataToken& token)
{
    // BeginMacro and EndMacro must stay paired on both branches below; an early return between
    // them would leave the macro open and draw later, unrelated steps into it.
    ZUndoStack* stack = ZUndoStack::Instance();
    stack->BeginMacro(GetAddingText(token));
    // SourceOnly drops the run from the token, so the test asks about the measurement. With run 3
    // requested while only runs 1 and 2 are shown, the set still counts as having it, and the run
    // joins the measurement already there.
    if (m_set.ContainsToken(token.SourceOnly()))
        m_set.AddDataToken(token, true, false, ZAvailableDataSetList(), true);
    else
        stack->Push(
            new ZRedoUndoRenderSetAddData(&m_set, token, ZRenderSetLookups::MeasurementName(token)));
    stack->EndMacro();
}

void ZRenderSetRequests::ChangeDependentMeasurement(const ZDataToken& newToken, const ZDataToken& current,
                                                    bool keepOthers)
{
    ZUndoStack::Instance()->Push(new ZRedoUndoRenderSetDependentMeasurementChange(
        &m_set, newToken, current, ZRenderSetLookups::MeasurementName(newToken), keepOthers));
}

void ZRenderSetRequests::ChangeIndependentMeasurement(const ZDataToken& newToken, const ZDataToken& replaced)
{
    ZUndoStack::Instance()->Push(new ZRedoUndoRenderSetIndependentMeasurementChange(
        &m_set, newToken, replaced, ZRenderSetLookups::MeasurementName(newToken)));
}

// The unit's name is looked up now and handed to the step as text, so the step does not depend on
// a later lookup.
void ZRenderSetRequests::ChangeUnit(int unitType)
{
    ZUndoStack::Instance()->Push(new ZRedoUndoRenderSetUnitOfMeasureChange(
        &m_set, unitType, ZHWResourceInfo::Instance()->GetUnitName(unitType)));
}

void ZRenderSetRequests::ChangeAdapter(const ZDataAdapterDescriptor& descriptor)
{
    ZUndoStack::Instance()->Push(new ZRedoUndoRenderSetAdapterChange(&m_set, descriptor));
}

void ZRenderSetRequests::ChangeAdapterFromAxis(const ZDataAdapterDescriptor& descriptor)
{
    // What the dependent input shows now: a quick calculation leaves the
    // measurement's name as it is, so with or without one it is the name.
    const QString current = ZRenderSetLookups::MeasurementName(m_set.GetFirstDataToken());
    ZUndoStack* stack = ZUndoStack::Instance();
    // The title shows the plain name first and the decorated one second. It is composed before
    // ChangeAdapter runs, so both halves describe the state the user started from.
    stack->BeginMacro(
        m_set.GetUIText(ZRenderSet::ChangeDependentQuickCalc).arg(current, GetQuickCalcName(descriptor)));
    // Pushes its own step, which lands inside the open macro, so a single undo takes the change
    // back under the macro's title.
    ChangeAdapter(descriptor);
    stack->EndMacro();
}

void ZRenderSetRequests::ReplaceAddedMeasurement(ZLinearAxis* axis, const ZDataToken& addToken,
                                                 const ZDataToken& removeToken)
{
    // Adding comes before removing so that a set with one measurement does not pass through being
    // empty: replacing A by B goes from A to A and B, then to B. Each half is skipped when the set
    // is already as wanted.
    if (!m_set.ContainsToken(addToken))
        m_set.UserRequestAddMeasurement(axis, addToken);
    if (m_set.ContainsToken(removeToken))
        m_set.UserRequestRemoveMeasurement(axis, removeToken);
}

// Being in m_active is not enough: the renderer's own active flag decides whether it takes part.
// The current value is not compared, and no macro is opened here, so three flagged renderers give
// three steps.
void ZRenderSetRequests::SetShowAreaUnderCurve(bool show)
{
    const ZRenderSet::RendererList& active = m_set.m_active;
    for (int i = 0; i < active.size(); ++i) {
        if (active.at(i)->active)
            ZUndoStack::Instance()->Push(new ZRedoUndoBasicPropertyChange(
                active.at(i), ZDataRenderBasicProperties::ShowAreaUnderCurveId, show));
    }
}

// The list of choices is unpacked into four flags by membership, so order and duplicates do not
// matter and numbers outside 0 to 3 are ignored. Choices 0 and 2 give true, false, true, false; an
// empty list gives four times false, with show passed on unchanged.
void ZRenderSetRequests::SetStatisticsDisplay(bool show, const QList<int>& choices, bool undoable)
{
    const ZRenderSet::RendererList& active = m_set.m_active;
    for (int i = 0; i < active.size(); ++i) {
        // The same command is built in both cases; undoable only tells RunOrPush whether it goes
        // through the undo stack.
        if (active.at(i)->active)
            ZRenderSet::RunOrPush(new ZRedoUndoDataPropertiesStatisticsChange(
                                      active.at(i), show, choices.contains(0), choices.contains(1),
                                      choices.contains(2), choices.contains(3)),
                                  undoable);
    }
}

// Unlike the bulk changes above, this does not look at the active flag, so a renderer left out of
// those can still be shown or hidden.
void ZRenderSetRequests::SetRendererVisibility(const ZDataToken& token, bool show, bool undoable)
{
    const ZRenderSet::RendererList& active = m_set.m_active;
    for (int i = 0; i < active.size(); ++i) {
        ZTwoDimensionDataRender* renderer = active.at(i);
        // Renderers already in the wanted state are passed over to keep empty steps off the stack.
        // With three matches of which one is shown, a request to show pushes two steps, and
        // repeating it pushes none.
        if (!ZRenderSetLookups::TokensMatch(token, renderer->GetToken()) || renderer->showRenderer == show)
            continue;
        if (undoable)
            ZUndoStack::Instance()->Push(
                new ZRedoUndoBasicPropertyChange(renderer, ZDataRenderBasicProperties::ShowRendererId, show));
        else
            renderer->SetShowRenderer(show);
    }
}

// No renderers are picked here: the step receives the set itself along with the fit type and
// flags. Its text is a fixed literal, not one from GetUIText.
void ZRenderSetRequests::RequestCurveFitChange(int fitType, bool add, bool option)
{
    ZUndoStack::Instance()->Push(new ZRedoUndoRenderSetAddRemoveCurveFit(
        &m_set, fitType, add, option, QStringLiteral("Internal:Z-Change Curve Fit")));
}

void ZRenderSetRequests::RequestCurveFitVisibility(bool show)
{
    ZUndoStack::Instance()->Push(new ZRedoUndoRenderSetCurveFitVisibility(
        &m_set, show, QStringLiteral("UserRequestedChangeOfCurveFitVisibilityToActiveRenderers")));
}
