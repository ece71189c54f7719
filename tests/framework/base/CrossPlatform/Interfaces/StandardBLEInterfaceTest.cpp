// The heart-rate strap's interface: the Heart Rate Measurement decoding, the
// period rounding, the sensors its datasheet names, a run on a schedule of
// whole periods (the last sample included), and a device that goes away.
#include "InterfaceModelFixture.h"

#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Interfaces/StandardBLEInterface.h"
#include "Platform/IMonotonicClock.h"
#include "Transports/IBLEDevice.h"
#include "Transports/IBLEScanner.h"
#include "support/WaitUntil.h"

#include <atomic>
#include <memory>
#include <vector>

namespace {

// A clock the test and the sample thread may both read; milliseconds.
class SharedMsClock : public IMonotonicClock
{
public:
    qint64 GetCounter() const override { return m_ms.load(); }
    // A thousand ticks a second, so one tick of the counter is one millisecond.
    qint64 GetFrequency() const override { return 1000; }
    // The waiter calls this on the sample thread while the test may be reading the clock, so the
    // addition has to be atomic.
    void Advance(qint64 ms) { m_ms += ms; }
    qint64 Now() const { return m_ms.load(); }

private:
    std::atomic<qint64> m_ms{100000};
};

// A strap that connects when told to, and records what it is asked.
class StrapDevice : public IBLEDevice
{
public:
    explicit StrapDevice(const QString& name) : IBLEDevice(name, 24) {}
    // The timeout is ignored and the outcome is whatever connectWorks says, which lets a test make
    // a device that is found but cannot be connected.
    bool Connect(int) override
    {
        connected = connectWorks;
        return connected;
    }
    bool Disconnect() override
    {
        connected = false;
        return true;
    }
    bool IsConnected() const override { return connected; }
    // Only subscriptions are recorded; switching a notification off succeeds without leaving a
    // trace.
    bool SetNotify(quint32 characteristicId, bool on) override
    {
        if (on)
            subscribed.push_back(characteristicId);
        return true;
    }
    std::atomic<bool> connected{false};
    bool connectWorks = true;
    std::vector<quint32> subscribed;
};

// A scanner holding the test's devices; it notes the devices let go.
class StrapScanner : public IBLEScanner
{
public:
    bool StartScan() override { return true; }
    bool StopScan() override { return true; }
    bool IsScanning() const override { return true; }
    bool AdvertiseSyncName(const QString&) override { return true; }
    void GetDevices(QVector<BLEDeviceRecord>&) override {}
    // Misses count as lookups too, so a test can prove that nobody searched. A device that is
    // found is marked in use, and it is up to the caller to release it if the connection fails.
    IBLEDevice* FindDevice(const QString& name) override
    {
        ++finds;
        for (auto& device : devices) {
            if (device->GetName() == name) {
                device->SetInUse(true);
                return device.get();
            }
        }
        return nullptr;
    }
    void DetachConnectedDevices() override {}
    void Sleep() override {}
    void Resume() override {}
    // The pointer is only noted and the device stays in the list. The strap pointer held by a test
    // therefore remains valid, and a later search can find the same device again.
    void RemoveDevice(IBLEDevice* device) override { removed.push_back(device); }
    // Devices are held by pointer, so the one returned stays valid when the list grows.
    StrapDevice* Add(const QString& name)
    {
        devices.push_back(std::make_unique<StrapDevice>(name));
        return devices.back().get();
    }
    std::vector<std::unique_ptr<StrapDevice>> devices;
    std::vector<IBLEDevice*> removed;
    int finds = 0;
};

class StandardBLEInterfaceTest : public InterfaceModelTest
{
protected:
    std::unique_ptr<StandardBLEInterface> Make()
    {
        StandardBLEInterface::Scanners scanners;
        scanners.bridge = [this] { return static_cast<IBLEScanner*>(&bridge); };
        scanners.dongle = [this] { return static_cast<IBLEScanner*>(&dongle); };
        auto made = std::make_unique<StandardBLEInterface>(ZData::WirelessHeartRate, &datasheets, Host(),
                                                           &scanners, &msClock);
        // The schedule runs on the test's clock: a timed wait moves the clock
        // instead of sleeping, up to the run's end; then the thread sleeps
        // until it is woken.
        made->SetWaiter([this](QWaitCondition& wake, QMutex& mutex, int ms) {
            // A negative wait has no time limit, and a step past the run's end must not move the
            // clock. With a start at 100000 and an end at 109500, the step to 109000 advances,
            // while the one to 110000 sleeps until StopSampling or another caller wakes it.
            if (ms < 0 || msClock.Now() + ms > runEndMs.load())
                wake.wait(&mutex);
            else
                msClock.Advance(ms + lateMs.exchange(0));
        });
        return made;
    }
    // A connected strap whose sensor the first rescan made.
    std::unique_ptr<StandardBLEInterface> Connected()
    {
        strap = bridge.Add(QStringLiteral("Polar"));
        auto made = Make();
        // This has to be EXPECT: the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(made->ConnectToHardware(QStringLiteral("Polar")));
        made->PollForConnections();
        return made;
    }
    // Gives null for an empty channel as well as for a sensor of another class, so callers check
    // it before use.
    NorvaSensor* Sensor(StandardBLEInterface& strapInterface)
    {
        return dynamic_cast<NorvaSensor*>(strapInterface.GetChannel(0)->GetSensor());
    }
    // Hands the bytes straight to the interface on the calling thread, past the strap device. It
    // therefore works on an interface that was never connected.
    void Notify(StandardBLEInterface& strapInterface, std::vector<quint8> bytes)
    {
        strapInterface.OnRecvData(StandardBLEInterface::kHeartRateCharacteristic, bytes.data(),
                                  int(bytes.size()));
    }

