/*
 * Exercises how a calculated column answers changes in its surroundings: a new, missing or deleted
 * input data set, a replaced expression, a model range as input, and events that are deferred. The
 * usual path is to add sources, fill them with data sets, bind them to the fixture's scripted
 * expression, wait with Settled() and then compare the column's outputs with the inputs' ids. The
 * column, the expression and the repository are shared through the fixture. Computed values are
 * read after a wait, because rows are produced on a worker; evaluation over a model range needs
 * none.
 */
#include "framework/base/CrossPlatform/DataSources/CalculatedColumnFixture.h"

#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Calculated/ZEvaluationCache.h"
#include "DataSources/Calculated/ZModelRangeMeasurement.h"
#include "DataStore/Contracts/ICalculationServices.h"
#include "DataStore/Contracts/IDataBundlenD.h"
#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZModelRangeCache.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "fakes/ScriptedCalculationExpression.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"
#include "framework/base/CrossPlatform/DataStore/StagingFolderFixture.h"
#include "support/WaitUntil.h"

#include <QDomDocument>
#include <QThread>

#include <memory>
#include <vector>

using namespace datasettest;

namespace {

constexpr int32_t UserGroup = 2;
constexpr int32_t ModelGroup = 3;

// User-entered data that does not follow runs: one data set per entry (group 2).
class UserDataKind : public TestMeasurementKind
{
public:
    // The group set here matches the UserGroup that the tests pass to AddDataSet for this source.
    UserDataKind() : TestMeasurementKind(QUuid::createUuid(), 1001) { SetDataGroup(UserGroup); }
    bool GetDataSetsTrackRuns() const override { return false; }
};

// The calculation manager as the repository hands it out; it holds no column.
class IdleCalculationServices : public ZCalculationSupport::ICalculationServices
{
public:
    // Returning false leaves the three reference parameters unwritten, so a caller has nothing to
    // read from them.
    bool DescribeSource(const QUuid&, int32_t&, int32_t&, bool&) const override { return false; }
    bool IsSourceHeld(const QUuid&) const override { return false; }
};

} // namespace

class CalculationReactionsTest : public CalculatedColumnTest
{
protected:
    // A data set of the group and number with `samples` values 100 + i.
    static QUuid AddDataSet(TestMeasurementKind& source, int32_t group, int number, int samples,
                            const QUuid& id = QUuid::createUuid())
    {
        // The id decides which run the data belongs to. By default it is fresh; passing the id of
        // another source's data set makes both sources hold the same run, which is how the
        // awaited-run test completes run 4.
        auto dataSet =
            std::make_unique<ZDataSet>(id, uint32_t(number), group, false, 2, Numbers(Times(0, samples)),
                                       Numbers(Values(0, samples)), &source);
        // Ownership moves into the source, so callers get the id and look the data set up again.
        // EXPECT is used because ASSERT macros return without a value and cannot stand in a
        // function that returns a QUuid.
        EXPECT_TRUE(source.AddDataSet(std::move(dataSet)));
        return id;
    }
};

// ---- model forms ------------------------------------------------------------------------

TEST_F(CalculationReactionsTest, ARangeFormOverOneUserDataSetGivesOneModelOutput)
{
    UserDataKind* user = Add(std::make_unique<UserDataKind>());
    const QUuid entered = AddDataSet(*user, UserGroup, 1, 5);
    expression.rangeForm = true;
    Bind({user});
    ASSERT_TRUE(Settled());

    // The output takes the id of the data set it models, so the input's id finds it in the column.
    ASSERT_EQ(Outputs(), QList<QUuid>{entered});
    ZDataSet* output = column->GetDataSet(entered);
    EXPECT_EQ(output->GetDataGroup(), ModelGroup);
    EXPECT_EQ(column->GetDataGroup(), ModelGroup);
    EXPECT_EQ(output->GetName(), QStringLiteral("!Model!"));
    EXPECT_FALSE(column->GetDataSetsTrackRuns());
    // The inputs are 100 to 104 and the scripted expression doubles them, for example 2 * 102 =
    // 204 in row 2.
    EXPECT_EQ(DependentValues(*output), (std::vector<double>{200, 202, 204, 206, 208})) << "computed at once";
    EXPECT_EQ(column->GetRunEntryCount(), 1);

    // A second data set in the input: no single data set to model, no output.
    AddDataSet(*user, UserGroup, 2, 5);
    // No calculation services are set in this test, so adding the data set does not rebuild the
    // column; the rebuild is asked for explicitly.
    column->RebuildCalculation(false);
    EXPECT_TRUE(Outputs().isEmpty());
}

