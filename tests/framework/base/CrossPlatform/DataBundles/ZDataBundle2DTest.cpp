/*
 * Checks a two-column bundle from its creation in the factory to its release while a worker is
 * busy. Tests put data sets into measurements, bind them to input 0 (X) and input 1 (Y), and then
 * read, append, exclude, delete, copy or look up values through the bundle. Small adapters added
 * to an input's chain make reads fail, come back short or lose their range. Row counts depend on
 * the alignment, so tests flush or await it before relying on them. Where a message queue is used,
 * it must outlive the bundle.
 */
#include "DataBundles/ZDataBundle2D.h"
#include "Analysis/ZInterpolatedValuesResultArgs.h"
#include "Analysis/ZInterpolationController.h"
#include "Bundle2DFixture.h"
#include "BundleFixture.h"
#include "DataAdapters/ZAdapterOffset.h"
#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataBundles/ZDataBundle1D.h"
#include "DataSources/Calculated/ZEvaluationCache.h"
#include "DataStore/Contracts/IDataBundleOwner.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Selections/ZSelectionSetKey.h"
#include "DataStore/Selections/ZSelectionUpdatedEventArgs.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "fakes/ScriptedCalculationExpression.h"
#include "support/MessageCapture.h"
#include "support/WaitUntil.h"

#include <QThread>

#include <cmath>

#include <gtest/gtest.h>

