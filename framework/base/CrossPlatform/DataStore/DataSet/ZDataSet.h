#pragma once

#include "DataStore/DataSet/IDataEdit.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/IDataRead.h"
#include "DataStore/DataSet/IFullReplayDataReadAccess.h"
#include "DataStore/DataSet/ZDataSegmentList.h"
#include "DataStore/DataSet/ZDataSegmentOwner.h"
#include "DataStore/DataSet/ZDataSetDeletedEventArgs.h"
#include "DataStore/DataSet/ZDataSetDoubleBuffer.h"
#include "DataStore/DataSet/ZDataSetEditor.h"
#include "DataStore/DataSet/ZDataSetLock.h"
#include "DataStore/DataSet/ZDataSetPersistence.h"
#include "DataStore/DataSet/ZDataSetRunParameters.h"
#include "DataStore/DataSet/ZLiveStreamWriter.h"
#include "DataStore/DataSet/ZReplayWindow.h"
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
class IDataSetRecordingOwner;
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
// The data set is the face of its parts: the segment list holds the samples
// and the reads across segments, the editor changes them and keeps the undo
// records, the live stream writer takes stream blocks, the replay window and
// the double buffer limit what readers see, ZDataSetRunParameters answers for
// a run's data set, and ZDataSetPersistence and ZSampleBlockCodec give the
// saved and the transported forms.
class ZDataSet : public ZData::IDataInfo,
                 public ZData::IDataRead,
                 public ZData::IFullReplayDataReadAccess,
                 public ZData::IDataEdit,
                 public ZDataSegmentOwner,
                 public ISavable,
                 public ZEventHandlerHost
{
public:
    // Independent-variable type of a time column.
    static constexpr int32_t TimeVariable = 1;
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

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
    QString GetName() const override;
    void SetName(const QString& name) override;
    void SetStartTime(const QDateTime& time) override { m_startTime = time; }
    QDateTime GetStartTime() const override;
    QDateTime GetStopTime() const override;
    bool IsReadOnly() const override { return m_readOnly; }
    bool IsRunDataSet() const override { return m_dataGroup == RunGroup; }
    ZData::IDataRead* GetDataRead() override { return this; }
    quint32 GetSymbolColor() override;
    void SetSymbol(const ZDataSymbol& symbol) override;
    ZDataSymbol* GetSymbol() override;
    int32_t GetIndependentVariableType() const override { return m_independentVariableType; }
    bool HasUniformIndependentSpacing() const override { return HasUniformSpacing(true); }
    bool IsEditable() const override;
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
    int32_t GetSamplingMode() const override;
    bool IndependentHasOffset() const override { return HasOffset(true); }
    bool DependentHasOffset() const override { return HasOffset(false); }
    double GetIndependentOffset() const override { return GetOffset(true); }
    double GetDependentOffset() const override { return GetOffset(false); }

    // ---- what the owner answers ---------------------------------------------
    // Without owner: null, no match, false and 0.0.
    // The owner's public measurement interface.
    ZData::IDataMeasurement* GetMeasurement() const;
    // The owner's column token (source EUID, type and unit) with this data
    // set's id; without owner the token names no source.
    ZDataToken& GetDataToken(ZDataToken& token) const;
    // Whether the token names the owner's source and this data set.
    bool MatchesToken(const ZDataToken& token) const;
    // The owner's option flag and its value for this data set, passed through.
    bool GetOwnerOption() const;
    double GetOwnerValue() const;
    // Evenly spaced independent values that the owner accepts as a grid for
    // this data set; false without owner.
    bool OwnerAcceptsUniformSpacing() const;
    // The data set follows a live stream and the owner's stream is running.
    bool IsLiveAndOwnerStreaming() const;
    // The data set computes no statistics (the analysis does): InvalidOperation.
    ZData::DataError GetStatistics(ZDataStats&, uint32_t) const { return ZData::DataError::InvalidOperation; }
    // The name pattern of calibration-run data sets, "%1" standing for the
    // group number. Process-wide; the repository keeps it current.
    static void SetCalibrationRunName(const QString& text);
    static QString GetCalibrationRunName();

    // IDataRead, IDataEdit
    ZData::IDataInfo* GetDataInfo() override { return this; }
    uint32_t GetDataCount() const override
    {
        return Reading([this] { return CountSamples(false); });
    }
    uint32_t GetAcceptedDataCount() const override;
    void GetDataCounts(uint32_t& count, uint32_t& accepted) const override;
    ZData::DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const override;
    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override
    {
        return ReadValue(index, value, false, false);
    }
    ZData::DataError GetStringsAtIndex(uint32_t first, uint32_t& count,
                                       QVector<ZStringValue>& values) const override
    {
        return Reading([&] { return m_segments.ReadStrings(first, CountSamples(false), count, values); });
    }
    // Hands visit(index, value) each sample of [first, last] (cut to the data
    // set) as GetStringAtIndex reads it, skipping unreadable ones, under one
    // read lock; stops early when visit answers false. Answers the samples
    // the data set held. visit may read this data set but not change it.
    template <class Visit> uint32_t VisitStringsAtIndices(uint32_t first, uint32_t last, Visit visit) const
    {
        return Reading([&] {
            const uint32_t count = CountSamples(false);
            ZStringValue value;
            for (uint64_t index = first; index <= last && index < count; ++index) {
                if (ReadStringLocked(uint32_t(index), count, value) == ZData::DataError::NoError &&
                    !visit(uint32_t(index), value))
                    break;
            }
            return count;
        });
    }
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override
    {
        return ReadBlock(first, count, values, false, false);
    }
    // GetDataAtIndices straight into caller memory with room for count
    // values; count becomes the number read (0 on an error).
    ZData::DataError ReadDataInto(uint32_t first, uint32_t& count, ZDataValue* destination) const
    {
        return Reading(
            [&] { return m_segments.ReadBlockInto(first, CountSamples(false), count, destination, false); });
    }
    // ReadDataInto split into values and flags words, for a reader that
    // computes with doubles or reads lanes: every flags word read is written,
    // plain true when each is exactly ZDataValue::Real. count becomes the
    // number read (0 on an error).
    ZData::DataError ReadDataSplitInto(uint32_t first, uint32_t& count, double* values, uint32_t* flags,
                                       bool& plain) const
    {
        plain = false;
        return Reading([&] {
            return m_segments.ReadDependentSplitInto(first, CountSamples(false), count, values, flags, plain);
        });
    }
    bool ReadPlainValues(uint32_t first, uint32_t& count, double* values, uint32_t* flags, bool& plain,
                         ZData::DataError& error) const override
    {
        error = ReadDataSplitInto(first, count, values, flags, plain);
        return true;
    }
    ZData::DataError GetStringAtValue(const ZDataValue& x, uint32_t& index,
                                      ZStringValue& value) const override;
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override
    {
        return ReadAtValue(x, index, value, false);
    }
    ZData::DataError GetLastString(ZStringValue& value) const override;
    ZData::DataError GetLastData(ZDataValue& value) const override;
    ZData::DataError GetLastHeldString(ZStringValue& value) const override;
    ZData::DataError GetLastHeldData(ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override
    {
        return ReadValue(index, value, false, true);
    }
    ZData::DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                             QVector<ZDataValue>& values) const override
    {
        return ReadBlock(first, count, values, false, true);
    }
    uint32_t FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const override;
    uint32_t FindIndependentValue(const ZDataValue& x) const override;
    ZData::DataError GetRawIndependentAtIndex(uint32_t index, ZDataValue& value) const override;
    // The dependent store's value at x: a store that models a function (a
    // model's calculated column) answers; stored samples refuse with
    // InvalidOperation.
    ZData::DataError EvaluateAt(const ZDataValue& x, ZDataValue& value) const override;

    // IFullReplayDataReadAccess
    uint32_t GetFullDataCount() const override
    {
        return Reading([this] { return CountSamples(true); });
    }
    ZData::DataError GetFullDataAtIndex(uint32_t index, ZDataValue& value) const override
    {
        return ReadValue(index, value, true, false);
    }
    ZData::DataError GetFullDataAtIndices(uint32_t first, uint32_t& count,
                                          QVector<ZDataValue>& values) const override
    {
        return ReadBlock(first, count, values, true, false);
    }
    ZData::DataError GetFullDataAtValue(const ZDataValue& x, uint32_t& index,
                                        ZDataValue& value) const override
    {
        return ReadAtValue(x, index, value, true);
    }
    ZData::DataError GetFullIndependentAtIndex(uint32_t index, ZDataValue& value) const override
    {
        return ReadValue(index, value, true, true);
    }
    ZData::DataError GetFullIndependentAtIndices(uint32_t first, uint32_t& count,
                                                 QVector<ZDataValue>& values) const override
    {
        return ReadBlock(first, count, values, true, true);
    }
    // The searches of IDataRead without the replay's limit.
    uint32_t FindFullIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const;
    uint32_t FindFullIndependentValue(const ZDataValue& x) const;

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
    int GetSegmentCount() const
    {
        return Reading([this] { return m_segments.GetSize(); });
    }
    // The segment new samples go to, empty or not (null without segments);
    // a model's stores are read through it.
    ZDataSegment* GetReceivingSegment() const
    {
        return Reading([this] { return m_segments.GetReceiving(); });
    }
    // The segments that hold indexes of the absolute range [first, last], in
    // list order (an empty segment holds none).
    QList<ZDataSegment*> SegmentsInRange(uint32_t first, uint32_t last) const
    {
        return Reading([&] { return m_segments.InRange(first, last); });
    }
    // The index of x in a time column: computed from the spacing of an evenly
    // spaced column, else found by binary search; 0xFFFFFFFF for none.
    uint32_t FindIndexOfValue(const ZDataValue& x) const;
    IDataSetContainer* GetOwner() const { return m_owner; }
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
    ZData::DataError AppendPair(const ZDataValue& independent, const ZDataValue& dependent, bool force);
    ZData::DataError AppendPair(const ZDataValue& independent, const ZStringValue& dependent, bool force);
    ZData::DataError AppendBlock(const QVector<ZDataValue>& independent, const QVector<ZDataValue>& dependent,
                                 bool force);
    // AppendBlock from plain memory: count pairs, the independent values from
    // independent on and the dependent ones from dependent on, written into
    // the receiving segment's two stores in one write each under one write
    // lock, and announced as one appended range. For writers of large blocks
    // (a calculated column's rows). A writer that counted the provisional
    // values of its arrays passes the counts in provisional, and the stores
    // take them instead of counting the values again.
    ZData::DataError AppendValueArrays(const ZDataValue* independent, const ZDataValue* dependent,
                                       uint32_t count, bool force,
                                       const ZProvisionalCounts* provisional = nullptr);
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
                                            const QVector<ZDataValue>& dependent, bool force);
    ZData::DataError InsertDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                            const QVector<ZDataValue>& dependent) override
    {
        return InsertDataBlockAtIndex(index, independent, dependent, false);
    }
    // Overwrites from index on (values past the end are appended); without
    // independent values only the dependent ones change. With truncate the
    // samples after the block are deleted.
    ZData::DataError WriteBlock(uint32_t index, const QVector<ZDataValue>& independent,
                                const QVector<ZDataValue>& dependent, bool truncate, bool force);
    ZData::DataError SetDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                         const QVector<ZDataValue>& dependent) override
    {
        return WriteBlock(index, independent, dependent, false, false);
    }
    ZData::DataError SetDependentBlockAtIndex(uint32_t index, const QVector<ZDataValue>& dependent) override
    {
        return WriteBlock(index, QVector<ZDataValue>(), dependent, false, false);
    }
    ZData::DataError ClearDataAtIndex(uint32_t index, bool force);
    ZData::DataError ClearDataAtIndex(uint32_t index) override { return ClearDataAtIndex(index, false); }
    // Empties every sample; announced on DataCleared only.
    ZData::DataError ClearAllData(bool force);
    ZData::DataError ClearAllData() override { return ClearAllData(false); }
    ZData::DataError DeleteDataAtIndex(uint32_t index, bool force);
    ZData::DataError DeleteDataAtIndex(uint32_t index) override { return DeleteDataAtIndex(index, false); }
    // Empties the samples of [first, last] in chunks; Modified, or Deleted when
    // the stores dropped the emptied tail.
    ZData::DataError ClearDataRange(uint32_t first, uint32_t last, bool force = false);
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
                                      bool suppressRecord, bool force = false);
    // Undoes the newest transaction when it is the deletion id.
    ZData::DataError RecoverDeletedDataBlock(const QUuid& id) override;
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
                                    bool withIndependent, QByteArray& text) const;
    // Writes such a text back over existing samples and after the last one.
    // The whole text is checked (length, characters, sample states) before
    // anything changes; a range that starts beyond the end is refused, and so
    // is a read-only data set unless force is set.
    ZData::DataError SetRawDataText(uint32_t first, uint32_t count, bool withIndependent,
                                    const QByteArray& text, bool force = false);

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
                                    uint32_t extraFirst = NoIndex, uint32_t extraCount = 0) const;
    // Writes a block made by SerializeBlock back at its own indexes. The
    // framing is checked whole (version, flag, lengths) before anything
    // changes (InvalidValue); each piece is then written in order, and a
    // piece that is refused stops the writing with its error.
    ZData::DataError ReadSerializedBlock(const char* bytes, qint64 length, bool withIndependent,
                                         int32_t flags);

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
    // a time); the stream raises them on the GUI thread. A stream destroyed
    // first is let go as it goes.
    void AttachStream(Zuzer::IDataStreamProvider* provider);
    void DetachStream();
    void OnNewData(Zuzer::IDataStreamProvider& sender, Zuzer::ZNewDataEventArgs& args);
    void OnStreamDestroying(Zuzer::IDataStreamProvider& stream);
    // A collection frame of the stream begins or ends.
    void OnCollectionBegin(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs&) { BeginDataCollection(); }
    void OnCollectionEnd(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs&) { EndDataCollection(); }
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
    void DiscardPreviewValues();
    // Sample and hold: the preview sample at index gets the independent value
    // x and repeats the newest dependent reading; earlier preview samples of
    // the receiving segment go. Announced as one Modified range.
    ZData::DataError SetPreviewValue(uint32_t index, const ZDataValue& x);

    // ---- buffered collection ----------------------------------------------
    // Frames: between Begin and End the receiving segment fills while the
    // completed buffer keeps the frame finished last; Commit ends the double
    // buffering. Begin and End raise CollectionStarted and CollectionEnded.
    void BeginDataCollection();
    void EndDataCollection();
    void CommitCompletedBuffer();
    bool IsCollecting() const { return m_buffers.IsCollecting(); }
    // Reads of the completed buffer, limited to the visible samples during a replay.
    uint32_t CompletedBufferCount() const
    {
        return Reading([this] { return m_buffers.GetCount(m_segments, m_replay); });
    }
    ZData::DataError CompletedBufferValue(uint32_t index, ZDataValue& value) const
    {
        return ReadCompleted(index, value, false);
    }
    ZData::DataError CompletedBufferValues(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const
    {
        return ReadCompletedBlock(first, count, values, false);
    }
    ZData::DataError CompletedBufferIndependentValue(uint32_t index, ZDataValue& value) const
    {
        return ReadCompleted(index, value, true);
    }
    ZData::DataError CompletedBufferIndependentValues(uint32_t first, uint32_t& count,
                                                      QVector<ZDataValue>& values) const
    {
        return ReadCompletedBlock(first, count, values, true);
    }
    ZData::DataError CompletedBufferLastValue(ZDataValue& value) const
    {
        return Reading([&] { return m_buffers.ReadLastValue(m_segments, m_replay, value); });
    }
    // The dependent value of the completed buffer at the independent value x.
    ZData::DataError CompletedBufferValueAt(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
    {
        return Reading([&] { return m_buffers.ReadValueAt(m_segments, m_replay, x, index, value); });
    }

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

private:
    // Reads the segments under the lock it holds.
    friend class ZDataSetReadView;
    // Reads the segments and writes raw values for the transported forms.
    friend class ZDataSetSampleTransfer;

    static constexpr int32_t RunGroup = 1;

    // Runs read under the read lock (write under the write lock) and gives
    // back its answer.
    template <class Read> auto Reading(Read read) const -> decltype(read())
    {
        ZDataSetLock::ReadGuard locker(m_lock);
        return read();
    }
    template <class Write> auto Writing(Write write) -> decltype(write())
    {
        ZDataSetLock::WriteGuard locker(m_lock);
        return write();
    }

    // ---- edits ----------------------------------------------------------
    // Refuses a read-only data set unless force is set, runs the editor's
    // change (run) under the write lock and publishes what it did.
    template <class Run> ZData::DataError Edit(bool force, bool reportFailure, Run run);
    // Reports a failed store growth to the owner when asked, and announces
    // the change unless it failed or has nothing to announce.
    ZData::DataError Publish(const ZDataSetEditor::Change& change, bool reportFailure);
    // Publish for a change of every sample, announced as sampled in a run
    // that has a sampling mode.
    ZData::DataError PublishInSamplingMode(ZDataSetEditor::Change change);
    ZData::DataError InsertPair(uint32_t index, const ZDataValue& independent, const ZDataValue* dependent,
                                const ZStringValue* text, bool force);
    ZData::DataError ReplacePair(uint32_t index, const ZDataValue& independent, const ZDataValue* dependent,
                                 const ZStringValue* text, bool force);
    ZData::DataError MarkRange(QUuid& id, uint32_t first, uint32_t last, bool suppressRecord, bool force,
                               bool exclude);
    ZData::DataError SetOffset(double offset, bool suppressRecord, bool dependent);
    // Whether a segment holds the index.
    bool HoldsIndex(uint32_t index) const;
    // Writes decoded raw samples at first, over existing ones and after the last.
    ZData::DataError WriteRawValues(uint32_t first, bool withIndependent,
                                    const QVector<ZDataValue>& independentValues,
                                    const QVector<ZDataValue>& dependentValues);

    // ---- announcements --------------------------------------------------
    bool OwnerState() const;
    bool HasChangeListeners() const
    {
        return DataSetChanged.GetHandlerCount() != 0 || DataChanged.GetHandlerCount() != 0;
    }
    void Announce(uint32_t first, uint32_t last, ZData::DataChangeType kind, bool sampled = false,
                  bool dependentOnly = false, bool replay = false, bool ownerFlag = false,
                  bool reset = false);
    void ReportStorageFailure(ZData::DataError error);
    // Tells the owner, once, that the stop value has been reached.
    void TellStopReached(bool reached);

    // ---- reads (each takes the read lock) ---------------------------------
    uint32_t SearchIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist, bool full) const;
    // The samples readers see (all when full, else the visible ones). The
    // caller holds the lock.
    uint32_t CountSamples(bool full) const;
    // GetStringAtIndex for a caller that holds the lock and counted the samples.
    ZData::DataError ReadStringLocked(uint32_t index, uint32_t count, ZStringValue& value) const;
    ZData::DataError ReadValue(uint32_t index, ZDataValue& value, bool full, bool independent) const
    {
        // Without a replay every sample is visible: the segment that holds
        // the index is all there is to find. A value in a numeric store is
        // read under a leaf read (nothing but the store's memory is touched
        // while it is held); the rest, which may reach stores that read
        // elsewhere, under a full read.
        {
            ZDataSetLock::LeafReadGuard locker(m_lock);
            uint32_t offset = 0;
            const ZDataCache* store = full || !m_replay.IsActive()
                                          ? m_segments.FindNumericStore(index, independent, offset)
                                          : nullptr;
            if (store)
                return store->ReadValue(offset, value);
        }
        ZDataSetLock::ReadGuard locker(m_lock);
        if (full || !m_replay.IsActive())
            return m_segments.ReadValueAnywhere(index, value, independent);
        return m_segments.ReadValue(index, CountSamples(false), value, independent);
    }
    ZData::DataError ReadBlock(uint32_t first, uint32_t& count, QVector<ZDataValue>& values, bool full,
                               bool independent) const
    {
        return Reading(
            [&] { return m_segments.ReadBlock(first, CountSamples(full), count, values, independent); });
    }
    ZData::DataError ReadAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value, bool full) const
    {
        return Reading([&] { return m_segments.ReadAtValue(x, CountSamples(full), index, value); });
    }
    ZData::DataError ReadCompleted(uint32_t index, ZDataValue& value, bool independent) const
    {
        return Reading([&] { return m_buffers.ReadValue(m_segments, m_replay, index, value, independent); });
    }
    ZData::DataError ReadCompletedBlock(uint32_t first, uint32_t& count, QVector<ZDataValue>& values,
                                        bool independent) const
    {
        return Reading(
            [&] { return m_buffers.ReadValues(m_segments, m_replay, first, count, values, independent); });
    }
    bool HasUniformSpacing(bool independent) const
    {
        return Reading([&] { return m_segments.HasUniformSpacing(independent); });
    }
    double GetSpacing(bool independent) const
    {
        return Reading([&] { return m_segments.GetSpacing(independent); });
    }
    // Whether a segment holds an excluded (or an included) sample in [first, last].
    bool HasMarkedDataIn(uint32_t first, uint32_t last, bool excluded) const
    {
        return Reading([&] { return m_segments.HasMarkedDataIn(first, last, excluded); });
    }
    // The first segment's offset of one column.
    bool HasOffset(bool independent) const;
    double GetOffset(bool independent) const;

    // ---- segments, replay and persistence ---------------------------------
    // A new receiving segment of the current frame; the caller holds the
    // write lock or is setting the data set up.
    void AddSegment(std::unique_ptr<IDataStorage> dependent, std::unique_ptr<IDataStorage> independent);
    // The caller holds the write lock.
    void UpdateVisibleCountLocked();
    // The time a run parameter holds for the data set's run; none for other groups.
    QDateTime GetRunTime(const QUuid& parameter) const;
    ZDataSetPersistence::Attributes GetSavedAttributes() const;

    QUuid m_dataSetId;
    uint32_t m_dataGroupNumber = 0;
    int32_t m_dataGroup = 0xFFF;
    IDataSetContainer* m_owner = nullptr;
    // The owner's recording side, when it has one.
    IDataSetRecordingOwner* m_recordingOwner = nullptr;
    int32_t m_independentVariableType = 0;
    QString m_name;
    bool m_readOnly = true;
    bool m_live = false;
    bool m_growing = false;
    std::atomic<bool> m_recordingPending{false};
    std::atomic<bool> m_calculationPending{false};
    std::unique_ptr<ZDataSymbol> m_symbol;
    // Cleared by the destructor: a subscriber may delete the data set (its
    // column purged) while a change is being announced.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<ZDataStats> m_statistics;
    // In the data set itself: every read takes it, one pointer less to follow.
    mutable ZDataSetLock m_lock;
    QDateTime m_startTime;
    double m_zeroOffsetValue = 0.0;
    double m_fixedRange = 0.0;
    bool m_rawData = false;
    Zuzer::IDataStreamProvider* m_streamProvider = nullptr;
    bool m_stopNotified = false;
    ZDataSetRunParameters m_runParameters{*this};
    ZDataSegmentList m_segments;
    ZReplayWindow m_replay;
    ZDataSetDoubleBuffer m_buffers;
    ZLiveStreamWriter m_stream;
    ZDataSetEditor m_editor{m_segments, m_replay};
};
