/*
 * Finds a measurement's column in the data repository, lists its data sets as runs and feeds the
 * values of one run to a sink in blocks. A caller takes a data set id from ListRuns and gives it
 * to ReadValues, which looks the column up again instead of keeping it. Both return false when the
 * column is not found.
 */
#include "Export/ZRepositoryRunSource.h"

#include "DataBundles/IDataBundle1D.h"
#include "DataStore/Contracts/IDataBundleOwner.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/IRepository.h"

#include <algorithm>
#include <cmath>

namespace {

// The listing selector of a column's run data sets.
constexpr int32_t kRunDataSets = 13;
// Values read per block.
constexpr uint32_t kBlockSize = 8192;

class ReaderOwner : public ZData::IDataBundleOwner
{
public:
    QString GetOwnerDescription() const override { return QStringLiteral("Export run reader."); }
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return false; }
};

// Hands the repository's bundle back on every way out.
class BorrowedBundle
{
public:
    BorrowedBundle(ZData::IRepository& repository, ZData::IDataBundle* bundle)
        : m_repository(repository), m_bundle(bundle)
    {
    }
    ~BorrowedBundle()
    {
        if (m_bundle)
            m_repository.DeleteDataBundle(m_bundle);
    }
    // A copy would hand the same bundle back twice.
    BorrowedBundle(const BorrowedBundle&) = delete;
    BorrowedBundle& operator=(const BorrowedBundle&) = delete;
    // Null when the bundle is missing or of another kind; in the second case the destructor still
    // returns it.
    ZData::IDataBundle1D* OneInput() const { return dynamic_cast<ZData::IDataBundle1D*>(m_bundle); }

private:
    ZData::IRepository& m_repository;
    ZData::IDataBundle* m_bundle;
};

ZData::IDataMeasurement* FindColumn(ZData::IRepository* repository, const QUuid& euid)
{
    if (!repository || euid.isNull())
        return nullptr;
    return dynamic_cast<ZData::IDataMeasurement*>(repository->FindMeasurement(euid));
}

} // namespace

ZRepositoryRunSource::ZRepositoryRunSource(ZData::IRepository* repository) : m_repository(repository) {}

bool ZRepositoryRunSource::ListRuns(const QUuid& measurement, std::vector<Run>& runs)
{
    // Cleared first, so a failed lookup leaves an empty list and no old runs.
    runs.clear();
    ZData::IDataMeasurement* column = FindColumn(m_repository, measurement);
    if (!column)
        return false;
    QList<ZData::IDataInfo*> dataSets;
    column->GetDataSets(dataSets, kRunDataSets);
    for (ZData::IDataInfo* dataSet : dataSets) {
        if (!dataSet)
            continue;
        Run run;
        run.number = dataSet->GetDataGroupNumber();
        run.dataSetId = dataSet->GetDataSetID();
        if (dataSet->HasUniformIndependentSpacing()) {
            const double step = dataSet->GetIndependentSpacing();
            // A zero, negative or non-finite step is not taken over; the period then keeps the
            // default of Run.
            if (std::isfinite(step) && step > 0.0)
                run.period = step;
        }
        runs.push_back(run);
    }
    return true;
}

bool ZRepositoryRunSource::ReadValues(const QUuid& measurement, const QUuid& dataSetId, const ValueSink& sink)
{
    if (!FindColumn(m_repository, measurement))
        return false;
    // Declared before the bundle: locals are destroyed in reverse order, so the owner still exists
    // when the bundle is handed back.
    ReaderOwner owner;
    BorrowedBundle bundle(*m_repository, m_repository->CreateDataBundle1D(&owner));
    ZData::IDataBundle1D* reader = bundle.OneInput();
    if (!reader)
        return false;
    reader->SetInputToken(0, m_repository->MakeToken(measurement, dataSetId));
    const uint32_t total = reader->GetValueCount();
    QVector<ZDataValue> values;
    for (uint32_t start = 0; start < total;) {
        // The last block is the remainder: 20000 values are read as 8192, 8192 and 3616.
        uint32_t count = std::min(kBlockSize, total - start);
        values.clear();
        if (reader->ReadValueRange(start, count, values) != ZData::DataError::NoError || count == 0)
            return false;
        if (uint32_t(values.size()) > count)
            values.resize(int(count));
        // Blocks reach the sink as they are read, so when a later one fails the caller has already
        // received the earlier ones.
        sink(values);
        start += count;
    }
    return true;
}