TEST_F(CalculationReactionsTest, AModelRangeInputGivesAnOutputThatEvaluatesOnDemand)
{
    ZModelRangeMeasurement* range = Add(std::make_unique<ZModelRangeMeasurement>());
    ScriptedCalculationExpression rangeExpression;
    rangeExpression.rangeForm = true;
    // The 1.0 and 3.0 are the ends of the range and are read back below through GetBegin and
    // GetEnd.
    rangeExpression.range = {true, false, 1.0, 3.0, 0.0, 4};
    range->SetExpression(&rangeExpression, true, false);

    expression.rangeForm = expression.rangeFlag10 = true;
    // Returning 0 reports success, which EvaluateAt passes on as NoError below.
    expression.valueFunction = [](const ZDataValue& x, ZDataValue& y) {
        y = ZDataValue(10.0 * x.ToDouble());
        return 0;
    };
    Bind({range});

    // There is no wait for the worker here: the output holds caches instead of computed rows, and
    // a value is made when EvaluateAt asks for it.
    ASSERT_EQ(Outputs(), QList<QUuid>{range->GetModelDataSetId()});
    ZDataSet* output = column->GetDataSet(range->GetModelDataSetId());
    ZDataSegment* segment = output->GetReceivingSegment();
    ASSERT_NE(segment, nullptr);
    // The cast yields null if the segment holds ordinary storage, so the assertion after it both
    // checks the kind of storage and guards the reads that follow.
    auto* xs = dynamic_cast<ZModelRangeCache*>(segment->GetIndependentStorage());
    ASSERT_NE(xs, nullptr);
    EXPECT_EQ(xs->GetBegin(), 1.0);
    EXPECT_EQ(xs->GetEnd(), 3.0);
    auto* ys = dynamic_cast<ZEvaluationCache*>(segment->GetDependentStorage());
    ASSERT_NE(ys, nullptr);
    ZDataValue y;
    // 2.5 lies inside the range from 1 to 3, and valueFunction turns it into 10 * 2.5 = 25.
    EXPECT_EQ(ys->EvaluateAt(ZDataValue(2.5), y), ZData::DataError::NoError);
    EXPECT_EQ(y.ToDouble(), 25.0);
    EXPECT_EQ(column->GetIndependentSourceId(), range->GetEUID());
    // What a bundle asks to pair the column with its range.
    EXPECT_EQ(column->GetGroupValueType(0), 4);
    EXPECT_EQ(column->GetIndependentSourceID(QUuid()), range->GetEUID());

    // A second input: the form fails and the column shows nothing.
    TestMeasurementKind* sensor = AddSensor();
    // The earlier binding is dropped first so that the expression lists just the two inputs bound
    // next.
    expression.bindings.clear();
    Bind({range, sensor});
    EXPECT_TRUE(Outputs().isEmpty());
    // The range holds a raw pointer to rangeExpression, a local of this test, so it is detached
    // before that local goes out of scope.
    range->SetExpression(nullptr, false, false);
}

