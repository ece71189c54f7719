#include "BundleFixture.h"

#include "DataBundles/ZDataBundle1D.h"
#include "DataBundles/ZDataBundlenD.h"
#include "DataSources/Bases/ZDataAssociation.h"
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Independent/ZIndexMeasurement.h"
#include "DataStore/Contracts/ZExpressionChangedEventArgs.h"
#include "DataStore/Contracts/ZIndependentVariableTypeChangedEventArgs.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "fakes/ScriptedCalculationExpression.h"
#include "framework/base/CrossPlatform/DataSources/SensorTimeFixture.h"
#include "support/WaitUntil.h"

#include <QThread>

#include <QSet>

namespace {

ZDataToken SourceRunToken(ZData::IDataSource& source, const QUuid& run)
{
    return ZDataToken(source.GetEUID(), run, source.GetDataSourceType(), -1);
}

// The sources and data sets an independent column serves, as "source/run"
// pairs of the names the test gives.
QStringList Served(ZData::IDataSource* column, const QMap<QUuid, QString>& names)
{
    // The list is sorted because the order of the associations does not matter here. Duplicates
    // stay, so two inputs on one run give two equal entries. A source without a name shows as "?",
    // a data set without one as "all", and a column of another type gives a text that no
    // expectation matches.
    QStringList served;
    auto* time = dynamic_cast<ZIndependentMeasurement*>(column);
    if (!time)
        return {QStringLiteral("not a time column")};
    for (int i = 0; i < time->GetAssociationCount(); ++i) {
        ZDataAssociation* association = time->GetAssociationAt(i);
        const QUuid source = association->GetSource() ? association->GetSource()->GetEUID() : QUuid();
        served.append(names.value(source, QStringLiteral("?")) + QLatin1Char('/') +
                      names.value(association->GetDataSetId(), QStringLiteral("all")));
    }
    served.sort();
    return served;
}

// Gives a null id where the input has no data set, so an unbound input fails a comparison instead
// of crashing the test.
QUuid BoundDataSet(const ZDataBundle& bundle, int input)
{
    ZData::IDataInfo* dataSet = bundle.GetDataInput(input)->GetDataSet();
    return dataSet ? dataSet->GetDataSetID() : QUuid();
}

std::vector<double> Values(ZDataBundle& bundle, int input)
{
    std::vector<double> values;
    for (uint32_t i = 0; i < bundle.GetInputValueCount(input); ++i) {
        ZDataValue value;
        bundle.ReadInputValueAt(input, i, value);
        values.push_back(value.ToDouble());
    }
    return values;
}

} // namespace

// The repository with real time, index and wavelength columns (the bundle's
// own columns are made by it) and time-stamped columns of the test's.
class GenericSourceTest : public SensorTimeTest
{
protected:
    // The index kind is registered before the base set-up and unregistered after the base
    // tear-down, so it is known while the base fixture builds and destroys its objects.
    void SetUp() override
    {
        ZIndexMeasurement::Register();
        SensorTimeTest::SetUp();
    }
    void TearDown() override
    {
        SensorTimeTest::TearDown();
        ZDataSourceFactory::Unregister(ZIndexMeasurement::SourceType);
    }
    // A time-stamped column with one run of the given stamps; named for Served.
    StampSource* AddColumn(const QString& name, const QUuid& run, const std::vector<double>& stamps)
    {
        // The column has to be entered in names, or Served would show it as "?". The repository's
        // own time column is left out here, and tests that expect it add it themselves.
        StampSource* column = Add(std::make_unique<StampSource>(false));
        column->AddStamps(run, 1, stamps);
        names[column->GetEUID()] = name;
        return column;
    }

    const QUuid run1 = QUuid::createUuid();
    const QUuid run2 = QUuid::createUuid();
    // This member is declared after the two run ids because its initializer reads them, and
    // members are initialized in the order of their declaration.
    QMap<QUuid, QString> names{{run1, QStringLiteral("r1")}, {run2, QStringLiteral("r2")}};
};

