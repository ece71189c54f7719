#include "DataBundles/ZDataBundle2D.h"
#include "Analysis/ZInterpolatedValuesResultArgs.h"
#include "Analysis/ZInterpolationController.h"
#include "BundleFixture.h"
#include "DataAdapters/ZAdapterOffset.h"
#include "DataStore/Contracts/IDataBundleOwner.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Selections/ZSelectionSetKey.h"
#include "Foundation/_ThreadWithMessageQueueQT.h"
#include "support/WaitUntil.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

using ZData::DataError;

// An adapter whose range reads fail; everything else is forwarded.
class FailingRangeReads : public ZDataAdapter
{
public:
    FailingRangeReads() : ZDataAdapter(60) {}
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return 1003; }
    void GetDescriptor(ZDataAdapterDescriptor&) const override {}
    DataError GetDataAtIndices(uint32_t, uint32_t& count, QVector<ZDataValue>&) const override
    {
        count = 0;
        return DataError::StorageBufferError;
    }
};

// An adapter that delivers two values fewer than asked (as a column read
// while another thread changes it may).
class ShortRangeReads : public ZDataAdapter
{
public:
    ShortRangeReads() : ZDataAdapter(60) {}
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return 1003; }
    void GetDescriptor(ZDataAdapterDescriptor&) const override {}
    DataError GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const override
    {
        count = count > 2 ? count - 2 : 0;
        return ZDataAdapter::GetDataAtIndices(first, count, values);
    }
};

class SnapshotOwner : public ZData::IDataBundleOwner
{
public:
    QString GetOwnerDescription() const override { return QStringLiteral("graph"); }
    bool UsesSnapshotZeroOffset() const override { return true; }
    bool AcceptsSourceReplacement() const override { return false; }
};

class Bundle2DTest : public BundleTest
{
protected:
    QUuid AddSeries(TestMeasurementKind* sensor, int run, int n, int32_t group = 1, bool readOnly = false,
                    double start = 0.0)
    {
        const QUuid id = QUuid::createUuid();
        std::vector<double> t;
        std::vector<double> v;
        for (int i = 0; i < n; ++i) {
            t.push_back(start + i / 10.0);
            v.push_back(100.0 + i);
        }
        EXPECT_TRUE(sensor->AddDataSet(
            std::make_unique<ZDataSet>(id, uint32_t(run), group, readOnly, ZDataSet::TimeVariable,
                                       datasettest::Numbers(t), datasettest::Numbers(v), sensor)));
        return id;
    }
    static int CountAdapters(ZDataInput& input, int type)
    {
        int count = 0;
        for (ZDataAdapter* a = input.GetUpstreamAdapter(); a; a = a->GetUpstreamAdapter())
            count += a->GetAdapterType() == type ? 1 : 0;
        return count;
    }
};

TEST_F(Bundle2DTest, TwoInputsThatAddNoMoreAndAlignByTimeWithInterpolation)
{
    ZDataBundle2D::Register();
    std::unique_ptr<ZData::IDataBundle> made =
        ZDataBundleFactory::Create(ZDataBundleFactory::Bundle2D, nullptr);
    ZDataBundleFactory::Unregister(ZDataBundleFactory::Bundle2D);
    auto* bundle = dynamic_cast<ZDataBundle2D*>(made.get());
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(1, bundle->GetBundleKind());
    EXPECT_EQ(2, bundle->GetInputCount());
    EXPECT_EQ(-1, bundle->AddInput(ZDataToken(QUuid::createUuid(), QUuid(), 1000, -1)));
    EXPECT_EQ(2, bundle->GetInputCount());
    EXPECT_EQ(3u, bundle->GetAlignmentMode());
    EXPECT_EQ(3, bundle->GetGenericTokenMode());
}

