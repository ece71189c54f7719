// The Trellis interface over the emulated device: period requests, starting
// and polling the stream, a stream that ends, and the motion sensor's road
// from the device's echo times to position and velocity pairs.
#include "SensorModelFixture.h"

#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaPollContext.h"
#include "Interfaces/TrellisDigitalInterface.h"
#include "Interfaces/TrellisInterface.h"
#include "Transports/TrellisDriver.h"
#include "emulators/EmulatedMotionCart.h"
#include "emulators/EmulatedTrajectory.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/ScopedDatasheetSet.h"
#include "support/TestTimeScale.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>

#include <cmath>

namespace {

constexpr double kSpeedOfSound = EmulatedMotionCart::kSpeedOfSound;
constexpr int kMotionSensor = EmulatedMotionCart::kMotionSensor;
constexpr int kMotionAdapter = 1129;
constexpr int kDynamoProduct = 5;
constexpr int kDynamoType = 4;

// One poll of the interface as the manager hands it over, with the manager's
// trigger state, digital adapter and digital event interface; its events are
// raised at once.
void PollOnce(TrellisInterface& trellis)
{
    NorvaHardware* hardware = NorvaHardware::Instance();
    NorvaPollContext poll(
        &hardware->GetNorvaTriggerState(), hardware,
        dynamic_cast<INorvaDigitalAdapter*>(hardware->Roster().GetDigitalAdapterInterface(false)),
        dynamic_cast<INorvaDigitalInterface*>(hardware->GetDigitalEventInterface()));
    trellis.PollForData(poll);
}

// One requested period and what the device is asked for: the number sent, its unit, and how many
// device periods make one sample, with 0 when the device keeps the period by itself.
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
    // The creator has to be registered before a poll finds the plugged sensor, since it is what
    // turns the datasheet into a NorvaSensor. Two channels are checked first because the tests use
    // channel 1 as the empty one.
    void SetUp() override
    {
        HardwareTest::SetUp();
        NorvaSensor::RegisterCreator(nullptr);
        emulator.AttachSensor(0, EmulatedMotionCart::MotionSensor());
        trellis = std::make_unique<TrellisInterface>(kDynamoType, nullptr, Host());
        ASSERT_EQ(trellis->GetChannelCount(), 2);
        ASSERT_TRUE(trellis->SetDriver(&emulator));
    }
    void TearDown() override
    {
        // The interface still points at the emulator and the manager, so it is destroyed before
        // the base fixture takes its part down.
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
        // The stream arrives on a thread of its own, so the loop sleeps between polls instead of
        // counting them. The condition is asked once more at the end, so a result that came with
        // the last poll still counts.
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ScaledMs(10000)) {
            PollOnce(*trellis);
            QThread::msleep(2);
        }
        return done();
    }

    ScopedDatasheetSet products{QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR)};
    TrellisEmulator emulator{kDynamoProduct, 2};
    // Declared after the emulator, so that it is destroyed first even when a failed setup leaves
    // it in place.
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

