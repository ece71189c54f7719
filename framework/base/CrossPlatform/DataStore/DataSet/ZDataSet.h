#pragma once

#include "DataStore/DataSet/IDataEdit.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/ZDataSegmentOwner.h"
#include "DataStore/DataSet/ZDataSetAnnouncer.h"
#include "DataStore/DataSet/ZDataSetDeletedEventArgs.h"
#include "DataStore/DataSet/ZDataSetEditor.h"
#include "DataStore/DataSet/ZDataSetLabel.h"
#include "DataStore/DataSet/ZDataSetOwnerLink.h"
#include "DataStore/DataSet/ZDataSetPersistence.h"
#include "DataStore/DataSet/ZDataSetReads.h"
#include "DataStore/DataSet/ZDataSetRunParameters.h"
#include "DataStore/DataSet/ZDataSetSampleTransfer.h"
#include "DataStore/DataSet/ZDataSetStreamLink.h"
#include "DataStore/DataSet/ZDataSetTransactionReplay.h"
#include "DataStore/DataSet/ZLiveStreamWriter.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Xml/ISavable.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

class IDataSetContainer;
class IDataStorage;
class QDomElement;
class QDomNode;
class ZDataSegment;
class ZDataStats;
class ZDataToken;

namespace ZData {
class IDataMeasurement;
class IDataReplayControl;
class ZDataReplayTimeUpdatedEventArgs;
} // namespace ZData

namespace Zuzer {
class IDataStreamProvider;
class IZuzer;
class MeasurementEventArgs;
class ZNewDataEventArgs;
} // namespace Zuzer

