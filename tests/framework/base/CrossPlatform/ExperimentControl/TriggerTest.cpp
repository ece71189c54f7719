/*
 * Drives trigger managers, their soft and hardware triggers and the frame control through a live
 * experiment control with fake hardware behind it. A test binds both inputs of a bundle to one
 * column's run, names input 1 as the trigger input and then pushes samples into the column. A
 * manager carries its trigger while the experiment samples: a sensor column leads to one hardware
 * trigger shared through the registry, a calculated column to a soft trigger of the manager's own.
 * Stops and completed frames arrive from the event loop, so tests run it between a push and the
 * check of its effect. The registry is a singleton and has to be emptied after each test.
 */
#include "DataBundles/ZDataBundle2D.h"
#include "DataBundles/ZFrameAdapter.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "ExperimentControl/SoftTriggerAdapter.h"
#include "ExperimentControl/ZFrameControl.h"
#include "ExperimentControl/ZSoftTrigger.h"
#include "ExperimentControl/ZTriggerInTheBox.h"
#include "ExperimentControl/ZTriggerManager.h"
#include "ExperimentControl/ZTriggerManagerRegistry.h"
#include "ExperimentControlFixture.h"
#include "framework/base/CrossPlatform/DataSources/TestKinds.h"

using namespace ExperimentControls;
using namespace Conditions;

namespace {

// Counts the changes that reach the end of an input's chain.
class ChangeCounter : public ZEventHandlerHost
{
public:
    // Counting starts here, so changes raised on the input before the counter was built are not
    // included.
    explicit ChangeCounter(ZDataInput& input)
    {
        input.DataChanged.AddHandler(MakeDelegate(this, &ChangeCounter::OnChanged));
    }
    void OnChanged(ZData::IDataRead&, ZData::ZDataChangedEventArgs&) { ++changes; }

    int changes = 0;
};

// Trigger bundles over the repository's columns, with settings 1 active.
class TriggerTest : public RecordingTest
{
public:
    void SetUp() override
    {
        RecordingTest::SetUp();
        // The set has to exist before it can be made active, since activating an unknown id is
        // only logged. The managers made by Manager() belong to this set 1.
        control->CreateSettings(1, false);
        control->SetActiveSettingsId(1);
    }
    void TearDown() override
    {
        // Managers may hold a main bundle, so they go before the bundles in made, and both go
        // before the base class takes down the control and the repository they work on.
        ZTriggerManagerRegistry::Instance().DeleteAll();
        made.clear();
        RecordingTest::TearDown();
    }
    // A real two-input bundle, both inputs reading the run the column is filling.
    ZDataBundle2D* Bundle(const QUuid& column)
    {
        // The bundle belongs to made; the pointer handed out is good until made is cleared, in
        // TearDown or by the test itself.
        made.push_back(std::make_unique<ZDataBundle2D>(nullptr));
        ZDataBundle2D* bundle = made.back().get();
        ZData::IDataSource* source = repository->FindDataSource(column);
        // Both inputs read the same run, so a single push into the column reaches the trigger
        // input and the other input alike.
        for (int input = 0; input < 2; ++input)
            bundle->SetInputSource(input, source, Run(column)->GetDataSetID(), true, false, false, false);
        // Input 1 is the one the tests use as trigger input. This is an EXPECT because ASSERT
        // cannot be used in a function that returns a value.
        EXPECT_NE(nullptr, bundle->GetDataInput(1)->GetDataSet());
        return bundle;
    }
    // A sensor column bound to the fixture's sensor.
    QUuid SensorColumn()
    {
        const QUuid column = AddColumn(1000);
        // The column only borrows the measurement, which stays owned by the sensor. The cast
        // relies on the fixture's repository handing out FakeDataSource objects for its columns.
        static_cast<FakeDataSource*>(repository->FindDataSource(column))->m_hardwareMeasurement =
            sensor->m_measurements.front().get();
        return column;
    }
    // Kind 0 takes the control's own way of creating a manager for settings 1. Another kind is
    // built here and added to the registry directly, so that two managers of different kinds can
    // exist side by side.
    ZTriggerManager* Manager(int kind = 0)
    {
        if (kind == 0) {
            ZTriggerManager* manager = nullptr;
            EXPECT_EQ(0, control->CreateTriggerManager(1, manager));
            return manager;
        }
        // The registry takes ownership; the returned pointer lives until the manager is deleted
        // there.
        return ZTriggerManagerRegistry::Instance().Add(std::make_unique<ZTriggerManager>(kind, 1));
    }

