/*
 * Takes a calculated column through its life: runs get outputs, rebuilds keep or replace them,
 * documents save and load them, and row changes reach a worker thread for the run. Most cases add
 * a sensor with runs, bind the scripted expression to it and wait in Settled() before they change
 * something. The fake run bundle lets a test deliver row notices itself, and the expression's gate
 * holds a worker inside an evaluation. Together they let a test choose the moment at which a
 * deletion, an edit or the column's end meets a busy worker.
 */
#include "framework/base/CrossPlatform/DataSources/CalculatedColumnFixture.h"

#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Calculated/ZCalculationThread.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "fakes/FakeDataBundlenD.h"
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


// Opens the expression's gate from another thread a little later, so that a
// call that waits for a blocked worker can return.
class LateOpener
{
public:
    // The expression is captured by reference and has to outlive this object.
    explicit LateOpener(ScriptedCalculationExpression& expression)
        : m_thread(QThread::create([&expression] {
              // The delay gives the test's thread time to enter the call that blocks. Opening the
              // gate earlier would let the worker finish and leave the waiting untested.
              QThread::msleep(100);
              expression.OpenGate();
          }))
    {
        m_thread->start();
    }
    // Joins the thread, as a QThread must not be destroyed while it runs; at the end of its scope
    // the gate is therefore open.
    ~LateOpener() { m_thread->wait(); }

private:
    std::unique_ptr<QThread> m_thread;
};

} // namespace

// These cases raise the run bundle's notices themselves: the fake bundle.
class CalculationMeasurementTest : public CalculatedColumnTest
{
protected:
    // BundleOf relies on this: with another kind of bundle its cast would give null.
    bool ScriptsBundleNotices() const override { return true; }
    // Run `run` of the sensor under the id, with samples values 100 + i.
    static QUuid AddRun(TestMeasurementKind& sensor, int run, int samples,
                        const QUuid& id = QUuid::createUuid())
    {
        auto dataSet =
            std::make_unique<ZDataSet>(id, uint32_t(run), RunGroup, false, ZDataSet::TimeVariable,
                                       Numbers(Times(0, samples)), Numbers(Values(0, samples)), &sensor);
        // Named before the data set is moved into the sensor, after which this pointer is empty.
        dataSet->SetName(QStringLiteral("Run %1").arg(run));
        EXPECT_TRUE(sensor.AddDataSet(std::move(dataSet)));
        return id;
    }
    FakeDataBundlenD* BundleOf(const QUuid& id) const
    {
        // Null if the run has no bundle, so it also has to be called while the run still exists in
        // the column.
        return dynamic_cast<FakeDataBundlenD*>(column->GetRunBundle(id));
    }
};

// ---- outputs -------------------------------------------------------------------

TEST_F(CalculationMeasurementTest, EveryRunOfASensorGetsAnOutputUnderTheRunsId)
{
    TestMeasurementKind* sensor = AddSensor();
    // Three runs of 4, 5 and 6 samples, so that an output mixed up with another run shows in its
    // row count.
    const QList<QUuid> runs = {AddRun(*sensor, 1, 4), AddRun(*sensor, 2, 5), AddRun(*sensor, 3, 6)};
    Bind({sensor});
    ASSERT_TRUE(Settled());

    ASSERT_EQ(Outputs().size(), 3);
    for (int i = 0; i < 3; ++i) {
        ZDataSet* output = column->GetDataSet(runs[i]);
        ASSERT_NE(output, nullptr) << "run " << i + 1;
        EXPECT_EQ(output->GetDataGroup(), RunGroup);
        EXPECT_EQ(output->GetDataGroupNumber(), uint32_t(i + 1));
        EXPECT_EQ(output->GetDataCount(), uint32_t(4 + i));
        // The first sample is 100 and the expression doubles it.
        EXPECT_EQ(DependentValues(*output).front(), 200.0);
    }
    EXPECT_TRUE(column->GetDataSetsTrackRuns());
}