TEST_F(Bundle2DTest, ReadPointRangeCutsToTheShorterColumnAndTheRemainingCount)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    ZDataBundle2D bundle(nullptr);
    bundle.SetAlignmentMode(1);
    bundle.SetInputSource(0, x, AddSeries(x, 1, 10), true, false, false, false);
    bundle.SetInputSource(1, y, AddSeries(y, 1, 8), true, false, false, false);
    bundle.FlushAlignment();
    struct Case
    {
        const char* name;
        uint32_t start;
        uint32_t count;
        DataError error;
        uint32_t countAfter;
    } cases[] = {
        {"from the start", 0, 5, DataError::NoError, 5},
        {"past the end: the remaining count", 5, 10, DataError::NoError, 3},
        {"a start at the shorter count", 8, 4, DataError::InvalidIndex, 4},
        {"a start beyond", 50, 1, DataError::InvalidIndex, 1},
    };
    for (const Case& c : cases) {
        uint32_t count = c.count;
        QVector<ZDataValue> xs;
        QVector<ZDataValue> ys;
        EXPECT_EQ(c.error, bundle.ReadPointRange(c.start, count, xs, ys)) << c.name;
        EXPECT_EQ(c.countAfter, count) << c.name;
        if (c.error == DataError::NoError) {
            ASSERT_EQ(int(count), xs.size()) << c.name;
            ASSERT_EQ(int(count), ys.size()) << c.name;
            EXPECT_DOUBLE_EQ(100.0 + c.start, xs[0].ToDouble()) << c.name;
            EXPECT_DOUBLE_EQ(100.0 + c.start, ys[0].ToDouble()) << c.name;
        } else {
            EXPECT_TRUE(xs.isEmpty()) << c.name;
        }
    }
}

TEST_F(Bundle2DTest, AShorterYReadCutsBothVectors)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    ZDataBundle2D bundle(nullptr);
    bundle.SetAlignmentMode(1);
    bundle.SetInputSource(0, x, AddSeries(x, 1, 10), true, false, false, false);
    bundle.SetInputSource(1, y, AddSeries(y, 1, 10), true, false, false, false);
    bundle.AddInputAdapter(1, std::make_unique<ShortRangeReads>());
    uint32_t count = 5;
    QVector<ZDataValue> xs;
    QVector<ZDataValue> ys;
    EXPECT_EQ(DataError::NoError, bundle.ReadPointRange(0, count, xs, ys));
    EXPECT_EQ(3u, count);
    EXPECT_EQ(3, xs.size());
    EXPECT_EQ(3, ys.size());
}

TEST_F(Bundle2DTest, AFailedReadOfOneColumnIsReportedNotHiddenAsSuccess)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    ZDataBundle2D bundle(nullptr);
    bundle.SetAlignmentMode(1);
    bundle.SetInputSource(0, x, AddSeries(x, 1, 10), true, false, false, false);
    bundle.SetInputSource(1, y, AddSeries(y, 1, 10), true, false, false, false);
    bundle.AddInputAdapter(0, std::make_unique<FailingRangeReads>());
    uint32_t count = 5;
    QVector<ZDataValue> xs;
    QVector<ZDataValue> ys;
    EXPECT_EQ(DataError::StorageBufferError, bundle.ReadPointRange(0, count, xs, ys));
    EXPECT_EQ(0u, count);
    EXPECT_TRUE(ys.isEmpty()) << "both vectors are cut to the shorter read";
    int points = 5;
    EXPECT_NE(DataError::NoError, bundle.ReadPointRange(0, points, xs, ys));
    EXPECT_EQ(0, points);
}

