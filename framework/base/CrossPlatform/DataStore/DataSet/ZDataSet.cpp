#include "DataStore/DataSet/ZDataSet.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataReplayControl.h"
#include "DataStore/DataSet/IDataSetContainer.h"
#include "DataStore/DataSet/IDataSetRecordingOwner.h"
#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZDataSetSampleTransfer.h"
#include "DataStore/DataSet/ZDataStats.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "HardwareInterfaces/IDataStreamProvider.h"

#include <QDomElement>
#include <QMutex>
#include <QMutexLocker>
#include <limits>

using ZData::DataChangeType;
using ZData::DataError;

namespace {

constexpr int32_t kCalibrationRunGroup = 0x600;


// The calibration-run name pattern, read from reader threads too.
QMutex g_calibrationRunNameMutex;
QString& CalibrationRunNameText()
{
    static QString text = QStringLiteral("!CalibrationRun!");
    return text;
}

} // namespace

ZDataSet::ZDataSet(const QUuid& dataSetId, uint32_t dataGroupNumber, int32_t dataGroup, bool readOnly,
                   int32_t independentVariableType, std::unique_ptr<IDataStorage> independent,
                   std::unique_ptr<IDataStorage> dependent, IDataSetContainer* owner)
    : m_dataSetId(dataSetId), m_dataGroupNumber(dataGroupNumber), m_dataGroup(dataGroup), m_owner(owner),
      m_recordingOwner(dynamic_cast<IDataSetRecordingOwner*>(owner)),
      m_independentVariableType(independentVariableType), m_readOnly(readOnly)
{
    m_segments.Append(std::make_unique<ZDataSegment>(std::move(dependent), std::move(independent)));
    if (m_dataGroup != ZData::NoGroupCode)
        m_runParameters.Follow();
}

ZDataSet::ZDataSet(IDataSetContainer* owner)
    : m_owner(owner), m_recordingOwner(dynamic_cast<IDataSetRecordingOwner*>(owner))
{
}

ZDataSet::~ZDataSet()
{
    *m_alive = false;
    DetachStream();
    // A replay still running ends without announcing the samples it hid.
    if (ZData::IDataReplayControl* control = m_replay.Abandon())
        control->ReplayTimeUpdated.RemoveHandler(MakeDelegate(this, &ZDataSet::OnReplayTimeUpdated));
    ZData::ZDataSetDeletedEventArgs args(m_dataSetId, this);
    Deleted.Raise(*this, args);
    m_runParameters.StopFollowing();
    // The stores close while the data set still has its id.
    m_segments.TakeAll();
    m_dataSetId = QUuid();
}

// ---- description -------------------------------------------------------

QString ZDataSet::GetName() const
{
    if (m_dataGroup == RunGroup)
        return ZDataSetRunParameters::GetRunName(m_dataGroupNumber);
    if (m_dataGroup == kCalibrationRunGroup) {
        // Only the first "%1" stands for the group number; QString::arg would
        // also take other placeholders and any '%' in a translated text.
        QString name = GetCalibrationRunName();
        const int at = name.indexOf(QLatin1String("%1"));
        if (at >= 0)
            name.replace(at, 2, QString::number(m_dataGroupNumber));
        return name;
    }
    return m_name;
}

void ZDataSet::SetCalibrationRunName(const QString& text)
{
    QMutexLocker locker(&g_calibrationRunNameMutex);
    CalibrationRunNameText() = text;
}

QString ZDataSet::GetCalibrationRunName()
{
    QMutexLocker locker(&g_calibrationRunNameMutex);
    return CalibrationRunNameText();
}

void ZDataSet::SetName(const QString& name)
{
    if (m_dataGroup == RunGroup && ZDataSetRunParameters::SetRunName(m_dataGroupNumber, name))
        return;
    if (name == m_name)
        return;
    m_name = name;
    ZData::ZDataSetNameChangedEventArgs args(name);
    NameChanged.Raise(*this, args);
}

QDateTime ZDataSet::GetStartTime() const
{
    if (m_startTime.isValid())
        return m_startTime;
    return GetRunTime(ZData::RunParameterIds::RunStartTime);
}

QDateTime ZDataSet::GetStopTime() const
{
    return GetRunTime(ZData::RunParameterIds::RunStopTime);
}

// The time a run parameter holds for the data set's run; none for other groups.
QDateTime ZDataSet::GetRunTime(const QUuid& parameter) const
{
    if (m_dataGroup != RunGroup)
        return QDateTime();
    return ZDataSetRunParameters::GetRunTime(m_dataGroupNumber, parameter);
}

ZDataSymbol* ZDataSet::GetSymbol()
{
    if (!m_symbol) {
        // Shape and colour advance the process-wide default sequence separately.
        // The owner's preferred colour leaves the default colour sequence where it is.
        m_symbol = std::make_unique<ZDataSymbol>(NextDefaultDataShape());
        m_symbol->SetColor(m_owner && m_owner->GetContainerUsePreferredColor() ? m_owner->GetContainerColor()
                                                                               : NextDefaultDataColor());
    }
    return m_symbol.get();
}

quint32 ZDataSet::GetSymbolColor()
{
    return GetSymbol()->GetColor();
}

