/*
 * Lets an input of the bundle come back as it was when a change to its column is undone. The input
 * is written to a small document, and a listener keeps that document until the data store reports
 * either the undo or the final change. On an undo the document is read back into the input and the
 * bundle raises the matching event; a final deletion only raises an event. Either way the listener
 * is then retired. Listeners for one input and kind stack up: a newer type change suspends the one
 * before it, and retiring the newer one resumes it.
 */
#include "DataBundles/ZBundleRecovery.h"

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
#include "DataSources/UserColumns/ZUserEnteredDataTypeChangedEventArgs.h"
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

const QString kSaveState = QStringLiteral("BundleInputSaveState");

// A null id stands for an input without a data set.
QUuid DataSetIdOf(const ZDataInput& input)
{
    return input.GetDataSet() ? input.GetDataSet()->GetDataSetID() : QUuid();
}

// Gives null for a null id and when there is no repository, so callers need just one test on the
// result.
ZData::IDataSource* SourceWithEuid(const QUuid& euid)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    return repository && !euid.isNull() ? repository->FindDataSource(euid) : nullptr;
}

} // namespace

ZBundleRecovery::ZBundleRecovery(ZDataBundle& bundle) : m_bundle(bundle) {}

ZBundleRecovery::~ZBundleRecovery() = default;

// Uses the writer that also fills the bundle's saved form, so ReadInputElement can take the result
// back. The element joins the document before it is filled; a QDomElement is a handle to the
// shared node, so what is written afterwards still lands in the document and is found through
// documentElement().
std::unique_ptr<QDomDocument> ZBundleRecovery::SnapshotInput(ZDataInput& input)
{
    auto document = std::make_unique<QDomDocument>();
    QDomElement element = document->createElement(kSaveState);
    document->appendChild(element);
    m_bundle.WriteInputElement(&input, element);
    return document;
}

// Retired listeners are deleted here, not in RetireListener. The new one goes to the back of the
// list, the end from which FindRecoverableListener searches.
void ZBundleRecovery::AddRecoverableListener(std::unique_ptr<ZRecoverableDataListener> listener)
{
    m_retiredListeners.clear();
    m_listeners.push_back(std::move(listener));
}

ZRecoverableDataListener* ZBundleRecovery::FindRecoverableListener(int kind, int input) const
{
    // With listeners A and then B added for the same kind and input, the reverse walk returns B
    // until B is retired, and A after that.
    for (auto it = m_listeners.rbegin(); it != m_listeners.rend(); ++it) {
        if ((*it)->GetKind() == kind && (*it)->GetInputIndex() == input)
            return it->get();
    }
    return nullptr;
}

void ZBundleRecovery::RetireListener(ZRecoverableDataListener& listener)
{
    // A listener that is not in the list is left alone and not dropped. The function returns
    // straight after the erase because the loop's iterator is no longer valid then.
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->get() != &listener)
            continue;
        listener.Drop();
        // The listener may be the caller: it goes with the next change.
        m_retiredListeners.push_back(std::move(*it));
        m_listeners.erase(it);
        return;
    }
}

// Call it after RetireListener: until then the search would find the finished listener itself
// instead of the one suspended below it.
void ZBundleRecovery::ResumeNewestListener(int kind, int input)
{
    if (ZRecoverableDataListener* below = FindRecoverableListener(kind, input))
        below->Resume();
}

void ZBundleRecovery::OnDataSetRestored(ZRecoverableDataListener& listener,
                                        ZData::ZDataSetUndeletedEventArgs&)
{
    const int index = listener.GetInputIndex();
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (input && !m_bundle.m_tornDown && listener.GetSaveState()) {
        ZData::IDataInfo* before = input->GetDataSet();
        m_bundle.ReadInputElement(input, listener.GetSaveState()->documentElement());
        ZDataInput* now = m_bundle.GetDataInput(index);
        // The input is looked up again by index and compared as a pointer before it is used, so
        // one that was replaced during the read is not touched. The event is raised only if the
        // read really changed the data set.
        if (now == input && input->GetDataSet() != before) {
            ZData::IDataInfo* after = input->GetDataSet();
            ZData::ZInputDataSetChangedEventArgs args(index, after ? after->GetDataSetID() : QUuid(),
                                                      ZDataBundle::ReadOf(after),
                                                      ZDataBundle::ReadOf(before));
            m_bundle.RaiseInputDataSetRestored(args);
        }
    }
    RetireListener(listener);
}

