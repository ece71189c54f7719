#include "DataBundles/ZDataBundle2D.h"

#include "Analysis/ZFindNearestPointEventArgs.h"
#include "Analysis/ZNearestDataPoint.h"
#include "DataAdapters/ZAdapterOffset.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputSelectionColumn.h"
#include "DataSources/Bases/ZDataMeasurement.h"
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
constexpr int kSensorSourceType = 1000;
constexpr int kModelRangeSourceType = 1005;
constexpr int kVideoSourceType = 1009;
// The kinds of independent values a bound column reports: 1 time, 2 index,
// 4 a model range's column, 5 another source's column, 6 wavelength; any
// other kind has no column to pair with.
constexpr int kIndexKind = 2;
constexpr int kRangeKind = 4;
constexpr int kSourceKind = 5;
constexpr int kWavelengthKind = 6;

int SourceType(const ZDataInput* input)
{
    const ZData::IDataSource* source = input ? input->GetDataSource() : nullptr;
    return source ? source->GetDataSourceType() : 0;
}

int DataGroup(const ZDataInput* input)
{
    const ZData::IDataInfo* dataSet = input ? input->GetDataSet() : nullptr;
    return dataSet ? dataSet->GetDataGroup() : -1;
}

ZData::IDataEdit* EditOf(ZDataInput* input)
{
    return input ? dynamic_cast<ZData::IDataEdit*>(input->GetDataSet()) : nullptr;
}

// The format with "%1" replaced by the run's name and "%2" by the number,
// in one pass: a run name holding "%2" stays as it is, and a format without
// them is no error.
QString FillName(const QString& format, const QString& runName, int number)
{
    QString name;
    for (int i = 0; i < format.size(); ++i) {
        const QChar next = i + 1 < format.size() ? format.at(i + 1) : QChar();
        if (format.at(i) == QLatin1Char('%') && (next == QLatin1Char('1') || next == QLatin1Char('2'))) {
            name += next == QLatin1Char('1') ? runName : QString::number(number);
            ++i;
        } else {
            name += format.at(i);
        }
    }
    return name;
}

} // namespace

ZDataBundle2D::ZDataBundle2D(ZData::IDataBundleOwner* owner) : ZDataBundle(owner)
{
    InitAlignmentMode(3);
    // A live graph previews the run being collected.
    SetPreviewEnabled(true);
    CreateInput();
    CreateInput();
    if (GetInputCount() == 2) {
        m_x = GetDataInput(XInput);
        m_y = GetDataInput(YInput);
        // Each column's area is summed over the other one.
        StartInputStatistics(XInput, YInput, true);
        StartInputStatistics(YInput, XInput, true);
        m_columns[XInput] = std::make_unique<ZInputSelectionColumn>(*m_x);
        m_columns[YInput] = std::make_unique<ZInputSelectionColumn>(*m_y);
    } else {
        ClearInputs();
    }
    SetGenericTokenMode(3);
}

ZDataBundle2D::~ZDataBundle2D()
{
    // No scan may read the inputs once they start to go.
    for (const auto& column : m_columns) {
        if (column)
            ZSelectionManager::Instance().ForgetReader(column.get());
    }
    m_edits.clear();
    AnnounceDeletion();
    if (m_finder) {
        m_finder->NearestPointFound.RemoveHandler(MakeDelegate(this, &ZDataBundle2D::OnNearestPointFound));
        m_finder.reset();
    }
    ClearInputs();
    m_x = m_y = nullptr;
    m_columns[XInput].reset();
    m_columns[YInput].reset();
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
    if (!IsTornDown())
        ApplySnapshotZeroOffset();
}

void ZDataBundle2D::SetBurstMode(int mode)
{
    ZDataBundle::SetBurstMode(mode);
    if (!IsTornDown())
        ApplySnapshotZeroOffset();
}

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
    if (upstream && upstream->FindAdapterOfType(ZAdapterOffset::SnapshotZeroOffsetType, true))
        return;
    ZDataBundle::AddInputAdapter(XInput,
                                 std::make_unique<ZAdapterOffset>(ZAdapterOffset::SnapshotZeroOffsetType,
                                                                  -snapshot->GetZeroOffsetValue()));
}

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
    return std::min(m_x->GetAcceptedDataCount(), m_y->GetAcceptedDataCount());
}