void ZDataSet::SetSymbol(const ZDataSymbol& symbol)
{
    if (m_symbol && *m_symbol == symbol)
        return;
    if (!m_symbol)
        m_symbol = std::make_unique<ZDataSymbol>(symbol);
    else
        *m_symbol = symbol;
    ZData::ZDataSymbolChangedEventArgs args(*m_symbol);
    SymbolChanged.Raise(*this, args);
}

// ---- what the owner answers ----------------------------------------------

ZData::IDataMeasurement* ZDataSet::GetMeasurement() const
{
    return m_owner ? m_owner->GetContainerMeasurement() : nullptr;
}

ZDataToken& ZDataSet::GetDataToken(ZDataToken& token) const
{
    if (m_owner)
        token = m_owner->GetContainerToken();
    else
        token = ZDataToken::DefaultToken();
    token.SetDataSetID(m_dataSetId);
    return token;
}

bool ZDataSet::MatchesToken(const ZDataToken& token) const
{
    return m_owner && token.GetEUID() == m_owner->GetContainerEUID() && token.GetDataSetID() == m_dataSetId;
}

bool ZDataSet::GetOwnerOption() const
{
    return m_owner && m_owner->GetContainerSensorless();
}

double ZDataSet::GetOwnerValue() const
{
    return m_owner ? m_owner->GetContainerRunParameter(m_dataSetId) : 0.0;
}

bool ZDataSet::OwnerAcceptsUniformSpacing() const
{
    return m_owner && HasUniformIndependentSpacing() && m_owner->GetContainerHardwareFlag(m_dataSetId);
}

bool ZDataSet::IsLiveAndOwnerStreaming() const
{
    return m_recordingOwner && m_recordingOwner->IsStreaming() && m_live;
}

int32_t ZDataSet::GetSamplingMode() const
{
    return m_dataGroup == RunGroup ? ZDataSetRunParameters::GetSamplingMode(m_dataSetId) : 0;
}

bool ZDataSet::IsEditable() const
{
    return (m_independentVariableType == 1 || m_independentVariableType == 2) && GetSamplingMode() != 2;
}

bool ZDataSet::HasOffset(bool independent) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    const IDataStorage* store = m_segments.GetFirstStore(independent);
    return store && store->HasOffset();
}

double ZDataSet::GetOffset(bool independent) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    const IDataStorage* store = m_segments.GetFirstStore(independent);
    return store ? store->GetOffset() : 0.0;
}

// ---- segments ----------------------------------------------------------

// The caller holds the lock.
uint32_t ZDataSet::CountSamples(bool full) const
{
    if (m_segments.IsEmpty())
        return 0;
    if (!full && m_replay.IsActive())
        return m_replay.GetVisibleCount();
    return m_segments.CountSamples();
}

void ZDataSet::AddSegment(std::unique_ptr<IDataStorage> dependent, std::unique_ptr<IDataStorage> independent)
{
    auto segment = std::make_unique<ZDataSegment>(std::move(dependent), std::move(independent));
    segment->SetCollectionCounter(m_buffers.GetCollectionCounter());
    m_segments.Append(std::move(segment));
}

void ZDataSet::StartNewSegment(std::unique_ptr<IDataStorage> dependent,
                               std::unique_ptr<IDataStorage> independent)
{
    ZDataSetLock::WriteGuard locker(m_lock);
    AddSegment(std::move(dependent), std::move(independent));
}

void ZDataSet::AppendSegment(std::unique_ptr<IDataStorage> dependent,
                             std::unique_ptr<IDataStorage> independent)
{
    AddSegment(std::move(dependent), std::move(independent));
    // The new receiving segment is the completed buffer as well.
    m_buffers.Reset();
}

void ZDataSet::ConvertCalculatedStores()
{
    for (const auto& segment : m_segments) {
        segment->StoreComputedValues(true);
        segment->StoreComputedValues(false);
    }
    m_buffers.StoreComputedValues();
}

void ZDataSet::ReplaceReceivingStores(std::unique_ptr<IDataStorage> dependent,
                                      std::unique_ptr<IDataStorage> independent)
{
    if (!dependent || !independent)
        return;
    // Without a detached buffer the receiving segment is the completed buffer,
    // so the new one takes that role too.
    auto segment = std::make_unique<ZDataSegment>(std::move(dependent), std::move(independent));
    segment->SetCollectionCounter(m_buffers.GetCollectionCounter());
    ZDataSetEditor::Change change;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        change = m_editor.ReplaceReceiving(std::move(segment));
    }
    PublishInSamplingMode(change);
}

