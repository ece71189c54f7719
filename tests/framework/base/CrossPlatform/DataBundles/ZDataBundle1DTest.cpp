/*
 * Exercises the one-input bundle from binding to release. Most tests add a column with runs to the
 * repository, bind input 0 with a token and then read values, count adapters on the input's chain
 * or compare logged events with the expected lines. The chain built by a binding carries the
 * offsets, so what is read is the stored value plus each offset on the way. The later tests cover
 * order: changes during a load, a column deleted inside the event that reports it, deferred
 * deletion through the repository, and rows still waiting for alignment.
 */
#include "DataBundles/ZDataBundle1D.h"
#include "BundleFixture.h"
#include "DataAdapters/ZAdapterOffset.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataBundleFactory.h"

#include <gtest/gtest.h>

namespace {

using ZData::DataError;

// Counts the offset adapters above an input.
int OffsetAdapters(ZDataInput& input, int type = ZAdapterOffset::OffsetType)
{
    // The walk starts above the input, so the input itself is not counted. Date offsets have a
    // type of their own and are counted only when that type is passed.
    int count = 0;
    for (ZDataAdapter* adapter = input.GetUpstreamAdapter(); adapter; adapter = adapter->GetUpstreamAdapter())
        count += adapter->GetAdapterType() == type ? 1 : 0;
    return count;
}

TEST_F(BundleTest, TheOneColumnIsReadByRangeAndLatestValue)
{
    // Before a token is set the bundle already answers: no values, no selections, and an error for
    // the latest value.
    ZDataBundle1D bundle(nullptr);
    EXPECT_EQ(0u, bundle.GetValueCount());
    ZDataValue value;
    EXPECT_NE(DataError::NoError, bundle.ReadLastValueAt(value));
    EXPECT_FALSE(bundle.HasSelections());

    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 10);
    bundle.SetInputToken(0, ZDataToken(sensor->GetEUID(), run, 1000, -1));
    ASSERT_EQ(10u, bundle.GetValueCount());

    struct Case
    {
        uint32_t start;
        uint32_t count;
        DataError error;
        uint32_t delivered;
    } cases[] = {{10, 1, DataError::InvalidIndex, 1},
                 {11, 1, DataError::InvalidIndex, 1},
                 {7, 5, DataError::NoError, 3},
                 {0, 10, DataError::NoError, 10},
                 {9, 0xFFFFFFFFu, DataError::NoError, 1}};
    for (const Case& c : cases) {
        // ReadValueRange changes the count in place, so each case works on a copy.
        uint32_t count = c.count;
        QVector<ZDataValue> values;
        EXPECT_EQ(c.error, bundle.ReadValueRange(c.start, count, values)) << c.start;
        EXPECT_EQ(c.delivered, count) << c.start;
        if (c.error == DataError::NoError) {
            // The run's values start at 100 and rise by one per row, so row 7 reads 107 and the
            // last row 109.
            EXPECT_DOUBLE_EQ(100.0 + c.start, values.front().ToDouble());
        }
    }
    ASSERT_EQ(DataError::NoError, bundle.ReadLastValueAt(value));
    EXPECT_DOUBLE_EQ(109.0, value.ToDouble());

    // A null token unbinds the column: nothing is read any more.
    bundle.SetInputToken(0, ZDataToken());
    EXPECT_TRUE(bundle.IsInputUnbound(0));
    EXPECT_EQ(0u, bundle.GetValueCount());
    EXPECT_NE(DataError::NoError, bundle.ReadLastValueAt(value));
    uint32_t count = 1;
    QVector<ZDataValue> values;
    EXPECT_EQ(DataError::InvalidIndex, bundle.ReadValueRange(0, count, values));
}