TEST_F(Bundle2DTest, AppendingPointsChecksLengthsAndNeverKeepsHalfAPoint)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    ZDataBundle2D bundle(nullptr);
    EXPECT_EQ(DataError::NoError, bundle.UndoLastAppend()) << "nothing to undo";
    bundle.SetInputSource(0, x, AddSeries(x, 1, 3, 12), true, false, false, false);
    bundle.SetInputSource(1, y, AddSeries(y, 1, 3, 12), true, false, false, false);
    ZDataInput& xInput = *bundle.GetDataInput(0);
    ZDataInput& yInput = *bundle.GetDataInput(1);

    const QVector<ZDataValue> three{ZDataValue(1.0), ZDataValue(2.0), ZDataValue(3.0)};
    const QVector<ZDataValue> two{ZDataValue(4.0), ZDataValue(5.0)};
    EXPECT_EQ(DataError::InvalidValue, bundle.AppendPoints(three, two));
    EXPECT_EQ(DataError::NoError, bundle.AppendPoints({}, {}));
    EXPECT_EQ(3u, xInput.GetSourceCount());
    EXPECT_EQ(3u, yInput.GetSourceCount());
    EXPECT_EQ(0, bundle.GetEditStackDepth());

    EXPECT_EQ(DataError::NoError, bundle.AppendPoints(two, two));
    EXPECT_EQ(5u, xInput.GetSourceCount());
    EXPECT_EQ(5u, yInput.GetSourceCount());
    EXPECT_EQ(1, bundle.GetEditStackDepth());
    EXPECT_EQ(DataError::NoError, bundle.AppendPoint(ZDataValue(7.0), ZDataValue(8.0)));
    EXPECT_EQ(6u, yInput.GetSourceCount());
    EXPECT_EQ(DataError::NoError, bundle.UndoLastAppend());
    EXPECT_EQ(DataError::NoError, bundle.UndoLastAppend());
    EXPECT_EQ(3u, xInput.GetSourceCount());
    EXPECT_EQ(3u, yInput.GetSourceCount());

    // A Y column that refuses the append: X keeps nothing and no record is made.
    ZDataBundle2D locked(nullptr);
    locked.SetInputSource(0, x, AddSeries(x, 2, 3, 12), true, false, false, false);
    locked.SetInputSource(1, y, AddSeries(y, 2, 3, 12, true), true, false, false, false);
    EXPECT_NE(DataError::NoError, locked.AppendPoints(two, two));
    EXPECT_EQ(3u, locked.GetDataInput(0)->GetSourceCount());
    EXPECT_EQ(0, locked.GetEditStackDepth());

    // Outside a data table the bundle refuses.
    ZDataBundle2D run(nullptr);
    run.SetInputSource(0, x, AddSeries(x, 3, 3), true, false, false, false);
    run.SetInputSource(1, y, AddSeries(y, 3, 3), true, false, false, false);
    EXPECT_EQ(DataError::InvalidOperation, run.AppendPoint(ZDataValue(1.0), ZDataValue(1.0)));
    ZDataBundle2D unbound(nullptr);
    EXPECT_EQ(DataError::NoDataConnection, unbound.AppendPoint(ZDataValue(1.0), ZDataValue(1.0)));
}

TEST_F(Bundle2DTest, ASnapshotsZeroOffsetGoesOnceOnTheTimeColumn)
{
    TestMeasurementKind* time = AddMeasurement(1002);
    TestMeasurementKind* scope = AddMeasurement();
    const QUuid timeRun = AddSeries(time, 1, 5);
    const QUuid snapshot = AddSeries(scope, 1, 5, 9);
    dynamic_cast<ZDataSet*>(scope->GetDataSetInfo(snapshot))->SetZeroOffsetValue(2.5);
    SnapshotOwner owner;
    ZDataBundle2D bundle(&owner);
    bundle.SetInputSource(0, time, timeRun, true, false, false, false);
    const ZDataToken token(scope->GetEUID(), snapshot, 1000, -1);
    bundle.SetInputToken(1, token);
    ZDataInput& x = *bundle.GetDataInput(0);
    ASSERT_EQ(1, CountAdapters(x, ZAdapterOffset::SnapshotZeroOffsetType));
    auto* offset = dynamic_cast<ZAdapterOffset*>(
        x.GetUpstreamAdapter()->FindAdapterOfType(ZAdapterOffset::SnapshotZeroOffsetType, true));
    ASSERT_NE(nullptr, offset);
    EXPECT_DOUBLE_EQ(-2.5, offset->GetOffset());
    bundle.SetInputToken(1, token);
    EXPECT_EQ(1, CountAdapters(x, ZAdapterOffset::SnapshotZeroOffsetType)) << "once";

    // Without the owner's wish nothing is added.
    ZDataBundle2D plain(nullptr);
    plain.SetInputSource(0, time, timeRun, true, false, false, false);
    plain.SetInputToken(1, token);
    EXPECT_EQ(0, CountAdapters(*plain.GetDataInput(0), ZAdapterOffset::SnapshotZeroOffsetType));
}