TEST_F(CalculationReactionsTest, TheWalkToTheModelRangeEndsAtOtherKindsAndAtLoops)
{
    ZModelRangeMeasurement* range = Add(std::make_unique<ZModelRangeMeasurement>());
    TestMeasurementKind* sensor = AddSensor();
    // Builds a column with a single input and registers it. The column keeps a pointer to the
    // expression, so the expression must outlive that link, and a later change to its bindings is
    // seen by the column.
    auto makeCalc = [&](ScriptedCalculationExpression& e, const QUuid& input) {
        ZCalculationSupport::CalcInputBinding binding;
        binding.source = input;
        e.bindings = {binding};
        e.valid = false; // bound only for its inputs; nothing is computed
        auto calc = std::make_unique<ZCalculationMeasurement>();
        calc->SetExpression(&e, false, false);
        return Add(std::move(calc));
    };
    ScriptedCalculationExpression overRange, overCalc, overSensor, loopA, loopB;
    ZCalculationMeasurement* first = makeCalc(overRange, range->GetEUID());
    ZCalculationMeasurement* second = makeCalc(overCalc, first->GetEUID());
    ZCalculationMeasurement* third = makeCalc(overSensor, sensor->GetEUID());
    // The walk goes from second to first to the range, two steps, and returns the range's id.
    EXPECT_EQ(ZCalculationMeasurement::GetRootModelRangeId(second->GetEUID()), range->GetEUID());
    // The sensor is neither a calculated column nor a model range, so the walk ends there and
    // gives the sensor's own id.
    EXPECT_EQ(ZCalculationMeasurement::GetRootModelRangeId(third->GetEUID()), sensor->GetEUID());

    // Two columns that read each other: the walk stops instead of going round.
    ZCalculationMeasurement* a = makeCalc(loopA, QUuid::createUuid());
    // The loop cannot be built in one go, since a must exist before b can name it. So a starts
    // with a random id as its input and is pointed at b afterwards.
    ZCalculationMeasurement* b = makeCalc(loopB, a->GetEUID());
    loopA.bindings[0].source = b->GetEUID();
    const QUuid reached = ZCalculationMeasurement::GetRootModelRangeId(a->GetEUID());
    // Either member of the loop is accepted. What matters is that the call returns and stays
    // within the two columns.
    EXPECT_TRUE(reached == a->GetEUID() || reached == b->GetEUID());
    // The expressions are locals while the columns were handed to Add, so the pointers are cleared
    // before the test returns.
    for (ZCalculationMeasurement* calc : {first, second, third, a, b})
        calc->SetExpression(nullptr, false, false);
}

// ---- stored and edited outputs across an expression change ----------------------------------

TEST_F(CalculationReactionsTest, StoredAndEditedOutputsComeThroughSaveAndRestore)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run1 = AddDataSet(*sensor, RunGroup, 1, 4);
    Bind({sensor});
    ASSERT_TRUE(Settled());
    QUuid edit;
    ASSERT_EQ(column->GetDataSet(run1)->ExcludeRange(edit, 1, 1, false, true), ZData::DataError::NoError);
    // This data set brings its own values 7 and 8 instead of taking them from the expression. A
    // recalculation could not recreate them, so they have to be carried across.
    const QUuid stored = column->CreateDataSetWithStorage(8, 1, QUuid(), QStringLiteral("FFT"), 2, false,
                                                          Numbers({1, 2}), Numbers({7, 8}), 0.0);

    // Two things are set aside by one call: the stored data set, which moves among the deleted
    // ones, and the edits of the computed output, which go into a holder that raises the depth to
    // 1.
    EXPECT_TRUE(column->SaveStoredDataSets(true));
    EXPECT_EQ(column->GetDataSet(stored), nullptr);
    EXPECT_NE(column->GetDeletedDataSet(stored), nullptr) << "set aside undoably";
    EXPECT_EQ(column->GetDataSet(run1)->GetTransactionCount(), 0) << "its edits moved into the holder";
    EXPECT_EQ(column->GetSavedEditsDepth(), 1);

    EXPECT_TRUE(column->RestoreStoredDataSets());
    ASSERT_NE(column->GetDataSet(stored), nullptr);
    EXPECT_EQ(DependentValues(*column->GetDataSet(stored)), (std::vector<double>{7, 8}));
    // The stored data set is back at once, but the exclusion on run1 stays pending until its rows
    // are computed again.
    EXPECT_TRUE(column->HasPendingEdits());
    EXPECT_FALSE(column->RestoreStoredDataSets()) << "nothing left to restore";

    // The recomputed output takes its edit back.
    column->GetDataSet(run1)->ClearAllData(true);
    column->Recalculate(false);
    ASSERT_TRUE(Settled());
    // The replay gets its own wait, so the check below does not depend on Settled() covering it.
    ASSERT_TRUE(WaitUntil([&] { return !column->HasPendingEdits(); }));
    EXPECT_TRUE(column->GetDataSet(run1)->HasExcludedData());
}