TEST_F(CalculationMeasurementTest, TwoTrackingInputsGiveOnlyTheRunsBothHave)
{
    TestMeasurementKind* position = AddSensor();
    TestMeasurementKind* force = AddSensor();
    const QUuid run1 = AddRun(*position, 1, 3);
    const QUuid run2 = AddRun(*position, 2, 3);
    const QUuid run3 = AddRun(*position, 3, 3);
    // Added under the ids of position's runs 2 and 3, which makes them the same runs; run 1 is
    // left without a partner.
    AddRun(*force, 2, 3, run2);
    AddRun(*force, 3, 3, run3);
    Bind({position, force});
    ASSERT_TRUE(Settled());

    EXPECT_EQ(column->GetDataSet(run1), nullptr);
    EXPECT_NE(column->GetDataSet(run2), nullptr);
    EXPECT_NE(column->GetDataSet(run3), nullptr);
    EXPECT_EQ(Outputs().size(), 2);
}

TEST_F(CalculationMeasurementTest, KeepKeepsEditedAndStoredOutputsThroughARebuild)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run1 = AddRun(*sensor, 1, 4);
    const QUuid run2 = AddRun(*sensor, 2, 4);
    Bind({sensor});
    ASSERT_TRUE(Settled());
    // The user edits run 1's output; a snapshot stores values of its own.
    QUuid edit;
    // Excluding row 0 marks it and leaves its value, so the first value can still be compared
    // below.
    ASSERT_EQ(column->GetDataSet(run1)->ExcludeRange(edit, 0, 0, false, true), ZData::DataError::NoError);
    EXPECT_EQ(column->GetCalcDataType(run1), ZCalculationMeasurement::ComputedEdited);
    const QUuid stored = column->CreateDataSetWithStorage(8, 1, QUuid(), QStringLiteral("Snapshot"), 2, false,
                                                          Numbers({1, 2}), Numbers({7, 8}), 0.0);
    ASSERT_EQ(column->GetCalcDataType(stored), ZCalculationMeasurement::Stored);

    // The new function gives -1 in every row, which tells recomputed outputs from kept ones at
    // 200.
    expression.rowFunction = [](int row, const ICalcRowSource*, CalcPoint& point) {
        point.x = ZDataValue(double(row));
        point.y = ZDataValue(-1.0);
        return 0;
    };
    // True asks to keep: the edited and the stored output are passed over, and run 2 alone is
    // computed again.
    column->RebuildCalculation(true);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(DependentValues(*column->GetDataSet(run1)).front(), 200.0)
        << "the edited output keeps its values";
    EXPECT_TRUE(column->GetDataSet(run1)->HasExcludedData());
    EXPECT_EQ(DependentValues(*column->GetDataSet(run2)).front(), -1.0)
        << "computed outputs are computed again";
    EXPECT_EQ(DependentValues(*column->GetDataSet(stored)), (std::vector<double>{7, 8}));

    // Without keep the edited output is computed too. The stored one still stays, since it matches
    // no run that could produce it.
    column->RebuildCalculation(false);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(DependentValues(*column->GetDataSet(run1)).front(), -1.0)
        << "without keep every match is recomputed";
    EXPECT_NE(column->GetDataSet(stored), nullptr);
}

TEST_F(CalculationMeasurementTest, WithNoRunWantedOnlyComputedOutputsGo)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run1 = AddRun(*sensor, 1, 4);
    const QUuid run2 = AddRun(*sensor, 2, 4);
    Bind({sensor});
    ASSERT_TRUE(Settled());
    QUuid edit;
    ASSERT_EQ(column->GetDataSet(run1)->ExcludeRange(edit, 1, 1, false, true), ZData::DataError::NoError);

    // The expression now reads a data set that does not exist: no run is wanted.
    expression.readsNamedDataSets = true;
    // A random id that no data set has, so the expression matches none of the runs.
    expression.bindings[0].dataSet = QUuid::createUuid();
    // There is no wait after this: the outputs that go are already gone when the call returns.
    column->RebuildCalculation(true);

    EXPECT_EQ(column->GetDataSet(run2), nullptr);
    ASSERT_NE(column->GetDataSet(run1), nullptr) << "an edited output is the user's work";
    // All four rows are still there, because an exclusion marks a row and does not remove it.
    EXPECT_EQ(column->GetDataSet(run1)->GetDataCount(), 4u);
    EXPECT_TRUE(column->GetDataSet(run1)->HasExcludedData());
}

