/*
 * Joins an X and a Y column into points and serves the reading, appending, excluding, deleting and
 * selecting of them. The two inputs are cached in m_x and m_y, which many methods test for null
 * before use. Point reads are cut to the shorter column, so that an index names the same row in
 * both. Appends to a data table are logged in m_edits, from which UndoLastAppend takes them back.
 * Selection pairing, runs and nearest-point searches are handed to helper objects the bundle owns,
 * and the destructor quiets the pair's readers and the finder before it clears the inputs.
 */
#include "DataBundles/ZDataBundle2D.h"

#include "Analysis/ZFindNearestPointEventArgs.h"
#include "Analysis/ZNearestDataPoint.h"
#include "DataAdapters/ZAdapterOffset.h"
#include "DataBundles/ZBundlePairRuns.h"
#include "DataBundles/ZBundleSelectionPair.h"
#include "DataBundles/ZDataInput.h"
#include "DataStore/Contracts/IDataBundleOwner.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/DataSet/IDataEdit.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/DataSet/ZDataSetDeletedEventArgs.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionResult.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Selections/ZSelectionSetKey.h"

#include <QDebug>

#include <algorithm>

using ZData::DataError;

namespace {

constexpr int kWavelengthSourceType = 1012;
constexpr int kTableGroup = 12;
constexpr int kModelGroup = 3;
constexpr int kModelRangeSourceType = 1005;
constexpr int kVideoSourceType = 1009;
// The kinds of independent values a bound column reports: 1 time, 2 index,
// 4 a model range's column, 5 another source's column, 6 wavelength; any
// other kind has no column to pair with.
constexpr int kIndexKind = 2;
constexpr int kRangeKind = 4;
constexpr int kSourceKind = 5;
constexpr int kWavelengthKind = 6;

// An input that is null or has no source gives 0, so callers can compare types without testing for
// null first.
int SourceType(const ZDataInput* input)
{
    const ZData::IDataSource* source = input ? input->GetDataSource() : nullptr;
    return source ? source->GetDataSourceType() : 0;
}

// The answer -1 means there is no data set; it matches none of the group numbers tested in this
// file.
int DataGroup(const ZDataInput* input)
{
    const ZData::IDataInfo* dataSet = input ? input->GetDataSet() : nullptr;
    return dataSet ? dataSet->GetDataGroup() : -1;
}

// The result is also null when the data set does not offer the editing interface. AppendPoints
// turns that null into InvalidOperation.
ZData::IDataEdit* EditOf(ZDataInput* input)
{
    return input ? dynamic_cast<ZData::IDataEdit*>(input->GetDataSet()) : nullptr;
}

} // namespace

ZDataBundle2D::ZDataBundle2D(ZData::IDataBundleOwner* owner)
    : ZDataBundle(owner), m_runs(std::make_unique<ZBundlePairRuns>(*this))
{
    InitAlignmentMode(3);
    // A live graph previews the run being collected.
    SetPreviewEnabled(true);
    CreateInput();
    CreateInput();
    // The bundle works with both inputs or with none: on any other count the inputs are cleared
    // and no selection pair is made, which is why later calls test for the pair.
    if (GetInputCount() == 2) {
        m_x = GetDataInput(XInput);
        m_y = GetDataInput(YInput);
        // Each column's area is summed over the other one.
        StartInputStatistics(XInput, YInput, true);
        StartInputStatistics(YInput, XInput, true);
        m_selectionPair = std::make_unique<ZBundleSelectionPair>(*this);
    } else {
        ClearInputs();
    }
    SetGenericTokenMode(3);
}

ZDataBundle2D::~ZDataBundle2D()
{
    // No scan may read the inputs once they start to go.
    if (m_selectionPair)
        m_selectionPair->ForgetReaders();
    // The logged edits hold pointers to the inputs, so they are dropped before the inputs are.
    m_edits.clear();
    AnnounceDeletion();
    if (m_finder) {
        m_finder->NearestPointFound.RemoveHandler(MakeDelegate(this, &ZDataBundle2D::OnNearestPointFound));
        m_finder.reset();
    }
    ClearInputs();
    m_x = m_y = nullptr;
    // The pair was only told to forget its readers at the start. It is destroyed last, so it still
    // exists while the deletion is announced and the inputs are cleared.
    m_selectionPair.reset();
}

void ZDataBundle2D::Register()
{
    ZDataBundleFactory::Register(ZDataBundleFactory::Bundle2D, [](ZData::IDataBundleOwner* owner) {
        return std::unique_ptr<ZData::IDataBundle>(std::make_unique<ZDataBundle2D>(owner));
    });
}

