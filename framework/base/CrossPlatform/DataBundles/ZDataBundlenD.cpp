/*
 * Runs a bundle of many inputs on top of the base's alignment and hands the aligned rows to a
 * calculation. AddInput creates and binds inputs, ProcessRequest aligns what is waiting and
 * announces the rows through DataChanged, and the evaluator then pulls them in blocks through
 * GetPlainValues. The row count is worked out from the inputs at each call and not stored. Events
 * can run handlers that tear down or delete the bundle, so code that goes on afterwards tests the
 * alive token before it touches a member. Exclusions and deletions over several inputs are
 * gathered first and handed to the base as one group.
 */
#include "DataBundles/ZDataBundlenD.h"

#include "DataBundles/ZDataInput.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Selections/ZSelectionEventArgs.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionUpdatedEventArgs.h"
#include "DataStore/Values/ZDataCodes.h"

#include <QStringList>
#include <QVector>

#include <algorithm>
#include <limits>

using ZData::DataError;

namespace {

// Rows a block read asks an input for at once: the records of one block
// (12 bytes each) stay in the first-level cache while they are split.
constexpr int kBlockRows = 1024;

// The records' values into values; true when every flags word is exactly
// Real, the flags then left unwritten; false with every flags word written.
bool SplitRecords(const ZDataValue* records, int n, double* values, uint32_t* flags)
{
    // Collects every bit in which some record differs from Real, so a single test after the loop
    // decides for the whole block. One record with one extra bit is enough to make it nonzero.
    uint32_t other = 0;
    for (int i = 0; i < n; ++i) {
        values[i] = records[i].GetRawValue();
        other |= records[i].GetFlags() ^ ZDataValue::Real;
    }
    if (other == 0)
        return true;
    // A second pass over the records, needed only for mixed blocks; plain blocks never pay for
    // writing flags.
    for (int i = 0; i < n; ++i)
        flags[i] = records[i].GetFlags();
    return false;
}

} // namespace

ZDataBundlenD::ZDataBundlenD(ZData::IDataBundleOwner* owner) : ZDataBundle(owner) {}

ZDataBundlenD::~ZDataBundlenD()
{
    // Both steps belong in this destructor: when the base's destructor runs, the overrides of this
    // class and its IDataBundlenD part are already gone.
    AnnounceDeletion();
    ClearInputs();
}

void ZDataBundlenD::Register()
{
    ZDataBundleFactory::Register(ZDataBundleFactory::BundlenD, [](ZData::IDataBundleOwner* owner) {
        return std::unique_ptr<ZData::IDataBundle>(std::make_unique<ZDataBundlenD>(owner));
    });
}

// ---- inputs -------------------------------------------------------------------------------------

int32_t ZDataBundlenD::AddInput(const ZDataToken& token)
{
    if (IsTornDown())
        return -1;
    // A null EUID asks for an unbound input; a column that the repository
    // does not know, or a video, gives none.
    if (!token.GetEUID().isNull()) {
        // Every refusal comes before CreateInput, so returning -1 needs no undoing. A missing
        // repository is treated like an unknown column.
        ZDataRepository* repository = ZDataRepository::Instance();
        ZData::IDataSource* source = repository ? repository->FindDataSource(token.GetEUID()) : nullptr;
        if (!source || ZData::IsVideoSourceType(source->GetDataSourceType()))
            return -1;
    }
    ZDataInput* input = CreateInput();
    const int index = input->GetInputIndex();
    // A run's input reads the run it was given, whatever runs follow.
    if (!token.GetDataSetID().isNull())
        input->SetTrackingMode(ZDataInput::StayOnDataSet);
    // Statistics are started while the input is still unbound, so they are in place when the token
    // brings its data. There is no partner input and no preview values.
    StartInputStatistics(index, -1, false);
    ZDataBundle::SetInputToken(index, token);
    // Binding can run handlers that change the inputs. The index is returned only if it still
    // leads to the input made here; the old pointer is compared, not dereferenced, because the
    // input may be gone.
    return GetDataInput(index) == input ? index : -1;
}

void ZDataBundlenD::RegisterInput(int32_t index)
{
    if (ZDataInput* input = GetDataInput(index))
        input->SetRegistered(true);
}