// ---- saving and loading ------------------------------------------------------------

// The hidden column of a column function is made anew by its formula: it is
// left out of documents while hidden.
TEST_F(CalculationMeasurementTest, AHiddenCalculationIsNotWrittenIntoDocuments)
{
    EXPECT_TRUE(column->IsPersistent());
    column->SetHidden(true);
    EXPECT_TRUE(column->IsHidden());
    // Being persistent follows the hidden flag both ways, so showing the column again makes it
    // part of documents once more.
    EXPECT_FALSE(column->IsPersistent());
    column->SetHidden(false);
    EXPECT_TRUE(column->IsPersistent());
}

TEST_F(CalculationMeasurementTest, EachCalcDataTypeIsSavedItsOwnWay)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid computed = AddRun(*sensor, 1, 4);
    const QUuid edited = AddRun(*sensor, 2, 4);
    Bind({sensor});
    ASSERT_TRUE(Settled());
    QUuid edit;
    // The edit is what later puts a transactions element into this output's saved form.
    ASSERT_EQ(column->GetDataSet(edited)->ExcludeRange(edit, 1, 1, false, true), ZData::DataError::NoError);
    const QUuid stored = column->CreateDataSetWithStorage(9, 1, QUuid(), QStringLiteral("Scope"), 2, false,
                                                          Numbers({1, 2}), Numbers({7, 8}), 0.0);
    // Filled in by the call below; the data set made there is the one expected to be missing from
    // the saved element.
    QUuid scratch;
    column->CreateDataSet(scratch, QStringLiteral("Scratch"), 1, 2);
    ASSERT_FALSE(scratch.isNull());

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    document.appendChild(element);
    column->Save(element);

    // Maps a description of each saved form to one x per element found, so the value shows how
    // often the form occurs.
    QMap<QString, QString> forms;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.tagName() != QStringLiteral("DataSet") &&
            child.tagName() != QStringLiteral("DataSetAttributes"))
            continue;
        const QString type = child.attribute(QStringLiteral("CalcDataType"));
        // The key is the tag, a space, the type and, if there are transactions, the word edits. A
        // stored output gives "DataSet 2"; one without a type leaves nothing after the space.
        forms[child.tagName() + QLatin1Char(' ') + type +
              (child.firstChildElement(QStringLiteral("DataSetTransactions")).isNull()
                   ? QString()
                   : QStringLiteral(" edits"))] += QLatin1Char('x');
    }
    EXPECT_EQ(forms.value(QStringLiteral("DataSet 2")), QStringLiteral("x")) << "the stored snapshot, whole";
    // Two spaces, because the type between them is empty: an edited output is recognised by its
    // transactions and not by a type.
    EXPECT_EQ(forms.value(QStringLiteral("DataSetAttributes  edits")), QStringLiteral("x"));
    EXPECT_EQ(forms.value(QStringLiteral("DataSetAttributes ")), QStringLiteral("x"))
        << "computed: attributes only";
    // Stored, edited and computed make three; the scratch data set would add a fourth form or a
    // second x.
    EXPECT_EQ(forms.size(), 3) << "the never-saved data set is left out";
    EXPECT_FALSE(computed.isNull());
    EXPECT_FALSE(stored.isNull());
}