TEST_F(Bundle2DTest, BindMissingInputNeedsExactlyOneBoundInput)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    ZDataBundle2D bundle(nullptr);
    EXPECT_EQ(-1, bundle.BindMissingInput()) << "neither bound";
    bundle.SetInputSource(0, x, AddSeries(x, 1, 3), true, false, false, false);
    bundle.SetInputSource(1, y, AddSeries(y, 1, 3), true, false, false, false);
    const ZDataToken before = bundle.GetInputToken(0);
    EXPECT_EQ(-1, bundle.BindMissingInput()) << "both bound";
    EXPECT_EQ(before.GetEUID(), bundle.GetInputToken(0).GetEUID());
}

// The game's live graph: position against time, appended in 50 ms blocks
// while the 1 ms change timer aligns; the bundle's points must always be a
// prefix of the columns, and every appended point must arrive.
TEST_F(Bundle2DTest, TheLiveGraphShowsEveryAppendedPointInOrder)
{
    TestMeasurementKind* time = AddMeasurement(1002);
    TestMeasurementKind* position = AddMeasurement();
    const QUuid run = QUuid::createUuid();
    for (TestMeasurementKind* m : {time, position})
        ASSERT_TRUE(
            m->AddDataSet(std::make_unique<ZDataSet>(run, 1u, 1, false, ZDataSet::TimeVariable,
                                                     datasettest::Numbers({}), datasettest::Numbers({}), m)));
    ZDataBundle2D bundle(nullptr);
    bundle.SetInputSource(0, time, run, true, false, false, false);
    bundle.SetInputSource(1, position, run, true, false, false, false);
    auto* timeColumn = dynamic_cast<ZData::IDataEdit*>(time->GetDataSetInfo(run));
    auto* positionColumn = dynamic_cast<ZData::IDataEdit*>(position->GetDataSetInfo(run));
    std::vector<double> model;
    int shown = 0;
    for (int block = 0; block < 8; ++block) {
        QVector<ZDataValue> t;
        QVector<ZDataValue> p;
        for (int i = 0; i < 500; ++i) {
            const int k = block * 500 + i;
            t.append(ZDataValue(k / 10000.0));
            p.append(ZDataValue(0.5 * k / 10000.0 + (k % 7) * 0.01));
            model.push_back(p.last().ToDouble());
        }
        ASSERT_EQ(DataError::NoError, timeColumn->AppendDataBlock(t, t));
        ASSERT_EQ(DataError::NoError, positionColumn->AppendDataBlock(t, p));
        ASSERT_TRUE(WaitUntil([&] { return bundle.GetAlignedCount() == int(model.size()); }));
        EXPECT_EQ(1u, bundle.GetEffectiveAlignmentMode()) << "a time column pairs by index";
        // Read what is new, as the renderer does, and compare with the model.
        uint32_t count = uint32_t(bundle.GetAlignedCount() - shown);
        QVector<ZDataValue> xs;
        QVector<ZDataValue> ys;
        ASSERT_EQ(DataError::NoError, bundle.ReadPointRange(uint32_t(shown), count, xs, ys));
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_DOUBLE_EQ((shown + i) / 10000.0, xs[int(i)].ToDouble());
            EXPECT_DOUBLE_EQ(model[shown + i], ys[int(i)].ToDouble());
        }
        shown += int(count);
    }
    EXPECT_EQ(4000, shown);
    ZDataValue x;
    ZDataValue y;
    ASSERT_EQ(DataError::NoError, bundle.ReadLastPoint(x, y));
    EXPECT_DOUBLE_EQ(model.back(), y.ToDouble());
}

