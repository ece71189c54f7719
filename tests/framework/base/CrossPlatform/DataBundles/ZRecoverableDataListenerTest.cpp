// An input whose data set or unit changed in a way that can be undone comes
// back as it was when the change is undone, through the bundle's listeners.
#include "DataBundles/ZRecoverableDataListener.h"
#include "BundleFixture.h"
#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataBundles/ZDataBundle1D.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataBundles/ZDataBundlenD.h"
#include "DataBundles/ZInputDataSourceTypeChangingEventArgs.h"
#include "DataSources/UserColumns/ZUserEnteredDataMeasurement.h"
#include "DataStore/Contracts/ZDataSourceTypeChangingArgs.h"
#include "DataStore/Contracts/ZUnitChangedEventArgs.h"

#include <gtest/gtest.h>

namespace {

// The input events a recovery raises, as short lines.
class RecoveryLog : public ZEventHandlerHost
{
public:
    explicit RecoveryLog(ZData::IDataBundle& bundle)
    {
        // Both handlers append to one list, so the log also shows the order in which deletions and
        // restorations arrive.
        bundle.InputDataSetDeleted.AddHandler(MakeDelegate(this, &RecoveryLog::OnDeleted));
        bundle.InputDataSetRestored.AddHandler(MakeDelegate(this, &RecoveryLog::OnRestored));
    }
    void OnDeleted(ZData::IDataBundle&, ZData::ZInputDataSetDeletedEventArgs& args)
    {
        // The flag prints as 1 or 0: "deleted 0 1" is input 0 losing a data set that can still
        // come back, "deleted 0 0" a final loss.
        lines.append(QStringLiteral("deleted %1 %2").arg(args.GetInputIndex()).arg(args.IsRecoverable()));
    }
    void OnRestored(ZData::IDataBundle&, ZData::ZInputDataSetChangedEventArgs& args)
    {
        lines.append(QStringLiteral("restored %1").arg(args.GetInputIndex()));
    }
    QStringList lines;
};

// The type changes a bundle raises, as "input old>new": the sources by the
// names the test gives them.
class TypeChangeLog : public ZEventHandlerHost
{
public:
    TypeChangeLog(ZData::IDataBundle& bundle, QHash<ZData::IDataSource*, QString> names)
        : m_names(std::move(names))
    {
        bundle.InputDataSourceTypeChanging.AddHandler(MakeDelegate(this, &TypeChangeLog::OnChanging));
    }
    void OnChanging(ZData::IDataBundle&, ZData::ZInputDataSourceTypeChangingEventArgs& args)
    {
        lines.append(QStringLiteral("%1 %2>%3")
                         .arg(args.GetInputIndex())
                         .arg(m_names.value(args.GetOldSource(), QStringLiteral("?")))
                         .arg(m_names.value(args.GetNewSource(), QStringLiteral("?"))));
        // Kept in step with lines: entry i of both id lists belongs to line i. Clear therefore
        // empties the three together.
        newIds.append(args.GetNewDataSetId());
        oldIds.append(args.GetOldDataSetId());
    }
    void Clear()
    {
        lines.clear();
        newIds.clear();
        oldIds.clear();
    }
    QStringList lines;
    QList<QUuid> newIds;
    QList<QUuid> oldIds;

private:
    QHash<ZData::IDataSource*, QString> m_names;
};

} // namespace

// Fixture for inputs bound through a repository token. The tests change the source behind the
// bundle and read the result from the bundle's events, its binding and its count of waiting
// listeners, which returns to 0 once nothing is left to undo.
class RecoverableInputTest : public BundleTest
{
protected:
    ZDataBundlenD& MakeBundle(TestMeasurementKind* sensor, const QUuid& run)
    {
        bundle = std::make_unique<ZDataBundlenD>(nullptr);
        bundle->AddInput(repository->MakeToken(sensor->GetEUID(), run));
        return *bundle;
    }
    void TearDown() override
    {
        // The bundle goes before the base fixture is torn down, while the sources its inputs read
        // are still set up.
        bundle.reset();
        BundleTest::TearDown();
    }
    std::unique_ptr<ZDataBundlenD> bundle;
};

