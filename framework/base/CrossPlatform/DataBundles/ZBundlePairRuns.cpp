/*
 * Creates, copies, deletes and restores the data sets behind a bundle's X and Y inputs. New runs
 * are made by the measurements and then set as the inputs' sources; a snapshot maps the bundle's
 * aligned rows back to sample numbers of the run and copies that range. Deletion and its undo go
 * through the repository's run control, while the deleted ids wait here as a stack, so runs come
 * back in the reverse order of their deletion. Methods with a result report failure as a
 * DataError; the void ones just return.
 */
#include "DataBundles/ZBundlePairRuns.h"

#include "DataBundles/ZDataBundle.h"
#include "DataBundles/ZDataInput.h"
#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"

#include <algorithm>

using ZData::DataError;

namespace {

// The one data group that DeleteCurrentDataSet accepts. Undelete passes the same group, so both
// calls to run control address the same runs.
constexpr int kRunTableGroup = 12;
constexpr int kRunSensorSourceType = 1000;

int RunSourceType(const ZDataInput* input)
{
    const ZData::IDataSource* source = input ? input->GetDataSource() : nullptr;
    return source ? source->GetDataSourceType() : 0;
}

// Gives -1 without a data set, which cannot equal kRunTableGroup, so the group test in
// DeleteCurrentDataSet also turns away an input that has none.
int RunDataGroup(const ZDataInput* input)
{
    const ZData::IDataInfo* dataSet = input ? input->GetDataSet() : nullptr;
    return dataSet ? dataSet->GetDataGroup() : -1;
}

} // namespace

ZBundlePairRuns::ZBundlePairRuns(ZDataBundle& bundle) : m_bundle(bundle) {}

// Walks the format once and never looks again at text it has appended. "%1 #%2" with the run name
// "A%2" and number 3 gives "A%2 #3". Only the one digit after the percent sign counts, so "%12"
// becomes the run name followed by "2"; a "%" at the end or before any other character is copied
// as it stands.
QString ZBundlePairRuns::FillName(const QString& format, const QString& runName, int number)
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

// ---- new runs and snapshots ------------------------------------------------------------------------

void ZBundlePairRuns::NewDataSetPair(bool independentX)
{
    ZDataInput* x = m_bundle.GetDataInput(XInput);
    ZDataInput* y = m_bundle.GetDataInput(YInput);
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* ySource = y ? y->GetDataSource() : nullptr;
    ZData::IDataSource* xSource = x ? x->GetDataSource() : nullptr;
    auto* yMeasurement = dynamic_cast<ZData::IDataMeasurement*>(ySource);
    if (!repository || !yMeasurement)
        return;
    // Past the check below, a null xMeasurement can only mean an independent X, and then Y alone
    // makes a data set.
    auto* xMeasurement = independentX ? nullptr : dynamic_cast<ZData::IDataMeasurement*>(xSource);
    if (!independentX && !xMeasurement)
        return;
    // Stays 2 for a dependent X, and for an independent X whose source does not report a kind.
    int kind = 2;
    if (independentX) {
        const auto* independent = dynamic_cast<const ZData::IIndependentMeasurement*>(xSource);
        kind = independent ? independent->GetIndependentKind() : kind;
    }
    const QString name = repository->GetDefaultDataSetName();
    const int number = repository->IncrementDataSetCounter();
    QUuid id;
    // One id variable runs through both calls, so X is handed the id that Y's call left in it. If
    // it is still null afterwards, the inputs keep their present sources.
    yMeasurement->CreateDataSet(id, name, number, kind);
    if (xMeasurement)
        xMeasurement->CreateDataSet(id, name, number, kind);
    if (id.isNull())
        return;
    m_bundle.SetInputSource(YInput, ySource, id, true, true, false, false);
    // An index column keeps its source untouched. A time column is moved to the new id along with
    // Y, even though it is independent.
    if (xSource && RunSourceType(x) != ZData::ToCode(ZData::DataSourceType::Index))
        m_bundle.SetInputSource(XInput, xSource, id, true, true, false, false);
}

