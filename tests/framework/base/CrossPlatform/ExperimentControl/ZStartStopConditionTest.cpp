/*
 * Covers the whole life of a start or stop condition: binding to a data source, arming, firing,
 * surviving deletion of the source, and saving to XML. An armed condition puts a tester into a
 * data bundle on its column, and samples pushed to the column reach it as ranges of indices. The
 * tester compares them with threshold less offset, and the first that passes fires the condition
 * and disarms it. Repository events keep the binding current when the source is deleted, brought
 * back, replaced or shown in another unit. The tests watch all this through the fixture's list of
 * live bundles and a log of the condition's events.
 */
#include "ExperimentControl/ZStartStopCondition.h"
#include "DataBundles/ZDataInput.h"
#include "DataStore/Repository/ZDataSourceGenericTypeUnitChangedArgs.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "ExperimentControl/ConditionTesterAdapter.h"
#include "ExperimentControlFixture.h"
#include "ExperimentControlTestValues.h"

#include <QDomDocument>

#include <cmath>
#include <limits>

using namespace Conditions;

namespace {

// Writes down the trigger values a condition fires with.
class TriggerLog : public ZEventHandlerHost
{
public:
    // Listens from here on only, so a log made after Armed does not count the changes that setting
    // up the condition raised.
    explicit TriggerLog(ICondition& condition)
    {
        condition.ConditionTriggered.AddHandler(MakeDelegate(this, &TriggerLog::OnTriggered));
        condition.ConditionChanged.AddHandler(MakeDelegate(this, &TriggerLog::OnChanged));
    }
    void OnTriggered(ICondition&, ZConditionTriggeredEventArgs& args) { times.append(args.GetTriggerTime()); }
    void OnChanged(ICondition&, ZConditionEventArgs&) { ++changes; }

    QList<double> times;
    int changes = 0;
};

// Sits above a condition's adapter and counts the block reads that pass it.
class ReadCounter : public ZDataAdapter
{
public:
    ReadCounter() : ZDataAdapter(10) {}
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return 1005; }
    void GetDescriptor(ZDataAdapterDescriptor&) const override {}
    // Counts first and leaves the reading to the base class, so the tester's values are not
    // altered by being counted.
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override
    {
        ++blockReads;
        return ZDataAdapter::GetDataAtIndices(first, count, values);
    }

    // Mutable because the read it counts is a const method.
    mutable int blockReads = 0;
};

class StartStopConditionTest : public RecordingTest
{
public:
    // A condition on the column, armed with the behaviour at threshold - offset.
    std::unique_ptr<ZStartStopCondition> Armed(const QUuid& source, int behavior, double threshold,
                                               double offset = 0.0)
    {
        auto condition = std::make_unique<ZStartStopCondition>();
        EXPECT_EQ(0, condition->SetDataSource(source));
        condition->SetBehavior(behavior);
        condition->SetThreshold(ZPhysicalQuantity(threshold, 256));
        condition->SetOffset(ZPhysicalQuantity(offset, 256));
        // The condition has to be active before Arm is called: arming an inactive one does
        // nothing.
        condition->SetActive(true);
        condition->Arm();
        return condition;
    }
    // Callers pass the Real flag together with the bit under test, so that the sample differs from
    // an ordinary real value by that bit alone.
    static Sample Flagged(double time, double value, uint32_t flags)
    {
        ZDataValue v(value);
        v.SetFlags(flags);
        return {time, v};
    }
};

