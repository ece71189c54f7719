// What a wireless sensor keeps of its own settings and what it is told
// before a run, over the emulated sensor: the measurement an ion probe's
// device keeps as selected comes back at connection, a user calibration
// saved on the device comes back, a plug-in sensor's zero, own rate and gain
// reach its port before a run and its reported plug marks its channel, and a
// cart's fan comes and goes as an output (and keeps the cart while in use).
#include "SensorModelFixture.h"

#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaOutput.h"
#include "HardwareInterfaces/ICalibration.h"
#include "HardwareInterfaces/MeasurementQueryEventArgs.h"
#include "HardwareInterfaces/MeasurementRemovedEventArgs.h"
#include "HardwareInterfaces/OutputChangedEventArgs.h"
#include "HardwareInterfaces/OutputQueryEventArgs.h"
#include "Interfaces/BLEAccessoryOutput.h"
#include "Interfaces/BLEInterface.h"
#include "Transports/NorvaBLEDriver.h"
#include "emulators/WirelessSensorEmulator.h"
#include "fakes/ScopedDatasheetSet.h"

#include <atomic>
#include <cmath>
#include <utility>

namespace {

constexpr int kSettingsReadNvrCommand = 37;
constexpr int kSelectedMeasurementTag = 29;
constexpr int kIonProbe = 2102;
constexpr int kPlugInDevice = 1024;
constexpr int kCalibratedDevice = 1030;
constexpr int kUserCalTag = 12;

// A wireless device of the fixtures' datasheets, its driver talking to the
// emulated sensor, whose non-volatile records the test keeps by tag
// (missing: the device answers with an error).
class WirelessSettingsTest : public HardwareTest
{
protected:
    void Make(int type)
    {
        NorvaSensor::RegisterCreator(nullptr);
        sensor = std::make_unique<WirelessSensorEmulator>(QStringLiteral("WSN 555"), type);
        sensor->SetCommandHandler([this](int, const QByteArray& command, WirelessSensorEmulator::Reply* reply,
                                         QVector<QByteArray>*) {
            if (command.size() < 2 || quint8(command[0]) != kSettingsReadNvrCommand)
                return false;
            const int stored = nvrTag == quint8(command[1]) ? nvrValue.load() : -1;
            if (stored < 0)
                *reply = {1, QByteArray()};
            else
                *reply = {0, QByteArray(1, char(stored))};
            return true;
        });
        MakeInterface(type);
    }
    // A new interface object for the same device (another computer's).
    void MakeInterface(int type)
    {
        wireless = std::make_unique<BLEInterface>(type, 0, nullptr, Host());
        wireless->SetDriverFactory([this] {
            return std::make_unique<NorvaBLEDriver>([this](const QString& name) -> IBLEDevice* {
                return name == sensor->GetName() ? sensor.get() : nullptr;
            });
        });
    }
    void TearDown() override
    {
        wireless.reset();
        NorvaHardware::DestroyInstance();
        sensor.reset();
        HardwareTest::TearDown();
    }
    NorvaSensor* Connect()
    {
        if (!wireless->ConnectToHardware(sensor->GetName()))
            return nullptr;
        wireless->PollForConnections();
        return wireless->GetChannel(0)->GetNorvaSensor();
    }