// 30 s still goes out as 30000 ms, but a minute is built from 10 s device periods, six of them. 65
// s is no multiple of that and is rounded up to seven. Half a millisecond goes out as 500 in
// microseconds.
INSTANTIATE_TEST_SUITE_P(Periods, PeriodRequestTest,
                         ::testing::Values(PeriodCase{"Minute", 60.0, 10000, true, 6},
                                           PeriodCase{"HalfMinute", 30.0, 30000, true, 0},
                                           PeriodCase{"Microseconds", 0.0005, 500, false, 0},
                                           PeriodCase{"Milliseconds", 0.05, 50, true, 0},
                                           PeriodCase{"SixtyFive", 65.0, 10000, true, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a sensor really gets after rounding: 65 s becomes 7 × 10 s = 70 s, 0.4 ms is raised to 1
// ms, and 50.7 ms is cut to 50. Sample times are multiples of this value, so using the requested
// period would make them drift from the records.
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
    // With no sensor there is no period to round, and 0 is the answer instead of the 0.05 asked
    // for.
    EXPECT_DOUBLE_EQ(trellis->RoundSamplePeriod(nullptr, 0.05, false), 0.0);
    // Setting a period returns 0 on success. The sensor then reports 70 s, the value the device
    // can keep, so callers must read the period back and not go on with their own.
    ASSERT_EQ(sensor->SetSamplePeriod(65.0), 0);
    EXPECT_DOUBLE_EQ(sensor->GetSamplePeriod(true), 70.0);
    // A second poll with the same plug in place must keep the sensor object; a new one would leave
    // pointers held elsewhere dangling.
    Detect();
    EXPECT_EQ(trellis->GetChannel(0)->GetSensor(), sensor) << "one detection per plug";
}

TEST_F(TrellisTest, StartsAtOnceOnTheImmediateCodeAndRefusesWhenAPeriodRequestFails)
{
    ASSERT_NE(Detect(), nullptr);
    ASSERT_TRUE(trellis->PrepareSampling());
    // The motion sensor's own default of 50 ms reaches the device, and its record is the 4-byte
    // echo time. Both are set by the preparation, before a start code is sent.
    EXPECT_DOUBLE_EQ(emulator.GetSamplePeriod(0), 0.05);
    EXPECT_EQ(emulator.GetRecordSize(0), 4);
    ASSERT_TRUE(trellis->StartSampling(INorvaInterface::kNoStartCode));
    // One start code is kept per channel. The missing start code turns into 0xFFFE, which is -2,
    // for the channel with the sensor, while -1 leaves channel 1 off.
    ASSERT_GE(emulator.GetStartCodes().size(), 2);
    EXPECT_EQ(emulator.GetStartCodes()[0], qint16(0xFFFE));
    EXPECT_EQ(emulator.GetStartCodes()[1], qint16(-1)) << "an empty channel stays off";
    trellis->StopSampling();

    // Request 0x81 carries the sample period. When it fails the whole preparation has to fail,
    // because a run would otherwise stamp its samples with a period the device never took.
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
    // The device goes away after the start, so the error has to come from the polls and not from a
    // refused request.
    emulator.Unplug();
    ASSERT_TRUE(PollUntil([&] { return !errors.codes.empty(); }));
    // Further polls find the same ended stream. A report from each of them would flood the handler
    // with one error per poll.
    for (int i = 0; i < 5; ++i)
        PollOnce(*trellis);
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
    // Without this the emulated clock stands still and just the record due at the start arrives,
    // which is what the split-record test relies on. Here the records come without waiting for
    // real time.
    emulator.SetFreeRunning(true);
    // Each position belongs to the ping before its record: 201 records give
    // the 200 positions of 0 ... 9.95 s.
    emulator.SetSampleLimit(201);

    ASSERT_TRUE(trellis->PrepareSampling());
    ASSERT_TRUE(trellis->StartSampling(INorvaInterface::kNoStartCode));
    ASSERT_TRUE(PollUntil([&] { return position.times.size() >= 200; }))
        << position.times.size() << " pairs, " << emulator.GetStreamedByteCount() << " bytes streamed in "
        << emulator.GetStreamReadCount() << " reads, index " << sensor->GetSampleIndex();
    // One more poll after the 200th position gives a duplicate or a late extra pair the chance to
    // show up before the exact count is checked.
    PollOnce(*trellis);
    trellis->StopSampling();

    ASSERT_EQ(position.times.size(), 200u) << "no gaps and no duplicates";
    for (size_t k = 0; k < position.times.size(); ++k) {
        EXPECT_NEAR(position.times[k], 0.05 * double(k), 1e-9) << k;
        EXPECT_NEAR(position.values[k], EmulatedMotionCart::Distance(position.times[k]), 0.001) << k;
    }
    // The number of velocities is not fixed, but a floor on it keeps the loop below from passing
    // on an empty list.
    ASSERT_GT(velocity.times.size(), 150u);
    for (size_t k = 0; k < velocity.times.size(); ++k) {
        // The first 0.2 s and the time after 9.7 s are left out, so the tolerance of 0.02 holds
        // for the middle of the run.
        if (velocity.times[k] < 0.2 || velocity.times[k] > 9.7)
            continue;
        EXPECT_NEAR(velocity.values[k], EmulatedMotionCart::Velocity(velocity.times[k]), 0.02)
            << velocity.times[k];
    }
}

// The same road with the motion sensor behind a 1129 adapter on the port:
// the device streams the adapter's 7-byte records, the digital adapter hands
// the sensor the first 4 bytes of each, and the positions are as exact.
TEST_F(TrellisTest, MotionSensorBehindTheAdapterGivesThePositionsOfTheTrajectory)
{
    // With the creator registered the manager can supply the digital adapter interface when a
    // detected adapter needs a port.
    TrellisDigitalInterface::RegisterCreator(nullptr);
    EmulatedSensor motionAdapter;
    motionAdapter.memory = EmulatedSensor::MakeMemory(kMotionAdapter, QByteArray("DS"));
    motionAdapter.records =
        EmulatedTrajectory::Records(EmulatedMotionCart::EchoMicroseconds, EmulatedTrajectory::LittleEndian);
    // This takes the place of the motion sensor that SetUp attached to port 0. It has to happen
    // before Detect, which decides what sensor the channel gets.
    emulator.AttachSensor(0, motionAdapter);

    NorvaSensor* adapterSensor = Detect();
    ASSERT_NE(adapterSensor, nullptr);
    ASSERT_EQ(adapterSensor->GetSensorId(), kMotionAdapter);
    // Seven bytes are the echo time in the first four, then the state byte and two counts, which
    // the motion sensor must not be given.
    ASSERT_EQ(adapterSensor->GetRecordSize(), 7);
    auto* digital =
        dynamic_cast<TrellisDigitalInterface*>(hardware->Roster().GetDigitalAdapterInterface(true));
    ASSERT_NE(digital, nullptr);
    // Placing the detected adapter gave it a port.
    ASSERT_EQ(digital->IndexOfSensor(adapterSensor), 0);

    // This sensor is made by hand because it sits behind the adapter, where the poll of the
    // Trellis channels doesn't find it. It needs its interface set before it is attached, and from
    // then on the digital interface owns it.
    auto* sensor = new NorvaSensor();
    QDomElement datasheet;
    ASSERT_TRUE(DatasheetManager::Instance()->GetSensorDatasheet(kMotionSensor, datasheet));
    ASSERT_TRUE(sensor->LoadDatasheet(datasheet));
    sensor->SetInterface(digital);
    ASSERT_TRUE(digital->AttachSensor(sensor, {digital->GetChannel(0)}));
    // The adapter streams at the pace of the motion sensor on its port,
    // whatever period the adapter itself was given.
    ASSERT_EQ(sensor->SetSamplePeriod(0.05), 0);
    // The adapter is deliberately given 0.5 s, ten times the sensor's period. If its own value
    // won, the device would be set to 0.5 s and the check on the emulator below would fail.
    ASSERT_EQ(adapterSensor->SetSamplePeriod(0.5), 0);
    for (const auto& measurement : sensor->GetAllMeasurements())
        measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, true);
    PairListener position(*sensor->FindMeasurementById(1));
    emulator.SetFreeRunning(true);
    emulator.SetSampleLimit(201);

    // Two interfaces take part: the digital one sends the adapter its mode through the host, and
    // the Trellis one sets up the port's stream. The mode goes out first, ahead of the stream
    // settings and the start.
    ASSERT_TRUE(digital->PrepareSampling());
    ASSERT_TRUE(trellis->PrepareSampling());
    EXPECT_DOUBLE_EQ(emulator.GetSamplePeriod(0), 0.05);
    ASSERT_TRUE(trellis->StartSampling(INorvaInterface::kNoStartCode));
    ASSERT_TRUE(PollUntil([&] { return position.times.size() >= 200; }))
        << position.times.size() << " pairs, " << emulator.GetStreamedByteCount() << " bytes streamed";
    PollOnce(*trellis);
    trellis->StopSampling();

    ASSERT_EQ(position.times.size(), 200u) << "no gaps and no duplicates";
    for (size_t k = 0; k < position.times.size(); ++k) {
        EXPECT_NEAR(position.times[k], 0.05 * double(k), 1e-9) << k;
        EXPECT_NEAR(position.values[k], EmulatedMotionCart::Distance(position.times[k]), 0.001) << k;
    }
}

// The hardware manager with the sensor model and the Trellis interfaces
// registered: a device plugged at the USB seam becomes a listed interface,
// its sensor is announced, and a run started by the manager records it.
class TrellisManagerTest : public HardwareTest
{
protected:
    // Both creators are needed for a plugged device to come up on its own: one makes the interface
    // for the USB device, the other the sensor for the datasheet found on it.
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
    // The handler is in place before the rescan, because the sensor is announced while the device
    // is being taken in and not again afterwards.
    hardware->SensorAdded.AddHandler(MakeDelegate(&added, &EventCounter::OnSensor));
    auto device = std::make_unique<TrellisEmulator>(kDynamoProduct, 2);
    device->AttachSensor(0, EmulatedMotionCart::MotionSensor());
    device->SetFreeRunning(true);
    device->SetSampleLimit(201);
    // The manager's side takes the device over; the plain pointer is kept to check that the
    // interface drives this very device.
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
    // The manager prepares and starts its interfaces itself here, so the test goes through its
    // poll timer and never polls the Trellis interface directly.
    ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    QElapsedTimer timer;
    timer.start();
    while (position.times.size() < 200 && timer.elapsed() < ScaledMs(10000)) {
        // The timer is fired by hand, which makes the polls independent of an event loop. The
        // sleep leaves time for the stream thread.
        Fire(hardware->GetPollTimer());
        QThread::msleep(2);
    }
    hardware->StopSampling(true, false);
    ASSERT_EQ(position.times.size(), 200u);
    // With 200 positions from time 0 the last is number 199, and 199 × 0.05 s is 9.95 s.
    EXPECT_NEAR(position.times.back(), 9.95, 1e-9);
    EXPECT_NEAR(position.values.back(), EmulatedMotionCart::Distance(9.95), 0.001);
}

// The sensor a rescan finds on a plugged device, and the one it loses with
// the unplugged device, are told after the rescan lets go of the manager's
// lock: a handler may wait for a poll on another thread.
TEST_F(TrellisManagerTest, HandlersOfARescansSensorsMayTakeTheManagersLock)
{
    LockTakingListener onAdded;
    LockTakingListener onLost;
    hardware->SensorAdded.AddHandler(MakeDelegate(&onAdded, &LockTakingListener::OnSensor));
    hardware->SensorDisconnected.AddHandler(MakeDelegate(&onLost, &LockTakingListener::OnSensor));
    auto device = std::make_unique<TrellisEmulator>(kDynamoProduct, 2);
    device->AttachSensor(0, EmulatedMotionCart::MotionSensor());
    TrellisEmulator* emulator = Plug(std::move(device));
    hardware->Rescan();
    ASSERT_TRUE(onAdded.poll.valid()) << "no sensor was added";
    // A valid future shows that the handler ran and started its poll. Waiting for it here ends the
    // other thread's work before the results are compared and the device is unplugged.
    onAdded.poll.wait();
    EXPECT_TRUE(onAdded.pollFinished) << "the poll waited for the rescan's lock";
    EXPECT_EQ(onAdded.ids, std::vector<int>{kMotionSensor});

    Unplug(emulator);
    ASSERT_TRUE(onLost.poll.valid()) << "no sensor was lost";
    onLost.poll.wait();
    EXPECT_TRUE(onLost.pollFinished);
    EXPECT_EQ(onLost.ids, std::vector<int>{kMotionSensor});
}

// The samples before the trigger are served first, up to 512, and those after it get what is left.
// With 1 ms samples, 0.6 s before takes all 512 and leaves 0 after, while 0.2 s before leaves room
// for 312 of the 500 asked for after. A huge time after the trigger ends at 512 instead of
// overflowing the word.
TEST(TrellisTriggerTest, RecordHoldsAtMost512SamplesAroundTheTrigger)
{
    struct Case
    {
        double pre;
        double post;
        int edgeKind;
        int expectedPre;
        int expectedPost;
        int expectedFlags;
    };
    const Case cases[] = {
        {0.6, 0.3, 1, 512, 0, 0x93},   // more before than the device keeps
        {0.2, 0.5, 2, 200, 312, 0x33}, // the sum is cut after the trigger
        {0.1, 0.1, 3, 100, 100, 0x13}, // edge kind 3 adds no bit
        {0.0, 1e9, 1, 0, 512, 0x93},
    };
    for (const Case& c : cases) {
        const TrellisInterface::TriggerRecord record =
            TrellisInterface::MakeTriggerRecord(1234.7, c.edgeKind, 3, c.pre, c.post, 0.001);
        EXPECT_EQ(record.preTrigger, c.expectedPre) << c.pre;
        EXPECT_EQ(record.postTrigger, c.expectedPost) << c.pre;
        EXPECT_EQ(record.flags, c.expectedFlags) << c.pre;
        // The level 1234.7 loses its fraction, as the edge kind and index 3 go into the flags:
        // 0x10 + 3 is 0x13, with 0x80 or 0x20 added for kinds 1 and 2.
        EXPECT_EQ(record.level, 1234);
        const QByteArray bytes = record.Encode();
        ASSERT_EQ(bytes.size(), 10);
        // Read back from the encoded bytes, the samples before the trigger are at byte 2 and the
        // fixed word is at byte 6. Both are read low byte first.
        EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 2), c.expectedPre);
        EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 6), 0xFFFF);
    }
    // A record with nothing set still carries the ffff word, and its flags of 0 lack even the 0x10
    // that a made record has.
    EXPECT_EQ(TrellisInterface::TriggerRecord().Encode(), QByteArray::fromHex("000000000000ffff0000"))
        << "disarmed";
    EXPECT_EQ(TrellisInterface::MakeTriggerRecord(1e9, 1, 0, 0, 0, 0.001).level, 32767) << "saturated";
}

