#pragma once

#include "DataAdapters/ZDataAdapter.h"
#include "DataBundles/ZInputAlignedCaches.h"
#include "DataBundles/ZInputEdits.h"
#include "DataBundles/ZInputErrors.h"
#include "DataBundles/ZInputRanges.h"
#include "DataBundles/ZInputStatisticsLink.h"
#include "DataBundles/ZInputWindow.h"
#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

#include <QReadWriteLock>
#include <QUuid>
#include <QVector>

#include <atomic>
#include <memory>
#include <vector>

class IInputOwner;
class ZDataBundle;
class ZDataStatsResult;
class ZDataSymbol;
class ZInputStatistics;
class ZReferenceCache;
class ZUnitConverterAdapter;

namespace ZData {
class IDataMeasurement;
class IDataSource;
class ISingleValueDataSource;
class ZDataSetAddedEventArgs;
class ZDataSetDeletedEventArgs;
class ZDataSourceDeletedEventArgs;
class ZDataSourceTypeChangingArgs;
class IUserEnteredDataColumn;
class ZUserEnteredDataTypeChangedEventArgs;
class ZErrorChangedEventArgs;
class ZIndependentVariableTypeChangedEventArgs;
class ZNumberFormatterChangedEventArgs;
class ZUnitChangedEventArgs;
} // namespace ZData

// One column of a data bundle: the bottom link of an adapter chain (type 1004,
// the largest rank). It binds itself to a data source of the repository (a
// data set of a measurement through the data-set adapter the measurement
// makes, or a single-value source through its constant adapter), owns and
// deletes every adapter above it, turns the source's events into calls on its
// owner, formats values as text, keeps the column's error-bar settings and the
// caches the bundle's alignment fills: a window of source values, a read and a
// work reference cache and a write cache that batches appends to the work
// cache. The caches are guarded by a recursive read-write lock; reads
// forwarded up the chain are made without it. GUI thread, except the reads.
class ZDataInput : public ZDataAdapter
{
    // Each collaborator does one job of the input over the input's own state.
    friend class ZInputAlignedCaches;
    friend class ZInputErrors;
    friend class ZInputStatisticsLink;
    friend class ZInputWindow;
    friend class ZInputEdits;

public:
    static constexpr int AdapterType = 1004;
    static constexpr uint32_t InputRank = 2147483647u;
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;
    static constexpr int WindowSize = 10000;
    static constexpr int WindowLead = 100;
    static constexpr int WriteCacheBatch = 10000;
    // Tracking modes: stay on the bound data set, follow new ones, stay,
    // follow the latest.
    enum TrackingMode
    {
        StayOnDataSet = 0,
        FollowNewDataSets = 1,
        Stay = 2,
        FollowLatest = 3
    };
    // Value-attribute bits of the aligned cache's records.
    static constexpr uint32_t InterpolatedBit = 0x100;
    static constexpr uint32_t ReferenceBit = 0x200;
    static constexpr uint32_t PreviewBit = 0x400;

    explicit ZDataInput(IInputOwner* owner);
    // Deletes the error inputs and every adapter above this one.
    ~ZDataInput() override;