TEST_F(CalculationReactionsTest, AnExpressionChangeKeepsStoredOutputsAndReplaysEdits)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run1 = AddDataSet(*sensor, RunGroup, 1, 4);
    Bind({sensor});
    ASSERT_TRUE(Settled());
    QUuid edit;
    ASSERT_EQ(column->GetDataSet(run1)->ExcludeRange(edit, 2, 2, false, true), ZData::DataError::NoError);
    const QUuid stored = column->CreateDataSetWithStorage(9, 1, QUuid(), QStringLiteral("Scope"), 2, false,
                                                          Numbers({1, 2}), Numbers({7, 8}), 0.0);

    // The constant -1 cannot be confused with the doubled inputs the earlier expression gave, so
    // the values below show which expression ran.
    expression.rowFunction = [](int row, const ICalcRowSource*, CalcPoint& point) {
        point.x = ZDataValue(double(row));
        point.y = ZDataValue(-1.0);
        return 0;
    };
    // Nothing is saved or restored by hand here, unlike in the test above: the change notification
    // alone has to set the outputs aside, recompute and bring them back.
    expression.Change(ZExpressionChangedEventArgs::Replaced, false);
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(WaitUntil([&] { return !column->HasPendingEdits(); }));
    ASSERT_NE(column->GetDataSet(stored), nullptr);
    ZDataSet* output = column->GetDataSet(run1);
    // Four values are expected although row 2 is excluded: an exclusion marks a row and does not
    // remove it.
    EXPECT_EQ(DependentValues(*output), (std::vector<double>{-1, -1, -1, -1}))
        << "computed with the new expression";
    EXPECT_TRUE(output->HasExcludedDataIn(2, 2));
    // Depth 0 means that the holder made for the change has been used up and none is left behind.
    EXPECT_EQ(column->GetSavedEditsDepth(), 0);
}

TEST_F(CalculationReactionsTest, LoadedEditsNotYetReplayedSurviveAnExpressionChange)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run = AddDataSet(*sensor, RunGroup, 1, 6);
    Bind({sensor});
    ASSERT_TRUE(Settled());
    QUuid edit;
    ASSERT_EQ(column->GetDataSet(run)->ExcludeRange(edit, 5, 5, false, true), ZData::DataError::NoError);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    document.appendChild(element);
    column->Save(element);

    // This column has no expression and so no worker fills it. The test plays that part below by
    // writing the rows and reporting them.
    ZCalculationMeasurement loaded;
    loaded.Load(element);
    ASSERT_TRUE(loaded.HasPendingEdits());
    // The save and restore pair stands in for what an expression change does around a
    // recalculation, at a moment when the loaded edits have no rows to act on yet.
    loaded.SaveStoredDataSets(true);
    loaded.RestoreStoredDataSets();
    ASSERT_TRUE(loaded.HasPendingEdits()) << "the loaded edits travel with the holder";

    ZDataSet* dataSet = loaded.GetDataSet(run);
    QVector<ZDataValue> x, y;
    for (int i = 0; i < 6; ++i) {
        x.append(ZDataValue(double(i)));
        y.append(ZDataValue(1.0));
    }
    ASSERT_EQ(dataSet->WriteBlock(0, x, y, true, true), ZData::DataError::NoError);
    // The reported rows 0 to 5 include row 5, the excluded one, so the pending edit can be
    // replayed now.
    EXPECT_TRUE(loaded.OnCalculatedRowsApplied(dataSet, 0, 5));
    EXPECT_TRUE(dataSet->HasExcludedData());
}

// ---- the inputs' data sets ----------------------------------------------------------------

TEST_F(CalculationReactionsTest, ASecondDataSetOfAFixedInputRebuildsTheOutputs)
{
    TestMeasurementKind* sensor = AddSensor();
    AddDataSet(*sensor, RunGroup, 1, 3);
    AddDataSet(*sensor, RunGroup, 2, 3);
    UserDataKind* user = Add(std::make_unique<UserDataKind>());
    AddDataSet(*user, UserGroup, 1, 3);
    Bind({sensor, user});
    ASSERT_TRUE(Settled());
    ASSERT_FALSE(column->UsesLatestInputMapping()) << "one user data set serves every run";

    // Without the calculation manager nothing is rebuilt.
    AddDataSet(*user, UserGroup, 2, 3);
    EXPECT_FALSE(column->UsesLatestInputMapping());
    // Removes the data set just added, which is last in the list, so the addition below repeats
    // the same step with only the calculation services changed.
    user->DeleteDataSet(user->ListDataSetIDs(ZData::IDataMeasurement::OrdinaryDataSets).last(), false);

    IdleCalculationServices services;
    Repository().SetCalculationServices(&services);
    AddDataSet(*user, UserGroup, 2, 3);
    EXPECT_TRUE(column->UsesLatestInputMapping()) << "rebuilt: runs now read the latest user data set";
    ASSERT_TRUE(Settled());
    // The sensor's two runs give two outputs; the user data sets feed them and add none of their
    // own.
    EXPECT_EQ(Outputs().size(), 2);
    // The repository was given the address of a local, so it has to let go before the test
    // returns.
    Repository().ClearCalculationServices();
}