TEST_F(CalculationMeasurementTest, AWholeDataSetWithoutItsTypeLoadsAsStored)
{
    const QUuid stored = column->CreateDataSetWithStorage(8, 1, QUuid(), QStringLiteral("FFT"), 2, false,
                                                          Numbers({1, 2, 3}), Numbers({4, 5, 6}), 0.0);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    document.appendChild(element);
    column->Save(element);
    // The whole form is needed for this case, since it is the one that carries values.
    QDomElement whole = element.firstChildElement(QStringLiteral("DataSet"));
    ASSERT_FALSE(whole.isNull());
    // From here the element no longer says what the output was, and the loader has to decide.
    whole.removeAttribute(QStringLiteral("CalcDataType"));
    // Taken while the column still holds its samples; after the reset below there would be nothing
    // left to pack.
    const QMap<QString, QByteArray> files = PackDataFiles();
    column.reset(); // its sample files go with it; the document brings them back
    UnpackDataFiles(files);

    ZCalculationMeasurement loaded;
    loaded.Load(element);
    ASSERT_NE(loaded.GetDataSet(stored), nullptr);
    EXPECT_EQ(loaded.GetCalcDataType(stored), ZCalculationMeasurement::Stored);
    EXPECT_EQ(DependentValues(*loaded.GetDataSet(stored)), (std::vector<double>{4, 5, 6}));

    // and it is saved whole again, values included
    QDomElement again = document.createElement(QStringLiteral("DataSource"));
    // Saving after loading shows that the type chosen by the loader holds: an output taken for
    // computed would be written as attributes alone and lose its values.
    loaded.Save(again);
    EXPECT_FALSE(again.firstChildElement(QStringLiteral("DataSet")).isNull());
}

TEST_F(CalculationMeasurementTest, LoadedEditsWaitUntilTheirDataSetIsLongEnough)
{
    // An output edited at its row 99, saved with its edits.
    TestMeasurementKind* sensor = AddSensor();
    // 100 samples give rows 0..99, so the edit at row 99 needs the very last one.
    const QUuid run = AddRun(*sensor, 1, 100);
    Bind({sensor});
    ASSERT_TRUE(Settled());
    QUuid edit;
    ASSERT_EQ(column->GetDataSet(run)->ExcludeRange(edit, 99, 99, false, true), ZData::DataError::NoError);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    document.appendChild(element);
    column->Save(element);

    ZCalculationMeasurement loaded;
    // The loaded column has no expression, so its rows come from the writes below and the test
    // decides when each arrives.
    loaded.Load(element);
    ZDataSet* dataSet = loaded.GetDataSet(run);
    ASSERT_NE(dataSet, nullptr);
    EXPECT_EQ(dataSet->GetDataCount(), 0u) << "a computed data set comes back empty";
    // The edit at row 99 cannot be applied to an empty data set and is held back.
    ASSERT_TRUE(loaded.HasPendingEdits());

    QVector<ZDataValue> x, y;
    // Rows 0..98, one short of what the edit needs.
    for (int i = 0; i < 99; ++i) {
        x.append(ZDataValue(double(i)));
        y.append(ZDataValue(1.0));
    }
    ASSERT_EQ(dataSet->WriteBlock(0, x, y, true, true), ZData::DataError::NoError);
    // The column is told of the written rows by hand. False means that no edits were replayed: 99
    // rows end at row 98.
    EXPECT_FALSE(loaded.OnCalculatedRowsApplied(dataSet, 0, 98));
    EXPECT_FALSE(dataSet->HasExcludedData()) << "replayed into 99 rows";

    // The hundredth row, number 99, is the one the edit refers to.
    ASSERT_EQ(dataSet->WriteBlock(99, {ZDataValue(99.0)}, {ZDataValue(1.0)}, true, true),
              ZData::DataError::NoError);
    // Now the edits fit and are replayed, which the result reports; nothing stays pending.
    EXPECT_TRUE(loaded.OnCalculatedRowsApplied(dataSet, 99, 99));
    EXPECT_TRUE(dataSet->HasExcludedData());
    EXPECT_FALSE(loaded.HasPendingEdits());
}

// ---- new rows -------------------------------------------------------------------------