namespace {

using ZData::DataError;

// An adapter whose range reads fail; everything else is forwarded. Its type
// code is one no real adapter has: the bundle may downcast by type.
class FailingRangeReads : public ZDataAdapter
{
public:
    FailingRangeReads() : ZDataAdapter(60) {}
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return 1099; }
    void GetDescriptor(ZDataAdapterDescriptor&) const override {}
    DataError GetDataAtIndices(uint32_t, uint32_t& count, QVector<ZDataValue>&) const override
    {
        // Cleared along with the error, so the caller sees that no values were delivered and can
        // cut the other column to nothing.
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
    int GetAdapterType() const override { return 1099; }
    void GetDescriptor(ZDataAdapterDescriptor&) const override {}
    DataError GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const override
    {
        // For counts of 2 or less the result is 0, because the unsigned subtraction would wrap
        // round. A request for 5 delivers 3.
        count = count > 2 ? count - 2 : 0;
        return ZDataAdapter::GetDataAtIndices(first, count, values);
    }
};

// Stands in for a graph that wants a snapshot's zero offset applied to its time column. A bundle
// without an owner gets no such adapter.
class SnapshotOwner : public ZData::IDataBundleOwner
{
public:
    QString GetOwnerDescription() const override { return QStringLiteral("graph"); }
    bool UsesSnapshotZeroOffset() const override { return true; }
    bool AcceptsSourceReplacement() const override { return false; }
};

TEST_F(Bundle2DTest, TwoInputsThatAddNoMoreAndAlignByTimeWithInterpolation)
{
    ZDataBundle2D::Register();
    std::unique_ptr<ZData::IDataBundle> made =
        ZDataBundleFactory::Create(ZDataBundleFactory::Bundle2D, nullptr);
    // The factory's registrations are shared through static calls and would stay for later tests.
    // The bundle already made is not affected.
    ZDataBundleFactory::Unregister(ZDataBundleFactory::Bundle2D);
    auto* bundle = dynamic_cast<ZDataBundle2D*>(made.get());
    // The pointer is used in the lines that follow, so a failed creation or a different bundle
    // type has to end the test.
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(1, bundle->GetBundleKind());
    EXPECT_EQ(2, bundle->GetInputCount());
    // A third input is refused with -1 and the count stays at two, even though the token is well
    // formed.
    EXPECT_EQ(-1, bundle->AddInput(ZDataToken(QUuid::createUuid(), QUuid(), 1000, -1)));
    EXPECT_EQ(2, bundle->GetInputCount());
    // Mode 3 is the default of a new bundle, which is why tests that want rows paired by index set
    // mode 1 themselves.
    EXPECT_EQ(3u, bundle->GetAlignmentMode());
    EXPECT_EQ(3, bundle->GetGenericTokenMode());
}

TEST_F(Bundle2DTest, ReadPointRangeCutsToTheShorterColumnAndTheRemainingCount)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    ZDataBundle2D bundle(nullptr);
    bundle.SetAlignmentMode(1);
    // Ten X values against eight Y values, paired by index, leave eight rows to read.
    bundle.SetInputSource(0, x, AddSeries(x, 1, 10), true, false, false, false);
    bundle.SetInputSource(1, y, AddSeries(y, 1, 8), true, false, false, false);
    bundle.FlushAlignment();
    struct Case
    {
        const char* name;
        uint32_t start;
        uint32_t count;
        DataError error;
        // The points delivered on success. With InvalidIndex the requested count is left as it
        // was.
        uint32_t countAfter;
    } cases[] = {
        {"from the start", 0, 5, DataError::NoError, 5},
        {"past the end: the remaining count", 5, 10, DataError::NoError, 3},
        {"a start at the shorter count", 8, 4, DataError::InvalidIndex, 4},
        {"a start beyond", 50, 1, DataError::InvalidIndex, 1},
    };
    // Starting at row 5 of 8 with 10 asked for, 8 - 5 = 3 points remain. Row 8 is one past the
    // last and already an error, not an empty success.
    for (const Case& c : cases) {
        // Passed by reference, and so both the request and the answer; it needs a fresh copy in
        // each case.
        uint32_t count = c.count;
        QVector<ZDataValue> xs;
        QVector<ZDataValue> ys;
        EXPECT_EQ(c.error, bundle.ReadPointRange(c.start, count, xs, ys)) << c.name;
        EXPECT_EQ(c.countAfter, count) << c.name;
        if (c.error == DataError::NoError) {
            ASSERT_EQ(int(count), xs.size()) << c.name;
            ASSERT_EQ(int(count), ys.size()) << c.name;
            // Both series hold 100 + i, so the first value read shows the row at which the read
            // began.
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
    // X can deliver all five points and Y only three. The point count and both vectors must follow
    // the shorter read, or later X values would have no partner.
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
    // Only the X chain fails; Y could still be read in full, which makes the check for an empty Y
    // vector below meaningful.
    bundle.AddInputAdapter(0, std::make_unique<FailingRangeReads>());
    uint32_t count = 5;
    QVector<ZDataValue> xs;
    QVector<ZDataValue> ys;
    EXPECT_EQ(DataError::StorageBufferError, bundle.ReadPointRange(0, count, xs, ys));
    EXPECT_EQ(0u, count);
    EXPECT_TRUE(ys.isEmpty()) << "both vectors are cut to the shorter read";
    int points = 5;
    // An int cannot bind to a reference to an unsigned count, so this goes through the separate
    // overload, which must report the same failure and also clear its count.
    EXPECT_NE(DataError::NoError, bundle.ReadPointRange(0, points, xs, ys));
    EXPECT_EQ(0, points);
}

TEST_F(Bundle2DTest, AppendingPointsChecksLengthsAndNeverKeepsHalfAPoint)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    ZDataBundle2D bundle(nullptr);
    // Called before any column is bound: an empty undo stack counts as success, not as an error.
    EXPECT_EQ(DataError::NoError, bundle.UndoLastAppend()) << "nothing to undo";
    // Group 12 is a data table, the group in which appending is allowed.
    bundle.SetInputSource(0, x, AddSeries(x, 1, 3, 12), true, false, false, false);
    bundle.SetInputSource(1, y, AddSeries(y, 1, 3, 12), true, false, false, false);
    ZDataInput& xInput = *bundle.GetDataInput(0);
    ZDataInput& yInput = *bundle.GetDataInput(1);

    const QVector<ZDataValue> three{ZDataValue(1.0), ZDataValue(2.0), ZDataValue(3.0)};
    const QVector<ZDataValue> two{ZDataValue(4.0), ZDataValue(5.0)};
    // The lengths 3 and 2 are compared before anything is written, as the unchanged counts below
    // confirm.
    EXPECT_EQ(DataError::InvalidValue, bundle.AppendPoints(three, two));
    // Two empty vectors have equal lengths and succeed, but they leave no undo record: the depth
    // is still 0.
    EXPECT_EQ(DataError::NoError, bundle.AppendPoints({}, {}));
    EXPECT_EQ(3u, xInput.GetSourceCount());
    EXPECT_EQ(3u, yInput.GetSourceCount());
    EXPECT_EQ(0, bundle.GetEditStackDepth());

    EXPECT_EQ(DataError::NoError, bundle.AppendPoints(two, two));
    EXPECT_EQ(5u, xInput.GetSourceCount());
    EXPECT_EQ(5u, yInput.GetSourceCount());
    // One record covers both columns, so a single undo takes the whole block back from X and Y.
    EXPECT_EQ(1, bundle.GetEditStackDepth());
    EXPECT_EQ(DataError::NoError, bundle.AppendPoint(ZDataValue(7.0), ZDataValue(8.0)));
    EXPECT_EQ(6u, yInput.GetSourceCount());
    // Undone in reverse order: the first call takes the single point back (6 to 5), the second the
    // block of two (5 to 3).
    EXPECT_EQ(DataError::NoError, bundle.UndoLastAppend());
    EXPECT_EQ(DataError::NoError, bundle.UndoLastAppend());
    EXPECT_EQ(3u, xInput.GetSourceCount());
    EXPECT_EQ(3u, yInput.GetSourceCount());

    // A Y column that refuses the append: X keeps nothing and no record is made.
    ZDataBundle2D locked(nullptr);
    locked.SetInputSource(0, x, AddSeries(x, 2, 3, 12), true, false, false, false);
    // The last argument makes the Y data set refuse changes, while X would accept the values.
    locked.SetInputSource(1, y, AddSeries(y, 2, 3, 12, true), true, false, false, false);
    EXPECT_NE(DataError::NoError, locked.AppendPoints(two, two));
    // X has its three original values, so a point is never left with an X and no Y.
    EXPECT_EQ(3u, locked.GetDataInput(0)->GetSourceCount());
    EXPECT_EQ(0, locked.GetEditStackDepth());

    // Outside a data table the bundle refuses.
    ZDataBundle2D run(nullptr);
    // These series are made without naming the table group, so even a single valid point is turned
    // down.
    run.SetInputSource(0, x, AddSeries(x, 3, 3), true, false, false, false);
    run.SetInputSource(1, y, AddSeries(y, 3, 3), true, false, false, false);
    EXPECT_EQ(DataError::InvalidOperation, run.AppendPoint(ZDataValue(1.0), ZDataValue(1.0)));
    ZDataBundle2D unbound(nullptr);
    // Without columns the error is NoDataConnection, distinct from the InvalidOperation of a bound
    // run that may not be appended to.
    EXPECT_EQ(DataError::NoDataConnection, unbound.AppendPoint(ZDataValue(1.0), ZDataValue(1.0)));
}

TEST_F(Bundle2DTest, ASnapshotsZeroOffsetGoesOnceOnTheTimeColumn)
{
    TestMeasurementKind* time = AddMeasurement(1002);
    TestMeasurementKind* scope = AddMeasurement();
    const QUuid timeRun = AddSeries(time, 1, 5);
    // Group 9 marks the data set as a snapshot, whose own zero offset is what the bundle looks
    // for.
    const QUuid snapshot = AddSeries(scope, 1, 5, 9);
    dynamic_cast<ZDataSet*>(scope->GetDataSetInfo(snapshot))->SetZeroOffsetValue(2.5);
    SnapshotOwner owner;
    ZDataBundle2D bundle(&owner);
    bundle.SetInputSource(0, time, timeRun, true, false, false, false);
    const ZDataToken token(scope->GetEUID(), snapshot, 1000, -1);
    // Binding the snapshot to Y is the step that puts the offset adapter on the other input, so X
    // has to be bound before.
    bundle.SetInputToken(1, token);
    ZDataInput& x = *bundle.GetDataInput(0);
    ASSERT_EQ(1, CountAdapters(x, ZAdapterOffset::SnapshotZeroOffsetType));
    auto* offset = dynamic_cast<ZAdapterOffset*>(
        x.GetUpstreamAdapter()->FindAdapterOfType(ZAdapterOffset::SnapshotZeroOffsetType, true));
    ASSERT_NE(nullptr, offset);
    // The adapter carries the negated zero offset, so 2.5 on the snapshot appears as -2.5 on the
    // time column.
    EXPECT_DOUBLE_EQ(-2.5, offset->GetOffset());
    // Binding the same token again must not stack a second adapter, which would shift the times by
    // 5 instead of 2.5.
    bundle.SetInputToken(1, token);
    EXPECT_EQ(1, CountAdapters(x, ZAdapterOffset::SnapshotZeroOffsetType)) << "once";

    // Without the owner's wish nothing is added.
    ZDataBundle2D plain(nullptr);
    // The same order of calls with the same data, so the null owner is the one difference.
    plain.SetInputSource(0, time, timeRun, true, false, false, false);
    plain.SetInputToken(1, token);
    EXPECT_EQ(0, CountAdapters(*plain.GetDataInput(0), ZAdapterOffset::SnapshotZeroOffsetType));
}

// The missing input goes to what the bound column's values run over, as its
// measurement reports it for the bound run: the repository's time, index or
// wavelength column, a model range's column (its first data set) or another
// source's column (the same run); nothing for any other kind or a column
// that is not there.
TEST_F(Bundle2DTest, BindMissingInputPairsAColumnWithWhatItsValuesRunOver)
{
    // The repository's own independent columns are measurements of the
    // tests' kind here.
    ZDataRepository::DestroyInstance();
    // Has to be in place before CreateInstance builds the repository's own columns. Otherwise the
    // casts in builtIn would give null.
    ScopedTestMeasurementKinds builtIns({1002, 1006, 1012});
    ZDataRepository::CreateInstance();
    // The fixture's pointer referred to the instance just destroyed, and AddMeasurement and the
    // lookups below need the new one.
    repository = ZDataRepository::Instance();
    const auto builtIn = [this](const ZDataToken& token) {
        return dynamic_cast<TestMeasurementKind*>(repository->FindDataSource(token.GetEUID()));
    };
    TestMeasurementKind* time = builtIn(repository->GetMasterTimeToken());
    TestMeasurementKind* index = builtIn(repository->GetIndexToken());
    TestMeasurementKind* wavelength = builtIn(repository->GetWavelengthToken());
    ASSERT_TRUE(time && index && wavelength);
    ASSERT_EQ(1002, time->GetDataSourceType());

    TestMeasurementKind* sensor = AddMeasurement();
    TestMeasurementKind* range = AddMeasurement(1005);
    TestMeasurementKind* emptyRange = AddMeasurement(1005);
    TestMeasurementKind* axis = AddMeasurement(1010);
    // Adds a data set without values under a given id: the pairing is by id, so the columns need
    // no samples.
    const auto addEmptyRun = [](TestMeasurementKind* column, const QUuid& id, uint32_t number) {
        return column->AddDataSet(std::make_unique<ZDataSet>(id, number, 1, false, ZDataSet::TimeVariable,
                                                             datasettest::Numbers({}),
                                                             datasettest::Numbers({}), column));
    };
    const QUuid run = AddSeries(sensor, 1, 5);
    for (TestMeasurementKind* column : {time, wavelength, axis})
        ASSERT_TRUE(addEmptyRun(column, run, 1));
    // The index column is found under one fixed data set id, not under the id of the sensor's run.
    ASSERT_TRUE(addEmptyRun(index, ZDataBundle::WellKnownDataSetId1006, 1));
    const QUuid firstRange = AddSeries(range, 1, 3);
    // The second run is there to show that the first one is chosen.
    AddSeries(range, 2, 3);
    // An id that belongs to no measurement, used for sources that are gone.
    const QUuid gone = QUuid::createUuid();

    // Bound: the input bound to the sensor's run, or both (2) or neither (-1).
    struct Case
    {
        const char* name;
        int bound;
        // What the sensor reports its values run over: 1 time, 2 index, 4 a model range, 5 another
        // source, 6 wavelength. The other numbers in the table lead to no pairing.
        int32_t kind;
        // Names the source to pair with and matters for kinds 4 and 5. The last case sets it with
        // an unknown kind to show that it is not used then.
        QUuid independent;
        // The input that was filled, or -1 when nothing was bound.
        int result;
        TestMeasurementKind* column;
        QUuid dataSet;
    } cases[] = {
        {"neither input bound", -1, 1, QUuid(), -1, nullptr, QUuid()},
        {"both inputs bound", 2, 1, QUuid(), -1, sensor, run},
        {"time", 1, 1, QUuid(), 0, time, run},
        {"time, for the X input", 0, 1, QUuid(), 1, time, run},
        {"index", 1, 2, QUuid(), 0, index, ZDataBundle::WellKnownDataSetId1006},
        {"a model range: its first run", 1, 4, range->GetEUID(), 0, range, firstRange},
        {"a model range without runs", 1, 4, emptyRange->GetEUID(), -1, nullptr, QUuid()},
        {"a model range that is gone", 1, 4, gone, -1, nullptr, QUuid()},
        {"another source: the same run", 1, 5, axis->GetEUID(), 0, axis, run},
        {"another source that is gone", 1, 5, gone, -1, nullptr, QUuid()},
        {"wavelength", 1, 6, QUuid(), 0, wavelength, run},
        {"kind 3: nothing to pair with", 1, 3, QUuid(), -1, nullptr, QUuid()},
        {"no kind reported", 1, 0, QUuid(), -1, nullptr, QUuid()},
        {"an unknown kind", 1, 7, axis->GetEUID(), -1, nullptr, QUuid()},
    };
    for (const Case& c : cases) {
        sensor->dataSetIndependentKind = c.kind;
        sensor->independentSource = c.independent;
        ZDataBundle2D bundle(nullptr);
        for (int input = 0; input < 2; ++input) {
            // A value of 2 matches in both rounds and binds both inputs; -1 matches in neither.
            if (c.bound == input || c.bound == 2)
                bundle.SetInputSource(input, sensor, run, true, false, false, false);
        }
        // Created after the inputs are set up, so that it records just what BindMissingInput
        // causes.
        BundleEventLog events(bundle);
        EXPECT_EQ(c.result, bundle.BindMissingInput()) << c.name;
        // The input that was missing (input 0 when the case binds both or neither).
        const int missing = c.bound == 0 ? 1 : 0;
        ZData::IDataSource* source = bundle.GetDataInput(missing)->GetDataSource();
        EXPECT_EQ(static_cast<ZData::IDataSource*>(c.column), source) << c.name;
        EXPECT_EQ(c.dataSet, BoundDataSet(bundle, missing)) << c.name;
        // The column is bound quietly; a listener is not told of a new source for this input.
        EXPECT_TRUE(events.lines.filter(QStringLiteral("source")).isEmpty()) << c.name << ": no input events";
        // With -1 no input was given the sensor, so there is no bound neighbour to compare.
        if (c.bound >= 0) {
            EXPECT_EQ(sensor, bundle.GetDataInput(1 - missing)->GetDataSource()) << c.name;
        }
    }

    // A snapshot paired with the time column gets its zero offset there.
    const QUuid snapshot = AddSeries(sensor, 2, 5, 9);
    // The time column needs a data set under the snapshot's id, because time is paired by the same
    // run.
    ASSERT_TRUE(addEmptyRun(time, snapshot, 2));
    dynamic_cast<ZDataSet*>(sensor->GetDataSetInfo(snapshot))->SetZeroOffsetValue(2.5);
    sensor->dataSetIndependentKind = 1;
    SnapshotOwner owner;
    ZDataBundle2D bundle(&owner);
    bundle.SetInputSource(1, sensor, snapshot, true, false, false, false);
    // Fills X after Y, the reverse of the usual order, and the offset must still land on the time
    // column.
    ASSERT_EQ(0, bundle.BindMissingInput());
    EXPECT_EQ(1, CountAdapters(*bundle.GetDataInput(0), ZAdapterOffset::SnapshotZeroOffsetType));
}

// The game's live graph: position against time, appended in 50 ms blocks
// while the 1 ms change timer aligns; the bundle's points must always be a
// prefix of the columns, and every appended point must arrive.
TEST_F(Bundle2DTest, TheLiveGraphShowsEveryAppendedPointInOrder)
{
    TestMeasurementKind* time = AddMeasurement(1002);
    TestMeasurementKind* position = AddMeasurement();
    const QUuid run = QUuid::createUuid();
    // Both columns get an empty data set under one id, so the graph starts with no rows at all.
    for (TestMeasurementKind* m : {time, position})
        ASSERT_TRUE(
            m->AddDataSet(std::make_unique<ZDataSet>(run, 1u, 1, false, ZDataSet::TimeVariable,
                                                     datasettest::Numbers({}), datasettest::Numbers({}), m)));
    ZDataBundle2D bundle(nullptr);
    bundle.SetInputSource(0, time, run, true, false, false, false);
    bundle.SetInputSource(1, position, run, true, false, false, false);
    // The blocks are written straight to the data sets and not through the bundle, which has to
    // notice the changes by itself.
    auto* timeColumn = dynamic_cast<ZData::IDataEdit*>(time->GetDataSetInfo(run));
    auto* positionColumn = dynamic_cast<ZData::IDataEdit*>(position->GetDataSetInfo(run));
    // The Y values expected so far, in the order they were appended.
    std::vector<double> model;
    // Rows already read and compared; the next read starts here.
    int shown = 0;
    for (int block = 0; block < 8; ++block) {
        QVector<ZDataValue> t;
        QVector<ZDataValue> p;
        for (int i = 0; i < 500; ++i) {
            // The running number of the point: i = 3 in block 2 is point 1003. At 10000 points a
            // second, 500 of them make 50 ms.
            const int k = block * 500 + i;
            t.append(ZDataValue(k / 10000.0));
            // The remainder term lets the values jump back after every seventh point, so a lost or
            // swapped point shows up in the comparison.
            p.append(ZDataValue(0.5 * k / 10000.0 + (k % 7) * 0.01));
            model.push_back(p.last().ToDouble());
        }
        ASSERT_EQ(DataError::NoError, timeColumn->AppendDataBlock(t, t));
        // Until this second append the time column is 500 values longer. Those have no partner yet
        // and must not appear as points.
        ASSERT_EQ(DataError::NoError, positionColumn->AppendDataBlock(t, p));
        // The alignment follows the appends on a timer, so the full count has to be awaited before
        // reading.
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
        // Advanced by the count the read delivered, not by the one requested, so a short read
        // would show in the final total.
        shown += int(count);
    }
    // Eight blocks of 500 points.
    EXPECT_EQ(4000, shown);
    ZDataValue x;
    ZDataValue y;
    ASSERT_EQ(DataError::NoError, bundle.ReadLastPoint(x, y));
    EXPECT_DOUBLE_EQ(model.back(), y.ToDouble());
}

TEST_F(Bundle2DTest, InterpolationRequestsComeBackAsTheBundlesEvent)
{
    // Declared before the bundle and so destroyed after it, as locals go in reverse order.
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
        // Holds copies of the arguments, so the results can be checked after the event call has
        // ended.
        std::vector<ZData::ZInterpolatedValuesResultArgs> seen;
        void On(ZData::IDataBundle&, ZData::ZInterpolatedValuesResultArgs& args) { seen.push_back(args); }
    } listener;
    bundle.InterpolatedValuesReady.AddHandler(MakeDelegate(&listener, &Listener::On));
    // The time column's values are 100 + i (the fixture's values): ordered.
    EXPECT_TRUE(bundle.IsInputMonotonic(0));
    // With an ordered time column the answer is worked out within the call, so the event can be
    // checked on the next line without waiting.
    bundle.RequestInterpolatedValues(1, ZDataValue(102.5), 1);
    ASSERT_EQ(1u, listener.seen.size());
    EXPECT_FALSE(listener.seen[0].fromWorker);
    ASSERT_EQ(1, listener.seen[0].values.size());
    // Both columns hold 100 + i, so halfway between rows 2 and 3 the Y value equals the requested
    // 102.5.
    EXPECT_DOUBLE_EQ(102.5, listener.seen[0].values[0].ToDouble());