TEST_F(Bundle2DTest, InterpolationRequestsComeBackAsTheBundlesEvent)
{
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    queue->AttachToThread(QThread::currentThread());
    TestMeasurementKind* time = AddMeasurement(1002);
    TestMeasurementKind* y = AddMeasurement();
    const QUuid run = AddSeries(time, 1, 10);
    ZDataBundle2D bundle(nullptr);
    bundle.SetInputSource(0, time, run, true, false, false, false);
    bundle.SetInputSource(1, y, AddSeries(y, 1, 10), true, false, false, false);
    struct Listener : ZEventHandlerHost
    {
        std::vector<ZData::ZInterpolatedValuesResultArgs> seen;
        void On(ZData::IDataBundle&, ZData::ZInterpolatedValuesResultArgs& args) { seen.push_back(args); }
    } listener;
    bundle.InterpolatedValuesReady.AddHandler(MakeDelegate(&listener, &Listener::On));
    // The time column's values are 100 + i (the fixture's values): ordered.
    EXPECT_TRUE(bundle.IsInputMonotonic(0));
    bundle.RequestInterpolatedValues(1, ZDataValue(102.5), 1);
    ASSERT_EQ(1u, listener.seen.size());
    EXPECT_FALSE(listener.seen[0].fromWorker);
    ASSERT_EQ(1, listener.seen[0].values.size());
    EXPECT_DOUBLE_EQ(102.5, listener.seen[0].values[0].ToDouble());

    // Rebinding the Y column while a request is pending cancels it first.
    bundle.SetInputSource(1, nullptr, QUuid(), true, false, false, false);
    bundle.RequestInterpolatedValues(0, ZDataValue(1.0), 1);
    ASSERT_EQ(2u, listener.seen.size());
    EXPECT_EQ(12, listener.seen[1].error);
    // The queue goes last: the bundle's interpolation worker may still post
    // to it while the bundle is released.
}

TEST_F(Bundle2DTest, ABundleReleasedWhileItsWorkerScansStopsTheScanFirst)
{
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    queue->AttachToThread(QThread::currentThread());
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    // Sensor columns are not ordered: the request goes to the worker.
    auto bundle = std::make_unique<ZDataBundle2D>(nullptr);
    bundle->SetAlignmentMode(1);
    bundle->SetInputSource(0, x, AddSeries(x, 1, 200000), true, false, false, false);
    bundle->SetInputSource(1, y, AddSeries(y, 1, 200000), true, false, false, false);
    EXPECT_FALSE(bundle->IsInputMonotonic(0));
    bundle->RequestInterpolatedValues(1, ZDataValue(150000.5), 1);
    ASSERT_NE(nullptr, bundle->GetInterpolationController());
    EXPECT_TRUE(bundle->GetInterpolationController()->HasWorker());
    bundle.reset();
    SpinEventLoop(20);
    queue.reset();
}


// ---- editing the two columns: selections, exclusion, deletion, runs ---------------------------

class Bundle2DEditTest : public Bundle2DTest
{
protected:
    void SetUp() override
    {
        Bundle2DTest::SetUp();
        scope = QUuid::createUuid();
        ZSelectionManager::Instance().AddScope(scope);
    }
    void TearDown() override
    {
        bundle.reset();
        ZSelectionManager::Instance().RemoveAllScopes();
        Bundle2DTest::TearDown();
    }
    // A table of x and y columns (group 12 unless told), 10 points each,
    // lined up by index.
    ZDataBundle2D& MakeBundle(int32_t group = 12, int32_t yType = 1000)
    {
        TestMeasurementKind* x = AddMeasurement();
        y = AddMeasurement(yType);
        bundle = std::make_unique<ZDataBundle2D>(nullptr);
        bundle->SetAlignmentMode(1);
        bundle->SetInputSource(0, x, AddSeries(x, 1, 10, group), true, false, false, false);
        yRun = AddSeries(y, 1, 10, group);
        bundle->SetInputSource(1, y, yRun, true, false, false, false);
        bundle->SetSelectionScope(scope);
        bundle->FlushAlignment();
        return *bundle;
    }
    // An index selection of the input's column; internal ones are the runs
    // a region of a graph makes.
    QUuid Select(int input, uint32_t low, uint32_t high, bool internal)
    {
        ZSelectionManager& manager = ZSelectionManager::Instance();
        const QUuid id = manager.CreateSelection(bundle->ZDataBundle::GetInputToken(input), scope);
        ZSelection selection = manager.FindSelection(id);
        selection.SetIndexRange(low, high);
        selection.SetInternal(internal);
        manager.UpdateOrAddSelection(selection, true, false, ZSelectionResult());
        return id;
    }
    std::vector<double> Values(int input) const
    {
        std::vector<double> out;
        for (uint32_t i = 0; i < bundle->GetInputValueCount(input); ++i) {
            ZDataValue value;
            EXPECT_EQ(DataError::NoError, bundle->ReadInputValueAt(input, i, value));
            out.push_back(value.GetRawValue());
        }
        return out;
    }
    // 100 + i for i of 0..9 outside [first, last].
    static std::vector<double> Without(int first, int last)
    {
        std::vector<double> out;
        for (int i = 0; i < 10; ++i) {
            if (i < first || i > last)
                out.push_back(100.0 + i);
        }
        return out;
    }