void ZBundleRecovery::OnDataSetDeletedFinally(ZRecoverableDataListener& listener,
                                              ZData::ZDataSetDeletedEventArgs& args)
{
    // Only the index is needed here, as the input's binding stays as it is. The id of the lost
    // data set comes from the notice.
    const int index = listener.GetInputIndex();
    if (index < m_bundle.GetInputCount() && !m_bundle.m_tornDown) {
        ZData::ZInputDataSetDeletedEventArgs deleted(index, args.GetDataSetID(), nullptr, false);
        m_bundle.RaiseInputDataSetDeleted(deleted);
    }
    RetireListener(listener);
}

void ZBundleRecovery::OnDataSourceRestored(ZRecoverableDataListener& listener,
                                           ZData::ZDataSourceUndeletedEventArgs&)
{
    const int index = listener.GetInputIndex();
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (input && !m_bundle.m_tornDown && listener.GetSaveState()) {
        ZData::IDataSource* before = input->GetDataSource();
        m_bundle.ReadInputElement(input, listener.GetSaveState()->documentElement());
        if (m_bundle.GetDataInput(index) == input && input->GetDataSource() != before) {
            // The time columns of the bundle follow the restored run.
            const QUuid dataSetId = input->GetDataSet() ? input->GetDataSet()->GetDataSetID() : QUuid();
            // With the restored input on run R, another input that reads a time column and has no
            // data set source of its own is set to the same time source with R. The id is copied
            // before the loop, so the rebinding cannot change it midway; without a data set
            // nothing is rebound.
            if (!dataSetId.isNull()) {
                for (int i = 0; i < m_bundle.GetInputCount(); ++i) {
                    ZDataInput* other = m_bundle.GetDataInput(i);
                    ZData::IDataSource* source = other->GetDataSource();
                    if (source && source->GetDataSourceType() == ZData::ToCode(ZData::DataSourceType::Time) &&
                        !other->HasDataSetSource())
                        m_bundle.SetInputSource(i, source, dataSetId, true, false, false, false);
                }
            }
            // Raised after the time inputs have followed, so handlers find the whole bundle on the
            // restored run.
            ZData::ZInputDataSourceChangedEventArgs args(index, input->GetDataSource(), before);
            m_bundle.RaiseInputDataSourceRestored(args);
        }
    }
    RetireListener(listener);
}

void ZBundleRecovery::OnDataSourceDeletedFinally(ZRecoverableDataListener& listener,
                                                 ZData::ZDataSourceDeletedEventArgs& args)
{
    const int index = listener.GetInputIndex();
    if (index < m_bundle.GetInputCount() && !m_bundle.m_tornDown) {
        ZData::ZInputDataSourceDeletedEventArgs deleted(index, &args.GetSource(), false);
        m_bundle.RaiseInputDataSourceDeleted(deleted);
    }
    RetireListener(listener);
}

void ZBundleRecovery::OnUnitChangeUndone(ZRecoverableDataListener& listener,
                                         ZData::ZUnitChangedEventArgs& args)
{
    // Index and kind are copied first because they are needed again after the listener has been
    // retired.
    const int index = listener.GetInputIndex();
    const int kind = listener.GetKind();
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (input && !m_bundle.m_tornDown) {
        if (ZUnitConverterAdapter* converter = input->GetUnitConverter()) {
            const ZData::UnitType oldSource = converter->GetBaseUnit();
            const ZData::UnitType oldTarget = converter->GetConverterUnit();
            const auto newTarget = ZData::UnitType(listener.GetSavedUnit());
            {
                // Both units change under one write lock, so a reader of the chain never sees the
                // new base unit with the old target unit. The lock ends before the events, whose
                // handlers may want to take it themselves.
                QWriteLocker chain(&m_bundle.m_chainLock);
                converter->SetBaseUnit(args.GetNewUnit());
                converter->SetConverterUnit(newTarget);
            }
            if (oldTarget != newTarget) {
                ZData::ZInputUnitChangedEventArgs changed(index, ZData::UnitType(-1), newTarget);
                m_bundle.RaiseInputUnitChanged(changed);
            }
            // A handler of the first event may have changed the inputs, so the input is checked
            // again before the second event.
            if (oldSource != args.GetNewUnit() && m_bundle.GetDataInput(index) == input) {
                ZData::ZInputUnitChangedEventArgs changed(index, oldSource, args.GetNewUnit());
                m_bundle.RaiseInputSourceUnitChanged(changed);
            }
        }
        // Stands outside the converter block: an input without a converter is realigned too.
        if (m_bundle.GetDataInput(index) == input && input->HasDataSetSource())
            m_bundle.ResetAlignment(2, 0, false);
    }
    RetireListener(listener);
    ResumeNewestListener(kind, index);
}