    // Rebinding the Y column while a request is pending cancels it first.
    bundle.SetInputSource(1, nullptr, QUuid(), true, false, false, false);
    bundle.RequestInterpolatedValues(0, ZDataValue(1.0), 1);
    // A request that cannot be met still raises the event, with an error in it, so the listener is
    // not left waiting.
    ASSERT_EQ(2u, listener.seen.size());
    EXPECT_EQ(12, listener.seen[1].error);
    // The queue goes last: the bundle's interpolation worker may still post
    // to it while the bundle is released.
}

TEST_F(Bundle2DTest, ABundleReleasedWhileItsWorkerScansStopsTheScanFirst)
{
    // Declared before the bundle, so it also outlives the bundle if an assertion ends the test
    // early.
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    queue->AttachToThread(QThread::currentThread());
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    // Sensor columns are not ordered: the request goes to the worker.
    auto bundle = std::make_unique<ZDataBundle2D>(nullptr);
    bundle->SetAlignmentMode(1);
    // 200000 rows give the worker enough to do for the release below to come while it may still be
    // scanning.
    bundle->SetInputSource(0, x, AddSeries(x, 1, 200000), true, false, false, false);
    bundle->SetInputSource(1, y, AddSeries(y, 1, 200000), true, false, false, false);
    EXPECT_FALSE(bundle->IsInputMonotonic(0));
    // The values run from 100 to 200099, so the target lies deep in the column, between rows
    // 149900 and 149901.
    bundle->RequestInterpolatedValues(1, ZDataValue(150000.5), 1);
    ASSERT_NE(nullptr, bundle->GetInterpolationController());
    // Confirms that there is a worker to stop; otherwise the release would prove nothing.
    EXPECT_TRUE(bundle->GetInterpolationController()->HasWorker());
    // Releasing the bundle has to end the scan before its columns and inputs go.
    bundle.reset();
    // Gives anything already posted to the queue time to be delivered now that the bundle is gone,
    // while the queue still exists.
    SpinEventLoop(20);
    queue.reset();
}

