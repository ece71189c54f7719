/*
 * Drives the BLE scanner against an emulated serial dongle and checks the bytes it sends, the
 * device list it builds and the events it hands to a sink. A typical test adds a peripheral,
 * starts the scanner, sends advertisements or faults from the emulator and waits for the effect,
 * since incoming packets are handled asynchronously. The message encoder, the per-class dispatch
 * counts and the ordering of the packet queue are tested without a scanner. Command and connect
 * time-outs pass in real time; the fake clock is moved by hand where the age of a device matters.
 */
#include "Transports/BLEDScanner.h"
#include "Transports/BLEDDevice.h"
#include "Transports/BgapiMessages.h"
#include "Transports/BgapiSend.h"
#include "Transports/IBLEDeviceEvents.h"
#include "Transports/ISerialPort.h"

#include "emulators/BgapiDongleEmulator.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/MessageCapture.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Spaces merely group the bytes for reading. Numbers of two bytes are written least significant
// first, as they travel: "0A00" is 10 and "F401" is 500.
QByteArray DongleHex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// One command and its expected bytes. The fixed part opens with four header bytes, of which the
// second is the payload length and the last two are class and id. The length counts the array too:
// for index 43 it is 8, six fixed bytes and two of array.
struct EncodeCase
{
    int index;
    // An initializer_list does not own its elements, so a case has to be initialised in place; a
    // copy would still point at the elements of the original.
    std::initializer_list<BgapiMessages::Arg> args;
    const char* fixed;
    // The variable tail of the command. Its length is the last byte of the fixed part, 02 for
    // "0028", and it is empty for commands that take no array.
    const char* array;
};

TEST(BgapiMessages, CommandsAreByteExact)
{
    const QByteArray address = DongleHex("665544332211");
    const EncodeCase cases[] = {
        {33, {5}, "00 01 03 00 05", ""},
        {43, {5, 1, 0xFFFF, DongleHex("0028")}, "00 08 04 01 05 0100 FFFF 02", "0028"},
        {45, {5, 0x10, 0x1F}, "00 05 04 03 05 1000 1F00", ""},
        {46, {5, 0x12}, "00 03 04 04 05 1200", ""},
        {48, {5, 0x13, DongleHex("0100")}, "00 06 04 06 05 1300 02", "0100"},
        {63, {4, 0}, "00 02 06 01 04 00", ""},
        {64, {1}, "00 01 06 02 01", ""},
        {65, {address, 1, 10, 50, 500, 0}, "00 0F 06 03 665544332211 01 0A00 3200 F401 0000", ""},
        {66, {}, "00 00 06 04", ""},
        {69, {75, 50, 1}, "00 05 06 07 4B00 3200 01", ""},
        {70, {50, 50, 7}, "00 05 06 08 3200 3200 07", ""},
        {71, {0, DongleHex("020930")}, "00 05 06 09 00 03", "020930"},
    };
    for (const EncodeCase& c : cases) {
        BgapiMessages::Command command;
        ASSERT_TRUE(BgapiMessages::Encode(c.index, c.args, command)) << c.index;
        EXPECT_EQ(command.fixed.toHex(), DongleHex(c.fixed).toHex()) << c.index;
        EXPECT_EQ(command.array.toHex(), DongleHex(c.array).toHex()) << c.index;
        // The way back: class and id, at offsets 2 and 3 of the header, must lead to the same
        // index.
        EXPECT_EQ(BgapiMessages::CommandIndex(command.fixed[2], command.fixed[3]), c.index);
    }
    BgapiMessages::Command command;
    // What the encoder refuses: an index it has no command for, too few arguments, too many, and
    // an address of two bytes where six are due.
    EXPECT_FALSE(BgapiMessages::Encode(0, {}, command));
    EXPECT_FALSE(BgapiMessages::Encode(33, {}, command));
    EXPECT_FALSE(BgapiMessages::Encode(33, {1, 2}, command));
    EXPECT_FALSE(BgapiMessages::Encode(65, {DongleHex("0102"), 0, 1, 2, 3, 4}, command));
}