// One column of samples of one data group (usually one run) of one
// measurement. The samples are pairs of a dependent and an independent value,
// kept in an ordered list of data segments whose absolute indexes follow each
// other. Every read holds the data set's recursive read lock for its whole
// duration and every change the write lock; events are raised only after the
// lock is released. Reads may come from any thread.
//
// The data set is the face of its parts: ZDataSetReads answers the reads
// under the lock, the segment list holds the samples and the reads across
// segments, the editor changes them and keeps the undo records, which
// ZDataSetTransactionReplay applies again; ZDataSetAnnouncer announces the
// changes, the live stream writer takes the blocks of the stream that
// ZDataSetStreamLink follows, the replay window and the double buffer limit
// what readers see, ZDataSetOwnerLink asks the owner and reports to it,
// ZDataSetLabel names and draws the data set, ZDataSetRunParameters answers
// for a run's data set, and ZDataSetPersistence and ZDataSetSampleTransfer
// give the saved and the transported forms.
class ZDataSet : public ZDataSetReads,
                 public ZData::IDataInfo,
                 public ZData::IDataEdit,
                 public ZDataSegmentOwner,
                 public ISavable,
                 public ZEventHandlerHost
{
public:
    // Independent-variable type of a time column.
    static constexpr int32_t TimeVariable = 1;

    // A data set of a data group whose first segment holds the two stores.
    ZDataSet(const QUuid& dataSetId, uint32_t dataGroupNumber, int32_t dataGroup, bool readOnly,
             int32_t independentVariableType, std::unique_ptr<IDataStorage> independent,
             std::unique_ptr<IDataStorage> dependent, IDataSetContainer* owner);
    // An empty data set that a document load fills.
    explicit ZDataSet(IDataSetContainer* owner);
    ZDataSet(const ZDataSet&) = delete;
    ZDataSet& operator=(const ZDataSet&) = delete;
    ~ZDataSet() override;

    // IDataInfo
    QUuid GetDataSetID() const override { return m_dataSetId; }
    QString GetName() const override { return m_label.GetName(m_dataGroup, m_dataGroupNumber); }
    void SetName(const QString& name) override;
    void SetStartTime(const QDateTime& time) override { m_startTime = time; }
    QDateTime GetStartTime() const override;
    QDateTime GetStopTime() const override;
    bool IsReadOnly() const override { return m_readOnly; }
    bool IsRunDataSet() const override { return m_dataGroup == RunGroup; }
    ZData::IDataRead* GetDataRead() override { return this; }
    quint32 GetSymbolColor() override;
    void SetSymbol(const ZDataSymbol& symbol) override;
    ZDataSymbol* GetSymbol() override { return m_label.GetSymbol(m_ownerLink); }
    int32_t GetIndependentVariableType() const override { return m_independentVariableType; }
    bool HasUniformIndependentSpacing() const override { return HasUniformSpacing(true); }
    bool IsEditable() const override
    {
        return (m_independentVariableType == 1 || m_independentVariableType == 2) && GetSamplingMode() != 2;
    }
    double GetIndependentSpacing() const override { return GetSpacing(true); }
    bool IsDependentStrictlyIncreasing() const override
    {
        return Reading([this] { return m_segments.IsDependentStrictlyIncreasing(); });
    }
    bool HasUniformDependentSpacing() const override { return HasUniformSpacing(false); }
    double GetDependentSpacing() const override { return GetSpacing(false); }
    bool IsLive() const override { return m_live; }
    bool IsGrowing() const override { return m_growing; }
    bool IsReplayActive() const override
    {
        return Reading([this] { return m_replay.IsActive(); });
    }
    int32_t GetDataGroup() const override { return m_dataGroup; }
    uint32_t GetDataGroupNumber() const override { return m_dataGroupNumber; }
    uint64_t GetCollectionCounter() const override { return m_buffers.GetCollectionCounter(); }
    bool HasData() const override { return GetDataCount() != 0; }
    bool HasExcludedData() const override
    {
        return Reading([this] { return m_segments.HasExcluded(); });
    }
    bool HasExcludedDataIn(uint32_t first, uint32_t last) const override
    {
        return HasMarkedDataIn(first, last, true);
    }
    bool HasIncludedDataIn(uint32_t first, uint32_t last) const override
    {
        return HasMarkedDataIn(first, last, false);
    }
    int32_t GetSamplingMode() const override
    {
        return m_dataGroup == RunGroup ? ZDataSetRunParameters::GetSamplingMode(m_dataSetId) : 0;
    }
    bool IndependentHasOffset() const override { return HasOffset(true); }
    bool DependentHasOffset() const override { return HasOffset(false); }
    double GetIndependentOffset() const override { return GetOffset(true); }
    double GetDependentOffset() const override { return GetOffset(false); }

    // ---- what the owner answers (ZDataSetOwnerLink) -------------------------
    // Without owner: null, no match, false and 0.0.
    // The owner's public measurement interface.
    ZData::IDataMeasurement* GetMeasurement() const { return m_ownerLink.GetMeasurement(); }
    // The owner's column token (source EUID, type and unit) with this data
    // set's id; without owner the token names no source.
    ZDataToken& GetDataToken(ZDataToken& token) const { return m_ownerLink.GetDataToken(m_dataSetId, token); }
    // Whether the token names the owner's source and this data set.
    bool MatchesToken(const ZDataToken& token) const { return m_ownerLink.MatchesToken(m_dataSetId, token); }
    // The owner's option flag and its value for this data set, passed through.
    bool GetOwnerOption() const { return m_ownerLink.GetOption(); }
    double GetOwnerValue() const { return m_ownerLink.GetValue(m_dataSetId); }
    // Evenly spaced independent values that the owner accepts as a grid for
    // this data set; false without owner.
    bool OwnerAcceptsUniformSpacing() const
    {
        return m_ownerLink.GetOwner() && HasUniformIndependentSpacing() &&
               m_ownerLink.GetHardwareFlag(m_dataSetId);
    }
    // The data set follows a live stream and the owner's stream is running.
    bool IsLiveAndOwnerStreaming() const { return m_ownerLink.IsStreaming() && m_live; }
    // The data set computes no statistics (the analysis does): InvalidOperation.
    ZData::DataError GetStatistics(ZDataStats&, uint32_t) const { return ZData::DataError::InvalidOperation; }
    // The name pattern of calibration-run data sets, "%1" standing for the
    // group number. Process-wide; the repository keeps it current.
    static void SetCalibrationRunName(const QString& text) { ZDataSetLabel::SetCalibrationRunName(text); }
    static QString GetCalibrationRunName() { return ZDataSetLabel::GetCalibrationRunName(); }

    // IDataRead, IDataEdit (the reads themselves are ZDataSetReads')
    ZData::IDataInfo* GetDataInfo() override { return this; }
    ZData::DataError GetRawIndependentAtIndex(uint32_t index, ZDataValue& value) const override;

    // ZDataSegmentOwner: takes the segment out of the list and deletes it.
    void RemoveSegment(ZDataSegment* segment) override
    {
        Writing([&] { m_segments.Remove(segment); });
    }

    // Appends a new receiving segment, placed after every sample so far.
    void StartNewSegment(std::unique_ptr<IDataStorage> dependent, std::unique_ptr<IDataStorage> independent);
    // Set-up helpers (no lock, no event): a new receiving segment that is also
    // the completed buffer, and interval columns turned into stored values.
    void AppendSegment(std::unique_ptr<IDataStorage> dependent, std::unique_ptr<IDataStorage> independent);
    void ConvertCalculatedStores();
    // Swaps the receiving segment for one made of the two stores (both needed)
    // and announces the change of the samples it covered and now covers.
    void ReplaceReceivingStores(std::unique_ptr<IDataStorage> dependent,
                                std::unique_ptr<IDataStorage> independent);
    // Becomes a copy of source under the id id: group, variable type,
    // read-only flag and cloned segments; symbol, group number and name when asked.
    void CopyFrom(ZDataSet& source, const QUuid& id, bool copySymbol, bool copyGroupNumber, bool copyName);
    // New stores of the same kinds holding the samples [first, first + count)
    // (clipped to the end) of the receiving segment, or of the completed buffer
    // when asked; the caller owns them. Both outputs stay empty on an error.
    ZData::DataError CopyReceivingRange(uint32_t first, uint32_t count,
                                        std::unique_ptr<IDataStorage>& independent,
                                        std::unique_ptr<IDataStorage>& dependent, bool completedBuffer) const;
    // Drops empty segments at the end of the list (the owner calls it when a run stops).
    void DropTrailingEmptySegments()
    {
        Writing([this] { m_segments.DropTrailingEmpty(); });
    }
    // The index of x in a time column: computed from the spacing of an evenly
    // spaced column, else found by binary search; 0xFFFFFFFF for none.
    uint32_t FindIndexOfValue(const ZDataValue& x) const;
    IDataSetContainer* GetOwner() const { return m_ownerLink.GetOwner(); }
    // The offset saved as "ZeroOffsetValue" for the readers of a snapshot.
    double GetZeroOffsetValue() const { return m_zeroOffsetValue; }
    void SetZeroOffsetValue(double offset) { m_zeroOffsetValue = offset; }
    // The range the data set is made for; cleared by a range that is no
    // positive finite number.
    bool HasFixedRange() const override { return m_fixedRange > 0.0; }
    double GetFixedRange() const override { return m_fixedRange; }
    void SetFixedRange(double range) { m_fixedRange = range > 0.0 && range < HUGE_VAL ? range : 0.0; }
    // Whether the data set holds its values as they were taken.
    bool IsRawData() const override { return m_rawData; }
    void SetRawData(bool raw) { m_rawData = raw; }

    // ---- edits ----------------------------------------------------------
    // Every edit refuses a read-only data set with DataIsReadOnly unless force
    // is set, and announces its change on DataSetChanged and DataChanged after
    // the lock is released. The IDataEdit operations are the forms without force.
    ZData::DataError SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                    const ZDataValue& dependent) override
    {
        return SetOrInsertDataAtIndex(index, independent, dependent, false);
    }
    ZData::DataError SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                    const ZStringValue& dependent) override;
    ZData::DataError SetOrInsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                            const ZDataValue& dependent, bool force);
    ZData::DataError AppendData(const ZDataValue& independent, const ZDataValue& dependent) override
    {
        return AppendPair(independent, dependent, false);
    }
    ZData::DataError AppendData(const ZDataValue& independent, const ZStringValue& dependent) override
    {
        return AppendPair(independent, dependent, false);
    }
    ZData::DataError AppendDataBlock(const QVector<ZDataValue>& independent,
                                     const QVector<ZDataValue>& dependent) override
    {
        return AppendBlock(independent, dependent, false);
    }
    ZData::DataError AppendPair(const ZDataValue& independent, const ZDataValue& dependent, bool force)
    {
        return Edit(force, true,
                    [&] { return m_editor.AppendPair(independent, dependent, m_stream.GetOffset()); });
    }
    ZData::DataError AppendPair(const ZDataValue& independent, const ZStringValue& dependent, bool force)
    {
        return Edit(force, true,
                    [&] { return m_editor.AppendText(independent, dependent, m_stream.GetOffset()); });
    }
    ZData::DataError AppendBlock(const QVector<ZDataValue>& independent, const QVector<ZDataValue>& dependent,
                                 bool force)
    {
        return Edit(force, true,
                    [&] { return m_editor.AppendBlock(independent, dependent, m_stream.GetOffset()); });
    }
    // AppendBlock from plain memory: count pairs, the independent values from
    // independent on and the dependent ones from dependent on, written into
    // the receiving segment's two stores in one write each under one write
    // lock, and announced as one appended range. For writers of large blocks
    // (a calculated column's rows). A writer that counted the provisional
    // values of its arrays passes the counts in provisional, and the stores
    // take them instead of counting the values again.
    ZData::DataError AppendValueArrays(const ZDataValue* independent, const ZDataValue* dependent,
                                       uint32_t count, bool force,
                                       const ZProvisionalCounts* provisional = nullptr)
    {
        return Edit(force, true, [&] {
            return m_editor.AppendArrays(independent, dependent, count, m_stream.GetOffset(), provisional);
        });
    }
    // Room for more samples after the last in the receiving segment's stores,
    // made at once, for a writer that appends a known number of samples in
    // several blocks (AppendValueArrays); nothing is written or announced.
    ZData::DataError ReserveRoomFor(uint32_t more);
    ZData::DataError InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                       const ZDataValue& dependent, bool force)
    {
        return InsertPair(index, independent, &dependent, nullptr, force);
    }
    ZData::DataError InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                       const ZDataValue& dependent) override
    {
        return InsertDataAtIndex(index, independent, dependent, false);
    }
    ZData::DataError InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                       const ZStringValue& dependent) override
    {
        return InsertStringAtIndex(index, independent, dependent);
    }
    ZData::DataError InsertStringAtIndex(uint32_t index, const ZDataValue& independent,
                                         const ZStringValue& dependent, bool force = false)
    {
        return InsertPair(index, independent, nullptr, &dependent, force);
    }
    ZData::DataError ReplaceDataAtIndex(uint32_t index, const ZDataValue& independent,
                                        const ZDataValue& dependent, bool force)
    {
        return ReplacePair(index, independent, &dependent, nullptr, force);
    }
    ZData::DataError ReplaceDataAtIndex(uint32_t index, const ZDataValue& independent,
                                        const ZDataValue& dependent) override
    {
        return ReplaceDataAtIndex(index, independent, dependent, false);
    }
    ZData::DataError ReplaceStringAtIndex(uint32_t index, const ZDataValue& independent,
                                          const ZStringValue& dependent, bool force)
    {
        return ReplacePair(index, independent, nullptr, &dependent, force);
    }
    ZData::DataError ReplaceStringAtIndex(uint32_t index, const ZDataValue& independent,
                                          const ZStringValue& dependent) override
    {
        return ReplaceStringAtIndex(index, independent, dependent, false);
    }
    // The pair at the position of the independent value in an ascending
    // column: replaced when that value is there, else inserted.
    ZData::DataError SetDataAtValue(const ZDataValue& independent, const ZDataValue& dependent) override;
    ZData::DataError InsertDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                            const QVector<ZDataValue>& dependent, bool force)
    {
        return Edit(force, true, [&] { return m_editor.InsertBlock(index, independent, dependent); });
    }
    ZData::DataError InsertDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                            const QVector<ZDataValue>& dependent) override
    {
        return InsertDataBlockAtIndex(index, independent, dependent, false);
    }
    // Overwrites from index on (values past the end are appended); without
    // independent values only the dependent ones change. With truncate the
    // samples after the block are deleted.
    ZData::DataError WriteBlock(uint32_t index, const QVector<ZDataValue>& independent,
                                const QVector<ZDataValue>& dependent, bool truncate, bool force)
    {
        return Edit(force, true,
                    [&] { return m_editor.WriteBlock(index, independent, dependent, truncate); });
    }
    ZData::DataError SetDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                         const QVector<ZDataValue>& dependent) override
    {
        return WriteBlock(index, independent, dependent, false, false);
    }
    ZData::DataError SetDependentBlockAtIndex(uint32_t index, const QVector<ZDataValue>& dependent) override
    {
        return WriteBlock(index, QVector<ZDataValue>(), dependent, false, false);
    }
    ZData::DataError ClearDataAtIndex(uint32_t index, bool force)
    {
        return Edit(force, false, [&] { return m_editor.ClearAt(index); });
    }
    ZData::DataError ClearDataAtIndex(uint32_t index) override { return ClearDataAtIndex(index, false); }
    // Empties every sample; announced on DataCleared only.
    ZData::DataError ClearAllData(bool force);
    ZData::DataError ClearAllData() override { return ClearAllData(false); }
    ZData::DataError DeleteDataAtIndex(uint32_t index, bool force)
    {
        return Edit(force, false, [&] { return m_editor.DeleteAt(index); });
    }
    ZData::DataError DeleteDataAtIndex(uint32_t index) override { return DeleteDataAtIndex(index, false); }
    // Empties the samples of [first, last] in chunks; Modified, or Deleted when
    // the stores dropped the emptied tail.
    ZData::DataError ClearDataRange(uint32_t first, uint32_t last, bool force = false)
    {
        return Edit(force, false, [&] { return m_editor.ClearRange(first, last); });
    }
    ZData::DataError ClearDataRangeAtIndex(uint32_t first, uint32_t last) override
    {
        return ClearDataRange(first, last);
    }
    // Deletes [first, last]; with record, a deletion inside one segment is kept
    // as a transaction whose id is written to id (the null id when none).
    ZData::DataError DeleteDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last, bool record) override
    {
        return _DeleteDataRange(id, first, last, record, false, false);
    }
    ZData::DataError _DeleteDataRange(QUuid& id, uint32_t first, uint32_t last, bool record,
                                      bool suppressRecord, bool force = false)
    {
        return Edit(force, false,
                    [&] { return m_editor.DeleteRange(id, first, last, record, suppressRecord); });
    }
    // Undoes the newest transaction when it is the deletion id.
    ZData::DataError RecoverDeletedDataBlock(const QUuid& id) override
    {
        return Edit(false, false, [&] { return m_editor.RecoverDeletion(id); });
    }
    ZData::DataError ExcludeDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last) override
    {
        return MarkRange(id, first, last, false, false, true);
    }
    ZData::DataError IncludeDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last) override
    {
        return MarkRange(id, first, last, false, false, false);
    }
    ZData::DataError ExcludeRange(QUuid& id, uint32_t first, uint32_t last, bool suppressRecord,
                                  bool force = false)
    {
        return MarkRange(id, first, last, suppressRecord, force, true);
    }
    ZData::DataError IncludeRange(QUuid& id, uint32_t first, uint32_t last, bool suppressRecord,
                                  bool force = false)
    {
        return MarkRange(id, first, last, suppressRecord, force, false);
    }
    ZData::DataError RecoverExcludedDataBlock(const QUuid& id) override;
    ZData::DataError RevertTransaction(const QUuid& id) override;
    ZData::DataError SetIndependentOffset(double offset, bool suppressRecord)
    {
        return SetOffset(offset, suppressRecord, false);
    }
    ZData::DataError SetDependentOffset(double offset, bool suppressRecord)
    {
        return SetOffset(offset, suppressRecord, true);
    }

    // ---- raw sample transport --------------------------------------------
    // The stored records of [first, first + count) of a numeric column of one
    // segment as Base64 text: the independent records first when asked, then
    // the dependent ones, each part encoded on its own. The range is clipped
    // to the end, and of the provisional samples at the end it reaches at most
    // provisional ones (InvalidIndex when it starts past those).
    ZData::DataError GetRawDataText(uint32_t first, uint32_t count, uint32_t provisional,
                                    bool withIndependent, QByteArray& text) const
    {
        return ZDataSetSampleTransfer::GetRawDataText(*this, first, count, provisional, withIndependent,
                                                      text);
    }
    // Writes such a text back over existing samples and after the last one.
    // The whole text is checked (length, characters, sample states) before
    // anything changes; a range that starts beyond the end is refused, and so
    // is a read-only data set unless force is set.
    ZData::DataError SetRawDataText(uint32_t first, uint32_t count, bool withIndependent,
                                    const QByteArray& text, bool force = false)
    {
        return ZDataSetSampleTransfer::SetRawDataText(*this, first, count, withIndependent, text, force);
    }

    // ---- sample blocks ---------------------------------------------------
    // Block reader flags: write into a read-only data set.
    static constexpr int32_t BlockForce = 0x1;
    // The samples [first, first + count) and, when extraCount is not 0, the
    // samples [extraFirst, extraFirst + extraCount) as one block of bytes: a
    // header (format version, with-independent flag, piece count) and one
    // piece per segment each range crosses (first index, count, byte length,
    // then the raw records of those samples, as the raw-data text holds them
    // before encoding). Numeric columns only; a range
    // past the end is refused with InvalidIndex and the block left empty.
    ZData::DataError SerializeBlock(uint32_t first, uint32_t count, bool withIndependent, QByteArray& block,
                                    uint32_t extraFirst = NoIndex, uint32_t extraCount = 0) const
    {
        return ZDataSetSampleTransfer::SerializeBlock(*this, first, count, withIndependent, block, extraFirst,
                                                      extraCount);
    }
    // Writes a block made by SerializeBlock back at its own indexes. The
    // framing is checked whole (version, flag, lengths) before anything
    // changes (InvalidValue); each piece is then written in order, and a
    // piece that is refused stops the writing with its error.
    ZData::DataError ReadSerializedBlock(const char* bytes, qint64 length, bool withIndependent,
                                         int32_t flags)
    {
        return ZDataSetSampleTransfer::ReadSerializedBlock(*this, bytes, length, withIndependent, flags);
    }

    // ---- transactions ---------------------------------------------------
    int GetTransactionCount() const
    {
        return Reading([this] { return m_editor.GetTransactions().GetCount(); });
    }
    // The newest transaction, null when there is none.
    const ZDataSetTransaction* GetTopTransaction() const
    {
        return Reading([this] { return m_editor.GetTransactions().GetTop(); });
    }
    // Hands every record to the list; the data set keeps none.
    bool TakeTransactions(ZDataSetTransactionList& list);
    // Takes the list's records back and applies them again without recording.
    bool ReplayTransactions(ZDataSetTransactionList& list);
    bool HasDataBeenDeleted() const { return m_editor.HasDataBeenDeleted(); }

    // ---- live collection ------------------------------------------------
    // Follows the stream's new data and its collection frames (one stream at
    // a time, ZDataSetStreamLink); the stream raises them on the GUI thread.
    // A stream destroyed first is let go as it goes.
    void AttachStream(Zuzer::IDataStreamProvider* provider);
    void DetachStream();
    void OnNewData(Zuzer::IDataStreamProvider& sender, Zuzer::ZNewDataEventArgs& args);
    // Time columns only: stream times are moved by -x.
    void SetStreamOffset(double x);
    double GetStreamOffset() const { return m_stream.GetOffset(); }
    ZData::DataError SetStopValue(double x);
    double GetStopValue() const { return m_stream.GetStopValue(); }
    void SetProvisionalStream(bool provisional) { m_stream.SetProvisional(provisional); }
    void SetLive(bool live) { m_live = live; }
    // The two waiting flags of IDataInfo; set and cleared on the GUI thread,
    // read from any thread.
    bool IsRecordingPending() const override { return m_recordingPending.load(std::memory_order_acquire); }
    void SetRecordingPending(bool pending) { m_recordingPending.store(pending, std::memory_order_release); }
    bool IsCalculationPending() const override
    {
        return m_calculationPending.load(std::memory_order_acquire);
    }
    void SetCalculationPending(bool pending)
    {
        m_calculationPending.store(pending, std::memory_order_release);
    }
    void SetGrowing(bool growing) { m_growing = growing; }
    // Keeps only the samples from start - preSpan on, once they have arrived,
    // and counts times from start. Checked again on every stream block.
    void StartAtValue(double start, double preSpan);
    void ProcessPendingStart();
    bool HasPendingStart() const { return m_stream.HasPendingStart(); }
    void AcceptPreviewValues();
    // Timers and independent columns: the computed stores reach value (never
    // past the stop value), growing or shrinking.
    ZData::DataError ExtendDataToValue(const ZDataValue& value, bool provisional, bool force);
    // Starts the samples again as the range [start, end].
    ZData::DataError ResetDataRange(const ZDataValue& start, const ZDataValue& end, bool provisional,
                                    bool force);
    void DiscardPreviewValues()
    {
        Edit(true, false, [&] { return m_editor.DiscardPreview(m_stream); });
    }
    // Sample and hold: the preview sample at index gets the independent value
    // x and repeats the newest dependent reading; earlier preview samples of
    // the receiving segment go. Announced as one Modified range.
    ZData::DataError SetPreviewValue(uint32_t index, const ZDataValue& x)
    {
        return Edit(true, true, [&] { return m_editor.SetPreviewValue(index, x, m_stream); });
    }

    // ---- buffered collection ----------------------------------------------
    // Frames: between Begin and End the receiving segment fills while the
    // completed buffer keeps the frame finished last; Commit ends the double
    // buffering. Begin and End raise CollectionStarted and CollectionEnded.
    void BeginDataCollection();
    void EndDataCollection();
    void CommitCompletedBuffer();
    bool IsCollecting() const { return m_buffers.IsCollecting(); }

    // ---- replay ----------------------------------------------------------
    // Time columns only: shows the samples up to the control's replay time.
    // Replay-time events may come from the replay timer's thread.
    void BeginReplay(ZData::IDataReplayControl* control);
    void EndReplay();
    void OnReplayTimeUpdated(ZData::IDataReplayControl& sender, ZData::ZDataReplayTimeUpdatedEventArgs& args);
    void RefreshVisibleCount()
    {
        Writing([this] { m_replay.Update(m_segments); });
    }
    void ResetReplayTime()
    {
        Writing([this] { m_replay.ResetTime(m_segments); });
    }

    // ---- persistence ------------------------------------------------------
    // The attributes, the symbol and every segment with its stores.
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;
    void SaveAttributes(QDomElement& element);
    void LoadAttributes(const QDomElement& element);
    // Group number and symbol only.
    void SaveShort(QDomElement& element);
    void LoadShort(const QDomElement& element);
    // One "TransactionRecord" child per record, oldest first.
    void SaveTransactions(QDomNode& node);
    void LoadTransactions(const QDomNode& node);

    ZEvent<ZDataSet&, ZData::ZDataChangedEventArgs&> DataSetChanged;
    ZEvent<ZDataSet&, ZData::ZDataChangedEventArgs&> DataCleared;
    ZEvent<ZDataSet&, ZData::ZDataSetDeletedEventArgs&> Deleted;
    ZEvent<ZDataSet&> CollectionStarted;
    ZEvent<ZDataSet&> CollectionEnded;