// ---- editing the two columns: selections, exclusion, deletion, runs ---------------------------

TEST_F(Bundle2DEditTest, SelectionsAreExcludedIncludedAndUndoneAsGroups)
{
    MakeBundle();
    EXPECT_FALSE(bundle->SelectionHasIncludedPoint()) << "no selection";
    // The last argument tells a graph region's runs (true) from an index selection made by the
    // user (false); including and deleting treat the two differently.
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
    // Both selections were excluded by one call and form one undo group.
    EXPECT_EQ(1, bundle->GetInclusionStackDepth());

    // The region's runs come back; the user's own index selection stays out.
    EXPECT_EQ(DataError::NoError, bundle->IncludeSelectedData());
    EXPECT_FALSE(bundle->InputRangeHasExclusion(1, 2, 4));
    EXPECT_TRUE(bundle->InputRangeHasExclusion(1, 6, 6));
    EXPECT_FALSE(ZSelectionManager::Instance().FindSelection(region).HasExcludedPoint());
    EXPECT_TRUE(ZSelectionManager::Instance().FindSelection(user).HasExcludedPoint());
    // Including is recorded as a step of its own and does not simply take the exclusion off the
    // stack.
    EXPECT_EQ(2, bundle->GetInclusionStackDepth());

    // Undone in reverse order: first the inclusion, which excludes rows 2 to 4 again, then the
    // exclusion itself.
    EXPECT_EQ(DataError::NoError, bundle->UndoLastExclusion());
    EXPECT_TRUE(bundle->InputRangeHasExclusion(1, 2, 4)) << "undoing the inclusion excludes again";
    EXPECT_EQ(DataError::NoError, bundle->UndoLastExclusion());
    EXPECT_FALSE(bundle->HasExcludedData());
    // An empty stack is an error here, unlike UndoLastAppend and UndoLastDeletion, which return
    // NoError when there is nothing left.
    EXPECT_EQ(DataError::TransactionIDNotFound, bundle->UndoLastExclusion());

    EXPECT_EQ(DataError::NoError, bundle->ExcludeSelectedData());
    // Brings back the user's selected sample too, which IncludeSelectedData leaves excluded.
    EXPECT_EQ(DataError::NoError, bundle->IncludeAllData());
    EXPECT_FALSE(bundle->HasExcludedData());

    // Makes sure that the selection is still stored, so the null id below is due to the removal.
    ASSERT_EQ(user, ZSelectionManager::Instance().FindSelection(user).GetID());
    bundle->RemoveSelectionById(user);
    EXPECT_TRUE(ZSelectionManager::Instance().FindSelection(user).GetID().isNull());
}

