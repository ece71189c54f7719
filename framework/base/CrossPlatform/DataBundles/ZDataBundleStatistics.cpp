// The bundle's ranges, selection queries and the statistics of its inputs.
#include "DataBundles/ZDataBundle.h"

#include "Analysis/ZDataStatsEventArgs.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputStatistics.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionSetKey.h"

#include <vector>

using ZData::DataError;

namespace {

// The selections of the input's column in the scope; empty for none.
std::vector<ZSelection> InputSelections(const ZDataInput* input, const QUuid& scope)
{
    // A missing input and an unbound one both give an empty list, so the callers below can pass on
    // the result of GetDataInput without testing it first.
    if (!input || input->GetDataSource() == nullptr)
        return {};
    return ZSelectionManager::Instance().CopySelections(scope, ZSelectionSetKey(input->GetToken()));
}

} // namespace

bool ZDataBundle::HasSelections() const
{
    // Internal selections count here, unlike in GetInputSelectionCount, so this can be true while
    // that count is 0 for every input.
    for (int i = 0; i < GetInputCount(); ++i) {
        if (!InputSelections(GetDataInput(i), m_selectionScopeId).empty())
            return true;
    }
    return false;
}

ZSelection ZDataBundle::GetInputValueRangeSelection(int input, const ZDataValue& start,
                                                    const ZDataValue& stop) const
{
    const ZDataInput* in = GetDataInput(input);
    ZSelectionManager& manager = ZSelectionManager::Instance();
    // Tested before anything is created: with a null or unknown scope the caller gets a default
    // selection and the manager gains nothing.
    if (!in || !in->GetDataSource() || m_selectionScopeId.isNull() || !manager.FindScope(m_selectionScopeId))
        return ZSelection();
    const ZDataToken token = in->GetToken();
    ZSelection selection;
    for (const ZSelection& candidate : manager.CopySelections(m_selectionScopeId, ZSelectionSetKey(token))) {
        // The first value range that is not internal is reused, so repeated calls work on one
        // selection instead of adding one per call.
        if (!candidate.IsInternal() && candidate.GetType() == ZSelection::ValueRange) {
            selection = candidate;
            break;
        }
    }
    // A null id means the loop found no candidate. The new selection is created in the manager
    // first and then fetched by its id, so it exists there even if the caller drops the result.
    if (selection.GetID().isNull())
        selection = manager.FindSelection(manager.CreateSelection(token, m_selectionScopeId));
    selection.SetValueRange(start, stop);
    return selection;
}

std::vector<ZSelection> ZDataBundle::GetInputSelections(int input) const
{
    return InputSelections(GetDataInput(input), m_selectionScopeId);
}

void ZDataBundle::RemoveSelection(int input, const QUuid& id)
{
    // The index only has to name an existing input; the selection to remove is found by its id
    // alone.
    if (GetDataInput(input))
        ZSelectionManager::Instance().RemoveSelection(id);
}

int ZDataBundle::GetInputSelectionCount(int input) const
{
    int count = 0;
    // Two ordinary selections and one internal one give a count of 2.
    for (const ZSelection& selection : InputSelections(GetDataInput(input), m_selectionScopeId))
        count += selection.IsInternal() ? 0 : 1;
    return count;
}

bool ZDataBundle::HasActiveInputSelection(int input) const
{
    for (const ZSelection& selection : InputSelections(GetDataInput(input), m_selectionScopeId)) {
        if (selection.IsActive())
            return true;
    }
    return false;
}

DataError ZDataBundle::GetInputSourceRange(int input, ZDataValue& minimum, ZDataValue& maximum) const
{
    const ZDataInput* in = GetDataInput(input);
    // For a bad index minimum and maximum stay as the caller passed them; the two range queries
    // below behave the same way.
    return in ? in->GetSourceRange(minimum, maximum) : DataError::InputIndexInvalid;
}

DataError ZDataBundle::GetInputMeasurementRange(int input, ZDataValue& minimum, ZDataValue& maximum) const
{
    const ZDataInput* in = GetDataInput(input);
    return in ? in->GetMeasurementRange(minimum, maximum) : DataError::InputIndexInvalid;
}

DataError ZDataBundle::GetInputDataRange(int input, ZDataValue& minimum, ZDataValue& maximum,
                                         bool& noStatistics) const
{
    const ZDataInput* in = GetDataInput(input);
    return in ? in->GetDataRange(minimum, maximum, noStatistics) : DataError::InputIndexInvalid;
}

bool ZDataBundle::GetInputStatisticsResult(int input, ZDataStatsResult& result) const
{
    const ZDataInput* in = GetDataInput(input);
    // False stands both for a bad index and for an input without a result; for a bad index the
    // result is not touched.
    return in && in->GetStatsResult(result);
}

bool ZDataBundle::GetInputStatisticsRange(int input, QList<ZPhysicalQuantity>& list)
{
    ZDataInput* in = GetDataInput(input);
    // An input without a statistics object leaves the list untouched.
    if (!in || !in->GetStatistics())
        return false;
    in->GetStatistics()->GetStats().GetRange(list);
    return true;
}

void ZDataBundle::RecalculateInputStatistics(int input)
{
    if (ZDataInput* in = GetDataInput(input))
        in->RecalculateStatistics();
}

void ZDataBundle::PublishInputStatistics(int input)
{
    ZDataInput* in = GetDataInput(input);
    if (in && !m_statisticsDisabled)
        in->PublishStatistics();
}

void ZDataBundle::SetInputStatisticsDisabled(int input, bool disabled)
{
    ZDataInput* in = GetDataInput(input);
    // The bundle's switch outranks the input's: once DisableStatistics has run, a call with false
    // does not bring an input's statistics back.
    if (in && !m_statisticsDisabled)
        in->SetStatisticsDisabled(disabled);
}

void ZDataBundle::DisableStatistics()
{
    // Set before the inputs are told, so a start or publish that reaches the bundle in the
    // meantime is already refused.
    m_statisticsDisabled = true;
    for (const auto& input : m_inputs)
        input->DeleteStatistics();
}

void ZDataBundle::StopAllInputStatistics()
{
    // m_statisticsDisabled is left alone, so StartInputStatistics still works afterwards, unlike
    // after DisableStatistics.
    for (const auto& input : m_inputs)
        input->DeleteStatisticsWorker();
}

void ZDataBundle::StartInputStatistics(int input, int partner, bool includePreview)
{
    ZDataInput* in = GetDataInput(input);
    if (!in || m_statisticsDisabled)
        return;
    // The partner's index is not checked; AddInput passes -1 for an input that has none.
    in->StartStatistics(GetDataInput(partner));
    in->SetStatisticsBundle(this);
    in->SetIncludePreviewValues(includePreview);
}

void ZDataBundle::OnStatisticsCalculated(ZDataInput&, ZData::ZDataStatsEventArgs& args)
{
    // Results can still arrive after the teardown; they are dropped before the public interface is
    // touched.
    if (m_tornDown)
        return;
    ZData::IDataBundle& events = GetPublicInterface();
    if (events.InputStatisticsChanged.GetHandlerCount() > 0)
        events.InputStatisticsChanged.Raise(events, args);
}