TEST_F(TrellisTest, SingleReadsGoToTheSensorsChannel)
{
    NorvaSensor* sensor = Detect();
    ASSERT_NE(sensor, nullptr);
    // Factory calibration words of block 1 are 16.16 values.
    emulator.DetachSensor(0);
    // The words are signed and stored low byte first. 00000100 is 0x00010000, or 65536 / 65536 =
    // 1.0; 00800000 is 0x8000, or 0.5; 0000ffff is -65536, or -1.0. One block holds four of them,
    // so a count of 1 brings four values.
    EmulatedSensor withCalibration = EmulatedMotionCart::MotionSensor();
    withCalibration.calibrationPages[1] = QByteArray::fromHex("00000100"
                                                              "00800000"
                                                              "0000ffff"
                                                              "00000000");
    emulator.AttachSensor(0, withCalibration);
    QVector<double> values;
    ASSERT_TRUE(trellis->ReadSensorFactoryCalData(0, 1, values));
    EXPECT_EQ(values, (QVector<double>{1.0, 0.5, -1.0, 0.0}));
    EXPECT_FALSE(trellis->ReadSensorFactoryCalData(5, 1, values)) << "no such channel";

    // The instant value is one record decoded raw; nothing while the record
    // does not come.
    emulator.ClearRequests();
    // Clearing the list first leaves just the requests of this one read: a period for the sensor's
    // channel, then a single 0x21 request for the record.
    trellis->ReadInstantValue(sensor->FindMeasurementById(1));
    const QVector<EmulatedRequest> periods = emulator.GetRequests(0x81);
    ASSERT_EQ(periods.size(), 1);
    EXPECT_EQ(periods[0].index & 0xFF, 0);
    EXPECT_EQ(qFromLittleEndian<quint16>(periods[0].data.constData()), 100) << "a 100 ms period first";
    EXPECT_EQ(emulator.GetRequests(0x21).size(), 1);
    emulator.FailRequests(0x21);
    EXPECT_EQ(trellis->ReadInstantValue(sensor->FindMeasurementById(1)), 0.0);

    // The battery status word: percent and two flags.
    emulator.SetRequestHandler(0xFB, [](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
        // Returning false leaves the request unanswered by this handler, so it stands in for the
        // battery word alone. In the answer 4b is 75 percent, and the 2 in the last word leaves
        // the first flag clear and sets the second.
        if (request.index != 0x2500)
            return false;
        *answer = QByteArray::fromHex("4b000000"
                                      "0000"
                                      "0000"
                                      "0200");
        *ok = true;
        return true;
    });
    // Both flags start with the opposite of what is expected, so a call that leaves one of them
    // unwritten fails.
    bool first = true, second = false;
    ASSERT_TRUE(trellis->UpdateBatteryStatus());
    EXPECT_EQ(trellis->GetBatteryPercent(&first, &second), 75);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);

    // Nothing holds the sensor: the interface has no user's sensors.
    EXPECT_TRUE(trellis->HasUserConfiguredSensors()) << "no listener lets the sensor go";
    struct Release : ZEventHandlerHost
    {
        void On(Zuzer::IZuzer&, Zuzer::SensorQueryEventArgs& args) { args.SetAnswer(true); }
    } release;
    hardware->SensorInUseQuery.AddHandler(MakeDelegate(&release, &Release::On));
    EXPECT_FALSE(trellis->HasUserConfiguredSensors());
}