TEST_F(Bundle2DEditTest, SelectedAndExcludedDataAreDeletedAndComeBack)
{
    MakeBundle();
    // A region over rows 2 to 3 and a user selection over rows 7 to 8; the latter must survive
    // DeleteSelectedData.
    Select(1, 2, 3, true);
    Select(1, 7, 8, false);
    // Only a graph region's runs are deleted as selected data.
    EXPECT_EQ(DataError::NoError, bundle->DeleteSelectedData());
    // Without(2, 3) gives the values with rows 2 to 3 missing; Without(-1, -1) gives the full
    // column.
    EXPECT_EQ(Without(2, 3), Values(1));
    EXPECT_EQ(Without(-1, -1), Values(0)) << "the x column has no selection";
    EXPECT_EQ(DataError::NoError, bundle->UndoLastDeletion());
    EXPECT_EQ(Without(-1, -1), Values(1));

    // Excluded runs of samples: the selections' and one made by hand.
    std::vector<ZDataBundle::UndoRecord> records;
    // Excludes rows directly, with no selection behind them, so the deletion below has to go by
    // the exclusion marks.
    ASSERT_EQ(DataError::NoError, bundle->ExcludeInputRange(1, 5, 6, records));
    EXPECT_EQ(DataError::NoError, bundle->DeleteExcludedData());
    EXPECT_EQ(Without(5, 6), Values(1));
    // The earlier deletion was undone and has left the stack, so this is the only group.
    EXPECT_EQ(1, bundle->GetDeletionStackDepth());
    EXPECT_EQ(DataError::NoError, bundle->UndoLastDeletion());
    EXPECT_EQ(Without(-1, -1), Values(1));
    EXPECT_EQ(DataError::NoError, bundle->UndoLastDeletion()) << "nothing left";

    // Nothing selected or excluded: nothing deleted, no undo group.
    ZSelectionManager::Instance().RemoveAllScopes();
    // The fixture's scope went with all the others and has to exist again for the calls that
    // follow.
    ZSelectionManager::Instance().AddScope(scope);
    // Clears the exclusion made by hand on rows 5 and 6, so that DeleteExcludedData finds nothing
    // to do.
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
        // Group and column type are checked separately: group 3 blocks editing for an ordinary
        // column, and types 1005 and 1009 block it even in group 1.
        int32_t group;
        int32_t yType;
        bool editable;
    };
    const Case cases[] = {
        {"a sensor's run", 1, 1000, true},    {"a data table", 12, 1000, true},
        {"a model run", 3, 1000, false},      {"a model range", 1, 1005, false},
        {"a video analysis", 1, 1009, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a new bundle in each round, so no case depends on the one before.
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
        // The two refusals differ: the sensor's run is in the wrong group, while the table's
        // calculated column gets an error of its own.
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
        // The data set must still be found after a refusal, not merely be restorable.
        EXPECT_NE(nullptr, y->GetDataSetInfo(yRun)) << "nothing deleted";
    }
    EXPECT_EQ(DataError::NoDataConnection, ZDataBundle2D(nullptr).DeleteCurrentDataSet());

    MakeBundle();
    EXPECT_EQ(DataError::NoError, bundle->DeleteCurrentDataSet());
    // The measurement no longer hands out the run, although it can still be brought back by its
    // id.
    EXPECT_EQ(nullptr, y->GetDataSetInfo(yRun));
    EXPECT_EQ(1, bundle->GetDeletedDataSetCount());
    bundle->RestoreDeletedDataSet();
    EXPECT_NE(nullptr, y->GetDataSetInfo(yRun));
    EXPECT_EQ(0, bundle->GetDeletedDataSetCount());
    bundle->RestoreDeletedDataSet(); // nothing left: no effect

    // Once the deletion is final the run cannot come back.
    EXPECT_EQ(DataError::NoError, bundle->DeleteCurrentDataSet());
    ASSERT_EQ(1, bundle->GetDeletedDataSetCount());
    // Makes the deletion final at the measurement, behind the bundle's back.
    y->DeleteDataSet(yRun, false);
    // The count follows what can still be restored: it drops to 0 without a call to the bundle.
    EXPECT_EQ(0, bundle->GetDeletedDataSetCount());
}