bool ZDataBundlenD::IsInputRegistered(int32_t index) const
{
    const ZDataInput* input = GetDataInput(index);
    return input && input->IsRegistered();
}

void ZDataBundlenD::SetAlignmentMode(int32_t mode)
{
    // A negative mode would wrap in the unsigned cast below, -1 becoming 4294967295, so it is
    // ignored and the old mode stays.
    if (mode < 0)
        return;
    ZDataBundle::SetAlignmentMode(uint32_t(mode));
}

void ZDataBundlenD::SetInputUnit(int32_t index, int32_t unit)
{
    ZDataBundle::SetInputUnit(index, ZData::UnitType(unit));
}

void ZDataBundlenD::SetInputDataSet(int32_t index, const QUuid& dataSetId)
{
    ZDataInput* input = GetDataInput(index);
    // An unbound input has no column whose data set could be chosen.
    if (!input || !input->GetDataSource())
        return;
    // Asking for the data set already being read causes no rebinding and leaves the tracking mode
    // as it is.
    if (input->GetDataSet() && input->GetDataSet()->GetDataSetID() == dataSetId)
        return;
    // Set before the source is bound, so the input is already pinned when it receives the chosen
    // data set.
    input->SetTrackingMode(ZDataInput::StayOnDataSet);
    SetInputSource(index, input->GetDataSource(), dataSetId, true, true, false, false);
}

void ZDataBundlenD::GetInputToken(ZDataToken& token, int32_t index) const
{
    token = ZDataBundle::GetInputToken(index);
}

ZData::IDataInfo* ZDataBundlenD::GetInputDataInfo(int32_t index) const
{
    ZDataInput* input = GetDataInput(index);
    return input ? input->GetDataSet() : nullptr;
}

ZData::IDataMeasurement* ZDataBundlenD::GetInputMeasurement(int32_t index) const
{
    ZDataInput* input = GetDataInput(index);
    return input ? input->GetMeasurement() : nullptr;
}

bool ZDataBundlenD::IsLive() const
{
    // One live data set is enough. Inputs without a data set are passed over, and a bundle without
    // inputs is not live.
    for (int i = 0; i < ZDataBundle::GetInputCount(); ++i) {
        const ZData::IDataInfo* dataSet = GetDataInput(i)->GetDataSet();
        if (dataSet && dataSet->IsLive())
            return true;
    }
    return false;
}

void ZDataBundlenD::DescribeBundle(QString& text, int32_t detail) const
{
    // For one unbound, unregistered input with alignment 0 and detail 0 the text is "1 inputs,
    // alignment 0" followed by the line "0: (unbound) [no data set] unregistered".
    QStringList lines;
    lines << QStringLiteral("%1 inputs, alignment %2")
                 .arg(ZDataBundle::GetInputCount())
                 .arg(GetAlignmentMode());
    for (int i = 0; i < ZDataBundle::GetInputCount(); ++i) {
        const ZDataInput* input = GetDataInput(i);
        const ZData::IDataSource* source = input->GetDataSource();
        const ZData::IDataInfo* dataSet = input->GetDataSet();
        QString line = QStringLiteral("%1: %2 [%3]")
                           .arg(i)
                           .arg(source ? source->GetLongName() : QStringLiteral("(unbound)"))
                           .arg(dataSet ? dataSet->GetDataSetID().toString() : QStringLiteral("no data set"));
        if (!input->IsRegistered())
            line += QStringLiteral(" unregistered");
        if (detail >= 1)
            line += QStringLiteral(" %1 values").arg(input->GetDataCount());
        lines << line;
    }
    text = lines.join(QLatin1Char('\n'));
}

// ---- rows for the calculated column ------------------------------------------------------------