TEST_F(TrellisTest, LoggerRunsReachTheSensorsWhenTheUserAgrees)
{
    struct Consent : ZEventHandlerHost
    {
        void On(Zuzer::IZuzer&, Zuzer::DownloadLoggedDataQueryArgs& args)
        {
            ++asked;
            args.mDownloadData = agree;
        }
        void OnStart(Zuzer::IZuzer&, Zuzer::StartLoggedDataRunArgs&) { ++runs; }
        int asked = 0;
        int runs = 0;
        bool agree = true;
    } consent;
    hardware->DownloadLoggedDataQuery.AddHandler(MakeDelegate(&consent, &Consent::On));
    hardware->StartLoggedDataRun.AddHandler(MakeDelegate(&consent, &Consent::OnStart));

    // The list counts one datasheet file and two run files. The datasheet file is number 0x1001
    // and the runs are 0x2001 and 0x2002.
    TrellisEmulator roamer{3, 2};
    roamer.SetLogFileList({1, 2});
    roamer.SetLogFile(0x1001, QByteArray::fromHex("8a52")); // 21130
    // A log block is a 16-bit type and a 16-bit payload size, both low byte first, followed by the
    // payload.
    auto block = [](int type, const QByteArray& payload) {
        uchar head[4];
        qToLittleEndian<quint16>(quint16(type), head);
        qToLittleEndian<quint16>(quint16(payload.size()), head + 2);
        return QByteArray(reinterpret_cast<const char*>(head), 4) + payload;
    };
    // A block of type 2 is a time in seconds and milliseconds, and the first one is the start of
    // the run: 10 s. Type 3 names sensor 21130 as 8a52. The next time is 0b000000 f401, 11 s and
    // 500 ms, so the value block after it lies 1.5 s into the run. Its last four bytes, 0000c03f,
    // are the float 1.5.
    const QByteArray run = block(2, QByteArray::fromHex("0a000000"
                                                        "0000")) +
                           block(3, QByteArray::fromHex("8a5200")) +
                           block(2, QByteArray::fromHex("0b000000"
                                                        "f401")) +
                           block(5, QByteArray::fromHex("01"
                                                        "0100"
                                                        "0000c03f")); // measurement 1 = 1.5 at 1.5 s
    roamer.SetLogFile(0x2001, run);
    roamer.SetLogFile(0x2002, QByteArray(200000, '\0')); // larger than a log file can be

    TrellisInterface logger(kDynamoType, nullptr, Host());
    // Setting the driver already asks the user and fetches the runs, which is why one question and
    // one run are counted before RetrieveLoggedRoamerData is called.
    ASSERT_TRUE(logger.SetDriver(&roamer));
    EXPECT_EQ(consent.asked, 1);
    EXPECT_EQ(consent.runs, 1) << "the oversized file is skipped";
    auto* sensor = dynamic_cast<NorvaSensor*>(hardware->FindSensorById(kMotionSensor));
    ASSERT_NE(sensor, nullptr) << "made for the logged datasheet file and listed";

    // The listener joins after the first retrieval, so the single pair it gets comes from the
    // second one. The same files can therefore be fetched again.
    PairListener values(*sensor->FindMeasurementById(1));
    consent.agree = true;
    ASSERT_TRUE(logger.RetrieveLoggedRoamerData());
    ASSERT_EQ(values.times.size(), 1u);
    EXPECT_DOUBLE_EQ(values.times[0], 1.5);
    EXPECT_DOUBLE_EQ(values.values[0], 1.5);

    // Retrieval gives false both when the user declines and, further down, when the list holds no
    // datasheet file, since the runs' sensors could then not be made.
    consent.agree = false;
    EXPECT_FALSE(logger.RetrieveLoggedRoamerData());
    roamer.SetLogFileList({0, 2});
    EXPECT_FALSE(logger.RetrieveLoggedRoamerData()) << "no datasheet files";
    logger.SetDriver(nullptr);
}