TEST_F(CalculationMeasurementTest, ALookBackRecomputesTheRowsBeforeAnAppend)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run = AddRun(*sensor, 1, 13);
    std::vector<int> evaluated;
    // The row function runs on the worker and the checks on the test's thread, so the list of rows
    // is guarded.
    QMutex rowsMutex;
    // A copy of the default function, taken before it is replaced, so that the recording version
    // can still compute real values.
    const ScriptedCalculationExpression::RowFunction doubled = expression.rowFunction;
    expression.rowFunction = [&](int row, const ICalcRowSource* rows, CalcPoint& point) {
        QMutexLocker lock(&rowsMutex);
        evaluated.push_back(row);
        return doubled(row, rows, point);
    };
    struct Case
    {
        int lookBack;
        std::vector<int> rows;
    };
    // Rows 10..12 arrive. With a look-back of 3 the rows from 10 - 3 = 7 are computed again as
    // well; with 0 the new rows are enough.
    for (const Case& c : {Case{3, {7, 8, 9, 10, 11, 12}}, Case{0, {10, 11, 12}}}) {
        expression.lookBack = c.lookBack;
        Bind({sensor});
        expression.bindings.clear();
        ASSERT_TRUE(Settled());
        ZDataSet* output = column->GetDataSet(run);
        // The output holds 10 rows when rows 10..12 arrive.
        ASSERT_EQ(output->_DeleteDataRange(*std::make_unique<QUuid>(), 10, 12, false, true, true),
                  ZData::DataError::NoError);
        ASSERT_EQ(output->GetDataCount(), 10u);
        {
            QMutexLocker lock(&rowsMutex);
            // Bind computed all 13 rows; forgetting them leaves just what the notice below causes.
            evaluated.clear();
        }
        // The sensor already holds these rows. The notice is what makes the column compute them
        // into the shortened output.
        BundleOf(run)->DeliverRows(10, 12, ZData::ZBundleDataChangedEventArgs::RowsAppended);
        ASSERT_TRUE(Settled());
        QMutexLocker lock(&rowsMutex);
        // The order counts: the look-back rows are computed before the appended ones.
        EXPECT_EQ(evaluated, c.rows) << "look-back " << c.lookBack;
        EXPECT_EQ(output->GetDataCount(), 13u);
    }
}

TEST_F(CalculationMeasurementTest, ABurstOfOneRowAppendsBecomesOneJob)
{
    TestMeasurementKind* sensor = AddSensor();
    // Rows 0..10000: the first occupies the worker and the other 10000 form the burst.
    const QUuid run = AddRun(*sensor, 1, 10001);
    Bind({sensor});
    ASSERT_TRUE(Settled());
    ZCalculationThread* thread = column->GetRunThread(run);
    ASSERT_NE(thread, nullptr);

    // Closed before the first notice, so the worker is caught in row 0 and cannot take further
    // jobs.
    expression.CloseGate();
    BundleOf(run)->DeliverRows(0, 0, ZData::ZBundleDataChangedEventArgs::RowsAppended);
    // Without this wait row 0 might still be in the queue and blur the count of pending jobs.
    expression.WaitForEvaluation();
    for (uint32_t row = 1; row <= 10000; ++row)
        BundleOf(run)->DeliverRows(row, row, ZData::ZBundleDataChangedEventArgs::RowsAppended);
    // Each append follows directly on the one before, so the waiting job grows to 1..10000 and no
    // second one is added.
    EXPECT_EQ(thread->GetPendingJobCount(), 1);
    // The worker still waits at the gate; Settled() could not succeed with it closed.
    expression.OpenGate();
    ASSERT_TRUE(Settled());
    // The merged job has lost no rows.
    EXPECT_EQ(column->GetDataSet(run)->GetDataCount(), 10001u);
}

TEST_F(CalculationMeasurementTest, ANoticeToIgnoreOrOneDuringTeardownQueuesNothing)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run = AddRun(*sensor, 1, 5);
    Bind({sensor});
    ASSERT_TRUE(Settled());
    const int before = expression.evaluations.load();
    // The last argument marks the notice as one to ignore; apart from it this is an ordinary
    // append.
    BundleOf(run)->DeliverRows(0, 4, ZData::ZBundleDataChangedEventArgs::RowsAppended, 0, true);
    // There is no event to wait for when nothing should happen, so a short spin gives a wrongly
    // queued job time to run.
    SpinEventLoop(30);
    EXPECT_EQ(expression.evaluations.load(), before);
    // Fetched before the teardown begins, so the notice goes straight to the bundle without asking
    // the column for it then.
    ZData::IDataBundlenD* bundle = column->GetRunBundle(run);
    column->BeginTeardown();
    static_cast<FakeDataBundlenD*>(bundle)->DeliverRows(0, 4,
                                                        ZData::ZBundleDataChangedEventArgs::RowsAppended);
    SpinEventLoop(30);
    EXPECT_EQ(expression.evaluations.load(), before);
}