TEST_F(StartStopConditionTest, ArmingWatchesTheColumnThroughItsOwnAdapter)
{
    auto condition = Armed(TimerId(), ConditionBehavior::PositiveEdge, 3.0, 3.0);
    ASSERT_EQ(1, bundles.live.size());
    ZDataBundle1D* bundle = bundles.live.front();
    ASSERT_NE(nullptr, bundle->GetInputDataSource(0));
    EXPECT_EQ(TimerId(), bundle->GetInputDataSource(0)->GetEUID());
    // The order counts as well as the members: the tester stands second in the chain, ahead of the
    // last two adapters.
    EXPECT_EQ(ChainTypes(*bundle), (QList<int>{1000, ConditionTesterAdapter::AdapterType, 1003, 1004}));
    ASSERT_NE(nullptr, bundle->GetDataInput(0)->GetDataSet());
    EXPECT_EQ(Run(TimerId())->GetDataSetID(), bundle->GetDataInput(0)->GetDataSet()->GetDataSetID())
        << "bound to the run the column is filling";
    EXPECT_TRUE(bundle->IsStarted());
    EXPECT_FALSE(bundle->GetRecordingFlag()) << "the condition's adapter sees every block itself";
    // Arming again keeps the bundle.
    condition->Arm();
    EXPECT_EQ(1, bundles.live.size());
}

TEST_F(StartStopConditionTest, ABlockFiresOnceWithItsFirstPassingSample)
{
    auto condition = Armed(TimerId(), ConditionBehavior::IsAbove, 1.0);
    TriggerLog triggers(*condition);
    // Against the level 1.0 the value 0.0 fails and 2.0 passes. 3.0 would pass too, but the block
    // has already fired, so 0.2 is the only time logged.
    Push(TimerId(), {{0.1, 0.0}, {0.2, 2.0}, {0.3, 3.0}});
    EXPECT_EQ(QList<double>{0.2}, triggers.times);
    EXPECT_FALSE(condition->IsActive()) << "a fired condition disarms itself";
    EXPECT_FALSE(condition->IsArmed());
    // The bundle goes later, through the repository.
    repository->FlushPendingDeletions();
    EXPECT_TRUE(bundles.live.isEmpty());
    Push(TimerId(), {{0.4, 5.0}});
    EXPECT_EQ(QList<double>{0.2}, triggers.times) << "later samples are not tested";

    // Arming again needs the condition made active first.
    condition->Arm();
    EXPECT_TRUE(bundles.live.isEmpty());
    condition->SetActive(true);
    condition->Arm();
    // The log was not attached again: handlers on the condition survive its disarming, and the new
    // time lands behind the old one.
    Push(TimerId(), {{0.5, 5.0}});
    EXPECT_EQ((QList<double>{0.2, 0.5}), triggers.times);
}

TEST_F(StartStopConditionTest, TheLevelIsThresholdLessOffset)
{
    // The game's start condition: threshold 3, offset 3, on a timer from 0.
    auto condition = Armed(TimerId(), ConditionBehavior::PositiveEdge, 3.0, 3.0);
    TriggerLog triggers(*condition);
    PushTimer({0.0});
    EXPECT_TRUE(triggers.times.isEmpty()) << "the first sample only primes the edge";
    // The level is 3 - 3 = 0. The primed value 0.0 is not above it and 0.05 is, so the edge lies
    // at 0.05; 0.1 comes after the crossing.
    PushTimer({0.05, 0.1});
    EXPECT_EQ(QList<double>{0.05}, triggers.times);
}

TEST_F(StartStopConditionTest, SamplesThatCannotBeTestedNeitherFireNorPrime)
{
    // Where a case has a number, it is 5.0, well above the level of 1.0. If the sample were tested
    // at all, the IsAbove condition would fire and the case would fail.
    struct Case
    {
        const char* name;
        Sample sample;
    } cases[] = {
        {"excluded", Flagged(0.2, 5.0, ZDataValue::Real | 0x20000u)},
        {"bit 28", Flagged(0.2, 5.0, ZDataValue::Real | 0x10000000u)},
        {"bit 31", Flagged(0.2, 5.0, ZDataValue::Real | 0x80000000u)},
        {"NaN", {0.2, ZDataValue(NaN)}},
        {"empty", {0.2, ZDataValue()}},
        {"imaginary", {0.2, ZDataValue::MakeImaginary(5.0)}},
    };
    for (const Case& c : cases) {
        // A fresh column per case keeps the samples and conditions of earlier cases out of the
        // result.
        const QUuid column = AddColumn();
        auto above = Armed(column, ConditionBehavior::IsAbove, 1.0);
        auto edge = Armed(column, ConditionBehavior::PositiveEdge, 1.0);
        TriggerLog aboveTriggers(*above);
        TriggerLog edgeTriggers(*edge);
        Append(column, {c.sample});
        EXPECT_TRUE(aboveTriggers.times.isEmpty()) << c.name;
        EXPECT_TRUE(edgeTriggers.times.isEmpty()) << c.name;
        // The edge was not primed by the skipped sample: this one primes it.
        Append(column, {{0.3, ZDataValue(0.0)}, c.sample, {0.5, ZDataValue(2.0)}});
        EXPECT_EQ(QList<double>{0.5}, edgeTriggers.times) << c.name;
        EXPECT_EQ(QList<double>{0.5}, aboveTriggers.times) << c.name;
    }
}