// How a meter sets its bundle up: no data set chosen for a token that names
// none, every input following new runs, held.
TEST_F(BundleTest, AMetersInputModeFollowsNewRunsAndAResetKeepsItsRun)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run1 = AddRun(sensor, 1);
    ZDataBundle1D bundle(nullptr);
    // The calls go through the interface a meter uses, while the checks read the bundle itself.
    ZData::IDataBundle1D& meter = bundle;
    meter.SetGenericTokenMode(0);
    meter.SetInputMode(1);
    meter.Hold();
    EXPECT_EQ(0, bundle.GetGenericTokenMode());
    EXPECT_EQ(1, bundle.GetAllInputTrackingMode());
    EXPECT_EQ(1, bundle.GetInputTrackingMode(0));
    EXPECT_TRUE(bundle.IsHeld());
    EXPECT_TRUE(bundle.GetDataInput(0)->IsHeld());
    meter.Hold();
    EXPECT_TRUE(bundle.IsHeld()) << "a second hold changes nothing";

    // The token names the column but no run. With generic token mode 0 the input is left without a
    // data set, although the column already has one.
    meter.SetInputToken(0, ZDataToken(sensor->GetEUID(), QUuid(), 1000, -1));
    EXPECT_EQ(nullptr, bundle.GetDataInput(0)->GetDataSet()) << "mode 0 picks no run for the token";
    meter.SetInputToken(0, ZDataToken(sensor->GetEUID(), run1, 1000, -1));
    ASSERT_NE(nullptr, bundle.GetDataInput(0)->GetDataSet());
    // Adding the run is enough: the column announces it and the input moves without another token,
    // even though the bundle is held.
    const QUuid run2 = AddRun(sensor, 2);
    EXPECT_EQ(run2, bundle.GetDataInput(0)->GetDataSet()->GetDataSetID()) << "mode 1 follows a new run";

    // Reset acts on a single input. Its mode drops to 0 while the mode for all inputs stays 1, so
    // the third run is not followed.
    meter.ResetInputMode(0);
    EXPECT_EQ(0, bundle.GetInputTrackingMode(0));
    EXPECT_EQ(1, bundle.GetAllInputTrackingMode()) << "the bundle's mode stays";
    AddRun(sensor, 3);
    EXPECT_EQ(run2, bundle.GetDataInput(0)->GetDataSet()->GetDataSetID()) << "a reset input stays on its run";
    meter.ResetInputMode(1); // a bad index does nothing
    EXPECT_EQ(1, bundle.GetAllInputTrackingMode());
}

TEST_F(BundleTest, TheInputOffsetIsOneAdapterHoldingTheLatestValue)
{
    ZDataBundle1D bundle(nullptr);
    // With nothing bound there is no chain to offset, so the call leaves no adapter behind and the
    // value is not kept for a later binding.
    bundle.SetInputOffset(0, 1.0);
    EXPECT_EQ(0, OffsetAdapters(*bundle.GetDataInput(0)));

    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 10);
    bundle.SetInputToken(0, ZDataToken(sensor->GetEUID(), run, 1000, -1));
    bundle.SetInputOffset(0, 1.0);
    // Replaces the first offset instead of adding to it: 109 - 100 gives 9, where two adapters
    // would give 10.
    bundle.SetInputOffset(0, -100.0);
    // An index beyond the single input is ignored.
    bundle.SetInputOffset(3, 5.0);
    EXPECT_EQ(1, OffsetAdapters(*bundle.GetDataInput(0)));
    ZDataValue value;
    ASSERT_EQ(DataError::NoError, bundle.ReadLastValueAt(value));
    EXPECT_DOUBLE_EQ(9.0, value.ToDouble());
}