TEST(BgapiMessages, DispatchFollowsThePerClassCounts)
{
    int responses = 0;
    int events = 0;
    for (int c = 0; c < BgapiMessages::kClassCount; ++c) {
        responses += BgapiMessages::ResponseCount(c);
        events += BgapiMessages::EventCount(c);
    }
    EXPECT_EQ(responses, 105);
    EXPECT_EQ(events, 35);
    // Pairs at the edges of the counts. Class 0 answers ids up to 17 and not 18, and has events up
    // to 6 and not 7; class 8 has a response 0 but no event 0. Classes -1 and 10 lie outside the
    // range and must be refused as well.
    const struct
    {
        int messageClass;
        int id;
        bool response;
        bool event;
    } cases[] = {{0, 17, true, false}, {0, 18, false, false}, {0, 6, true, true},   {0, 7, true, false},
                 {7, 20, true, false}, {7, 21, false, false}, {8, 0, true, false},  {9, 0, true, true},
                 {9, 4, false, false}, {10, 0, false, false}, {-1, 0, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(BgapiMessages::IsKnownResponse(c.messageClass, c.id), c.response)
            << c.messageClass << "." << c.id;
        EXPECT_EQ(BgapiMessages::IsKnownEvent(c.messageClass, c.id), c.event)
            << c.messageClass << "." << c.id;
    }
}

// Records what a device reports. The callbacks may come from another thread than the test's, hence
// the atomics and the lock around the byte array.
class DongleSink : public IBLEDeviceEvents
{
public:
    void OnRecvData(int id, const quint8* bytes, int length) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lastId = id;
        data = QByteArray(reinterpret_cast<const char*>(bytes), length);
        // Counted last, so a test that has seen the count rise finds the id and the data already
        // in place.
        ++received;
    }
    void OnRequestFailed(int code) override { failed = code; }
    void OnDisconnected(int code) override
    {
        disconnected = code;
        // Counted after the code is stored, for the same reason as in OnRecvData.
        ++disconnections;
    }
    QByteArray Data()
    {
        // The copy is made under the lock, so the caller can compare it while further data
        // arrives.
        std::lock_guard<std::mutex> lock(mutex);
        return data;
    }

    std::mutex mutex;
    std::atomic<int> lastId{0};
    QByteArray data;
    std::atomic<int> received{0};
    std::atomic<int> failed{0};
    // Starts at a value that no test expects, because 0 is itself a code a disconnection can
    // report.
    std::atomic<int> disconnected{12345};
    std::atomic<int> disconnections{0};
};

// Written most significant byte first. The device lists such long UUIDs under a short id: this
// service becomes 0x4A000001, and the characteristic below 0x4A000107, made of its first byte 4A,
// its fourth byte 01 and its sixth byte 07.
const QByteArray kMakerService = DongleHex("4A5C00000001000000000000000000AA");
const QByteArray kMakerCharacteristic = DongleHex("4A5C00010007000000000000000000BB");

// UUID bytes as BGAPI gives them: least significant first.
QByteArray OnAir(const QByteArray& written)
{
    QByteArray out = written;
    std::reverse(out.begin(), out.end());
    return out;
}

// A peripheral with three services, of which the scanner keeps two, and four characteristics, of
// which it keeps two.
BgapiDongleEmulator::Peripheral SensorPeripheral(const char* address)
{
    BgapiDongleEmulator::Peripheral p;
    p.address = DongleHex(address);
    // Each service spans a range of attribute handles, and the characteristics below fall into
    // them: 3 into 1 to 9, 12 and 13 into 10 to 14, 16 into 15 to 20.
    p.services = {{1, 9, OnAir(kMakerService)},
                  {10, 14, OnAir(DongleHex("180D"))},
                  // The generic access service is not kept.
                  {15, 20, OnAir(DongleHex("1800"))}};
    // Handles 3 and 12 are the ones the scanner knows. 13 sits in a kept service but is itself
    // unknown, and 16 belongs to the service that is dropped.
    p.characteristics = {{3, OnAir(kMakerCharacteristic)},
                         {12, OnAir(DongleHex("2A37"))},
                         {13, OnAir(DongleHex("2A38"))},
                         {16, OnAir(DongleHex("2A00"))}};
    // The answer to a read, which the sink is expected to receive.
    p.value = DongleHex("A1A2");
    return p;
}

class BLEDScannerTest : public ::testing::Test
{
protected:
    BLEDScanner::Settings Settings()
    {
        BLEDScanner::Settings settings;
        // The callbacks reach back into the fixture, so a scanner made from these settings must
        // not outlive it.
        settings.findPort = [this] { return dongle.GetPortName(); };
        settings.makePort = [this] { return dongle.CreatePort(); };
        settings.clock = &clock;
        // Limits that should not run out in a normal run are stretched by the test time scale.
        // Tests that want a time-out replace them with short fixed values.
        settings.commandWaitMs = ScaledMs(2000);
        settings.connectStepMs = ScaledMs(2000);
        settings.portPollMs = 10;
        // Scaled although it is a count, so that the patience for the port grows along with the
        // other limits.
        settings.portPollCount = ScaledMs(50);
        settings.advertisePauseMs = 5;
        settings.activeScanTickMs = 20;
        settings.activeScanSeconds = 2;
        return settings;
    }

    void Start()
    {
        scanner = std::make_unique<BLEDScanner>(Settings());
        ASSERT_TRUE(scanner->StartScan());
        ASSERT_TRUE(scanner->IsScanning());
    }