TEST_F(RecoverableInputTest, AnUndoneDeletionRebindsTheInputAsItWasAndAFinalOneIsReported)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 10);
    MakeBundle(sensor, run);
    ZDataInput* input = bundle->GetDataInput(0);
    // The qualified name calls the base class version directly, whatever ZDataBundlenD declares
    // under the same name. Unit 7 is one of the two settings that must survive the deletion.
    bundle->ZDataBundle::SetInputUnit(0, ZData::UnitType(7));
    // A copy: the changes below reach the input only through SetNumberFormatter.
    ZNumberFormatter formatter = input->GetNumberFormatter();
    formatter.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    formatter.SetFixedDecimals(5);
    input->SetNumberFormatter(formatter, false);
    RecoveryLog log(*bundle);

    // With true the deletion can be undone, so the input loses its data set but a listener stays
    // behind, waiting for the run to return.
    sensor->DeleteDataSet(run, true);
    EXPECT_EQ(input->GetDataSet(), nullptr);
    EXPECT_EQ(bundle->GetRecoverableListenerCount(), 1);
    sensor->UndeleteDataSet(run);
    // The whole list is compared, so a repeated or additional deletion or restoration fails too.
    EXPECT_EQ(log.lines, (QStringList{QStringLiteral("deleted 0 1"), QStringLiteral("restored 0")}));
    ASSERT_NE(input->GetDataSet(), nullptr);
    EXPECT_EQ(input->GetDataSet()->GetDataSetID(), run);
    ASSERT_NE(input->GetUnitConverter(), nullptr);
    EXPECT_EQ(int(input->GetUnitConverter()->GetConverterUnit()), 7) << "with its adapters";
    EXPECT_EQ(input->GetNumberFormatter().GetFixedDecimals(), 5) << "and its number format";
    EXPECT_EQ(bundle->GetRecoverableListenerCount(), 0);

    // Deleted again, then for good: the final loss is told and the listener goes.
    log.lines.clear();
    // The first call leaves a listener waiting. The second deletes the same run for good, which
    // that listener must pass on as "deleted 0 0" before it goes, although the input has no data
    // set by then.
    sensor->DeleteDataSet(run, true);
    sensor->DeleteDataSet(run, false);
    EXPECT_EQ(log.lines, (QStringList{QStringLiteral("deleted 0 1"), QStringLiteral("deleted 0 0")}));
    EXPECT_EQ(bundle->GetRecoverableListenerCount(), 0);
}

// Nothing can come back, so nothing may wait for it: the count stays 0 straight after the
// deletion.
TEST_F(RecoverableInputTest, ADeletionThatCannotBeUndoneLeavesNoListener)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 10);
    MakeBundle(sensor, run);
    sensor->DeleteDataSet(run, false);
    EXPECT_EQ(bundle->GetRecoverableListenerCount(), 0);
}

// Each recorded change remembers the unit shown when it came, and undoing takes them back last
// first.
TEST_F(RecoverableInputTest, UndoneUnitChangesRestoreTheShownUnitsInReverseOrder)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 10);
    MakeBundle(sensor, run);
    // Asks the input for its converter on each call, so it does not hold on to one that a unit
    // change may have replaced.
    const auto shown = [&] { return int(bundle->GetDataInput(0)->GetUnitConverter()->GetConverterUnit()); };
    // Raises the event on the sensor directly, without changing the sensor itself. The last
    // argument is 0 for a new change and 1 for an undo.
    const auto change = [&](int from, int to, int undo) {
        ZData::ZUnitChangedEventArgs args{ZData::UnitType(from), ZData::UnitType(to), undo};
        sensor->UnitChanged.Raise(*sensor, args);
    };
    // Shown unit 11 belongs to the change from 1 to 2, shown unit 12 to the change from 2 to 3.
    // Unit 13 is set after both, so no listener holds it.
    bundle->ZDataBundle::SetInputUnit(0, ZData::UnitType(11));
    change(1, 2, 0);
    bundle->ZDataBundle::SetInputUnit(0, ZData::UnitType(12));
    change(2, 3, 0);
    bundle->ZDataBundle::SetInputUnit(0, ZData::UnitType(13));
    EXPECT_EQ(bundle->GetRecoverableListenerCount(), 2);

    // Undoes the later change: the shown unit falls from 13 back to 12 and the base unit to 2. The
    // next undo gives 11 and uses up the last listener.
    change(3, 2, 1);
    EXPECT_EQ(shown(), 12);
    EXPECT_EQ(int(bundle->GetDataInput(0)->GetUnitConverter()->GetBaseUnit()), 2);
    change(2, 1, 1);
    EXPECT_EQ(shown(), 11);
    EXPECT_EQ(bundle->GetRecoverableListenerCount(), 0);
    // A listener that is done hears no later undo: the shown unit stays.
    BundleEventLog log(*bundle);
    // Flagged as an undo but with no listener left to answer it, so the shown unit must stay at 11
    // and no unit event may be logged.
    change(1, 4, 1);
    EXPECT_EQ(shown(), 11);
    EXPECT_TRUE(log.lines.filter(QStringLiteral("unit")).isEmpty())
        << log.lines.join(QLatin1Char(';')).toStdString();
}