TEST_F(CalculationReactionsTest, AnInputTheRunBundleCannotReadHoldsItsPlace)
{
    // The run bundle refuses a video; the expression still reads its input
    // i as the bundle's column i.
    TestSourceKind* video = Add(std::make_unique<TestSourceKind>(200));
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run = AddDataSet(*sensor, RunGroup, 1, 4);
    // The order of binding fixes the column index: the video is 0 and the sensor 1. If the refused
    // video were simply left out, the sensor would slide to column 0 and be read in its place.
    Bind({video, sensor});
    ASSERT_TRUE(Settled());

    ZData::IDataBundlenD* bundle = column->GetRunBundle(run);
    ASSERT_NE(bundle, nullptr);
    ASSERT_EQ(bundle->GetInputCount(), 2);
    ZDataToken token;
    bundle->GetInputToken(token, 0);
    EXPECT_TRUE(token.GetEUID().isNull()) << "an unbound input in the video's place";
    bundle->GetInputToken(token, 1);
    EXPECT_EQ(token.GetEUID(), sensor->GetEUID());
    // Column 0 has no rows: nothing is computed, rather than the sensor's
    // values read as the video's.
    ZDataSet* output = column->GetDataSet(run);
    // The output for the run still exists; it is just empty, although the sensor has four rows.
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetDataCount(), 0u);
}

TEST_F(CalculationReactionsTest, ARunMissingAnInputIsAwaitedUntilItArrives)
{
    TestMeasurementKind* position = AddSensor();
    TestMeasurementKind* force = AddSensor();
    for (int run = 1; run <= 3; ++run) {
        const QUuid id = AddDataSet(*position, RunGroup, run, 3);
        // Reusing the id ties the two data sets to one run, so each of the three runs is complete
        // when the column is bound.
        AddDataSet(*force, RunGroup, run, 3, id);
    }
    Bind({position, force});
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Outputs().size(), 3);

    const QUuid run4 = AddDataSet(*position, RunGroup, 4, 5);
    // Only position has run 4 at this point, so the column notes the run and the one input it
    // lacks instead of making an output.
    column->BeginRecording(run4, RunGroup, 4, 1, 0.0, false, 0.0, true);
    EXPECT_EQ(column->GetAwaitedRun().id, run4);
    EXPECT_EQ(column->GetAwaitedRun().runNumber, 4);
    EXPECT_EQ(column->GetAwaitedInputCount(), 1);
    EXPECT_EQ(column->GetDataSet(run4), nullptr);

    // The arrival of the missing input under the same id is enough to create the output;
    // BeginRecording is not called again.
    AddDataSet(*force, RunGroup, 4, 5, run4);
    EXPECT_EQ(column->GetAwaitedInputCount(), 0);
    ASSERT_NE(column->GetDataSet(run4), nullptr);
    EXPECT_EQ(column->GetDataSet(run4)->GetDataGroupNumber(), 4u);
    ASSERT_TRUE(Settled());
    // Run 4 has five rows where the earlier runs have three, so the count shows that its own data
    // was read.
    EXPECT_EQ(column->GetDataSet(run4)->GetDataCount(), 5u);
}

