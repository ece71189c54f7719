#include "HardwareFixture.h"

#include "fakes/FakeZuzer.h"

namespace {

TEST_F(HardwareTest, EverySetterStoresItsValueAndAnswersTrue)
{
    NorvaTriggerState& state = hardware->GetNorvaTriggerState();
    FakeNorvaSensor sensor(21130);
    FakeNorvaMeasurement* position = sensor.AddMeasurement(QStringLiteral("Position"));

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
    EXPECT_EQ(sensor.GetSamplePeriod(true), 0.02);
    EXPECT_TRUE(state.SetSensorsSamplePeriod({&sensor, nullptr}, 0.03));
    EXPECT_EQ(sensor.GetSamplePeriod(true), 0.03);
    EXPECT_FALSE(hardware->IsSampling()) << "a setter never starts a run";
    EXPECT_FALSE(state.IsReconfiguring());
    state.SetTriggerMeasurement(nullptr);
}

TEST_F(HardwareTest, AMeasurementTheHardwareDoesNotDriveArmsNoTrigger)
{
    FakeSensor foreignSensor(1, 0.1);
    FakeMeasurement* foreign = foreignSensor.AddMeasurement(QStringLiteral("Other"));
    NorvaTriggerState& state = hardware->GetNorvaTriggerState();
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
    EXPECT_EQ(state.GetTriggerTime(), 4.25);
    EXPECT_EQ(hardware->GetTriggerState(), static_cast<Zuzer::IFrameMode*>(&state));
}

} // namespace