    ScopedDatasheetSet set{QStringLiteral(KINETRA_FIXTURES_DIR "/WirelessSensors")};
    std::unique_ptr<WirelessSensorEmulator> sensor;
    std::unique_ptr<BLEInterface> wireless;
    std::atomic<int> nvrTag{-1};
    std::atomic<int> nvrValue{-1};
};

// The manager's questions about the measurements and what went.
struct SelectionEvents : ZEventHandlerHost
{
    explicit SelectionEvents(NorvaHardware& hardware)
    {
        hardware.MeasurementQuery.AddHandler(MakeDelegate(this, &SelectionEvents::OnQuery));
        hardware.MeasurementRemoved.AddHandler(MakeDelegate(this, &SelectionEvents::OnRemoved));
    }
    void OnQuery(Zuzer::IZuzer&, Zuzer::MeasurementQueryEventArgs& args)
    {
        ++queries;
        if (auto* measurement = dynamic_cast<NorvaMeasurement*>(args.GetMeasurement()))
            args.SetAnswer(measurement->GetID() != inUse);
    }
    void OnRemoved(Zuzer::IZuzer&, Zuzer::MeasurementRemovedEventArgs& args)
    {
        if (auto* measurement = dynamic_cast<NorvaMeasurement*>(args.GetMeasurement()))
            removed.append(QStringLiteral("%1%2").arg(measurement->GetID()).arg(args.IsKeep() ? "k" : ""));
    }
    int queries = 0;
    int inUse = -1;
    QStringList removed;
};

struct SelectionCase
{
    const char* name;
    int stored; // -1: the device cannot say
    int inUse;  // the measurement a user still needs
    QVector<int> shown;
    int defaultId; // the one measurement marked default, -1: as the datasheet
    // Each ion measurement is asked about whenever the stored settings are
    // read back: when the probe is placed and when the device is announced.
    int queries;
    QStringList removed;
};

class StoredSelectionTest : public WirelessSettingsTest, public ::testing::WithParamInterface<SelectionCase>
{
};

// What a plug-in sensor's port is sent (read count, then the bytes written),
// as hex, before a run at its default period.
struct PortSetupCase
{
    const char* name;
    int sensorId;
    QStringList portWrites;
};

class PortSetupTest : public WirelessSettingsTest, public ::testing::WithParamInterface<PortSetupCase>
{
};

// The manager's output events, in order, and the answer a user gives when
// asked whether an output may go.
struct FanEvents : ZEventHandlerHost
{
    explicit FanEvents(NorvaHardware& hardware)
    {
        hardware.OutputAttached.AddHandler(MakeDelegate(this, &FanEvents::OnAttached));
        hardware.OutputConnected.AddHandler(MakeDelegate(this, &FanEvents::OnConnected));
        hardware.OutputDisconnected.AddHandler(MakeDelegate(this, &FanEvents::OnDisconnected));
        hardware.OutputDetached.AddHandler(MakeDelegate(this, &FanEvents::OnDetached));
        hardware.OutputQuery.AddHandler(MakeDelegate(this, &FanEvents::OnQuery));
    }
    void OnAttached(Zuzer::IOutput& output, Zuzer::OutputChangedEventArgs&)
    {
        seen << "attached " + output.GetName();
    }
    void OnConnected(Zuzer::IOutput&, Zuzer::OutputChangedEventArgs&) { seen << "connected"; }
    void OnDisconnected(Zuzer::IOutput&, Zuzer::OutputChangedEventArgs&) { seen << "disconnected"; }
    void OnDetached(Zuzer::IOutput&, Zuzer::OutputChangedEventArgs&) { seen << "detached"; }
    void OnQuery(Zuzer::IZuzer&, Zuzer::OutputQueryEventArgs& args)
    {
        seen << "query";
        args.SetAnswer(mayGo);
    }
    QStringList Take()
    {
        QStringList taken = seen;
        seen.clear();
        return taken;
    }
    QStringList seen;
    bool mayGo = true;
};

constexpr int kAccessoryCommand = 42;

// A wireless cart whose accessory port holds a fan.
class FanTest : public WirelessSettingsTest
{
protected:
    void SetUp() override
    {
        WirelessSettingsTest::SetUp();
        Make(1029);
        hardware->SetInterfaceStringLookup([](const QString& key) {
            return key == QLatin1String("DeftFanAccessory") ? QStringLiteral("Fan") : key;
        });
        sensor->SetReply(kAccessoryCommand, {0, QByteArray::fromHex("a5010000")});
    }
    QVector<QByteArray> AccessoryCommands() const
    {
        QVector<QByteArray> payloads;
        for (const auto& sent : sensor->GetSentOn(NorvaBLEDriver::CharacteristicId(0, 2))) {
            if (!sent.bytes.isEmpty() && quint8(sent.bytes[0]) == kAccessoryCommand)
                payloads.append(sent.bytes.mid(1));
        }
        return payloads;
    }
    NorvaOutput* Fan() const
    {
        const QVector<Zuzer::IOutput*> outputs = wireless->GetOutputs();
        return outputs.size() == 1 ? dynamic_cast<NorvaOutput*>(outputs[0]) : nullptr;
    }
};

} // namespace