TEST_F(StartStopConditionTest, ConditionsWithoutATestNeverFire)
{
    // Immediate and codes without a name build no tester; a level that is no
    // number cannot be crossed.
    struct Case
    {
        const char* name;
        int behavior;
        double threshold;
        double offset;
    } cases[] = {
        {"Immediate", ConditionBehavior::Immediate, 0.0, 0.0},
        {"code 9", 9, 0.0, 0.0},
        {"NaN threshold, edge", ConditionBehavior::PositiveEdge, NaN, 0.0},
        {"NaN threshold, above", ConditionBehavior::IsAbove, NaN, 0.0},
        {"NaN offset", ConditionBehavior::IsBelow, 1.0, NaN},
    };
    for (const Case& c : cases) {
        const QUuid column = AddColumn();
        auto condition = Armed(column, c.behavior, c.threshold, c.offset);
        TriggerLog triggers(*condition);
        // Armed and having a tester are separate states: the condition counts as armed although
        // nothing will test its samples.
        EXPECT_TRUE(condition->IsArmed()) << c.name;
        EXPECT_FALSE(condition->HasTester()) << c.name;
        // The values cross 0 upwards and then downwards, so a tester built for either direction
        // would have had something to fire on.
        Push(column, {{0.1, -5.0}, {0.2, 5.0}, {0.3, -5.0}});
        EXPECT_TRUE(triggers.times.isEmpty()) << c.name;
        EXPECT_TRUE(condition->IsActive()) << c.name;
    }
    // None tests without a level.
    auto none = Armed(AddColumn(), ConditionBehavior::None, NaN);
    EXPECT_TRUE(none->HasTester());
}

TEST_F(StartStopConditionTest, ChangesWithoutSamplesToTestAreIgnored)
{
    // Two samples the condition has not been told of.
    Push(TimerId(), {{0.1, 5.0}, {0.2, 6.0}});
    // Both stored samples lie above the level 0.0, so a single wrongly accepted change below would
    // show up as a trigger.
    auto condition = Armed(TimerId(), ConditionBehavior::IsAbove, 0.0);
    TriggerLog triggers(*condition);
    auto counter = std::make_unique<ReadCounter>();
    // The plain pointer is taken before the move, since the bundle owns the adapter afterwards.
    ReadCounter* reads = counter.get();
    bundles.live.front()->AddInputAdapter(0, std::move(counter));
    ZDataSet* run = Run(TimerId());
    // Raises the run's change event by hand without adding data, which allows ranges that do not
    // match the two stored samples.
    auto raise = [run](uint32_t first, uint32_t last, ZData::DataChangeType kind) {
        ZData::ZDataChangedEventArgs args(first, last, kind);
        run->DataSetChanged.Raise(*run, args);
    };
    // In turn: a last index of 0xFFFFFFFF, with two kinds of change; a range whose end is before
    // its start; one wholly past the two samples; and a deletion. None may lead to a test.
    raise(0, 0xFFFFFFFFu, ZData::DataChangeType::Appended);
    raise(0xFFFFFFFFu, 0xFFFFFFFFu, ZData::DataChangeType::Modified);
    raise(1, 0, ZData::DataChangeType::Appended);
    raise(5, 9, ZData::DataChangeType::Appended);
    raise(0, 1, ZData::DataChangeType::Deleted);
    EXPECT_TRUE(triggers.times.isEmpty());
    // A range running past the data tests what there is.
    raise(1, 0xFFFFFFFEu, ZData::DataChangeType::Appended);
    EXPECT_EQ(QList<double>{0.2}, triggers.times);
    // The count covers the ignored changes as well, so those did not even read the data.
    EXPECT_EQ(1, reads->blockReads) << "one range read per block";
}