// The device's own trigger: armed at preparation, watched through the
// channel's status bytes, and its frame read whole, even when it is larger
// than the stream buffer.
class TrellisTriggerFrameTest : public SensorModelTest
{
protected:
    void SetUp() override
    {
        SensorModelTest::SetUp();
        NorvaSensor::RegisterCreator(&datasheets);
        EmulatedSensor fast;
        fast.memory = EmulatedSensor::MakeMemory(5009, QByteArray("DS"));
        // Status bytes: the trigger fires at the sixth.
        fast.records = [](qint64 index, double, int size) {
            // The device's status stream is played here and not its measurements: records 0-4 are
            // zero and record 5 is the first with bit 0 set.
            return QByteArray(size, index >= 5 ? '\x01' : '\x00');
        };
        emulator.AttachSensor(0, fast);
        // Request 0xC6 goes both ways. Writes are passed on by returning false and land in the
        // emulator's request list, where the tests look for them; reads are answered here, either
        // with the trigger's status or with the frame.
        emulator.SetRequestHandler(
            0xC6, [this](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
                if (!request.in)
                    return false;
                if ((request.value & 0xFF) == 11) {
                    QByteArray status(12, '\0');
                    // The end position is split into two words, the low one at byte 6 and the high
                    // one at byte 8. For 70000 they are 0x1170 and 1.
                    qToLittleEndian<quint16>(quint16(end & 0xFFFF), status.data() + 6);
                    qToLittleEndian<quint16>(quint16(end >> 16), status.data() + 8);
                    *answer = status;
                } else {
                    // The length is kept to show how much was asked for in one read, and it stays
                    // 0 as long as no frame is requested.
                    frameLength = request.length;
                    *answer = QByteArray(request.length, '\x02');
                }
                *ok = true;
                return true;
            });
        trellis = std::make_unique<TrellisInterface>(3, &datasheets, Host());
        ASSERT_TRUE(trellis->SetDriver(&emulator));
        // The channel has to be marked as plugged by hand, because the sensor is added directly
        // and not found by a poll.
        trellis->GetChannel(0)->SetManualChoice(true);
        sensor = trellis->AddSensor({trellis->GetChannel(0)}, 5009, false, false);
        ASSERT_NE(sensor, nullptr);
        ASSERT_EQ(sensor->GetRecordSize(), 12);
        ASSERT_EQ(sensor->SetSamplePeriod(0.001), 0);
        for (const auto& measurement : sensor->GetAllMeasurements())
            measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, false);
    }
    void TearDown() override
    {
        trellis.reset();
        SensorModelTest::TearDown();
    }

    // Chosen above 65535, so that a reader that forgets the high word ends at 4464 and fails.
    static constexpr qint64 kEnd = 70000;
    // The end position the trigger status reports.
    qint64 end = kEnd;
    TrellisEmulator emulator{4, 2};
    // Made once the datasheets are read.
    std::unique_ptr<TrellisInterface> trellis;
    NorvaSensor* sensor = nullptr;
    int frameLength = 0;
};

// A run's preparation sends the gain chosen for a gain-switching sensor as
// its range (command 9), and nothing of the kind for a sensor without gains.
class TrellisRangeTest : public SensorModelTest
{
protected:
    // The range requests sent while a run is prepared with the sensor of the
    // id on channel 0 at the gain index.
    QVector<int> RangeRequestsFor(int sensorId, int gainIndex)
    {
        NorvaSensor::RegisterCreator(&datasheets);
        TrellisEmulator emulator{4, 2};
        EmulatedSensor plugged;
        plugged.memory = EmulatedSensor::MakeMemory(sensorId, QByteArray("DS"));
        emulator.AttachSensor(0, plugged);
        TrellisInterface trellis(3, &datasheets, Host());
        EXPECT_TRUE(trellis.SetDriver(&emulator));
        trellis.GetChannel(0)->SetManualChoice(true);
        NorvaSensor* sensor = trellis.AddSensor({trellis.GetChannel(0)}, sensorId, false, false);
        if (!sensor) {
            ADD_FAILURE() << "no sensor " << sensorId;
            return {};
        }
        // The gain index is chosen after the options are set up, so that it is the test's choice
        // that the preparation sends.
        sensor->InitSensorOptions();
        sensor->SetGainIndex(gainIndex);
        EXPECT_TRUE(trellis.PrepareSampling());
        QVector<int> ranges;
        for (const EmulatedRequest& request : emulator.GetRequests(0xC6)) {
            // A range request is a write with command 9 in the high byte of its value and the gain
            // in the low byte; the low byte of the index is the channel. Other writes of the
            // preparation share request 0xC6 and are passed over.
            if (!request.in && ((request.value >> 8) & 0xFF) == 9 && (request.index & 0xFF) == 0)
                ranges.append(request.value & 0xFF);
        }
        trellis.SetDriver(nullptr);
        return ranges;
    }
};

TEST_F(TrellisRangeTest, PreparationSendsTheChosenGainOfAGroup6Sensor)
{
    // The gain index goes out unchanged. Index 0 has to be sent as well, since the device could
    // still hold the range of an earlier run.
    EXPECT_EQ(RangeRequestsFor(5006, 2), QVector<int>{2});
    EXPECT_EQ(RangeRequestsFor(5006, 0), QVector<int>{0});
    EXPECT_TRUE(RangeRequestsFor(5005, 2).isEmpty()) << "a sensor without gains has no range";
}

TEST_F(TrellisTriggerFrameTest, FrameOfMoreThanTheStreamBufferIsReadWhole)
{
    NorvaTriggerState& trigger = hardware->GetNorvaTriggerState();
    // The trigger waits for edge kind 2 at level 100, with 0.3 s kept before it and 0.2 s after.
    // At 1 ms that is 300 + 200 = 500 samples, just under the device's 512.
    trigger.SetTrigger(2, sensor->FindMeasurementById(2), true, 100.0, 0.3, 0.2);
    ASSERT_TRUE(trellis->PrepareSampling());
    EXPECT_TRUE(trigger.IsInhibited()) << "the device watches the level";
    EXPECT_DOUBLE_EQ(emulator.GetSamplePeriod(0), 0.001);
    EXPECT_EQ(emulator.GetRecordSize(0), 1) << "status bytes until the trigger fires";
    // Low byte 10 picks out the writes of trigger records. Their order matters: the empty record
    // clears what an earlier run left before the new one arms the device.
    QVector<QByteArray> records;
    for (const EmulatedRequest& request : emulator.GetRequests(0xC6)) {
        if (!request.in && (request.value & 0xFF) == 10)
            records.append(request.data);
    }
    ASSERT_EQ(records.size(), 2) << "disarmed, then armed";
    EXPECT_EQ(records[0], TrellisInterface::TriggerRecord().Encode());
    // In numbers the record has level 100, 300 samples before, 200 after and flags 0x31, made of
    // 0x10, the measurement's index 1 and 0x20 for edge kind 2.
    EXPECT_EQ(records[1], TrellisInterface::MakeTriggerRecord(100.0, 2, 1, 0.3, 0.2, 0.001).Encode());

    ASSERT_TRUE(trellis->StartSampling(INorvaInterface::kNoStartCode));
    emulator.SetFreeRunning(true);
    QElapsedTimer timer;
    timer.start();
    // The frame is complete some polls after the trigger fires: the status byte has to be seen,
    // then the end position is read, then the frame itself.
    while (!sensor->IsFrameComplete() && timer.elapsed() < ScaledMs(10000)) {
        PollOnce(*trellis);
        QThread::msleep(2);
    }
    ASSERT_TRUE(sensor->IsFrameComplete());
    EXPECT_TRUE(trigger.IsFired());
    // 500 samples of 12 bytes: 6000 bytes, past the 4096 of a stream read.
    EXPECT_EQ(frameLength, 6000);
    // The frame ends 200 samples after the trigger, so the trigger lies at sample 69800, or 69.8
    // s. The end position comes from the device, and the time has to be counted back from it.
    EXPECT_DOUBLE_EQ(trigger.GetTriggerTime(), 0.001 * double(kEnd - 200));
    EXPECT_EQ(sensor->GetSampleIndex(), int(kEnd - 500 + 500)) << "the frame's records were decoded";
    trellis->StopSampling();
}