void ZDataBundlenD::ProcessRequest()
{
    if (!m_allRowsRequested || IsTornDown())
        return;
    // Cleared before any handler can run, so each request is served once and a nested call does
    // nothing unless all rows are requested again.
    m_allRowsRequested = false;
    // The local copy of the token outlives the bundle, so it can still be read if aligning ends in
    // the bundle's deletion.
    const std::shared_ptr<bool> alive = GetAliveToken();
    m_holdRows = true;
    // Data that are not being recorded are complete: the last rows need not
    // wait for later samples.
    if (IsLive())
        FlushAlignment();
    else
        CompletePendingData();
    // Leaves without resetting m_holdRows, because the member no longer exists.
    if (!*alive)
        return;
    // Lifted before the event below, so changes that a handler causes are reported in the normal
    // way.
    m_holdRows = false;
    const int count = GetRowCount();

    if (count <= 0 || IsTornDown() || DataChanged.GetHandlerCount() == 0)
        return;
    // The range is inclusive: 100 rows are reported as 0 to 99. The test for a positive count
    // above keeps count - 1 from wrapping.
    ZData::ZBundleDataChangedEventArgs args(0, uint32_t(count - 1),
                                            ZData::ZBundleDataChangedEventArgs::RowsAppended, 1);
    DataChanged.Raise(*this, args);
}

void ZDataBundlenD::RaiseBundleDataChanged(ZData::ZBundleDataChangedEventArgs& args)
{
    // While ProcessRequest holds the rows, the base's notification is skipped too, not just
    // DataChanged.
    if (m_holdRows || IsTornDown())
        return;
    const std::shared_ptr<bool> alive = GetAliveToken();
    ZDataBundle::RaiseBundleDataChanged(args);
    // The token must be tested first, since the other conditions read the bundle that a base
    // handler may have deleted. During loading the base's event has gone out but DataChanged is
    // withheld.
    if (!*alive || IsTornDown() || IsLoading() || DataChanged.GetHandlerCount() == 0)
        return;
    DataChanged.Raise(*this, args);
}

int ZDataBundlenD::GetRowCount() const
{
    // Without this test an empty bundle would report the largest int as its row count, the value
    // CountOtherInputs starts from.
    if (ZDataBundle::GetInputCount() == 0)
        return 0;
    // No input has the index -1, so none is left out of the count.
    return CountOtherInputs(-1);
}

int ZDataBundlenD::CountOf(const ZDataInput& input)
{
    // The count is capped before the cast, so more than 2147483647 values do not turn into a
    // negative row count.
    return int(std::min<uint32_t>(input.GetDataCount(), uint32_t(std::numeric_limits<int>::max())));
}

int ZDataBundlenD::CountOtherInputs(int column) const
{
    const int inputs = ZDataBundle::GetInputCount();
    // With inputs holding 120, 80 and 100 values, column 1 gives 100 and column -1 gives 80.
    int rows = std::numeric_limits<int>::max();
    for (int i = 0; i < inputs; ++i) {
        if (i != column)
            rows = std::min(rows, CountOf(*GetDataInput(i)));
    }
    return rows;
}

int ZDataBundlenD::GetValue(int column, int row, ZDataValue& value) const
{
    const ZDataInput* input = GetDataInput(column);
    if (!input)
        return int(DataError::InputIndexInvalid);
    // The limit is the shortest input, not this column: with 120 and 80 values, row 90 of column 0
    // is not found although the input holds it.
    if (row < 0 || row >= GetRowCount())
        return int(DataError::ValueNotFound);
    return int(input->GetDataAtIndex(uint32_t(row), value));
}

int ZDataBundlenD::GetValues(int column, int firstRow, int count, double* values, uint32_t* flags) const
{
    bool plain = false;
    const int read = GetPlainValues(column, firstRow, count, values, flags, plain);
    // GetPlainValues leaves the flags unwritten when all rows are plain; they are filled in here,
    // so this caller finds flags for every row read.
    if (plain)
        std::fill(flags, flags + read, uint32_t(ZDataValue::Real));
    return read;
}