// ---- binding -----------------------------------------------------------------------------------

void ZDataBundle2D::SetInputToken(int input, const ZDataToken& token)
{
    ZDataBundle::SetInputToken(input, token);
    // Either input's new token can complete the pairing of a time X with a snapshot Y, so the
    // check runs after each one.
    if (!IsTornDown())
        ApplySnapshotZeroOffset();
}

void ZDataBundle2D::SetBurstMode(int mode)
{
    ZDataBundle::SetBurstMode(mode);
    if (!IsTornDown())
        ApplySnapshotZeroOffset();
}

// Shifts a time X column by the zero offset of the snapshot that Y reads, using an adapter
// upstream of the X input. It does nothing unless the owner asks for it, both inputs exist, X is a
// time column, Y's data set is in one of the groups tested and its offset is not zero. It can
// therefore be called after any rebind.
void ZDataBundle2D::ApplySnapshotZeroOffset()
{
    ZData::IDataBundleOwner* owner = GetOwner();
    if (!owner || !owner->UsesSnapshotZeroOffset() || !m_x || !m_y)
        return;
    const int group = DataGroup(m_y);
    if (SourceType(m_x) != ZData::ToCode(ZData::DataSourceType::Time) || (group != 8 && group != 9 && group != 11))
        return;
    const auto* snapshot = dynamic_cast<const ZDataSet*>(m_y->GetDataSet());
    if (!snapshot || snapshot->GetZeroOffsetValue() == 0.0)
        return;
    ZDataAdapter* upstream = m_x->GetUpstreamAdapter();
    // This method runs again after later binds and mode changes. An adapter of this type already
    // in the chain ends the call, as a second one would shift the times twice.
    if (upstream && upstream->FindAdapterOfType(ZAdapterOffset::SnapshotZeroOffsetType, true))
        return;
    // The sign is reversed: a zero offset of 2.5 goes to the adapter as -2.5.
    // GetIndexAtValueWithOffset adds the 2.5 back before it searches.
    ZDataBundle::AddInputAdapter(XInput,
                                 std::make_unique<ZAdapterOffset>(ZAdapterOffset::SnapshotZeroOffsetType,
                                                                  -snapshot->GetZeroOffsetValue()));
}

// Works only when exactly one input has a source. It asks that column what its values run over,
// finds the matching column in the repository and binds it to the other input. The result is the
// index of the input that was filled, or -1 when both or neither were bound, no partner was found,
// or the bind did not take.
int ZDataBundle2D::BindMissingInput()
{
    if (!m_x || !m_y)
        return -1;
    const bool xBound = m_x->GetDataSource() != nullptr;
    const bool yBound = m_y->GetDataSource() != nullptr;
    if (xBound == yBound)
        return -1;
    ZDataInput* bound = xBound ? m_x : m_y;
    const int missing = xBound ? YInput : XInput;
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return -1;
    const QUuid boundDataSet = bound->GetDataSet() ? bound->GetDataSet()->GetDataSetID() : QUuid();
    QUuid independentSource;
    // What the bound column's values run over: its run's time, its index,
    // a column of its own (a model range, a snapshot's axis) or wavelength.
    ZData::IDataSource* source = nullptr;
    // The partner reads the bound column's data set unless a case below names another one.
    QUuid dataSet = boundDataSet;
    bool zeroOffset = false;
    switch (bound->GetIndependentKind(independentSource)) {
    case ZData::IIndependentMeasurement::kTimeKind:
        source = repository->FindDataSource(repository->GetMasterTimeToken().GetEUID());
        zeroOffset = true;
        break;
    case kIndexKind:
        source = repository->FindDataSource(repository->GetIndexToken().GetEUID());
        dataSet = WellKnownDataSetId1006;
        break;
    case kRangeKind: {
        // A model range's column is read from the first ordinary data set it lists, not from the
        // bound column's. If it lists none, or is not a measurement at all, there is nothing to
        // bind.
        source = repository->FindDataSource(independentSource);
        auto* measurement = dynamic_cast<ZData::IDataMeasurement*>(source);
        QList<QUuid> ids;
        if (measurement)
            measurement->GetDataSetIDs(ids, ZData::IDataMeasurement::OrdinaryDataSets);
        if (ids.isEmpty())
            return -1;
        dataSet = ids.first();
        break;
    }
    case kSourceKind:
        source = repository->FindDataSource(independentSource);
        break;
    case kWavelengthKind:
        source = repository->FindDataSource(repository->GetWavelengthToken().GetEUID());
        zeroOffset = true;
        break;
    default:
        return -1;
    }
    if (!source)
        return -1;
    SetInputSource(missing, source, dataSet, true, false, false, false);
    if (zeroOffset)
        ApplySnapshotZeroOffset();
    // An input the source would not take is still missing.
    return GetDataInput(missing) && GetDataInput(missing)->GetDataSource() ? missing : -1;
}