TEST_F(StartStopConditionTest, ThresholdFollowsTheDisplayUnitOfItsSource)
{
    QDomDocument units;
    ASSERT_TRUE(units.setContent(
        QStringLiteral("<D><Units><UnitGroup ID='1' Default='s'><Unit ID='0' Tag='s' Scale='1'/>"
                       "<Unit ID='1' Tag='ms' Scale='1000'/></UnitGroup></Units></D>")));
    // The unit registry is shared by the process. It is cleared before loading, and again at the
    // end so that these units do not reach other tests.
    ZUnitRegistry::Reset();
    ZUnitRegistry::Load(units);
    const QUuid columnId = AddColumn(1001, 256);
    ZStartStopCondition condition;
    ASSERT_EQ(0, condition.SetDataSource(columnId));
    condition.SetThreshold(ZPhysicalQuantity(10.0, 256));
    condition.SetOffset(ZPhysicalQuantity(2.0, 256));
    EXPECT_EQ(256, condition.GetThresholdUnit());

    auto* column = static_cast<FakeDataSource*>(repository->FindDataSource(columnId));
    // The column must already report its new unit when the event goes out; the event itself
    // carries the old one, 256.
    column->m_unit = 257;
    ZData::ZDataSourceGenericTypeUnitChangedArgs args(*column, 0, 256);
    repository->DataSourceGenericTypeUnitChanged.Raise(*repository, args);
    // 10 s at a scale of 1000 gives 10000 ms.
    EXPECT_DOUBLE_EQ(10000.0, condition.GetThreshold().ToDouble());
    EXPECT_EQ(257, condition.GetThresholdUnit());
    EXPECT_DOUBLE_EQ(2.0, condition.GetOffset().ToDouble()) << "the offset is not converted";

    // The column still stores seconds: the level 10000 - 2 ms is tested as 9.998 s.
    TriggerLog triggers(condition);
    condition.SetBehavior(ConditionBehavior::IsAbove);
    condition.SetActive(true);
    condition.Arm();
    // 9.99 lies just under the level of 9.998 and 10.0 just over it. Had the offset been converted
    // too, the level would be 8 s and this sample would fire.
    Append(columnId, {{0.1, ZDataValue(9.99)}});
    EXPECT_TRUE(triggers.times.isEmpty());
    Append(columnId, {{0.2, ZDataValue(10.0)}});
    EXPECT_EQ(QList<double>{0.2}, triggers.times);
    ZUnitRegistry::Reset();
}

TEST_F(StartStopConditionTest, SettersAnswerAndAnnounceOnlyChanges)
{
    ZStartStopCondition condition;
    TriggerLog log(condition);
    // One-shot cannot be switched off: the call is refused and the flag stays set.
    EXPECT_EQ(ExperimentControls::Error::NotSupported, condition.SetOneShot(false));
    EXPECT_TRUE(condition.IsOneShot());

    const QUuid constant = AddColumn(100);
    EXPECT_EQ(ExperimentControls::Error::InvalidParameterValue, condition.SetDataSource(constant));
    EXPECT_EQ(ExperimentControls::Error::ItemDoesNotExist, condition.SetDataSource(QUuid::createUuid()));
    EXPECT_TRUE(condition.GetDataSource().isNull());
    // Refused sources leave both the binding and the change count as they were.
    EXPECT_EQ(0, log.changes);

    EXPECT_EQ(0, condition.SetBehavior(ConditionBehavior::IsBelow));
    EXPECT_EQ(0, condition.SetBehavior(ConditionBehavior::IsBelow));
    EXPECT_EQ(0, condition.SetThreshold(ZPhysicalQuantity(NaN, 0)));
    // NaN does not compare equal to itself, so a plain comparison would take this for a new value.
    // The setter has to treat two NaN thresholds as the same.
    EXPECT_EQ(0, condition.SetThreshold(ZPhysicalQuantity(NaN, 0)));
    EXPECT_EQ(0, condition.SetTriggerBuffers({ZDuration(500.0, 257), ZDuration(0.0, 256)}));
    // Lengths are compared as durations: 500 in unit 257 is 0.5 in unit 256, and zero is zero in
    // either.
    EXPECT_EQ(0, condition.SetTriggerBuffers({ZDuration(0.5, 256), ZDuration(0.0, 257)}));
    // One change each for the behaviour, the threshold and the buffers, out of six calls.
    EXPECT_EQ(3, log.changes) << "the same value set again is no change";
}

