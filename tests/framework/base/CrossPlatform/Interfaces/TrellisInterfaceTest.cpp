// The Trellis interface over the emulated device: period requests, starting
// and polling the stream, a stream that ends, and the motion sensor's road
// from the device's echo times to position and velocity pairs.
#include "SensorModelFixture.h"

#include "Hardware/NorvaInterfaceChannel.h"
#include "Interfaces/TrellisDigitalInterface.h"
#include "Interfaces/TrellisInterface.h"
#include "emulators/EmulatedTrajectory.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/ScopedDatasheetSet.h"

#include <QElapsedTimer>
#include <QThread>

#include <cmath>

namespace {

constexpr double kSpeedOfSound = 343.0;
constexpr int kMotionSensor = 21130;
constexpr int kMotionAdapter = 1129;
constexpr int kDynamoProduct = 5;
constexpr int kDynamoType = 4;

// A cart swinging 0.25 m either side of 1 m every two seconds.
double Distance(double t)
{
    return 1.0 + 0.25 * std::sin(M_PI * t);
}

double Velocity(double t)
{
    return 0.25 * M_PI * std::cos(M_PI * t);
}

// The echo of a ping at t in microseconds: the sound meets the moving cart
// half-way through its round trip, at t + e / 2, so e = 2 D(t + e / 2) / c.
double EchoMicroseconds(double t)
{
    double echo = 2 * Distance(t) / kSpeedOfSound;
    for (int i = 0; i < 5; ++i)
        echo = 2 * Distance(t + echo / 2) / kSpeedOfSound;
    return echo * 1e6;
}

EmulatedSensor MotionSensor()
{
    EmulatedSensor sensor;
    sensor.memory = EmulatedSensor::MakeMemory(kMotionSensor, QByteArray("DS"));
    sensor.records = EmulatedTrajectory::Records(EchoMicroseconds, EmulatedTrajectory::LittleEndian);
    return sensor;
}

struct PeriodCase
{
    const char* name;
    double seconds;
    int value;
    bool inMilliseconds;
    int decimation;
};

class PeriodRequestTest : public ::testing::TestWithParam<PeriodCase>
{
};

struct ErrorLog : ZEventHandlerHost
{
    void On(Zuzer::IZuzer&, Zuzer::ErrorEventArgs& args) { codes.push_back(args.GetErrorCode()); }
    std::vector<int> codes;
};

// The product's datasheets in the process-wide set, sensors of the sensor
// model, and an emulated power interface with the motion sensor on its first
// port, driven by a Trellis interface.
class TrellisTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        NorvaSensor::RegisterCreator(nullptr);
        emulator.AttachSensor(0, MotionSensor());
        trellis = std::make_unique<TrellisInterface>(kDynamoType);
        ASSERT_EQ(trellis->GetChannelCount(), 2);
        ASSERT_TRUE(trellis->SetDriver(&emulator));
    }
    void TearDown() override
    {
        trellis.reset();
        HardwareTest::TearDown();
    }
    NorvaSensor* Detect()
    {
        trellis->PollForConnections();
        return dynamic_cast<NorvaSensor*>(trellis->GetChannel(0)->GetSensor());
    }
    // Polls every few milliseconds until the condition holds or 10 s pass.
    template <class Condition> bool PollUntil(Condition done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 10000) {
            trellis->PollForData();
            QThread::msleep(2);
        }
        return done();
    }

    ScopedDatasheetSet products{QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR)};
    TrellisEmulator emulator{kDynamoProduct, 2};
    std::unique_ptr<TrellisInterface> trellis;
};

} // namespace

TEST_P(PeriodRequestTest, AsksTheDeviceForItsOwnUnits)
{
    const PeriodCase& c = GetParam();
    const TrellisInterface::PeriodRequest request = TrellisInterface::PeriodRequestFor(c.seconds);
    EXPECT_EQ(request.value, c.value);
    EXPECT_EQ(request.inMilliseconds, c.inMilliseconds);
    EXPECT_EQ(request.decimation, c.decimation);
}