DataError ZDataBundle2D::ReadPoint(uint32_t index, ZStringValue& x, ZStringValue& y) const
{
    if (!m_x || !m_y)
        return DataError::InputIndexInvalid;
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
    uint32_t yCount = xCount;
    const DataError yError = ReadInputRangeAt(YInput, start, yCount, y);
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
    if (input->ReadPlainValues(first, count, values, flags, plain, error))
        return error;
    // One buffer per reading thread, kept between calls.
    thread_local QVector<ZDataValue> block;
    const uint32_t room = count;
    error = input->GetDataAtIndices(first, count, block);
    count = std::min({count, room, uint32_t(block.size())});
    const ZDataValue* records = block.constData();
    for (uint32_t i = 0; i < count; ++i) {
        values[i] = records[i].GetRawValue();
        flags[i] = records[i].GetFlags();
    }
    return error;
}

} // namespace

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
    if (start < 0 || count < 0) {
        count = 0;
        return DataError::InvalidIndex;
    }
    uint32_t wanted = uint32_t(count);
    const DataError error = ReadPointRange(uint32_t(start), wanted, x, y);
    count = error == DataError::InvalidIndex ? 0 : int(wanted);
    return error;
}

DataError ZDataBundle2D::ReadLastPoint(ZDataValue& x, ZDataValue& y) const
{
    const int count = ZDataBundle::GetAlignedCount();
    if (count <= 0)
        return DataError::InvalidIndex;
    return ReadPointAt(uint32_t(count - 1), x, y);
}

DataError ZDataBundle2D::GetLatestPoint(ZDataValue& x, ZDataValue& y) const
{
    x.Clear();
    y.Clear();
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository || !repository->IsCollecting() || !m_x || !m_y)
        return DataError::ValueNotFound;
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
    if (m_finder)
        m_finder->OnDataChangeKind(args.GetChangeKind());
    ZDataBundle::RaiseBundleDataChanged(args);
}

// ---- a data table ---------------------------------------------------------------------------------

bool ZDataBundle2D::IsXIndependent() const
{
    const int type = SourceType(m_x);
    return type == ZData::ToCode(ZData::DataSourceType::Time) || type == ZData::ToCode(ZData::DataSourceType::Index) || type == ZData::ToCode(ZData::DataSourceType::Frequency) ||
           type == kWavelengthSourceType;
}

DataError ZDataBundle2D::AppendPoint(const ZDataValue& x, const ZDataValue& y)
{
    return AppendPoints(QVector<ZDataValue>{x}, QVector<ZDataValue>{y});
}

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
        edit.entries.push_back(EditEntry{m_y, before, m_y->GetSourceCount() - 1});
        m_edits.push_back(std::move(edit));
        return DataError::NoError;
    }
    if (DataGroup(m_x) != kTableGroup)
        return DataError::InvalidOperation;
    // Both columns count their rows from the X column's count.
    const uint32_t first = m_x->GetSourceCount();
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
        edit.entries.push_back(EditEntry{input, before, input->GetSourceCount() - 1});
    }
    m_edits.push_back(std::move(edit));
    return DataError::NoError;
}

DataError ZDataBundle2D::UndoLastAppend()
{
    if (m_edits.empty())
        return DataError::NoError;
    if (!m_x || !m_y || !m_x->HasDataSetSource() || !m_y->HasDataSetSource())
        return DataError::NoDataConnection;
    const Edit edit = std::move(m_edits.back());
    m_edits.pop_back();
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
    if (!m_x || !m_y || !m_x->HasDataSetSource() || !m_y->HasDataSetSource())
        return DataError::NoDataConnection;
    if (DataGroup(m_y) != kTableGroup)
        return DataError::InvalidOperation;
    if (SourceType(m_y) != kSensorSourceType)
        return DataError::UnitializedStorage;
    const QUuid id = m_y->GetDataSet()->GetDataSetID();
    m_deletedDataSets.push_back(id);
    ZDataRepository::RunControl()->DeleteSnapshot(kTableGroup, id, true);
    return DataError::NoError;
}