TEST_F(TrellisTriggerFrameTest, AnEndPositionPastTheSensorsClockReadsNoFrame)
{
    // This end position, 4294967280, doesn't fit the sensor's int sample index. Converted
    // carelessly it would turn into -16.
    end = 0xFFFFFFF0;
    NorvaTriggerState& trigger = hardware->GetNorvaTriggerState();
    trigger.SetTrigger(2, sensor->FindMeasurementById(2), true, 100.0, 0.3, 0.2);
    ASSERT_TRUE(trellis->PrepareSampling());
    const int before = sensor->GetSampleIndex();
    ASSERT_TRUE(trellis->StartSampling(INorvaInterface::kNoStartCode));
    emulator.SetFreeRunning(true);
    QElapsedTimer timer;
    timer.start();
    // The trigger still counts as fired when its end position can't be used, so the loop waits for
    // that and not for a frame that won't come.
    while (!trigger.IsFired() && timer.elapsed() < ScaledMs(10000)) {
        PollOnce(*trellis);
        QThread::msleep(2);
    }
    ASSERT_TRUE(trigger.IsFired());
    // More polls give a delayed frame request the chance to show up before its absence is checked.
    for (int i = 0; i < 5; ++i)
        PollOnce(*trellis);
    EXPECT_FALSE(sensor->IsFrameComplete());
    EXPECT_EQ(frameLength, 0) << "no frame is asked of the device";
    // The index may have moved a little with the run, so it is held against a margin of 1000 and
    // not an exact value.
    EXPECT_LT(sensor->GetSampleIndex(), before + 1000) << "the clock is not moved to the bad position";
    trellis->StopSampling();
}

TEST_F(TrellisTest, RecordSplitAcrossPollsIsDecodedOnceWhole)
{
    NorvaSensor* sensor = Detect();
    ASSERT_NE(sensor, nullptr);
    ASSERT_TRUE(trellis->PrepareSampling());
    const int beforeStart = sensor->GetSampleIndex();
    ASSERT_TRUE(trellis->StartSampling(INorvaInterface::kNoStartCode));
    // The device's first record is due at the start and the stream thread
    // delivers it when it will: it must be decoded before the test's own
    // bytes go into the FIFO, or the two would interleave.
    ASSERT_TRUE(PollUntil([&] {
        return emulator.GetStreamedByteCount() > 0 && sensor->GetSampleIndex() > beforeStart;
    })) << "the first record never came";
    // With free running left off no second device record can come in. From here on the index
    // changes only through the bytes the test queues.
    ASSERT_EQ(sensor->GetSampleIndex(), beforeStart + 1) << "the emulated clock stands: one record only";
    TrellisDriver* driver = trellis->GetTrellisDriver();
    // One and a half records of channel 0, then the other half.
    auto framed = [](const QByteArray& data) {
        // The four bytes in front of the data carry the payload's length in the third, and the
        // channel's records follow without a gap. A record may therefore run over from one such
        // packet into the next.
        return QByteArray("\xC3\x00", 2) + char(data.size()) + QByteArray(1, '\0') + data;
    };
    // The payload has six bytes for records of four: a00b0000 is whole, and a10b is the first half
    // of the next one.
    const QByteArray first = framed(QByteArray::fromHex("a00b0000"
                                                        "a10b"));
    driver->QueueStreamBytes(reinterpret_cast<const uchar*>(first.constData()), first.size());
    const int start = sensor->GetSampleIndex();
    PollOnce(*trellis);
    EXPECT_EQ(sensor->GetSampleIndex(), start + 1) << "the half record waits";
    // An empty poll must neither decode the waiting half nor throw it away.
    PollOnce(*trellis);
    EXPECT_EQ(sensor->GetSampleIndex(), start + 1);
    // The missing two bytes come in a packet of their own. Joined to the stored half they make one
    // record, so the index goes up by one and not by two.
    const QByteArray second = framed(QByteArray::fromHex("0000"));
    driver->QueueStreamBytes(reinterpret_cast<const uchar*>(second.constData()), second.size());
    PollOnce(*trellis);
    EXPECT_EQ(sensor->GetSampleIndex(), start + 2);
    trellis->StopSampling();
}