    // Sends one advertisement and waits until the scanner lists the device. Returns null if it
    // does not appear in time, so callers assert on the result before using it.
    BLEDDevice* Advertise(const QByteArray& address, const QByteArray& name, int rssi = -60)
    {
        dongle.SendScanResponse(rssi, address, 0, BgapiDongleEmulator::AdName(name));
        BLEDDevice* device = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return (device = scanner->FindByAddress(address)) != nullptr; }));
        return device;
    }

    FakeMonotonicClock clock;
    BgapiDongleEmulator dongle;
    // Declared last and so destroyed first, while the clock and the dongle its settings refer to
    // still exist.
    std::unique_ptr<BLEDScanner> scanner;
};

TEST_F(BLEDScannerTest, StartScanOpensTheDongleAndScansPassively)
{
    Start();
    EXPECT_EQ(dongle.GetBaudRate(), 115200);
    const auto commands = dongle.GetCommands();
    ASSERT_EQ(commands.size(), 2);
    // The scan parameters: 4B00 is 75, 3200 is 50, and the last byte 00 asks for a passive scan,
    // where an active one sends 01.
    EXPECT_EQ(commands[0].packet, DongleHex("00 05 06 07 4B00 3200 00"));
    EXPECT_EQ(commands[1].packet, DongleHex("00 01 06 02 01"));
    // Starting again while the scan runs succeeds without sending anything, so the count stays at
    // two.
    EXPECT_TRUE(scanner->StartScan());
    EXPECT_EQ(dongle.GetCommands().size(), 2);
    EXPECT_TRUE(scanner->StopScan());
    EXPECT_FALSE(scanner->IsScanning());
    EXPECT_EQ(dongle.GetCommands().last().packet, DongleHex("00 00 06 04"));
}

TEST_F(BLEDScannerTest, NoDongleOrAPortThatWillNotOpenFailsTheScan)
{
    BLEDScanner::Settings settings = Settings();
    // An empty name means that no dongle was found, and the scanner then does not even keep
    // running.
    settings.findPort = [] { return QString(); };
    {
        BLEDScanner none(settings);
        EXPECT_FALSE(none.StartScan());
        EXPECT_FALSE(none.IsRunning());
    }
    settings = Settings();
    // A name is found this time, but it is not the emulator's, so the port does not open. Few
    // polls keep the failure quick.
    settings.findPort = [] { return QStringLiteral("ttyACM99"); };
    settings.portPollCount = 5;
    MessageCapture log;
    BLEDScanner wrong(settings);
    EXPECT_FALSE(wrong.StartScan());
    EXPECT_FALSE(wrong.IsScanning());
    EXPECT_TRUE(
        log.GetLines().contains(QStringLiteral("BLEDScanner::run: Could not open serial port ttyACM99")));
    EXPECT_TRUE(
        log.GetLines().contains(QStringLiteral("BLEDScanner::StartScan: Failed to open BLED device")));
}

TEST_F(BLEDScannerTest, AdvertisementsMakeDevicesOfTheSystemsNamesOnly)
{
    Start();
    const QByteArray cart = DongleHex("010000000001");
    // The address type 1 marks a random address, which is why the device must not count as public
    // at the end.
    dongle.SendScanResponse(-70, cart, 1,
                            BgapiDongleEmulator::AdName("Motion Cart 123-456>51") +
                                BgapiDongleEmulator::AdTxPower(-4));
    // A name the system does not know, and a valid name beside another company's data.
    dongle.SendScanResponse(-50, DongleHex("020000000002"), 0, BgapiDongleEmulator::AdName("Speaker"));
    dongle.SendScanResponse(-50, DongleHex("030000000003"), 0,
                            BgapiDongleEmulator::AdName("Temp 111-222>1") +
                                BgapiDongleEmulator::AdManufacturer(76));
    // Bad AD lengths: one running past the end, and garbage.
    dongle.SendScanResponse(-50, DongleHex("040000000004"), 0, DongleHex("1009414243"));
    dongle.SendScanResponse(-50, DongleHex("050000000005"), 0, DongleHex("0009FF"));
    dongle.SendScanResponse(-50, DongleHex("060000000006"), 0, BgapiDongleEmulator::AdName("Last 222-333>1"));
    // This device was advertised last. Packets are handled in order, so once it is listed the ones
    // before it have been judged too.
    ASSERT_TRUE(WaitUntil([&] { return scanner->FindByAddress(DongleHex("060000000006")) != nullptr; }));

    QVector<BLEDeviceRecord> records;
    scanner->GetDevices(records);
    ASSERT_EQ(records.size(), 2);
    // The name is kept without the part from ">" on.
    EXPECT_EQ(records[0].name, QStringLiteral("Last 222-333"));
    EXPECT_EQ(records[1].deviceTypeId, 1029);
    EXPECT_EQ(records[1].qualifierColour, 1);
    EXPECT_TRUE(records[1].qualifierFlagA);
    // A single advertisement carried a transmit power, so the average is that one reading.
    EXPECT_EQ(records[1].averageRssi, -70);
    // The transmit power 0xFC is -4 dBm: 10^((-4 + 70) / 20).
    EXPECT_NEAR(records[1].relativeDistance, std::pow(10.0, 66.0 / 20.0), 1e-6);
    BLEDDevice* device = scanner->FindByAddress(cart);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->IsPublicAddress());
}