void ZDataBundle2D::RestoreDeletedDataSet()
{
    if (m_deletedDataSets.empty())
        return;
    const QUuid id = m_deletedDataSets.back();
    m_deletedDataSets.pop_back();
    ZDataRepository::RunControl()->UndeleteSnapshot(kTableGroup, id);
}

void ZDataBundle2D::OnDataSetDeletedFinally(ZRecoverableDataListener& listener,
                                            ZData::ZDataSetDeletedEventArgs& args)
{
    const QUuid id = args.GetDataSetID();
    ZDataBundle::OnDataSetDeletedFinally(listener, args);
    m_deletedDataSets.erase(std::remove(m_deletedDataSets.begin(), m_deletedDataSets.end(), id),
                            m_deletedDataSets.end());
}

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

ZInputSelectionColumn* ZDataBundle2D::ColumnOf(int input) const
{
    return input == XInput || input == YInput ? m_columns[input].get() : nullptr;
}

ZData::ISelectionInput* ZDataBundle2D::FindInputForColumn(const ZDataToken& token)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    for (const auto& column : m_columns) {
        if (!column || !column->GetInput().GetDataSource())
            continue;
        const ZDataToken own = column->GetColumnToken();
        const bool match =
            repository ? repository->CompareTokens(own, token, 48)
                       : own.GetEUID() == token.GetEUID() && own.GetDataSetID() == token.GetDataSetID();
        if (match)
            return column.get();
    }
    return nullptr;
}

void ZDataBundle2D::MapSelectionToSource(const ZDataInput& input, ZSelection& selection) const
{
    // Without aligned caches a row is the column's own sample.
    const auto map = [&input](uint32_t row, bool forward) {
        return input.HasReadCache() ? input.MapToAlignedIndex(row, forward) : row;
    };
    const uint32_t low = selection.GetLowIndex();
    const uint32_t high = selection.GetHighIndex();
    uint32_t first = ZSelection::NoIndex;
    uint32_t i = low;
    for (;; ++i) {
        first = map(i, true);
        if (first != ZSelection::NoIndex || i == high)
            break;
    }
    if (first == ZSelection::NoIndex) {
        selection.SetIndexRange(ZSelection::NoIndex, ZSelection::NoIndex);
    } else if (i == high) {
        selection.SetIndexRange(first, first);
    } else {
        uint32_t last = ZSelection::NoIndex;
        for (uint32_t j = high;; --j) {
            last = map(j, false);
            if (last != ZSelection::NoIndex || j == i)
                break;
        }
        selection.SetIndexRange(first, last == ZSelection::NoIndex ? first : last);
    }
    selection.SetIndicesMapped(true);
}

bool ZDataBundle2D::ReadSelectionPoint(const char* which, uint32_t index, ZDataValue& x, ZDataValue& y,
                                       ZSelection& selection) const
{
    const DataError error = ReadPointAt(index, x, y);
    if (error == DataError::NoError)
        return true;
    qDebug().noquote() << QStringLiteral(
                              "ZDataBundle2D::UpdateSelection: Error getting data values for index "
                              "type selection %1: errorr = %2(%3)")
                              .arg(QLatin1String(which), ZData::DataErrorToString(error))
                              .arg(int(error));
    selection = ZSelection();
    return false;
}