// ---- reading --------------------------------------------------------------------------------------

uint32_t ZDataBundle2D::GetStoredPointCount() const
{
    if (!m_x || !m_y)
        return 0;
    // A point needs both halves, so the shorter column decides: 10 accepted X values and 8
    // accepted Y values make 8 points.
    return std::min(m_x->GetAcceptedDataCount(), m_y->GetAcceptedDataCount());
}

DataError ZDataBundle2D::ReadPoint(uint32_t index, ZStringValue& x, ZStringValue& y) const
{
    if (!m_x || !m_y)
        return DataError::InputIndexInvalid;
    // Y is read even when X fails, so a caller may still get one usable half. If both fail, the X
    // error is the one returned.
    const DataError xError = m_x->GetStringAtIndex(index, x);
    const DataError yError = m_y->GetStringAtIndex(index, y);
    return xError != DataError::NoError ? xError : yError;
}

DataError ZDataBundle2D::ReadPointAt(uint32_t index, ZDataValue& x, ZDataValue& y) const
{
    const DataError xError = ReadInputValueAt(XInput, index, x);
    const DataError yError = ReadInputValueAt(YInput, index, y);
    return xError != DataError::NoError ? xError : yError;
}

// Cuts count to the rows both columns have from start on. With 100 X values, 90 Y values, start 80
// and count 50, n is 90 and count becomes 10. An empty column makes n 0, so every start is
// refused; count is left unchanged on a refusal.
DataError ZDataBundle2D::ClampPointRange(uint32_t start, uint32_t& count) const
{
    const uint32_t n = std::min(GetInputValueCount(XInput), GetInputValueCount(YInput));
    if (start >= n)
        return DataError::InvalidIndex;
    if (count > n - start)
        count = n - start;
    return DataError::NoError;
}

DataError ZDataBundle2D::ReadPointRange(uint32_t start, uint32_t& count, QVector<ZDataValue>& x,
                                        QVector<ZDataValue>& y) const
{
    if (ClampPointRange(start, count) != DataError::NoError)
        return DataError::InvalidIndex;
    uint32_t xCount = count;
    const DataError xError = ReadInputRangeAt(XInput, start, xCount, x);
    // Y is asked for no more rows than X delivered.
    uint32_t yCount = xCount;
    const DataError yError = ReadInputRangeAt(YInput, start, yCount, y);
    // Either read may deliver fewer rows than asked. Both vectors are cut to the shortest length,
    // so that element i of x and of y belongs to the same row.
    count = std::min({xCount, yCount, uint32_t(x.size()), uint32_t(y.size())});
    if (uint32_t(y.size()) != count)
        y.resize(int(count));
    if (uint32_t(x.size()) != count)
        x.resize(int(count));
    // A failed read is reported: an empty chunk answered as success would
    // have its readers ask again for ever.
    return xError != DataError::NoError ? xError : yError;
}

namespace {

// Up to count values of the input from first, split into values and flags;
// count becomes the number read.
DataError ReadInputSplit(const ZDataInput* input, uint32_t first, uint32_t& count, double* values,
                         uint32_t* flags)
{
    if (!input) {
        count = 0;
        return DataError::InputIndexInvalid;
    }
    bool plain = false;
    DataError error = DataError::NoError;
    // A true answer means the input has dealt with the request itself and error holds the outcome.
    // Otherwise the values are fetched as records and split in the loop below.
    if (input->ReadPlainValues(first, count, values, flags, plain, error))
        return error;
    // One buffer per reading thread, kept between calls.
    thread_local QVector<ZDataValue> block;
    const uint32_t room = count;
    error = input->GetDataAtIndices(first, count, block);
    // The caller's arrays have room for the count it asked for, so the copy is bounded by that
    // number as well as by the block, even if the input reports more.
    count = std::min({count, room, uint32_t(block.size())});
    const ZDataValue* records = block.constData();
    for (uint32_t i = 0; i < count; ++i) {
        values[i] = records[i].GetRawValue();
        flags[i] = records[i].GetFlags();
    }
    return error;
}

} // namespace

