/*
 * Answers the bundle's questions about selections and ranges, and steers the statistics of its
 * inputs. An input is looked up by index for each call, and a bad index ends in an empty or false
 * result, an error code or no action. Selection queries go through the input's token and the
 * bundle's scope to the selection manager, while ranges and statistics are passed to the input
 * itself. One flag, m_statisticsDisabled, gates starting, switching and publishing statistics;
 * computed results come back through OnStatisticsCalculated and leave as a bundle event.
 */
#include "DataBundles/ZBundleStatistics.h"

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
    // The source is tested first because the set is looked up by the input's token; an unbound
    // input counts as having no selections.
    if (!input || input->GetDataSource() == nullptr)
        return {};
    return ZSelectionManager::Instance().CopySelections(scope, ZSelectionSetKey(input->GetToken()));
}

} // namespace

ZBundleStatistics::ZBundleStatistics(ZDataBundle& bundle) : m_bundle(bundle) {}

bool ZBundleStatistics::HasSelections() const
{
    for (int i = 0; i < m_bundle.GetInputCount(); ++i) {
        // Internal selections count here, so this can be true while GetInputSelectionCount is 0
        // for every input.
        if (!InputSelections(m_bundle.GetDataInput(i), m_bundle.m_selectionScopeId).empty())
            return true;
    }
    return false;
}

ZSelection ZBundleStatistics::UserSelectionOfType(int input, int type) const
{
    const ZDataInput* in = m_bundle.GetDataInput(input);
    ZSelectionManager& manager = ZSelectionManager::Instance();
    // The scope must be known to the manager before anything is made in it, so these tests stand
    // ahead of CreateSelection below.
    if (!in || !in->GetDataSource() || m_bundle.m_selectionScopeId.isNull() ||
        !manager.FindScope(m_bundle.m_selectionScopeId))
        return ZSelection();
    const ZDataToken token = in->GetToken();
    // The first match in the set's order wins; later user selections of the same type are left
    // alone.
    for (const ZSelection& candidate :
         manager.CopySelections(m_bundle.m_selectionScopeId, ZSelectionSetKey(token))) {
        if (!candidate.IsInternal() && candidate.GetType() == type)
            return candidate;
    }
    // CreateSelection yields an id, which is looked up to get the selection. A call to this const
    // method can thus add a selection to the column's set.
    return manager.FindSelection(manager.CreateSelection(token, m_bundle.m_selectionScopeId));
}

ZSelection ZBundleStatistics::GetInputValueRangeSelection(int input, const ZDataValue& start,
                                                          const ZDataValue& stop) const
{
    ZSelection selection = UserSelectionOfType(input, ZSelection::ValueRange);
    // The range is put on the local selection, even on one without an id, and whatever range it
    // had before is replaced.
    selection.SetValueRange(start, stop);
    return selection;
}

ZSelection ZBundleStatistics::GetInputIndexRangeSelection(int input, uint32_t first, uint32_t last) const
{
    ZSelection selection = UserSelectionOfType(input, ZSelection::IndexRange);
    selection.SetIndexRange(first, last);
    return selection;
}

ZSelection ZBundleStatistics::GetInputSelection(int input) const
{
    // The type plays no part here, unlike in UserSelectionOfType: whichever user selection comes
    // first is returned.
    for (const ZSelection& selection :
         InputSelections(m_bundle.GetDataInput(input), m_bundle.m_selectionScopeId)) {
        if (!selection.IsInternal())
            return selection;
    }
    return ZSelection();
}

std::vector<ZSelection> ZBundleStatistics::GetInputSelections(int input) const
{
    // Internal selections are included, so the list can be longer than the count below: three
    // selections with one internal give a list of 3 and a count of 2.
    return InputSelections(m_bundle.GetDataInput(input), m_bundle.m_selectionScopeId);
}

void ZBundleStatistics::RemoveSelection(int input, const QUuid& id)
{
    // The index only has to name an existing input; the id alone picks the selection that goes.
    if (m_bundle.GetDataInput(input))
        ZSelectionManager::Instance().RemoveSelection(id);
}

int ZBundleStatistics::GetInputSelectionCount(int input) const
{
    int count = 0;
    for (const ZSelection& selection :
         InputSelections(m_bundle.GetDataInput(input), m_bundle.m_selectionScopeId))
        count += selection.IsInternal() ? 0 : 1;
    return count;
}

bool ZBundleStatistics::HasActiveInputSelection(int input) const
{
    for (const ZSelection& selection :
         InputSelections(m_bundle.GetDataInput(input), m_bundle.m_selectionScopeId)) {
        // An active internal selection is enough.
        if (selection.IsActive())
            return true;
    }
    return false;
}