void ZDataSet::CopyFrom(ZDataSet& source, const QUuid& id, bool copySymbol, bool copyGroupNumber,
                        bool copyName)
{
    m_dataSetId = id;
    if (&source == this)
        return; // A data set is already a copy of itself; only the id changes.
    m_dataGroup = source.m_dataGroup;
    m_independentVariableType = source.m_independentVariableType;
    m_readOnly = source.m_readOnly;
    if (copyGroupNumber)
        m_dataGroupNumber = source.m_dataGroupNumber;
    if (copyName)
        m_name = source.GetName();
    m_live = false;
    m_growing = false;
    DetachStream();
    m_statistics.reset();
    if (copySymbol && source.m_symbol) {
        if (!m_symbol)
            m_symbol = std::make_unique<ZDataSymbol>(*source.m_symbol);
        else
            *m_symbol = *source.m_symbol;
    }

    // The clones are made under the source's lock only, so two data sets
    // never wait for each other's locks.
    ZDataSegmentList::Segments copies;
    {
        ZDataSetLock::ReadGuard locker(source.m_lock);
        copies = source.m_segments.CloneAll();
    }
    if (copies.empty())
        return;
    const int32_t samplingMode = source.GetSamplingMode();
    if (!m_segments.IsEmpty())
        ClearAllData(true);
    uint32_t count = 0;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        for (auto& copy : copies)
            copy->SetCollectionCounter(m_buffers.GetCollectionCounter());
        m_segments.Assign(std::move(copies));
        m_buffers.Reset();
        count = CountSamples(true);
        UpdateVisibleCountLocked();
    }
    if (count > 0 && DataSetChanged.GetHandlerCount() > 0) {
        ZData::ZDataChangedEventArgs args(0, count - 1, DataChangeType::Appended, samplingMode != 0);
        DataSetChanged.Raise(*this, args);
    }
}

DataError ZDataSet::CopyReceivingRange(uint32_t first, uint32_t count,
                                       std::unique_ptr<IDataStorage>& independent,
                                       std::unique_ptr<IDataStorage>& dependent, bool completedBuffer) const
{
    independent.reset();
    dependent.reset();
    ZDataSetLock::ReadGuard locker(m_lock);
    const ZDataSegment* segment =
        completedBuffer ? m_buffers.GetCompleted(m_segments) : m_segments.GetReceiving();
    return segment ? segment->CopyRange(first, count, independent, dependent) : DataError::StorageBufferError;
}

// ---- reads -------------------------------------------------------------

uint32_t ZDataSet::GetAcceptedDataCount() const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    return m_replay.IsActive() ? m_replay.GetVisibleCount() : m_segments.CountAccepted();
}

void ZDataSet::GetDataCounts(uint32_t& count, uint32_t& accepted) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    count = GetDataCount();
    accepted = GetAcceptedDataCount();
}

DataError ZDataSet::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    return ReadStringLocked(index, CountSamples(false), value);
}

DataError ZDataSet::ReadStringLocked(uint32_t index, uint32_t count, ZStringValue& value) const
{
    value.Clear();
    const ZDataSegment* segment = index < count ? m_segments.Find(index) : nullptr;
    if (!segment)
        return DataError::InvalidIndex;
    if (segment->IsStringSegment())
        return segment->GetDependentStringValue(index, value);
    // A numeric value becomes text through the owner's number format; a data
    // set without owner has no format and leaves the text empty, and so does
    // an empty sample (a cleared value is not a zero).
    ZDataValue number;
    const DataError error = segment->GetDependentValue(index, number);
    if (Failed(error) || !m_owner || number.IsEmpty())
        return error;
    value = ZStringValue::FromValue(number, m_owner->GetContainerNumberFormatter());
    return DataError::NoError;
}

DataError ZDataSet::GetStringAtValue(const ZDataValue& x, uint32_t&, ZStringValue& value) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    uint32_t found = NoIndex;
    ZDataValue ignored;
    ReadAtValue(x, found, ignored, false);
    if (found == NoIndex || found >= CountSamples(false))
        return DataError::ValueNotFound;
    return GetStringAtIndex(found, value);
}

// In an empty data set the last index is NoIndex, which the reads refuse with
// InvalidIndex and a cleared value.
DataError ZDataSet::GetLastData(ZDataValue& value) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    return ReadValue(CountSamples(false) - 1, value, false, false);
}

DataError ZDataSet::GetLastString(ZStringValue& value) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    return GetStringAtIndex(CountSamples(false) - 1, value);
}

DataError ZDataSet::GetLastHeldData(ZDataValue& value) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    const DataError error = m_segments.ReadNewestDependent(value);
    if (Failed(error) || value.HasAttributes(ZDataValue::ProvisionalBit))
        return error;
    value = m_stream.GetHeldValue();
    return value.IsEmpty() ? DataError::ValueNotFound : DataError::NoError;
}

DataError ZDataSet::GetLastHeldString(ZStringValue& value) const
{
    ZDataValue held;
    const DataError error = GetLastHeldData(held);
    value = Failed(error) ? ZStringValue() : ZStringValue::FromValue(held);
    return error;
}

uint32_t ZDataSet::FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const
{
    return SearchIndependentIndex(x, roundUp, mustExist, false);
}

uint32_t ZDataSet::FindFullIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const
{
    return SearchIndependentIndex(x, roundUp, mustExist, true);
}

uint32_t ZDataSet::SearchIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist, bool full) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    IDataStorage* store = m_segments.GetFirstStore(true);
    if (!store || !store->IsStrictlyIncreasing())
        return NoIndex;
    uint32_t index = store->FindIndex(x, roundUp, mustExist);
    const uint32_t visible = m_replay.GetVisibleCount();
    if (!full && m_replay.IsActive() && index != NoIndex && index >= visible)
        index = roundUp ? NoIndex : (visible == 0 ? NoIndex : visible - 1);
    return index;
}

uint32_t ZDataSet::FindIndependentValue(const ZDataValue& x) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    uint32_t index = NoIndex;
    m_segments.FindStoredIndependent(x, CountSamples(false), index);
    return index;
}