TEST_F(GenericSourceTest, ATimeColumnIsReadThroughTheBundlesOwnColumnOfTheColumnsItServes)
{
    StampSource* height = AddColumn(QStringLiteral("height"), run1, {0.0, 0.5, 1.0});
    // This column has stamps in the same run but is never bound. Its times 0.25 and 0.75 must not
    // turn up among the bundle's times.
    AddColumn(QStringLiteral("other"), run1, {0.25, 0.75});
    TestBundle bundle(2);
    // Bound first: the bundle's time column serves nothing yet.
    bundle.SetInputToken(0, SourceRunToken(*MasterTime(), run1));
    ZData::IDataSource* own = bundle.GetDataInput(0)->GetDataSource();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, MasterTime()) << "the repository's time column is not read directly";
    EXPECT_EQ(own->GetDataSourceType(), 1002);
    EXPECT_TRUE(own->IsHidden());
    // The bundle's column is hidden, yet the repository holds it and finds it by id.
    EXPECT_EQ(Repository().FindDataSource(own->GetEUID()), own);
    EXPECT_EQ(Served(own, names), QStringList());

    // A column bound afterwards is served: the times are its own only.
    bundle.SetInputToken(1, SourceRunToken(*height, run1));
    EXPECT_EQ(Served(own, names), QStringList{QStringLiteral("height/r1")});
    EXPECT_EQ(BoundDataSet(bundle, 0), run1);
    EXPECT_EQ(Values(bundle, 0), (std::vector<double>{0.0, 0.5, 1.0}));

    // One column of a kind per bundle; the time input reads it.
    bundle.SetInputToken(0, SourceRunToken(*MasterTime(), run1));
    EXPECT_EQ(bundle.GetDataInput(0)->GetDataSource(), own);
    EXPECT_EQ(bundle.GetGenericTokenSourceCount(), 1);
    // The vector starts with a foreign entry to show that the call replaces the contents and does
    // not append to them.
    std::vector<ZData::IDataSource*> listed{MasterTime()};
    bundle.GetGenericTokenSources(listed);
    EXPECT_EQ(listed, std::vector<ZData::IDataSource*>{own});
    ASSERT_NE(bundle.GetTimeInput(), nullptr);
    EXPECT_EQ(bundle.GetTimeInput()->GetDataSource(), own);
    // Input 0 and the time input read the same column but different data sets: input 0 is on run1,
    // while the time input stays on the well-known time data set whatever run the others use.
    EXPECT_EQ(BoundDataSet(bundle, 0), run1);
    EXPECT_EQ(bundle.GetTimeInput()->GetTrackingMode(), ZDataInput::StayOnDataSet);
    ASSERT_NE(bundle.GetTimeInput()->GetDataSet(), nullptr);
    EXPECT_EQ(bundle.GetTimeInput()->GetDataSet()->GetDataSetID(), ZDataBundle::WellKnownTimeDataSetId);
    // The shown and saved token stays the repository's time column.
    EXPECT_EQ(bundle.GetInputDisplayToken(0).GetEUID(), Repository().MakeDataToken(1).GetEUID());
}

TEST_F(GenericSourceTest, TwoColumnsAlignedByTimeGetATimeColumnOneDoesNot)
{
    StampSource* height = AddColumn(QStringLiteral("height"), run1, {0.0, 1.0});
    StampSource* speed = AddColumn(QStringLiteral("speed"), run1, {0.5});
    TestBundle bundle(2);
    bundle.SetInputToken(0, SourceRunToken(*height, run1));
    // A single column has nothing to be aligned with, so neither a time column nor a time input is
    // made for it. Binding the second one makes both, and the time column then serves the height
    // column too, which was bound before it existed.
    EXPECT_EQ(bundle.GetGenericTokenSourceCount(), 0);
    EXPECT_EQ(bundle.GetTimeInput(), nullptr);
    bundle.SetInputToken(1, SourceRunToken(*speed, run1));
    ASSERT_EQ(bundle.GetGenericTokenSourceCount(), 1);
    ZData::IDataSource* own = bundle.GetGenericTokenSource(1);
    EXPECT_EQ(Served(own, names), (QStringList{QStringLiteral("height/r1"), QStringLiteral("speed/r1")}));
    ASSERT_NE(bundle.GetTimeInput(), nullptr);
    // The time input reads every time of the bundle's columns.
    QVector<ZDataValue> times;
    // The count goes in as the number asked for and comes back as the number read. Ten are asked
    // for and three exist: 0.0 and 1.0 from height with 0.5 from speed sorted between them.
    uint32_t count = 10;
    EXPECT_EQ(bundle.GetTimeInput()->GetDataAtIndices(0, count, times), ZData::DataError::NoError);
    ASSERT_EQ(count, 3u);
    EXPECT_DOUBLE_EQ(times[1].ToDouble(), 0.5);
    // Other kinds are made on demand; none for a kind that does not exist.
    EXPECT_NE(bundle.GetGenericTokenSource(3), nullptr);
    EXPECT_EQ(bundle.GetGenericTokenSource(5), nullptr);
    // Asking for kind 3 added a column to the time column already there, and the refused kind 5
    // added none.
    EXPECT_EQ(bundle.GetGenericTokenSourceCount(), 2);
}