// Reads the same rows as ReadPointRange but into plain arrays of the caller, each with room for
// the count passed in. Only the first count elements are points afterwards: if X delivers 10
// values and Y 7, count is 7 and x[7] to x[9] have no partner.
DataError ZDataBundle2D::ReadSplitPointRange(uint32_t start, uint32_t& count, double* x, uint32_t* xFlags,
                                             double* y, uint32_t* yFlags) const
{
    if (ClampPointRange(start, count) != DataError::NoError)
        return DataError::InvalidIndex;
    uint32_t xCount = count;
    const DataError xError = ReadInputSplit(GetDataInput(XInput), start, xCount, x, xFlags);
    uint32_t yCount = xCount;
    const DataError yError = ReadInputSplit(GetDataInput(YInput), start, yCount, y, yFlags);
    count = std::min(xCount, yCount);
    return xError != DataError::NoError ? xError : yError;
}

DataError ZDataBundle2D::ReadPointRange(int start, int& count, QVector<ZDataValue>& x,
                                        QVector<ZDataValue>& y) const
{
    // A negative number would become a huge one in the unsigned call below, so it is refused
    // before the conversion.
    if (start < 0 || count < 0) {
        count = 0;
        return DataError::InvalidIndex;
    }
    uint32_t wanted = uint32_t(count);
    const DataError error = ReadPointRange(uint32_t(start), wanted, x, y);
    // The unsigned overload can leave count as it was asked when the start is out of range. It is
    // set to 0 here, so the caller does not take old rows for new ones; other errors keep the
    // number that was read.
    count = error == DataError::InvalidIndex ? 0 : int(wanted);
    return error;
}

DataError ZDataBundle2D::ReadLastPoint(ZDataValue& x, ZDataValue& y) const
{
    // The aligned count gives one row index for both columns, so x and y belong together.
    const int count = ZDataBundle::GetAlignedCount();
    if (count <= 0)
        return DataError::InvalidIndex;
    return ReadPointAt(uint32_t(count - 1), x, y);
}

DataError ZDataBundle2D::GetLatestPoint(ZDataValue& x, ZDataValue& y) const
{
    // Both values are cleared first, so that a refused call leaves no older point behind.
    x.Clear();
    y.Clear();
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository || !repository->IsCollecting() || !m_x || !m_y)
        return DataError::ValueNotFound;
    // Each column gives its own newest value. While one column is ahead of the other, x and y may
    // come from different rows, unlike in ReadLastPoint.
    const DataError xError = m_x->GetLastData(x);
    const DataError yError = m_y->GetLastData(y);
    return xError != DataError::NoError ? xError : yError;
}

void ZDataBundle2D::RequestInterpolatedValues(uint32_t type, const ZDataValue& x, int input)
{
    if (input < 0 || input >= GetInputCount())
        return;
    RequestInterpolation(type, YInput, XInput, x);
}

// ---- the nearest point ----------------------------------------------------------------------------

void ZDataBundle2D::FindNearestPoint(double x, double y, double xScale, double yScale, bool suppress)
{
    if (IsTornDown())
        return;
    if (!m_finder) {
        m_finder = std::make_unique<ZNearestDataPoint>();
        // The handler is added only when the finder is made, so later searches reuse it and a
        // result is not raised twice.
        m_finder->NearestPointFound.AddHandler(MakeDelegate(this, &ZDataBundle2D::OnNearestPointFound));
    }
    m_finder->SetSource(this);
    m_finder->FindNearestPoint(x, y, xScale, yScale, suppress);
}

void ZDataBundle2D::StopNearestPointSearch()
{
    if (!m_finder) {
        m_finder = std::make_unique<ZNearestDataPoint>();
        m_finder->NearestPointFound.AddHandler(MakeDelegate(this, &ZDataBundle2D::OnNearestPointFound));
        // A stop may come before any search, so the new finder is given its source here as well.
        m_finder->SetSource(this);
    }
    m_finder->StopSearch();
}

void ZDataBundle2D::OnNearestPointFound(INearestPointSource&, ZData::ZFindNearestPointEventArgs& args)
{
    if (!IsTornDown() && NearestPointFound.GetHandlerCount() > 0)
        NearestPointFound.Raise(*this, args);
}

