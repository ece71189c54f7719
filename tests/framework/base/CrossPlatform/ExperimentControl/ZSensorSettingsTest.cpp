/*
 * Checks the sampling rate settings kept for a single sensor and the collection that owns such
 * settings. A settings object takes its starting rate and limits from the sensor, clamps requests
 * to them and passes its rate on to linked settings whose sensors share a clock. Setting a rate
 * directly changes the settings alone; stepping goes through the owning set in the control, which
 * also tells the hardware. The tests therefore look at both the settings' rate and the fake
 * sensor's period.
 */
#include "ExperimentControl/ZSensorSettings.h"
#include "ExperimentControl/SamplingRateSelection.h"
#include "ExperimentControlFixture.h"
#include "ExperimentControlTestValues.h"

using namespace ExperimentControls;

namespace {

// Counts the events a sensor settings object raises.
class SensorSettingsEvents : public ZEventHandlerHost
{
public:
    // Both events feed the same counter, so a count of 0 proves that neither was raised.
    explicit SensorSettingsEvents(ZSensorSettings& settings)
    {
        settings.SensorSettingsChanged.AddHandler(MakeDelegate(this, &SensorSettingsEvents::OnChanged));
        settings.SensorSamplingRateChanged.AddHandler(MakeDelegate(this, &SensorSettingsEvents::OnRate));
    }
    void OnChanged(ISensorSettings&, ZExperimentSensorSettingsEventArgs&) { ++count; }
    void OnRate(IExperimentControl&, Conditions::ZSensorSamplingRateEventArgs&) { ++count; }
    int count = 0;
};

TEST_F(ExperimentControlTest, SensorSettingsStartAtTheSensorsDefaultWithinItsLimits)
{
    // The default and limits are put in place before the settings object is made, because its
    // constructor works out the starting rate from the sensor.
    sensor->m_defaultPeriod = 1.0;
    sensor->m_fastestPeriod = 0.01;
    ZSensorSettings oneSecond(1, *sensor);
    EXPECT_EQ(1.0, oneSecond.GetSamplingRate().ToDouble());
    EXPECT_EQ(Hz, oneSecond.GetSamplingRate().GetUnit()) << "a default of 1 s is 1 Hz";
    EXPECT_EQ(-1, oneSecond.GetTrueSamplingRate().GetUnit());
    const std::vector<SamplingRate>& available = oneSecond.GetAvailableSamplingRates();
    ASSERT_FALSE(available.empty());
    EXPECT_TRUE(available.front().IsSamePeriod(SamplingRate(24.0, 260)));
    EXPECT_TRUE(available.back().IsSamePeriod(SamplingRate(100.0, Hz)));

    sensor->m_defaultPeriod = 0.05;
    sensor->m_slowestPeriod = 10.0;
    ZSensorSettings twentyHertz(1, *sensor);
    // Unlike the 1 s default, which turns into 1 Hz, a default of 0.05 s stays a period in seconds
    // and is not rewritten as 20 Hz.
    EXPECT_EQ(0.05, twentyHertz.GetSamplingRate().ToDouble());
    EXPECT_EQ(S, twentyHertz.GetSamplingRate().GetUnit());
    EXPECT_TRUE(twentyHertz.GetAvailableSamplingRates().front().IsSamePeriod(SamplingRate(10.0, S)));
    EXPECT_EQ(QStringLiteral("[Sensor 1000], SR = 0.050000 Seconds"), twentyHertz.ToString());

    // Fast monitoring offers the rates of burst sampling.
    control->GetActiveSettings()->SetRecordingMode(RecordingMode::FastMonitor);
    // The object holds its list of rates, so it is told to rebuild it after the recording mode has
    // changed.
    twentyHertz.RebuildAvailableRates();
    EXPECT_TRUE(twentyHertz.GetAvailableSamplingRates().back().IsSamePeriod(SamplingRate(10.0, 7937)));
}

// The limits are 10 s at the slow end and 0.01 s at the fast end. 60 s becomes 10 s, 1000 Hz is
// 0.001 s and becomes 0.01 s, and 1 Hz lies between them and stays.
TEST_F(ExperimentControlTest, SensorSettingsClampToTheSensorsLimits)
{
    sensor->m_slowestPeriod = 10.0;
    sensor->m_burstPeriod = 0.01;
    ZSensorSettings settings(1, *sensor);
    struct Case
    {
        SamplingRate rate;
        SamplingRate expected;
    } cases[] = {
        {{1.0, Hz}, {1.0, Hz}},
        {{60.0, S}, {10.0, S}},
        {{1000.0, Hz}, {0.01, S}},
    };
    for (const Case& c : cases) {
        // ClampToSensor changes its argument, so it works on a copy and the original is still
        // there for SetRateClamped. Its true result does not mean that the rate was altered: 1 Hz
        // gives true as well.
        SamplingRate rate = c.rate;
        EXPECT_TRUE(settings.ClampToSensor(rate));
        EXPECT_TRUE(rate.IsSamePeriod(c.expected)) << c.rate.DebugText().toStdString();
        settings.SetRateClamped(c.rate);
        EXPECT_TRUE(settings.GetSamplingRate().IsSamePeriod(c.expected));
    }
}

TEST_F(ExperimentControlTest, SensorsOnOneClockShareTheirRate)
{
    FakeSensor* partner = hardware->ConnectWorkingSensor(1001, 0.1);
    FakeSensor* stranger = hardware->ConnectWorkingSensor(1002, 0.2);
    sensor->ShareClockWith(*partner);
    // Held by pointer so that it can be destroyed before its partner further down.
    auto first = std::make_unique<ZSensorSettings>(1, *sensor);
    ZSensorSettings second(1, *partner);
    ZSensorSettings third(1, *stranger);
    SensorSettingsEvents events(second);

    // A sensor on another clock, a null pointer and the object itself are all accepted as
    // arguments and must create no link.
    first->LinkIfShared(&third);
    first->LinkIfShared(nullptr);
    first->LinkIfShared(first.get());
    EXPECT_FALSE(first->IsLinkedWith(third));
    first->LinkIfShared(&second);
    EXPECT_TRUE(first->IsLinkedWith(second));
    EXPECT_TRUE(second.IsLinkedWith(*first));
    // The second object started at 0.1 s. Linking works from the object it is called on, so 0.05 s
    // wins.
    EXPECT_TRUE(second.GetSamplingRate().IsSamePeriod(SamplingRate(0.05, S))) << "the other takes this rate";

    // The link works both ways: a rate set on the second object reaches the first, although the
    // first one made the link.
    second.SetSamplingRate(SamplingRate(200.0, Hz), false);
    EXPECT_TRUE(first->GetSamplingRate().IsSamePeriod(SamplingRate(200.0, Hz)));
    EXPECT_EQ(0.2, third.GetSamplingRate().ToDouble()) << "an unlinked object keeps its rate";
    EXPECT_EQ(0, events.count) << "setting a rate raises nothing";
    EXPECT_DOUBLE_EQ(0.05, sensor->GetSamplePeriod(true)) << "nor touches the hardware";

    // Going undoes the link on the other side.
    first.reset();
    // The second object must have dropped its link by now, or setting its rate would reach into
    // the destroyed first one.
    EXPECT_FALSE(second.IsLinkedWith(third));
    second.SetSamplingRate(SamplingRate(100.0, Hz), false);

    // A sensor the hardware no longer knows links with nothing.
    ZSensorSettings again(1, *sensor);
    hardware->Disconnect(partner);
    again.LinkIfShared(&second);
    EXPECT_FALSE(again.IsLinkedWith(second));
}

// A zero rate is not replaced by a usable one, so code that divides by the stored rate has to
// check for it; the one sign of trouble is a single log line.
TEST_F(ExperimentControlTest, ZeroRateIsLoggedButKept)
{
    ZSensorSettings settings(1, *sensor);
    settings.SetSamplingRate(SamplingRate(0.0, S), false);
    EXPECT_EQ(0.0, settings.GetSamplingRate().ToDouble());
    EXPECT_TRUE(messages.GetLines().filter(QStringLiteral("ZSensorSettings::SetSamplingRate")).size() == 1);
}

TEST_F(ExperimentControlTest, SensorSettingsStepThroughTheOwnersRates)
{
    ZExperimentSettings* owner = control->CreateSettings(1, false);
    control->SetActiveSettingsId(1);
    // Raised by hand because the sensor was connected before this set of settings existed; the
    // entry for it is looked up right after.
    hardware->RaiseSensorEvent(hardware->SensorAdded, sensor);
    ZSensorSettings* entry = owner->GetSensorSettingsCollection()->Find(sensor->GetEUID());
    ASSERT_NE(nullptr, entry);
    ASSERT_TRUE(entry->GetSamplingRate().IsSamePeriod(SamplingRate(20.0, Hz)));

    ASSERT_TRUE(entry->CanIncreaseSamplingRate());
    // The steps follow the owner's common rates, here 10, 20 and 25 Hz. From 20 one step up gives
    // 25, or 0.04 s at the sensor, and two steps down lead by way of 20 to 10.
    entry->IncreaseSamplingRate();
    EXPECT_TRUE(entry->GetSamplingRate().IsSamePeriod(SamplingRate(25.0, Hz)));
    EXPECT_DOUBLE_EQ(0.04, sensor->GetSamplePeriod(true)) << "the owner tells the hardware";
    entry->DecreaseSamplingRate();
    entry->DecreaseSamplingRate();
    EXPECT_TRUE(entry->GetSamplingRate().IsSamePeriod(SamplingRate(10.0, Hz)));

    // At the fastest available rate there is no faster one.
    entry->SetSamplingRate(entry->GetAvailableSamplingRates().back(), false);
    EXPECT_FALSE(entry->CanIncreaseSamplingRate());
    EXPECT_TRUE(entry->CanDecreaseSamplingRate());

    // The settings of the recording in progress stay as they are.
    entry->SetSamplingRate(SamplingRate(20.0, Hz), false);
    RecordRun();
    EXPECT_FALSE(entry->CanIncreaseSamplingRate());
    EXPECT_FALSE(entry->CanDecreaseSamplingRate());
    entry->IncreaseSamplingRate();
    EXPECT_TRUE(entry->GetSamplingRate().IsSamePeriod(SamplingRate(20.0, Hz)));
    control->Stop();

    // Settings of a set the control does not hold cannot step.
    ZSensorSettings orphan(7, *sensor);
    EXPECT_FALSE(orphan.CanIncreaseSamplingRate());
}

// Running the command checks the same conditions as the query and does nothing when they fail, so
// a caller need not ask first. The sensor's run counter shows whether the command got through.
TEST_F(ExperimentControlTest, SensorCommandRunsOnlyWhenTheSensorOffersIt)
{
    ZSensorSettings settings(1, *sensor);
    EXPECT_FALSE(settings.CanRunSensorCommand());
    settings.RunSensorCommand();
    EXPECT_EQ(0, sensor->m_commandRuns);

    sensor->m_commandAvailable = true;
    sensor->m_flag = true;
    EXPECT_TRUE(settings.GetSensorFlag());
    EXPECT_TRUE(settings.CanRunSensorCommand());
    settings.RunSensorCommand();
    EXPECT_EQ(1, sensor->m_commandRuns);

    // The sensor still claims to offer the command; it is its absence from the hardware that
    // blocks the call, and the counter stays at 1.
    hardware->Disconnect(sensor);
    EXPECT_FALSE(settings.CanRunSensorCommand()) << "a sensor the hardware does not know";
    settings.RunSensorCommand();
    EXPECT_EQ(1, sensor->m_commandRuns);
}

TEST_F(ExperimentControlTest, CollectionKeepsEntriesInSensorOrderAndOwnsThem)
{
    FakeSensor* other = hardware->ConnectWorkingSensor(1001, 0.1);
    SensorSettingsCollection collection;
    collection.Insert(std::make_unique<ZSensorSettings>(1, *sensor));
    collection.Insert(std::make_unique<ZSensorSettings>(1, *other));
    const std::vector<ZSensorSettings*> entries = collection.GetEntries();
    ASSERT_EQ(2u, entries.size());
    // The order follows the sensors' ids, whatever the order of insertion, and the text below
    // lists the entries in that same order with a line break after the last one too.
    EXPECT_TRUE(entries[0]->GetSensorId() < entries[1]->GetSensorId());
    EXPECT_EQ(entries[0]->ToString() + QLatin1Char('\n') + entries[1]->ToString() + QLatin1Char('\n'),
              collection.ToString());

    // An entry for a sensor already present replaces the old one, and the old one is handed back
    // with its ownership. The settings ids tell them apart: 1 comes out and 2 stays in.
    std::unique_ptr<ZSensorSettings> replaced =
        collection.Insert(std::make_unique<ZSensorSettings>(2, *sensor));
    ASSERT_NE(nullptr, replaced);
    EXPECT_EQ(1, replaced->GetSettingsId());
    EXPECT_EQ(2, collection.Find(sensor->GetEUID())->GetSettingsId());
    // Taking an id that has no entry gives null and is not an error.
    EXPECT_EQ(nullptr, collection.Take(QUuid::createUuid()));
    collection.DeleteAllEntries();
    EXPECT_TRUE(collection.IsEmpty());
}

} // namespace