TEST_F(GenericSourceTest, AnInputTellsTheColumnsOfEveryChangeOfItsColumn)
{
    StampSource* height = AddColumn(QStringLiteral("height"), run1, {0.0, 1.0});
    height->AddStamps(run2, 2, {0.0, 2.0});
    StampSource* speed = AddColumn(QStringLiteral("speed"), run1, {0.5});
    TestBundle bundle(3);
    // The time input is bound first, so the bundle's column exists before the others and has to be
    // told of each later change of an input.
    bundle.SetInputToken(0, SourceRunToken(*MasterTime(), run1));
    ZData::IDataSource* own = bundle.GetDataInput(0)->GetDataSource();
    bundle.SetInputToken(1, SourceRunToken(*height, run1));
    bundle.SetInputToken(2, SourceRunToken(*height, run1));
    // Associations are kept per input, not per run. The first step below relies on it: input 1
    // leaves height/r1, and the entry of input 2 must stay.
    EXPECT_EQ(Served(own, names), (QStringList{QStringLiteral("height/r1"), QStringLiteral("height/r1")}));

    struct Step
    {
        const char* what;
        std::function<void()> act;
        QStringList served;
    };
    // The steps build on one another, so their order matters, and each list is everything the
    // column serves after its step.
    const std::vector<Step> steps{
        {"another source", [&] { bundle.SetInputToken(1, SourceRunToken(*speed, run1)); },
         {QStringLiteral("height/r1"), QStringLiteral("speed/r1")}},
        {"another run of the same source", [&] { bundle.SetInputToken(2, SourceRunToken(*height, run2)); },
         {QStringLiteral("height/r2"), QStringLiteral("speed/r1")}},
        {"unbound", [&] { bundle.ClearInput(1); }, {QStringLiteral("height/r2")}},
        // The input reading the bundle's column never makes it serve itself.
        {"the time input rebound", [&] { bundle.SetInputToken(0, SourceRunToken(*MasterTime(), run2)); },
         {QStringLiteral("height/r2")}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(Served(own, names), step.served) << step.what;
    }
}

TEST_F(GenericSourceTest, AColumnChangingItsIndependentKindMovesBetweenTheColumns)
{
    StampSource* height = AddColumn(QStringLiteral("height"), run1, {0.0, 1.0});
    // The repository's time column gets a name so that the bundle's column following it shows as
    // "master/all".
    names[MasterTime()->GetEUID()] = QStringLiteral("master");
    TestBundle bundle(1);
    bundle.SetInputToken(0, SourceRunToken(*height, run1));
    ZData::IDataSource* time = bundle.GetGenericTokenSource(1);
    auto* index = dynamic_cast<ZIndexMeasurement*>(bundle.GetGenericTokenSource(3));
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(Served(time, names), QStringList{QStringLiteral("height/r1")});
    // The index column has one association even while height is on the time column. A count of 2
    // below therefore means that height has joined it, and 1 that it has left.
    ASSERT_EQ(index->GetAssociationCount(), 1);

    // The measurement announces value types (1 time, 2 row index), as a
    // calculated column does; the bundle's columns are of kinds (1 time,
    // 3 index).
    const auto change = [&](int from, int to) {
        // Raises the event on its own, without changing the height column, so the types in the
        // arguments are what tells the bundle about the move.
        ZData::ZIndependentVariableTypeChangedEventArgs args(from, to);
        height->IndependentVariableTypeChanged.Raise(*height, args);
    };
    // A time column that serves nothing follows the repository's.
    const QStringList parentOnly{QStringLiteral("master/all")};
    const QStringList heightOnly{QStringLiteral("height/r1")};
    // Value type 2 belongs to the bundle's kind 3, so the two numberings must not be mixed up.
    // Height leaves the time column, which falls back to the repository's, and raises the index
    // count from 1 to 2.
    change(1, 2);
    EXPECT_EQ(Served(time, names), parentOnly) << "an index column leaves the time column";
    EXPECT_EQ(index->GetAssociationCount(), 2) << "and reaches the index column";
    change(2, 2);
    EXPECT_EQ(index->GetAssociationCount(), 2) << "the same type changes nothing";
    change(2, 6);
    EXPECT_EQ(index->GetAssociationCount(), 1) << "a wavelength column leaves the index column";
    EXPECT_EQ(Served(time, names), parentOnly) << "and does not reach the time column";
    change(6, 2);
    EXPECT_EQ(index->GetAssociationCount(), 2);
    // The change raised while frozen must leave the time column as it was. After the thaw the same
    // change is raised again, and that one has to move height back.
    bundle.SetFrozen(true, false);
    change(2, 1);
    EXPECT_EQ(Served(time, names), parentOnly) << "nothing while frozen";
    bundle.SetFrozen(false, false);
    change(2, 1);
    EXPECT_EQ(Served(time, names), heightOnly);
    EXPECT_EQ(index->GetAssociationCount(), 1);
}

// Repeats the move of the test before with a real calculated column, whose value type changes
// because its expression does, so here the column raises the event itself.
TEST_F(GenericSourceTest, ACalculatedColumnTurningToRowIndexesMovesToTheIndexColumn)
{
    // The queue is declared first, so it is destroyed after the other locals of the test. It is
    // attached to the test's thread before the calculated column gets its expression.
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    queue->AttachToThread(QThread::currentThread());
    ZDataBundlenD::Register();
    StampSource* height = AddColumn(QStringLiteral("height"), run1, {0.0, 0.5, 1.0});
    ScriptedCalculationExpression expression;
    ZCalculationSupport::CalcInputBinding binding;
    binding.source = height->GetEUID();
    expression.bindings.append(binding);
    ZCalculationMeasurement* column = Add(std::make_unique<ZCalculationMeasurement>());
    names[column->GetEUID()] = QStringLiteral("calc");
    names[MasterTime()->GetEUID()] = QStringLiteral("master");
    column->SetExpression(&expression, true, false);
    // Waits until the column has an output for the run and that output is no longer being
    // calculated. A missing output counts as not settled, so the wait may begin before the data
    // set exists.
    const auto settled = [&] {
        return WaitUntil([&] {
            const ZDataSet* output = column->GetDataSet(run1);
            return output && !output->IsCalculationPending();
        });
    };
    ASSERT_TRUE(settled());
    ASSERT_EQ(column->GetValueType(), 1) << "over time-stamped input: time-based";

    {
        // The bundle lives in a block of its own, so it is gone before the calculated column it
        // reads is removed from the repository.
        TestBundle bundle(1);
        bundle.SetInputToken(0, SourceRunToken(*column, run1));
        ZData::IDataSource* time = bundle.GetGenericTokenSource(1);
        auto* index = dynamic_cast<ZIndexMeasurement*>(bundle.GetGenericTokenSource(3));
        ASSERT_NE(index, nullptr);
        ASSERT_EQ(Served(time, names), QStringList{QStringLiteral("calc/r1")});
        ASSERT_EQ(index->GetAssociationCount(), 1);

        // The expression now reads row numbers: the column announces value
        // type 2, the row index, and leaves the time column for the index one.
        expression.usesTM = true;
        // The type and the associations are checked straight after the change, without waiting for
        // new values. The recalculation is awaited at the end of the block, before the bundle
        // goes.
        expression.Change(ZExpressionChangedEventArgs::OptionsChanged, false);
        ASSERT_EQ(column->GetValueType(), 2);
        EXPECT_EQ(Served(time, names), QStringList{QStringLiteral("master/all")});
        EXPECT_EQ(index->GetAssociationCount(), 2);
        ASSERT_TRUE(settled());
    }
    // The column was given the address of the local expression. It is removed and flushed here,
    // while the expression still exists, rather than left for the fixture's tear-down.
    Repository().RemoveDataSource(column);
    Repository().FlushPendingDeletions();
    ZDataBundleFactory::Unregister(ZDataBundleFactory::BundlenD);
}

TEST_F(GenericSourceTest, FreezingReachesTheColumnsAndTheTimeInput)
{
    StampSource* height = AddColumn(QStringLiteral("height"), run1, {0.0, 1.0});
    TestBundle bundle(2);
    bundle.SetInputToken(0, SourceRunToken(*MasterTime(), run1));
    bundle.SetInputToken(1, SourceRunToken(*height, run1));
    auto* own = dynamic_cast<ZIndependentMeasurement*>(bundle.GetGenericTokenSource(1));
    ASSERT_NE(own, nullptr);
    // This pointer is used across the freeze and the thaw, so the bundle must keep the same input
    // object and not make a new one.
    ZDataInput* timeInput = bundle.GetTimeInput();
    bundle.SetFrozen(true, true);
    EXPECT_TRUE(own->IsInactive());
    EXPECT_TRUE(timeInput->IsFrozen());
    // Freezing takes the data set away from the time input but leaves it the source, and thawing
    // binds it to the well-known time data set again.
    EXPECT_EQ(timeInput->GetDataSet(), nullptr);
    EXPECT_EQ(timeInput->GetDataSource(), bundle.GetGenericTokenSource(1));
    bundle.SetFrozen(false, true);
    EXPECT_FALSE(own->IsInactive());
    EXPECT_FALSE(timeInput->IsFrozen());
    ASSERT_NE(timeInput->GetDataSet(), nullptr);
    EXPECT_EQ(timeInput->GetDataSet()->GetDataSetID(), ZDataBundle::WellKnownTimeDataSetId);

    // A column made while frozen starts frozen and serves nothing yet.
    TestBundle frozen(1);
    frozen.SetInputToken(0, SourceRunToken(*height, run1));
    frozen.SetFrozen(true, false);
    // With one bound column no time column exists yet, so this request makes one after the freeze.
    // It must take over the frozen state, and the time input made with it is frozen as well.
    auto* made = dynamic_cast<ZIndependentMeasurement*>(frozen.GetGenericTokenSource(1));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsInactive());
    EXPECT_EQ(made->GetAssociationCount(), 0);
    EXPECT_TRUE(frozen.GetTimeInput()->IsFrozen());
}