DataError ZBundlePairRuns::CreateSnapshot(QUuid& id, const QString& nameFormat)
{
    id = QUuid();
    ZDataInput* x = m_bundle.GetDataInput(XInput);
    ZDataInput* y = m_bundle.GetDataInput(YInput);
    // Y's run gives the name, X's only when the bundle has no Y input. Without a run the format is
    // used literally, placeholders included, with number 1.
    ZDataInput* named = y ? y : x;
    const ZData::IDataInfo* run = named ? named->GetDataSet() : nullptr;
    auto* yMeasurement = dynamic_cast<ZDataMeasurement*>(y ? y->GetDataSource() : nullptr);
    QString name = nameFormat;
    int number = 1;
    if (run) {
        if (yMeasurement)
            number = yMeasurement->NextSnapshotNumber(run->GetDataGroup(), run->GetDataGroupNumber(),
                                                      ZDataMeasurement::ScopeSnapshot);
        name = FillName(nameFormat, run->GetName(), number);
    }
    DataError result = DataError::InvalidOperation;
    // X is copied before Y, so with two copied columns the id and the result are those of Y. A
    // column passed over leaves both as they were.
    for (ZDataInput* input : {x, y}) {
        const int type = RunSourceType(input);
        if (!input || type == ZData::ToCode(ZData::DataSourceType::Time) ||
            type == ZData::ToCode(ZData::DataSourceType::Index) ||
            type == ZData::ToCode(ZData::DataSourceType::Frequency))
            continue;
        result = SnapshotInput(*input, name, number, id);
    }
    return result;
}

DataError ZBundlePairRuns::SnapshotInput(ZDataInput& input, const QString& name, int number, QUuid& id) const
{
    auto* measurement = dynamic_cast<ZDataMeasurement*>(input.GetDataSource());
    const ZData::IDataInfo* info = input.GetDataSet();
    auto* run = measurement && info
                    ? dynamic_cast<ZDataSet*>(measurement->GetDataSetInfo(info->GetDataSetID()))
                    : nullptr;
    // The class-qualified call runs ZDataBundle's own count, whatever a derived bundle may
    // override.
    const int aligned = m_bundle.ZDataBundle::GetAlignedCount();
    // The upper limit for the copy: completed buffers in burst mode 1, samples otherwise, and 0
    // without a run.
    const uint32_t held =
        run ? (m_bundle.GetBurstMode() == 1 ? run->CompletedBufferCount() : run->GetDataCount()) : 0;
    if (!run || aligned <= 0 || held == 0)
        return DataError::NoDataConnection;
    // The aligned rows stand for the run's samples first..last.
    uint32_t first = 0;
    // Cannot wrap, since aligned is above zero here. With 50 aligned rows, no read cache and 40
    // samples held, the range 0..49 is cut to 0..39 and 40 samples are copied.
    uint32_t last = uint32_t(aligned - 1);
    if (input.HasReadCache()) {
        first = input.MapToAlignedIndex(first, true);
        last = input.MapToAlignedIndex(last, false);
    }
    // NoIndex is left alone here, because cutting it to held - 1 could turn a failed mapping into
    // a range that looks valid. The next test then reports it as InvalidIndex.
    if (last != ZDataInput::NoIndex && last >= held)
        last = held - 1;
    if (first == ZDataInput::NoIndex || last == ZDataInput::NoIndex || last < first)
        return DataError::InvalidIndex;
    QUuid made;
    const DataError error = measurement->CopyDataSetRange(
        *run, first, last - first + 1, ZDataMeasurement::ScopeSnapshot, number, name,
        run->GetIndependentVariableType(), false, run->GetZeroOffsetValue(), made);
    // id is touched only on success, so a failing Y copy leaves the id of an X copy made before
    // it.
    if (error == DataError::NoError)
        id = made;
    return error;
}

// ---- data-table runs -------------------------------------------------------------------------------

DataError ZBundlePairRuns::DeleteCurrentDataSet()
{
    ZDataInput* x = m_bundle.GetDataInput(XInput);
    ZDataInput* y = m_bundle.GetDataInput(YInput);
    if (!x || !y || !x->HasDataSetSource() || !y->HasDataSetSource())
        return DataError::NoDataConnection;
    if (RunDataGroup(y) != kRunTableGroup)
        return DataError::InvalidOperation;
    if (RunSourceType(y) != kRunSensorSourceType)
        return DataError::UnitializedStorage;
    // The data set needs no null check: the group test above passes only when there is one.
    const QUuid id = y->GetDataSet()->GetDataSetID();
    m_deletedDataSets.push_back(id);
    ZDataRepository::RunControl()->DeleteSnapshot(kRunTableGroup, id, true);
    return DataError::NoError;
}

void ZBundlePairRuns::RestoreDeletedDataSet()
{
    if (m_deletedDataSets.empty())
        return;
    const QUuid id = m_deletedDataSets.back();
    m_deletedDataSets.pop_back();
    ZDataRepository::RunControl()->UndeleteSnapshot(kRunTableGroup, id);
}

// Takes out every entry with this id and keeps the order of the rest, so the next restore still
// picks the newest. An id that is not in the list changes nothing.
void ZBundlePairRuns::ForgetDeletedDataSet(const QUuid& id)
{
    m_deletedDataSets.erase(std::remove(m_deletedDataSets.begin(), m_deletedDataSets.end(), id),
                            m_deletedDataSets.end());
}