INSTANTIATE_TEST_SUITE_P(Periods, PeriodRequestTest,
                         ::testing::Values(PeriodCase{"Minute", 60.0, 10000, true, 6},
                                           PeriodCase{"HalfMinute", 30.0, 30000, true, 0},
                                           PeriodCase{"Microseconds", 0.0005, 500, false, 0},
                                           PeriodCase{"Milliseconds", 0.05, 50, true, 0},
                                           PeriodCase{"SixtyFive", 65.0, 10000, true, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrellisPeriodTest, LongPeriodsAreWholeDeviceSteps)
{
    EXPECT_DOUBLE_EQ(TrellisInterface::DevicePeriod(65.0), 70.0) << "records are stamped k × period";
    EXPECT_DOUBLE_EQ(TrellisInterface::DevicePeriod(60.0), 60.0);
    EXPECT_DOUBLE_EQ(TrellisInterface::DevicePeriod(0.0004), 0.001);
    EXPECT_DOUBLE_EQ(TrellisInterface::DevicePeriod(0.0507), 0.05);
}

TEST_F(TrellisTest, DetectsThePluggedSensorAndRoundsItsPeriod)
{
    NorvaSensor* sensor = Detect();
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->GetSensorId(), kMotionSensor);
    EXPECT_EQ(sensor->GetInterface(), trellis.get());
    EXPECT_EQ(trellis->GetChannel(0)->GetDetectedSensorId(), kMotionSensor);
    EXPECT_EQ(trellis->GetChannel(1)->GetSensor(), nullptr);
    EXPECT_DOUBLE_EQ(trellis->RoundSamplePeriod(sensor, 0.0004, false), 0.001);
    EXPECT_DOUBLE_EQ(trellis->RoundSamplePeriod(nullptr, 0.05, false), 0.0);
    ASSERT_EQ(sensor->SetSamplePeriod(65.0), 0);
    EXPECT_DOUBLE_EQ(sensor->GetSamplePeriod(true), 70.0);
    Detect();
    EXPECT_EQ(trellis->GetChannel(0)->GetSensor(), sensor) << "one detection per plug";
}

TEST_F(TrellisTest, StartsAtOnceOnTheImmediateCodeAndRefusesWhenAPeriodRequestFails)
{
    ASSERT_NE(Detect(), nullptr);
    ASSERT_TRUE(trellis->PrepareSampling());
    EXPECT_DOUBLE_EQ(emulator.GetSamplePeriod(0), 0.05);
    EXPECT_EQ(emulator.GetRecordSize(0), 4);
    ASSERT_TRUE(trellis->StartSampling(INorvaInterface::kNoStartCode));
    ASSERT_GE(emulator.GetStartCodes().size(), 2);
    EXPECT_EQ(emulator.GetStartCodes()[0], qint16(0xFFFE));
    EXPECT_EQ(emulator.GetStartCodes()[1], qint16(-1)) << "an empty channel stays off";
    trellis->StopSampling();

    emulator.FailRequests(0x81);
    EXPECT_FALSE(trellis->PrepareSampling());
}

TEST_F(TrellisTest, StreamThatEndsIsReportedOncePerRun)
{
    ASSERT_NE(Detect(), nullptr);
    ErrorLog errors;
    hardware->HardwareError.AddHandler(MakeDelegate(&errors, &ErrorLog::On));
    ASSERT_TRUE(trellis->PrepareSampling());
    ASSERT_TRUE(trellis->StartSampling(INorvaInterface::kNoStartCode));
    emulator.Unplug();
    ASSERT_TRUE(PollUntil([&] { return !errors.codes.empty(); }));
    for (int i = 0; i < 5; ++i)
        trellis->PollForData();
    EXPECT_EQ(errors.codes.size(), 1u);
}

TEST_F(TrellisTest, MotionSensorRoadGivesPositionsOfTheTrajectory)
{
    NorvaSensor* sensor = Detect();
    ASSERT_NE(sensor, nullptr);
    ASSERT_EQ(sensor->SetSamplePeriod(0.05), 0);
    for (const auto& measurement : sensor->GetAllMeasurements())
        measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, true);
    PairListener position(*sensor->FindMeasurementById(1));
    PairListener velocity(*sensor->FindMeasurementById(2));
    emulator.SetFreeRunning(true);
    // Each position belongs to the ping before its record: 201 records give
    // the 200 positions of 0 ... 9.95 s.
    emulator.SetSampleLimit(201);

    ASSERT_TRUE(trellis->PrepareSampling());
    ASSERT_TRUE(trellis->StartSampling(INorvaInterface::kNoStartCode));
    ASSERT_TRUE(PollUntil([&] { return position.times.size() >= 200; }))
        << position.times.size() << " pairs, " << emulator.GetStreamedByteCount() << " bytes streamed in "
        << emulator.GetStreamReadCount() << " reads, index " << sensor->GetSampleIndex();
    trellis->PollForData();
    trellis->StopSampling();

    ASSERT_EQ(position.times.size(), 200u) << "no gaps and no duplicates";
    for (size_t k = 0; k < position.times.size(); ++k) {
        EXPECT_NEAR(position.times[k], 0.05 * double(k), 1e-9) << k;
        EXPECT_NEAR(position.values[k], Distance(position.times[k]), 0.001) << k;
    }
    ASSERT_GT(velocity.times.size(), 150u);
    for (size_t k = 0; k < velocity.times.size(); ++k) {
        if (velocity.times[k] < 0.2 || velocity.times[k] > 9.7)
            continue;
        EXPECT_NEAR(velocity.values[k], Velocity(velocity.times[k]), 0.02) << velocity.times[k];
    }
}