void ZDataBundle2D::RaiseBundleDataChanged(ZData::ZBundleDataChangedEventArgs& args)
{
    // The finder learns of the change before the listeners do, so a listener that starts a new
    // search meets a finder that already knows.
    if (m_finder)
        m_finder->OnDataChangeKind(args.GetChangeKind());
    ZDataBundle::RaiseBundleDataChanged(args);
}

// ---- a data table ---------------------------------------------------------------------------------

bool ZDataBundle2D::IsXIndependent() const
{
    // With one of these types X is not a table column to be written. AppendPoints then passes the
    // X values along with the Y block and changes only Y's data set.
    const int type = SourceType(m_x);
    return type == ZData::ToCode(ZData::DataSourceType::Time) || type == ZData::ToCode(ZData::DataSourceType::Index) || type == ZData::ToCode(ZData::DataSourceType::Frequency) ||
           type == kWavelengthSourceType;
}

DataError ZDataBundle2D::AppendPoint(const ZDataValue& x, const ZDataValue& y)
{
    return AppendPoints(QVector<ZDataValue>{x}, QVector<ZDataValue>{y});
}

// Adds points at the end of a data table and logs the new rows for UndoLastAppend. Lists of
// unequal length are refused, and empty lists succeed without an undo step. Y must belong to a
// table in either case, and X as well when it is a column of its own.
DataError ZDataBundle2D::AppendPoints(const QVector<ZDataValue>& x, const QVector<ZDataValue>& y)
{
    if (x.size() != y.size())
        return DataError::InvalidValue;
    if (x.isEmpty())
        return DataError::NoError;
    if (!m_x || !m_y || !m_x->HasDataSetSource() || !m_y->HasDataSetSource())
        return DataError::NoDataConnection;
    if (DataGroup(m_y) != kTableGroup)
        return DataError::InvalidOperation;
    Edit edit{QUuid::createUuid(), {}};
    if (IsXIndependent()) {
        ZData::IDataEdit* target = EditOf(m_y);
        if (!target)
            return DataError::InvalidOperation;
        const uint32_t before = m_y->GetSourceCount();
        const DataError error = target->AppendDataBlock(x, y);
        if (error != DataError::NoError)
            return error;
        // The entry holds the first and last row added: with 5 rows before and 3 appended it is 5
        // to 7.
        edit.entries.push_back(EditEntry{m_y, before, m_y->GetSourceCount() - 1});
        m_edits.push_back(std::move(edit));
        return DataError::NoError;
    }
    if (DataGroup(m_x) != kTableGroup)
        return DataError::InvalidOperation;
    // Both columns count their rows from the X column's count.
    const uint32_t first = m_x->GetSourceCount();
    // With 5 rows in X and 3 new points the row values are 5, 6 and 7. Both columns get this same
    // list, even if Y holds a different number of rows.
    QVector<ZDataValue> rows;
    rows.reserve(x.size());
    for (int i = 0; i < x.size(); ++i)
        rows.append(ZDataValue(double(first + uint32_t(i))));
    for (ZDataInput* input : {m_x, m_y}) {
        ZData::IDataEdit* target = EditOf(input);
        const uint32_t before = input->GetSourceCount();
        const DataError error =
            target ? target->AppendDataBlock(rows, input == m_x ? x : y) : DataError::InvalidOperation;
        if (error != DataError::NoError) {
            // Neither column keeps a half of the points.
            for (const EditEntry& done : edit.entries) {
                QUuid none;
                done.input->DeleteDataRangeAtIndex(none, done.countBefore, done.lastIndex, false);
            }
            return error;
        }
        // An entry is made only once its column has taken the block, so the rollback above deletes
        // only what was written. If Y fails, that is the X rows alone.
        edit.entries.push_back(EditEntry{input, before, input->GetSourceCount() - 1});
    }
    // Both columns share one edit, and only a complete append is logged, so one undo removes whole
    // points.
    m_edits.push_back(std::move(edit));
    return DataError::NoError;
}

// Deletes the rows of the newest logged append, so repeated calls walk back through the appends in
// reverse order. An empty log counts as success.
DataError ZDataBundle2D::UndoLastAppend()
{
    if (m_edits.empty())
        return DataError::NoError;
    if (!m_x || !m_y || !m_x->HasDataSetSource() || !m_y->HasDataSetSource())
        return DataError::NoDataConnection;
    // The edit leaves the log before its rows are deleted, so a failed deletion is not tried again
    // by the next call. A missing connection returns earlier and keeps the edit.
    const Edit edit = std::move(m_edits.back());
    m_edits.pop_back();
    // This answer stands when no entry of the edit has an input.
    DataError result = DataError::NoDataConnection;
    for (const EditEntry& entry : edit.entries) {
        if (!entry.input)
            continue;
        QUuid none;
        result = entry.input->DeleteDataRangeAtIndex(none, entry.countBefore, entry.lastIndex, false);
        if (result != DataError::NoError)
            break;
    }
    return result;
}