// Three kinds of bundle read the same column, and a chain of two replacements is undone one step
// at a time. The events, the bindings and the listener counts must agree in all three after each
// step.
TEST_F(RecoverableInputTest, EveryBundleFollowsATypeChangeAndUndoesItStepByStep)
{
    TestMeasurementKind* numbers = AddMeasurement();
    TestMeasurementKind* text = AddMeasurement(1001);
    TestMeasurementKind* again = AddMeasurement(1007);
    // The runs have 10, 4 and 6 samples, so the value count at the end tells which one the meter
    // reads.
    const QUuid numbersRun = AddRun(numbers, 1, 10);
    const QUuid textRun = AddRun(text, 1, 4);
    const QUuid againRun = AddRun(again, 1, 6);
    const QHash<ZData::IDataSource*, QString> names{{numbers, "numbers"}, {text, "text"}, {again, "again"}};
    MakeBundle(numbers, numbersRun);
    bundle->ZDataBundle::SetInputUnit(0, ZData::UnitType(7));
    ZDataBundle1D meter(nullptr);
    meter.SetInputToken(0, repository->MakeToken(numbers->GetEUID(), numbersRun));
    // A graph shows the column against the index of its rows.
    ZDataBundle2D graph(nullptr);
    graph.SetAlignmentMode(1);
    // The column sits at input 1 here, not 0, which is why the graph's expected lines differ in
    // their first character.
    graph.SetInputSource(1, numbers, numbersRun, true, false, false, false);
    TypeChangeLog log(*bundle, names);
    TypeChangeLog meterLog(meter, names);
    TypeChangeLog graphLog(graph, names);
    // The event is raised on the source being replaced; the token in its arguments names the
    // replacement and the run to bind there.
    const auto change = [&](TestMeasurementKind* from, TestMeasurementKind* to, const QUuid& run, bool undo) {
        ZData::ZDataSourceTypeChangingArgs args(repository->MakeToken(to->GetEUID(), run),
                                                to->GetDataSourceType(), undo);
        from->DataSourceTypeChanging.Raise(*from, args);
    };

    // One raised event and what must follow. A null line means no bundle may report a change, and
    // oldId is then not looked at. The listener count is the one after the step: 1 and 2 as
    // replacements pile up, then 1 and 0 as they are undone.
    struct Step
    {
        TestMeasurementKind* from;
        TestMeasurementKind* to;
        QUuid run;
        bool undo;
        const char* line;
        QUuid oldId;
        int listeners;
    } steps[] = {
        {numbers, text, textRun, false, "0 numbers>text", numbersRun, 1},
        {text, again, againRun, false, "0 text>again", textRun, 2},
        // An undo heard by the column that is not watched changes nothing.
        {numbers, text, textRun, true, nullptr, QUuid(), 2},
        {again, text, textRun, true, "0 again>text", againRun, 1},
        {text, numbers, numbersRun, true, "0 text>numbers", textRun, 0},
    };
    for (const Step& step : steps) {
        log.Clear();
        // Only the lines of these two logs are compared, so their id lists are left to grow. The
        // ids are checked on the first bundle's log, which is cleared whole.
        meterLog.lines.clear();
        graphLog.lines.clear();
        change(step.from, step.to, step.run, step.undo);
        // A step without a line expects an empty list, so a stray event is caught as well.
        const QStringList expected = step.line ? QStringList{QString::fromLatin1(step.line)} : QStringList{};
        EXPECT_EQ(log.lines, expected) << step.line;
        EXPECT_EQ(meterLog.lines, expected) << "the meter follows too: " << step.line;
        QStringList graphExpected;
        // Swaps the leading input index: "0 numbers>text" becomes "1 numbers>text".
        if (step.line)
            graphExpected << QString::fromLatin1(step.line).replace(0, 1, QStringLiteral("1"));
        EXPECT_EQ(graphLog.lines, graphExpected) << "and the graph: " << step.line;
        // The ignored undo names no new binding to compare. The listener counts below are checked
        // for it all the same.
        if (step.line) {
            EXPECT_EQ(bundle->GetInputDataSource(0), static_cast<ZData::IDataSource*>(step.to)) << step.line;
            EXPECT_EQ(meter.GetInputDataSource(0), static_cast<ZData::IDataSource*>(step.to)) << step.line;
            EXPECT_EQ(graph.GetInputDataSource(1), static_cast<ZData::IDataSource*>(step.to)) << step.line;
            EXPECT_EQ(BoundDataSet(*bundle, 0), step.run) << step.line;
            EXPECT_EQ(log.newIds.value(0), step.run) << step.line;
            EXPECT_EQ(log.oldIds.value(0), step.oldId) << step.line;
        }
        EXPECT_EQ(bundle->GetRecoverableListenerCount(), step.listeners) << step.line;
        EXPECT_EQ(meter.GetRecoverableListenerCount(), step.listeners) << step.line;
        EXPECT_EQ(graph.GetRecoverableListenerCount(), step.listeners) << step.line;
    }
    ASSERT_NE(bundle->GetDataInput(0)->GetUnitConverter(), nullptr);
    // Unit 7 was set before the first replacement and must return after the last undo, two sources
    // later.
    EXPECT_EQ(int(bundle->GetDataInput(0)->GetUnitConverter()->GetConverterUnit()), 7)
        << "the input comes back with its adapters";
    // Ten values: the meter reads the numbers run again, not the text run of 4 or the other of 6.
    EXPECT_EQ(meter.GetValueCount(), 10u);
}