TEST_F(GenericSourceTest, ADeletedColumnLeavesTheBundleAndTeardownHandsTheRestBack)
{
    StampSource* height = AddColumn(QStringLiteral("height"), run1, {0.0, 1.0});
    QUuid kept;
    {
        TestBundle bundle(2);
        bundle.SetInputToken(0, SourceRunToken(*MasterTime(), run1));
        bundle.SetInputToken(1, SourceRunToken(*height, run1));
        // The time column is there already through input 0, while the index column is made by the
        // request. The bundle then holds two, so the loss of one can be told from the loss of
        // both.
        ZData::IDataSource* time = bundle.GetGenericTokenSource(1);
        ZData::IDataSource* index = bundle.GetGenericTokenSource(3);
        ASSERT_EQ(bundle.GetGenericTokenSourceCount(), 2);

        // Deleted by the repository: the entry goes, and the time input and
        // the input that read it let go.
        Repository().RemoveDataSource(time);
        Repository().FlushPendingDeletions();
        EXPECT_EQ(bundle.GetGenericTokenSourceCount(), 1);
        // The time input itself stays and merely loses its source, so GetTimeInput still gives an
        // object here.
        EXPECT_EQ(bundle.GetTimeInput()->GetDataSource(), nullptr);
        EXPECT_EQ(bundle.GetDataInput(0)->GetDataSource(), nullptr);
        std::vector<ZData::IDataSource*> listed;
        bundle.GetGenericTokenSources(listed);
        EXPECT_EQ(listed, std::vector<ZData::IDataSource*>{index});

        // A new time column is a new one.
        bundle.SetInputToken(0, SourceRunToken(*MasterTime(), run1));
        ZData::IDataSource* again = bundle.GetDataInput(0)->GetDataSource();
        // Comparing the pointer with the deleted column would prove nothing, because a freed
        // address can be used again.
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetDataSourceType(), 1002);
        EXPECT_EQ(bundle.GetTimeInput()->GetDataSource(), again);
        // Input 1 was not bound again, so these times show that the new column was given the
        // height column when it was made.
        EXPECT_EQ(Values(bundle, 0), (std::vector<double>{0.0, 1.0}));
        // The id is kept instead of the pointer, since the column goes with the bundle at the end
        // of this block.
        kept = again->GetEUID();
        EXPECT_EQ(Repository().FindDataSource(index->GetEUID()), index);
    }
    // The bundle's teardown handed its columns back.
    EXPECT_EQ(Repository().FindDataSource(kept), nullptr);
    // The handed-back column could no longer be found even before this flush. The flush then has
    // to leave no deletion pending.
    Repository().FlushPendingDeletions();
    EXPECT_EQ(Repository().GetPendingDeletionCount(), 0);
}

