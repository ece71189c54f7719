// The Basalt interface over an in-memory serial port: the run's set-up as the
// device receives it, the packet stream turned into sensor values and edges
// (split packets, counters over two slots, garbage, overflow, read faults),
// the sample-period rounding and the single reading outside a run.
#include "HardwareFixture.h"

#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaDigitalEvent.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "HardwareInterfaces/ErrorEventArgs.h"
#include "Interfaces/BasaltInterface.h"
#include "Interfaces/BasaltPackets.h"
#include "emulators/BasaltEmulator.h"
#include "emulators/EmulatedSerialPort.h"
#include "fakes/ScopedDatasheetSet.h"

#include <QtEndian>

#include <cmath>

namespace {

constexpr int kVoltageA = 6101;
constexpr int kVoltageB = 6102;
constexpr int kDropCounter = 6103;
constexpr int kBasaltRotary = 21131;
constexpr int kBasaltMotion = 1130;

struct BasaltErrors : ZEventHandlerHost
{
    void On(Zuzer::IZuzer&, Zuzer::ErrorEventArgs& args) { codes.push_back(args.GetErrorCode()); }
    std::vector<int> codes;
};

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

QByteArray DataPacket(std::initializer_list<qint16> words)
{
    QByteArray packet(1, char(0x10));
    for (qint16 word : words) {
        uchar bytes[2];
        qToBigEndian<qint16>(word, bytes);
        packet.append(char(bytes[0])).append(char(bytes[1]));
    }
    return packet;
}

QByteArray DigitalPacket(int levels, quint32 stamp)
{
    QByteArray packet(1, char(0x20 | (levels & 0x0F)));
    uchar bytes[4];
    qToBigEndian<quint32>(stamp, bytes);
    packet.append(reinterpret_cast<const char*>(bytes), 4);
    return packet;
}

class BasaltTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        ASSERT_EQ(basalt.GetChannelCount(), 5);
        hardware->HardwareError.AddHandler(MakeDelegate(&errors, &BasaltErrors::On));
        basalt.SetSerialPort(&port);
    }
    void TearDown() override
    {
        hardware->HardwareError.RemoveHandler(MakeDelegate(&errors, &BasaltErrors::On));
        HardwareTest::TearDown();
    }
    // A sensor of the fixture's datasheets on the channels at the positions;
    // the interface owns it.
    NorvaSensor* Place(int sensorId, std::initializer_list<int> positions)
    {
        auto sensor = std::make_unique<NorvaSensor>(nullptr, SensorHost());
        QDomElement datasheet;
        EXPECT_TRUE(DatasheetManager::Instance()->GetSensorDatasheet(sensorId, datasheet)) << sensorId;
        EXPECT_TRUE(sensor->LoadDatasheet(datasheet));
        Zuzer::InterfaceChannelCollection channels;
        for (int position : positions)
            channels.push_back(basalt.GetChannel(position));
        sensor->SetInterface(&basalt);
        if (!basalt.AttachSensor(sensor.get(), channels))
            return nullptr;
        return sensor.release();
    }
    double Value(NorvaSensor* sensor)
    {
        NorvaMeasurement* measurement = sensor->FindMeasurementById(1);
        return measurement && measurement->GetMacro() ? measurement->GetMacro()->GetY() : NAN;
    }
    void Poll()
    {
        NorvaPollContext poll(&hardware->GetNorvaTriggerState(), hardware, nullptr,
                              dynamic_cast<INorvaDigitalInterface*>(hardware->GetDigitalEventInterface()));
        basalt.PollForData(poll);
    }
    // Prepares and starts a run, forgetting what the set-up wrote.
    void Start()
    {
        ASSERT_TRUE(basalt.PrepareSampling());
        ASSERT_TRUE(basalt.StartSampling(INorvaInterface::kNoStartCode));
        port.ClearWrittenByHost();
    }
    // The set-up frames the device received, as hex.
    QString Written() const { return QString::fromLatin1(port.GetWrittenByHost().toHex()); }
    std::vector<NorvaDigitalEvent>& Edges()
    {
        return dynamic_cast<FakeNorvaDigitalInterface*>(hardware->GetDigitalEventInterface())->events;
    }

    ScopedDatasheetSet sheets{QStringLiteral(KINETRA_FIXTURES_DIR "/SerialInterfaces")};
    EmulatedSerialPort port;
    BasaltInterface basalt{nullptr, Host()};
    BasaltErrors errors;
};