    QUuid scope;
    TestMeasurementKind* y = nullptr;
    QUuid yRun;
    std::unique_ptr<ZDataBundle2D> bundle;
};

TEST_F(Bundle2DEditTest, SelectionsAreExcludedIncludedAndUndoneAsGroups)
{
    MakeBundle();
    EXPECT_FALSE(bundle->SelectionHasIncludedPoint()) << "no selection";
    const QUuid region = Select(1, 2, 4, true);
    const QUuid user = Select(1, 6, 6, false);
    EXPECT_TRUE(bundle->SelectionHasIncludedPoint());
    EXPECT_FALSE(bundle->HasExcludedSelection());

    EXPECT_EQ(DataError::NoError, bundle->ExcludeSelectedData());
    EXPECT_TRUE(bundle->HasExcludedData());
    EXPECT_TRUE(bundle->HasExcludedSelection());
    EXPECT_FALSE(bundle->SelectionHasIncludedPoint()) << "every selected sample is excluded";
    EXPECT_TRUE(bundle->InputRangeHasExclusion(1, 2, 4));
    EXPECT_TRUE(bundle->InputRangeHasExclusion(1, 6, 6));
    EXPECT_FALSE(bundle->InputRangeHasExclusion(0, 0, 9)) << "the x column has no selection";
    EXPECT_EQ(1, bundle->GetInclusionStackDepth());

    // The region's runs come back; the user's own index selection stays out.
    EXPECT_EQ(DataError::NoError, bundle->IncludeSelectedData());
    EXPECT_FALSE(bundle->InputRangeHasExclusion(1, 2, 4));
    EXPECT_TRUE(bundle->InputRangeHasExclusion(1, 6, 6));
    EXPECT_FALSE(ZSelectionManager::Instance().FindSelection(region).HasExcludedPoint());
    EXPECT_TRUE(ZSelectionManager::Instance().FindSelection(user).HasExcludedPoint());
    EXPECT_EQ(2, bundle->GetInclusionStackDepth());

    EXPECT_EQ(DataError::NoError, bundle->UndoLastExclusion());
    EXPECT_TRUE(bundle->InputRangeHasExclusion(1, 2, 4)) << "undoing the inclusion excludes again";
    EXPECT_EQ(DataError::NoError, bundle->UndoLastExclusion());
    EXPECT_FALSE(bundle->HasExcludedData());
    EXPECT_EQ(DataError::TransactionIDNotFound, bundle->UndoLastExclusion());

    EXPECT_EQ(DataError::NoError, bundle->ExcludeSelectedData());
    EXPECT_EQ(DataError::NoError, bundle->IncludeAllData());
    EXPECT_FALSE(bundle->HasExcludedData());

    ASSERT_EQ(user, ZSelectionManager::Instance().FindSelection(user).GetID());
    bundle->RemoveSelectionById(user);
    EXPECT_TRUE(ZSelectionManager::Instance().FindSelection(user).GetID().isNull());
}