// ---- the Y column as a function of x ----------------------------------------------------------

TEST_F(Bundle2DTest, TheYValueAtAnXComesFromAColumnThatIsAFunction)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* model = AddMeasurement(1007);
    ScriptedCalculationExpression expression;
    // Stands for the model y = 2x + 1. A return value of 0 means that a result was produced.
    expression.valueFunction = [](const ZDataValue& at, ZDataValue& result) {
        result = ZDataValue(2.0 * at.ToDouble() + 1.0);
        return 0;
    };
    const QUuid modelRun = QUuid::createUuid();
    // The dependent values come from an evaluation of the expression and not from stored numbers,
    // which makes the column a function of x.
    ASSERT_TRUE(model->AddDataSet(
        std::make_unique<ZDataSet>(modelRun, 1u, 3, true, ZDataSet::TimeVariable, datasettest::Numbers({}),
                                   std::make_unique<ZEvaluationCache>(&expression), model)));

    ZDataBundle2D bundle(nullptr);
    bundle.SetAlignmentMode(1);
    // Starts with a value, so the checks for an empty result prove that a failing call clears it.
    ZDataValue y(7.0);
    EXPECT_EQ(DataError::NoDataConnection, bundle.GetYValueAt(ZDataValue(1.0), y)) << "no Y column";
    EXPECT_TRUE(y.IsEmpty());

    bundle.SetInputSource(0, x, AddSeries(x, 1, 10), true, false, false, false);
    bundle.SetInputSource(1, model, modelRun, true, false, false, false);
    // 2 * 2.5 + 1 = 6; the x does not have to be one of the samples in the X column.
    ASSERT_EQ(DataError::NoError, bundle.GetYValueAt(ZDataValue(2.5), y));
    EXPECT_DOUBLE_EQ(6.0, y.ToDouble());

    // The model has nothing to say at this x: no value, an error.
    expression.valueFunction = [](const ZDataValue&, ZDataValue&) { return 1; };
    // The nonzero return of the function becomes InvalidValue, and the 6 from the call before must
    // not remain in y.
    EXPECT_EQ(DataError::InvalidValue, bundle.GetYValueAt(ZDataValue(2.5), y));
    EXPECT_TRUE(y.IsEmpty());

    // Stored samples are no function of x.
    TestMeasurementKind* sensor = AddMeasurement();
    // Replaces the model on the same bundle, so the answer must follow the column bound now.
    bundle.SetInputSource(1, sensor, AddSeries(sensor, 1, 10), true, false, false, false);
    // The column is connected but has no function to evaluate; no nearest or interpolated sample
    // is given instead.
    EXPECT_EQ(DataError::InvalidOperation, bundle.GetYValueAt(ZDataValue(0.3), y));
}

// ---- new runs and snapshots ---------------------------------------------------------------------

// The data sets of the group a measurement holds.
std::vector<ZDataSet*> DataSetsOfGroup(TestMeasurementKind& measurement, int32_t group)
{
    QList<ZData::IDataInfo*> all;
    // Asks for all data sets, since the ordinary runs bound by a test sit beside the tables or
    // snapshots it looks for.
    measurement.GetDataSets(all, ZData::IDataMeasurement::AllDataSets);
    std::vector<ZDataSet*> found;
    for (ZData::IDataInfo* info : all) {
        if (info->GetDataGroup() == group)
            found.push_back(dynamic_cast<ZDataSet*>(info));
    }
    return found;
}

// Reads the values one by one in index order. A failed read is reported but still adds an entry,
// so the length always equals the data count.
std::vector<double> DependentValues(const ZDataSet& dataSet)
{
    std::vector<double> out;
    for (uint32_t i = 0; i < dataSet.GetDataCount(); ++i) {
        ZDataValue value;
        EXPECT_EQ(DataError::NoError, dataSet.GetDataAtIndex(i, value));
        out.push_back(value.ToDouble());
    }
    return out;
}

TEST_F(Bundle2DTest, ANewTableRunIsMadeForBothColumnsUnderOneId)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    ZDataBundle2D bundle(nullptr);
    bundle.SetAlignmentMode(1);
    // With no column bound the call has no effect and gives no error.
    bundle.NewDataSetPair();
    EXPECT_TRUE(DataSetsOfGroup(*y, 12).empty()) << "no column: nothing to make";

    bundle.SetInputSource(1, y, AddSeries(y, 1, 10), true, false, false, false);
    // A Y column alone is not enough: no run is made for it, as it would have no partner.
    bundle.NewDataSetPair();
    EXPECT_TRUE(DataSetsOfGroup(*y, 12).empty()) << "an unbound X column is no measurement";

    bundle.SetInputSource(0, x, AddSeries(x, 1, 10), true, false, false, false);
    bundle.NewDataSetPair();
    const std::vector<ZDataSet*> made = DataSetsOfGroup(*y, 12);
    ASSERT_EQ(1u, made.size());
    ASSERT_EQ(1u, DataSetsOfGroup(*x, 12).size());
    const QUuid first = made[0]->GetDataSetID();
    // The shared id is what joins the two new runs into one table.
    EXPECT_EQ(first, DataSetsOfGroup(*x, 12)[0]->GetDataSetID()) << "one id for both columns";
    EXPECT_EQ(QStringLiteral("Data Set 1"), made[0]->GetName());
    // The bundle moves to the new run by itself, leaving the series it was bound to.
    EXPECT_EQ(first, BoundDataSet(bundle, 0));
    EXPECT_EQ(first, BoundDataSet(bundle, 1));

    // The next run is numbered on.
    bundle.NewDataSetPair();
    // Numbered from the runs already there: the second call makes number 2, again under one id for
    // both columns.
    ASSERT_EQ(2u, DataSetsOfGroup(*y, 12).size());
    EXPECT_NE(first, BoundDataSet(bundle, 1));
    EXPECT_EQ(BoundDataSet(bundle, 0), BoundDataSet(bundle, 1));
    EXPECT_EQ(2,
              int(dynamic_cast<ZDataSet*>(y->GetDataSetInfo(BoundDataSet(bundle, 1)))->GetDataGroupNumber()));
}