// The probe's datasheet shows Nitrate (2) and keeps Ammonium (3) and Chloride
// (4) internal.
TEST_P(StoredSelectionTest, TheDevicesSelectedMeasurementIsTheOneShownAtConnection)
{
    const SelectionCase& c = GetParam();
    Make(1026);
    nvrTag = kSelectedMeasurementTag;
    nvrValue = c.stored;
    SelectionEvents events(*hardware);
    events.inUse = c.inUse;
    NorvaSensor* probe = Connect();
    ASSERT_NE(probe, nullptr);
    ASSERT_EQ(probe->GetSensorId(), kIonProbe);
    QVector<int> shown;
    int defaults = 0;
    for (int id : {2, 3, 4}) {
        NorvaMeasurement* measurement = probe->FindMeasurementById(id);
        ASSERT_NE(measurement, nullptr);
        if (measurement->IsSwitchedOn() && !measurement->IsInternal())
            shown.append(id);
        if (c.defaultId >= 0 && measurement->IsDefaultMeas()) {
            ++defaults;
            EXPECT_EQ(id, c.defaultId);
        }
    }
    EXPECT_EQ(shown, c.shown);
    if (c.defaultId >= 0)
        EXPECT_EQ(defaults, 1);
    EXPECT_EQ(events.queries, c.queries);
    EXPECT_EQ(events.removed, c.removed);
}