void ZDataBundle2D::CompletePendingData()
{
    uint32_t most = 0;
    // The longer column decides here, unlike in the point counts, so rows that only one column has
    // are queued too. With 10 X rows, 8 Y rows and a marker of 5, rows 6 to 9 are queued.
    for (int i = 0; i < GetInputCount(); ++i)
        most = std::max(most, GetDataInput(i)->GetSourceCount());
    if (most == 0)
        return;
    const int after = GetTrimToCommonRange() == 1 ? GetLastAlignedIndex() : GetLastReportedIndex();
    QueueChange(uint32_t(after + 1), most - 1, 1, 8, ZDataInput::NoIndex, 0);
    FlushAlignment();
}

// ---- exclusion, inclusion and deletion ---------------------------------------------------------

DataError ZDataBundle2D::ExcludeSelectedData()
{
    // Both inputs add to one list, so that a single undo step covers the marks made in both
    // columns.
    std::vector<UndoRecord> records;
    DataError error = DataError::NoError;
    for (int i = 0; i < GetInputCount() && error == DataError::NoError; ++i)
        error = ExcludeInputSelections(i, records);
    // What was marked before an error is undone with the rest.
    PushInclusionGroup(std::move(records));
    return error;
}

DataError ZDataBundle2D::IncludeSelectedData()
{
    std::vector<UndoRecord> records;
    DataError error = DataError::NoError;
    for (int i = 0; i < GetInputCount() && error == DataError::NoError; ++i)
        error = IncludeInputSelections(i, records);
    PushInclusionGroup(std::move(records));
    return error;
}

DataError ZDataBundle2D::DeleteSelectedData()
{
    std::vector<RangeRecord> ranges;
    // The ranges of both inputs are gathered before anything is deleted. Deleting during the loop
    // could shift rows that the next input's selections still name by index.
    for (int i = 0; i < GetInputCount(); ++i)
        CollectSelectionRanges(i, ranges, true);
    return ranges.empty() ? DataError::NoError : DeleteRanges(ranges);
}

DataError ZDataBundle2D::DeleteExcludedData()
{
    std::vector<RangeRecord> ranges;
    for (int i = 0; i < GetInputCount(); ++i)
        CollectExcludedRanges(i, ranges);
    return ranges.empty() ? DataError::NoError : DeleteRanges(ranges);
}

// One input is enough to refuse editing: a model range or video source on either side, or a data
// set of the model group.
bool ZDataBundle2D::CanEditData() const
{
    for (int i = 0; i < GetInputCount(); ++i) {
        const ZDataInput* input = GetDataInput(i);
        const int type = SourceType(input);
        if (type == kModelRangeSourceType || type == kVideoSourceType || DataGroup(input) == kModelGroup)
            return false;
    }
    return true;
}

// Runs the test over the selections that each input's column has in this bundle's selection scope
// and stops at the first match. The selections are copied out first, so the test does not walk the
// set's own list. An input without a selection set is passed over.
template <class Test> bool ZDataBundle2D::AnyInputSelection(const Test& test) const
{
    ZSelectionManager& manager = ZSelectionManager::Instance();
    for (int i = 0; i < GetInputCount(); ++i) {
        ZDataInput* input = GetDataInput(i);
        ZSelectionSet* set =
            manager.FindSelectionSet(GetSelectionScope(), ZSelectionSetKey(input->GetToken()));
        if (!set)
            continue;
        std::vector<ZSelection> selections;
        set->CopySelections(selections);
        for (const ZSelection& selection : selections) {
            if (test(*input, selection))
                return true;
        }
    }
    return false;
}

bool ZDataBundle2D::HasExcludedSelection() const
{
    return AnyInputSelection(
        [](const ZDataInput&, const ZSelection& selection) { return selection.HasExcludedPoint(); });
}