uint32_t ZDataSet::FindFullIndependentValue(const ZDataValue& x) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    uint32_t index = NoIndex;
    m_segments.FindStoredIndependent(x, CountSamples(true), index);
    return index;
}

DataError ZDataSet::EvaluateAt(const ZDataValue& x, ZDataValue& value) const
{
    return Reading([&] {
        IDataStorage* store = m_segments.GetFirstStore(false);
        if (!store) {
            value.Clear();
            return DataError::InvalidOperation;
        }
        return store->EvaluateAt(x, value);
    });
}

DataError ZDataSet::GetRawIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    if (m_independentVariableType != TimeVariable)
        return DataError::InvalidOperation;
    ZDataSetLock::ReadGuard locker(m_lock);
    const DataError error = GetIndependentAtIndex(index, value);
    if (!Failed(error))
        value = value - m_stream.GetOffset();
    return error;
}

uint32_t ZDataSet::FindIndexOfValue(const ZDataValue& x) const
{
    if (m_independentVariableType != TimeVariable)
        return NoIndex;
    // The read lock is held for the whole search, so no change can move the
    // samples between two probes.
    ZDataSetLock::ReadGuard locker(m_lock);
    return m_segments.FindIndexOfTime(x, CountSamples(false));
}

// ---- replay view ---------------------------------------------------------

void ZDataSet::SetReplayWindow(bool active, uint32_t visibleCount)
{
    ZDataSetLock::WriteGuard locker(m_lock);
    m_replay.SetWindow(active, visibleCount, CountSamples(true));
}

void ZDataSet::SetHeldValue(const ZDataValue& value)
{
    ZDataSetLock::WriteGuard locker(m_lock);
    m_stream.Hold(value);
}

// ---- change announcements -------------------------------------------------

bool ZDataSet::OwnerState() const
{
    return m_owner && m_owner->GetContainerFlag();
}

void ZDataSet::Announce(uint32_t first, uint32_t last, DataChangeType kind, bool sampled, bool dependentOnly,
                        bool replay, bool ownerFlag, bool reset)
{
    if (!HasChangeListeners())
        return;
    ZData::ZDataChangedEventArgs args(first, last, kind, sampled, ownerFlag, dependentOnly, replay);
    args.SetResetMark(reset);
    const std::shared_ptr<bool> alive = m_alive;
    DataSetChanged.Raise(*this, args);
    if (*alive)
        DataChanged.Raise(static_cast<ZData::IDataRead&>(*this), args);
}

void ZDataSet::ReportStorageFailure(DataError error)
{
    if (m_recordingOwner &&
        (error == DataError::FileSystemError || error == DataError::StorageBufferOverflow))
        m_recordingOwner->NotifyStorageFailure();
}

// The caller holds the write lock.
void ZDataSet::UpdateVisibleCountLocked()
{
    m_replay.Update(m_segments);
}

// ---- edits ------------------------------------------------------------------

template <class Run> DataError ZDataSet::Edit(bool force, bool reportFailure, Run run)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    // Built in place: a copy of the record read back at once stalls on the
    // stores that just wrote it.
    const ZDataSetEditor::Change change = [&] {
        ZDataSetLock::WriteGuard locker(m_lock);
        return run();
    }();
    return Publish(change, reportFailure);
}

DataError ZDataSet::Publish(const ZDataSetEditor::Change& change, bool reportFailure)
{
    if (Failed(change.error)) {
        if (reportFailure)
            ReportStorageFailure(change.error);
        return change.error;
    }
    // Nothing listening: neither the owner's state nor the event arguments are needed.
    if (change.kind != DataChangeType::Undefined && HasChangeListeners())
        Announce(change.first, change.last, change.kind, change.sampled, change.dependentOnly, false,
                 change.withOwnerState && OwnerState());
    return change.error;
}

// A change announced as sampled when the run samples by events.
DataError ZDataSet::PublishInSamplingMode(ZDataSetEditor::Change change)
{
    change.sampled =
        change.kind != DataChangeType::Undefined && HasChangeListeners() && GetSamplingMode() != 0;
    return Publish(change, false);
}

DataError ZDataSet::AppendPair(const ZDataValue& independent, const ZDataValue& dependent, bool force)
{
    return Edit(force, true,
                [&] { return m_editor.AppendPair(independent, dependent, m_stream.GetOffset()); });
}

DataError ZDataSet::AppendPair(const ZDataValue& independent, const ZStringValue& dependent, bool force)
{
    return Edit(force, true,
                [&] { return m_editor.AppendText(independent, dependent, m_stream.GetOffset()); });
}

DataError ZDataSet::AppendBlock(const QVector<ZDataValue>& independent, const QVector<ZDataValue>& dependent,
                                bool force)
{
    return Edit(force, true,
                [&] { return m_editor.AppendBlock(independent, dependent, m_stream.GetOffset()); });
}

DataError ZDataSet::AppendValueArrays(const ZDataValue* independent, const ZDataValue* dependent,
                                      uint32_t count, bool force, const ZProvisionalCounts* provisional)
{
    return Edit(force, true, [&] {
        return m_editor.AppendArrays(independent, dependent, count, m_stream.GetOffset(), provisional);
    });
}