DataError ZBundleStatistics::GetInputSourceRange(int input, ZDataValue& minimum, ZDataValue& maximum) const
{
    const ZDataInput* in = m_bundle.GetDataInput(input);
    // For a bad index both outputs keep the values the caller passed in.
    return in ? in->GetSourceRange(minimum, maximum) : DataError::InputIndexInvalid;
}

DataError ZBundleStatistics::GetInputMeasurementRange(int input, ZDataValue& minimum,
                                                      ZDataValue& maximum) const
{
    const ZDataInput* in = m_bundle.GetDataInput(input);
    return in ? in->GetMeasurementRange(minimum, maximum) : DataError::InputIndexInvalid;
}

DataError ZBundleStatistics::GetInputDataRange(int input, ZDataValue& minimum, ZDataValue& maximum,
                                               bool& noStatistics) const
{
    const ZDataInput* in = m_bundle.GetDataInput(input);
    return in ? in->GetDataRange(minimum, maximum, noStatistics) : DataError::InputIndexInvalid;
}

bool ZBundleStatistics::GetInputStatisticsResult(int input, ZDataStatsResult& result) const
{
    const ZDataInput* in = m_bundle.GetDataInput(input);
    return in && in->GetStatsResult(result);
}

bool ZBundleStatistics::GetInputStatisticsRange(int input, QList<ZPhysicalQuantity>& list)
{
    ZDataInput* in = m_bundle.GetDataInput(input);
    if (!in || !in->GetStatistics())
        return false;
    // Asks the statistics object directly, with no test of whether a pass has finished; the
    // caller's list is handed on as it is.
    in->GetStatistics()->GetStats().GetRange(list);
    return true;
}

void ZBundleStatistics::RecalculateInputStatistics(int input)
{
    if (ZDataInput* in = m_bundle.GetDataInput(input))
        in->RecalculateStatistics();
}

void ZBundleStatistics::PublishInputStatistics(int input)
{
    ZDataInput* in = m_bundle.GetDataInput(input);
    if (in && !m_statisticsDisabled)
        in->PublishStatistics();
}

void ZBundleStatistics::SetInputStatisticsDisabled(int input, bool disabled)
{
    ZDataInput* in = m_bundle.GetDataInput(input);
    if (in && !m_statisticsDisabled)
        in->SetStatisticsDisabled(disabled);
}

void ZBundleStatistics::SetInputStatisticsEnabled(int input, bool enabled)
{
    ZDataInput* in = m_bundle.GetDataInput(input);
    if (!in || m_statisticsDisabled)
        return;
    // Only a missing object is started, without a partner column. An existing one keeps its
    // partner and its bundle and is merely switched below.
    if (!in->GetStatistics()) {
        // A frozen input has dropped its object but keeps what it was asked
        // for (its partner column among it) until it thaws.
        if (!in->IsFrozen())
            in->StartStatistics(nullptr);
        // Set for a frozen input as well, although nothing was started for it.
        in->SetStatisticsBundle(&m_bundle);
    }
    in->SetStatisticsDisabled(!enabled);
    // Switched on, the statistics cover what the input reads now.
    if (enabled && in->GetDataSource())
        in->RecalculateStatistics();
}

void ZBundleStatistics::RequestInputStatistics(int input)
{
    PublishInputStatistics(input);
}

void ZBundleStatistics::DisableStatistics()
{
    // Set before the objects go, so that from here on the starting and publishing methods return
    // early. Nothing in this class clears it again.
    m_statisticsDisabled = true;
    for (const auto& input : m_bundle.m_inputs)
        input->DeleteStatistics();
}

void ZBundleStatistics::StopAllInputStatistics()
{
    // The flag stays as it is, so StartInputStatistics can still be used afterwards, unlike after
    // DisableStatistics.
    for (const auto& input : m_bundle.m_inputs)
        input->DeleteStatisticsWorker();
}

void ZBundleStatistics::StartInputStatistics(int input, int partner, bool includePreview)
{
    ZDataInput* in = m_bundle.GetDataInput(input);
    if (!in || m_statisticsDisabled)
        return;
    // A partner of -1 finds no input and is handed on as null. The bundle and the preview setting
    // follow the start, so that they apply to the statistics just set up.
    in->StartStatistics(m_bundle.GetDataInput(partner));
    in->SetStatisticsBundle(&m_bundle);
    in->SetIncludePreviewValues(includePreview);
}

void ZBundleStatistics::OnStatisticsCalculated(ZDataInput&, ZData::ZDataStatsEventArgs& args)
{
    if (m_bundle.m_tornDown)
        return;
    // The result is passed on unchanged, and the raise is skipped when nobody listens.
    ZData::IDataBundle& events = m_bundle.GetPublicInterface();
    if (events.InputStatisticsChanged.GetHandlerCount() > 0)
        events.InputStatisticsChanged.Raise(events, args);
}
