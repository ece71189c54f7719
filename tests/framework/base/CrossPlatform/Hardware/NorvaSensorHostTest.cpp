// The sensor model's reach into the hardware manager: what a sensor, its
// measurements, a channel or an output asks and reports goes to the host it
// was made with, never to a manager that merely exists; and the manager's own
// host holds its reports while a poll or a rescan holds its events.
#include "SensorModelFixture.h"

#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaOutput.h"
#include "Hardware/NorvaPollContext.h"
#include "HardwareInterfaces/MeasurementRemovedEventArgs.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "fakes/FakeNorvaSensorHost.h"

#include <QDomDocument>

#include <memory>
#include <vector>

namespace {

// The manager's own events, which a sensor model made with another host must
// never raise.
struct ManagerEventTally : ZEventHandlerHost
{
    void OnSensor(Zuzer::IZuzer&, Zuzer::SensorEventArgs&) { ++sensorEvents; }
    void OnRemoved(Zuzer::IZuzer&, Zuzer::MeasurementRemovedEventArgs&) { ++measurementsRemoved; }
    void Listen(NorvaHardware& hardware)
    {
        for (auto event : {&Zuzer::IZuzer::SensorAdded, &Zuzer::IZuzer::SensorNameChanged,
                           &Zuzer::IZuzer::SensorTurnedOff, &Zuzer::IZuzer::SensorTurnedOn})
            (hardware.*event).AddHandler(MakeDelegate(this, &ManagerEventTally::OnSensor));
        hardware.MeasurementRemoved.AddHandler(MakeDelegate(this, &ManagerEventTally::OnRemoved));
    }
    int sensorEvents = 0;
    int measurementsRemoved = 0;
};

// An interface whose outputs are switched as they ask.
class SwitchingOutputInterface : public FakeNorvaInterface
{
public:
    SwitchingOutputInterface() : FakeNorvaInterface(11, 0) {}
    bool ApplyOutputEnabled(Zuzer::IOutput*) override { return true; }
};

class SensorHostTest : public SensorModelTest
{
protected:
    void SetUp() override
    {
        SensorModelTest::SetUp();
        host = std::make_unique<FakeNorvaSensorHost>(hardware->GetNorvaTriggerState());
    }
    void TearDown() override
    {
        hosted.clear();
        host.reset();
        // The new-data pause is process-wide: the next test starts unpaused.
        NorvaMeasurement::CaptureNewDataPause(nullptr);
        SensorModelTest::TearDown();
    }
    // A sensor of the id made with the fake host.
    NorvaSensor& MakeHosted(int sensorId)
    {
        hosted.push_back(std::make_unique<NorvaSensor>(&datasheets, host.get()));
        QDomElement datasheet;
        EXPECT_TRUE(datasheets.GetSensorDatasheet(sensorId, datasheet)) << sensorId;
        EXPECT_TRUE(hosted.back()->LoadDatasheet(datasheet));
        return *hosted.back();
    }

    std::unique_ptr<FakeNorvaSensorHost> host;
    std::vector<std::unique_ptr<NorvaSensor>> hosted;
};

} // namespace

TEST_F(SensorHostTest, ASensorReportsToItsOwnHostAndNeverToTheRunningManager)
{
    ManagerEventTally manager;
    manager.Listen(*hardware);
    NorvaSensor& sensor = MakeHosted(5001);
    const size_t measurementCount = sensor.GetAllMeasurements().size();
    ASSERT_GT(measurementCount, 0u);

    sensor.SetName(QStringLiteral("Renamed"));
    sensor.SetUserTurnedOn(false);
    sensor.AnnounceSensor();
    EXPECT_EQ(host->Count(&Zuzer::IZuzer::SensorNameChanged), 1);
    EXPECT_EQ(host->Count(&Zuzer::IZuzer::SensorTurnedOff), 1);
    EXPECT_EQ(host->Count(&Zuzer::IZuzer::SensorAdded), 1);
    EXPECT_EQ(host->added.size(), sensor.GetMeasurements().size()) << "every shown measurement is announced";

    const INorvaSensor* gone = &sensor;
    hosted.clear();
    EXPECT_EQ(host->forgotten, std::vector<INorvaSensor*>{const_cast<INorvaSensor*>(gone)});
    EXPECT_EQ(host->destroyed.size(), measurementCount) << "each measurement goes with its sensor";
    EXPECT_EQ(manager.sensorEvents, 0);
    EXPECT_EQ(manager.measurementsRemoved, 0);
}

TEST_F(SensorHostTest, WithoutAHostASensorWorksAloneAndReportsToNobody)
{
    ManagerEventTally manager;
    manager.Listen(*hardware);
    {
        NorvaSensor sensor(&datasheets);
        QDomElement datasheet;
        ASSERT_TRUE(datasheets.GetSensorDatasheet(5001, datasheet));
        ASSERT_TRUE(sensor.LoadDatasheet(datasheet));
        sensor.SetName(QStringLiteral("Alone"));
        sensor.AnnounceSensor();
        EXPECT_FALSE(sensor.QueryUse()) << "nobody answers that it is in use";
        EXPECT_EQ(sensor.GetName(), QStringLiteral("Alone"));
    }
    EXPECT_EQ(manager.sensorEvents, 0);
    EXPECT_EQ(manager.measurementsRemoved, 0);
}