DataError ZDataSet::ReserveRoomFor(uint32_t more)
{
    ZDataSetLock::WriteGuard locker(m_lock);
    ZDataSegment* segment = m_segments.GetReceiving();
    return segment ? segment->ReserveRoomFor(more) : DataError::UnitializedStorage;
}

DataError ZDataSet::InsertPair(uint32_t index, const ZDataValue& independent, const ZDataValue* dependent,
                               const ZStringValue* text, bool force)
{
    return Edit(force, true, [&] { return m_editor.InsertPair(index, independent, dependent, text); });
}

DataError ZDataSet::ReplacePair(uint32_t index, const ZDataValue& independent, const ZDataValue* dependent,
                                const ZStringValue* text, bool force)
{
    return Edit(force, false, [&] { return m_editor.ReplacePair(index, independent, dependent, text); });
}

bool ZDataSet::HoldsIndex(uint32_t index) const
{
    ZDataSetLock::ReadGuard locker(m_lock);
    return m_segments.Find(index) != nullptr;
}

DataError ZDataSet::SetOrInsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                           const ZDataValue& dependent, bool force)
{
    return HoldsIndex(index) ? ReplaceDataAtIndex(index, independent, dependent, force)
                             : InsertDataAtIndex(index, independent, dependent, force);
}

DataError ZDataSet::SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                   const ZStringValue& dependent)
{
    return HoldsIndex(index) ? ReplaceStringAtIndex(index, independent, dependent)
                             : InsertStringAtIndex(index, independent, dependent);
}

DataError ZDataSet::SetDataAtValue(const ZDataValue& independent, const ZDataValue& dependent)
{
    if (m_readOnly)
        return DataError::DataIsReadOnly;
    uint32_t index = NoIndex;
    bool found = false;
    {
        ZDataSetLock::ReadGuard locker(m_lock);
        if (IDataStorage* store = m_segments.GetFirstStore(true))
            index = store->FindInsertIndex(independent, found);
    }
    if (index == NoIndex)
        return DataError::StorageBufferError;
    return found ? ReplaceDataAtIndex(index, independent, dependent)
                 : InsertDataAtIndex(index, independent, dependent);
}

DataError ZDataSet::InsertDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                           const QVector<ZDataValue>& dependent, bool force)
{
    return Edit(force, true, [&] { return m_editor.InsertBlock(index, independent, dependent); });
}

DataError ZDataSet::WriteBlock(uint32_t index, const QVector<ZDataValue>& independent,
                               const QVector<ZDataValue>& dependent, bool truncate, bool force)
{
    return Edit(force, true, [&] { return m_editor.WriteBlock(index, independent, dependent, truncate); });
}

DataError ZDataSet::ClearDataAtIndex(uint32_t index, bool force)
{
    return Edit(force, false, [&] { return m_editor.ClearAt(index); });
}

DataError ZDataSet::ClearDataRange(uint32_t first, uint32_t last, bool force)
{
    return Edit(force, false, [&] { return m_editor.ClearRange(first, last); });
}

DataError ZDataSet::ClearAllData(bool force)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    uint32_t count = 0;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        count = CountSamples(true);
        m_segments.ClearAll();
        m_buffers.Reset();
        m_editor.SetDataHasBeenDeleted(false);
        m_stream.ForgetNewestTime();
        UpdateVisibleCountLocked();
    }
    if (count > 0 && DataCleared.GetHandlerCount() > 0) {
        ZData::ZDataChangedEventArgs args(0, count - 1, DataChangeType::Deleted);
        DataCleared.Raise(*this, args);
    }
    return DataError::NoError;
}

DataError ZDataSet::DeleteDataAtIndex(uint32_t index, bool force)
{
    return Edit(force, false, [&] { return m_editor.DeleteAt(index); });
}

DataError ZDataSet::_DeleteDataRange(QUuid& id, uint32_t first, uint32_t last, bool record,
                                     bool suppressRecord, bool force)
{
    return Edit(force, false, [&] { return m_editor.DeleteRange(id, first, last, record, suppressRecord); });
}

DataError ZDataSet::ExtendDataToValue(const ZDataValue& value, bool provisional, bool force)
{
    bool reached = false;
    const DataError error = Edit(force, true, [&] {
        return m_editor.ExtendToValue(value, m_stream.GetStopValue(), provisional, reached);
    });
    TellStopReached(reached && !Failed(error));
    return error;
}

DataError ZDataSet::ResetDataRange(const ZDataValue& start, const ZDataValue& end, bool provisional,
                                   bool force)
{
    bool reached = false;
    const DataError error = Edit(force, true, [&] {
        return m_editor.ResetRange(start, end, m_stream.GetStopValue(), provisional, reached);
    });
    TellStopReached(reached && !Failed(error));
    return error;
}

// ---- transactions ----------------------------------------------------------------

DataError ZDataSet::RecoverDeletedDataBlock(const QUuid& id)
{
    return Edit(false, false, [&] { return m_editor.RecoverDeletion(id); });
}

DataError ZDataSet::MarkRange(QUuid& id, uint32_t first, uint32_t last, bool suppressRecord, bool force,
                              bool exclude)
{
    id = QUuid();
    return Edit(force, false, [&] { return m_editor.MarkRange(id, first, last, suppressRecord, exclude); });
}