TEST_F(GenericSourceTest, AOneInputBundlesTimeColumnMirrorsTheRepositorysUntilTheInputLeavesIt)
{
    StampSource* height = AddColumn(QStringLiteral("height"), run1, {0.0, 0.5, 1.0});
    names[MasterTime()->GetEUID()] = QStringLiteral("master");
    // Gives the repository's time column the three stamps of height, so that there is something to
    // mirror.
    MasterTime()->AddAssociation(SourceRunToken(*height, run1));
    ZDataBundle1D bundle(nullptr);
    bundle.SetInputToken(0, SourceRunToken(*MasterTime(), run1));
    ZData::IDataSource* own = bundle.GetDataInput(0)->GetDataSource();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, MasterTime());
    // The only input is the time column itself, so the bundle's column has no bound column to
    // serve and follows the repository's instead. The three values counted next are height's
    // stamps reached that way.
    EXPECT_EQ(Served(own, names), QStringList{QStringLiteral("master/all")});
    EXPECT_EQ(bundle.GetValueCount(), 3u);

    // Leaving it hands it back, and the bundle forgets it: a later time
    // column is a new one that the repository holds.
    bundle.SetInputToken(0, SourceRunToken(*height, run1));
    // The old column's id is read before the flush further down. After that flush the pointer own
    // must not be used any more.
    EXPECT_EQ(Repository().FindDataSource(own->GetEUID()), nullptr);
    EXPECT_EQ(bundle.GetGenericTokenSourceCount(), 0);
    EXPECT_EQ(bundle.GetTimeInput()->GetDataSource(), nullptr);
    bundle.SetInputToken(0, SourceRunToken(*MasterTime(), run1));
    ZData::IDataSource* again = bundle.GetDataInput(0)->GetDataSource();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Repository().FindDataSource(again->GetEUID()), again);
    // Flushing after the rebinding shows that the deletion of the old column takes neither the new
    // one nor the input's link to it.
    Repository().FlushPendingDeletions();
    EXPECT_EQ(bundle.GetDataInput(0)->GetDataSource(), again);
    EXPECT_EQ(bundle.GetValueCount(), 3u);
}