bool ZDataBundle2D::SelectionHasIncludedPoint() const
{
    return AnyInputSelection([](const ZDataInput& input, const ZSelection& selection) {
        // Time and index columns are passed over, as are inputs without a data set. The selection
        // must be an index range with both ends known, because the call below needs a low and a
        // high row.
        const int type = SourceType(&input);
        if (type == ZData::ToCode(ZData::DataSourceType::Time) || type == ZData::ToCode(ZData::DataSourceType::Index) || !input.HasDataSetSource() ||
            selection.GetType() != ZSelection::IndexRange || selection.GetLowIndex() == ZSelection::NoIndex ||
            selection.GetHighIndex() == ZSelection::NoIndex)
            return false;
        return input.GetDataSet()->HasIncludedDataIn(selection.GetLowIndex(), selection.GetHighIndex());
    });
}

void ZDataBundle2D::RemoveSelectionById(const QUuid& id)
{
    ZSelectionManager::Instance().RemoveSelection(id);
}

// ---- data-table runs -------------------------------------------------------------------------------

DataError ZDataBundle2D::DeleteCurrentDataSet()
{
    return m_runs->DeleteCurrentDataSet();
}

void ZDataBundle2D::RestoreDeletedDataSet()
{
    m_runs->RestoreDeletedDataSet();
}

int ZDataBundle2D::GetDeletedDataSetCount() const
{
    return m_runs->GetDeletedDataSetCount();
}

void ZDataBundle2D::OnDataSetDeletedFinally(ZRecoverableDataListener& listener,
                                            ZData::ZDataSetDeletedEventArgs& args)
{
    // The id is copied before the base handles the event, so the last step does not depend on what
    // args holds by then.
    const QUuid id = args.GetDataSetID();
    ZDataBundle::OnDataSetDeletedFinally(listener, args);
    m_runs->ForgetDeletedDataSet(id);
}

// Restores the rows of the last deletion and then links the selection pair anew. The link is made
// here only when the change queue is empty or its last change could not be marked; a failed
// restore leaves the pair alone.
DataError ZDataBundle2D::UndoLastDeletion()
{
    const DataError error = UndoDeleteRanges();
    if (error != DataError::NoError)
        return error;
    // The restored rows are aligned first when they wait in the queue.
    if (IsChangeQueueEmpty() || !MarkLastChangeFinish())
        RelinkSelectionPair();
    return error;
}

// ---- the Y column as a function -------------------------------------------------------------------

DataError ZDataBundle2D::GetYValueAt(const ZDataValue& x, ZDataValue& y) const
{
    if (!m_y || !m_y->GetDataSource()) {
        // The value is cleared so that the caller is not left with the result of an earlier call.
        y.Clear();
        return DataError::NoDataConnection;
    }
    const DataError error = m_y->EvaluateAt(x, y);
    // The function answers in its column's unit; the input shows its own.
    if (error == DataError::NoError)
        m_y->ToInputUnits(y);
    return error;
}

// ---- the selection pair ----------------------------------------------------------------------------

// ---- the selection pair ----------------------------------------------------------------------------

ZData::ISelectionInput* ZDataBundle2D::FindInputForColumn(const ZDataToken& token)
{
    // There is no pair when the constructor did not get its two inputs, so this and the forwarding
    // calls below test for it.
    return m_selectionPair ? m_selectionPair->FindInputForColumn(token) : nullptr;
}

void ZDataBundle2D::UpdateSelection(int input, ZSelection& selection, bool force)
{
    if (m_selectionPair)
        m_selectionPair->UpdateSelection(input, selection, force);
}

void ZDataBundle2D::SelectAll(ZSelection& a, ZSelection& b)
{
    // Both selections name this bundle as their owner before the pair works on them, and they do
    // so even when there is no pair.
    a.SetOwningBundle(this);
    b.SetOwningBundle(this);
    if (m_selectionPair)
        m_selectionPair->SelectAll(a, b);
}

void ZDataBundle2D::SelectValueRanges(int inputA, const ZDataValue& startA, const ZDataValue& stopA,
                                      ZSelection& a, int inputB, const ZDataValue& startB,
                                      const ZDataValue& stopB, ZSelection& b)
{
    if (m_selectionPair)
        m_selectionPair->SelectValueRanges(inputA, startA, stopA, a, inputB, startB, stopB, b);
}

void ZDataBundle2D::SetSelectionPair(int inputA, ZSelection& a, int inputB, ZSelection& b, bool force)
{
    a.SetOwningBundle(this);
    b.SetOwningBundle(this);
    if (m_selectionPair)
        m_selectionPair->SetSelectionPair(inputA, a, inputB, b, force);
}

void ZDataBundle2D::RelinkSelectionPair()
{
    if (m_selectionPair)
        m_selectionPair->RelinkSelectionPair();
}

// ---- new runs and snapshots ------------------------------------------------------------------------