DataError ZDataSet::RecoverExcludedDataBlock(const QUuid& id)
{
    if (m_readOnly)
        return DataError::DataIsReadOnly;
    std::unique_ptr<ZDataSetTransaction> record;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        record = m_editor.TakeExclusion(id);
    }
    if (!record)
        return DataError::TransactionIDNotFound;
    DataError result = DataError::TransactionIDNotFound;
    QUuid ignored;
    for (const AttributeRangeChange& run : record->runs) {
        const bool exclude = run.kind == AttributeRangeChange::BecameIncluded;
        result = MarkRange(ignored, run.first, run.last, true, false, exclude);
    }
    return result;
}

DataError ZDataSet::RevertTransaction(const QUuid& id)
{
    int32_t type = -1;
    {
        ZDataSetLock::ReadGuard locker(m_lock);
        const ZDataSetTransaction* top = m_editor.GetTransactions().GetTop();
        if (top && top->id == id)
            type = top->type;
    }
    switch (type) {
    case ZDataSetTransaction::Deletion:
        return RecoverDeletedDataBlock(id);
    case ZDataSetTransaction::Exclusion:
        return RecoverExcludedDataBlock(id);
    case ZDataSetTransaction::Offset:
        // An offset change is kept only to be replayed; the value it
        // replaced is not kept, so it stays on the stack.
        return DataError::InvalidOperation;
    default:
        return DataError::TransactionIDNotFound;
    }
}

DataError ZDataSet::SetOffset(double offset, bool suppressRecord, bool dependent)
{
    ZDataSetEditor::Change change;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        change = m_editor.SetOffset(offset, suppressRecord, dependent);
    }
    return PublishInSamplingMode(change);
}

bool ZDataSet::TakeTransactions(ZDataSetTransactionList& list)
{
    ZDataSetLock::WriteGuard locker(m_lock);
    list.TakeFrom(m_editor.GetTransactions());
    return true;
}

bool ZDataSet::ReplayTransactions(ZDataSetTransactionList& list)
{
    std::vector<ZDataSetTransaction*> replay;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        m_editor.GetTransactions().TakeFrom(list);
        replay = m_editor.GetTransactions().GetRecords();
    }
    // Applied again from a snapshot: the operations below record nothing.
    QUuid ignored;
    for (ZDataSetTransaction* record : replay) {
        switch (record->type) {
        case ZDataSetTransaction::Deletion:
            if (record->restoreCount > 0)
                _DeleteDataRange(ignored, record->restoreIndex,
                                 record->restoreIndex + record->restoreCount - 1, true, true, true);
            break;
        case ZDataSetTransaction::Exclusion:
            for (const AttributeRangeChange& run : record->runs)
                MarkRange(ignored, run.first, run.last, true, true,
                          run.kind == AttributeRangeChange::BecameExcluded);
            break;
        case ZDataSetTransaction::Offset:
            SetOffset(record->offset, true, record->dependentOffset);
            break;
        default:
            break;
        }
    }
    return true;
}

// ---- live collection -----------------------------------------------------------------

void ZDataSet::AttachStream(Zuzer::IDataStreamProvider* provider)
{
    if (!provider)
        return;
    DetachStream();
    m_streamProvider = provider;
    provider->NewData.AddHandler(MakeDelegate(this, &ZDataSet::OnNewData));
    provider->DataBlockStarting.AddHandler(MakeDelegate(this, &ZDataSet::OnCollectionBegin));
    provider->DataBlockFinished.AddHandler(MakeDelegate(this, &ZDataSet::OnCollectionEnd));
    provider->Destroying.AddHandler(MakeDelegate(this, &ZDataSet::OnStreamDestroying));
}

void ZDataSet::OnStreamDestroying(Zuzer::IDataStreamProvider& stream)
{
    if (&stream == m_streamProvider)
        DetachStream();
}

void ZDataSet::DetachStream()
{
    if (m_streamProvider) {
        m_streamProvider->NewData.RemoveHandler(MakeDelegate(this, &ZDataSet::OnNewData));
        m_streamProvider->DataBlockStarting.RemoveHandler(MakeDelegate(this, &ZDataSet::OnCollectionBegin));
        m_streamProvider->DataBlockFinished.RemoveHandler(MakeDelegate(this, &ZDataSet::OnCollectionEnd));
        m_streamProvider->Destroying.RemoveHandler(MakeDelegate(this, &ZDataSet::OnStreamDestroying));
        m_streamProvider = nullptr;
    }
    ZDataSetLock::WriteGuard locker(m_lock);
    m_stream.ReleaseHeldValue();
    m_stream.ForgetNewestTime();
}

void ZDataSet::SetStreamOffset(double x)
{
    if (m_independentVariableType != TimeVariable)
        return;
    ZDataSetLock::WriteGuard locker(m_lock);
    m_stream.SetOffset(-x);
}

