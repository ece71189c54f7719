// The hardware manager's wireless rhythms over a real wireless-sensor driver
// and the emulated sensor: the connect-and-harvest question reads the
// sensor's own log status, the rescan synchronises the sensor's clock and
// reports the end when the sensor's last reply arrives, and the keep-alive
// and suspension ping the sensor.
#include "SensorModelFixture.h"

#include "HardwareInterfaces/ConnectAndHarvestDataQueryEventArgs.h"
#include "Interfaces/BLEInterface.h"
#include "Transports/NorvaBLEDriver.h"
#include "emulators/WirelessSensorEmulator.h"
#include "fakes/ScopedDatasheetSet.h"

namespace {

constexpr int kRhythmMotionType = 1042;
constexpr int kRhythmNoOpCommand = 0;
constexpr int kRhythmLogStatusCommand = 34;
constexpr int kRhythmReadNvrCommand = 37;
constexpr int kRhythmSyncCommand = 48;

struct RhythmEvents : ZEventHandlerHost
{
    explicit RhythmEvents(NorvaHardware& hardware)
    {
        hardware.ConnectAndHarvestDataQuery.AddHandler(MakeDelegate(this, &RhythmEvents::OnHarvest));
        hardware.BLETimeSync.AddHandler(MakeDelegate(this, &RhythmEvents::OnSync));
    }
    void OnHarvest(Zuzer::IZuzer&, Zuzer::ConnectAndHarvestDataQueryEventArgs& args)
    {
        ++questions;
        args.SetConnect(connect);
    }
    void OnSync(Zuzer::IZuzer&, Zuzer::BLETimeSynceEventArgs&) { ++syncsReported; }
    int questions = 0;
    bool connect = true;
    int syncsReported = 0;
};

// A wireless motion sensor the manager made for the user's choice by name,
// its driver talking to the emulated sensor.
class WirelessRhythmTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        NorvaSensor::RegisterCreator(nullptr);
        BLEInterface::RegisterCreator(nullptr, [this] {
            return std::make_unique<NorvaBLEDriver>([this](const QString& name) -> IBLEDevice* {
                return name == sensor.GetName() ? &sensor : nullptr;
            });
        });
        wireless = dynamic_cast<BLEInterface*>(
            hardware->GetOrCreateInterface(kRhythmMotionType, 0, sensor.GetName()));
    }
    void TearDown() override
    {
        // The manager's interfaces let go of the emulated sensor before it goes.
        NorvaHardware::DestroyInstance();
        HardwareTest::TearDown();
    }
    QVector<QByteArray> Commands(int command) const
    {
        QVector<QByteArray> payloads;
        for (const auto& sent : sensor.GetSentOn(NorvaBLEDriver::CharacteristicId(0, 2))) {
            if (!sent.bytes.isEmpty() && quint8(sent.bytes[0]) == command)
                payloads.append(sent.bytes.mid(1));
        }
        return payloads;
    }
    // The sensor's synchronisation reply of the sequence (0: the last).
    void SyncReply(int sequence)
    {
        QByteArray response = QByteArray::fromHex("81");
        response.append(char(sequence));
        response.append(QByteArray(4, '\x10'));
        sensor.Respond(0, response);
    }

    ScopedDatasheetSet products{QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR)};
    WirelessSensorEmulator sensor{QStringLiteral("WSN 321"), kRhythmMotionType};
    RhythmEvents events{*hardware};
    BLEInterface* wireless = nullptr;
};

// The log status payload: logging flag, then the 24-bit logged length; the
// new-data record says whether the sensor keeps it for a download.
struct LogStatusCase
{
    const char* name;
    QByteArray status;
    bool offered;
    bool asked;
};

class HarvestFromDriverTest : public WirelessRhythmTest, public ::testing::WithParamInterface<LogStatusCase>
{
};

struct SensorKeepAliveCase
{
    const char* name;
    double gapMs;
    int pings;
};

class SensorKeepAliveTest : public WirelessRhythmTest,
                            public ::testing::WithParamInterface<SensorKeepAliveCase>
{
};

} // namespace