void ZDataBundle2D::UpdateSelection(int input, ZSelection& selection, bool force)
{
    if (input < 0 || input >= GetInputCount())
        return;
    ZSelectionResult points;
    const ZDataInput* in = GetDataInput(input);
    const int type = SourceType(in);
    const bool ownColumn = type != ZData::ToCode(ZData::DataSourceType::Time) && type != ZData::ToCode(ZData::DataSourceType::Index);
    const auto indexSet = [&selection] {
        return selection.GetType() == ZSelection::IndexRange &&
               selection.GetLowIndex() != ZSelection::NoIndex &&
               selection.GetHighIndex() != ZSelection::NoIndex;
    };
    ZDataRepository* repository = ZDataRepository::Instance();
    const bool matches = in->GetDataSource() && repository &&
                         repository->CompareTokens(selection.GetToken(), in->GetToken(), 48);
    if (indexSet() && ownColumn && matches) {
        // Aligned rows are not the column's samples: the selection keeps the latter.
        if (GetEffectiveAlignmentMode() != 1 && !selection.AreIndicesMapped())
            MapSelectionToSource(*in, selection);
        if (indexSet()) {
            uint32_t start = selection.GetLowIndex();
            uint32_t stop = selection.GetHighIndex();
            if (selection.AreIndicesMapped() && in->HasReadCache()) {
                start = in->FindAlignedIndex(double(start));
                stop = in->FindAlignedIndex(double(stop));
                if (start != ZSelection::NoIndex && stop != ZSelection::NoIndex && stop < start)
                    std::swap(start, stop);
            }
            ZDataValue sx, sy, ex, ey, mx, my;
            const uint32_t middle = start + (stop - start) / 2;
            bool read = ReadSelectionPoint("start point", start, sx, sy, selection);
            if (read && stop == start) {
                ex = mx = sx;
                ey = my = sy;
            } else if (read) {
                read = ReadSelectionPoint("stop point", stop, ex, ey, selection) &&
                       ReadSelectionPoint("mid point", middle, mx, my, selection);
            }
            if (read && !selection.IsEmpty()) {
                points.count = 1;
                points.firstIndex = start;
                points.lastIndex = stop;
                points.middleIndex = middle;
                points.firstValue1 = sx;
                points.firstValue2 = sy;
                points.lastValue1 = ex;
                points.lastValue2 = ey;
                points.middleValue1 = mx;
                points.middleValue2 = my;
            }
        }
    }
    ZSelectionManager::Instance().UpdateOrAddSelection(selection, force, true, points);
}

void ZDataBundle2D::SelectAll(ZSelection& a, ZSelection& b)
{
    a.SetOwningBundle(this);
    b.SetOwningBundle(this);
    if (!m_x || !m_x->GetDataSource())
        return;
    ZSelectionManager& manager = ZSelectionManager::Instance();
    ZSelectionSet* set = manager.FindSelectionSet(GetSelectionScope(), ZSelectionSetKey(m_x->GetToken()));
    const ZSelection user = set ? set->FindUserSelectionForColumn(m_x->GetToken()) : ZSelection();
    if (user.GetID().isNull())
        return;
    a = manager.FindSelection(user.GetID());
    a.SetOwningBundle(this);
    a.SelectAll();
    UpdateSelection(XInput, a, false);
}

void ZDataBundle2D::SelectValueRanges(int inputA, const ZDataValue& startA, const ZDataValue& stopA,
                                      ZSelection& a, int inputB, const ZDataValue& startB,
                                      const ZDataValue& stopB, ZSelection& b)
{
    const auto make = [this](int input, const ZDataValue& start, const ZDataValue& stop, ZSelection& out) {
        if (input < 0 || input >= GetInputCount())
            return false;
        out = GetInputSelection(input, start, stop);
        out.SetOwningBundle(this);
        if (out.GetID().isNull())
            return false;
        UpdateSelection(input, out, false);
        return true;
    };
    const bool madeA = make(inputA, startA, stopA, a);
    const bool madeB = make(inputB, startB, stopB, b);
    if (madeA && madeB)
        ZSelectionManager::Instance().QueueSelectionUpdate(a, b, ColumnOf(inputA), ColumnOf(inputB));
}