TEST_F(BLEDScannerTest, AnAdvertisementWithoutPowerRefreshesOnlyTheLastSeenTime)
{
    Start();
    const QByteArray address = DongleHex("0A0000000001");
    BLEDDevice* device = Advertise(address, "Temp 111-222>1", -80);
    ASSERT_NE(device, nullptr);
    // The fake clock has to move, or the next advertisement would carry the same time and the wait
    // for a later one would not end.
    clock.AdvanceMs(4000);
    const qint64 before = device->GetLastSeen();
    dongle.SendScanResponse(-40, address, 0, BgapiDongleEmulator::AdName("Temp 111-222>1"));
    ASSERT_TRUE(WaitUntil([&] { return device->GetLastSeen() > before; }));
    // The advertisement had no transmit power, so its -40 was not counted; the one reading is from
    // the first sighting.
    EXPECT_EQ(device->GetRssiStats().count, 1);
    // With a transmit power present, even 0 dBm, the reading counts.
    dongle.SendScanResponse(-40, address, 0, BgapiDongleEmulator::AdTxPower(0));
    ASSERT_TRUE(WaitUntil([&] { return device->GetRssiStats().count == 2; }));
    // Stale after 5000 ms without advertisements.
    clock.AdvanceMs(5001);
    QVector<BLEDeviceRecord> records;
    scanner->GetDevices(records);
    EXPECT_TRUE(records.isEmpty());
}

TEST_F(BLEDScannerTest, ConnectDiscoversTheKnownAttributesOnceAndTalksByShortId)
{
    dongle.AddPeripheral(SensorPeripheral("0B0000000001"));
    Start();
    BLEDDevice* device = Advertise(DongleHex("0B0000000001"), "Temp 111-222>1");
    ASSERT_NE(device, nullptr);
    // Drops the commands of the scan start, so the counts below belong to the connect alone.
    dongle.ClearCommands();
    ASSERT_TRUE(device->Connect(0));
    EXPECT_TRUE(device->IsConnected());
    EXPECT_TRUE(device->IsDiscovered());
    EXPECT_EQ(dongle.GetCommands(6, 3).size(), 1);
    // The address, its type 00, then 10, 50, 500 and 0 as two-byte numbers: the same layout as the
    // encoder's case 65.
    EXPECT_EQ(dongle.GetCommands(6, 3)[0].payload, DongleHex("0B0000000001 00 0A00 3200 F401 0000"));
    EXPECT_EQ(dongle.GetCommands(4, 1).size(), 1);
    // One search per kept service: the maker's and heart rate, not generic access.
    ASSERT_EQ(dongle.GetCommands(4, 3).size(), 2);
    // Connection 0 and the handle range 10 to 14 of the heart rate service.
    EXPECT_EQ(dongle.GetCommands(4, 3)[1].payload, DongleHex("00 0A00 0E00"));
    // Discovery ended the scan: it is started again.
    EXPECT_EQ(dongle.GetCommands().last().packet, DongleHex("00 01 06 02 01"));

    QVector<BLEDeviceRecord> records;
    scanner->GetDevices(records);
    ASSERT_EQ(records.size(), 1);
    // The short id of a 16-bit UUID is its two bytes swapped: 180D becomes 0x0D18 and 2A37 becomes
    // 0x372A.
    EXPECT_EQ(records[0].serviceIds, QVector<quint32>({0x4A000001, 0x0D18}));
    EXPECT_EQ(records[0].characteristicIds, QVector<quint32>({0x4A000107, 0x372A}));
    EXPECT_TRUE(records[0].connected);

    DongleSink sink;
    device->SetEventHandler(&sink);
    dongle.ClearCommands();
    EXPECT_TRUE(device->SetNotify(0x4A000107, true));
    const quint8 bytes[] = {0x55};
    EXPECT_TRUE(device->SendData(0x372A, bytes, 1, false));
    EXPECT_FALSE(device->SendData(0x2A38, bytes, 1, false));
    EXPECT_FALSE(device->SetNotify(0x1234, true));
    // Four calls but two writes: the calls with unknown ids failed without sending anything.
    ASSERT_EQ(dongle.GetCommands(4, 6).size(), 2);
    // Switching on notifications writes 0100 to handle 4, the one right after the characteristic's
    // handle 3.
    EXPECT_EQ(dongle.GetCommands(4, 6)[0].payload, DongleHex("00 0400 02 0100"));
    // Data goes to the characteristic's own handle, 12, with its length 01 in front.
    EXPECT_EQ(dongle.GetCommands(4, 6)[1].payload, DongleHex("00 0C00 01 55"));

    EXPECT_TRUE(device->RecvData(0x4A000107, 2));
    ASSERT_TRUE(WaitUntil([&] { return sink.received == 1; }));
    EXPECT_EQ(sink.lastId, 0x4A000107);
    EXPECT_EQ(sink.Data(), DongleHex("A1A2"));
    // The next read fails with this code, which must come out of OnRequestFailed unchanged.
    dongle.FailNextRead(0x0401);
    EXPECT_TRUE(device->RecvData(0x372A, 2));
    ASSERT_TRUE(WaitUntil([&] { return sink.failed == 0x0401; }));
    // A value for a handle that is no known characteristic reaches nobody.
    dongle.SendAttributeValue(0, 16, "x");
    // Sent after the unknown one, so when the count reaches 2 both have been handled and the
    // unknown one cannot still be on its way.
    dongle.SendAttributeValue(0, 12, "hr");
    ASSERT_TRUE(WaitUntil([&] { return sink.received == 2; }));
    EXPECT_EQ(sink.lastId, 0x372A);

    // Disconnecting keeps the attributes: a reconnect only connects.
    EXPECT_TRUE(device->Disconnect());
    EXPECT_EQ(dongle.GetCommands(3, 0).size(), 1);
    // The dongle reports reason 0x0216, which the sink gets as 0, an orderly end.
    dongle.SendDisconnected(0, 0x0216);
    ASSERT_TRUE(WaitUntil([&] { return sink.disconnected == 0; }));
    dongle.ClearCommands();
    ASSERT_TRUE(device->Connect(0));
    EXPECT_EQ(dongle.GetCommands(6, 3).size(), 1);
    EXPECT_TRUE(dongle.GetCommands(4, 1).isEmpty());
    EXPECT_TRUE(dongle.GetCommands(4, 3).isEmpty());
    // The sink is a local and ends before the fixture's scanner, so the device must let go of it
    // first.
    device->SetEventHandler(nullptr);
}