TEST_F(StartStopConditionTest, UndoingTheDeletionOfTheSourceGivesTheConditionBack)
{
    for (bool activeBefore : {true, false}) {
        const QUuid columnId = AddColumn();
        ZStartStopCondition condition;
        ASSERT_EQ(0, condition.SetDataSource(columnId));
        condition.SetBehavior(ConditionBehavior::NegativeEdge);
        condition.SetThreshold(ZPhysicalQuantity(4.5, 256));
        condition.SetKeepPreData(true);
        condition.SetTriggerBuffers({ZDuration(250.0, 257), ZDuration(2.0, 256)});
        condition.SetActive(activeBefore);

        // Passing true makes a deletion that can be undone. The condition keeps its settings for
        // that case while it is unbound and inactive.
        ASSERT_TRUE(repository->DeleteDataSource(columnId, true));
        EXPECT_FALSE(condition.IsActive());
        EXPECT_TRUE(condition.GetDataSource().isNull());
        ASSERT_TRUE(repository->UndeleteDataSource(columnId));
        EXPECT_TRUE(condition.IsActive()) << "active after the undo, also when it was not before";
        EXPECT_EQ(columnId, condition.GetDataSource());
        EXPECT_EQ(ConditionBehavior::NegativeEdge, condition.GetBehavior());
        EXPECT_DOUBLE_EQ(4.5, condition.GetThreshold().ToDouble());
        EXPECT_TRUE(condition.GetKeepPreData());
        EXPECT_DOUBLE_EQ(0.25, condition.GetTriggerBuffers().first.ToDouble());
        EXPECT_DOUBLE_EQ(2.0, condition.GetTriggerBuffers().second.ToDouble())
            << "the post-trigger length is its own, not the pre-trigger length";
        // Still followed: a second deletion is noticed again.
        ASSERT_TRUE(repository->DeleteDataSource(columnId, true));
        EXPECT_FALSE(condition.IsActive());
    }
}

TEST_F(StartStopConditionTest, TwoDeletionsAreUndoneNewestFirst)
{
    const QUuid first = AddColumn();
    const QUuid second = AddColumn();
    ZStartStopCondition condition;
    condition.SetDataSource(first);
    condition.SetBehavior(ConditionBehavior::IsAbove);
    ASSERT_TRUE(repository->DeleteDataSource(first, true));
    condition.SetDataSource(second);
    condition.SetBehavior(ConditionBehavior::IsBelow);
    ASSERT_TRUE(repository->DeleteDataSource(second, true));
    // Each deletion that can be undone adds one set of kept settings, and the sets are given back
    // like a stack, the newest on top.
    EXPECT_EQ(2, condition.GetRecoveryDepth());

    // Only the newest deletion listens: bringing the first back first does nothing.
    ASSERT_TRUE(repository->UndeleteDataSource(first));
    EXPECT_TRUE(condition.GetDataSource().isNull());
    // Deleted once more so that it can be brought back further down. The condition is not bound to
    // it now, so this adds nothing to the kept settings.
    ASSERT_TRUE(repository->DeleteDataSource(first, true));

    ASSERT_TRUE(repository->UndeleteDataSource(second));
    EXPECT_EQ(second, condition.GetDataSource());
    EXPECT_EQ(ConditionBehavior::IsBelow, condition.GetBehavior());
    // With the newer set used up, the older one listens. It takes the condition back to the first
    // source even though it is bound to the second.
    ASSERT_TRUE(repository->UndeleteDataSource(first));
    EXPECT_EQ(first, condition.GetDataSource());
    EXPECT_EQ(ConditionBehavior::IsAbove, condition.GetBehavior());
    EXPECT_EQ(0, condition.GetRecoveryDepth());
}

