// The bundle's side of recoverable inputs: the listeners its input callbacks
// make when a column goes or changes in a way that can be undone, and what
// the bundle does when a listener reports the undo or the final change. All
// on the GUI thread, inside the data store's event raises.
#include "DataBundles/ZDataBundle.h"

#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSetDeletedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceDeletedEventArgs.h"
#include "DataBundles/ZInputDataSourceTypeChangingEventArgs.h"
#include "DataBundles/ZInputUnitChangedEventArgs.h"
#include "DataBundles/ZRecoverableDataListener.h"
#include "DataSources/ZUserEnteredDataTypeChangedEventArgs.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ZDataSourceTypeChangingArgs.h"
#include "DataStore/Contracts/ZUnitChangedEventArgs.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/ZDataSetDeletedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

// Keeps an input recoverable by storing its state as XML in a listener and reading that XML back
// when the change is undone. The undo handlers compare the input before and after, raise an event
// if it is still the same input, and then retire the listener. Final deletions skip the reading
// and just raise the deleted event. Listeners form a stack in m_listeners with the newest at the
// back; for unit and source type changes, retiring one resumes the next older one of the same kind
// and input. Event handlers may replace inputs or tear the bundle down, hence the repeated checks
// after calls.
const QString kSaveState = QStringLiteral("BundleInputSaveState");

QUuid DataSetIdOf(const ZDataInput& input)
{
    return input.GetDataSet() ? input.GetDataSet()->GetDataSetID() : QUuid();
}

// A null EUID is answered with null without asking the repository.
ZData::IDataSource* SourceWithEuid(const QUuid& euid)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    return repository && !euid.isNull() ? repository->FindDataSource(euid) : nullptr;
}

} // namespace

// The input's state sits under the document's root element, which is where the undo handlers read
// it from through documentElement(). The caller owns the document.
std::unique_ptr<QDomDocument> ZDataBundle::SnapshotInput(ZDataInput& input)
{
    auto document = std::make_unique<QDomDocument>();
    QDomElement element = document->createElement(kSaveState);
    document->appendChild(element);
    WriteInputElement(&input, element);
    return document;
}

void ZDataBundle::AddRecoverableListener(std::unique_ptr<ZRecoverableDataListener> listener)
{
    // Frees the listeners retired earlier. The undo handlers retire their listener after reading
    // the input back, so a listener added during that reading cannot free the one still running.
    m_retiredListeners.clear();
    m_listeners.push_back(std::move(listener));
}

// Searches from the back, so with several listeners of one kind on an input the newest is
// returned.
ZRecoverableDataListener* ZDataBundle::FindRecoverableListener(int kind, int input) const
{
    for (auto it = m_listeners.rbegin(); it != m_listeners.rend(); ++it) {
        if ((*it)->GetKind() == kind && (*it)->GetInputIndex() == input)
            return it->get();
    }
    return nullptr;
}

// A listener that is no longer in m_listeners is left alone, so retiring it a second time changes
// nothing.
void ZDataBundle::RetireListener(ZRecoverableDataListener& listener)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->get() != &listener)
            continue;
        listener.Drop();
        // The listener may be the caller: it goes with the next change.
        m_retiredListeners.push_back(std::move(*it));
        m_listeners.erase(it);
        // The erase has invalidated the iterator, so the loop must not go on.
        return;
    }
}

void ZDataBundle::ResumeNewestListener(int kind, int input)
{
    if (ZRecoverableDataListener* below = FindRecoverableListener(kind, input))
        below->Resume();
}

void ZDataBundle::OnDataSetRestored(ZRecoverableDataListener& listener, ZData::ZDataSetUndeletedEventArgs&)
{
    const int index = listener.GetInputIndex();
    ZDataInput* input = GetDataInput(index);
    if (input && !m_tornDown && listener.GetSaveState()) {
        // Taken before the state is read back, as the event needs the old data set and is raised
        // only if the data set really changed.
        ZData::IDataInfo* before = input->GetDataSet();
        ReadInputElement(input, listener.GetSaveState()->documentElement());
        ZDataInput* now = GetDataInput(index);
        // Reading the state can lead to the input being replaced; the event is then dropped, since
        // it would describe an input that is gone.
        if (now == input && input->GetDataSet() != before) {
            ZData::IDataInfo* after = input->GetDataSet();
            ZData::ZInputDataSetChangedEventArgs args(index, after ? after->GetDataSetID() : QUuid(),
                                                      ReadOf(after), ReadOf(before));
            RaiseInputDataSetRestored(args);
        }
    }
    RetireListener(listener);
}