// A time column the repository makes for bundles while the test lives; it
// writes every call a bundle or input makes of it.
class LoggingTimeColumn : public TestMeasurementKind, public ZData::IIndependentMeasurement
{
public:
    // Keeps references to the fixture's log and names, so both must outlive the column. Names are
    // looked up when a call is written, so they can be filled in after the fixture's set-up.
    LoggingTimeColumn(const QUuid& euid, QStringList& log, const QMap<QUuid, QString>& names)
        : TestMeasurementKind(euid, 1002), m_log(log), m_names(names)
    {
    }
    void RegisterColumn(const ZDataToken&) override {}
    void BeginLoad() override {}
    void EndLoad() override {}
    int GetIndependentKind() const override { return 1; }
    bool HasOwnerBundle() const override { return true; }
    void ResetIndependent() override {}
    // Deferring writes "begin" and resuming writes "end", so the log shows which additions and
    // removals fell inside one batch.
    void DeferAssociationUpdates() override { m_log.append(QStringLiteral("begin")); }
    void ResumeAssociationUpdates() override { m_log.append(QStringLiteral("end")); }
    void UnregisterColumn(const ZDataToken&) override {}
    void AddColumnToken(const ZDataToken& token) override { m_log.append(QStringLiteral("add ") + Name(token)); }
    void RemoveColumnToken(const ZDataToken& token) override
    {
        m_log.append(QStringLiteral("remove ") + Name(token));
    }
    void ChangeColumnDataSet(const ZDataToken& token, const QUuid&) override
    {
        m_log.append(QStringLiteral("move ") + Name(token));
    }
    // The flag is written as a number, giving "frozen 1" or "frozen 0".
    void SetFrozen(bool frozen) override { m_log.append(QStringLiteral("frozen %1").arg(frozen)); }

private:
    QString Name(const ZDataToken& token) const { return m_names.value(token.GetEUID(), QStringLiteral("?")); }
    QStringList& m_log;
    const QMap<QUuid, QString>& m_names;
};

class LoggedGenericSourceTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        // Hands ownership of the column to the caller and keeps a plain pointer in made, which the
        // test uses to see when and how many columns were made.
        ZDataSourceFactory::Register(1002, [this](const ZDataSourceFactory::Args& args) {
            auto column = std::make_unique<LoggingTimeColumn>(args.euid, log, columnNames);
            made.push_back(column.get());
            return std::unique_ptr<ZData::IDataSource>(std::move(column));
        });
    }
    void TearDown() override
    {
        BundleTest::TearDown();
        // The registered function captures this fixture, so it must not stay registered once the
        // fixture is gone.
        ZDataSourceFactory::Unregister(1002);
    }

    QStringList log;
    QMap<QUuid, QString> columnNames;
    std::vector<LoggingTimeColumn*> made;
};

TEST_F(LoggedGenericSourceTest, ClearingBracketsTheRemovalsAndFreezingReachesTheColumn)
{
    TestMeasurementKind* height = AddMeasurement();
    TestMeasurementKind* speed = AddMeasurement();
    columnNames = {{height->GetEUID(), QStringLiteral("height")}, {speed->GetEUID(), QStringLiteral("speed")}};
    TestBundle bundle(2);
    bundle.SetInputToken(0, ZDataToken(height->GetEUID(), AddRun(height, 1), 1000, -1));
    ASSERT_TRUE(made.empty()) << "one column aligns with nothing";
    bundle.SetInputToken(1, ZDataToken(speed->GetEUID(), AddRun(speed, 1), 1000, -1));
    ASSERT_EQ(made.size(), 1u);
    // Made once the second column is bound: both are handed over at once.
    EXPECT_EQ(log, (QStringList{QStringLiteral("frozen 0"), QStringLiteral("begin"), QStringLiteral("add height"),
                                QStringLiteral("add speed"), QStringLiteral("end")}));
    log.clear();

    // Three calls give two log entries: the second freeze changes nothing and must not be passed
    // on to the column.
    bundle.SetFrozen(true, false);
    bundle.SetFrozen(true, false);
    bundle.SetFrozen(false, false);
    EXPECT_EQ(log, (QStringList{QStringLiteral("frozen 1"), QStringLiteral("frozen 0")}));
    log.clear();

    // Clearing both inputs has to make one batch with two removals in input order, not a batch for
    // each input.
    bundle.ClearInputs();
    EXPECT_EQ(log, (QStringList{QStringLiteral("begin"), QStringLiteral("remove height"),
                                QStringLiteral("remove speed"), QStringLiteral("end")}));
    // The time input goes as soon as no column is bound, unlike the column it read.
    EXPECT_EQ(bundle.GetTimeInput(), nullptr);
    EXPECT_EQ(bundle.GetGenericTokenSourceCount(), 1) << "the column stays the bundle's until teardown";
}

