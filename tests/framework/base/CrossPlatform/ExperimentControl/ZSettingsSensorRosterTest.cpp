/*
 * Follows a sensor's settings entry as the sensor is added, detached and attached again. Each test
 * makes its own roster over settings set 2 and calls it by hand after changing the fake hardware.
 * An entry is live while its sensor is present and parked while it is away, and the active sensor
 * and the common rate follow from that. The change counter shows that calls without a usable
 * sensor are announced too.
 */
#include "ExperimentControl/ZSettingsSensorRoster.h"

#include "ExperimentControl/ZSensorSettings.h"
#include "ExperimentControlFixture.h"
#include "ExperimentControlTestValues.h"
#include "Foundation/Events/ZEventHandlerHost.h"

using namespace ExperimentControls;

// Settings 2, active, that have not heard of the fixture's sensor yet; the roster is
// driven by hand, as the control drives it on the hardware manager's events.
class SettingsSensorRosterTest : public ExperimentControlTest, public ZEventHandlerHost
{
public:
    void SetUp() override
    {
        ExperimentControlTest::SetUp();
        settings = control->CreateSettings(2, false);
        control->SetActiveSettingsId(2);
        settings->SettingsChanged.AddHandler(MakeDelegate(this, &SettingsSensorRosterTest::OnChanged));
    }
    void OnChanged(IExperimentSettings&, ZExperimentSettingsEventArgs&) { ++changes; }
    // Looks among the live entries only: a parked entry gives null here. The pointer itself is
    // returned so that a test can check identity and not just equal values.
    const ZSensorSettings* EntryOf(const FakeSensor* s) const
    {
        return settings->GetSensorSettings(s->GetEUID());
    }

    ZExperimentSettings* settings = nullptr;
    int changes = 0;
};

TEST_F(SettingsSensorRosterTest, ASensorsSettingsWaitWhileItIsAwayAndComeBackWithIt)
{
    ZSettingsSensorRoster roster(*settings);
    roster.OnSensorAdded(sensor);
    const ZSensorSettings* entry = EntryOf(sensor);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(settings->GetActiveSensorId(), sensor->GetEUID()) << "the only sensor is active";
    EXPECT_EQ(settings->GetTargetSensor(), sensor->GetEUID());
    // Making the entry, the active sensor and the target sensor together raises one event, not
    // three.
    EXPECT_EQ(changes, 1);

    hardware->Disconnect(sensor);
    roster.OnSensorDetached(sensor);
    EXPECT_EQ(EntryOf(sensor), nullptr);
    // The entry is moved and not copied: the parked set holds the very pointer that was live
    // before.
    EXPECT_EQ(settings->GetParkedSensorSettings().Find(sensor->GetEUID()), entry);
    EXPECT_TRUE(settings->GetUseCommonSamplingRate()) << "no sensor: the common rate";
    EXPECT_TRUE(settings->GetActiveSensorId().isNull());

    hardware->Reconnect(sensor);
    roster.OnSensorAttachedAgain(sensor);
    EXPECT_EQ(EntryOf(sensor), entry) << "the same settings";
    EXPECT_EQ(settings->GetActiveSensorId(), sensor->GetEUID());
    EXPECT_FALSE(settings->GetUseCommonSamplingRate());

    // A sensor the roster never heard of changes nothing as it returns.
    FakeSensor* stranger = hardware->ConnectWorkingSensor(1001, 0.1);
    roster.OnSensorAttachedAgain(stranger);
    EXPECT_EQ(EntryOf(stranger), nullptr);
}

TEST_F(SettingsSensorRosterTest, ANewSensorStartsAtTheActiveRateWithinItsLimits)
{
    ZSettingsSensorRoster roster(*settings);
    roster.OnSensorAdded(sensor);
    settings->SetSensorSamplingRate(sensor, SamplingRate(1.0, KHz));
    FakeSensor* slow = hardware->ConnectWorkingSensor(1001, 0.1);
    // The limit is set before the roster hears of the sensor, as the starting rate is chosen on
    // adding. The active 1 kHz means a period of 0.001 s, shorter than 0.01 s, so the new entry
    // gets 0.01 s.
    slow->m_burstPeriod = 0.01;
    roster.OnSensorAdded(slow);
    ASSERT_NE(EntryOf(slow), nullptr);
    EXPECT_TRUE(EntryOf(slow)->GetSamplingRate().IsSamePeriod(SamplingRate(0.01, S)))
        << "the active rate, slowed to the sensor's fastest";
    EXPECT_EQ(settings->GetActiveSensorId(), sensor->GetEUID()) << "the active sensor stays";
}

TEST_F(SettingsSensorRosterTest, NoSensorOrOneThatTakesNoRateGetsNoSettings)
{
    ZSettingsSensorRoster roster(*settings);
    roster.OnSensorAdded(nullptr);
    EXPECT_EQ(changes, 1) << "announced all the same";
    FakeSensor* photogate = hardware->ConnectWorkingSensor(1500, 0.1);
    photogate->m_photogate = true;
    roster.OnSensorAdded(photogate);
    EXPECT_EQ(EntryOf(photogate), nullptr);
    EXPECT_EQ(changes, 2);
    roster.OnSensorDetached(nullptr);
    roster.OnReadinessChanged(nullptr, true);
    // Two more than before: the detach and the readiness change each announce once, even for null.
    EXPECT_EQ(changes, 4);
}