TEST_F(Bundle2DTest, ASnapshotCopiesTheAlignedRowsOfEachValueColumn)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    ZDataBundle2D bundle(nullptr);
    // Filled in at first, so the null id below shows that the failed call clears it.
    QUuid id = QUuid::createUuid();
    EXPECT_EQ(DataError::NoDataConnection, bundle.CreateSnapshot(id, QStringLiteral("%1 (%2)"), 0));
    EXPECT_TRUE(id.isNull());

    bundle.SetAlignmentMode(1);
    const QUuid xRun = AddSeries(x, 1, 10);
    const QUuid yRun = AddSeries(y, 1, 8, 12);
    // The %2 in the name is a trap: with two chained arg calls the number would replace it too and
    // give "Run 1 1 (1)" instead of "Run %2 1 (1)".
    dynamic_cast<ZDataSet*>(y->GetDataSetInfo(yRun))->SetName(QStringLiteral("Run %2 1"));
    bundle.SetInputSource(0, x, xRun, true, false, false, false);
    bundle.SetInputSource(1, y, yRun, true, false, false, false);
    bundle.FlushAlignment();
    // Ten X values and eight Y values leave eight rows, so the X copy must be shorter than its
    // source.
    ASSERT_EQ(8, bundle.GetAlignedCount());
    ASSERT_EQ(DataError::NoError, bundle.CreateSnapshot(id, QStringLiteral("%1 (%2)"), 0));
    const std::vector<ZDataSet*> yCopies = DataSetsOfGroup(*y, 9);
    const std::vector<ZDataSet*> xCopies = DataSetsOfGroup(*x, 9);
    ASSERT_EQ(1u, yCopies.size());
    ASSERT_EQ(1u, xCopies.size());
    // The X copy exists as well, but the caller learns the id of the Y copy.
    EXPECT_EQ(id, yCopies[0]->GetDataSetID()) << "the Y copy's id is handed out";
    EXPECT_EQ(QStringLiteral("Run %2 1 (1)"), yCopies[0]->GetName())
        << "the run's own name is taken as it is";
    const std::vector<double> rows{100, 101, 102, 103, 104, 105, 106, 107};
    EXPECT_EQ(rows, DependentValues(*yCopies[0]));
    EXPECT_EQ(rows, DependentValues(*xCopies[0])) << "only the rows both columns have";

    // The next snapshot of the run is numbered on.
    ASSERT_EQ(DataError::NoError, bundle.CreateSnapshot(id, QStringLiteral("%1 (%2)"), 0));
    // The id now names the second copy; its number goes up because the first one is still there.
    EXPECT_EQ(QStringLiteral("Run %2 1 (2)"), dynamic_cast<ZDataSet*>(y->GetDataSetInfo(id))->GetName());
}

TEST_F(Bundle2DTest, ASnapshotOfRowsAlignedByTimeCopiesTheColumnsOwnSamples)
{
    TestMeasurementKind* time = AddMeasurement(1002);
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    ZDataBundle2D bundle(nullptr);
    // X every 0.1 s, Y every 0.2 s: Y's odd rows are interpolated.
    bundle.SetInputSource(0, x, AddSeries(x, 1, 10), true, false, false, false);
    // Y has five samples, 200 to 204, spread over the rows of the faster X column.
    bundle.SetInputSource(1, y, AddHalfRateSeries(y), true, false, false, false);
    bundle.FlushAlignment();
    ASSERT_EQ(3u, bundle.GetEffectiveAlignmentMode());
    QUuid id;
    ASSERT_EQ(DataError::NoError, bundle.CreateSnapshot(id, QStringLiteral("copy"), 0));
    ASSERT_EQ(1u, DataSetsOfGroup(*y, 9).size());
    // Five values and not one for each row: interpolated ones such as 200.5 are not written to the
    // copy.
    EXPECT_EQ((std::vector<double>{200, 201, 202, 203, 204}), DependentValues(*DataSetsOfGroup(*y, 9)[0]));

    // A time column is never copied: with it as X only Y is.
    ZDataBundle2D timed(nullptr);
    timed.SetAlignmentMode(1);
    timed.SetInputSource(0, time, AddSeries(time, 1, 10), true, false, false, false);
    timed.SetInputSource(1, x, AddSeries(x, 2, 10), true, false, false, false);
    timed.FlushAlignment();
    ASSERT_EQ(DataError::NoError, timed.CreateSnapshot(id, QStringLiteral("copy"), 0));
    EXPECT_TRUE(DataSetsOfGroup(*time, 9).empty());
    // One copy comes from the first bundle, where the column was X, and one from this bundle,
    // where it is Y.
    EXPECT_EQ(2u, DataSetsOfGroup(*x, 9).size());
}

// ---- lookups by value ---------------------------------------------------------------------------