// The token carries a fresh id that no source in the repository has. The replacement cannot be
// found, so the input keeps its source, no event is raised and no listener is left waiting.
TEST_F(RecoverableInputTest, AReplacementNamingAnUnknownColumnLeavesTheInputAlone)
{
    TestMeasurementKind* numbers = AddMeasurement();
    const QUuid run = AddRun(numbers, 1, 10);
    MakeBundle(numbers, run);
    TypeChangeLog log(*bundle, {});
    ZData::ZDataSourceTypeChangingArgs args(ZDataToken(QUuid::createUuid(), QUuid(), 0, -1), 1001, false);
    numbers->DataSourceTypeChanging.Raise(*numbers, args);
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(bundle->GetInputDataSource(0), static_cast<ZData::IDataSource*>(numbers));
    EXPECT_EQ(bundle->GetRecoverableListenerCount(), 0);
}

// A typed-in column that turns from text to numbers when its text entry is
// deleted, and back when the deletion is undone from the bundle's deletion
// stack: every bundle reading it tells its unit converter, which decides
// whether typed texts are read back as numbers.
TEST_F(RecoverableInputTest, ATypedColumnTurningTextOrNumbersReachesEveryBundleAndItsUndo)
{
    auto owned = ZUserEnteredDataMeasurement::ForStorageType(QUuid::createUuid(), 0, 2, false, true);
    // Taken before the move below empties owned; the test goes on using the column after handing
    // it to the repository.
    ZUserEnteredDataMeasurement* column = owned.get();
    repository->AddDataSource(std::move(owned));
    QUuid run;
    column->AddDataSet(run, QString());
    // One entry that is no number, "abc", is enough to make the whole column count as text.
    for (const char* typed : {"1", "abc", "3"})
        ASSERT_EQ(
            column->GetDataEdit(run)->AppendData(ZDataValue(0.0), ZStringValue(QString::fromLatin1(typed))),
            ZData::DataError::NoError);
    ASSERT_EQ(column->GetSourceState(), ZData::IUserEnteredDataColumn::TextData);

    bundle = std::make_unique<ZDataBundlenD>(nullptr);
    ASSERT_EQ(bundle->AddInput(repository->MakeToken(column->GetEUID(), run)), 0);
    ZDataBundle1D meter(nullptr);
    meter.SetInputToken(0, repository->MakeToken(column->GetEUID(), run));
    // Reads both bundles at once: 1 is expected while the column holds numbers, 2 while it holds
    // text. Neither converter is checked for null here, so the meter's is asserted first.
    const auto kinds = [&] {
        return std::make_pair(bundle->GetDataInput(0)->GetUnitConverter()->GetTextKind(),
                              meter.GetDataInput(0)->GetUnitConverter()->GetTextKind());
    };
    ASSERT_NE(meter.GetDataInput(0)->GetUnitConverter(), nullptr);

    // Removes index 1, the "abc", and leaves "1" and "3", so the column turns to numbers. The
    // deletion goes through one bundle only, yet the meter's converter must change with it.
    ASSERT_EQ(bundle->DeleteRanges({{0, 1, 1, false}}), ZData::DataError::NoError);
    EXPECT_EQ(column->GetSourceState(), ZData::IUserEnteredDataColumn::NumberData);
    EXPECT_EQ(kinds(), std::make_pair(1, 1));

    // Asked of the bundle that made the deletion. With "abc" back the column is text again, and
    // both converters must return to 2.
    ASSERT_EQ(bundle->UndoDeleteRanges(), ZData::DataError::NoError);
    EXPECT_EQ(column->GetSourceState(), ZData::IUserEnteredDataColumn::TextData);
    EXPECT_EQ(kinds(), std::make_pair(2, 2));
}