// A run against the device's emulator: the set-up it takes decides what it
// streams, and the interface turns the stream back into the inputs' volts
// and edges.
TEST_F(BasaltTest, ARunOnTheEmulatorGivesBackItsInputsAndEdges)
{
    BasaltEmulator device;
    device.SetStage(BasaltEmulator::Stage::Ram, 19200);
    port.SetPeer([&device](const QByteArray& written) { device.ReceiveSerial(written); });
    device.SetSerialSink([this](const QByteArray& bytes) { port.SendToHost(bytes); });
    NorvaSensor* voltage = Place(kVoltageA, {1});
    ASSERT_NE(Place(kBasaltMotion, {3, 4}), nullptr);
    voltage->SetSamplePeriod(0.01);
    device.SetAnalogInput(1, 1.5);
    device.SetAnalogInput(0, -4.0);

    // Outside a run one sample is asked for and read.
    EXPECT_NEAR(basalt.ReadInstantValue(voltage->FindMeasurementById(1)), 1.5, 1.0 / 3276.8);

    Start();
    ASSERT_TRUE(device.IsSampling());
    const int before = voltage->GetSampleIndex();
    // The inputs idle high.
    device.ScheduleEdge(0, false, 0.0123);
    device.ScheduleEdge(1, false, 0.0150);
    device.ScheduleEdge(0, true, 0.0400);
    device.Advance(0.05);
    Poll();
    EXPECT_EQ(voltage->GetSampleIndex() - before, 5) << "one sample every 10 ms";
    EXPECT_NEAR(Value(voltage), 1.5, 1.0 / 3276.8);
    const std::vector<NorvaDigitalEvent>& edges = Edges();
    ASSERT_EQ(edges.size(), 3u);
    const struct
    {
        double time;
        int position;
        int edge;
    } expected[] = {{0.0123, 3, 1}, {0.0150, 4, 1}, {0.0400, 3, 2}};
    for (size_t i = 0; i < edges.size(); ++i) {
        EXPECT_NEAR(edges[i].time, expected[i].time, 1e-9) << i;
        EXPECT_EQ(edges[i].channel, basalt.GetChannel(expected[i].position)) << i;
        EXPECT_EQ(edges[i].kind, expected[i].edge) << i;
    }

    device.SetAnalogInput(1, -2.25);
    device.Advance(0.015);
    Poll();
    EXPECT_EQ(voltage->GetSampleIndex() - before, 6) << "the half period waits for its end";
    EXPECT_NEAR(Value(voltage), -2.25, 1.0 / 3276.8);
    ASSERT_TRUE(basalt.StopSampling());
    EXPECT_FALSE(device.IsSampling());
    device.Advance(1.0);
    Poll();
    EXPECT_EQ(voltage->GetSampleIndex() - before, 6) << "nothing after the stop";
    port.SetPeer({});
}

TEST(BasaltPackets, LengthsFollowTheHeaderAndTheSlotCount)
{
    using Kind = BasaltPackets::Kind;
    struct Case
    {
        quint8 header;
        int slotCount;
        BasaltPackets::Kind expected;
        int length;
    } cases[] = {
        {0x10, 3, Kind::Data, 7},    {0x1F, 0, Kind::Data, 1},     {0x23, 3, Kind::Digital, 5},
        {0x50, 3, Kind::Rotary, 7},  {0x62, 3, Kind::Overflow, 1}, {0x61, 3, Kind::Unknown, 1},
        {0xF7, 3, Kind::Ignored, 5}, {0x00, 3, Kind::Unknown, 1},  {0x30, 3, Kind::Unknown, 1},
    };
    for (const Case& c : cases) {
        const BasaltPackets::Packet packet = BasaltPackets::Classify(c.header, c.slotCount);
        EXPECT_EQ(packet.kind, c.expected) << int(c.header);
        EXPECT_EQ(packet.length, c.length) << int(c.header);
    }
}