TEST_F(SensorHostTest, TheHostsAnswersSteerTheSensor)
{
    NorvaSensor& sensor = MakeHosted(5001);
    NorvaMeasurement* first = sensor.GetMeasurements().empty()
                                  ? nullptr
                                  : dynamic_cast<NorvaMeasurement*>(sensor.GetMeasurements().front());
    ASSERT_NE(first, nullptr);

    // In use: the host's listeners answer.
    EXPECT_FALSE(sensor.QueryUse());
    host->inUseAnswer = true;
    EXPECT_TRUE(sensor.QueryUse());
    EXPECT_EQ(host->inUseQueries.size(), 2u);

    // A sensor the host keeps on no channel is labelled by its place there.
    host->unplacedIndex = 2;
    EXPECT_EQ(first->GetChannelLabel(), QStringLiteral("Unplaced 3"));
    EXPECT_FALSE(first->GetChannelFlag());

    // The new-data pause is the host's, taken at the run's reset.
    host->newDataPaused = true;
    sensor.ResetMeasurements();
    EXPECT_TRUE(NorvaMeasurement::IsNewDataPaused());
    host->newDataPaused = false;
    sensor.ResetMeasurements();
    EXPECT_FALSE(NorvaMeasurement::IsNewDataPaused());

    // Settings of version 0 read by the host turn zeroing on start off.
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Sensor"));
    element.setAttribute(QStringLiteral("SensorZeroOnStart"), 1);
    host->loadingSettings = true;
    host->settingsVersion = 0;
    ASSERT_TRUE(sensor.Load(element));
    EXPECT_FALSE(sensor.GetZeroOnStart());
    host->settingsVersion = 1;
    ASSERT_TRUE(sensor.Load(element));
    EXPECT_TRUE(sensor.GetZeroOnStart());
}

TEST_F(SensorHostTest, ChannelsAndOutputsReportToTheHostTheyWereMadeWith)
{
    ManagerEventTally manager;
    manager.Listen(*hardware);
    FakeNorvaInterface owner(3, 0);
    NorvaInterfaceChannel channel(&owner, &datasheets, host.get());
    NorvaInterfaceChannel other(&owner, &datasheets, host.get());
    channel.SetDetectedSensorId(5001);
    channel.SetSensor(nullptr);
    other.SwapWith(channel);
    ASSERT_EQ(host->probes.size(), 3u) << "detected, moved away, moved in";
    EXPECT_EQ(host->probes[0], std::make_pair(5001, static_cast<Zuzer::IInterfaceChannel*>(&channel)));
    EXPECT_EQ(host->channelsCleared, 1);

    SwitchingOutputInterface outputs;
    NorvaOutput output(1, &datasheets, host.get());
    output.SetInterface(&outputs);
    output.SetName(QStringLiteral("Wave"));
    EXPECT_EQ(host->outputRenames, 1);
    ASSERT_TRUE(output.SetEnableMode(NorvaOutput::kModeOn));
    EXPECT_EQ(host->outputStateChanges, 1);
    // A run the host says is sampling keeps a running output on.
    host->sampling = true;
    EXPECT_FALSE(output.SetEnableMode(NorvaOutput::kModeDuringRuns));
    EXPECT_TRUE(output.IsEnabled());
    host->sampling = false;
    ASSERT_TRUE(output.SetEnableMode(NorvaOutput::kModeOn));
    output.SetEnableMode(NorvaOutput::kModeDuringRuns);
    EXPECT_FALSE(output.IsEnabled()) << "with no run the output goes off";
    EXPECT_EQ(manager.sensorEvents, 0);
}

// The manager's own host: the sensor's notifications wait while a poll holds
// its events and come out in order once it lets them go; a question is
// answered at once.
TEST_F(SensorHostTest, TheManagersHostHoldsReportsUntilThePollLetsThemGo)
{
    std::vector<QString> seen;
    struct Recorder : ZEventHandlerHost
    {
        std::vector<QString>* seen = nullptr;
        void OnName(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
        {
            seen->push_back(args.GetSensor()->GetName());
        }
        void OnOff(Zuzer::IZuzer&, Zuzer::SensorEventArgs&) { seen->push_back(QStringLiteral("off")); }
        void OnQuery(Zuzer::IZuzer&, Zuzer::SensorQueryEventArgs& args) { args.SetAnswer(true); }
    } recorder;
    recorder.seen = &seen;
    hardware->SensorNameChanged.AddHandler(MakeDelegate(&recorder, &Recorder::OnName));
    hardware->SensorTurnedOff.AddHandler(MakeDelegate(&recorder, &Recorder::OnOff));
    hardware->SensorInUseQuery.AddHandler(MakeDelegate(&recorder, &Recorder::OnQuery));
    NorvaSensor& sensor = Make(5001);

    NorvaPollContext poll(nullptr, hardware, nullptr, nullptr);
    poll.BeginHolding();
    sensor.SetName(QStringLiteral("First"));
    sensor.SetUserTurnedOn(false);
    EXPECT_TRUE(sensor.QueryUse()) << "a question is never held";
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(poll.GetHeldCount(), 2);
    poll.RaiseHeld();
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("First"), QStringLiteral("off")}));
}