namespace {

// The photogate timer keeps its spacing as an 8-byte double, low byte first. Going through a
// 64-bit integer makes the byte order the same whatever machine runs the test.
QByteArray DoubleBytes(double value)
{
    quint64 bits = 0;
    memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    qToLittleEndian(bits, bytes.data());
    return bytes;
}

// Digital adapters plugged into the emulated interface: what the digital
// adapter interface asks of its host goes out as the device's own requests.
class TrellisAdapterHostTest : public HardwareTest
{
protected:
    // The driver is left unset here and comes with the first Plug call, after a test has chosen
    // its adapters.
    void SetUp() override
    {
        HardwareTest::SetUp();
        NorvaSensor::RegisterCreator(nullptr);
        TrellisDigitalInterface::RegisterCreator(nullptr);
        trellis = std::make_unique<TrellisInterface>(kDynamoType, nullptr, Host());
        ASSERT_EQ(trellis->GetChannelCount(), 2);
    }
    void TearDown() override
    {
        trellis.reset();
        HardwareTest::TearDown();
    }
    static EmulatedSensor Adapter(int sensorId, int statusByte = 0)
    {
        EmulatedSensor adapter;
        adapter.memory = EmulatedSensor::MakeMemory(sensorId, QByteArray("DS"));
        adapter.statusByte = quint8(statusByte);
        return adapter;
    }
    // Plugs the adapters into the ports and lets the interface find them.
    std::vector<NorvaSensor*> Plug(const std::vector<EmulatedSensor>& adapters)
    {
        for (size_t port = 0; port < adapters.size(); ++port)
            emulator.AttachSensor(int(port), adapters[port]);
        std::vector<NorvaSensor*> found;
        // The driver is set when there is none yet, so a second call swaps what is plugged and
        // polls again without restarting the interface.
        if (!trellis->GetTrellisDriver() && !trellis->SetDriver(&emulator))
            return found;
        trellis->PollForConnections();
        for (size_t port = 0; port < adapters.size(); ++port)
            found.push_back(dynamic_cast<NorvaSensor*>(trellis->GetChannel(int(port))->GetSensor()));
        return found;
    }
    TrellisDigitalInterface* Digital()
    {
        return dynamic_cast<TrellisDigitalInterface*>(hardware->Roster().GetDigitalAdapterInterface(true));
    }
    // A sensor of the fixture's datasheets on the adapter interface's channel.
    NorvaSensor* PlaceOnInput(int sensorId, int channel)
    {
        auto sensor = std::make_unique<NorvaSensor>();
        QDomElement datasheet;
        if (!DatasheetManager::Instance()->GetSensorDatasheet(sensorId, datasheet) ||
            !sensor->LoadDatasheet(datasheet))
            return nullptr;
        // The sensor needs its interface before it is attached. Until AttachSensor succeeds the
        // local pointer owns it, so a refusal destroys it; after success the adapter interface
        // does, and release hands it over.
        sensor->SetInterface(Digital());
        if (!Digital()->AttachSensor(sensor.get(), {Digital()->GetChannel(channel)}))
            return nullptr;
        return sensor.release();
    }
    QVector<EmulatedRequest> RegisterWrites() const
    {
        QVector<EmulatedRequest> writes;
        // Writes and reads share request 0xC6, so the direction has to be checked to keep the
        // state reads out of the result.
        for (const EmulatedRequest& request : emulator.GetRequests(0xC6)) {
            if (!request.in)
                writes.append(request);
        }
        return writes;
    }

    ScopedDatasheetSet datasheets{QStringLiteral(KINETRA_FIXTURES_DIR "/DigitalAdapters")};
    TrellisEmulator emulator{kDynamoProduct, 2};
    std::unique_ptr<TrellisInterface> trellis;
};

} // namespace

TEST_F(TrellisAdapterHostTest, ModeCommandReachesTheAdapterAndItsInputBitsAreReadBack)
{
    const std::vector<NorvaSensor*> adapters = Plug({Adapter(kMotionAdapter, 0x10)});
    ASSERT_NE(adapters[0], nullptr);
    ASSERT_EQ(Digital()->IndexOfSensor(adapters[0]), 0) << "the detected adapter has a port";
    ASSERT_NE(PlaceOnInput(kMotionSensor, 0), nullptr);

    // Plugging has already caused requests. They are cleared so that the one write counted below
    // is the mode command of the preparation.
    emulator.ClearRequests();
    ASSERT_TRUE(Digital()->PrepareSampling());
    QVector<EmulatedRequest> writes = RegisterWrites();
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].index & 0xFF, 0) << "to the adapter's port";
    EXPECT_EQ(writes[0].value, 0);
    EXPECT_EQ(writes[0].data, QByteArray::fromHex("0902")) << "register 9, the motion mode, one byte";

    // The adapter reports its inputs in bits 4-5 of its state byte.
    const struct
    {
        int statusByte;
        bool first;
        bool second;
    } cases[] = {{0x10, true, false}, {0x30, true, true}, {0x20, false, true}, {0x0F, false, false}};
    // Bit 4 stands for the first input and bit 5 for the second: 0x20 is a plug in the second
    // alone. 0x0F sets neither, so the low four bits must not be taken for inputs of this adapter.
    // Each value is put on the port anew and read by the next poll.
    for (const auto& c : cases) {
        emulator.AttachSensor(0, Adapter(kMotionAdapter, c.statusByte));
        Digital()->PollForConnections();
        EXPECT_EQ(Digital()->GetChannel(0)->IsManualChoice(), c.first) << c.statusByte;
        EXPECT_EQ(Digital()->GetChannel(1)->IsManualChoice(), c.second) << c.statusByte;
    }
    // The input bits are no measurement mask: the adapter keeps its own
    // measurements whatever its inputs see.
    trellis->PollForConnections();
    for (const auto& measurement : adapters[0]->GetAllMeasurements())
        EXPECT_TRUE(measurement->IsAvailable()) << measurement->GetID();
    const QVector<EmulatedRequest> states = emulator.GetRequests(0xC6);
    ASSERT_FALSE(states.isEmpty());
    EXPECT_TRUE(states.last().in);
    EXPECT_EQ(states.last().value & 0xFF, 0x40) << "the state command";

    // Unplugged from its port, the adapter's inputs read as empty.
    emulator.DetachSensor(0);
    // The state can no longer be read, and the second input must not keep the plug it showed
    // before. The last case left it false as well, so this line holds the result of a failed read.
    Digital()->PollForConnections();
    EXPECT_FALSE(Digital()->GetChannel(1)->IsManualChoice());
}

TEST_F(TrellisAdapterHostTest, PhotogateTimerKeepsOnlyAGateSpacingInsideItsBounds)
{
    EmulatedSensor gate = Adapter(266);
    const std::vector<NorvaSensor*> adapters = Plug({gate});
    NorvaSensor* timer = adapters[0];
    ASSERT_NE(timer, nullptr);
    ASSERT_EQ(Digital()->IndexOfSensor(timer), 0);

    const struct
    {
        double stored;
        bool kept;
    } cases[] = {{0.0130, false}, {0.0152, true}, {0.0170, false}, {0.0, false}};
    for (const auto& c : cases) {
        // A calibration page is filled to 16 bytes: the spacing in the first eight and zeros
        // behind it.
        gate.calibrationPages[1] = DoubleBytes(c.stored) + QByteArray(8, '\0');
        emulator.AttachSensor(0, gate);
        // A value of -1 can't come from the timer, so finding it untouched shows that a refused
        // spacing is not written out.
        double spacing = -1.0;
        EXPECT_EQ(Digital()->ReadDeftGateCal(timer, &spacing), c.kept) << c.stored;
        EXPECT_EQ(spacing, c.kept ? c.stored : -1.0) << c.stored;
    }
    const QVector<EmulatedRequest> reads = emulator.GetRequests(0xC3);
    ASSERT_FALSE(reads.isEmpty());
    EXPECT_EQ(reads.last().value, 1) << "the factory calibration page";
    EXPECT_EQ(reads.last().index & 0xFF, 0);
    emulator.FailRequests(0xC3);
    // The failure is reported by the return value, and a caller that wants just that may pass a
    // null pointer.
    EXPECT_FALSE(Digital()->ReadDeftGateCal(timer, nullptr)) << "an unreadable spacing is refused";

    // Its mode command is two bytes; the run's record size reaches the
    // sensor the host reads the stream for.
    emulator.ClearRequests();
    ASSERT_TRUE(Digital()->PrepareSampling());
    const QVector<EmulatedRequest> writes = RegisterWrites();
    // After register 9 the value 0x0105 follows low byte first, as 05 and 01. No counter sits on
    // the port, so the value has no counter bits and the record keeps its basic 16 bytes.
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].data, QByteArray::fromHex("090501")) << "mode 5, the second input unused";
    EXPECT_EQ(timer->GetRecordSize(), 16);
}