void ZDataBundle::OnDataSetDeletedFinally(ZRecoverableDataListener& listener,
                                          ZData::ZDataSetDeletedEventArgs& args)
{
    const int index = listener.GetInputIndex();
    // The index was stored when the listener was made, and the bundle may have fewer inputs by
    // now.
    if (index < GetInputCount() && !m_tornDown) {
        ZData::ZInputDataSetDeletedEventArgs deleted(index, args.GetDataSetID(), nullptr, false);
        RaiseInputDataSetDeleted(deleted);
    }
    RetireListener(listener);
}

void ZDataBundle::OnDataSourceRestored(ZRecoverableDataListener& listener,
                                       ZData::ZDataSourceUndeletedEventArgs&)
{
    const int index = listener.GetInputIndex();
    ZDataInput* input = GetDataInput(index);
    if (input && !m_tornDown && listener.GetSaveState()) {
        ZData::IDataSource* before = input->GetDataSource();
        ReadInputElement(input, listener.GetSaveState()->documentElement());
        // As with data sets, no event is raised if the input was replaced or ended up with the
        // source it already had.
        if (GetDataInput(index) == input && input->GetDataSource() != before) {
            // The time columns of the bundle follow the restored run.
            const QUuid dataSetId = input->GetDataSet() ? input->GetDataSet()->GetDataSetID() : QUuid();
            // Example: input 1 gets its column back on data set D while input 0 holds a Time
            // source without a data set; input 0 is then set to that same source on D. With no
            // data set on the restored input there is nothing to follow. This comes before the
            // event, so its handlers find the time inputs already set.
            if (!dataSetId.isNull()) {
                for (int i = 0; i < GetInputCount(); ++i) {
                    ZDataInput* other = GetDataInput(i);
                    ZData::IDataSource* source = other->GetDataSource();
                    if (source && source->GetDataSourceType() == ZData::ToCode(ZData::DataSourceType::Time) &&
                        !other->HasDataSetSource())
                        SetInputSource(i, source, dataSetId, true, false, false, false);
                }
            }
            ZData::ZInputDataSourceChangedEventArgs args(index, input->GetDataSource(), before);
            RaiseInputDataSourceRestored(args);
        }
    }
    RetireListener(listener);
}

void ZDataBundle::OnDataSourceDeletedFinally(ZRecoverableDataListener& listener,
                                             ZData::ZDataSourceDeletedEventArgs& args)
{
    const int index = listener.GetInputIndex();
    if (index < GetInputCount() && !m_tornDown) {
        // The source comes from the event's arguments, not from the input, which may hold another
        // source by now.
        ZData::ZInputDataSourceDeletedEventArgs deleted(index, &args.GetSource(), false);
        RaiseInputDataSourceDeleted(deleted);
    }
    RetireListener(listener);
}

// Puts the unit converter back: the base unit comes from the undo event, the target unit from what
// the listener saved. An input without a converter has no units to restore, but its alignment is
// still reset if it has a data set source.
void ZDataBundle::OnUnitChangeUndone(ZRecoverableDataListener& listener, ZData::ZUnitChangedEventArgs& args)
{
    const int index = listener.GetInputIndex();
    const int kind = listener.GetKind();
    ZDataInput* input = GetDataInput(index);
    if (input && !m_tornDown) {
        if (ZUnitConverterAdapter* converter = input->GetUnitConverter()) {
            // Both old units are read before the converter is changed; the comparisons below
            // decide from them which events to raise.
            const ZData::UnitType oldSource = converter->GetBaseUnit();
            const ZData::UnitType oldTarget = converter->GetConverterUnit();
            const auto newTarget = ZData::UnitType(listener.GetSavedUnit());
            {
                // Both units change under one write lock, so a reader that takes the lock never
                // meets the new base unit with the old target. The block releases the lock before
                // the events are raised, so handlers do not run under it.
                QWriteLocker chain(&m_chainLock);
                converter->SetBaseUnit(args.GetNewUnit());
                converter->SetConverterUnit(newTarget);
            }
            if (oldTarget != newTarget) {
                ZData::ZInputUnitChangedEventArgs changed(index, ZData::UnitType(-1), newTarget);
                RaiseInputUnitChanged(changed);
            }
            // The handlers of the first event may have replaced the input, so it is looked up
            // again before the second.
            if (oldSource != args.GetNewUnit() && GetDataInput(index) == input) {
                ZData::ZInputUnitChangedEventArgs changed(index, oldSource, args.GetNewUnit());
                RaiseInputSourceUnitChanged(changed);
            }
        }
        if (GetDataInput(index) == input && input->HasDataSetSource())
            ResetAlignment(2, 0, false);
    }
    RetireListener(listener);
    // Must follow the retiring; otherwise the search would find the listener that has just been
    // handled and not the one below it.
    ResumeNewestListener(kind, index);
}