// One way for a connect to stall: an event the emulator withholds, or searches it does not finish.
struct StepCase
{
    int mutedClass;
    int mutedId;
    bool endSearches;
    // The log line expected for the failure, or null where the connect has to succeed.
    const char* line;
};

TEST_F(BLEDScannerTest, EachConnectStepTimesOutWithItsLine)
{
    // The rows withhold, in turn, the connection event, the services found, the end of a
    // procedure, and nothing: no event 0.99 exists, so there the stall comes from endSearches
    // being false.
    const StepCase cases[] = {
        {3, 0, true, "Timed out waiting for connection"},
        {4, 2, true, nullptr},
        {4, 1, true, "Timed out waiting for service discovery"},
        {0, 99, false, "Timed out waiting for characteristic discovery"},
    };
    for (const StepCase& c : cases) {
        // Muted events and peripherals stay with an emulator, so each case gets its own.
        BgapiDongleEmulator local;
        BgapiDongleEmulator::Peripheral peripheral = SensorPeripheral("0C0000000001");
        peripheral.endSearches = c.endSearches;
        local.AddPeripheral(peripheral);
        local.MuteEvents(c.mutedClass, c.mutedId);
        BLEDScanner::Settings settings = Settings();
        settings.findPort = [&] { return local.GetPortName(); };
        settings.makePort = [&] { return local.CreatePort(); };
        // Short, because three of the four cases wait it out in full.
        settings.connectStepMs = 300;
        scanner = std::make_unique<BLEDScanner>(settings);
        ASSERT_TRUE(scanner->StartScan());
        local.SendScanResponse(-60, DongleHex("0C0000000001"), 0, BgapiDongleEmulator::AdName("T 111-222>1"));
        BLEDDevice* device = nullptr;
        ASSERT_TRUE(WaitUntil(
            [&] { return (device = scanner->FindByAddress(DongleHex("0C0000000001"))) != nullptr; }));
        // Capturing starts after the scan is up, so the lines come from the connect.
        MessageCapture log;
        QElapsedTimer timer;
        timer.start();
        const bool connected = device->Connect(0);
        if (!c.line) {
            // No services found: connected, with nothing to search.
            EXPECT_TRUE(connected);
            EXPECT_TRUE(local.GetCommands(4, 3).isEmpty());
        } else {
            EXPECT_FALSE(connected) << c.line;
            // At least one whole step has to pass. An earlier return would mean that the connect
            // failed for some other reason.
            EXPECT_GE(timer.elapsed(), 300) << c.line;
            EXPECT_TRUE(log.GetLines().contains(QString::fromUtf8(c.line))) << c.line;
            // The scan that the connect ended is started again.
            EXPECT_EQ(local.GetCommands().last().packet, DongleHex("00 01 06 02 01")) << c.line;
        }
        // The settings refer to the local emulator, so the scanner must be gone before this turn
        // of the loop ends.
        scanner.reset();
    }
}