// Reads piece by piece until count rows are done or a read stops, and returns the number of rows
// read, which may be smaller than asked. When plain comes back true the flags array has not been
// filled and must not be read. If the other inputs hold 80 rows, a request for 50 rows from row 60
// is cut to 20, and one from row 90 to 0.
int ZDataBundlenD::GetPlainValues(int column, int firstRow, int count, double* values, uint32_t* flags,
                                  bool& plain) const
{
    plain = false;
    const ZDataInput* input = GetDataInput(column);
    if (!input || firstRow < 0 || count <= 0)
        return 0;
    // The aligned rows end where the shortest input ends. The column's own
    // count is left to its read, which stops at the data set's end under the
    // data set's lock: only the other inputs are counted here (a count takes
    // each data set's lock, and a block program reads every column of a row
    // block, so every input would otherwise be counted once per column).
    count = std::min(count, std::max(0, CountOtherInputs(column) - firstRow));
    // One buffer per reading thread, kept between calls.
    thread_local QVector<ZDataValue> block;
    // While this is true, the flags of the rows before done are unwritten; once it is false, they
    // are all written. Each round of the loop has to keep that rule.
    bool allReal = true;
    bool ownCounted = false;
    int done = 0;
    while (done < count) {
        // Set afresh in each round: it goes in as the number of rows wanted and comes back as the
        // number delivered.
        uint32_t read = uint32_t(count - done);
        bool blockReal = false;
        DataError error = DataError::NoError;
        // The data set's records split straight into the arrays, else the
        // input's block reads (through its adapters) split here.
        if (!input->ReadPlainValues(uint32_t(firstRow + done), read, values + done, flags + done, blockReal,
                                    error)) {
            // Reads through the adapters are cut to the input's own count.
            if (!ownCounted) {
                // Counted at most once per call, and only when the direct read is refused. The new
                // limit can lie at or below the rows already done, hence the test that follows.
                ownCounted = true;
                count = std::min(count, std::max(0, CountOf(*input) - firstRow));
                if (done >= count)
                    break;
            }
            // 2500 remaining rows are read as 1024, 1024 and 452.
            read = uint32_t(std::min(kBlockRows, count - done));
            error = input->GetDataAtIndices(uint32_t(firstRow + done), read, block);
            if (error == DataError::NoError)
                blockReal = SplitRecords(block.constData(), int(read), values + done, flags + done);
        }
        // An error is not passed on; the caller sees it only as a short count, with the rows read
        // so far intact. The test for 0 also keeps a read that delivers nothing from looping
        // forever.
        if (error != DataError::NoError || read == 0)
            break;
        // The first block with other flags: the rows before it were all
        // plain and their flags words unwritten.
        if (allReal && !blockReal)
            std::fill(flags, flags + done, uint32_t(ZDataValue::Real));
        else if (!allReal && blockReal)
            std::fill(flags + done, flags + done + int(read), uint32_t(ZDataValue::Real));
        // For a plain, a mixed and a plain block of 1024, 1024 and 452 rows, the second block
        // makes the flags of rows 0 to 1023 be filled in, and the third has its own flags, rows
        // 2048 to 2499, filled.
        allReal = allReal && blockReal;
        // Advanced last, because the fills above need done to be the start of the current block.
        done += int(read);
    }
    plain = allReal;
    return done;
}

// ---- per-input reads ------------------------------------------------------------------------------

namespace {

bool IsCollecting(int mode)
{
    return mode == 2 || mode == 4;
}

} // namespace

DataError ZDataBundlenD::GetInputLatestSample(int32_t index, ZStringValue& text) const
{
    text = ZStringValue();
    const ZDataInput* input = GetDataInput(index);
    // The index is tested before the collection mode, so a bad index is reported as such even when
    // nothing is being collected.
    if (!input)
        return DataError::InputIndexInvalid;
    if (!IsCollecting(GetCollectionMode()))
        return DataError::ValueNotFound;
    return input->GetLastString(text);
}

DataError ZDataBundlenD::GetInputLatestValue(int32_t index, ZDataValue& value) const
{
    value = ZDataValue();
    const ZDataInput* input = GetDataInput(index);
    if (!input)
        return DataError::InputIndexInvalid;
    // The bundle's copy of the collection mode, as for the latest sample.
    if (!IsCollecting(GetCollectionMode()))
        return DataError::ValueNotFound;
    // A preview may already be in value at this point; the held value is then requested into the
    // same variable, and the error of that second read is the one returned.
    const DataError error = input->GetLastData(value);
    // A preview value is not a sample: the latest value held stands.
    if (error == DataError::NoError && (value.GetFlags() & ZDataInput::PreviewBit) != 0)
        return input->GetLastHeldData(value);
    return error;
}

// ---- exclusions and deletions -----------------------------------------------------------------