// The same road with the motion sensor behind a 1129 adapter on the port:
// the device streams the adapter's 7-byte records, the digital adapter hands
// the sensor the first 4 bytes of each, and the positions are as exact.
TEST_F(TrellisTest, MotionSensorBehindTheAdapterGivesThePositionsOfTheTrajectory)
{
    TrellisDigitalInterface::RegisterCreator(nullptr);
    EmulatedSensor motionAdapter;
    motionAdapter.memory = EmulatedSensor::MakeMemory(kMotionAdapter, QByteArray("DS"));
    motionAdapter.records = EmulatedTrajectory::Records(EchoMicroseconds, EmulatedTrajectory::LittleEndian);
    emulator.AttachSensor(0, motionAdapter);

    NorvaSensor* adapterSensor = Detect();
    ASSERT_NE(adapterSensor, nullptr);
    ASSERT_EQ(adapterSensor->GetSensorId(), kMotionAdapter);
    ASSERT_EQ(adapterSensor->GetRecordSize(), 7);
    auto* digital = dynamic_cast<TrellisDigitalInterface*>(hardware->GetDigitalAdapterInterface(true));
    ASSERT_NE(digital, nullptr);
    // Placing the detected adapter gave it a port.
    ASSERT_EQ(digital->IndexOfSensor(adapterSensor), 0);

    auto* sensor = new NorvaSensor();
    QDomElement datasheet;
    ASSERT_TRUE(DatasheetManager::Instance()->GetSensorDatasheet(kMotionSensor, datasheet));
    ASSERT_TRUE(sensor->LoadDatasheet(datasheet));
    sensor->SetInterface(digital);
    ASSERT_TRUE(digital->AttachSensor(sensor, {digital->GetChannel(0)}));
    // The adapter pings at the pace of the motion sensor on its port.
    ASSERT_EQ(sensor->SetSamplePeriod(0.05), 0);
    ASSERT_EQ(adapterSensor->SetSamplePeriod(0.05), 0);
    for (const auto& measurement : sensor->GetAllMeasurements())
        measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, true);
    PairListener position(*sensor->FindMeasurementById(1));
    emulator.SetFreeRunning(true);
    emulator.SetSampleLimit(201);

    ASSERT_TRUE(digital->PrepareSampling());
    ASSERT_TRUE(trellis->PrepareSampling());
    EXPECT_DOUBLE_EQ(emulator.GetSamplePeriod(0), 0.05);
    ASSERT_TRUE(trellis->StartSampling(INorvaInterface::kNoStartCode));
    ASSERT_TRUE(PollUntil([&] { return position.times.size() >= 200; }))
        << position.times.size() << " pairs, " << emulator.GetStreamedByteCount() << " bytes streamed";
    trellis->PollForData();
    trellis->StopSampling();

    ASSERT_EQ(position.times.size(), 200u) << "no gaps and no duplicates";
    for (size_t k = 0; k < position.times.size(); ++k) {
        EXPECT_NEAR(position.times[k], 0.05 * double(k), 1e-9) << k;
        EXPECT_NEAR(position.values[k], Distance(position.times[k]), 0.001) << k;
    }
}

// The hardware manager with the sensor model and the Trellis interfaces
// registered: a device plugged at the USB seam becomes a listed interface,
// its sensor is announced, and a run started by the manager records it.
class TrellisManagerTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        NorvaSensor::RegisterCreator(nullptr);
        TrellisInterface::RegisterCreators(nullptr);
    }
    ScopedDatasheetSet products{QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR)};
};

TEST_F(TrellisManagerTest, PluggedDeviceBecomesAnInterfaceWhoseSensorRecordsARun)
{
    EventCounter added;
    hardware->SensorAdded.AddHandler(MakeDelegate(&added, &EventCounter::OnSensor));
    auto device = std::make_unique<TrellisEmulator>(kDynamoProduct, 2);
    device->AttachSensor(0, MotionSensor());
    device->SetFreeRunning(true);
    device->SetSampleLimit(201);
    TrellisEmulator* emulator = Plug(std::move(device));
    hardware->Rescan();

    const QVector<Zuzer::IInterface*> interfaces = hardware->GetInterfaces();
    ASSERT_EQ(interfaces.size(), 1);
    auto* trellis = dynamic_cast<TrellisInterface*>(interfaces.first());
    ASSERT_NE(trellis, nullptr);
    EXPECT_EQ(trellis->GetInterfaceType(), kDynamoType);
    EXPECT_EQ(trellis->GetUsbDriver(), emulator);
    auto* sensor = dynamic_cast<NorvaSensor*>(trellis->GetChannel(0)->GetSensor());
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->GetSensorId(), kMotionSensor);
    ASSERT_EQ(added.sensors.size(), 1u);
    EXPECT_EQ(added.sensors[0], sensor);

    PairListener position(*sensor->FindMeasurementById(1));
    ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    QElapsedTimer timer;
    timer.start();
    while (position.times.size() < 200 && timer.elapsed() < 10000) {
        Fire(hardware->GetPollTimer());
        QThread::msleep(2);
    }
    hardware->StopSampling(true, false);
    ASSERT_EQ(position.times.size(), 200u);
    EXPECT_NEAR(position.times.back(), 9.95, 1e-9);
    EXPECT_NEAR(position.values.back(), Distance(9.95), 0.001);
}