TEST_F(StartStopConditionTest, ASourceDeletedForGoodLeavesTheConditionInactiveAndUnbound)
{
    const QUuid columnId = AddColumn();
    auto condition = Armed(columnId, ConditionBehavior::IsAbove, 0.0);
    // With false the source cannot return, so no settings are kept and the recovery depth stays at
    // 0.
    ASSERT_TRUE(repository->DeleteDataSource(columnId, false));
    EXPECT_FALSE(condition->IsActive());
    EXPECT_FALSE(condition->IsArmed()) << "an inactive condition keeps no tester";
    EXPECT_TRUE(condition->GetDataSource().isNull());
    EXPECT_EQ(0, condition->GetRecoveryDepth());
    condition->Arm();
    EXPECT_FALSE(condition->IsArmed());

    // A soft deletion then a purge: the kept settings go with the source.
    const QUuid other = AddColumn();
    ASSERT_EQ(0, condition->SetDataSource(other));
    ASSERT_TRUE(repository->DeleteDataSource(other, true));
    // The second call acts on a source that is already softly deleted and turns that into a final
    // deletion, after which undeleting fails.
    ASSERT_TRUE(repository->DeleteDataSource(other, false));
    EXPECT_FALSE(repository->UndeleteDataSource(other));
    EXPECT_TRUE(condition->GetDataSource().isNull());
}

TEST_F(StartStopConditionTest, FollowsTheSourceThatReplacesItsOwn)
{
    const QUuid oldId = AddColumn();
    const QUuid newId = AddColumn();
    ZStartStopCondition condition;
    ASSERT_EQ(0, condition.SetDataSource(oldId));
    // The condition is not told directly; it learns of the replacement from the repository and
    // moves its binding to the new id.
    repository->ReplaceDataSource(oldId, newId, false);
    EXPECT_EQ(newId, condition.GetDataSource());
}

TEST_F(StartStopConditionTest, AttributesRoundTrip)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("StartCondition"));
    ZStartStopCondition saved;
    saved.SetActive(true);
    saved.SetBehavior(ConditionBehavior::NegativeEdge);
    saved.SetThreshold(ZPhysicalQuantity(2.5, 256));
    saved.SetOffset(ZPhysicalQuantity(-1.25, 256));
    saved.SetKeepPreData(true);
    // Given in mixed units on purpose: 1500 in unit 257 is written as 1.5 s, and 1 in unit 259 as
    // 60 s.
    saved.SetTriggerBuffers({ZDuration(1500.0, 257), ZDuration(1.0, 259)});
    saved.Save(element);
    EXPECT_EQ(QStringLiteral("NegativeEdge"), element.attribute(QStringLiteral("Behavior")));
    EXPECT_EQ(QStringLiteral("1.5"), element.attribute(QStringLiteral("PreDataLength")));
    EXPECT_EQ(QStringLiteral("60"), element.attribute(QStringLiteral("PostDataLength")));
    EXPECT_EQ(256, saved.GetTriggerBuffers().first.GetUnit()) << "saving leaves the lengths in seconds";
    EXPECT_EQ(QStringLiteral("1"), element.attribute(QStringLiteral("OneShot")));

    ZStartStopCondition loaded;
    loaded.Load(element);
    EXPECT_TRUE(loaded.IsActive());
    EXPECT_TRUE(loaded.GetKeepPreData());
    EXPECT_EQ(ConditionBehavior::NegativeEdge, loaded.GetBehavior());
    EXPECT_DOUBLE_EQ(2.5, loaded.GetThreshold().ToDouble());
    // The unit does not make the round trip: the threshold was saved with 256 and comes back as a
    // bare number with unit 0.
    EXPECT_EQ(0, loaded.GetThreshold().GetUnit());
    EXPECT_DOUBLE_EQ(-1.25, loaded.GetOffset().ToDouble());
    EXPECT_DOUBLE_EQ(1.5, loaded.GetTriggerBuffers().first.ToDouble());
    EXPECT_DOUBLE_EQ(60.0, loaded.GetTriggerBuffers().second.ToDouble());
}