void ZDataBundle2D::SetSelectionPair(int inputA, ZSelection& a, int inputB, ZSelection& b, bool force)
{
    a.SetOwningBundle(this);
    b.SetOwningBundle(this);
    if (!ColumnOf(inputA) || !ColumnOf(inputB))
        return;
    ZSelectionManager& manager = ZSelectionManager::Instance();
    const auto holds = [&manager](const ZSelection& selection) {
        const ZSelectionSet* set = manager.FindSetOfSelection(selection.GetID());
        if (!set || !set->ContainsSelection(selection.GetID()))
            return false;
        const ZSelection held = set->GetSelection(selection.GetID());
        return held == selection && held.IsActive() == selection.IsActive();
    };
    if (!force && holds(a) && holds(b))
        return;
    if (!a.IsActive() || !b.IsActive()) {
        manager.RemoveSelection(a.GetID());
        manager.RemoveSelection(b.GetID());
        ResetWorkingSelection();
        return;
    }
    if (a.GetType() != ZSelection::ValueRange)
        return;
    const auto place = [&](int input, ZSelection& selection, bool mayBeWorking) {
        if (selection.GetID().isNull() && selection.GetType() == ZSelection::ValueRange) {
            selection =
                GetInputValueRangeSelection(input, selection.GetBeginValue(), selection.GetEndValue());
            selection.SetOwningBundle(this);
        }
        AttachSelectionAdapter(
            input, manager.FindSelectionSet(GetSelectionScope(), ZSelectionSetKey(selection.GetToken())));
        if (mayBeWorking && SourceType(GetDataInput(input)) == ZData::ToCode(ZData::DataSourceType::Time))
            SetWorkingSelection(selection);
        else
            manager.UpdateOrAddSelection(selection, true, true, ZSelectionResult());
    };
    place(inputA, a, true);
    place(inputB, b, false);
    manager.QueueSelectionUpdate(a, b, ColumnOf(inputA), ColumnOf(inputB));
}

void ZDataBundle2D::RelinkSelectionPair()
{
    if (!m_x || !m_y)
        return;
    ZSelectionManager& manager = ZSelectionManager::Instance();
    ZSelection pair[2];
    for (int i : {XInput, YInput}) {
        const ZDataInput* input = GetDataInput(i);
        ZSelectionSet* set =
            manager.FindSelectionSet(GetSelectionScope(), ZSelectionSetKey(input->GetToken()));
        std::vector<ZSelection> selections;
        if (set)
            set->CopySelections(selections);
        for (const ZSelection& selection : selections) {
            if (!selection.IsInternal() && selection.GetType() == ZSelection::ValueRange) {
                pair[i] = selection;
                pair[i].SetOwningBundle(this);
                break;
            }
        }
    }
    manager.QueueSelectionUpdate(pair[XInput], pair[YInput], ColumnOf(XInput), ColumnOf(YInput));
}

// ---- new runs and snapshots ------------------------------------------------------------------------

void ZDataBundle2D::NewDataSetPair()
{
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* ySource = m_y ? m_y->GetDataSource() : nullptr;
    ZData::IDataSource* xSource = m_x ? m_x->GetDataSource() : nullptr;
    auto* yMeasurement = dynamic_cast<ZData::IDataMeasurement*>(ySource);
    if (!repository || !yMeasurement)
        return;
    const bool independentX = IsXIndependent();
    auto* xMeasurement = independentX ? nullptr : dynamic_cast<ZData::IDataMeasurement*>(xSource);
    if (!independentX && !xMeasurement)
        return;
    int kind = 2;
    if (independentX) {
        const auto* independent = dynamic_cast<const ZData::IIndependentMeasurement*>(xSource);
        kind = independent ? independent->GetIndependentKind() : kind;
    }
    const QString name = repository->GetDefaultDataSetName();
    const int number = repository->IncrementDataSetCounter();
    QUuid id;
    yMeasurement->CreateDataSet(id, name, number, kind);
    if (xMeasurement)
        xMeasurement->CreateDataSet(id, name, number, kind);
    if (id.isNull())
        return;
    SetInputSource(YInput, ySource, id, true, true, false, false);
    if (xSource && SourceType(m_x) != ZData::ToCode(ZData::DataSourceType::Index))
        SetInputSource(XInput, xSource, id, true, true, false, false);
}