    // ---- the chain ----
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;
    bool IsRemovable() const override { return false; }
    // Also puts a copy of a copyable adapter above each error input.
    void AddUpstreamAdapter(ZDataAdapter* adapter) override;
    void AddDownstreamAdapter(ZDataAdapter*) override {}
    void RemoveFromChain() override {}
    // Points the reference caches at the new upstream.
    void SetUpstreamAdapter(ZDataAdapter* adapter) override;
    void RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args) override;
    void RaiseDataCollectionStarted(ZData::IDataRead& sender) override;
    void RaiseDataCollectionEnded(ZData::IDataRead& sender) override;
    // Takes the adapter of the type out and deletes it; false when there is none.
    bool RemoveAdapterOfType(int type);
    ZUnitConverterAdapter* GetUnitConverter() const;

    // ---- binding ----
    IInputOwner* GetOwner() const { return m_owner; }
    // The lock every change of the chain holds; readers on other threads
    // hold it for reading. Null without an owner.
    QReadWriteLock* ChainLock() const;
    int GetInputIndex() const { return m_inputIndex; }
    void SetInputIndex(int index) { m_inputIndex = index; }
    // Binds the input to the source and, for a measurement, to its data set of
    // the id (a null id: none yet). A null source unbinds it. Keeping the
    // adapters leaves the ones below the source adapter in place.
    void SetDataSource(ZData::IDataSource* source, const QUuid& dataSetId, bool keepAdapters = false);
    // Takes the source adapter out and deletes it, with the data set and caches.
    void DetachSourceAdapter();
    // Forgets the source; without keepAdapters every adapter above goes too.
    void DisconnectSource(bool keepAdapters);
    ZData::IDataSource* GetDataSource() const { return m_source; }
    ZData::IDataMeasurement* GetMeasurement() const { return m_measurement; }
    ZData::IDataInfo* GetDataSet() const { return m_dataSet; }
    // The data set asked for and not found yet, which the bundle comes back to.
    const QUuid& GetRememberedDataSetId() const { return m_rememberedId; }
    int GetTrackingMode() const { return m_trackingMode; }
    void SetTrackingMode(int mode) { m_trackingMode = mode; }
    // The hold flag its bundle gives it (the bundle's Hold).
    bool IsHeld() const { return m_held; }
    void SetHeld(bool held) { m_held = held; }
    // Whether the bundle's owner registered the input as one it reads
    // (the many-input bundle's RegisterInput).
    bool IsRegistered() const { return m_registered; }
    void SetRegistered(bool registered) { m_registered = registered; }
    // Freezing takes the source adapter out and holds the data set without
    // it, so that nothing is read through the chain, and drops the
    // statistics object. A frozen input bound meanwhile holds the data set
    // asked for the same way. Thawing binds that data set through a new
    // source adapter and makes the statistics object again as it was asked
    // for.
    void SetFrozen(bool frozen);
    bool IsFrozen() const { return m_frozen; }
    bool IsBurstComplete() const { return m_burstComplete; }
    bool HasDataSetSource() const;
    // The view the data-set adapter reads through (0 live, 1 completed
    // buffer, 2 every sample); a change resets the caches.
    void SetDataSetAccessMode(int mode);
    bool IsSourceReady() const;
    // The regular sample period of the data set (its uniform independent
    // spacing); 0 without a data set or a regular period.
    double GetSamplePeriod() const;
    // The data set's symbol, or a single-value source's; false without
    // either (symbol untouched).
    bool GetDataSymbol(ZDataSymbol& symbol) const;
    // Whether a frame adapter (1011) is in the chain, and the frame's first
    // index, count and origin; -1, 0 and 0.0 without a frame adapter or
    // while either end of the frame is unknown.
    bool HasFrameAdapter() const;
    void GetFrameRange(int& first, int& count, double& origin) const;
    // EUID, data-set id, source type and the unit the input shows.
    ZDataToken GetToken() const;
    ZData::UnitType GetUnit() const;
    bool IsTimeDataSet() const;
    // Whether the measurement reports time as the kind of the column's
    // independent values (GetIndependentKind answers 1); false without a
    // measurement. A hand-sampled run reports another kind.
    bool IsIndependentKindTime() const;
    // The kind of the column's independent values as its measurement reports
    // it for the bound data set (without one, for its data sets in general),
    // with the EUID of the column that holds them when another one does (else
    // null): 2 for a single value, 0 without a source.
    int GetIndependentKind(QUuid& independentSource) const;
    // A null id matches an unbound input, the repository's placeholder any
    // bound input, else the source's EUID.
    bool MatchesSource(const QUuid& euid) const;

    // ---- reads ----
    ZData::IDataInfo* GetDataInfo() override { return m_dataSet; }
    uint32_t GetDataCount() const override;
    uint32_t GetAcceptedDataCount() const override;
    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    // GetDataAtIndices split into values and flags words, for an input that
    // reads its data set's live samples with no adapter in between: the
    // data set's ReadDataSplitInto. False, reading nothing, for any other
    // input (a read cache, adapters, another view), which the caller then
    // reads through GetDataAtIndices. Any thread.
    bool ReadPlainValues(uint32_t first, uint32_t& count, double* values, uint32_t* flags, bool& plain,
                         ZData::DataError& error) const override;
    ZData::DataError GetLastData(ZDataValue& value) const override;
    // InvalidOperation while a read cache exists.
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override;
    ZData::DataError GetStringAtValue(const ZDataValue& x, uint32_t& index,
                                      ZStringValue& value) const override;
    // Numeric columns are formatted with the input's number formatter.
    ZData::DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const override;
    ZData::DataError GetLastString(ZStringValue& value) const override;

    // ---- window reads (alignment, interpolation; ZInputWindow) ----
    // Window mode: reads of the source go through a window of WindowSize
    // values that starts WindowLead before the index asked for.
    void SetWindowMode(bool on) { m_window->SetWindowMode(on); }
    bool IsWindowMode() const { return m_window->m_windowMode; }
    ZData::DataError ReadWindowValue(uint32_t index, ZDataValue& value)
    {
        return m_window->ReadWindowValue(index, value);
    }
    ZData::DataError ReadWindowIndependent(uint32_t index, ZDataValue& value)
    {
        return m_window->ReadWindowIndependent(index, value);
    }
    // The first independent value not below x, its index and dependent value.
    ZData::DataError FindWindowValue(const ZDataValue& x, uint32_t& index, ZDataValue& value)
    {
        return m_window->FindWindowValue(x, index, value);
    }
    // The window's first index; NoIndex when empty.
    uint32_t GetWindowFirst() const { return m_window->m_windowFirst; }

    // ---- aligned caches (ZInputAlignedCaches) ----
    // Creates the read cache (and a separate work cache when asked) over the upstream.
    void CreateAlignedCaches(bool separate) { m_alignedCaches->CreateAlignedCaches(separate); }
    void SwapAlignedCaches() { m_alignedCaches->SwapAlignedCaches(); }
    void DropWorkCache() { m_alignedCaches->DropWorkCache(); }
    void DeleteAlignedCaches() { m_alignedCaches->DeleteAlignedCaches(); }
    bool HasReadCache() const { return m_readCache != nullptr; }
    // Keeps the entries up to lastKept (-1 none; -2 all).
    ZData::DataError TruncateAlignedCache(uint32_t lastKept)
    {
        return m_alignedCaches->TruncateAlignedCache(lastKept);
    }
    void ClearAlignedCache() { m_alignedCaches->ClearAlignedCache(); }
    // Queues a value for the work cache, flushing a full batch first.
    ZData::DataError AppendToWriteCache(const ZDataValue& value)
    {
        return m_alignedCaches->AppendToWriteCache(value);
    }
    // Queues a reference to the source's value at the index, or the value
    // itself when it was interpolated or there is no source index.
    ZData::DataError AppendAlignedValue(const ZDataValue& value, uint32_t sourceIndex)
    {
        return m_alignedCaches->AppendAlignedValue(value, sourceIndex);
    }
    // The record AppendAlignedValue queues for the value.
    static ZDataValue MakeAlignedRecord(const ZDataValue& value, uint32_t sourceIndex)
    {
        return ZInputAlignedCaches::MakeAlignedRecord(value, sourceIndex);
    }
    // Queues the records (made by MakeAlignedRecord) and flushes, under one
    // lock: FlushWriteCache's answer.
    ZData::DataError AppendAlignedRecords(const QVector<ZDataValue>& records)
    {
        return m_alignedCaches->AppendAlignedRecords(records);
    }
    // Appends the write cache to the work cache. On failure the values stay
    // queued and the error is answered (and logged once until the caches are
    // cleared).
    ZData::DataError FlushWriteCache() { return m_alignedCaches->FlushWriteCache(); }
    int GetWriteCacheCount() const { return m_alignedCaches->m_writeCache.size(); }
    void ResetCaches() { m_alignedCaches->ResetCaches(); }
    uint32_t GetAlignedCount() const { return m_alignedCaches->GetAlignedCount(); }
    uint32_t MapToAlignedIndex(uint32_t index, bool forward) const
    {
        return m_alignedCaches->MapToAlignedIndex(index, forward);
    }
    uint32_t FindAlignedIndex(double sourceIndex) const
    {
        return m_alignedCaches->FindAlignedIndex(sourceIndex);
    }

    // ---- the bundle's preview planning ----
    // The type code of the input's preview adapter; 0 without one.
    int GetPreviewType() const { return m_previewType; }
    void SetPreviewType(int type) { m_previewType = type; }
    // Set when a change of the column carries the reset mark: the change's
    // alignment step removes the preview; planning or removal clears it.
    bool IsPreviewRemovalPending() const { return m_previewRemovalPending; }
    void SetPreviewRemovalPending(bool pending) { m_previewRemovalPending = pending; }

    // ---- the bundle alignment's own fields ----
    bool GetNeedsAlignment() const { return m_needsAlignment; }
    void SetNeedsAlignment(bool needs) { m_needsAlignment = needs; }
    // Where the last search by time stopped; NoIndex when none.
    uint32_t GetSearchIndex() const { return m_searchIndex; }
    void SetSearchIndex(uint32_t index) { m_searchIndex = index; }
    // The last row the input shows; NoIndex when none.
    uint32_t GetAlignedLastIndex() const { return m_alignedCaches->GetAlignedLastIndex(); }
    void SetAlignedLastIndex(uint32_t index) { m_alignedCaches->SetAlignedLastIndex(index); }
    // The count of the column above the input, whatever its caches hold.
    uint32_t GetSourceCount() const { return m_alignedCaches->GetSourceCount(); }

    // ---- edits: checked, then forwarded (ZInputEdits) ----
    ZData::DataError SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                    const ZStringValue& dependent) override
    {
        return m_edits->SetDataAtIndex(index, independent, dependent);
    }
    ZData::DataError SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                    const ZDataValue& dependent) override
    {
        return m_edits->SetDataAtIndex(index, independent, dependent);
    }
    ZData::DataError InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                       const ZStringValue& dependent) override
    {
        return m_edits->InsertDataAtIndex(index, independent, dependent);
    }
    ZData::DataError InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                       const ZDataValue& dependent) override
    {
        return m_edits->InsertDataAtIndex(index, independent, dependent);
    }
    ZData::DataError ClearDataRangeAtIndex(uint32_t first, uint32_t last) override
    {
        return m_edits->ClearDataRangeAtIndex(first, last);
    }
    ZData::DataError DeleteDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last, bool record) override
    {
        return m_edits->DeleteDataRangeAtIndex(id, first, last, record);
    }
    ZData::DataError RecoverDeletedDataBlock(const QUuid& id) override
    {
        return m_edits->RecoverDeletedDataBlock(id);
    }
    ZData::DataError RevertTransaction(const QUuid& id) override { return m_edits->RevertTransaction(id); }
    ZData::DataError ExcludeData(QUuid& id, uint32_t first, uint32_t last)
    {
        return m_edits->ExcludeData(id, first, last);
    }
    ZData::DataError IncludeData(QUuid& id, uint32_t first, uint32_t last)
    {
        return m_edits->IncludeData(id, first, last);
    }

    // ---- ranges ----
    // The source's display range through the chain's transforms; 0 when filled.
    ZData::DataError GetSourceRange(ZDataValue& minimum, ZDataValue& maximum) const
    {
        return m_ranges->GetSourceRange(minimum, maximum);
    }
    ZData::DataError GetMeasurementRange(ZDataValue& minimum, ZDataValue& maximum) const
    {
        return m_ranges->GetMeasurementRange(minimum, maximum);
    }
    // Whether the data set's fixed range reaches the input: the data set
    // has one and every adapter above keeps the source's range.
    bool UsesSourceRange() const { return m_ranges->UsesSourceRange(); }
    // That range in the input's unit; 0 when it is not used.
    double GetSourceRangeValue() const { return m_ranges->GetSourceRangeValue(); }
    // From the statistics (ZInputStatisticsLink): their Min and Max when
    // both are valid numbers; ValueNotFound with the flag set otherwise.
    ZData::DataError GetDataRange(ZDataValue& minimum, ZDataValue& maximum, bool& noStatistics) const
    {
        return m_statisticsLink->GetDataRange(minimum, maximum, noStatistics);
    }
    void ToInputUnits(ZDataValue& value) const;
    void FromInputUnits(ZDataValue& value) const;

    // ---- statistics (ZInputStatisticsLink) ----
    // Makes the statistics object when missing and binds it to this input and
    // the partner column (the abscissae of the area; may be null). A frozen
    // input notes the request and makes the object when it thaws; so do the
    // next two.
    void StartStatistics(ZDataInput* partner) { m_statisticsLink->StartStatistics(partner); }
    // The bundle whose selections and events the statistics follow; makes the
    // object when missing.
    void SetStatisticsBundle(ZDataBundle* bundle) { m_statisticsLink->SetStatisticsBundle(bundle); }
    void SetStatisticsDisabled(bool disabled) { m_statisticsLink->SetStatisticsDisabled(disabled); }
    // The rest do nothing without a statistics object.
    void SetIncludePreviewValues(bool include) { m_statisticsLink->SetIncludePreviewValues(include); }
    void CancelStatistics() { m_statisticsLink->CancelStatistics(); }
    void DeleteStatisticsWorker() { m_statisticsLink->DeleteStatisticsWorker(); }
    // A full pass labelled with the source's name.
    void RecalculateStatistics() { m_statisticsLink->RecalculateStatistics(); }
    // Stops the worker and deletes the object; the input asks for none again.
    void DeleteStatistics() { m_statisticsLink->DeleteStatistics(); }
    ZInputStatistics* GetStatistics() const { return m_statistics.get(); }
    // The statistics with the input's marks: for a data set, a single-value
    // source, or the count of an index column; false (result untouched)
    // otherwise.
    bool GetStatsResult(ZDataStatsResult& result) const { return m_statisticsLink->GetStatsResult(result); }
    // Hands the current result to the owner as a finished pass would; an
    // input without statistics starts them (unless frozen) and a full pass.
    void PublishStatistics() { m_statisticsLink->PublishStatistics(); }

    // ---- error bars (which: 0 upper, 1 lower; ZInputErrors) ----
    int GetAccuracyType() const { return m_errors->m_accuracyType; }
    void SetAccuracyType(int type) { m_errors->SetAccuracyType(type); }
    double GetAccuracy(int which) const { return m_errors->GetAccuracy(which); }
    void SetAccuracy(int which, double value) { m_errors->SetAccuracy(which, value); }
    bool GetShowErrors() const { return m_errors->m_showErrors; }
    void SetShowErrors(bool show) { m_errors->SetShowErrors(show); }
    bool IsUsingGlobalDefaultAccuracy() const { return m_errors->m_usingGlobalDefaultAccuracy; }
    void SetUsingGlobalDefaultAccuracy(bool on) { m_errors->m_usingGlobalDefaultAccuracy = on; }
    ZDataToken GetErrorToken(int which) const
    {
        return which == 1 ? m_errors->m_minErrorToken : m_errors->m_maxErrorToken;
    }
    // Binds the error column of the bound: the source of the token's EUID
    // (found through the resolver) and its data set.
    void SetErrorToken(const ZDataToken& token, int which, ZData::IDataSource* source)
    {
        m_errors->SetErrorToken(token, which, source);
    }
    ZDataInput* GetErrorInput(int which) const { return m_errors->GetErrorInput(which); }
    // The error of the value at the index, never negative; NaN when it cannot be read.
    double GetErrorAt(uint32_t index, int which) const { return m_errors->GetErrorAt(index, which); }
    // Copies the error settings of the source (type, values, error tokens),
    // makes the error inputs of the tokens, binds them when the type takes
    // its errors from columns (3) and marks the input as using the source's
    // settings; the owner hears the change with input index 0.
    void UseSourceDefaultAccuracy() { m_errors->UseSourceDefaultAccuracy(); }
    // The same without making error inputs (a bound one is rebound).
    void RefreshErrorOptionsFromSource() { m_errors->RefreshErrorOptionsFromSource(); }
    // The source's accuracy of the type (which: 0 maximum, 1 minimum), its
    // accuracy type and its error token; 0, the input's own type and the
    // null token without a source.
    double GetSourceAccuracy(int type, int which) const { return m_errors->GetSourceAccuracy(type, which); }
    int GetSourceAccuracyType() const { return m_errors->GetSourceAccuracyType(); }
    ZDataToken GetSourceErrorToken(int which) const { return m_errors->GetSourceErrorToken(which); }
    ZNumberFormatter GetErrorNumberFormatter(int which) const { return m_errors->GetErrorNumberFormatter(which); }
    void SetErrorNumberFormatter(const ZNumberFormatter& formatter) { m_errors->SetErrorNumberFormatter(formatter); }

    // ---- number format ----
    const ZNumberFormatter& GetNumberFormatter() const { return m_formatter; }
    bool IsUsingDefaultNumberFormat() const { return m_usingDefaultFormat; }
    void SetNumberFormatter(const ZNumberFormatter& formatter, bool usingDefault);
    void ResetNumberFormatter();

