/*
 * Takes the NorvaHardware singleton through its life: created with timers or with threads,
 * suspended, resumed, and destroyed with what it holds. The plain tests call CreateInstance and
 * DestroyInstance themselves with a fake clock and an empty set of USB drivers, while the
 * HardwareTest ones start from a manager that the fixture has made. The Bluetooth scanner creator
 * and the LE scanner settings are static and outlast the manager, so a test that sets them puts
 * them back after DestroyInstance. The fakes report through counters, flags and a log kept outside
 * them, which can still be read once the fakes are deleted.
 */
#include "HardwareFixture.h"

#include "Transports/BLEDScanner.h"
#include "Transports/BLESocketScanner.h"
#include "Transports/BTScannerAccess.h"
#include "Transports/IBTScanner.h"
#include "Transports/ISerialPort.h"
#include "support/MessageCapture.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>

#include <atomic>

namespace {

TEST(NorvaHardwareInstance, AccessorsAreNullBeforeCreationAndAfterDestruction)
{
    // The test needs a process without a manager; one left over from an earlier test ends it here.
    ASSERT_EQ(NorvaHardware::GetZuzer(), nullptr);
    EXPECT_EQ(NorvaHardware::Instance(), nullptr);
    EXPECT_FALSE(NorvaHardware::IsInitialized());

    FakeMonotonicClock clock;
    // The manager is handed the addresses of the clock and of this set, so both are declared
    // before it is created and outlive it.
    UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
    NorvaHardware::CreateInstance(true, &clock, &noUsb);
    NorvaHardware* created = NorvaHardware::Instance();
    ASSERT_NE(created, nullptr);
    // The cast goes to the IZuzer base, so the pointers compare equal even if that base has
    // another address than the whole object.
    EXPECT_EQ(NorvaHardware::GetZuzer(), static_cast<Zuzer::IZuzer*>(created));
    EXPECT_EQ(Zuzer::IZuzer::GetCurrent(), NorvaHardware::GetZuzer());
    EXPECT_TRUE(NorvaHardware::IsInitialized());

    // A second creation keeps the manager and its timers as they are.
    ZTimer* rescan = created->GetRescanTimer();
    NorvaHardware::CreateInstance(true, &clock, &noUsb);
    EXPECT_EQ(NorvaHardware::Instance(), created);
    EXPECT_EQ(created->GetRescanTimer(), rescan);

    NorvaHardware::DestroyInstance();
    EXPECT_EQ(NorvaHardware::GetZuzer(), nullptr);
    EXPECT_EQ(NorvaHardware::Instance(), nullptr);
    // GetCurrent is a second way to the manager, through the interface class; left uncleared it
    // would hand out a dangling pointer.
    EXPECT_EQ(Zuzer::IZuzer::GetCurrent(), nullptr);
    EXPECT_FALSE(NorvaHardware::IsInitialized());
}

// A scanner that only says whether it was stopped and deleted.
class CountingBTScanner : public IBTScanner
{
public:
    // The counters belong to the test and must outlive the scanner, because its destructor still
    // writes through the pointer.
    CountingBTScanner(int* stopped, int* deleted) : m_stopped(stopped), m_deleted(deleted) {}
    ~CountingBTScanner() override { ++*m_deleted; }
    bool StartScan() override { return true; }
    bool StopScan() override
    {
        ++*m_stopped;
        return true;
    }
    void GetDevices(QVector<BTDeviceRecord>&) override {}
    ISerialPort* CreatePort() override { return nullptr; }

private:
    int* m_stopped;
    int* m_deleted;
};

TEST(NorvaHardwareInstance, TheBluetoothScannerEndsWithTheManager)
{
    int stopped = 0;
    int deleted = 0;
    // The creator refers to the two local counters, so it has to be taken out again before the
    // test returns.
    BTScannerAccess::SetCreator([&] { return std::make_unique<CountingBTScanner>(&stopped, &deleted); });
    FakeMonotonicClock clock;
    UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
    NorvaHardware::CreateInstance(true, &clock, &noUsb);
    // Asking for the scanner makes sure there is one to end; without it both counts could stay 0.
    ASSERT_NE(GetBTScanner(), nullptr);
    NorvaHardware::DestroyInstance();
    // The counts are exact, so a second stop or deletion fails the test just as a missing one
    // does.
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(deleted, 1);
    BTScannerAccess::SetCreator(nullptr);
}

TEST(NorvaHardwareInstance, TheBluetoothLEScannersSleepWithTheManagerAndEndWithIt)
{
    // A dongle scanner on a port that is there, and a bridge scanner with no
    // bridge program, so that neither reaches real hardware.
    std::atomic<bool> portOpen{false};
    // Opens at once, accepts writes and never delivers a byte. Its open state is kept in the
    // test's flag, so it can be read after the port has been deleted.
    struct IdleDonglePort : ISerialPort
    {
        explicit IdleDonglePort(std::atomic<bool>* open) : m_open(open) {}
        bool OpenPort(const QString&) override { return *m_open = true, true; }
        bool IsOpen() const override { return *m_open; }
        bool SetParams(int, int, int, int) override { return true; }
        void ClosePort() override { *m_open = false; }
        // While open, a read succeeds with zero bytes, like a silent line; after ClosePort it
        // fails, with the count still set to 0.
        bool ReadData(void*, int, int* received, int) override
        {
            *received = 0;
            return *m_open;
        }
        bool WriteData(const void*, int) override { return true; }
        std::atomic<bool>* m_open;
    };
    BLEDScanner::Settings dongle;
    dongle.findPort = [] { return QStringLiteral("ttyACM0"); };
    dongle.makePort = [&] { return std::make_unique<IdleDonglePort>(&portOpen); };
    dongle.commandWaitMs = 1;
    BLEDScanner::SetInstanceSettings(dongle);
    BLESocketScanner::Settings bridge;
    bridge.startProgram = false;
    bridge.bridgePort = 1;
    bridge.listenPort = 0;
    BLESocketScanner::SetInstanceSettings(bridge);

    FakeMonotonicClock clock;
    UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
    NorvaHardware::CreateInstance(true, &clock, &noUsb);
    NorvaHardware* hardware = NorvaHardware::Instance();
    // Suspending makes no scanner.
    hardware->Suspend();
    hardware->Resume();
    // HasInstance looks without creating a scanner, whereas the Instance calls below bring both
    // scanners into being.
    EXPECT_FALSE(BLEDScanner::HasInstance());
    EXPECT_FALSE(BLESocketScanner::HasInstance());

    ASSERT_TRUE(BLEDScanner::Instance()->StartScan());
    ASSERT_NE(BLESocketScanner::Instance(), nullptr);
    hardware->Suspend();
    EXPECT_FALSE(BLEDScanner::Instance()->IsScanning());
    // StartScan is not called again: the manager itself brings back the scan that it interrupted.
    hardware->Resume();
    EXPECT_TRUE(BLEDScanner::Instance()->IsScanning());

    NorvaHardware::DestroyInstance();
    EXPECT_FALSE(BLEDScanner::HasInstance());
    EXPECT_FALSE(BLESocketScanner::HasInstance());
    // Only ClosePort clears this flag, so false shows that the port was really closed on the way
    // down.
    EXPECT_FALSE(portOpen);
    // The makePort setting refers to the local portOpen, so it must be replaced before this test
    // returns.
    BLEDScanner::SetInstanceSettings({});
    BLESocketScanner::SetInstanceSettings({});
}

TEST_F(HardwareTest, TimerModeRescansEverySecondPollsEvery50msAndHoldsTheOnBoardTimer)
{
    ZTimer* rescan = hardware->GetRescanTimer();
    ZTimer* poll = hardware->GetPollTimer();
    ZTimer* onBoard = hardware->GetOnBoardTimer();
    // All three timers exist in this mode; a manager created with false as its first argument has
    // no rescan timer.
    ASSERT_TRUE(rescan && poll && onBoard);
    EXPECT_EQ(rescan->GetInterval(), 1000);
    EXPECT_EQ(poll->GetInterval(), 50);
    EXPECT_TRUE(rescan->IsActive());
    EXPECT_TRUE(poll->IsActive());
    EXPECT_FALSE(rescan->IsSingleShot());
    EXPECT_FALSE(poll->IsSingleShot());
    EXPECT_TRUE(onBoard->IsSingleShot());
    EXPECT_EQ(onBoard->GetInterval(), 1000);
    EXPECT_FALSE(onBoard->IsActive()) << "the on-board timer waits for the removal of all interfaces";
    EXPECT_FALSE(hardware->IsSampling());
}

// Answers the support query for the on-board interface as the test says.
struct SupportAnswer : ZEventHandlerHost
{
    // Records every type it is asked about but answers for the on-board one only; a query for
    // another type keeps the answer it came with.
    void OnQuery(Zuzer::IZuzer&, Zuzer::InterfaceSupportQueryEventArgs& args)
    {
        asked.push_back(args.GetInterfaceType());
        if (args.GetInterfaceType() == ZData::OnBoard)
            args.SetSupported(answer);
    }
    bool answer = false;
    std::vector<int> asked;
};

// One row of the table. With alreadyListed an on-board interface is added both before and after
// the removal; expectedOnBoard is how many are listed once the timer has fired.
struct OnBoardCase
{
    const char* name;
    bool subscribed;
    bool supported;
    bool alreadyListed;
    int expectedOnBoard;
};

class OnBoardTimerTest : public HardwareTest, public ::testing::WithParamInterface<OnBoardCase>
{
};

TEST_P(OnBoardTimerTest, FiresOnceAfterRemoveAllAndAddsTheOnBoardInterfaceOnlyWhenSupported)
{
    const OnBoardCase& c = GetParam();
    SupportAnswer answer;
    answer.answer = c.supported;
    if (c.subscribed)
        hardware->InterfaceSupportQuery.AddHandler(MakeDelegate(&answer, &SupportAnswer::OnQuery));
    // This one goes away with RemoveAllInterfaces; the one added after the removal is what the
    // timer finds.
    if (c.alreadyListed)
        Add(ZData::OnBoard);

    hardware->RemoveAllInterfaces();
    ZTimer* onBoard = hardware->GetOnBoardTimer();
    EXPECT_TRUE(onBoard->IsActive());
    EXPECT_EQ(onBoard->GetInterval(), 1000);
    if (c.alreadyListed)
        Add(ZData::OnBoard);

    Fire(onBoard);
    EXPECT_FALSE(onBoard->IsActive()) << "it fires once";
    int onBoardCount = 0;
    for (Zuzer::IInterface* hardwareInterface : hardware->GetInterfaces())
        onBoardCount += hardwareInterface->GetInterfaceType() == ZData::OnBoard ? 1 : 0;
    // In the last case one interface is listed and supported is true, yet the count stays 1;
    // adding without a look at the list would give 2.
    EXPECT_EQ(onBoardCount, c.expectedOnBoard);
    if (c.subscribed) {
        // There is exactly one query per firing, even when an on-board interface is already
        // listed.
        EXPECT_EQ(answer.asked, std::vector<int>{ZData::OnBoard});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OnBoardTimerTest,
                         ::testing::Values(OnBoardCase{"NobodyAnswersSoNotSupported", false, false, false, 0},
                                           OnBoardCase{"AnsweredNo", true, false, false, 0},
                                           OnBoardCase{"AnsweredYes", true, true, false, 1},
                                           OnBoardCase{"AnsweredYesButOneIsListed", true, true, true, 1}),
                         [](const ::testing::TestParamInfo<OnBoardCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(NorvaHardwareThreadMode, DestroyingLogsTheKillThenTheThreadsExitWithoutWaitingAPeriod)
{
    FakeMonotonicClock clock;
    MessageCapture capture;
    QElapsedTimer elapsed;
    elapsed.start();
    UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
    NorvaHardware::CreateInstance(false, &clock, &noUsb);
    ASSERT_NE(NorvaHardware::Instance(), nullptr);
    EXPECT_EQ(NorvaHardware::Instance()->GetRescanTimer(), nullptr);
    NorvaHardware::DestroyInstance();

    const QStringList lines = capture.GetLines();
    const int killing = lines.indexOf(QStringLiteral("Killing Hardware Idle Thread"));
    const int exiting = lines.indexOf(QStringLiteral("HardwareIdleThread::exiting run()"));
    // A missing line has index -1, which would pass the order check below as the smaller index, so
    // both are required to be there first.
    ASSERT_GE(killing, 0) << lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_GE(exiting, 0);
    EXPECT_LT(killing, exiting);
    EXPECT_EQ(NorvaHardware::Instance(), nullptr);
    // The thread's first pause is a second long; the stop cuts it short.
    EXPECT_LT(elapsed.elapsed(), 900);
}

TEST_F(HardwareTest, ThreadModePollsWhileSamplingAndStopsCleanly)
{
    // The fixture has already made a manager, and a second creation changes nothing, so the first
    // must go before one with threads can take its place.
    NorvaHardware::DestroyInstance();
    StartManager(false);
    FakeNorvaInterface* hardwareInterface = Add(ZData::Tendril);
    ASSERT_NE(hardwareInterface, nullptr);
    // Atomic because the manager's thread counts while the test thread reads. The callback refers
    // to this local, so sampling has to stop before the test returns.
    std::atomic<int> polls{0};
    hardwareInterface->onPollForData = [&] { ++polls; };
    ASSERT_EQ(hardware->StartSampling(false), Zuzer::ZuzerError::Ok);
    EXPECT_TRUE(WaitUntil([&] { return polls >= 2; }, 5000));
    hardware->StopSampling(false, false);
}

TEST_F(HardwareTest, DestructionDeletesEveryInterfaceSensorAndOutputOnce)
{
    int sensorsDestroyed = 0;
    int outputsDestroyed = 0;
    FakeNorvaInterface* wired = Add(ZData::Dynamo);
    wired->AddChannelSensor(21130, 0.05, &sensorsDestroyed);
    FakeBLEInterface* cart = AddWireless();
    cart->outputsDestroyed = &outputsDestroyed;
    Unattached(1130, &sensorsDestroyed);
    // The output is added and removed again before shutdown. One deletion is expected in all, so
    // the removal and the destruction together may neither leak it nor delete it twice.
    Zuzer::IOutput* parked = hardware->AddAccessoryOutput(7, cart);
    ASSERT_NE(parked, nullptr);
    ASSERT_TRUE(hardware->RemoveOutput(parked, true));
    hardware->Roster().GetDigitalAdapterInterface(true);
    hardware->GetDigitalEventInterface();

    EventCounter counter;
    hardware->SuspendEnded.AddHandler(MakeDelegate(&counter, &EventCounter::OnZuzer));
    // No Resume follows, so DestroyInstance itself has to end the suspension; the handler is
    // already in place to count that.
    hardware->Suspend();
    // Empties the log, so the entries checked below come from the shutdown alone.
    TakeLog();

    NorvaHardware::DestroyInstance();
    EXPECT_EQ(interfacesDestroyed, 3) << "the Dynamo, the cart and the digital adapter";
    // One sensor sits on the Dynamo's channel and the other on no interface at all; both must go.
    EXPECT_EQ(sensorsDestroyed, 2);
    EXPECT_EQ(outputsDestroyed, 1);
    EXPECT_EQ(counter.senderOnly, 1) << "a suspension with a deadline ends at shutdown";
    EXPECT_TRUE(log.contains(QStringLiteral("4.ZeroOutputs"))) << log.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("4.SetDriver(null)")));
    EXPECT_FALSE(log.contains(QStringLiteral("1029.ZeroOutputs"))) << "wireless sensors keep their own link";
}

} // namespace