TEST_F(BasaltTest, AnalogWordsScaleByTheGainTheDeviceCanGive)
{
    // The Basalt reaches 10x on its first two inputs only: 100x and 1000x
    // fall back to 10x there and to 1x on the third.
    struct Case
    {
        int position;
        int gain;
        qint16 word;
        double volts;
        int gainAfter;
        const char* gainByte;
    } cases[] = {
        {0, 1, 32767, 32767 / 3276.8 / 10.0, 1, "02"},
        {0, 0, -16384, -16384 / 3276.8, 0, "01"},
        {1, 2, 3276, 3276 / 3276.8 / 10.0, 1, "08"},
        {2, 3, 3276, 3276 / 3276.8, 0, "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        NorvaSensor* sensor = Place(kVoltageA, {c.position});
        ASSERT_NE(sensor, nullptr);
        sensor->SetGainIndex(c.gain);
        port.ClearWrittenByHost();
        ASSERT_TRUE(basalt.PrepareSampling());
        EXPECT_TRUE(Written().startsWith(QStringLiteral("130000000011") + c.gainByte + "00"))
            << Written().toStdString();
        ASSERT_TRUE(basalt.StartSampling(INorvaInterface::kNoStartCode));
        port.SendToHost(DataPacket({c.word}));
        Poll();
        EXPECT_NEAR(Value(sensor), c.volts, 1e-9);
        EXPECT_EQ(sensor->GetGainIndex(), c.gainAfter);
        basalt.RemoveSensor(basalt.GetChannel(c.position), false, false, nullptr);
    }
    EXPECT_TRUE(errors.codes.empty());
}

TEST_F(BasaltTest, APacketSplitAcrossPollsWaitsForItsRest)
{
    NorvaSensor* first = Place(kVoltageA, {0});
    NorvaSensor* second = Place(kVoltageB, {2});
    first->SetGainIndex(1);
    Start();
    const QByteArray packet = DataPacket({32767, -3277});
    port.SendToHost(packet.left(3));
    Poll();
    EXPECT_TRUE(std::isnan(Value(first)) || Value(first) == 0.0) << Value(first);
    port.SendToHost(packet.mid(3) + DataPacket({100, 200}).left(1));
    Poll();
    EXPECT_NEAR(Value(first), 0.99997, 1e-5);
    EXPECT_NEAR(Value(second), -3277 / 3276.8, 1e-9);
    port.SendToHost(DataPacket({100, 200}).mid(1));
    Poll();
    EXPECT_NEAR(Value(first), 100 / 3276.8 / 10.0, 1e-9);
    EXPECT_NEAR(Value(second), 200 / 3276.8, 1e-9);
}

TEST_F(BasaltTest, DigitalInputsGiveEdgesInInputOrder)
{
    Place(kDropCounter, {3});
    Start();
    // The device starts from all inputs high: both low in one packet.
    port.SendToHost(DigitalPacket(0x0, 12345) + DigitalPacket(0x2, 20000) + DigitalPacket(0x2, 30000));
    Poll();
    const std::vector<NorvaDigitalEvent>& edges = Edges();
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[0].channel, basalt.GetChannel(3));
    EXPECT_EQ(edges[1].channel, basalt.GetChannel(4));
    EXPECT_DOUBLE_EQ(edges[0].time, 1.2345);
    EXPECT_EQ(edges[0].kind, 1);
    EXPECT_EQ(edges[1].kind, 1);
    // Only input 1 rose; the unchanged third packet gives nothing.
    EXPECT_EQ(edges[2].channel, basalt.GetChannel(4));
    EXPECT_EQ(edges[2].kind, 2);
    EXPECT_DOUBLE_EQ(edges[2].time, 2.0);
}

TEST_F(BasaltTest, CountersGiveTheirWordOrTheDifferenceOfTheirTwoSlots)
{
    NorvaSensor* rotary = Place(kBasaltRotary, {3, 4});
    ASSERT_NE(rotary, nullptr);
    rotary->SetResolution(1440);
    ASSERT_TRUE(basalt.PrepareSampling());
    // Counters on both digital channels, the rotary code of 1440 counts.
    EXPECT_TRUE(Written().contains(QStringLiteral("110030"))) << Written().toStdString();
    EXPECT_TRUE(Written().endsWith(QStringLiteral("1402"))) << Written().toStdString();
    ASSERT_TRUE(basalt.StartSampling(INorvaInterface::kNoStartCode));
    port.SendToHost(DataPacket({500, 200}));
    Poll();
    EXPECT_EQ(Value(rotary), 300.0);

    basalt.RemoveSensor(basalt.GetChannel(3), false, false, nullptr);
    NorvaSensor* drops = Place(kDropCounter, {4});
    Start();
    port.SendToHost(DataPacket({-2}));
    Poll();
    EXPECT_EQ(Value(drops), 65534.0) << "the word goes on as its two bytes";
}