TEST_F(StartStopConditionTest, ReadingBehaviorsAndUnreadableAttributes)
{
    // A behaviour may be given as a number or as a name. Names must match in case, unknown names
    // become None, and a number without a name is kept as it is.
    struct Case
    {
        const char* behavior;
        int expected;
    } cases[] = {{"3", ConditionBehavior::NegativeEdge},
                 {"Equals", ConditionBehavior::Equals},
                 {"Bogus", ConditionBehavior::None},
                 {"isabove", ConditionBehavior::None},
                 {"9", 9},
                 {"", ConditionBehavior::IsBelow}};
    for (const Case& c : cases) {
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("StopCondition"));
        element.setAttribute(QStringLiteral("Behavior"), QLatin1String(c.behavior));
        ZStartStopCondition condition;
        // Preset to something other than None, so a None afterwards must have come from Load.
        condition.SetBehavior(ConditionBehavior::IsBelow);
        condition.Load(element);
        EXPECT_EQ(c.expected, condition.GetBehavior()) << c.behavior;
        // A code without a name is written as its number and reads back.
        QDomElement written = document.createElement(QStringLiteral("StopCondition"));
        condition.Save(written);
        ZStartStopCondition reread;
        reread.Load(written);
        EXPECT_EQ(c.expected, reread.GetBehavior()) << c.behavior;
    }

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("StartCondition"));
    element.setAttribute(QStringLiteral("Active"), QStringLiteral("yes"));
    // Unlike the other texts here, these two do read as numbers, though not finite ones, and are
    // kept.
    element.setAttribute(QStringLiteral("Threshold"), QStringLiteral("inf"));
    element.setAttribute(QStringLiteral("Offset"), QStringLiteral("nan"));
    element.setAttribute(QStringLiteral("PreDataLength"), QStringLiteral("garbage"));
    element.setAttribute(QStringLiteral("DataSource"), QStringLiteral("not an id"));
    ZStartStopCondition condition;
    // Set beforehand, so that the inactive state checked below can only come from the unreadable
    // attribute.
    condition.SetActive(true);
    condition.Load(element);
    EXPECT_FALSE(condition.IsActive()) << "a text that is no number reads as 0";
    EXPECT_TRUE(std::isinf(condition.GetThreshold().ToDouble()));
    EXPECT_TRUE(std::isnan(condition.GetOffset().ToDouble()));
    EXPECT_DOUBLE_EQ(0.0, condition.GetTriggerBuffers().first.ToDouble());
    EXPECT_TRUE(condition.GetDataSource().isNull());
    // Armed with such a level, it never fires and does not fail.
    condition.SetActive(true);
    condition.SetBehavior(ConditionBehavior::IsAbove);
    condition.Arm();
    EXPECT_FALSE(condition.HasTester());
}

TEST_F(StartStopConditionTest, ALoadedSourceIsFollowedOnceTheRepositoryHasIt)
{
    ZDataSourceFactory::Args args;
    // The id is made before the source exists, because Load has to meet an id that the repository
    // does not know yet.
    args.euid = QUuid::createUuid();
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("StartCondition"));
    element.setAttribute(QStringLiteral("Active"), QStringLiteral("1"));
    element.setAttribute(QStringLiteral("DataSource"), args.euid.toString());
    ZStartStopCondition condition;
    condition.Load(element);
    EXPECT_EQ(args.euid, condition.GetDataSource()) << "set without checks";

    repository->AddDataSource(std::make_unique<FakeDataSource>(1001, args, &kinds.log));
    // Nothing was called on the condition after the source was added. That it reacts to this
    // deletion shows it began to follow the source by itself.
    ASSERT_TRUE(repository->DeleteDataSource(args.euid, true));
    EXPECT_FALSE(condition.IsActive());
    EXPECT_TRUE(condition.GetDataSource().isNull());
}

} // namespace
