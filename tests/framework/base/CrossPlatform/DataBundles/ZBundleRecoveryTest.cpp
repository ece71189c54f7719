// The bundle's recovery on its own: the listeners it keeps per kind and
// input, and an input put back from its snapshot when its lost run returns.
#include "DataBundles/ZBundleRecovery.h"
#include "BundleFixture.h"
#include "DataBundles/ZRecoverableDataListener.h"
#include "DataStore/Contracts/ZDataSetUndeletedEventArgs.h"
#include "DataStore/DataSet/ZDataSetDeletedEventArgs.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the restored and finally-deleted notices of the bundle.
class RecoveryNoticeLog : public ZEventHandlerHost
{
public:
    // Both handlers stay attached for the log's lifetime, so the counts cover whatever the bundle
    // raises after the log is built. Tests create it after the bundle is bound and before they
    // call the recovery.
    explicit RecoveryNoticeLog(ZData::IDataBundle& bundle)
    {
        bundle.InputDataSetRestored.AddHandler(MakeDelegate(this, &RecoveryNoticeLog::OnRestored));
        bundle.InputDataSetDeleted.AddHandler(MakeDelegate(this, &RecoveryNoticeLog::OnDeleted));
    }
    void OnRestored(ZData::IDataBundle&, ZData::ZInputDataSetChangedEventArgs& args)
    {
        ++restored;
        restoredId = args.GetDataSetId();
    }
    void OnDeleted(ZData::IDataBundle&, ZData::ZInputDataSetDeletedEventArgs& args)
    {
        ++deleted;
        deletedRecoverable = args.IsRecoverable();
    }
    int restored = 0;
    QUuid restoredId;
    int deleted = 0;
    // Starts as true, so a false read at the end can only come from a notice that was delivered.
    bool deletedRecoverable = true;
};

} // namespace

class BundleRecoveryTest : public BoundInputTest
{
protected:
    // Hands a unit listener to the recovery, which takes ownership. The returned pointer only
    // observes, and it is read before the move because the unique_ptr is empty afterwards.
    ZRecoverableDataListener* AddUnitListener(ZBundleRecovery& recovery, int input)
    {
        auto listener = std::make_unique<ZRecoverableDataListener>(bundle.get(), input);
        listener->WatchUnitChanged(sensor, 0);
        ZRecoverableDataListener* raw = listener.get();
        recovery.AddRecoverableListener(std::move(listener));
        return raw;
    }
};

TEST_F(BundleRecoveryTest, TheNewestListenerOfAKindAndInputIsFoundAndARetiredOneIsNot)
{
    ZBundleRecovery recovery(*bundle);
    ZRecoverableDataListener* older = AddUnitListener(recovery, 0);
    // Same kind and same input as the older listener: both are kept, and the lookup answers with
    // the one added last.
    ZRecoverableDataListener* newer = AddUnitListener(recovery, 0);
    // The listener is filed under the index it was given. Index 1 is found again although the
    // bound bundle has only input 0.
    ZRecoverableDataListener* other = AddUnitListener(recovery, 1);
    EXPECT_EQ(newer, recovery.FindRecoverableListener(ZRecoverableDataListener::UnitChanged, 0));
    EXPECT_EQ(other, recovery.FindRecoverableListener(ZRecoverableDataListener::UnitChanged, 1));
    EXPECT_EQ(nullptr, recovery.FindRecoverableListener(ZRecoverableDataListener::SourceTypeChanging, 0));
    EXPECT_EQ(nullptr, recovery.FindRecoverableListener(ZRecoverableDataListener::UnitChanged, 2));

    // Retired, the newest steps aside; the one below is resumed on request.
    older->Suspend();
    recovery.RetireListener(*newer);
    EXPECT_EQ(older, recovery.FindRecoverableListener(ZRecoverableDataListener::UnitChanged, 0));
    ASSERT_TRUE(older->IsSuspended());
    recovery.ResumeNewestListener(ZRecoverableDataListener::UnitChanged, 0);
    EXPECT_FALSE(older->IsSuspended());
}

TEST_F(BundleRecoveryTest, ARestoredRunPutsTheInputBackFromItsSnapshot)
{
    ZBundleRecovery recovery(*bundle);
    RecoveryNoticeLog log(*bundle);
    const QUuid first = BoundDataSet(*bundle, 0);
    // The snapshot has to be taken while the input still reads the first run, because it is what
    // the restore later goes back to.
    std::unique_ptr<QDomDocument> snapshot = recovery.SnapshotInput(Input());
    ASSERT_EQ(QStringLiteral("BundleInputSaveState"), snapshot->documentElement().tagName());

    const QUuid second = AddRun(sensor, 2, 5);
    // Moves the input off the first run. Without this the final comparison with first would hold
    // even if the restore did nothing.
    bundle->SetInputSource(0, sensor, second, true, false, false, false);
    ASSERT_EQ(second, BoundDataSet(*bundle, 0));

    auto listener = std::make_unique<ZRecoverableDataListener>(bundle.get(), 0);
    // The listener takes over the snapshot, so its root tag is checked before this point.
    listener->WatchDataSetDeleted(sensor, first, std::move(snapshot));
    ZRecoverableDataListener* raw = listener.get();
    recovery.AddRecoverableListener(std::move(listener));
    // No run is really deleted here: the event is built by hand and passed straight to the
    // recovery, and the first run is still in the sensor to be bound again.
    ZData::ZDataSetUndeletedEventArgs back(first, nullptr);
    recovery.OnDataSetRestored(*raw, back);

    EXPECT_EQ(first, BoundDataSet(*bundle, 0));
    EXPECT_EQ(1, log.restored);
    EXPECT_EQ(first, log.restoredId);
    // A listener serves one restore. Once its run is back it is no longer found.
    EXPECT_EQ(nullptr, recovery.FindRecoverableListener(ZRecoverableDataListener::DataSetDeleted, 0));
}

TEST_F(BundleRecoveryTest, ARunGoneForGoodIsReportedOnlyForAnInputThatStillExists)
{
    ZBundleRecovery recovery(*bundle);
    RecoveryNoticeLog log(*bundle);
    const QUuid run = BoundDataSet(*bundle, 0);
    // Input 0 exists and input 3 does not. Both passes use a snapshot of input 0, so the index
    // given to the listener is the only difference.
    for (int input : {0, 3}) {
        SCOPED_TRACE(input);
        auto listener = std::make_unique<ZRecoverableDataListener>(bundle.get(), input);
        listener->WatchDataSetDeleted(sensor, run, recovery.SnapshotInput(Input()));
        ZRecoverableDataListener* raw = listener.get();
        recovery.AddRecoverableListener(std::move(listener));
        ZData::ZDataSetDeletedEventArgs gone(run, nullptr, false);
        recovery.OnDataSetDeletedFinally(*raw, gone);
        // The listener is dropped in both passes, whether or not a notice was raised.
        EXPECT_EQ(nullptr, recovery.FindRecoverableListener(ZRecoverableDataListener::DataSetDeleted, input));
    }
    // Two calls but one notice: the pass for input 3 adds nothing to the count.
    EXPECT_EQ(1, log.deleted);
    EXPECT_FALSE(log.deletedRecoverable);
}