TEST_F(Bundle2DTest, ATimeColumnLooksValuesUpInTheColumnItTimes)
{
    TestMeasurementKind* time = AddMeasurement(1002);
    TestMeasurementKind* y = AddMeasurement();
    const QUuid timeRun = AddSeries(time, 1, 10);
    const QUuid yRun = AddSeries(y, 1, 10, 1, false, 2.0); // times 2.0, 2.1, ...
    // The two runs get different zero offsets, so a result shows which of them was used.
    dynamic_cast<ZDataSet*>(time->GetDataSetInfo(timeRun))->SetZeroOffsetValue(1.0);
    dynamic_cast<ZDataSet*>(y->GetDataSetInfo(yRun))->SetZeroOffsetValue(0.25);
    ZDataBundle2D bundle(nullptr);
    bundle.SetAlignmentMode(1);
    bundle.SetInputSource(0, time, timeRun, true, false, false, false);

    // A value that no case expects, so an index left unwritten would be noticed.
    int index = 7;
    EXPECT_EQ(DataError::NoDataConnection, bundle.GetIndexAtValue(0, 2.3, index)) << "nothing timed yet";
    EXPECT_EQ(-1, index);
    bundle.SetInputSource(1, y, yRun, true, false, false, false);

    struct Case
    {
        const char* name;
        int input;
        bool withOffset;
        double value;
        DataError error;
        int index;
    };
    // 2.3 is sample 3, as the times start at 2.0 in steps of 0.1. With the offset, 2.25 + 0.25 =
    // 2.5 is sample 5; the time run's own 1.0 would give 3.25 and so the last sample, 9. A time
    // before the run gives -1 with NoError, so callers must check the index as well as the error.
    const Case cases[] = {
        {"the time of a Y sample", 0, false, 2.3, DataError::NoError, 3},
        {"with the Y run's zero offset", 0, true, 2.25, DataError::NoError, 5},
        {"a time before the run", 0, false, 1.0, DataError::NoError, -1},
        {"a time past the run: its last sample", 0, false, 9.0, DataError::NoError, 9},
        {"the Y column's own samples", 1, false, 2.5, DataError::NoError, 5},
        {"a bad input", 2, false, 2.5, DataError::InputIndexInvalid, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset in each round, so the index from the previous case cannot pass for a new answer.
        index = 7;
        const DataError error = c.withOffset ? bundle.GetIndexAtValueWithOffset(c.input, c.value, index)
                                             : bundle.GetIndexAtValue(c.input, c.value, index);
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(c.index, index);
    }
    // The time column's offset is that of the run it times, not its own.
    EXPECT_DOUBLE_EQ(0.25, bundle.GetInputZeroOffset(0));
    EXPECT_DOUBLE_EQ(0.25, bundle.GetInputZeroOffset(1));
    // An index out of range gives 0, which is the same as having no offset.
    EXPECT_DOUBLE_EQ(0.0, bundle.GetInputZeroOffset(2));
}

TEST_F(Bundle2DTest, OnlyUntouchedRawDataIsRawAndATimeColumnAnswersForTheColumnItTimes)
{
    TestMeasurementKind* time = AddMeasurement(1002);
    TestMeasurementKind* y = AddMeasurement();
    const QUuid timeRun = AddSeries(time, 1, 10);
    const QUuid yRun = AddSeries(y, 1, 10, 1, false, 2.0);
    auto* yData = dynamic_cast<ZDataSet*>(y->GetDataSetInfo(yRun));
    // The time run is marked raw from the start, so the false result below shows that its own mark
    // is not what counts.
    dynamic_cast<ZDataSet*>(time->GetDataSetInfo(timeRun))->SetRawData(true);

    // The one-column bundle asks its own column.
    ZDataBundle1D single(nullptr);
    single.SetInputToken(0, ZDataToken(y->GetEUID(), yRun, 1000, -1));
    EXPECT_FALSE(single.IsInputRaw(0)) << "a data set is not raw unless it says so";
    // Set after the token was bound; the bundle asks the data set at each call, so the change is
    // seen at once.
    yData->SetRawData(true);
    EXPECT_TRUE(single.IsInputRaw(0));
    EXPECT_FALSE(single.IsInputRaw(1)) << "a bad index";

    ZDataBundle2D bundle(nullptr);
    bundle.SetAlignmentMode(1);
    bundle.SetInputSource(0, time, timeRun, true, false, false, false);
    EXPECT_FALSE(bundle.IsInputRaw(0)) << "nothing timed yet, whatever the time column's own mark";
    // Y was marked raw above, and binding it is what turns the answer for the time column to true.
    bundle.SetInputSource(1, y, yRun, true, false, false, false);
    EXPECT_TRUE(bundle.IsInputRaw(0));
    EXPECT_FALSE(bundle.IsInputRaw(1)) << "only a time column has an answer in a pair";

    // Each adapter that changes the values on their way makes them no longer
    // raw; a unit converter or a selection does not.
    struct Case
    {
        const char* name;
        ZDataAdapterDescriptor add;
        bool raw;
    };
    // Put together field by field, whereas the offset and smoothing descriptors come from
    // ready-made functions.
    ZDataAdapterDescriptor quick;
    quick.action = ZDataAdapterDescriptor::SetOrAdd;
    quick.type = 1006;
    quick.rank = 75;
    quick.parameter1 = 1;
    const Case cases[] = {
        {"an offset", ZDataAdapterDescriptor::MakeOffsetAdapterDescriptor(0.5), false},
        {"smoothing", ZDataAdapterDescriptor::MakeSmoothingAdapterDescriptor(5), false},
        {"a quick calculation", quick, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the pair the adapter goes on Y, while the question is put to X: the time column has
        // to look through the chain of the column it times.
        ASSERT_TRUE(bundle.ApplyAdapterDescriptor(1, c.add));
        ASSERT_TRUE(single.ApplyAdapterDescriptor(0, c.add));
        EXPECT_EQ(c.raw, bundle.IsInputRaw(0));
        EXPECT_EQ(c.raw, single.IsInputRaw(0));
        // A descriptor that carries just the type takes the adapter of that type away again, so
        // each case starts from an unchanged chain.
        ASSERT_TRUE(bundle.ApplyAdapterDescriptor(1, ZDataAdapterDescriptor::MakeAdapterDescriptorForType(c.add.type)));
        ASSERT_TRUE(single.ApplyAdapterDescriptor(0, ZDataAdapterDescriptor::MakeAdapterDescriptorForType(c.add.type)));
        EXPECT_TRUE(bundle.IsInputRaw(0)) << "raw again once the adapter is gone";
        EXPECT_TRUE(single.IsInputRaw(0));
    }
}

// ---- the X column's fixed range ------------------------------------------------------------------

// A link that changes the values' range (as smoothing or a quick calculation do).
class ChangesRange : public ZDataAdapter
{
public:
    ChangesRange() : ZDataAdapter(60) {}
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return 1099; }
    void GetDescriptor(ZDataAdapterDescriptor&) const override {}
    // This answer alone hides the run's fixed range; the values themselves pass through unchanged.
    bool PreservesSourceRange() const override { return false; }
};

TEST_F(Bundle2DTest, TheXRunsFixedRangeIsUsedOnlyWhileTheChainKeepsIt)
{
    TestMeasurementKind* x = AddMeasurement();
    TestMeasurementKind* y = AddMeasurement();
    const QUuid xRun = AddSeries(x, 1, 10);
    auto* run = dynamic_cast<ZDataSet*>(x->GetDataSetInfo(xRun));
    ZDataBundle2D bundle(nullptr);
    EXPECT_FALSE(bundle.IsXSourceRangeUsable()) << "no X column";
    // Zero stands for no range, so a caller can read the value without asking first whether it is
    // usable.
    EXPECT_DOUBLE_EQ(0.0, bundle.GetXSourceRange());
    bundle.SetInputSource(0, x, xRun, true, false, false, false);
    bundle.SetInputSource(1, y, AddSeries(y, 1, 10), true, false, false, false);

    struct Case
    {
        const char* name;
        double range;
        bool usable;
        double value;
    };
    // A range has to be greater than zero to count. NaN fails every ordered comparison, so it has
    // to end up with the unusable ones and be reported as 0.
    const Case cases[] = {
        {"a run made for 10 s", 10.0, true, 10.0},
        {"no range", 0.0, false, 0.0},
        {"a negative range is none", -3.0, false, 0.0},
        {"NaN is none", std::nan(""), false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changed on the data set without binding it again, so the bundle has to read the current
        // value at each call.
        run->SetFixedRange(c.range);
        EXPECT_EQ(c.usable, bundle.IsXSourceRangeUsable());
        EXPECT_DOUBLE_EQ(c.value, bundle.GetXSourceRange());
    }

    // A link that changes the values' range hides the run's.
    run->SetFixedRange(10.0);
    bundle.AddInputAdapter(0, std::make_unique<ChangesRange>());
    EXPECT_FALSE(bundle.IsXSourceRangeUsable());
    EXPECT_DOUBLE_EQ(0.0, bundle.GetXSourceRange());
}

} // namespace