TEST_P(HarvestFromDriverTest, TheQuestionReadsTheSensorsOwnLogStatus)
{
    ASSERT_NE(wireless, nullptr);
    ASSERT_NE(wireless->GetBLEDriver(), nullptr);
    const LogStatusCase& c = GetParam();
    sensor.SetReply(kRhythmLogStatusCommand, {0, c.status});
    sensor.SetReply(kRhythmReadNvrCommand, {0, QByteArray(1, c.offered ? 1 : 0)});
    events.connect = false;
    bool asked = !c.asked;
    const bool connect = hardware->ConnectAndHarvestQuery(wireless, false, &asked);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(events.questions, c.asked ? 1 : 0);
    EXPECT_EQ(connect, !c.asked) << "the subscriber's answer when asked, else connect";
}

INSTANTIATE_TEST_SUITE_P(
    Status, HarvestFromDriverTest,
    ::testing::Values(LogStatusCase{"Logging", QByteArray("\x01\x00\x00\x00", 4), false, true},
                      LogStatusCase{"OfferedRecords", QByteArray("\x00\x00\x01\x00", 4), true, true},
                      LogStatusCase{"RecordsNotOffered", QByteArray("\x00\x00\x01\x00", 4), false, false},
                      LogStatusCase{"OfferedButEmpty", QByteArray("\x00\x00\x00\x00", 4), true, false},
                      LogStatusCase{"NoAnswer", QByteArray("\x01", 1), true, false}),
    [](const ::testing::TestParamInfo<LogStatusCase>& info) { return std::string(info.param.name); });

TEST_F(WirelessRhythmTest, TheRescanSynchronisesTheSensorsClockAndReportsTheEndAtItsLastReply)
{
    ASSERT_NE(wireless, nullptr);
    hardware->Rescan();
    const QVector<QByteArray> syncs = Commands(kRhythmSyncCommand);
    ASSERT_EQ(syncs.size(), 1) << "a newly connected sensor is synchronised at once";
    EXPECT_EQ(syncs[0].toHex(), QByteArray("c81879000000000000")) << "200, 31000, 0";
    EXPECT_TRUE(wireless->IsTimeSyncing());

    SyncReply(2);
    SyncReply(1);
    hardware->Rescan();
    EXPECT_TRUE(wireless->IsTimeSyncing());
    EXPECT_EQ(events.syncsReported, 0) << "the sensor has not sent its last reply";

    SyncReply(0);
    EXPECT_FALSE(wireless->IsTimeSyncing());
    hardware->Rescan();
    EXPECT_EQ(events.syncsReported, 1);
    hardware->Rescan();
    EXPECT_EQ(events.syncsReported, 1) << "reported once";
    EXPECT_EQ(Commands(kRhythmSyncCommand).size(), 1);

    clock.AdvanceMs(300001);
    hardware->Rescan();
    EXPECT_EQ(Commands(kRhythmSyncCommand).size(), 2) << "every 300 s";
}

TEST_P(SensorKeepAliveTest, TheRescanPingsTheSensorEvery15Seconds)
{
    ASSERT_NE(wireless, nullptr);
    // The first rescan completes the connection; the next keep-alive is
    // due 15 s later.
    hardware->Rescan();
    clock.AdvanceMs(15000);
    hardware->Rescan();
    const int before = Commands(kRhythmNoOpCommand).size();
    EXPECT_GE(before, 1);
    clock.AdvanceMs(GetParam().gapMs);
    hardware->Rescan();
    EXPECT_EQ(Commands(kRhythmNoOpCommand).size() - before, GetParam().pings);
}

INSTANTIATE_TEST_SUITE_P(Gaps, SensorKeepAliveTest,
                         ::testing::Values(SensorKeepAliveCase{"TenSeconds", 10000, 0},
                                           SensorKeepAliveCase{"SixteenSeconds", 16000, 1}),
                         [](const ::testing::TestParamInfo<SensorKeepAliveCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(WirelessRhythmTest, SuspendingPingsTheSensorOnceAndASecondSuspendDoesNothing)
{
    ASSERT_NE(wireless, nullptr);
    hardware->Rescan();
    const int before = Commands(kRhythmNoOpCommand).size();
    hardware->Suspend();
    EXPECT_EQ(Commands(kRhythmNoOpCommand).size(), before + 1);
    hardware->Suspend();
    EXPECT_EQ(Commands(kRhythmNoOpCommand).size(), before + 1);
    hardware->Resume();
    EXPECT_FALSE(hardware->IsSuspended());
    EXPECT_NE(wireless->GetBLEDriver(), nullptr) << "the sensor stays connected across a suspension";
}