TEST_F(BundleTest, AnAdapterWhoseRankDoesNotFitIsRefusedAndFreed)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 10);
    ZDataBundle1D bundle(nullptr);
    bundle.SetInputToken(0, ZDataToken(sensor->GetEUID(), run, 1000, -1));
    // The largest signed and the largest unsigned 32-bit value, 2^31 - 1 and 2^32 - 1. Neither is
    // accepted as a rank, and the chain stays as it was.
    for (uint32_t rank : {2147483647u, 4294967295u}) {
        auto adapter = std::make_unique<ZAdapterOffset>(ZAdapterOffset::OffsetType, 1.0);
        adapter->SetRank(rank);
        bundle.AddInputAdapter(0, std::move(adapter));
    }
    // A bad input index is refused in the same way. The adapter was moved in, so the caller no
    // longer holds it.
    bundle.AddInputAdapter(5, std::make_unique<ZAdapterOffset>(ZAdapterOffset::OffsetType, 1.0));
    EXPECT_EQ(0, OffsetAdapters(*bundle.GetDataInput(0)));
    bundle.AddInputAdapter(0, std::make_unique<ZAdapterOffset>(ZAdapterOffset::OffsetType, 1.0));
    // Unlike SetInputOffset, adding does not replace: both adapters stay, and the latest value
    // becomes 109 + 1 + 2 = 112.
    bundle.AddInputAdapter(0, std::make_unique<ZAdapterOffset>(ZAdapterOffset::OffsetType, 2.0));
    EXPECT_EQ(2, OffsetAdapters(*bundle.GetDataInput(0)));
    ZDataValue value;
    ASSERT_EQ(DataError::NoError, bundle.ReadLastValueAt(value));
    EXPECT_DOUBLE_EQ(112.0, value.ToDouble());
}

// A time column (kind 1 time, 2 date and time) that tracks runs, made for a
// bundle or the repository's own.
class TimeColumn : public TestMeasurementKind, public ZData::IIndependentMeasurement
{
public:
    // The kind and the ownership are fixed here, because they are what the bundle asks the column
    // for. The remaining interface calls do nothing.
    TimeColumn(int kind, bool ownedByBundle)
        : TestMeasurementKind(QUuid::createUuid(), 1002), m_kind(kind), m_ownedByBundle(ownedByBundle)
    {
    }
    void RegisterColumn(const ZDataToken&) override {}
    void BeginLoad() override {}
    void EndLoad() override {}
    int GetIndependentKind() const override { return m_kind; }
    bool HasOwnerBundle() const override { return m_ownedByBundle; }
    void ResetIndependent() override {}
    void DeferAssociationUpdates() override {}
    void ResumeAssociationUpdates() override {}
    void UnregisterColumn(const ZDataToken&) override {}
    void AddColumnToken(const ZDataToken&) override {}
    void RemoveColumnToken(const ZDataToken&) override {}
    void ChangeColumnDataSet(const ZDataToken&, const QUuid&) override {}
    void SetFrozen(bool) override {}

private:
    int m_kind;
    bool m_ownedByBundle;
};

TEST_F(BundleTest, LeavingABundlesTimeColumnRemovesItUnlessTheInputStaysOnIt)
{
    ZDataBundle1D bundle(nullptr);
    // One bundle serves both passes, so the second starts with the input bound to the first pass's
    // sensor.
    for (bool owned : {true, false}) {
        auto column = std::make_unique<TimeColumn>(1, owned);
        TimeColumn* time = column.get();
        repository->AddDataSource(std::move(column));
        const QUuid timeRun = AddRun(time, 1);
        TestMeasurementKind* sensor = AddMeasurement(1000);
        const QUuid sensorRun = AddRun(sensor, 1);
        // Kept aside because the owned column is deleted further down. After that the pointer is
        // only compared, not followed.
        const QUuid timeId = time->GetEUID();

        bundle.SetInputToken(0, ZDataToken(timeId, timeRun, 1002, -1));
        // Setting the same token again must not count as leaving the column, or the owned one
        // would be removed while the input still reads it.
        bundle.SetInputToken(0, ZDataToken(timeId, timeRun, 1002, -1));
        EXPECT_EQ(time, repository->FindDataSource(timeId));
        // A time column without a date: no offset.
        EXPECT_FALSE(bundle.IsInputTimeWithDate(0));
        EXPECT_EQ(0.0, bundle.GetInputDateOffset(0));
        bundle.SetInputToken(0, ZDataToken(sensor->GetEUID(), sensorRun, 1000, -1));
        // Moving to the sensor removes the column only when it belongs to a bundle. The
        // repository's own time column stays.
        EXPECT_EQ(owned ? nullptr : time, repository->FindDataSource(timeId)) << owned;
        EXPECT_EQ(sensor, bundle.GetInputDataSource(0));
    }
}