// The input keeps its present binding and no event is raised.
void ZBundleRecovery::OnWatchedSourceDeleted(ZRecoverableDataListener& listener)
{
    RetireListener(listener);
}

void ZBundleRecovery::OnDataSourceTypeChanging(ZDataInput& input, ZData::ZDataSourceTypeChangingArgs& args)
{
    if (m_bundle.m_tornDown || args.IsUndo())
        return;
    const int index = m_bundle.IndexOf(input);
    ZData::IDataSource* oldSource = input.GetDataSource();
    ZData::IDataSource* newSource = SourceWithEuid(args.GetOtherSource().GetEUID());
    // A notice that names the source already bound, or one the repository cannot find, leaves no
    // listener behind.
    if (index < 0 || !newSource || newSource == oldSource)
        return;
    // Read before the rebinding, because the event at the end has to report the old id next to the
    // new one.
    const QUuid oldDataSetId = DataSetIdOf(input);
    // The input as it was waits on the new source for the undo; an older
    // replacement of the same input waits below it.
    if (ZRecoverableDataListener* older =
            FindRecoverableListener(ZRecoverableDataListener::SourceTypeChanging, index))
        older->Suspend();
    // The snapshot must be taken before SetInputSource, or the undo would bring back the new
    // source instead of the old one.
    auto listener = std::make_unique<ZRecoverableDataListener>(&m_bundle, index);
    listener->WatchTypeChanging(newSource, SnapshotInput(input));
    AddRecoverableListener(std::move(listener));

    // A handler reached through the rebinding may destroy the bundle and this object with it. The
    // copied pointer outlives both, and *alive has to be tested before m_bundle is used.
    const std::shared_ptr<bool> alive = m_bundle.m_alive;
    m_bundle.SetInputSource(index, newSource, args.GetOtherSource().GetDataSetID(), false, true, false,
                            false);
    if (!*alive || m_bundle.m_tornDown || m_bundle.GetDataInput(index) != &input)
        return;
    ZData::ZInputDataSourceTypeChangingEventArgs changing(index, oldSource, input.GetDataSource(),
                                                          DataSetIdOf(input), oldDataSetId);
    m_bundle.RaiseInputDataSourceTypeChanging(changing);
}

void ZBundleRecovery::OnTypeChangeUndone(ZRecoverableDataListener& listener,
                                         ZData::ZDataSourceTypeChangingArgs& args)
{
    const int index = listener.GetInputIndex();
    ZDataInput* input = m_bundle.GetDataInput(index);
    const std::shared_ptr<bool> alive = m_bundle.m_alive;
    if (input && !m_bundle.m_tornDown && listener.GetSaveState()) {
        ZData::IDataSource* current = input->GetDataSource();
        ZData::IDataSource* returning = SourceWithEuid(args.GetOtherSource().GetEUID());
        const QUuid oldDataSetId = DataSetIdOf(*input);
        // The current source and data-set id were read above this line, since the read replaces
        // them in the input.
        m_bundle.ReadInputElement(input, listener.GetSaveState()->documentElement());
        if (*alive && !m_bundle.m_tornDown && m_bundle.GetDataInput(index) == input) {
            ZData::ZInputDataSourceTypeChangingEventArgs changing(index, current, returning,
                                                                  DataSetIdOf(*input), oldDataSetId);
            m_bundle.RaiseInputDataSourceTypeChanging(changing);
        }
    }
    // The bundle owns this object, and this object owns the listeners. Once the bundle is gone,
    // neither may be touched.
    if (!*alive)
        return;
    RetireListener(listener);
    // Sources A to B to C leave two listeners, holding the input on A (suspended) and on B.
    // Undoing the second change restores B, retires its listener and resumes the one for A, ready
    // for the next undo.
    ResumeNewestListener(ZRecoverableDataListener::SourceTypeChanging, index);
}

void ZBundleRecovery::OnUserEnteredTypeChanged(ZDataInput& input,
                                               ZData::ZUserEnteredDataTypeChangedEventArgs& args)
{
    if (m_bundle.m_tornDown)
        return;
    if (ZUnitConverterAdapter* converter = input.GetUnitConverter()) {
        // The text kind is part of the chain that readers use, so it changes under the write lock.
        // An input without a converter needs nothing.
        QWriteLocker chain(&m_bundle.m_chainLock);
        converter->SetTextKind(args.GetNewType());
    }
}