private:
    void Subscribe();
    void Unsubscribe();
    void RemoveAllUpstreamAdapters();

    void OnDataSetAdded(ZData::IDataMeasurement& sender, ZData::ZDataSetAddedEventArgs& args);
    void OnDataSetDeleted(ZData::IDataMeasurement& sender, ZData::ZDataSetDeletedEventArgs& args);
    void OnSourceDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args);
    void OnTypeChanging(ZData::IDataSource& sender, ZData::ZDataSourceTypeChangingArgs& args);
    void OnUserDataTypeChanged(ZData::IUserEnteredDataColumn& sender,
                               ZData::ZUserEnteredDataTypeChangedEventArgs& args);
    void OnUnitChanged(ZData::IDataSource& sender, ZData::ZUnitChangedEventArgs& args);
    void OnNumberFormatterChanged(ZData::IDataSource& sender, ZData::ZNumberFormatterChangedEventArgs& args);
    void OnErrorChanged(ZData::IDataSource& sender, ZData::ZErrorChangedEventArgs& args);
    void OnIndependentTypeChanged(ZData::IDataMeasurement& sender,
                                  ZData::ZIndependentVariableTypeChangedEventArgs& args);
    // Tells the owner's independent columns that the column this input reads
    // changed from the old token (see SetDataSource).
    void TellGenericTokenSources(const std::vector<ZData::IDataSource*>& sources, const ZDataToken& oldToken,
                                 bool sourceChanged);
    // SetDataSource without telling those columns.
    void BindSource(ZData::IDataSource* source, const QUuid& dataSetId, bool keepAdapters);

    IInputOwner* m_owner;
    int m_inputIndex = -1;
    ZData::IDataSource* m_source = nullptr;
    ZData::IDataMeasurement* m_measurement = nullptr;
    ZData::IDataInfo* m_dataSet = nullptr;
    QUuid m_rememberedId;
    int m_trackingMode = FollowLatest;
    bool m_held = false;
    bool m_registered = false;
    bool m_frozen = false;
    // The data set a frozen input binds again when it thaws.
    QUuid m_frozenDataSetId;
    bool m_burstComplete = true;

    ZNumberFormatter m_formatter;
    bool m_usingDefaultFormat = true;

    std::unique_ptr<ZDataInput> m_minErrorInput;
    std::unique_ptr<ZDataInput> m_maxErrorInput;

    mutable QReadWriteLock m_lock{QReadWriteLock::Recursive};
    std::unique_ptr<ZReferenceCache> m_readCache;
    // Whether m_readCache is set, written under m_lock after each change of
    // it: the reads of the count and of plain blocks (many per calculated
    // block) look here first and take m_lock only when there is a cache to
    // read, instead of a recursive lock each just to find none.
    std::atomic<bool> m_readCacheHeld{false};
    std::unique_ptr<ZReferenceCache> m_separateWorkCache;
    bool m_needsAlignment = false;
    int m_previewType = 0;
    bool m_previewRemovalPending = false;
    uint32_t m_searchIndex = NoIndex;
    std::unique_ptr<ZInputStatistics> m_statistics;
    // The input's collaborators, each doing one of its jobs over the state
    // above: made before the constructor's body, gone before the members
    // above (the destructor's body still has them).
    std::unique_ptr<ZInputAlignedCaches> m_alignedCaches = std::make_unique<ZInputAlignedCaches>(*this);
    std::unique_ptr<ZInputErrors> m_errors = std::make_unique<ZInputErrors>(*this);
    std::unique_ptr<ZInputStatisticsLink> m_statisticsLink = std::make_unique<ZInputStatisticsLink>(*this);
    std::unique_ptr<ZInputWindow> m_window = std::make_unique<ZInputWindow>(*this);
    std::unique_ptr<ZInputEdits> m_edits = std::make_unique<ZInputEdits>(*this);
    std::unique_ptr<ZInputRanges> m_ranges = std::make_unique<ZInputRanges>(*this);
};