TEST_F(Bundle2DEditTest, SelectedAndExcludedDataAreDeletedAndComeBack)
{
    MakeBundle();
    Select(1, 2, 3, true);
    Select(1, 7, 8, false);
    // Only a graph region's runs are deleted as selected data.
    EXPECT_EQ(DataError::NoError, bundle->DeleteSelectedData());
    EXPECT_EQ(Without(2, 3), Values(1));
    EXPECT_EQ(Without(-1, -1), Values(0)) << "the x column has no selection";
    EXPECT_EQ(DataError::NoError, bundle->UndoLastDeletion());
    EXPECT_EQ(Without(-1, -1), Values(1));

    // Excluded runs of samples: the selections' and one made by hand.
    std::vector<ZDataBundle::UndoRecord> records;
    ASSERT_EQ(DataError::NoError, bundle->ExcludeInputRange(1, 5, 6, records));
    EXPECT_EQ(DataError::NoError, bundle->DeleteExcludedData());
    EXPECT_EQ(Without(5, 6), Values(1));
    EXPECT_EQ(1, bundle->GetDeletionStackDepth());
    EXPECT_EQ(DataError::NoError, bundle->UndoLastDeletion());
    EXPECT_EQ(Without(-1, -1), Values(1));
    EXPECT_EQ(DataError::NoError, bundle->UndoLastDeletion()) << "nothing left";

    // Nothing selected or excluded: nothing deleted, no undo group.
    ZSelectionManager::Instance().RemoveAllScopes();
    ZSelectionManager::Instance().AddScope(scope);
    ASSERT_EQ(DataError::NoError, bundle->IncludeAllData());
    EXPECT_EQ(DataError::NoError, bundle->DeleteSelectedData());
    EXPECT_EQ(DataError::NoError, bundle->DeleteExcludedData());
    EXPECT_EQ(0, bundle->GetDeletionStackDepth());
}

TEST_F(Bundle2DEditTest, ModelAndVideoColumnsCannotBeEdited)
{
    struct Case
    {
        const char* name;
        int32_t group;
        int32_t yType;
        bool editable;
    };
    const Case cases[] = {
        {"a sensor's run", 1, 1000, true},
        {"a data table", 12, 1000, true},
        {"a model run", 3, 1000, false},
        {"a model range", 1, 1005, false},
        {"a video analysis", 1, 1009, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeBundle(c.group, c.yType);
        EXPECT_EQ(c.editable, bundle->CanEditData());
    }
    EXPECT_TRUE(ZDataBundle2D(nullptr).CanEditData()) << "no column, nothing against it";
}

TEST_F(Bundle2DEditTest, ADeletedTableRunIsRestoredUntilItsDeletionIsFinal)
{
    struct Refusal
    {
        const char* name;
        int32_t group;
        int32_t yType;
        DataError error;
    };
    const Refusal refusals[] = {
        {"a sensor's run", 1, 1000, DataError::InvalidOperation},
        {"a table of a calculated column", 12, 1003, DataError::UnitializedStorage},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        MakeBundle(r.group, r.yType);
        EXPECT_EQ(r.error, bundle->DeleteCurrentDataSet());
        EXPECT_EQ(0, bundle->GetDeletedDataSetCount());
        EXPECT_NE(nullptr, y->GetDataSetInfo(yRun)) << "nothing deleted";
    }
    EXPECT_EQ(DataError::NoDataConnection, ZDataBundle2D(nullptr).DeleteCurrentDataSet());

    MakeBundle();
    EXPECT_EQ(DataError::NoError, bundle->DeleteCurrentDataSet());
    EXPECT_EQ(nullptr, y->GetDataSetInfo(yRun));
    EXPECT_EQ(1, bundle->GetDeletedDataSetCount());
    bundle->RestoreDeletedDataSet();
    EXPECT_NE(nullptr, y->GetDataSetInfo(yRun));
    EXPECT_EQ(0, bundle->GetDeletedDataSetCount());
    bundle->RestoreDeletedDataSet(); // nothing left: no effect

    // Once the deletion is final the run cannot come back.
    EXPECT_EQ(DataError::NoError, bundle->DeleteCurrentDataSet());
    ASSERT_EQ(1, bundle->GetDeletedDataSetCount());
    y->DeleteDataSet(yRun, false);
    EXPECT_EQ(0, bundle->GetDeletedDataSetCount());
}

} // namespace
