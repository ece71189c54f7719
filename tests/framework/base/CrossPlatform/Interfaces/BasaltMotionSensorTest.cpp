// The installed motion sensors on the Basalt's two digital channels: for the
// older kind (1130) the device's ping and echo edges reach the sensor through
// the digital event interface, and its timer measurement turns them into echo
// times and positions; the digital-plug kind (21130) reads echo records, which
// the interface makes of the same edges, one a ping.
#include "HardwareFixture.h"
#include "SensorModelFixture.h"

#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Interfaces/BasaltInterface.h"
#include "Interfaces/NorvaDigitalInterface.h"
#include "emulators/BasaltEmulator.h"
#include "emulators/EmulatedSerialPort.h"
#include "fakes/ScopedDatasheetSet.h"

#include <cmath>

namespace {

constexpr int kEdgeTimedMotionSensor = 1130;
constexpr int kEchoRecordMotionSensor = 21130;
constexpr double kSoundSpeed = 343.0;
constexpr int kFirstDigitalPosition = 3;

// The cart's distance from the sensor over the run.
double CartDistance(double t)
{
    return 1.0 + 0.5 * t;
}

class BasaltMotionSensorTest : public HardwareTest
{
protected:
    BasaltMotionSensorTest()
    {
        NorvaDigitalInterface::RegisterCreator();
        NorvaSensor::RegisterCreator(nullptr);
    }

    void SetUp() override
    {
        HardwareTest::SetUp();
        device.SetStage(BasaltEmulator::Stage::Ram, 19200);
        port.SetPeer([this](const QByteArray& written) { device.ReceiveSerial(written); });
        device.SetSerialSink([this](const QByteArray& bytes) { port.SendToHost(bytes); });
        basalt.SetSerialPort(&port);
    }
    void TearDown() override
    {
        port.SetPeer({});
        HardwareTest::TearDown();
    }
    // The installed sensor placed by hand on the first digital channel; the
    // interface owns it.
    NorvaSensor* PlaceMotionSensor(int sensorId = kEdgeTimedMotionSensor)
    {
        return dynamic_cast<NorvaSensor*>(
            basalt.PlaceSensorOnChannel(basalt.GetChannel(kFirstDigitalPosition), sensorId));
    }
    // The echo of a cart at that distance, heard while the cart moves on.
    static double CartEchoMicroseconds(double ping)
    {
        double echo = 2.0 * CartDistance(ping) / kSoundSpeed;
        for (int i = 0; i < 4; ++i)
            echo = 2.0 * CartDistance(ping + echo / 2) / kSoundSpeed;
        return echo * 1e6;
    }
    void PollDevice()
    {
        NorvaPollContext poll(&hardware->GetNorvaTriggerState(), hardware, nullptr,
                              dynamic_cast<INorvaDigitalInterface*>(hardware->GetDigitalEventInterface()));
        basalt.PollForData(poll);
    }

    ScopedDatasheetSet products{QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR)};
    BasaltEmulator device;
    EmulatedSerialPort port;
    BasaltInterface basalt{nullptr, Host()};
};

} // namespace

// A run of one second at 20 pings a second: the positions follow the cart
// within the 100 us steps of the device's clock (1.7 cm of travel), each
// stamped with its ping.
TEST_F(BasaltMotionSensorTest, PingAndEchoEdgesGiveTheCartsPositions)
{
    NorvaSensor* motion = PlaceMotionSensor();
    ASSERT_NE(motion, nullptr);
    // It pings on the first digital input and hears on the second.
    EXPECT_EQ(motion->GetChannels(),
              (Zuzer::InterfaceChannelCollection{basalt.GetChannel(3), basalt.GetChannel(4)}));
    motion->SetSamplePeriod(0.05);
    device.SetEchoSource(CartEchoMicroseconds);
    NorvaMeasurement* position = motion->FindMeasurementById(1);
    ASSERT_NE(position, nullptr);
    PairListener positions(*position);

    ASSERT_TRUE(basalt.PrepareSampling());
    ASSERT_TRUE(basalt.StartSampling(INorvaInterface::kNoStartCode));
    ASSERT_TRUE(device.IsSampling());
    // The device's clock runs in steps the interface polls between.
    for (int step = 0; step < 20; ++step) {
        device.Advance(0.05);
        PollDevice();
    }
    ASSERT_TRUE(basalt.StopSampling());

    // Pings at 0.05 ... 1.0 s; the last one's echo comes after the stop,
    // and the position of a ping needs the next one's echo time.
    ASSERT_EQ(positions.times.size(), 18u);
    for (size_t i = 0; i < positions.times.size(); ++i) {
        EXPECT_NEAR(positions.times[i], 0.05 * double(i + 1), 1e-9) << i;
        EXPECT_NEAR(positions.values[i], CartDistance(positions.times[i]), 0.02) << i;
    }
}

// The digital-plug motion sensor on the same channels: one echo record a ping,
// so its positions come at its own period from the run's start, each the
// cart's distance at its ping within the device's 100 us steps; a ping whose
// echo is lost keeps the last position rather than dropping a sample (which
// would shift every later one by a period).
TEST_F(BasaltMotionSensorTest, TheDigitalPlugSensorGetsOneEchoRecordAPing)
{
    NorvaSensor* motion = PlaceMotionSensor(kEchoRecordMotionSensor);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetChannels(),
              (Zuzer::InterfaceChannelCollection{basalt.GetChannel(3), basalt.GetChannel(4)}));
    motion->SetSamplePeriod(0.05);
    // The echo of the ping at 0.5 s is lost (later than half a period).
    device.SetEchoSource([](double ping) { return std::abs(ping - 0.5) < 1e-6 ? 40000.0 : CartEchoMicroseconds(ping); });
    NorvaMeasurement* position = motion->FindMeasurementById(1);
    ASSERT_NE(position, nullptr);
    PairListener positions(*position);

    ASSERT_TRUE(basalt.PrepareSampling());
    ASSERT_TRUE(basalt.StartSampling(INorvaInterface::kNoStartCode));
    for (int step = 0; step < 20; ++step) {
        device.Advance(0.05);
        PollDevice();
    }
    ASSERT_TRUE(basalt.StopSampling());

    // Pings at 0.05 ... 1.0 s, the last one's echo after the stop; the
    // position of a ping needs the next one's echo time.
    ASSERT_EQ(positions.times.size(), 18u);
    for (size_t i = 0; i < positions.times.size(); ++i) {
        const double ping = 0.05 * double(i + 1);
        EXPECT_NEAR(positions.times[i], ping, 1e-9) << i;
        const double heard = std::abs(ping - 0.5) < 1e-6 ? ping - 0.05 : ping;
        EXPECT_NEAR(positions.values[i], CartDistance(heard), 0.02) << i;
    }
}