TEST_F(BundleTest, ADateTimeColumnReadsFromItsRunsStart)
{
    auto column = std::make_unique<TimeColumn>(2, false);
    TimeColumn* time = column.get();
    repository->AddDataSource(std::move(column));
    const QUuid run = AddRun(time, 1, 10);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // The start time is set before the bundle binds, as the date offset is taken from it:
    // 1700000000 seconds.
    time->GetDataSetInfo(run)->SetStartTime(start);

    ZDataBundle1D bundle(nullptr);
    bundle.SetInputToken(0, ZDataToken(time->GetEUID(), run, 1002, -1));
    EXPECT_EQ(1, OffsetAdapters(*bundle.GetDataInput(0), ZAdapterOffset::DateOffsetType));
    EXPECT_TRUE(bundle.IsInputTimeWithDate(0));
    EXPECT_DOUBLE_EQ(1700000000.0, bundle.GetInputDateOffset(0));
    EXPECT_FALSE(bundle.IsInputTimeWithDate(1));
    // An index outside the bundle gives an offset of 0 and no date, for negative values as well as
    // for those too large.
    EXPECT_EQ(0.0, bundle.GetInputDateOffset(-1));
    ZDataValue value;
    // Row 0 holds 100, so with the date offset it reads 1700000000 + 100 = 1700000100.
    ASSERT_EQ(DataError::NoError, bundle.ReadInputValueAt(0, 0, value));
    // The column counts whole seconds: the first value is the start itself.
    EXPECT_DOUBLE_EQ(1700000000.0 + 100.0, value.ToDouble());
    // Rebinding to the same run keeps one date offset.
    bundle.SetInputToken(0, ZDataToken(time->GetEUID(), run, 1002, -1));
    EXPECT_EQ(1, OffsetAdapters(*bundle.GetDataInput(0), ZAdapterOffset::DateOffsetType));
}

// A one-input bundle a test can put in the loading state.
class Loading1D : public ZDataBundle1D
{
public:
    Loading1D() : ZDataBundle1D(nullptr) {}
    using ZDataBundle::SetLoading;
};

// Writes the restored sources and the data changes a bundle reports.
class RestoreLog : public ZEventHandlerHost
{
public:
    // Records both kinds of event in one list, so a test checks their order as well as their
    // number.
    explicit RestoreLog(ZData::IDataBundle& bundle)
    {
        bundle.InputDataSourceRestored.AddHandler(MakeDelegate(this, &RestoreLog::OnRestored));
        bundle.BundleDataChanged.AddHandler(MakeDelegate(this, &RestoreLog::OnData));
    }
    void OnRestored(ZData::IDataBundle&, ZData::ZInputDataSourceChangedEventArgs& args)
    {
        lines.append(QStringLiteral("restored %1").arg(args.GetInputIndex()));
    }
    void OnData(ZData::IDataBundle&, ZData::ZBundleDataChangedEventArgs& args)
    {
        lines.append(QStringLiteral("data kind %1").arg(args.GetChangeKind()));
    }
    QStringList lines;
};