// ---- changes under a busy worker ---------------------------------------------------------------

TEST_F(CalculationMeasurementTest, AnInputRunDeletedMidRunTakesItsOutputAfterTheWorkerLeft)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run1 = AddRun(*sensor, 1, 50);
    const QUuid run2 = AddRun(*sensor, 2, 50);
    Bind({sensor});
    ASSERT_TRUE(Settled());

    expression.CloseGate();
    BundleOf(run1)->DeliverRows(0, 49, ZData::ZBundleDataChangedEventArgs::ValuesReplaced);
    // Makes sure the worker is inside an evaluation when the run is deleted, and not merely about
    // to start.
    expression.WaitForEvaluation();
    {
        // Started before the deletion: the deletion waits for the worker, the worker waits at the
        // gate, and this thread could no longer open it.
        LateOpener opener(expression);
        sensor->DeleteDataSet(run1, false);
    }
    // No wait in between: output and bundle are gone once the deletion has returned.
    EXPECT_EQ(column->GetDataSet(run1), nullptr);
    EXPECT_EQ(column->GetRunBundle(run1), nullptr);
    // Taking down one run's worker must leave the other run's output in place.
    EXPECT_NE(column->GetDataSet(run2), nullptr);
    ASSERT_TRUE(Settled());
}

TEST_F(CalculationMeasurementTest, DestroyingAColumnWithABusyWorkerWaitsForIt)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run = AddRun(*sensor, 1, 50);
    Bind({sensor});
    ASSERT_TRUE(Settled());
    expression.CloseGate();
    BundleOf(run)->DeliverRows(0, 49, ZData::ZBundleDataChangedEventArgs::ValuesReplaced);
    expression.WaitForEvaluation();
    {
        LateOpener opener(expression);
        // Returns after the worker has left its evaluation. Otherwise the worker would go on using
        // a column that no longer exists.
        column.reset();
    }
    // Delivers what was still queued for this thread; the case passes if none of it touches the
    // destroyed column.
    SpinEventLoop(30);
}

TEST_F(CalculationMeasurementTest, AnExpressionEditDuringARunRecomputesWithTheNewExpression)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run = AddRun(*sensor, 1, 200);
    Bind({sensor});
    ASSERT_TRUE(Settled());
    expression.CloseGate();
    BundleOf(run)->DeliverRows(0, 199, ZData::ZBundleDataChangedEventArgs::ValuesReplaced);
    expression.WaitForEvaluation();
    {
        LateOpener opener(expression);
        // The notice comes while the worker is held in an evaluation, so the opener has to be
        // running before it.
        expression.Change(ZExpressionChangedEventArgs::OptionsChanged, true);
    }
    // The edit changed what a row gives; every row follows it.
    expression.rowFunction = [](int row, const ICalcRowSource*, CalcPoint& point) {
        point.x = ZDataValue(double(row));
        point.y = ZDataValue(5.0);
        return 0;
    };
    // The first notice came before the function was exchanged; this one makes the column compute
    // with the new function.
    expression.Change(ZExpressionChangedEventArgs::OptionsChanged, true);
    ASSERT_TRUE(Settled());
    const std::vector<double> values = DependentValues(*column->GetDataSet(run));
    ASSERT_EQ(values.size(), 200u);
    // A single 200 or other doubled value left from the earlier computation would fail this.
    EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](double v) { return v == 5.0; }));
}