DataError ZDataBundle2D::CreateSnapshot(QUuid& id, const QString& nameFormat, int)
{
    id = QUuid();
    ZDataInput* named = m_y ? m_y : m_x;
    const ZData::IDataInfo* run = named ? named->GetDataSet() : nullptr;
    auto* yMeasurement = dynamic_cast<ZDataMeasurement*>(m_y ? m_y->GetDataSource() : nullptr);
    QString name = nameFormat;
    int number = 1;
    if (run) {
        if (yMeasurement)
            number = yMeasurement->NextSnapshotNumber(run->GetDataGroup(), run->GetDataGroupNumber(),
                                                      ZDataMeasurement::ScopeSnapshot);
        name = FillName(nameFormat, run->GetName(), number);
    }
    DataError result = DataError::InvalidOperation;
    for (ZDataInput* input : {m_x, m_y}) {
        const int type = SourceType(input);
        if (!input || type == ZData::ToCode(ZData::DataSourceType::Time) || type == ZData::ToCode(ZData::DataSourceType::Index) || type == ZData::ToCode(ZData::DataSourceType::Frequency))
            continue;
        result = SnapshotInput(*input, name, number, id);
    }
    return result;
}

DataError ZDataBundle2D::SnapshotInput(ZDataInput& input, const QString& name, int number, QUuid& id) const
{
    auto* measurement = dynamic_cast<ZDataMeasurement*>(input.GetDataSource());
    const ZData::IDataInfo* info = input.GetDataSet();
    auto* run = measurement && info
                    ? dynamic_cast<ZDataSet*>(measurement->GetDataSetInfo(info->GetDataSetID()))
                    : nullptr;
    const int aligned = ZDataBundle::GetAlignedCount();
    const uint32_t held = run ? (GetBurstMode() == 1 ? run->CompletedBufferCount() : run->GetDataCount()) : 0;
    if (!run || aligned <= 0 || held == 0)
        return DataError::NoDataConnection;
    // The aligned rows stand for the run's samples first..last.
    uint32_t first = 0;
    uint32_t last = uint32_t(aligned - 1);
    if (input.HasReadCache()) {
        first = input.MapToAlignedIndex(first, true);
        last = input.MapToAlignedIndex(last, false);
    }
    if (last != ZDataInput::NoIndex && last >= held)
        last = held - 1;
    if (first == ZDataInput::NoIndex || last == ZDataInput::NoIndex || last < first)
        return DataError::InvalidIndex;
    QUuid made;
    const DataError error = measurement->CopyDataSetRange(
        *run, first, last - first + 1, ZDataMeasurement::ScopeSnapshot, number, name,
        run->GetIndependentVariableType(), false, run->GetZeroOffsetValue(), made);
    if (error == DataError::NoError)
        id = made;
    return error;
}

// ---- lookups by value -----------------------------------------------------------------------------

const ZDataInput* ZDataBundle2D::TimedInput(int input) const
{
    if ((input != XInput && input != YInput) || SourceType(GetDataInput(input)) != ZData::ToCode(ZData::DataSourceType::Time))
        return nullptr;
    return input == XInput ? m_y : m_x;
}

DataError ZDataBundle2D::GetIndexAtValue(int input, double value, int& index) const
{
    const ZDataInput* other = TimedInput(input);
    if (!other)
        return ZDataBundle::GetIndexAtValue(input, value, index);
    index = -1;
    if (!other->HasDataSetSource() || !other->GetDataSet())
        return DataError::NoDataConnection;
    ZDataValue converted(value);
    GetDataInput(input)->FromInputUnits(converted);
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return DataError::NoDataConnection;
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
    return GetIndexAtValue(input, value + (dataSet ? dataSet->GetZeroOffsetValue() : 0.0), index);
}

double ZDataBundle2D::GetInputZeroOffset(int input) const
{
    const ZDataInput* other = TimedInput(input);
    if (!other)
        return ZDataBundle::GetInputZeroOffset(input);
    const auto* dataSet = dynamic_cast<const ZDataSet*>(other->GetDataSet());
    ZDataValue offset(dataSet ? dataSet->GetZeroOffsetValue() : 0.0);
    GetDataInput(input)->ToInputUnits(offset);
    return offset.ToDouble();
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
    if (input == XInput && working.GetType() == ZSelection::ValueRange && selections.empty() &&
        working != ZSelection())
        selections.push_back(working);
    return selections;
}

void ZDataBundle2D::RemoveSelection(int input, const QUuid& id)
{
    if (input == XInput && GetWorkingSelection().GetType() == ZSelection::ValueRange)
        ResetWorkingSelection();
    ZDataBundle::RemoveSelection(input, id);
}