// A disconnection reason, the code the sink should get for it, and whether the scanner goes on
// listing the device.
struct ReasonCase
{
    int reason;
    int reported;
    bool kept;
};

TEST_F(BLEDScannerTest, DisconnectionReasonsDecideWhetherTheDeviceStays)
{
    // 0x0216 is turned into 0, while the others are passed on as they are. Only 0x0208 of these
    // three removes the device.
    const ReasonCase cases[] = {{0x0216, 0, true}, {0x023E, 0x023E, true}, {0x0208, 0x0208, false}};
    int n = 0;
    Start();
    for (const ReasonCase& c : cases) {
        // A new address for each case, 0E0000000001 to 0E0000000003, so that no case meets a
        // device left over from the one before.
        const QByteArray address = DongleHex("0E00000000") + QByteArray(1, char(++n));
        dongle.AddPeripheral(SensorPeripheral(address.toHex().constData()));
        BLEDDevice* device = Advertise(address, "Temp 111-222>1");
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->Connect(0));
        DongleSink sink;
        device->SetEventHandler(&sink);
        // Read while connected, since a disconnected device reports -1.
        const int connection = device->GetConnectionHandle();
        dongle.SendDisconnected(connection, c.reason);
        ASSERT_TRUE(WaitUntil([&] { return sink.disconnections == 1; })) << c.reason;
        EXPECT_EQ(sink.disconnected, c.reported) << c.reason;
        // Looked up afresh, because the old pointer may no longer be valid if the reason removed
        // the device.
        BLEDDevice* after = scanner->FindByAddress(address);
        EXPECT_EQ(after != nullptr, c.kept) << c.reason;
        if (after) {
            EXPECT_FALSE(after->IsConnected());
            EXPECT_EQ(after->GetConnectionHandle(), -1);
            after->SetEventHandler(nullptr);
        }
    }
}

TEST_F(BLEDScannerTest, AdvertiseSyncNameSendsTenNamesEndingInEachDigit)
{
    Start();
    dongle.ClearCommands();
    EXPECT_TRUE(scanner->AdvertiseSyncName(QStringLiteral("SYNC")));
    const auto commands = dongle.GetCommands();
    // One name set in advance, the advertising parameters, the mode switched on, ten names, and
    // the mode switched off: 14 in all.
    ASSERT_EQ(commands.size(), 14);
    // After 00 comes the array length 07, then an advertising field: length 06, type 09 for a
    // complete name, the letters "SYNC" and the digit "0".
    EXPECT_EQ(commands[0].payload, DongleHex("00 07 0609 5359 4E43 30"));
    EXPECT_EQ(commands[1].packet, DongleHex("00 05 06 08 3200 3200 07"));
    EXPECT_EQ(commands[2].packet, DongleHex("00 02 06 01 04 00"));
    for (int i = 0; i < 10; ++i) {
        // The names on air start at digit 0 again, so the first of them repeats the one set in
        // advance.
        const QByteArray expected = DongleHex("00 07 0609 5359 4E43") + QByteArray(1, char('0' + i));
        EXPECT_EQ(commands[3 + i].payload, expected) << i;
    }
    EXPECT_EQ(commands[13].packet, DongleHex("00 02 06 01 00 00"));
}

// The scanner is built but not started. The call still reports success, so its result does not
// tell whether anything was advertised.
TEST_F(BLEDScannerTest, WithoutAnOpenPortNothingIsSent)
{
    scanner = std::make_unique<BLEDScanner>(Settings());
    EXPECT_TRUE(scanner->AdvertiseSyncName(QStringLiteral("SYNC")));
    EXPECT_TRUE(dongle.GetCommands().isEmpty());
}