TEST_F(CalculationMeasurementTest, TheCalculatorsNoticesReachTheOutputs)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run = AddRun(*sensor, 1, 4);
    Bind({sensor});
    ASSERT_TRUE(Settled());
    ASSERT_EQ(DependentValues(*column->GetDataSet(run)).front(), 200.0);

    // A notice with another expression: the column takes it up and computes with it.
    ScriptedCalculationExpression tripled;
    // It reads the same inputs, so the same run is wanted and its output can be found under the
    // same id.
    tripled.bindings = expression.bindings;
    tripled.rowFunction = [](int row, const ICalcRowSource* rows, CalcPoint& point) {
        ZDataValue value;
        // A row that cannot be read returns a status other than 0 and sets no point.
        if (!rows || rows->GetValue(0, row, value) != 0)
            return 1;
        point.x = ZDataValue(double(row));
        point.y = ZDataValue(3.0 * value.ToDouble());
        return 0;
    };
    column->NotifyExpressionChanged(&tripled);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(column->GetExpression(), &tripled);
    // The old expression has dropped the column from its jobs, so its later changes no longer
    // reach it.
    EXPECT_TRUE(expression.evaluationJobs.isEmpty());
    ASSERT_NE(column->GetDataSet(run), nullptr);
    // 3 * 100 where the first expression gave 2 * 100.
    EXPECT_EQ(DependentValues(*column->GetDataSet(run)).front(), 300.0);

    // Without a valid result the column shows nothing.
    column->SetResultValid(false);
    EXPECT_TRUE(Outputs().isEmpty());
    // The second expression is a local and ends with this test, while the column belongs to the
    // fixture; it has to be released before that.
    column->SetExpression(nullptr, false, false);
}

TEST_F(CalculationMeasurementTest, RecordingOnAColumnThatDoesNotFollowRunsChangesNothing)
{
    TestMeasurementKind* sensor = AddSensor();
    AddRun(*sensor, 1, 5);
    // A model column over one input does not follow runs.
    expression.rangeForm = expression.rangeFlag10 = true;
    Bind({sensor});
    ASSERT_FALSE(column->GetDataSetsTrackRuns());
    // Compared after the attempt, so the check holds whatever outputs the model column has.
    const QList<QUuid> before = Outputs();
    // 0 reports that no recording was begun, and the recording state confirms it.
    EXPECT_EQ(column->BeginRecording(QUuid::createUuid(), RunGroup, 2, 1, 0.0, false, 0.0, true), 0);
    EXPECT_EQ(column->GetRecordingState(), 0);
    EXPECT_EQ(Outputs(), before);
}

TEST_F(CalculationMeasurementTest, TheRepositoryMakesCalculatedColumnsOnceRegistered)
{
    ZCalculationMeasurement::Register();
    std::unique_ptr<ZData::IDataSource> made = Repository().CreateCalculation(QStringLiteral("Score"));
    // Unregistered before the first check that can end the test, so a failure does not leave the
    // type registered for later cases.
    ZDataSourceFactory::Unregister(ZCalculationMeasurement::Type);
    auto* calculated = dynamic_cast<ZCalculationMeasurement*>(made.get());
    ASSERT_NE(calculated, nullptr);
    EXPECT_EQ(calculated->GetDataSourceType(), 1007);
    // The repository's way of making a column also sets its number format, here two fixed
    // decimals.
    EXPECT_EQ(calculated->GetNumberFormatter().GetFixedDecimals(), 2);
}

// Found by fuzzing: a column read while no repository runs (a document's
// column examined on its own) must not reach for the missing repository's
// caches.
TEST(CalculationMeasurementWithoutRepository, SkipsComputedRecordsInsteadOfCrashing)
{
    // No fixture is used here, so no repository should exist; one left behind by another test
    // would make this case meaningless.
    ASSERT_EQ(ZDataRepository::Instance(), nullptr);
    QDomDocument document;
    // The record has attributes and an empty list of edits but no values, which is the form of a
    // computed output.
    ASSERT_TRUE(document.setContent(QByteArrayLiteral(
        "<DataSource DataMeasSourceType=\"1007\" DataGroup=\"1\" MeasurementIndVarType=\"1\">"
        "<DataSetAttributes DataSetID=\"{2a000000-0000-4000-8000-000000000003}\" DataGroup=\"1\""
        " DataGroupNumber=\"3\" Name=\"Run 3\"><DataSetTransactions/></DataSetAttributes>"
        "</DataSource>")));
    ZCalculationMeasurement column;
    column.Load(document.documentElement());
    // The record is left out altogether. With a repository running, such a record loads as an
    // empty data set that waits for its rows.
    EXPECT_TRUE(column.ListDataSetIDs(ZData::IDataMeasurement::AllDataSets).isEmpty());
}