DataError ZDataBundlenD::MarkRanges(const std::vector<RangeRecord>& ranges, bool exclude)
{
    std::vector<UndoRecord> records;
    DataError first = DataError::NoError;
    for (const RangeRecord& range : ranges) {
        DataError error = DataError::InputIndexInvalid;
        // A record with a bad input keeps the error preset above, and the loop goes on with the
        // next record.
        if (range.input >= 0 && range.input < ZDataBundle::GetInputCount())
            error = exclude ? ExcludeInputRange(range.input, range.first, range.last, records)
                            : IncludeInputRange(range.input, range.first, range.last, records);
        // Later errors do not replace the first. If the second of three ranges fails, its error is
        // returned and the other two are still marked.
        if (first == DataError::NoError)
            first = error;
    }
    // Pushed whatever the error was, so the marks made by the ranges that succeeded can be undone
    // together.
    PushInclusionGroup(std::move(records));
    return first;
}

DataError ZDataBundlenD::ExcludeRanges(const std::vector<RangeRecord>& ranges)
{
    return MarkRanges(ranges, true);
}

DataError ZDataBundlenD::IncludeRanges(const std::vector<RangeRecord>& ranges)
{
    return MarkRanges(ranges, false);
}

DataError ZDataBundlenD::ExcludeSelectedData(const std::vector<int>& inputs)
{
    std::vector<UndoRecord> records;
    DataError first = DataError::NoError;
    // One failing input does not stop the rest; as in MarkRanges, the first error is kept and a
    // single group is pushed at the end.
    for (int input : inputs) {
        const DataError error = ExcludeInputSelections(input, records);
        if (first == DataError::NoError)
            first = error;
    }
    PushInclusionGroup(std::move(records));
    return first;
}

DataError ZDataBundlenD::IncludeAllDataOf(const std::vector<int>& inputs)
{
    std::vector<UndoRecord> records;
    DataError first = DataError::NoError;
    // Follows the same pattern as ExcludeSelectedData, with each input's records added to the one
    // shared list.
    for (int input : inputs) {
        const DataError error = IncludeInputAll(input, records);
        if (first == DataError::NoError)
            first = error;
    }
    PushInclusionGroup(std::move(records));
    return first;
}

DataError ZDataBundlenD::DeleteCollected(const std::vector<int>& inputs, bool excluded)
{
    // All ranges are collected before anything is deleted, so every one refers to the same
    // numbering of the samples.
    std::vector<RangeRecord> ranges;
    for (int input : inputs) {
        if (input < 0 || input >= ZDataBundle::GetInputCount())
            continue;
        if (excluded)
            CollectExcludedRanges(input, ranges);
        else
            CollectSelectionRanges(input, ranges, false);
    }
    // With nothing to delete the result is success, and DeleteRanges is not called at all.
    return ranges.empty() ? DataError::NoError : DeleteRanges(ranges);
}

DataError ZDataBundlenD::DeleteSelectedData(const std::vector<int>& inputs)
{
    return DeleteCollected(inputs, false);
}

DataError ZDataBundlenD::DeleteExcludedData(const std::vector<int>& inputs)
{
    return DeleteCollected(inputs, true);
}

void ZDataBundlenD::CompletePendingData()
{
    // The longest input decides how far the queued range reaches, whereas GetRowCount goes by the
    // shortest.
    uint32_t most = 0;
    for (int i = 0; i < ZDataBundle::GetInputCount(); ++i)
        most = std::max(most, GetDataInput(i)->GetSourceCount());
    // Without this, most - 1 would wrap to 4294967295 for a bundle whose inputs are all empty.
    if (most == 0)
        return;
    // With trimming set to 1 the range starts after the last aligned row, otherwise after the last
    // reported one. If that is row 39 and the longest input has 100 samples, rows 40 to 99 are
    // queued.
    const int after = GetTrimToCommonRange() == 1 ? GetLastAlignedIndex() : GetLastReportedIndex();
    QueueChange(uint32_t(after + 1), most - 1, 1, 8, ZDataInput::NoIndex, 0);
    FlushAlignment();
}