TEST_F(BLEDScannerTest, ASilentDongleTimesOutEachCommand)
{
    BLEDScanner::Settings settings = Settings();
    // Short and unscaled, because this test waits for the time-out to happen.
    settings.commandWaitMs = 200;
    scanner = std::make_unique<BLEDScanner>(settings);
    dongle.SetSilent(true);
    MessageCapture log;
    // A missing answer does not fail the start. Its two commands, parameters and discovery, each
    // log one time-out.
    ASSERT_TRUE(scanner->StartScan());
    EXPECT_EQ(
        log.GetLines().count(QStringLiteral("BLEDScanner::BgLibOutput: Timed out waiting for response")), 2);
    // A boot event releases the waiting command.
    std::thread booter([&] {
        // Long enough for the send below to be waiting, and well within the 200 ms after which it
        // would time out.
        QThread::msleep(50);
        dongle.SendBoot();
    });
    QElapsedTimer timer;
    timer.start();
    BgapiSend(BgapiMessages::kGapEndProcedure);
    booter.join();
    // Still two: the boot event ended the third wait before its limit.
    EXPECT_EQ(
        log.GetLines().count(QStringLiteral("BLEDScanner::BgLibOutput: Timed out waiting for response")), 2);
}

TEST_F(BLEDScannerTest, UnknownMessagesAreLoggedAndShortOnesDropped)
{
    Start();
    MessageCapture log;
    // Sent as one block, so the reader has to cut it into packets by their lengths. The first two
    // have an unknown class or id. The other four are known events with too few bytes; the last
    // announces 16 bytes of data and brings one.
    dongle.SendToHost(BgapiDongleEmulator::Packet(false, 10, 0, "") +
                      BgapiDongleEmulator::Packet(true, 8, 0, "") +
                      BgapiDongleEmulator::Packet(true, 3, 4, "\x01") +
                      BgapiDongleEmulator::Packet(true, 6, 0, "\x01\x02") +
                      BgapiDongleEmulator::Packet(true, 4, 5, DongleHex("000100")) +
                      BgapiDongleEmulator::Packet(true, 4, 2, DongleHex("00 0100 0200 10 AA")));
    const QByteArray address = DongleHex("0F0000000001");
    // A good advertisement behind the bad packets shows that the reader is still in step.
    ASSERT_NE(Advertise(address, "Temp 111-222>1"), nullptr);
    EXPECT_TRUE(log.GetLines().contains(QStringLiteral("Warning: Message not found:10:0")));
    EXPECT_TRUE(log.GetLines().contains(QStringLiteral("Warning: Event not found:8:0")));
}

TEST_F(BLEDScannerTest, UnpluggingDisconnectsEveryDevice)
{
    dongle.AddPeripheral(SensorPeripheral("100000000001"));
    Start();
    BLEDDevice* device = Advertise(DongleHex("100000000001"), "Temp 111-222>1");
    ASSERT_NE(device, nullptr);
    // This device is listed but not connected, so the zero count below covers both kinds.
    ASSERT_NE(Advertise(DongleHex("100000000002"), "Idle 111-222>1"), nullptr);
    ASSERT_TRUE(device->Connect(0));
    DongleSink sink;
    device->SetEventHandler(&sink);
    MessageCapture log;
    dongle.Unplug();
    // -1 is the code for a lost dongle, as opposed to a reason sent by the dongle itself.
    ASSERT_TRUE(WaitUntil([&] { return sink.disconnected == -1; }));
    EXPECT_TRUE(WaitUntil([&] { return !scanner->IsRunning(); }));
    EXPECT_FALSE(scanner->IsScanning());
    EXPECT_EQ(scanner->GetDeviceCount(), 0);
    EXPECT_TRUE(log.GetLines().contains(QStringLiteral("BLEDScanner::ReadNextPacket: read data failed")));
    // The next start begins again, and finds the dongle still gone.
    EXPECT_FALSE(scanner->StartScan());
}

TEST_F(BLEDScannerTest, AListedHeartRateBeltSwitchesToAnActiveScanForAWhile)
{
    Start();
    const QByteArray belt = DongleHex("110000000001");
    dongle.SendScanResponse(-60, belt, 0, BgapiDongleEmulator::AdManufacturer(107, "\x01"));
    ASSERT_TRUE(WaitUntil([&] { return scanner->FindDevice(QStringLiteral("Polar")) != nullptr; }));
    scanner->FindDevice(QStringLiteral("Polar"))->SetInUse(false);
    dongle.ClearCommands();
    // The first advertisement put the belt in the list. This second one meets it already listed
    // and not in use, which sets off the active scan.
    dongle.SendScanResponse(-60, belt, 0, BgapiDongleEmulator::AdManufacturer(107, "\x01"));
    // Both conditions are needed: the flag alone is also down before the active scan begins, and
    // the count alone does not show that it has ended.
    ASSERT_TRUE(
        WaitUntil([&] { return dongle.GetCommands().size() >= 6 && !scanner->IsActiveScanRunning(); }));
    QVector<QByteArray> packets;
    for (const auto& command : dongle.GetCommands())
        packets.append(command.packet);
    // Changing the scan type takes three commands: stop, new parameters, start. It happens once to
    // active, with 01, and once back to passive, with 00.
    ASSERT_EQ(packets.size(), 6);
    EXPECT_EQ(packets[0], DongleHex("00 00 06 04"));
    EXPECT_EQ(packets[1], DongleHex("00 05 06 07 4B00 3200 01"));
    EXPECT_EQ(packets[2], DongleHex("00 01 06 02 01"));
    EXPECT_EQ(packets[3], DongleHex("00 00 06 04"));
    EXPECT_EQ(packets[4], DongleHex("00 05 06 07 4B00 3200 00"));
    EXPECT_EQ(packets[5], DongleHex("00 01 06 02 01"));
}