INSTANTIATE_TEST_SUITE_P(
    Stored, StoredSelectionTest,
    ::testing::Values(SelectionCase{"AnotherOne", 3, -1, {3}, 3, 6, {"2", "4"}},
                      SelectionCase{"AnotherOneWhileTheShownIsInUse", 3, 2, {3}, 3, 6, {"2k", "4"}},
                      SelectionCase{"TheShownOne", 2, -1, {2}, -1, 6, {"3", "4"}},
                      SelectionCase{"UnknownIdShowsTheFirst", 9, -1, {2}, -1, 6, {"2", "3", "4", "2"}},
                      SelectionCase{"NothingStored", -1, -1, {2}, -1, 0, {}}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

// 2103 is a group-6 plug-in sensor at 10 Hz that zeroes on start, selects
// its measurement rate itself and runs at gain 10; 2101 does none of it.
TEST_P(PortSetupTest, APlugInSensorsZeroRateAndGainReachItsPortBeforeARun)
{
    Make(1024);
    ASSERT_TRUE(wireless->ConnectToHardware(sensor->GetName()));
    ASSERT_TRUE(wireless->AddSensor({wireless->GetChannel(0)}, GetParam().sensorId, false, false));
    const int before = sensor->GetSentOn(NorvaBLEDriver::CharacteristicId(1, 2)).size();
    ASSERT_TRUE(wireless->PrepareSampling());
    QStringList writes;
    const auto sent = sensor->GetSentOn(NorvaBLEDriver::CharacteristicId(1, 2));
    for (int i = before; i < sent.size(); ++i) {
        const QByteArray& bytes = sent[i].bytes;
        // Command 15 carries a port transfer: the count to read, then the
        // bytes written; the trigger's own port block is not asked about.
        if (bytes.size() > 2 && quint8(bytes[0]) == 15 && (bytes[2] == 0x41 || bytes[2] == 0x09))
            writes.append(QString::fromLatin1(bytes.mid(1).toHex()));
    }
    EXPECT_EQ(writes, GetParam().portWrites);
}

INSTANTIATE_TEST_SUITE_P(Sensors, PortSetupTest,
                         ::testing::Values(PortSetupCase{"GainSwitchingRateSelecting",
                                                         2103,
                                                         {"004105000000", "00410a000000", "00090a"}},
                                           PortSetupCase{"Plain", 2101, {}}),
                         [](const ::testing::TestParamInfo<PortSetupCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(BLEAccessoryLevelTest, TheLevelIsAWholeNumberWithinAHundredAndZeroWhileOff)
{
    const struct
    {
        bool enabled;
        double value;
        int level;
    } cases[] = {{true, 42.9, 42},   {true, -42.9, -42}, {true, 150.0, 100},
                 {true, -1e9, -100}, {false, 80.0, 0},   {true, std::nan(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(BLEAccessoryOutput::LevelFor(c.enabled, c.value), c.level)
            << c.value << (c.enabled ? " on" : " off");
}

TEST_F(FanTest, AnAttachedFanBecomesAConnectedOutputOnceAndItsLevelGoesToTheDevice)
{
    FanEvents events(*hardware);
    ASSERT_TRUE(wireless->ConnectToHardware(sensor->GetName()));
    wireless->PollForConnections();
    NorvaOutput* fan = Fan();
    ASSERT_NE(fan, nullptr);
    EXPECT_EQ(fan->GetOutputType(), BLEAccessoryOutput::kOutputType);
    EXPECT_EQ(events.Take(), (QStringList{"attached Fan", "connected"}));
    EXPECT_EQ(AccessoryCommands().value(0).toHex(), QByteArray("a5000000"));
    wireless->PollForConnections();
    EXPECT_TRUE(events.Take().isEmpty()) << "reported once";
    EXPECT_EQ(Fan(), fan);

    // Switched off, the device is told 0.
    EXPECT_TRUE(wireless->ApplyOutputDCVoltage(fan));
    EXPECT_EQ(AccessoryCommands().last().toHex(), QByteArray("a600"));
}

TEST_F(FanTest, ARemovedFanGoesUnlessItsOutputIsStillInUse)
{
    FanEvents events(*hardware);
    ASSERT_TRUE(wireless->ConnectToHardware(sensor->GetName()));
    wireless->PollForConnections();
    NorvaOutput* fan = Fan();
    ASSERT_NE(fan, nullptr);
    events.Take();

    // A user still holds it: it stays, disconnected.
    events.mayGo = false;
    wireless->OnAccessoryDetect(false);
    wireless->PollForConnections();
    EXPECT_EQ(events.Take(), (QStringList{"disconnected", "query"}));
    EXPECT_EQ(Fan(), fan);
    wireless->PollForConnections();
    EXPECT_TRUE(events.Take().isEmpty());

    // Back again: the same output connects, nothing new is attached.
    wireless->OnAccessoryDetect(true);
    wireless->PollForConnections();
    EXPECT_EQ(events.Take(), (QStringList{"connected"}));
    EXPECT_EQ(Fan(), fan);

    // Gone with nobody holding it: the output and its channel go.
    events.mayGo = true;
    const int channels = wireless->GetChannelCount();
    wireless->OnAccessoryDetect(false);
    wireless->PollForConnections();
    EXPECT_EQ(events.Take(), (QStringList{"disconnected", "query", "detached"}));
    EXPECT_EQ(Fan(), nullptr);
    EXPECT_EQ(wireless->GetChannelCount(), channels - 1);
}

TEST_F(FanTest, ACartWithoutAFanGetsNoOutput)
{
    sensor->SetReply(kAccessoryCommand, {0, QByteArray::fromHex("a5000000")});
    FanEvents events(*hardware);
    ASSERT_TRUE(wireless->ConnectToHardware(sensor->GetName()));
    wireless->PollForConnections();
    EXPECT_EQ(Fan(), nullptr);
    EXPECT_TRUE(events.Take().isEmpty());
}

// A user's calibration of a sensor whose device keeps it: saved as the
// measurement's calibration saves it (the interface gathers the sensor's
// two-point and offset calibrations into the channel's record), it comes
// back on the next connection of another interface object; cleared, the
// record is gone.
TEST_F(WirelessSettingsTest, AUserCalibrationSavedOnTheDeviceComesBackOnTheNextConnection)
{
    Make(kCalibratedDevice);
    NorvaSensor* probe = Connect();
    ASSERT_NE(probe, nullptr);
    NorvaMeasurement* level = probe->FindMeasurementById(2);
    NorvaMeasurement* height = probe->FindMeasurementById(3);
    ASSERT_TRUE(level && height && level->GetCalibration());
    ASSERT_TRUE(level->GetCalibration()->SetPoint1(1, 10));
    ASSERT_TRUE(level->GetCalibration()->SetPoint2(3, 30));
    height->SetOffsetValue(-2);
    ASSERT_FALSE(sensor->HasRecord(kUserCalTag));

    ASSERT_TRUE(level->GetCalibration()->SaveCalibrationToSensor());
    EXPECT_EQ(sensor->GetRecord(kUserCalTag).size(), 18 + 6) << "a two-point entry and an offset entry";
    EXPECT_FALSE(wireless->WriteRawUserCalDataToSensor(7, QByteArray())) << "a channel the device lacks";

    MakeInterface(kCalibratedDevice);
    probe = Connect();
    ASSERT_NE(probe, nullptr);
    level = probe->FindMeasurementById(2);
    height = probe->FindMeasurementById(3);
    ASSERT_TRUE(level && height && level->GetCalibration());
    double x = 0.0;
    double y = 0.0;
    ASSERT_TRUE(level->GetCalibration()->GetPoint1(x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(1.0, 10.0));
    ASSERT_TRUE(level->GetCalibration()->GetPoint2(x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(3.0, 30.0));
    EXPECT_DOUBLE_EQ(height->GetOffsetValue(), -2.0);

    ASSERT_TRUE(level->GetCalibration()->ClearCalibrationOnSensor());
    EXPECT_FALSE(sensor->HasRecord(kUserCalTag));

    // Without its device nothing is saved.
    ASSERT_FALSE(wireless->ConnectToHardware(QString()));
    EXPECT_FALSE(wireless->WriteRawUserCalDataToSensor(1, QByteArray()));
}

// A plug-in sensor device reports what each port holds: the channel's
// sensor-present flag follows at the next poll; a report for a port the
// device lacks changes nothing.
TEST_F(WirelessSettingsTest, TheReportedSensorIdSetsItsChannelsSensorPresentFlag)
{
    Make(kPlugInDevice);
    ASSERT_TRUE(wireless->ConnectToHardware(sensor->GetName()));
    wireless->PollForConnections();
    NorvaInterfaceChannel* port = wireless->GetChannel(0);
    NorvaInterfaceChannel* other = wireless->GetChannel(1);
    ASSERT_TRUE(port && other);
    const bool otherBefore = other->IsManualChoice();

    wireless->OnRecvSensorID(0, 0);
    wireless->OnRecvSensorID(5, 2103);
    wireless->PollForConnections();
    EXPECT_FALSE(port->IsManualChoice());

    wireless->OnRecvSensorID(0, 2103);
    wireless->PollForConnections();
    EXPECT_TRUE(port->IsManualChoice());
    ASSERT_NE(port->GetNorvaSensor(), nullptr);
    EXPECT_EQ(port->GetNorvaSensor()->GetSensorId(), 2103);
    EXPECT_EQ(other->IsManualChoice(), otherBefore);
}

// The cart lets go of its link while its fan's output is still in use: it
// is kept; once nobody holds the output (nor a sensor), it may go.
TEST_F(FanTest, AGoneCartIsKeptWhileItsFansOutputIsInUse)
{
    FanEvents events(*hardware);
    ASSERT_TRUE(wireless->ConnectToHardware(sensor->GetName()));
    wireless->PollForConnections();
    ASSERT_NE(Fan(), nullptr);
    // Dropped, the keep flag goes down with the link.
    ASSERT_FALSE(wireless->ConnectToHardware(QString()));
    ASSERT_NE(Fan(), nullptr);
    events.Take();

    events.mayGo = false;
    EXPECT_TRUE(wireless->HasUserConfiguredSensors());
    EXPECT_EQ(events.Take(), QStringList{"query"});
    events.mayGo = true;
    EXPECT_FALSE(wireless->HasUserConfiguredSensors());
}