TEST_F(CalculationReactionsTest, ANewUserDataSetTakesOverTheLaterRuns)
{
    TestMeasurementKind* sensor = AddSensor();
    QList<QUuid> runs;
    for (int run = 1; run <= 6; ++run)
        runs.append(AddDataSet(*sensor, RunGroup, run, 3));
    UserDataKind* user = Add(std::make_unique<UserDataKind>());
    const QUuid first = AddDataSet(*user, UserGroup, 1, 3);
    const QUuid second = AddDataSet(*user, UserGroup, 2, 3);
    Bind({sensor, user});
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(column->UsesLatestInputMapping());
    // Index 1 is the user source, second in the binding. Runs are numbered from 1 and the list
    // from 0, and value() gives a null id for a missing entry, which fails the comparison instead
    // of reading out of bounds.
    const auto userInputOf = [&](int run) { return column->GetRunInputDataSets(runs[run - 1]).value(1); };
    EXPECT_EQ(userInputOf(1), first);
    // A run reads the user data set with the highest number not above its own: run 1 gets number
    // 1, and runs 2 to 6 get number 2.
    for (int run = 2; run <= 6; ++run)
        EXPECT_EQ(userInputOf(run), second) << "run " << run;

    const QUuid fifth = AddDataSet(*user, UserGroup, 5, 3);
    for (int run = 2; run <= 4; ++run)
        EXPECT_EQ(userInputOf(run), second) << "run " << run;
    // Number 5 now is the highest for runs 5 and 6, while runs 2 to 4 keep number 2. The bundle is
    // checked as well as the mapping, because the bundle is what the rows are read through.
    for (int run = 5; run <= 6; ++run) {
        EXPECT_EQ(userInputOf(run), fifth) << "run " << run;
        ZData::IDataBundlenD* bundle = column->GetRunBundle(runs[run - 1]);
        ASSERT_NE(bundle, nullptr) << "run " << run;
        EXPECT_EQ(bundle->GetInputDataInfo(1), user->GetDataSet(fifth)) << "run " << run << " reads it";
    }
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Outputs().size(), 6);
}

TEST_F(CalculationReactionsTest, ARunBegunWhileEventsAreDeferredIsComputedWhenTheyAreFlushed)
{
    TestMeasurementKind* position = AddSensor();
    const QUuid run1 = AddDataSet(*position, RunGroup, 1, 3);
    Bind({position});
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Outputs().size(), 1);

    const QUuid run2 = AddDataSet(*position, RunGroup, 2, 4);
    column->DeferDataSetEvents();
    // The count is compared with its value before the requests, so events that were already queued
    // do not disturb the check.
    const int queuedBefore = column->GetQueuedEventCount();
    column->BeginRecording(run2, RunGroup, 2, 1, 0.0, false, 0.0, true);
    // The same request again is queued once.
    column->BeginRecording(run2, RunGroup, 2, 1, 0.0, false, 0.0, true);
    EXPECT_EQ(column->GetDataSet(run2), nullptr) << "nothing is made while events are deferred";
    EXPECT_EQ(column->GetQueuedEventCount(), queuedBefore + 1);

    // Flushing carries out the queued request, so the output exists as soon as the call returns;
    // its rows still come from the worker and need the wait below.
    column->FlushDataSetEvents();
    EXPECT_EQ(column->GetQueuedEventCount(), 0);
    ASSERT_NE(column->GetDataSet(run2), nullptr);
    EXPECT_EQ(column->GetDataSet(run2)->GetDataGroupNumber(), 2u);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(column->GetDataSet(run2)->GetDataCount(), 4u);
    EXPECT_NE(column->GetDataSet(run1), nullptr);
}

// The run's bundle goes while the worker is inside a row read through it:
// the worker is waited for before the bundle is released.
TEST_F(CalculationReactionsTest, AnInputRunDeletedWhileItsRowsAreReadReleasesTheBundleAfterTheWorker)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run = AddDataSet(*sensor, RunGroup, 1, 200);
    Bind({sensor});
    ASSERT_TRUE(Settled());
    ASSERT_NE(column->GetRunBundle(run), nullptr);

    // The gate must be closed before the recalculation starts, and the wait after it makes sure
    // the worker is held inside an evaluation when the run is deleted.
    expression.CloseGate();
    column->Recalculate(false);
    expression.WaitForEvaluation();
    // A second thread has to open the gate, because this one blocks in DeleteDataSet until the
    // worker is done. The pause gives the deletion time to begin while the worker is still held.
    std::unique_ptr<QThread> opener(QThread::create([this] {
        QThread::msleep(100);
        expression.OpenGate();
    }));
    opener->start();
    sensor->DeleteDataSet(run, false);
    // The opener uses this fixture and a QThread must not be destroyed while running, so it is
    // joined before going out of scope.
    opener->wait();
    EXPECT_EQ(column->GetRunBundle(run), nullptr);
    EXPECT_EQ(column->GetDataSet(run), nullptr);
    ASSERT_TRUE(Settled());
}