TEST_F(BasaltTest, TimingFollowsWhatTheChannelsRun)
{
    struct Case
    {
        const char* name;
        int sensorId;
        int position;
        double period;
        const char* flags;
        const char* timing;
    } cases[] = {
        // A motion sensor times echoes in 100 µs steps: 0.05 s is 499.
        {"motion", kBasaltMotion, 3, 0.05, "0080",
         "12"
         "00000064"
         "00000000"
         "01f3"
         "00"},
        // 0.0226 s is 226 steps, though 0.0226 × 10000 falls just short.
        {"motion between steps", kBasaltMotion, 3, 0.0226, "0080",
         "12"
         "00000064"
         "00000000"
         "00e1"
         "00"},
        // Analog inputs alone count microseconds: 251 of them, not the 250
        // a truncated product gives.
        {"analog", kVoltageA, 0, 0.000251, "0100",
         "12"
         "000000fb"
         "00000001"
         "0000"
         "00"},
        // An edge timer on a digital channel: 100 µs steps, no rate.
        {"edges", kVoltageA, 4, 0.1, "0008",
         "12"
         "00000064"
         "00000000"
         "0000"
         "00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NorvaSensor* sensor = Place(c.sensorId, {c.position});
        ASSERT_NE(sensor, nullptr);
        sensor->SetSamplePeriod(c.period);
        ASSERT_DOUBLE_EQ(sensor->GetSamplePeriod(true), c.period);
        port.ClearWrittenByHost();
        ASSERT_TRUE(basalt.ConfigureSampling());
        EXPECT_EQ(Written().toStdString(),
                  (QStringLiteral("1300000000") + "11" + c.flags + c.timing + "1400").toStdString());
        basalt.RemoveSensor(basalt.GetChannel(c.position), false, false, nullptr);
    }
}

TEST_F(BasaltTest, RoundsPeriodsToWholeMicrosecondsWithinTheDevicesRange)
{
    NorvaSensor* first = Place(kVoltageA, {0});
    EXPECT_DOUBLE_EQ(basalt.RoundSamplePeriod(first, 0.00002, false), 0.00005);
    EXPECT_DOUBLE_EQ(basalt.RoundSamplePeriod(first, 4000.0, false), 3600.0);
    EXPECT_DOUBLE_EQ(basalt.RoundSamplePeriod(first, 0.0123456789, false), 0.012345);
    Place(kVoltageB, {1});
    EXPECT_DOUBLE_EQ(basalt.RoundSamplePeriod(first, 0.00002, false), 0.0001);
    NorvaSensor elsewhere;
    EXPECT_EQ(basalt.RoundSamplePeriod(&elsewhere, 0.1, false), 0.0);
}

TEST_F(BasaltTest, GarbageIsSkippedAndOverflowStopsTheRun)
{
    NorvaSensor* sensor = Place(kVoltageA, {0});
    Start();
    port.SendToHost(Hex("00 33 61 f0 10 10 10 10") + DataPacket({3277}) + Hex("50 00 07 00 00 00 00"));
    Poll();
    EXPECT_NEAR(Value(sensor), 3277 / 3276.8, 1e-9);
    EXPECT_TRUE(errors.codes.empty());

    // The device's overflow: the bytes behind it go, the run stops.
    port.SendToHost(Hex("62") + DataPacket({100}));
    Poll();
    EXPECT_EQ(errors.codes, std::vector<int>{Zuzer::ZuzerError::DataOverflowError});
    EXPECT_EQ(Written().toStdString(), "22");
    EXPECT_NEAR(Value(sensor), 3277 / 3276.8, 1e-9);
    Poll();
    EXPECT_NEAR(Value(sensor), 3277 / 3276.8, 1e-9) << "the dropped packet never arrives";
}

TEST_F(BasaltTest, ATriggerOnAFastDigitalSensorIsArmedInTheDeviceAndEndsFramesThere)
{
    NorvaSensor* voltage = Place(kVoltageA, {0});
    NorvaSensor* counter = Place(kDropCounter, {3});
    counter->SetSamplePeriod(0.001);
    voltage->SetSamplePeriod(0.001);
    NorvaTriggerState& trigger = hardware->GetNorvaTriggerState();
    trigger.SetTrigger(3, counter->FindMeasurementById(1), true, 10.0, 0.0, 1.0);
    ASSERT_TRUE(basalt.PrepareSampling());
    // Falling through 10 counts, watched in the counter's slot after the
    // analog one: the level in the device's counts of 1/204.7 V.
    EXPECT_TRUE(Written().endsWith(QStringLiteral("13010007ff"))) << Written().toStdString();
    EXPECT_TRUE(trigger.IsInhibited()) << "the device, not the sample buffers, watches the level";

    ASSERT_TRUE(basalt.StartSampling(INorvaInterface::kNoStartCode));
    // A count left from an earlier frame restarts when the device fires.
    trigger.SetTriggerSampleCount(37);
    Poll();
    EXPECT_EQ(trigger.GetTriggerSampleCount(), 37) << "no bytes, no trigger";
    port.SendToHost(DataPacket({100, 5}) + Hex("62") + DataPacket({1, 1}));
    Poll();
    EXPECT_TRUE(trigger.IsFired());
    EXPECT_EQ(trigger.GetTriggerSampleCount(), 0);
    EXPECT_TRUE(voltage->IsFrameComplete());
    EXPECT_TRUE(errors.codes.empty()) << "a complete frame is no overflow";

    // A trigger the device cannot take (a slow sensor) leaves the buffers
    // to watch.
    counter->SetSamplePeriod(0.1);
    port.ClearWrittenByHost();
    ASSERT_TRUE(basalt.ConfigureSampling());
    EXPECT_FALSE(Written().contains(QStringLiteral("1301"))) << Written().toStdString();
    EXPECT_FALSE(trigger.IsInhibited());
    trigger.SetTriggerSampleCount(4);
    trigger.Reset();
    EXPECT_EQ(trigger.GetTriggerSampleCount(), 0);
}

TEST_F(BasaltTest, AFailedReadReportsOverflowAndStops)
{
    Place(kVoltageA, {0});
    Start();
    port.Unplug();
    Poll();
    EXPECT_EQ(errors.codes, std::vector<int>{Zuzer::ZuzerError::DataOverflowError});
}

TEST_F(BasaltTest, RotaryPacketsReachTheFirstDigitalChannel)
{
    NorvaSensor* rotary = Place(kBasaltRotary, {3, 4});
    Start();
    port.SendToHost(Hex("50 ff fe 01 02 03 04"));
    Poll();
    EXPECT_EQ(Value(rotary), 65534.0);
}

TEST_F(BasaltTest, ReadsOneSampleOutsideARun)
{
    NorvaSensor* sensor = Place(kVoltageA, {0});
    port.SetPeer([this](const QByteArray& written) {
        if (written == Hex("27"))
            port.SendToHost(DataPacket({6554}));
    });
    EXPECT_NEAR(basalt.ReadInstantValue(sensor->FindMeasurementById(1)), 6554 / 3276.8, 1e-9);
    EXPECT_EQ(basalt.ReadInstantValue(nullptr), 0.0);
}

TEST_F(BasaltTest, WithoutADriverNothingIsSent)
{
    Place(kVoltageA, {0});
    basalt.SetSerialPort(nullptr);
    port.ClearWrittenByHost();
    EXPECT_FALSE(basalt.IsConnected());
    EXPECT_FALSE(basalt.ConnectToHardware(QString()));
    EXPECT_FALSE(basalt.PrepareSampling());
    EXPECT_FALSE(basalt.StartSampling(INorvaInterface::kNoStartCode));
    EXPECT_FALSE(basalt.StopSampling());
    Poll();
    EXPECT_TRUE(port.GetWrittenByHost().isEmpty());
}

TEST_F(BasaltTest, ListsAnalogSensorsForAnalogChannelsAndDigitalOnesForDigital)
{
    auto idsOf = [this](int channelId) {
        QVector<QPair<QString, int>> listed;
        EXPECT_TRUE(basalt.ListSelectableSensors(channelId, listed));
        QVector<int> ids;
        for (const auto& item : listed)
            ids << item.second;
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(idsOf(2), (QVector<int>{kVoltageA, kVoltageB}));
    EXPECT_EQ(idsOf(3), (QVector<int>{kBasaltMotion, kDropCounter, kBasaltRotary}));
    EXPECT_TRUE(idsOf(5).isEmpty());
}

TEST_F(BasaltTest, AnalogSensorsAndCountersShareOneClock)
{
    NorvaSensor* voltage = Place(kVoltageA, {0});
    NorvaSensor* counter = Place(kDropCounter, {3});
    Place(kBasaltMotion, {4});
    const QVector<Zuzer::ISensor*> linked = basalt.GetLinkedSensors(voltage);
    EXPECT_EQ(linked, QVector<Zuzer::ISensor*>{counter});
}

} // namespace