// While the bundle loads, its data changes wait, but a source that comes
// back is told at once: the owner must follow it even in the middle of a load.
TEST_F(BundleTest, ARestoredSourceIsToldWhileTheBundleLoads)
{
    TestMeasurementKind* column = AddMeasurement(1007);
    const QUuid run = AddRun(column, 1);
    Loading1D bundle;
    bundle.SetInputToken(0, ZDataToken(column->GetEUID(), run, 1007, -1));
    RestoreLog log(bundle);
    IInputOwner& owner = bundle;
    // One event object is used for both calls, during the load and after it. It is passed to the
    // bundle directly, in the place of its input.
    ZData::ZDataChangedEventArgs marked(1, 2, ZData::DataChangeType::Attribute_Selection);

    bundle.SetLoading(true);
    owner.OnDataChanged(*bundle.GetDataInput(0), marked);
    // The second argument keeps the deleted column so that it can be undeleted. The input lets go
    // of it meanwhile.
    ASSERT_TRUE(repository->DeleteDataSource(column->GetEUID(), true));
    EXPECT_TRUE(bundle.IsInputUnbound(0));
    ASSERT_TRUE(repository->UndeleteDataSource(column->GetEUID()));
    EXPECT_EQ(QStringList{QStringLiteral("restored 0")}, log.lines);
    EXPECT_EQ(column, bundle.GetInputDataSource(0));
    // The restored input is back on its former run, not merely on the column.
    ASSERT_NE(nullptr, bundle.GetDataInput(0)->GetDataSet());
    EXPECT_EQ(run, bundle.GetDataInput(0)->GetDataSet()->GetDataSetID());

    bundle.SetLoading(false);
    // The same change now gets through, as kind 5. The log holds it once, so the one told during
    // the load did not add a line of its own.
    owner.OnDataChanged(*bundle.GetDataInput(0), marked);
    EXPECT_EQ((QStringList{QStringLiteral("restored 0"), QStringLiteral("data kind 5")}), log.lines);
}

// Deletes the column a bundle reads from inside the bundle's data event.
class DeletingOwner : public ZEventHandlerHost
{
public:
    void OnData(ZData::IDataBundle&, ZData::ZBundleDataChangedEventArgs&)
    {
        // Only the first call deletes. The counter still goes up on later calls, so a test can see
        // whether the bundle told anything after the column had gone.
        if (++calls == 1)
            ZDataRepository::Instance()->DeleteDataSource(column, keep);
    }
    QUuid column;
    bool keep = false;
    int calls = 0;
};

// The column goes while its own change is being told: the input lets it go
// (kept: until the deletion is undone), and nothing of it is read after.
TEST_F(BundleTest, AColumnDeletedInsideTheBundlesOwnEventIsLetGo)
{
    // Kept, the column can be brought back; otherwise it is destroyed while its own append is
    // still on the call stack. That is why column is used afterwards only in the kept case.
    for (bool keep : {true, false}) {
        TestMeasurementKind* column = AddMeasurement(1007);
        const QUuid run = AddRun(column, 1);
        auto* dataSet = dynamic_cast<ZDataSet*>(column->GetDataSetInfo(run));
        ASSERT_NE(nullptr, dataSet);
        ZDataBundle1D bundle(nullptr);
        bundle.SetInputToken(0, ZDataToken(column->GetEUID(), run, 1007, -1));
        DeletingOwner owner;
        owner.column = column->GetEUID();
        owner.keep = keep;
        bundle.BundleDataChanged.AddHandler(MakeDelegate(&owner, &DeletingOwner::OnData));

        // The append raises the bundle's event before it returns, so the deletion happens inside
        // this call, and the call must still report success.
        ASSERT_EQ(DataError::NoError, dataSet->AppendData(ZDataValue(2.0), ZDataValue(1.0))) << keep;
        EXPECT_EQ(1, owner.calls) << keep;
        EXPECT_TRUE(bundle.IsInputUnbound(0)) << keep;
        EXPECT_EQ(0u, bundle.GetValueCount()) << keep;
        ZDataValue last;
        EXPECT_NE(DataError::NoError, bundle.ReadLastValueAt(last)) << keep;
        if (keep) {
            ASSERT_TRUE(repository->UndeleteDataSource(owner.column));
            EXPECT_EQ(column, bundle.GetInputDataSource(0));
            // Ten samples from AddRun and the one appended here make 11: the sample was stored
            // before its event was raised.
            EXPECT_EQ(11u, bundle.GetValueCount()) << "the run with the sample that was being told";
        }
    }
}

// Checks, when the bundle announces its end, that the chains still stand.
class DeletionWatcher : public ZEventHandlerHost
{
public:
    void OnBundleDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
    {
        order.append(QStringLiteral("bundle"));
    }
    // The chain is examined inside the handler because it can only be seen while the bundle still
    // exists. The flag needs an input, an adapter above it and a far end of type 1000.
    void OnDetailDeleted(IBundleDetail& detail)
    {
        order.append(QStringLiteral("detail"));
        ZDataAdapter* input = detail.GetInput(0);
        chainStood =
            input && input->GetUpstreamAdapter() && input->FindChainEnd(true)->GetAdapterType() == 1000;
    }
    QStringList order;
    bool chainStood = false;
};