TEST_F(TrellisAdapterHostTest, SingleReadOfTheMotionSensorGoesThroughItsAdapter)
{
    EmulatedSensor adapter = Adapter(kMotionAdapter, 0x10);
    adapter.records =
        EmulatedTrajectory::Records(EmulatedMotionCart::EchoMicroseconds, EmulatedTrajectory::LittleEndian);
    ASSERT_NE(Plug({adapter})[0], nullptr);
    NorvaSensor* motion = PlaceOnInput(kMotionSensor, 0);
    ASSERT_NE(motion, nullptr);

    // The digital interface has no stream of its own to read. It finds the adapter behind the
    // motion sensor and has the host read one of its records, whose first four bytes are the
    // sensor's echo time.
    emulator.ClearRequests();
    // The echo of the first ping, in whole microseconds, at half the speed
    // of sound.
    EXPECT_NEAR(Digital()->ReadInstantValue(motion->FindMeasurementById(1)),
                EmulatedMotionCart::EchoMicroseconds(0.0) * 1e-6 * kSpeedOfSound / 2, 1e-4);
    const QVector<EmulatedRequest> reads = emulator.GetRequests(0x21);
    ASSERT_EQ(reads.size(), 1);
    EXPECT_EQ(reads[0].index & 0xFF, 0) << "the adapter's port";
    // The length asked for is the adapter's 7 bytes, not the 4 of the motion sensor; a shorter
    // read would cut the adapter's record.
    EXPECT_EQ(reads[0].length, 7) << "one adapter record";

    emulator.FailRequests(0x21);
    EXPECT_EQ(Digital()->ReadInstantValue(motion->FindMeasurementById(1)), 0.0);
    // A failed read and a missing measurement both give 0, so a caller can't tell them from a real
    // reading of 0 by the value.
    EXPECT_EQ(Digital()->ReadInstantValue(nullptr), 0.0);
}

// Two adapters: the motion adapter on the first port (digital channels 0-1)
// and the photogate timer on the second (2-5).
TEST_F(TrellisAdapterHostTest, AdapterChannelsOfferTheirGroupsAndAnswerForTheirAdapter)
{
    const std::vector<NorvaSensor*> adapters = Plug({Adapter(kMotionAdapter, 0x10), Adapter(266, 0x0F)});
    ASSERT_NE(adapters[0], nullptr);
    ASSERT_NE(adapters[1], nullptr);
    ASSERT_EQ(Digital()->GetChannelCount(), 6);

    const struct
    {
        int channelId;
        bool listed;
        QVector<int> ids;
    } cases[] = {{0, true, {kMotionSensor}}, {1, true, {kMotionSensor}}, {2, true, {9213}}, {3, true, {9213}},
                 {4, true, {9212}},          {5, true, {9211}},          {6, false, {}}};
    // The list offered depends on the adapter and on the input's place in its port: both inputs of
    // the motion adapter offer the motion sensor, the timer's first two offer 9213, and its third
    // and fourth have sensors of their own. Channel 6 is past the last port, so the call returns
    // false and the list stays empty.
    for (const auto& c : cases) {
        QVector<QPair<QString, int>> sensors;
        EXPECT_EQ(Digital()->ListSelectableSensors(c.channelId, sensors), c.listed) << c.channelId;
        QVector<int> ids;
        for (const auto& sensor : sensors)
            ids.append(sensor.second);
        EXPECT_EQ(ids, c.ids) << c.channelId;
    }

    // The host channel that serves a sensor on an adapter's input.
    NorvaSensor* motion = PlaceOnInput(kMotionSensor, 0);
    NorvaSensor* gate = PlaceOnInput(9212, 4);
    ASSERT_NE(motion, nullptr);
    ASSERT_NE(gate, nullptr);
    // The index returned is that of the host's port and not of the digital channel: the gate on
    // digital channel 4 gives 1, because its timer is plugged into the second port.
    EXPECT_EQ(Digital()->FindChannelIndex(motion), 0);
    EXPECT_EQ(Digital()->FindChannelIndex(gate), 1);
    EXPECT_EQ(Digital()->FindChannelIndex(adapters[0]), -1) << "not on the adapter interface";

    // Inputs are ready while their adapter is and they see a plug.
    Digital()->PollForConnections();
    EXPECT_TRUE(Digital()->IsChannelReady(Digital()->GetChannel(0)));
    // The adapter's state byte 0x10 marks the first input alone. A working adapter is therefore
    // not enough for its second channel to be ready.
    EXPECT_FALSE(Digital()->IsChannelReady(Digital()->GetChannel(1))) << "no plug on the second input";
    EXPECT_TRUE(Digital()->IsChannelConfigurable(Digital()->GetChannel(0)));
    EXPECT_TRUE(Digital()->IsChannelReady(Digital()->GetChannel(4)));
    // Taking the mark off the host's channel plays the motion adapter being pulled out, without a
    // poll in between. Readiness is asked of the adapter at the time of the call, so the inputs
    // behind it follow at once and the timer's stay as they were.
    trellis->GetChannel(0)->SetManualChoice(false);
    EXPECT_FALSE(Digital()->IsChannelReady(Digital()->GetChannel(0))) << "the motion adapter left its port";
    EXPECT_FALSE(Digital()->IsChannelConfigurable(Digital()->GetChannel(0)));
    EXPECT_TRUE(Digital()->IsChannelReady(Digital()->GetChannel(4))) << "the other adapter still serves";
}