TEST(BLEDScannerPty, TheDongleIsReachedThroughARealSerialPort)
{
    BgapiDongleEmulator dongle;
    const QString path = dongle.ServePtyPath();
    ASSERT_FALSE(path.isEmpty());
    BLEDScanner::Settings settings;
    settings.findPort = [&] { return path; };
    settings.commandWaitMs = ScaledMs(2000);
    BLEDScanner scanner(settings);
    ASSERT_TRUE(scanner.StartScan());
    EXPECT_EQ(dongle.GetCommands().size(), 2);
    dongle.SendScanResponse(-60, DongleHex("120000000001"), 0, BgapiDongleEmulator::AdName("Temp 111-222>1"));
    EXPECT_TRUE(WaitUntil([&] { return scanner.FindByAddress(DongleHex("120000000001")) != nullptr; }));
}

} // namespace

namespace {

TEST(BLEDScannerQueue, AFinishedProcedureOvertakesAllButItsOwnFindings)
{
    // Builds an event whose first payload byte is the connection, the byte that tells one
    // connection's findings from another's; "xx" is filler.
    const auto event = [](int messageClass, int id, int connection) {
        return BgapiDongleEmulator::Packet(true, messageClass, id, QByteArray(1, char(connection)) + "xx");
    };
    const QByteArray advert = event(6, 0, 9);
    const QByteArray foundOnZero = event(4, 2, 0);
    const QByteArray foundOnOne = event(4, 4, 1);
    const QByteArray endOfZero = event(4, 1, 0);

    // With nothing found for connection 0 in the queue, the end goes to the very front.
    std::deque<QByteArray> queue{advert, advert};
    BLEDScanner::QueueProcedureEnd(queue, endOfZero);
    EXPECT_EQ(queue.front(), endOfZero);

    // The end of connection 0 goes right behind the last finding of that connection, at index 2.
    // It overtakes the finding on connection 1 and the adverts after it, but must not pass its own
    // finding, or the procedure would count as finished before that one was read.
    queue = {advert, foundOnZero, advert, foundOnOne, advert};
    BLEDScanner::QueueProcedureEnd(queue, endOfZero);
    ASSERT_EQ(queue.size(), 6u);
    EXPECT_EQ(queue[1], foundOnZero);
    EXPECT_EQ(queue[2], endOfZero);
    EXPECT_EQ(queue[3], advert);
}

TEST_F(BLEDScannerTest, ADonglePulledMidConnectEndsTheConnectAtOnce)
{
    BgapiDongleEmulator::Peripheral peripheral = SensorPeripheral("130000000001");
    dongle.AddPeripheral(peripheral);
    // The connection never completes.
    dongle.MuteEvents(3, 0);
    BLEDScanner::Settings settings = Settings();
    // Far above the 10 seconds allowed below, so a quick return can only come from the unplugging
    // and not from the step's time-out.
    settings.connectStepMs = ScaledMs(20000);
    scanner = std::make_unique<BLEDScanner>(settings);
    ASSERT_TRUE(scanner->StartScan());
    BLEDDevice* device = Advertise(peripheral.address, "Temp 111-222>1");
    ASSERT_NE(device, nullptr);
    DongleSink sink;
    device->SetEventHandler(&sink);
    std::thread puller([&] {
        // Waits until the connect command has gone out, so the dongle is pulled in the middle of
        // the connect and not before it.
        WaitUntil([&] { return !dongle.GetCommands(6, 3).isEmpty(); });
        dongle.Unplug();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(device->Connect(0));
    EXPECT_LT(timer.elapsed(), ScaledMs(10000));
    // The thread uses locals of this test, and destroying a std::thread that has not been joined
    // ends the program.
    puller.join();
    EXPECT_TRUE(WaitUntil([&] { return sink.disconnected == -1; }));
    QVector<BLEDeviceRecord> records;
    scanner->GetDevices(records);
    // The device that was being connected leaves the list as well, just as an established one
    // does.
    EXPECT_TRUE(records.isEmpty());
}

} // namespace