TEST_F(BundleTest, ReleaseThroughTheRepositoryRaisesDeletedFirstWhileTheChainsStand)
{
    // The repository makes the bundle through the factory, so the kind is registered first. It is
    // taken out again at the end, since the registration is not tied to this test's bundle.
    ZDataBundle1D::Register();
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1);
    auto* bundle = dynamic_cast<ZDataBundle1D*>(repository->CreateDataBundle1D(nullptr));
    ASSERT_NE(nullptr, bundle);
    bundle->SetInputToken(0, ZDataToken(sensor->GetEUID(), run, 1000, -1));
    DeletionWatcher watcher;
    bundle->BundleDeleted.AddHandler(MakeDelegate(&watcher, &DeletionWatcher::OnBundleDeleted));
    // Qualified to pick the detail interface's Deleted event, which is separate from
    // BundleDeleted.
    bundle->IBundleDetail::Deleted.AddHandler(MakeDelegate(&watcher, &DeletionWatcher::OnDetailDeleted));
    // Only marks the bundle for deletion, and no event is raised yet. FlushPendingDeletions raises
    // both and ends the bundle, so the pointer must not be used after it.
    repository->DeleteDataBundle(bundle);
    EXPECT_TRUE(watcher.order.isEmpty());
    repository->FlushPendingDeletions();
    EXPECT_EQ((QStringList{QStringLiteral("bundle"), QStringLiteral("detail")}), watcher.order);
    EXPECT_TRUE(watcher.chainStood);
    ZDataBundleFactory::Unregister(ZDataBundleFactory::Bundle1D);
}

} // namespace

TEST_F(BundleTest, CompletingPendingDataReportsTheRowsNotYetAlignedAsABurstsEnd)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 10);
    // Trimmed to the common range the rows after the last aligned one are
    // reported, otherwise those after the last reported one; once reported
    // they are not reported again, and an unbound bundle reports nothing.
    struct Case
    {
        int trim;
        bool bound;
        QStringList lines;
    } cases[] = {{1, true, {QStringLiteral("data 0-9 kind 1 count 10")}},
                 {0, true, {QStringLiteral("data 0-9 kind 1 count 10")}},
                 {1, false, {}}};
    for (const Case& c : cases) {
        ZDataBundle1D bundle(nullptr);
        bundle.SetTrimToCommonRange(c.trim);
        if (c.bound)
            bundle.SetInputToken(0, ZDataToken(sensor->GetEUID(), run, 1000, -1));
        // Alignment work left from binding is done before the log is attached, so the log shows
        // only what CompletePendingData reports.
        bundle.FlushAlignment();
        BundleEventLog log(bundle);
        // For the bound cases all ten rows, 0 to 9, go out as one change. The queue is empty on
        // return, so the report does not wait for a later pass.
        bundle.CompletePendingData();
        EXPECT_EQ(log.lines, c.lines) << c.trim;
        EXPECT_EQ(bundle.GetQueuedChangeCount(), 0) << "worked off at once";
        // A second call finds no rows beyond those already reported, so the lines stay the same.
        bundle.CompletePendingData();
        EXPECT_EQ(log.lines, c.lines) << "nothing new: " << c.trim;
    }
}

TEST_F(BundleTest, TheOneColumnBundleFindsNoPointButStopsItsFinder)
{
    ZDataBundle1D bundle(nullptr);
    // With one column there is no point to search for, so the request does not even create a
    // finder.
    bundle.FindNearestPoint(1, 1, 1, 1, false);
    EXPECT_FALSE(bundle.HasNearestPointFinder());
    // Stopping creates the finder if there is none. The second stop below runs with the finder
    // already there.
    bundle.StopNearestPointSearch();
    EXPECT_TRUE(bundle.HasNearestPointFinder());
    bundle.StopNearestPointSearch();
}