void ZDataSet::OnNewData(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args)
{
    const double* records = args.GetRecords();
    const int32_t total = records ? args.GetRecordCount() : 0;
    bool stopReached = false;
    uint32_t firstNew = 0;
    uint32_t end = NoIndex;
    DataError error = DataError::NoError;
    if (total > 0) {
        // One write lock for the whole block: the scan reads the newest time,
        // the offset and the stop value that the append relies on.
        ZDataSetLock::WriteGuard locker(m_lock);
        ZDataSegment* segment = m_segments.GetReceiving();
        firstNew = segment ? segment->GetBaseIndex() + segment->GetCount() : 0;
        error = m_stream.WriteBlock(segment, records, total, stopReached);
        end = segment ? segment->GetEndIndex() : NoIndex;
    }
    if (Failed(error))
        ReportStorageFailure(error);
    else if (end != NoIndex && firstNew <= end)
        Announce(firstNew, end, DataChangeType::Appended, true, false, false, OwnerState());
    TellStopReached(stopReached && !Failed(error));
    if (m_stream.HasPendingStart())
        ProcessPendingStart();
}

void ZDataSet::TellStopReached(bool reached)
{
    if (reached && m_recordingOwner && !m_stopNotified) {
        m_stopNotified = true;
        m_recordingOwner->NotifyStopReached();
    }
}

DataError ZDataSet::SetStopValue(double x)
{
    if (m_stream.DeferStopValue(x))
        return DataError::NoError;
    m_stream.SetStopValue(x);
    if (m_independentVariableType != TimeVariable)
        return DataError::NoError;
    uint32_t from = NoIndex;
    uint32_t count = 0;
    {
        ZDataSetLock::ReadGuard locker(m_lock);
        from = m_segments.FindFirstTimePast(x);
        count = CountSamples(true);
    }
    // The samples past the stop value go.
    if (from == NoIndex || count == 0 || from > count - 1)
        return DataError::NoError;
    QUuid ignored;
    return _DeleteDataRange(ignored, from, count - 1, false, false, true);
}

void ZDataSet::StartAtValue(double start, double preSpan)
{
    m_stream.SetPendingStart(start, preSpan);
    ProcessPendingStart();
}

void ZDataSet::ProcessPendingStart()
{
    if (!m_stream.HasPendingStart())
        return;
    ZLiveStreamWriter::StartOutcome outcome;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        ZDataSegment* segment = m_segments.GetReceiving();
        if (!segment)
            return;
        if (m_stream.ApplyPendingStart(*segment, m_owner, outcome)) {
            m_segments.Renumber();
            UpdateVisibleCountLocked();
        }
    }
    if (outcome.stop != 0.0)
        SetStopValue(outcome.stop);
    // The samples before the start went and the rest moved: the data were reset.
    if (outcome.last != NoIndex)
        Announce(0, outcome.last, DataChangeType::Modified, true, false, false, true, true);
    else if (outcome.noRange)
        Announce(NoIndex, NoIndex, DataChangeType::Attribute_Preview, true, false, false, true);
}

void ZDataSet::AcceptPreviewValues()
{
    uint32_t first = NoIndex;
    uint32_t last = NoIndex;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        if (ZDataSegment* segment = m_segments.GetReceiving())
            segment->AcceptPreviewData(first, last);
    }
    if (first != NoIndex && last != NoIndex)
        Announce(first, last, DataChangeType::Attribute_Preview, true, false, false, OwnerState());
    else if (OwnerState())
        Announce(NoIndex, NoIndex, DataChangeType::Attribute_Preview, true, false, false, true);
}

void ZDataSet::DiscardPreviewValues()
{
    Edit(true, false, [&] { return m_editor.DiscardPreview(m_stream); });
}

DataError ZDataSet::SetPreviewValue(uint32_t index, const ZDataValue& x)
{
    return Edit(true, true, [&] { return m_editor.SetPreviewValue(index, x, m_stream); });
}

// ---- replay --------------------------------------------------------------------------

void ZDataSet::BeginReplay(ZData::IDataReplayControl* control)
{
    if (!control || m_independentVariableType != TimeVariable)
        return;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        if (!m_replay.Begin(control, m_segments))
            return;
        m_growing = true;
    }
    control->ReplayTimeUpdated.AddHandler(MakeDelegate(this, &ZDataSet::OnReplayTimeUpdated));
    // From here on the control is used only while this subscription lives:
    // a control destroyed before the replay ends takes it along.
    ZDataSetLock::WriteGuard locker(m_lock);
    m_replay.SetSubscription(this, &control->ReplayTimeUpdated);
}

void ZDataSet::EndReplay()
{
    ZData::IDataReplayControl* control = nullptr;
    uint32_t first = NoIndex;
    uint32_t last = NoIndex;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        if (!m_replay.IsActive())
            return;
        control = m_replay.End(m_segments, first, last);
        m_growing = false;
    }
    if (control)
        control->ReplayTimeUpdated.RemoveHandler(MakeDelegate(this, &ZDataSet::OnReplayTimeUpdated));
    if (first != NoIndex)
        Announce(first, last, DataChangeType::Appended, false, false, true);
}

void ZDataSet::OnReplayTimeUpdated(ZData::IDataReplayControl&, ZData::ZDataReplayTimeUpdatedEventArgs& args)
{
    uint32_t first = NoIndex;
    uint32_t last = NoIndex;
    DataChangeType kind = DataChangeType::Undefined;
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        kind = m_replay.MoveTo(args.GetTime(), m_segments, first, last);
    }
    if (kind != DataChangeType::Undefined)
        Announce(first, last, kind, false, false, true);
}

// ---- persistence -------------------------------------------------------------------------