void ZDataBundle2D::NewDataSetPair()
{
    m_runs->NewDataSetPair(IsXIndependent());
}

DataError ZDataBundle2D::CreateSnapshot(QUuid& id, const QString& nameFormat, int)
{
    return m_runs->CreateSnapshot(id, nameFormat);
}

// ---- lookups by value -----------------------------------------------------------------------------

const ZDataInput* ZDataBundle2D::TimedInput(int input) const
{
    // The answer is the partner of a time column: Y when the input is X, and X when it is Y. For
    // any other source, or an index that is neither input, it is null, and the index and offset
    // lookups below fall back to the base.
    if ((input != XInput && input != YInput) || SourceType(GetDataInput(input)) != ZData::ToCode(ZData::DataSourceType::Time))
        return nullptr;
    return input == XInput ? m_y : m_x;
}

DataError ZDataBundle2D::GetIndexAtValue(int input, double value, int& index) const
{
    const ZDataInput* other = TimedInput(input);
    if (!other)
        return ZDataBundle::GetIndexAtValue(input, value, index);
    // From here on a failure leaves -1, not the index of an earlier call.
    index = -1;
    if (!other->HasDataSetSource() || !other->GetDataSet())
        return DataError::NoDataConnection;
    ZDataValue converted(value);
    // The caller gives the time in the unit the input shows, while the repository searches the
    // column's own values, so the value is converted back first.
    GetDataInput(input)->FromInputUnits(converted);
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return DataError::NoDataConnection;
    // The search names the partner's column and data set, because the time belongs to the run that
    // the partner reads.
    index = repository->IndexAtValueInDataSet(other->GetDataSource()->GetEUID(),
                                              other->GetDataSet()->GetDataSetID(), converted.ToDouble());
    return DataError::NoError;
}

DataError ZDataBundle2D::GetIndexAtValueWithOffset(int input, double value, int& index) const
{
    const ZDataInput* other = TimedInput(input);
    if (!other)
        return ZDataBundle::GetIndexAtValueWithOffset(input, value, index);
    const auto* dataSet = dynamic_cast<const ZDataSet*>(other->GetDataSet());
    // The value counts from the snapshot's zero, so the offset is added back before the search:
    // 1.5 with an offset of 2.5 is passed on as 4.0. A data set that is not a ZDataSet adds 0.
    return GetIndexAtValue(input, value + (dataSet ? dataSet->GetZeroOffsetValue() : 0.0), index);
}

double ZDataBundle2D::GetInputZeroOffset(int input) const
{
    const ZDataInput* other = TimedInput(input);
    if (!other)
        return ZDataBundle::GetInputZeroOffset(input);
    const auto* dataSet = dynamic_cast<const ZDataSet*>(other->GetDataSet());
    ZDataValue offset(dataSet ? dataSet->GetZeroOffsetValue() : 0.0);
    // The offset is converted to the unit the input shows, so that it can be set beside displayed
    // values.
    GetDataInput(input)->ToInputUnits(offset);
    return offset.ToDouble();
}

bool ZDataBundle2D::IsInputRaw(int input) const
{
    const ZDataInput* other = TimedInput(input);
    // A time column takes the answer of its partner. Any input without a partner answers false,
    // and the base is not asked.
    return other && ZDataBundle::IsInputRaw(other->GetInputIndex());
}

bool ZDataBundle2D::IsXSourceRangeUsable() const
{
    return m_x && m_x->UsesSourceRange();
}

double ZDataBundle2D::GetXSourceRange() const
{
    return m_x ? m_x->GetSourceRangeValue() : 0.0;
}

std::vector<ZSelection> ZDataBundle2D::GetInputSelections(int input) const
{
    std::vector<ZSelection> selections = ZDataBundle::GetInputSelections(input);
    const ZSelection& working = GetWorkingSelection();
    // The working selection stands in for X only when X has no selection of its own, and only as a
    // value range that differs from a default one. Y never gets it.
    if (input == XInput && working.GetType() == ZSelection::ValueRange && selections.empty() &&
        working != ZSelection())
        selections.push_back(working);
    return selections;
}

void ZDataBundle2D::RemoveSelection(int input, const QUuid& id)
{
    // GetInputSelections can hand out the working selection as one of X's, so removing from X
    // resets it too, whichever id is given.
    if (input == XInput && GetWorkingSelection().GetType() == ZSelection::ValueRange)
        ResetWorkingSelection();
    ZDataBundle::RemoveSelection(input, id);
}