    // Owns the bundles of the running test. Clearing it destroys them, which one test does on
    // purpose while a frame control still refers to its bundle.
    std::vector<std::unique_ptr<ZDataBundle2D>> made;
};

TEST_F(TriggerTest, AManagerHasNoOffsetAndNeedsSomeDataAroundItsTrigger)
{
    ZTriggerManager* manager = Manager();
    // An offset is refused with an error code and leaves the reported offset at 0.
    EXPECT_EQ(Error::NotSupported, manager->SetOffset(ZPhysicalQuantity(2.0, 256)));
    EXPECT_DOUBLE_EQ(0.0, manager->GetOffset().ToDouble());
    // Two zero lengths would leave no data before or after the trigger, so the pair is ignored;
    // 0.1 and 0.5 are accepted below.
    EXPECT_EQ(Error::Ignored, manager->SetTriggerBuffers({ZDuration(0.0, 256), ZDuration(0.0, 256)}));
    int announced = 0;
    struct Counter : ZEventHandlerHost
    {
        int* count;
        void On(IExperimentControl&, ZTriggerBuffersEventArgs&) { ++*count; }
    } counter;
    counter.count = &announced;
    // The handler is attached after the refused call, so the count of 1 comes from the accepted
    // lengths alone.
    manager->TriggerBuffersChanged.AddHandler(MakeDelegate(&counter, &Counter::On));
    EXPECT_EQ(0, manager->SetTriggerBuffers({ZDuration(0.1, 256), ZDuration(0.5, 256)}));
    EXPECT_EQ(1, announced);
    EXPECT_EQ(QStringLiteral("ZTriggerManager"), ZTriggerManager::GetOwnerDescription());
}

TEST_F(TriggerTest, StartAndStopOnlyWhileMonitoringAndOnlyOnce)
{
    ZTriggerManager* manager = Manager();
    EXPECT_EQ(Error::Ignored, manager->Start()) << "not monitoring";
    ASSERT_TRUE(control->StartMonitoring());
    ZExperimentSettings* settings = control->FindSettings(1);
    // Monitoring by itself does not lock the sampling rate. Checking this first shows that the
    // later refusal is due to the running trigger.
    EXPECT_TRUE(settings->CanChangeSamplingRate());
    EXPECT_EQ(0, manager->Start());
    EXPECT_EQ(Error::Ignored, manager->Start()) << "already started";
    EXPECT_FALSE(settings->CanChangeSamplingRate()) << "not while a trigger of the settings runs";
    EXPECT_EQ(0, manager->Stop());
    // A second Stop is answered like a second Start: Ignored, with the state left as it is.
    EXPECT_EQ(Error::Ignored, manager->Stop());
    EXPECT_TRUE(settings->CanChangeSamplingRate());
}

TEST_F(TriggerTest, TheRegistryAnswersForWithdrawnAndUnknownManagers)
{
    ZTriggerManager* manager = Manager();
    ZExperimentSettings* settings = control->FindSettings(1);
    int changes = 0;
    struct Counter : ZEventHandlerHost
    {
        int* count;
        void On(IExperimentSettings&, ZExperimentSettingsEventArgs&) { ++*count; }
    } counter;
    counter.count = &changes;
    // The handler sits on the settings and not on the manager, so it counts only what the settings
    // pass on.
    settings->TriggersChanged.AddHandler(MakeDelegate(&counter, &Counter::On));
    manager->SetBehavior(ConditionBehavior::IsAbove);
    EXPECT_EQ(1, changes) << "an attached manager's change is the settings' trigger change";

    EXPECT_EQ(Error::TriggerDoesNotExist, control->RestoreTriggerManager(manager)) << "not withdrawn";
    // The last argument 0 withdraws the manager but keeps it restorable. The withdrawal is itself
    // a trigger change, which takes the count from 1 to 2.
    EXPECT_EQ(0, control->WithdrawTriggerManager(manager, 0));
    EXPECT_EQ(2, changes);
    EXPECT_TRUE(control->GetTriggerManagers(1).isEmpty());
    EXPECT_EQ(Error::Ignored, manager->SetBehavior(ConditionBehavior::IsBelow))
        << "a withdrawn manager is disabled";
    // A manager that is already withdrawn cannot be withdrawn again.
    EXPECT_EQ(Error::InvalidParameterValue, control->WithdrawTriggerManager(manager, 0));
    // Restoring brings back the same object, so the pointer held by the test is valid again for
    // changes.
    EXPECT_EQ(0, control->RestoreTriggerManager(manager));
    EXPECT_EQ(QList<ZTriggerManager*>{manager}, control->GetTriggerManagers(1));
    EXPECT_EQ(0, manager->SetBehavior(ConditionBehavior::IsBelow));
    // With 1 the manager is deleted instead of set aside. From here the pointer is only a key to
    // look up and must not be dereferenced.
    EXPECT_EQ(0, control->WithdrawTriggerManager(manager, 1));
    EXPECT_EQ(Error::InvalidParameterValue, control->WithdrawTriggerManager(manager, 1))
        << "deleted: no longer known";
}

TEST_F(TriggerTest, TheSharedHardwareTriggerLivesWhileAnyManagerUsesIt)
{
    ZDataBundle2D* bundle = Bundle(SensorColumn());
    ZTriggerManager* plain = Manager(0);
    ZTriggerManager* framed = Manager(1);
    // Both managers name the same input of the same sensor bundle, which is what lets one hardware
    // trigger serve them both.
    ASSERT_EQ(0, plain->SetMainBundle(bundle, 1));
    ASSERT_EQ(0, framed->SetMainBundle(bundle, 1));
    ZTriggerManagerRegistry& registry = ZTriggerManagerRegistry::Instance();
    ASSERT_TRUE(control->StartMonitoring());
    ASSERT_NE(nullptr, registry.GetHardwareTrigger()) << "a sensor channel while monitoring: the hardware";
    EXPECT_EQ(2, registry.GetHardwareTriggerUserCount());
    EXPECT_EQ(registry.GetHardwareTrigger(), plain->GetCarryingTrigger());
    EXPECT_EQ(registry.GetHardwareTrigger(), framed->GetCarryingTrigger());
    EXPECT_TRUE(hardware->frameMode.calls.contains(QStringLiteral("measurement Position")));

    // Forgets the calls made while the trigger was set up, so the list holds only what the two
    // withdrawals cause.
    hardware->frameMode.calls.clear();
    // The user count drops from 2 to 1, and the hardware must not be told to drop its edge yet.
    EXPECT_EQ(0, control->WithdrawTriggerManager(plain, 0));
    EXPECT_NE(nullptr, registry.GetHardwareTrigger()) << "the other manager still uses it";
    EXPECT_EQ(1, registry.GetHardwareTriggerUserCount());
    EXPECT_FALSE(hardware->frameMode.calls.contains(QStringLiteral("edge 0")));

    // The count drops from 1 to 0, and only now are the edge and the measurement cleared, in that
    // order.
    EXPECT_EQ(0, control->WithdrawTriggerManager(framed, 1));
    EXPECT_EQ(nullptr, registry.GetHardwareTrigger());
    EXPECT_EQ((QStringList{"edge 0", "measurement none"}), hardware->frameMode.calls)
        << "deleted once, by the last user";
    // Stopping and emptying the registry both come after the trigger is gone; the list staying at
    // two calls shows that neither clears the hardware a second time.
    control->Stop();
    registry.DeleteAll();
    EXPECT_EQ(2, hardware->frameMode.calls.size()) << "and never again";
}

TEST_F(TriggerTest, HardwareLengthsRefusedInSecondsGoAsTheyAre)
{
    ZDataBundle2D* bundle = Bundle(SensorColumn());
    ZTriggerManager* manager = Manager();
    ASSERT_EQ(0, manager->SetMainBundle(bundle, 1));
    // Acquired directly, without monitoring, so this test has to release it again at the end.
    ZTriggerInTheBox* trigger = ZTriggerManagerRegistry::Instance().AcquireHardwareTrigger(*manager);
    // The lengths come in different units: 200 in unit 257 is sent as 0.2 on the first attempt,
    // while 1.0 in unit 256 goes out unchanged.
    const std::pair<ZDuration, ZDuration> lengths{ZDuration(200.0, 257), ZDuration(1.0, 256)};
    struct Case
    {
        // How many window calls in a row the fake refuses.
        int refusals;
        int result;
    } cases[] = {{0, 0}, {1, Error::InvalidParameterValue}, {2, Error::InvalidCondition}};
    // With no refusal the first attempt succeeds and gives 0. With one refusal the lengths are
    // sent again unconverted, and the result still reports InvalidParameterValue. With two
    // refusals both attempts fail and the result is InvalidCondition.
    for (const Case& c : cases) {
        hardware->frameMode.calls.clear();
        hardware->frameMode.refuseWindows = c.refusals;
        EXPECT_EQ(c.result, trigger->SetTriggerBuffers(lengths)) << c.refusals;
        EXPECT_EQ(QStringLiteral("window 0.2 1"), hardware->frameMode.calls.value(0));
    }
    // Reads the calls of the last pass, the one with two refusals, because each pass clears the
    // list before it starts.
    EXPECT_EQ(QStringLiteral("window 200 1"), hardware->frameMode.calls.value(1));
    hardware->frameMode.refuseEdge = true;
    EXPECT_EQ(Error::InvalidCondition, trigger->SetBehavior(ConditionBehavior::IsAbove));
    ZTriggerManagerRegistry::Instance().ReleaseHardwareTrigger(*manager);
}

TEST_F(TriggerTest, AOneShotSoftTriggerStopsTheExperimentOnceFromTheEventLoop)
{
    // A calculated column: no hardware channel behind it.
    const QUuid column = AddColumn(1007);
    ZDataBundle2D* bundle = Bundle(column);
    ZTriggerManager* manager = Manager();
    // The manager is fully set up before monitoring starts, because it is then that it gets the
    // trigger that carries these values.
    ASSERT_EQ(0, manager->SetMainBundle(bundle, 1));
    manager->SetActive(true);
    manager->SetOneShot(true);
    manager->SetBehavior(ConditionBehavior::IsAbove);
    manager->SetThreshold(ZPhysicalQuantity(1.0, 0));
    // No data is wanted before the trigger and 0.2 after it.
    manager->SetTriggerBuffers({ZDuration(0.0, 256), ZDuration(0.2, 256)});
    ASSERT_TRUE(control->StartMonitoring());
    ASSERT_NE(nullptr, manager->GetOwnTrigger()) << "a column without a channel: the soft trigger";
    EXPECT_TRUE(manager->ReadsCalculatedData());
    // The trigger's adapters sit below the column and above the input's unit converter.
    EXPECT_EQ((QList<int>{1000, SoftTriggerAdapter::AdapterType, ZFrameAdapter::AdapterType, 1003, 1004}),
              ChainTypes(*bundle, 1));

    // The threshold is 1.0, so the sample 0.0 does not fire and the sample 2.0 at 0.2 does.
    Push(column, {{0.1, 0.0}, {0.2, 2.0}});
    EXPECT_EQ(Monitoring, control->GetState()) << "not from inside the handler that fired";
    // These samples reach 0.4, which is the trigger time 0.2 plus the 0.2 wanted after it. They
    // lie above the threshold too, yet must not lead to a second stop.
    Push(column, {{0.3, 5.0}, {0.4, 5.0}});
    RunEventLoop();
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_EQ(1, events->Matching(QStringLiteral("StateChanged 4>0")).size());
    // A second stop left in the queue would be delivered by this pass and raise the count to 2.
    RunEventLoop();
    EXPECT_EQ(1, events->Matching(QStringLiteral("StateChanged 4>0")).size());
    EXPECT_EQ(nullptr, manager->GetCarryingTrigger()) << "the triggers are let go when sampling stops";
}

TEST_F(TriggerTest, SoftTriggerTestsFollowTheBehaviourAndOneShot)
{
    const QUuid column = AddColumn();
    ZDataBundle2D* bundle = Bundle(column);
    ZTriggerManager* manager = Manager();
    manager->SetMainBundle(bundle, 1);
    manager->SetOneShot(true);
    manager->SetThreshold(ZPhysicalQuantity(1.0, 0));
    ZFrameControl frameControl;
    // The manager has not been made active yet, so the sample -5 passes although a threshold of 1
    // is set.
    ZSoftTrigger inactive(*manager, &frameControl);
    EXPECT_TRUE(inactive.Test(ZDataValue(-5.0))) << "an inactive trigger passes every sample";

    manager->SetActive(true);
    manager->SetBehavior(ConditionBehavior::IsAbove);
    // A second trigger is built now that the manager is active and has a behaviour to test with.
    ZSoftTrigger trigger(*manager, &frameControl);
    EXPECT_FALSE(trigger.Test(ZDataValue(0.5)));
    EXPECT_TRUE(trigger.Test(ZDataValue(1.5)));
    // The sample 1.5 is not equal to the threshold 1.0. It passes because the IsAbove test is
    // still the one in use.
    trigger.SetBehavior(ConditionBehavior::Equals);
    EXPECT_TRUE(trigger.Test(ZDataValue(1.5))) << "Equals keeps the tester there was";
    // Firing a one-shot trigger drops its tester. Without one it blocks even 9.0, the opposite of
    // an inactive trigger, which lets everything through.
    trigger.Fire(0.3);
    EXPECT_FALSE(trigger.HasTester());
    EXPECT_FALSE(trigger.Test(ZDataValue(9.0))) << "a fired one-shot trigger passes nothing";
    // Setting a behaviour builds a new tester and so arms the trigger again: 0.0 lies below 1.0
    // and passes.
    trigger.SetBehavior(ConditionBehavior::IsBelow);
    EXPECT_TRUE(trigger.Test(ZDataValue(0.0)));
}

// ---- frame control ----

class FrameControlTest : public TriggerTest
{
public:
    // A trigger that passes every sample above 0.
    class AboveZero : public ZCondition
    {
    public:
        // The comparison is strict, so a sample of exactly 0 does not fire; the frame completion
        // test begins with such a sample.
        bool Test(const ZDataValue& value) override { return value.ToDouble() > 0.0; }
    };
    // Frame controls get only a pointer to this. As a member of the fixture it outlives the frame
    // controls that are local to a test body.
    AboveZero trigger;
};

TEST_F(FrameControlTest, FramesStartAtZeroAndLastTenOrTheirSamples)
{
    ZFrameControl frameControl;
    EXPECT_DOUBLE_EQ(10.0, frameControl.GetFrameLength());
    EXPECT_DOUBLE_EQ(0.0, frameControl.GetPreTriggerLength());

    // A real two-input bundle over a sensor's runs: each rebinding resets
    // its alignment, and the frame control follows the new sample period.
    TestMeasurementKind sensor(QUuid::createUuid(), 1000);
    // Stores 50 values against the given times as a new run of the sensor kind, which takes
    // ownership of the data set. The id returned is what the bundle binds to.
    const auto addRun = [&sensor](std::unique_ptr<IDataStorage> times) {
        const QUuid id = QUuid::createUuid();
        auto values = std::make_unique<ZDataCache>();
        for (int i = 0; i < 50; ++i)
            values->AppendValue(ZDataValue(double(i)));
        EXPECT_TRUE(sensor.AddDataSet(std::make_unique<ZDataSet>(
            id, 1u, 1, false, ZDataSet::TimeVariable, std::move(times), std::move(values), &sensor)));
        return id;
    };
    // Times given by a period alone, from which the frame control can learn the pace.
    const auto sampled = [](double period) {
        auto times = std::make_unique<ZIntervalCache>(period);
        times->SetCount(50);
        return std::unique_ptr<IDataStorage>(std::move(times));
    };
    const QUuid atCentiseconds = addRun(sampled(0.01));
    const QUuid atTwoCentiseconds = addRun(sampled(0.02));
    // Times 0, 0.001, 0.004, 0.009 and so on: the gaps grow, so there is no single sample period
    // to find.
    auto irregular = std::make_unique<ZDataCache>();
    for (int i = 0; i < 50; ++i)
        irregular->AppendValue(ZDataValue(i * i * 0.001));
    const QUuid unpaced = addRun(std::move(irregular));

    // Declared after the frame control and the sensor kind, so it is destroyed before both of
    // them.
    ZDataBundle2D bundle(nullptr);
    const auto bindBoth = [&](const QUuid& run) {
        for (int input = 0; input < 2; ++input)
            bundle.SetInputSource(input, &sensor, run, true, false, false, false);
    };
    bindBoth(atCentiseconds);
    frameControl.SetTriggerBuffers(0.5, 2.0);
    frameControl.AddBundle(&bundle);
    frameControl.SetTriggerBundle(&bundle, 1, &trigger);
    // A sample count takes the place of the lengths 0.5 and 2.0 set above: 100 samples at 0.01
    // make a frame of 1.0, with nothing before the trigger.
    frameControl.SetFrameSampleCount(100);
    EXPECT_DOUBLE_EQ(1.0, frameControl.GetFrameLength());
    EXPECT_DOUBLE_EQ(0.0, frameControl.GetPreTriggerLength());
    // Rebinding alone is enough to work the length out again: 100 samples at 0.02 make 2.0.
    bindBoth(atTwoCentiseconds);
    EXPECT_DOUBLE_EQ(2.0, frameControl.GetFrameLength()) << "a new pace, a new length";
    bindBoth(unpaced);
    EXPECT_DOUBLE_EQ(100.0, frameControl.GetFrameLength()) << "without a pace, the count itself";
    EXPECT_EQ(2u, frameControl.GetFrameAdapters().size()) << "the frames stay on the rebound inputs";
}

TEST_F(FrameControlTest, DisablingForgetsTheTrigger)
{
    ZFrameControl frameControl;
    ZDataBundle2D* bundle = Bundle(AddColumn());
    frameControl.AddBundle(bundle);
    frameControl.SetTriggerBundle(bundle, 1, &trigger);
    // One frame adapter for each of the two inputs; the soft trigger adapter is counted
    // separately.
    EXPECT_EQ(2u, frameControl.GetFrameAdapters().size());
    EXPECT_NE(nullptr, frameControl.GetSoftTriggerAdapter());
    // Disabling takes the adapters out of both chains, which leaves the column and the input's own
    // links.
    frameControl.SetEnabled(false);
    EXPECT_EQ((QList<int>{1000, 1003, 1004}), ChainTypes(*bundle, 1));
    EXPECT_EQ((QList<int>{1000, 1003, 1004}), ChainTypes(*bundle, 0));
    frameControl.SetEnabled(true);
    EXPECT_TRUE(frameControl.GetFrameAdapters().empty()) << "nothing until a trigger bundle is set again";
    EXPECT_EQ(nullptr, frameControl.GetSoftTriggerAdapter());
    // The bundle need not be added a second time; naming it as trigger bundle puts the adapters
    // back.
    frameControl.SetTriggerBundle(bundle, 1, &trigger);
    EXPECT_NE(nullptr, frameControl.GetSoftTriggerAdapter());
}

TEST_F(FrameControlTest, AFrameCompletesOnceAfterEveryAdapterIsFull)
{
    const QUuid column = AddColumn();
    ZFrameControl frameControl;
    ZDataBundle2D* bundle = Bundle(column);
    // A frame is full once the data reach 0.2 past the trigger, with nothing kept from before it.
    frameControl.SetTriggerBuffers(0.0, 0.2);
    frameControl.AddBundle(bundle);
    frameControl.SetTriggerBundle(bundle, 1, &trigger);
    int completed = 0;
    struct Counter : ZEventHandlerHost
    {
        int* count;
        void On(ZFrameControl&) { ++*count; }
    } counter;
    counter.count = &completed;
    frameControl.FrameComplete.AddHandler(MakeDelegate(&counter, &Counter::On));

    // Nothing reaches the trigger input's end before its trigger fires.
    ChangeCounter reachingTheInput(*bundle->GetDataInput(1));
    // The value 0 is not above zero, so the trigger input holds the block back.
    Push(column, {{0.05, 0.0}});
    RunEventLoop();
    EXPECT_EQ(0, reachingTheInput.changes);
    // The sample at 0.1 fires, so the frame runs to 0.3. The data end at 0.2 here, and only the
    // next push, up to 0.4, fills the frame.
    Push(column, {{0.1, 1.0}, {0.2, 2.0}});
    EXPECT_EQ(1, reachingTheInput.changes) << "the firing block passes";
    RunEventLoop();
    EXPECT_EQ(0, completed) << "input 0's frame is not full yet";
    Push(column, {{0.3, 3.0}, {0.4, 4.0}});
    EXPECT_EQ(0, completed) << "from the event loop only";
    RunEventLoop();
    EXPECT_EQ(1, completed);
    // Another pass of the loop must not announce the same frame again.
    RunEventLoop();
    EXPECT_EQ(1, completed);
    EXPECT_TRUE(frameControl.GetSoftTriggerAdapter()->IsTesting()) << "ready for the next frame";
}

TEST_F(FrameControlTest, ABundleThatGoesTakesItsAdaptersAlong)
{
    ZFrameControl frameControl;
    ZDataBundle2D* bundle = Bundle(AddColumn());
    frameControl.AddBundle(bundle);
    frameControl.SetTriggerBundle(bundle, 1, &trigger);
    // Destroys the bundle without telling the frame control, which has to notice by itself and
    // drop the bundle, its adapters and the trigger input, reported as -1 afterwards.
    made.clear();
    EXPECT_TRUE(frameControl.GetBundles().isEmpty());
    EXPECT_TRUE(frameControl.GetFrameAdapters().empty());
    EXPECT_EQ(nullptr, frameControl.GetSoftTriggerAdapter());
    EXPECT_EQ(-1, frameControl.GetTriggerInput());
}

} // namespace