void ZDataSet::SaveAttributes(QDomElement& element)
{
    ZDataSetPersistence::SaveAttributes(GetSavedAttributes(), m_symbol.get(), element);
}

void ZDataSet::LoadAttributes(const QDomElement& element)
{
    ZDataSetPersistence::Attributes attributes = GetSavedAttributes();
    ZDataSetPersistence::LoadAttributes(element, attributes, m_symbol);
    m_name = attributes.name;
    m_independentVariableType = attributes.independentVariableType;
    m_dataSetId = attributes.dataSetId;
    m_dataGroupNumber = attributes.dataGroupNumber;
    m_dataGroup = attributes.dataGroup;
    m_readOnly = attributes.readOnly;
    m_zeroOffsetValue = attributes.zeroOffsetValue;
    m_editor.SetDataHasBeenDeleted(attributes.dataHasBeenDeleted);
    if (m_dataGroup != ZData::NoGroupCode)
        m_runParameters.Follow();
}

ZDataSetPersistence::Attributes ZDataSet::GetSavedAttributes() const
{
    ZDataSetPersistence::Attributes attributes;
    attributes.name = m_name;
    attributes.independentVariableType = m_independentVariableType;
    attributes.dataSetId = m_dataSetId;
    attributes.dataGroupNumber = m_dataGroupNumber;
    attributes.dataGroup = m_dataGroup;
    attributes.readOnly = m_readOnly;
    attributes.zeroOffsetValue = m_zeroOffsetValue;
    attributes.dataHasBeenDeleted = m_editor.HasDataBeenDeleted();
    return attributes;
}

void ZDataSet::SaveShort(QDomElement& element)
{
    ZDataSetPersistence::SaveShort(m_dataGroupNumber, m_symbol.get(), element);
}

void ZDataSet::LoadShort(const QDomElement& element)
{
    ZDataSetPersistence::LoadShort(element, m_dataGroupNumber, m_symbol);
}

void ZDataSet::Save(QDomElement& element)
{
    ZDataSetPersistence::Save(GetSavedAttributes(), m_symbol.get(), m_segments, element);
}

void ZDataSet::Load(const QDomElement& element)
{
    LoadAttributes(element);
    ZDataSetLock::WriteGuard locker(m_lock);
    ZDataSegmentList::Segments former = m_segments.TakeAll();
    std::unique_ptr<ZDataSegment> spare = former.empty() ? nullptr : std::move(former.front());
    m_segments.Assign(ZDataSetPersistence::LoadSegments(element, std::move(spare)));
    m_buffers.Reset();
    if (std::unique_ptr<ZDataStats> statistics = ZDataSetPersistence::LoadStatistics(element))
        m_statistics = std::move(statistics);
}

void ZDataSet::SaveTransactions(QDomNode& node)
{
    m_editor.GetTransactions().Save(node);
}

void ZDataSet::LoadTransactions(const QDomNode& node)
{
    ZDataSetLock::WriteGuard locker(m_lock);
    m_editor.GetTransactions().Load(node);
}

// ---- raw sample transport ---------------------------------------------------------------

DataError ZDataSet::GetRawDataText(uint32_t first, uint32_t count, uint32_t provisional, bool withIndependent,
                                   QByteArray& text) const
{
    return ZDataSetSampleTransfer::GetRawDataText(*this, first, count, provisional, withIndependent, text);
}

DataError ZDataSet::SetRawDataText(uint32_t first, uint32_t count, bool withIndependent,
                                   const QByteArray& text, bool force)
{
    return ZDataSetSampleTransfer::SetRawDataText(*this, first, count, withIndependent, text, force);
}

DataError ZDataSet::SerializeBlock(uint32_t first, uint32_t count, bool withIndependent, QByteArray& block,
                                   uint32_t extraFirst, uint32_t extraCount) const
{
    return ZDataSetSampleTransfer::SerializeBlock(*this, first, count, withIndependent, block, extraFirst,
                                                  extraCount);
}

DataError ZDataSet::ReadSerializedBlock(const char* bytes, qint64 length, bool withIndependent, int32_t flags)
{
    return ZDataSetSampleTransfer::ReadSerializedBlock(*this, bytes, length, withIndependent, flags);
}

DataError ZDataSet::WriteRawValues(uint32_t first, bool withIndependent,
                                   const QVector<ZDataValue>& independentValues,
                                   const QVector<ZDataValue>& dependentValues)
{
    return Edit(true, true, [&] {
        return m_editor.WriteRawValues(first, withIndependent, independentValues, dependentValues);
    });
}

// ---- buffered collection ------------------------------------------------------------------------

void ZDataSet::BeginDataCollection()
{
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        if (m_buffers.Begin(m_segments, m_owner)) {
            m_stream.ForgetNewestTime();
            UpdateVisibleCountLocked();
        }
    }
    CollectionStarted.Raise(*this);
}

void ZDataSet::EndDataCollection()
{
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        if (m_buffers.End(m_segments))
            UpdateVisibleCountLocked();
    }
    CollectionEnded.Raise(*this);
}

void ZDataSet::CommitCompletedBuffer()
{
    ZDataSetLock::WriteGuard locker(m_lock);
    if (m_buffers.Commit(m_segments))
        UpdateVisibleCountLocked();
}