void ZDataBundlenD::RaiseSelectionEvent(int kind, ZData::ZSelectionEventArgs& args)
{
    if (IsTornDown())
        return;
    const std::shared_ptr<bool> alive = GetAliveToken();
    // The count is read again in each round, because a handler may have removed inputs.
    for (int i = 0; i < ZDataBundle::GetInputCount(); ++i) {
        if (!InputShowsSelection(i, args.GetSelection()))
            continue;
        switch (kind) {
        case 0:
            SelectionAdded.Raise(*this, args);
            break;
        case 1:
            // Arguments of another type raise nothing for this kind; the loop still goes on to the
            // next input.
            if (auto* updated = dynamic_cast<ZData::ZSelectionUpdatedEventArgs*>(&args))
                SelectionUpdated.Raise(*this, *updated);
            break;
        case 2:
            SelectionChanged.Raise(*this, args);
            break;
        case 3:
            SelectionDeactivated.Raise(*this, args);
            break;
        case 4:
            SelectionRemoved.Raise(*this, args);
            break;
        default:
            // An unknown kind ends the whole call, as no other input could raise it either.
            return;
        }
        // Tested after every event, before the loop touches the inputs again.
        if (!*alive || IsTornDown())
            return;
    }
}

// ---- per-input state and reads ---------------------------------------------------------------

const QUuid& ZDataBundlenD::AnySourceId()
{
    // Created at random on first use and kept for the life of the process, so it has to be fetched
    // through this method and means nothing when stored for a later run.
    static const QUuid any = QUuid::createUuid();
    return any;
}

namespace {

// The data set an unfrozen input reads; null otherwise.
const ZData::IDataInfo* ReadableDataSet(const ZDataInput* input)
{
    // A bad index arrives here as a null input, so the flag methods below need only one null test
    // for all their false cases.
    return input && !input->IsFrozen() ? input->GetDataSet() : nullptr;
}

} // namespace

bool ZDataBundlenD::InputDataSetFlagA(int32_t input) const
{
    const ZData::IDataInfo* dataSet = ReadableDataSet(GetDataInput(input));
    return dataSet && dataSet->IsLive();
}

bool ZDataBundlenD::InputDataSetFlagB(int32_t input) const
{
    const ZData::IDataInfo* dataSet = ReadableDataSet(GetDataInput(input));
    return dataSet && dataSet->IsGrowing();
}

bool ZDataBundlenD::InputDataSetOwnerFlag(int32_t input) const
{
    // The cast gives null both for no readable data set and for one of another class, and either
    // way the answer is false.
    const auto* dataSet = dynamic_cast<const ZDataSet*>(ReadableDataSet(GetDataInput(input)));
    return dataSet && dataSet->IsLiveAndOwnerStreaming();
}

bool ZDataBundlenD::InputDataSetOwnerFlagFor(int32_t input, const ZDataToken& token) const
{
    // Passing this test also proves that the input exists, which is why it is dereferenced below
    // without a check.
    if (!InputDataSetOwnerFlag(input))
        return false;
    const ZData::IDataSource* source = GetDataInput(input)->GetDataSource();
    if (token.GetEUID().isNull())
        return !source;
    // Has to come before the comparison of EUIDs, because the marker is a made-up id that stands
    // for no particular source.
    if (token.GetEUID() == AnySourceId())
        return source != nullptr;
    return source && source->GetEUID() == token.GetEUID();
}

uint32_t ZDataBundlenD::GetInputStoredCount(int32_t input) const
{
    const ZDataInput* in = GetDataInput(input);
    return in ? in->GetAcceptedDataCount() : 0;
}

DataError ZDataBundlenD::ReadInputLastValue(int32_t input, ZStringValue& text) const
{
    const ZDataInput* in = GetDataInput(input);
    // The collection mode is not consulted, unlike in GetInputLatestSample, and for a bad index
    // the text keeps its old content.
    return in ? in->GetLastString(text) : DataError::InputIndexInvalid;
}

DataError ZDataBundlenD::ReadInputLastValueAt(int32_t input, ZDataValue& value) const
{
    const ZDataInput* in = GetDataInput(input);
    // A preview value is passed through as it is; GetInputLatestValue is the one that replaces it
    // with the held value.
    return in ? in->GetLastData(value) : DataError::InputIndexInvalid;
}

void ZDataBundlenD::SetInputSelection(int32_t input, ZSelection& selection, bool force)
{
    // The index only decides whether the call goes ahead; nothing else is taken from the input.
    if (!GetDataInput(input))
        return;
    ZSelectionManager::Instance().UpdateOrAddSelection(selection, force, true, ZSelectionResult());
}