    SharedMsClock msClock;
    // The clock starts far above zero, so with the default of 0 each timed wait would sleep at
    // once. A test that samples must set the end before it starts the thread.
    std::atomic<qint64> runEndMs{0};
    // Added once to the next timed wait: a thread that wakes late.
    std::atomic<qint64> lateMs{0};
    StrapScanner bridge;
    StrapScanner dongle;
    // Set by Connected() and owned by the bridge scanner; it stays null in tests that call only
    // Make().
    StrapDevice* strap = nullptr;
};

TEST_F(StandardBLEInterfaceTest, FlagsBitZeroSelectsAnEightOrSixteenBitRate)
{
    struct Case
    {
        std::vector<quint8> bytes;
        int rate;
    };
    // In the 16-bit case the low byte comes first: 0x2C is 44, and 0x01 in the high byte adds 256,
    // which makes 300.
    const Case cases[] = {
        {{0x00, 72}, 72},
        {{0x06, 150, 99}, 150},    // 8-bit rate; the bytes after it are other fields
        {{0x01, 0x2C, 0x01}, 300}, // 16-bit, little-endian
        {{0x01, 72}, 0},           // a 16-bit rate cut short carries none
        {{0x00}, 0},
        {{}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StandardBLEInterface::DecodeHeartRate(c.bytes.data(), int(c.bytes.size())), c.rate)
            << c.bytes.size() << " bytes";
    // A null pointer gives 0 even when the length claims that there are bytes to read.
    EXPECT_EQ(StandardBLEInterface::DecodeHeartRate(nullptr, 3), 0);
}

TEST_F(StandardBLEInterfaceTest, ARateOfZeroOrAShortNotificationKeepsTheLatestValue)
{
    auto strapInterface = Make();
    // 81 is the only usable rate here. The others are a zero rate, a 16-bit rate cut short, flags
    // without a rate and an empty packet, and none of them may replace it.
    Notify(*strapInterface, {0x00, 81});
    Notify(*strapInterface, {0x00, 0});
    Notify(*strapInterface, {0x01, 90});
    Notify(*strapInterface, {0x00});
    Notify(*strapInterface, {});
    EXPECT_EQ(strapInterface->GetLatestValue(), 81.0);
}

TEST_F(StandardBLEInterfaceTest, PeriodsBelowOneSecondBecomeOneSecondOnItsOwnSensorsOnly)
{
    auto strapInterface = Connected();
    NorvaSensor* sensor = Sensor(*strapInterface);
    ASSERT_NE(sensor, nullptr);
    // Above one second the period is cut to whole microseconds and not rounded to the nearest:
    // 2.0000017 gives 2.000001, where rounding would give 2.000002.
    const struct
    {
        double asked;
        double given;
    } cases[] = {{0.05, 1.0}, {0.9999999, 1.0}, {1.5, 1.5}, {2.0000017, 2.000001}, {60.0, 60.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(strapInterface->RoundSamplePeriod(sensor, c.asked, false), c.given) << c.asked;
    // This sensor has the same id as the strap's own but sits on no channel of the interface. It
    // gets 0.0, so the id alone is not enough.
    std::unique_ptr<NorvaSensor> elsewhere = LooseSensor(2029);
    EXPECT_EQ(strapInterface->RoundSamplePeriod(elsewhere.get(), 1.5, false), 0.0);
}

TEST_F(StandardBLEInterfaceTest, TheFirstRescanCreatesTheDatasheetSensorsOnceAndAnnouncesTheConnection)
{
    // The listener must exist before the connection is made, or the notices expected below would
    // be missed.
    ManagerNotices notices(*hardware);
    auto strapInterface = Connected();
    ASSERT_NE(strap, nullptr);
    EXPECT_EQ(strap->subscribed, std::vector<quint32>{14122u});
    EXPECT_EQ(strap->GetEventHandler(), strapInterface.get());
    NorvaSensor* first = Sensor(*strapInterface);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSensorId(), 2029);
    // Three seconds is past the 2 s reconnection step, so the second poll really has its chance to
    // create or announce something twice.
    msClock.Advance(3000);
    strapInterface->PollForConnections();
    // The same pointer, not merely an equal sensor: measurements and listeners attached to it
    // survive a rescan.
    EXPECT_EQ(Sensor(*strapInterface), first);
    EXPECT_EQ(strapInterface->GetSensors().size(), 1);
    EXPECT_EQ(notices.names, (std::vector<std::string>{"connected", "sensor connected"}));
    EXPECT_TRUE(strapInterface->IsConnected());
    EXPECT_EQ(strapInterface->GetConnectionName(), QStringLiteral("Polar"));
}

TEST_F(StandardBLEInterfaceTest, StartWithoutASensorOnChannelZeroIsRefusedAndStartsNoThread)
{
    bridge.Add(QStringLiteral("Polar"));
    auto strapInterface = Make();
    // Connected but never polled: sensors are made by PollForConnections, so channel 0 is still
    // empty.
    ASSERT_TRUE(strapInterface->ConnectToHardware(QStringLiteral("Polar")));
    EXPECT_FALSE(strapInterface->PrepareSampling());
    EXPECT_FALSE(strapInterface->StartSampling(0));
    EXPECT_FALSE(strapInterface->IsSampleThreadRunning());

    // The opposite half: polling creates the sensor even without a device, but sampling still
    // needs the connection.
    auto unconnected = Make();
    unconnected->PollForConnections();
    ASSERT_NE(Sensor(*unconnected), nullptr);
    EXPECT_FALSE(unconnected->StartSampling(0));
    EXPECT_FALSE(unconnected->IsSampleThreadRunning());
}

TEST_F(StandardBLEInterfaceTest, TenSecondsAtOneSecondDeliverTenHeldValuesTheLastOneAtStop)
{
    auto strapInterface = Connected();
    NorvaSensor* sensor = Sensor(*strapInterface);
    ASSERT_NE(sensor, nullptr);
    sensor->SetSamplePeriod(1.0);
    NorvaMeasurement* rate = sensor->GetAllMeasurements().front().get();
    StreamPairs pairs(*rate);

    Notify(*strapInterface, {0x00, 72});
    ASSERT_TRUE(strapInterface->PrepareSampling());
    EXPECT_EQ(strapInterface->GetPeriodMs(), 1000u);
    // Samples fall due at 0, 1, ..., 9 s; the one at 10 s is past the run.
    runEndMs = msClock.Now() + 9500;
    ASSERT_TRUE(strapInterface->StartSampling(INorvaInterface::kNoStartCode));
    // The thread queues samples at its own pace in real time, so the test waits for the count.
    // After the tenth it sleeps in the waiter, and the queue cannot grow while it is examined.
    ASSERT_TRUE(WaitUntil([&] { return strapInterface->GetQueuedCount() == 10; }));

    NorvaPollContext poll(nullptr, hardware, nullptr, nullptr);
    strapInterface->PollForData(poll);
    // Polling holds back the newest sample, so nine of the ten are delivered and one stays queued.
    EXPECT_EQ(pairs.values.size(), 9u);
    EXPECT_EQ(strapInterface->GetQueuedCount(), 1);

    // Stopping ends the thread and delivers the sample that was held back; without that the run
    // would lose its last value.
    EXPECT_TRUE(strapInterface->StopSampling());
    EXPECT_FALSE(strapInterface->IsSampleThreadRunning());
    ASSERT_EQ(pairs.values.size(), 10u);
    // A single notification of 72 arrived, and it is repeated at each due time until another
    // replaces it.
    EXPECT_EQ(pairs.values, std::vector<double>(10, 72.0));
    // Ten samples span nine periods, from 0 to 9 s.
    EXPECT_DOUBLE_EQ(pairs.times.back() - pairs.times.front(), 9.0);
    EXPECT_EQ(strapInterface->GetQueuedCount(), 0);
}

TEST_F(StandardBLEInterfaceTest, ALateThreadCatchesUpOnTheScheduleWithoutDrift)
{
    auto strapInterface = Connected();
    NorvaSensor* sensor = Sensor(*strapInterface);
    ASSERT_NE(sensor, nullptr);
    sensor->SetSamplePeriod(1.0);
    Notify(*strapInterface, {0x00, 60});
    ASSERT_TRUE(strapInterface->PrepareSampling());
    // The first wait ends 2.5 s late: the samples due at 1 and 2 s follow at
    // once, and the schedule still reaches 4 s with five samples.
    const qint64 start = msClock.Now();
    runEndMs = start + 4500;
    lateMs = 2500;
    ASSERT_TRUE(strapInterface->StartSampling(0));
    ASSERT_TRUE(WaitUntil([&] { return strapInterface->GetQueuedCount() == 5; }));
    // The first wait ends at 3.5 s, and only half a second is waited before the sample due at 4 s.
    // A schedule counted from the late wake-up would have moved the clock to 4.5 s instead.
    EXPECT_EQ(msClock.Now() - start, 4000);
    EXPECT_TRUE(strapInterface->StopSampling());
}

TEST_F(StandardBLEInterfaceTest, ADisconnectionRaisesADataReadErrorAndReleasesTheDeviceToTheScanners)
{
    ManagerNotices notices(*hardware);
    auto strapInterface = Connected();
    notices.names.clear();
    // The callback detaches the handler and marks the connection as lost at once; the notices to
    // listeners come only with the next PollForConnections.
    strapInterface->OnDisconnected(0);
    EXPECT_EQ(strap->GetEventHandler(), nullptr);
    EXPECT_FALSE(strapInterface->IsConnected());

    NorvaPollContext poll(nullptr, hardware, nullptr, nullptr);
    strapInterface->PollForData(poll);
    // The second poll shows that the error is raised once for a disconnection, not again at each
    // poll.
    strapInterface->PollForData(poll);
    EXPECT_EQ(notices.errors, std::vector<int>{int(Zuzer::ZuzerError::DataReadError)});

    strapInterface->PollForConnections();
    EXPECT_EQ(notices.names, (std::vector<std::string>{"disconnected", "sensor disconnected"}));
    // The device is handed to both scanners, although only the bridge held it.
    EXPECT_EQ(dongle.removed, std::vector<IBLEDevice*>{strap});
    EXPECT_EQ(bridge.removed, std::vector<IBLEDevice*>{strap});

    // Still wanted: the reconnection step finds it again after 2 s.
    notices.names.clear();
    msClock.Advance(2500);
    strapInterface->PollForConnections();
    EXPECT_TRUE(strapInterface->IsConnected());
    EXPECT_EQ(notices.names, (std::vector<std::string>{"connected", "sensor connected"}));
}

TEST_F(StandardBLEInterfaceTest, AnEmptyNameDisconnectsAndStopsTheRetries)
{
    auto strapInterface = Connected();
    // False means that no device is connected now, which is the wanted outcome here; the checks
    // below show that the strap was released.
    EXPECT_FALSE(strapInterface->ConnectToHardware(QString()));
    EXPECT_FALSE(strap->IsConnected());
    EXPECT_FALSE(strap->IsInUse());
    // The lookups of both scanners are counted together, as a retry through either one would break
    // the rule. Five seconds is well past the 2 s step at which a wanted device is searched for
    // again.
    const int finds = bridge.finds + dongle.finds;
    msClock.Advance(5000);
    strapInterface->PollForConnections();
    EXPECT_EQ(bridge.finds + dongle.finds, finds);
    EXPECT_FALSE(strapInterface->IsConnected());
}

TEST_F(StandardBLEInterfaceTest, ADeviceThatIsMissingOrFailsToConnectIsNotTaken)
{
    auto strapInterface = Make();
    EXPECT_FALSE(strapInterface->ConnectToHardware(QStringLiteral("Polar")));
    // Now the name exists, on the dongle's scanner this time, but its connection fails.
    StrapDevice* failing = dongle.Add(QStringLiteral("Polar"));
    failing->connectWorks = false;
    EXPECT_FALSE(strapInterface->ConnectToHardware(QStringLiteral("Polar")));
    EXPECT_EQ(failing->GetEventHandler(), nullptr);
    // Finding a device marks it in use, so a failed connection has to clear the mark, or the
    // device would stay reserved by nobody.
    EXPECT_FALSE(failing->IsInUse());
    EXPECT_EQ(strapInterface->GetDevice(), nullptr);
}

TEST_F(StandardBLEInterfaceTest, AnInstantReadingDecodesTheLatestRate)
{
    auto strapInterface = Connected();
    NorvaSensor* sensor = Sensor(*strapInterface);
    ASSERT_NE(sensor, nullptr);
    Notify(*strapInterface, {0x01, 0x2C, 0x01});
    NorvaMeasurement* rate = sensor->GetAllMeasurements().front().get();
    // No sampling was started: the reading comes from the last notification, whose bytes 0x2C and
    // 0x01 make 44 + 256 = 300.
    EXPECT_EQ(strapInterface->ReadInstantValue(rate), 300.0);
}

} // namespace

namespace {

// The installed datasheet set: the program's strap interface finds its
// heart-rate sensor.
TEST_F(StandardBLEInterfaceTest, TheInstalledDatasheetsPutTheHeartRateSensorOnTheStrap)
{
    DatasheetManager installed;
    installed.SetKeyboardState(std::make_unique<FakeKeyboardState>());
    installed.SetDatasheetFolder(QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR));
    installed.GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
    // A wrong or empty folder stops the test here, before it could look like a missing sensor
    // further down.
    ASSERT_GT(installed.SummarizeSensors(), 0);
    NorvaSensor::RegisterCreator(&installed);
    // No scanners are given, since the sensor is created by the poll from the datasheets and needs
    // no connected strap.
    StandardBLEInterface strapInterface(ZData::WirelessHeartRate, &installed, Host(), nullptr, &msClock);
    ASSERT_EQ(strapInterface.GetChannelCount(), 1);
    strapInterface.PollForConnections();
    NorvaSensor* sensor = Sensor(strapInterface);
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->GetSensorId(), 2029);
    EXPECT_EQ(sensor->GetRecordSize(), 2);
}

} // namespace