namespace {

// The repository's start (mode 4) or end (mode 0) of a live collection,
// with a window of 2.5 s set from the start (the fixed window).
void RaiseCollection(int mode, const QUuid& run)
{
    ZDataRepository& repository = *ZDataRepository::Instance();
    // Mode 0 goes out as a stop with a window of 0.0, and another mode as a start with 2.5. The
    // run is passed on as given, and the callers use a null id for the stop.
    ZData::DataCollectionEventArgs args(mode, 0, mode == 0 ? 0.0 : 2.5, mode != 0, run, false);
    if (mode == 0)
        repository.DataCollectionStopped.Raise(repository, args);
    else
        repository.DataCollectionStarted.Raise(repository, args);
}

// A failed assertion here leaves this helper alone, and the calling test carries on.
void MarkLive(const ZDataInput& input)
{
    auto* dataSet = dynamic_cast<ZDataSet*>(input.GetDataSet());
    ASSERT_NE(dataSet, nullptr);
    dataSet->SetLive(true);
}

// Walks the adapters upstream from the input and returns the first type from 1013 to 1016, or 0 if
// the chain has none. This shows that the adapter is really in the chain, where GetPreviewType
// gives what the input reports.
int PreviewTypeOnChain(const ZDataInput& input)
{
    for (ZDataAdapter* link = input.GetUpstreamAdapter(); link; link = link->GetUpstreamAdapter()) {
        const int type = link->GetAdapterType();
        if (type >= 1013 && type <= 1016)
            return type;
    }
    return 0;
}

} // namespace

TEST_F(GenericSourceTest, TheTimeInputPreviewsWithTheCollectedColumnsItServes)
{
    StampSource* height = Add(std::make_unique<StampSource>(false));
    StampSource* speed = Add(std::make_unique<StampSource>(false));
    // The runs are marked live before the bundle binds them. Only speed has run2, so an input can
    // be moved to it later.
    for (ZDataSet* run : {height->AddUniform(run1, 1, 0.1, 40), speed->AddUniform(run1, 1, 0.1, 40),
                          speed->AddUniform(run2, 2, 0.1, 40)})
        run->SetLive(true);
    TestBundle bundle(2);
    bundle.SetPreviewEnabled(true);
    bundle.SetInputToken(0, SourceRunToken(*height, run1));
    bundle.SetInputToken(1, SourceRunToken(*speed, run1));
    ZDataInput* time = bundle.GetTimeInput();
    ASSERT_NE(time, nullptr);
    // The time input reads a data set of the bundle's own column, which the loop above did not
    // reach, so it has to be marked by itself.
    MarkLive(*time);

    // The run of the bundle's columns is collected: the time input previews
    // the same window as they do (its times do not step evenly, so only a
    // fixed window gives it a preview of its own).
    RaiseCollection(4, run1);
    for (const ZDataInput* input : {bundle.GetDataInput(0), time}) {
        EXPECT_EQ(input->GetPreviewType(), 1014);
        EXPECT_EQ(PreviewTypeOnChain(*input), 1014);
    }
    // The stop has to reset the reported type and take the preview adapter out of the chain as
    // well.
    RaiseCollection(0, QUuid());
    EXPECT_EQ(time->GetPreviewType(), 0);
    EXPECT_EQ(PreviewTypeOnChain(*time), 0);

    // A run none of them reads previews nothing, until a column moves to it.
    RaiseCollection(4, run2);
    EXPECT_EQ(time->GetPreviewType(), 0);
    // The collection of run2 is already going on. Moving input 1 to it has to start the previews
    // of that input and of the time input without another start event.
    bundle.SetInputToken(1, SourceRunToken(*speed, run2));
    ASSERT_EQ(bundle.GetDataInput(1)->GetDataSet()->GetDataSetID(), run2);
    EXPECT_EQ(bundle.GetDataInput(1)->GetPreviewType(), 1014);
    EXPECT_EQ(time->GetPreviewType(), 1014);
    EXPECT_EQ(PreviewTypeOnChain(*time), 1014);

    // Ending the collection must also remove a preview that began with a rebinding and not with
    // the start event.
    RaiseCollection(0, QUuid());
    EXPECT_EQ(time->GetPreviewType(), 0);
    EXPECT_EQ(PreviewTypeOnChain(*time), 0);
}
