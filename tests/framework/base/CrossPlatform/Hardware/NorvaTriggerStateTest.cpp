/*
 * Exercises the trigger state held by the hardware manager, first idle and then during a run. The
 * idle tests set values and read them back, and show which of them ClearTrigger and Reset drop.
 * The parameterised suite starts a run, applies one setter and compares the fixture's call log
 * with a single stop, prepare and start. The state keeps a plain pointer to the trigger
 * measurement, so a test that arms one lets go of it before its body ends.
 */
#include "HardwareFixture.h"

#include "fakes/FakeZuzer.h"

#include <functional>
#include <vector>

namespace {

TEST_F(HardwareTest, EverySetterStoresItsValueAndAnswersTrue)
{
    NorvaTriggerState& state = hardware->GetNorvaTriggerState();
    FakeNorvaSensor sensor(21130);
    FakeNorvaMeasurement* position = sensor.AddMeasurement(QStringLiteral("Position"));

    // The values set here differ from those the single setters store below, so a setter that did
    // nothing would leave an old value and fail.
    EXPECT_TRUE(state.SetTrigger(2, position, true, 1.5, 0.1, 0.2));
    EXPECT_EQ(state.GetTriggerMeasurement(), position);
    EXPECT_EQ(state.GetEdgeKind(), 2);
    EXPECT_TRUE(state.IsSingleFrame());
    EXPECT_EQ(state.GetLevel(), 1.5);
    EXPECT_TRUE(state.SetEdgeKind(3));
    EXPECT_TRUE(state.SetLevel(-2.0));
    EXPECT_TRUE(state.SetSingleFrame(false));
    EXPECT_TRUE(state.SetTriggerWindow(0.3, 0.4));
    EXPECT_EQ(state.GetEdgeKind(), 3);
    EXPECT_EQ(state.GetLevel(), -2.0);
    EXPECT_FALSE(state.IsSingleFrame());
    EXPECT_EQ(state.GetPreTriggerTime(), 0.3);
    EXPECT_EQ(state.GetPostTriggerTime(), 0.4);
    // Setting the frame mode succeeds and says so.
    EXPECT_TRUE(state.SetFrameMode(2, position, false, 0.0, 0.5, 0.6, {&sensor}, 0.02));
    // The last argument of SetFrameMode goes to the sensors in its list, so the sensor now has the
    // period 0.02.
    EXPECT_EQ(sensor.GetSamplePeriod(true), 0.02);
    // A null entry in the list is passed over: the answer is still true and the real sensor gets
    // 0.03.
    EXPECT_TRUE(state.SetSensorsSamplePeriod({&sensor, nullptr}, 0.03));
    EXPECT_EQ(sensor.GetSamplePeriod(true), 0.03);
    EXPECT_FALSE(hardware->IsSampling()) << "a setter never starts a run";
    EXPECT_FALSE(state.IsReconfiguring());
    // The measurement comes from the local sensor, which is destroyed before the fixture's
    // teardown, so the state must not keep pointing at it.
    state.SetTriggerMeasurement(nullptr);
}

TEST_F(HardwareTest, AMeasurementTheHardwareDoesNotDriveArmsNoTrigger)
{
    FakeSensor foreignSensor(1, 0.1);
    FakeMeasurement* foreign = foreignSensor.AddMeasurement(QStringLiteral("Other"));
    NorvaTriggerState& state = hardware->GetNorvaTriggerState();
    // True does not mean the measurement was taken. A caller has to read GetTriggerMeasurement to
    // learn whether a trigger is armed.
    EXPECT_TRUE(state.SetTriggerMeasurement(foreign));
    EXPECT_EQ(state.GetTriggerMeasurement(), nullptr);
}

TEST_F(HardwareTest, ResetClearsEverythingButTheTriggerTime)
{
    NorvaTriggerState& state = hardware->GetNorvaTriggerState();
    FakeNorvaSensor sensor(21130);
    state.SetTrigger(2, sensor.AddMeasurement(QStringLiteral("Position")), true, 1.0, 0.1, 0.2);
    state.SetBurst(true);
    state.SetTriggerTime(4.25);
    state.SetFired(true);
    state.SetTimeShifted(true);
    state.SetInhibited(true);

    // ClearTrigger undoes what one frame left behind, the fired and time-shifted marks, while
    // Reset below also drops the settings.
    state.ClearTrigger();
    EXPECT_FALSE(state.IsFired());
    EXPECT_FALSE(state.IsTimeShifted());
    EXPECT_TRUE(state.IsInhibited()) << "a new frame keeps the settings";
    EXPECT_NE(state.GetTriggerMeasurement(), nullptr);

    state.Reset();
    EXPECT_EQ(state.GetTriggerMeasurement(), nullptr);
    EXPECT_EQ(state.GetEdgeKind(), 0);
    EXPECT_EQ(state.GetLevel(), 0.0);
    EXPECT_EQ(state.GetPreTriggerTime(), 0.0);
    EXPECT_EQ(state.GetPostTriggerTime(), 0.0);
    EXPECT_FALSE(state.IsSingleFrame());
    EXPECT_FALSE(state.IsBurst());
    EXPECT_FALSE(state.IsInhibited());
    // The trigger time set above outlives both ClearTrigger and Reset.
    EXPECT_EQ(state.GetTriggerTime(), 4.25);
    // The cast converts to the interface base first, so the comparison checks that both getters
    // lead to the same object.
    EXPECT_EQ(hardware->GetTriggerState(), static_cast<Zuzer::IFrameMode*>(&state));
}

// ---- a setter applied while a run samples ----

struct SetterCase
{
    // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // Applies one setter and passes on its answer. The sensor is there for the cases that need a
    // measurement or a sample period.
    std::function<bool(NorvaTriggerState&, FakeNorvaSensor&)> apply;
};

class RunningSetterTest : public HardwareTest, public ::testing::WithParamInterface<SetterCase>
{
};

TEST_P(RunningSetterTest, StopsAndStartsTheRunOnceWhileReconfiguringAndAnswersTrue)
{
    FakeNorvaInterface* hardwareInterface = Add(ZData::Tendril);
    FakeNorvaSensor* sensor = hardwareInterface->AddChannelSensor(21130);
    NorvaTriggerState& state = hardware->GetNorvaTriggerState();
    ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    std::vector<bool> reconfiguringAtStart;
    // Installed after the first start, so it records only restarts. One entry that is true shows a
    // single start made with the flag already up; the flag must be down again once the setter
    // returns.
    hardwareInterface->onStartSampling = [&] { reconfiguringAtStart.push_back(state.IsReconfiguring()); };
    TakeLog();

    EXPECT_TRUE(GetParam().apply(state, *sensor));
    EXPECT_EQ(TakeLog(), (QStringList{"3.StopSampling", "3.PrepareSampling", "3.StartSampling"}));
    EXPECT_EQ(reconfiguringAtStart, std::vector<bool>{true});
    EXPECT_FALSE(state.IsReconfiguring());
    EXPECT_TRUE(hardware->IsSampling());
    // The callback refers to locals of this body, so it is removed before they go out of scope.
    hardwareInterface->onStartSampling = nullptr;
    // The TriggerMeasurement case leaves the state pointing at a measurement of the sensor; Reset
    // drops it.
    state.Reset();
}

INSTANTIATE_TEST_SUITE_P(
    Setters, RunningSetterTest,
    ::testing::Values(
        SetterCase{"EdgeKind", [](NorvaTriggerState& s, FakeNorvaSensor&) { return s.SetEdgeKind(3); }},
        SetterCase{"FrameMode",
                   [](NorvaTriggerState& s, FakeNorvaSensor& sensor) {
                       // A null measurement is enough here: the run is restarted whether or not a
                       // trigger ends up armed.
                       return s.SetFrameMode(2, nullptr, true, 1.0, 0.1, 0.2, {&sensor}, 0.02);
                   }},
        SetterCase{"Trigger", [](NorvaTriggerState& s,
                                 FakeNorvaSensor&) { return s.SetTrigger(2, nullptr, true, 1.0, 0.1, 0.2); }},
        SetterCase{"TriggerMeasurement",
                   [](NorvaTriggerState& s, FakeNorvaSensor& sensor) {
                       return s.SetTriggerMeasurement(sensor.AddMeasurement(QStringLiteral("Position")));
                   }},
        SetterCase{"SingleFrame",
                   [](NorvaTriggerState& s, FakeNorvaSensor&) { return s.SetSingleFrame(true); }},
        SetterCase{"Level", [](NorvaTriggerState& s, FakeNorvaSensor&) { return s.SetLevel(0.5); }},
        SetterCase{"PreTriggerTime",
                   [](NorvaTriggerState& s, FakeNorvaSensor&) { return s.SetPreTriggerTime(0.5); }},
        SetterCase{"PostTriggerTime",
                   [](NorvaTriggerState& s, FakeNorvaSensor&) { return s.SetPostTriggerTime(0.5); }},
        SetterCase{"TriggerWindow",
                   [](NorvaTriggerState& s, FakeNorvaSensor&) { return s.SetTriggerWindow(0.1, 0.5); }},
        SetterCase{"SensorsSamplePeriod",
                   [](NorvaTriggerState& s, FakeNorvaSensor& sensor) {
                       return s.SetSensorsSamplePeriod({&sensor}, 0.01);
                   }}),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

TEST_F(HardwareTest, TheBurstFlagChangesWithoutRestartingTheRun)
{
    Add(ZData::Tendril);
    ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    // Throws away the entries of the start itself, so the empty log below speaks only for
    // SetBurst.
    TakeLog();
    NorvaTriggerState& state = hardware->GetNorvaTriggerState();
    state.SetBurst(true);
    EXPECT_TRUE(state.IsBurst());
    EXPECT_TRUE(TakeLog().isEmpty());
    state.Reset();
}

} // namespace