void ZDataBundle::OnWatchedSourceDeleted(ZRecoverableDataListener& listener)
{
    // The input is left as it is and no event is raised; only the chance to undo ends.
    RetireListener(listener);
}

// Moves the input to the column that replaces its source. Example: a column goes from A to B to C.
// The first listener waits on B holding the state with A and is suspended when the second is made,
// which waits on C holding the state with B. Undoing C restores B and resumes the first listener,
// so undoing B can then restore A.
void ZDataBundle::OnDataSourceTypeChanging(ZDataInput& input, ZData::ZDataSourceTypeChangingArgs& args)
{
    // An undo is left to OnTypeChangeUndone, reached through the listener; handling it here too
    // would stack a new listener for it.
    if (m_tornDown || args.IsUndo())
        return;
    const int index = IndexOf(input);
    ZData::IDataSource* oldSource = input.GetDataSource();
    ZData::IDataSource* newSource = SourceWithEuid(args.GetOtherSource().GetEUID());
    if (index < 0 || !newSource || newSource == oldSource)
        return;
    // Read before the switch below, since afterwards the input reports the new data set.
    const QUuid oldDataSetId = DataSetIdOf(input);
    // The input as it was waits on the new source for the undo; an older
    // replacement of the same input waits below it.
    if (ZRecoverableDataListener* older =
            FindRecoverableListener(ZRecoverableDataListener::SourceTypeChanging, index))
        older->Suspend();
    // The snapshot has to be taken before SetInputSource, or it would hold the new source and the
    // undo would restore nothing.
    auto listener = std::make_unique<ZRecoverableDataListener>(this, index);
    listener->WatchTypeChanging(newSource, SnapshotInput(input));
    AddRecoverableListener(std::move(listener));

    // A copy of the shared flag outlives the bundle. If the switch leads to the bundle's
    // destruction, the flag can still be read, and it is tested first because m_tornDown is a
    // member.
    const std::shared_ptr<bool> alive = m_alive;
    SetInputSource(index, newSource, args.GetOtherSource().GetDataSetID(), false, true, false, false);
    if (!*alive || m_tornDown || GetDataInput(index) != &input)
        return;
    ZData::ZInputDataSourceTypeChangingEventArgs changing(index, oldSource, input.GetDataSource(),
                                                          DataSetIdOf(input), oldDataSetId);
    RaiseInputDataSourceTypeChanging(changing);
}

void ZDataBundle::OnTypeChangeUndone(ZRecoverableDataListener& listener,
                                     ZData::ZDataSourceTypeChangingArgs& args)
{
    const int index = listener.GetInputIndex();
    ZDataInput* input = GetDataInput(index);
    const std::shared_ptr<bool> alive = m_alive;
    if (input && !m_tornDown && listener.GetSaveState()) {
        ZData::IDataSource* current = input->GetDataSource();
        // In an undo the arguments' other source is the one coming back; in
        // OnDataSourceTypeChanging it is the replacement.
        ZData::IDataSource* returning = SourceWithEuid(args.GetOtherSource().GetEUID());
        const QUuid oldDataSetId = DataSetIdOf(*input);
        ReadInputElement(input, listener.GetSaveState()->documentElement());
        if (*alive && !m_tornDown && GetDataInput(index) == input) {
            ZData::ZInputDataSourceTypeChangingEventArgs changing(index, current, returning,
                                                                  DataSetIdOf(*input), oldDataSetId);
            RaiseInputDataSourceTypeChanging(changing);
        }
    }
    // With the bundle gone its listener lists are gone too, so nothing of either may be touched.
    if (!*alive)
        return;
    RetireListener(listener);
    ResumeNewestListener(ZRecoverableDataListener::SourceTypeChanging, index);
}

void ZDataBundle::OnUserEnteredTypeChanged(ZDataInput& input,
                                           ZData::ZUserEnteredDataTypeChangedEventArgs& args)
{
    if (m_tornDown)
        return;
    // The text kind matters to the unit converter alone, so an input without one needs no change.
    // The write lock keeps readers of the chain out meanwhile.
    if (ZUnitConverterAdapter* converter = input.GetUnitConverter()) {
        QWriteLocker chain(&m_chainLock);
        converter->SetTextKind(args.GetNewType());
    }
}