protected:
    // Limits the visible samples while a replay runs.
    void SetReplayWindow(bool active, uint32_t visibleCount);
    void SetHeldValue(const ZDataValue& value);

    // ZDataSetReads: the owner's number format and the stream's held reading.
    bool FormatSample(const ZDataValue& number, ZStringValue& text) const override
    {
        return m_ownerLink.FormatNumber(number, text);
    }
    ZDataValue GetHeldSample() const override { return m_stream.GetHeldValue(); }

private:
    // Writes raw values for the transported forms.
    friend class ZDataSetSampleTransfer;

    static constexpr int32_t RunGroup = ZDataSetLabel::RunGroup;

    // ---- edits ----------------------------------------------------------
    // Refuses a read-only data set unless force is set, runs the editor's
    // change (run) under the write lock and publishes what it did.
    template <class Run> ZData::DataError Edit(bool force, bool reportFailure, Run run)
    {
        if (m_readOnly && !force)
            return ZData::DataError::DataIsReadOnly;
        // Built in place: a copy of the record read back at once stalls on the
        // stores that just wrote it.
        const ZDataSetEditor::Change change = [&] {
            ZDataSetLock::WriteGuard locker(m_lock);
            return run();
        }();
        return m_announcer.Publish(change, reportFailure);
    }
    // Publish for a change of every sample, announced as sampled in a run
    // that has a sampling mode.
    ZData::DataError PublishInSamplingMode(ZDataSetEditor::Change change);
    ZData::DataError InsertPair(uint32_t index, const ZDataValue& independent, const ZDataValue* dependent,
                                const ZStringValue* text, bool force)
    {
        return Edit(force, true, [&] { return m_editor.InsertPair(index, independent, dependent, text); });
    }
    ZData::DataError ReplacePair(uint32_t index, const ZDataValue& independent, const ZDataValue* dependent,
                                 const ZStringValue* text, bool force)
    {
        return Edit(force, false, [&] { return m_editor.ReplacePair(index, independent, dependent, text); });
    }
    ZData::DataError MarkRange(QUuid& id, uint32_t first, uint32_t last, bool suppressRecord, bool force,
                               bool exclude);
    ZData::DataError SetOffset(double offset, bool suppressRecord, bool dependent);
    // The owner's state flag, announced with changes that carry it.
    bool OwnerState() const { return m_ownerLink.GetState(); }
    // Whether a segment holds the index.
    bool HoldsIndex(uint32_t index) const;
    // Writes decoded raw samples at first, over existing ones and after the last.
    ZData::DataError WriteRawValues(uint32_t first, bool withIndependent,
                                    const QVector<ZDataValue>& independentValues,
                                    const QVector<ZDataValue>& dependentValues)
    {
        return Edit(true, true, [&] {
            return m_editor.WriteRawValues(first, withIndependent, independentValues, dependentValues);
        });
    }

    // ---- segments, replay and persistence ---------------------------------
    // A new receiving segment of the current frame; the caller holds the
    // write lock or is setting the data set up.
    void AddSegment(std::unique_ptr<IDataStorage> dependent, std::unique_ptr<IDataStorage> independent);
    // The caller holds the write lock.
    void UpdateVisibleCountLocked();
    // The time a run parameter holds for the data set's run; none for other groups.
    QDateTime GetRunTime(const QUuid& parameter) const;
    ZDataSetPersistence::Attributes GetSavedAttributes() const;
    // What the stream link hands its stream's events to.
    ZDataSetStreamLink::Handlers StreamHandlers();

    QUuid m_dataSetId;
    uint32_t m_dataGroupNumber = 0;
    int32_t m_dataGroup = 0xFFF;
    ZDataSetOwnerLink m_ownerLink;
    ZDataSetAnnouncer m_announcer{*this, m_ownerLink};
    int32_t m_independentVariableType = 0;
    ZDataSetLabel m_label;
    bool m_readOnly = true;
    bool m_live = false;
    bool m_growing = false;
    std::atomic<bool> m_recordingPending{false};
    std::atomic<bool> m_calculationPending{false};
    std::unique_ptr<ZDataStats> m_statistics;
    QDateTime m_startTime;
    double m_zeroOffsetValue = 0.0;
    double m_fixedRange = 0.0;
    bool m_rawData = false;
    ZDataSetRunParameters m_runParameters{*this};
    ZLiveStreamWriter m_stream;
    ZDataSetStreamLink m_streamLink{StreamHandlers()};
    ZDataSetEditor m_editor{m_segments, m_replay};
    ZDataSetTransactionReplay m_transactionReplay{*this};
};
