/*
 * Exercises the listing, pairing, opening and discovery of Bluetooth devices with a fake BlueZ
 * backend and fake RFCOMM connections in place of a radio. Tests put device entries into the
 * backend, drive the scanner or a port it creates, and compare the outcome with what the backend,
 * the far end and the log recorded. The fixture shares one backend and one far end between test
 * body and scanner, so a test can change either while a port is open. The last test installs its
 * own creator for the process-wide scanner and has to take it out again.
 */
#include "Transports/BlueZScanner.h"
#include "Transports/BTScannerAccess.h"
#include "Transports/BTSocket.h"
#include "Transports/BlueZPinAgent.h"
#include "Transports/SkytetherUsbDriver.h"
#include "emulators/FakeBlueZBackend.h"
#include "emulators/IapLinkEmulator.h"
#include "emulators/IapLinkRfcommConnection.h"
#include "emulators/TrellisEmulator.h"
#include "support/MessageCapture.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Derives path and address from the name, so that tests can predict the path: "LNK-A00002" on hci0
// gets /org/bluez/hci0/dev_LNK_A00002. An adapter path the backend was never given makes a device
// whose adapter is missing.
BlueZDeviceEntry Device(const QString& name, bool paired, const QString& adapter = "/org/bluez/hci0",
                        bool connected = false)
{
    BlueZDeviceEntry d;
    d.name = name;
    d.path = adapter + "/dev_" + QString(name).replace(QRegularExpression("[^A-Za-z0-9]"), "_");
    d.adapterPath = adapter;
    // The hash is reduced to 10 to 99, so the last part of the address has two digits; two names
    // may still share an address.
    d.address = "00:11:22:33:44:" + QString::number(qHash(name) % 90 + 10);
    d.paired = paired;
    d.connected = connected;
    return d;
}

TEST(BlueZScanner, TheNameTestWantsTenCharactersEndingInTheSerialNumberForm)
{
    struct Case
    {
        const char* name;
        bool passes;
    };
    // The form is checked on the last six characters, whatever stands before them: "Headset
    // X1yz-9" has fifteen characters and passes through X, 1, "yz-" and 9, while "Phone of Ann" is
    // long enough but ends in "of Ann", with no digit in second place.
    const Case cases[] = {{"LNK A1234", false},      // 9 characters never
                          {"LNK-A12345", true},      // letter, digit, three, digit
                          {"LNK-AB1234", false},     // second of the six no digit
                          {"LNK-A1234B", false},     // sixth no digit
                          {"LNK-912345", false},     // sixth from last a digit
                          {"Headset  X1yz-9", true}, // the middle four may be anything
                          {"", false},
                          {"Phone of Ann", false}};
    for (const Case& c : cases)
        EXPECT_EQ(BlueZScanner::PassesNameTest(c.name), c.passes) << c.name;
}

// Members are built in declaration order before the constructor body runs, so the scanner is
// created while the backend has no adapter yet, and finds the two adapters only when it asks
// later. m_scanner stands last because its initialiser uses m_backend and its connection factory
// reads m_far; it is therefore destroyed first.
class BluetoothTest : public ::testing::Test
{
protected:
    BluetoothTest()
    {
        m_backend->AddAdapter("/org/bluez/hci0");
        m_backend->AddAdapter("/org/bluez/hci1");
    }
    std::shared_ptr<FakeBlueZBackend> m_backend = std::make_shared<FakeBlueZBackend>();
    std::shared_ptr<FakeRfcommConnection::Far> m_far = std::make_shared<FakeRfcommConnection::Far>();
    BlueZScanner m_scanner{m_backend, [this] { return std::make_unique<FakeRfcommConnection>(m_far); }};
};

TEST_F(BluetoothTest, GetDevicesListsPairedDevicesOfEveryAdapterSortedByName)
{
    m_backend->AddDevice(Device("LNK-Z00001", true, "/org/bluez/hci1", true));
    m_backend->AddDevice(Device("LNK-A00002", true));
    m_backend->AddDevice(Device("LNK-M00003", false));                   // not paired
    m_backend->AddDevice(Device("Keyboard", true));                      // no serial number form
    m_backend->AddDevice(Device("LNK-B00004", true, "/org/bluez/hci7")); // its adapter is gone
    // The list starts with an entry to prove that GetDevices replaces the contents instead of
    // appending to them.
    QVector<BTDeviceRecord> devices{{"stale", true, true}};
    m_scanner.GetDevices(devices);
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].name, "LNK-A00002");
    EXPECT_FALSE(devices[0].connected);
    EXPECT_EQ(devices[1].name, "LNK-Z00001");
    EXPECT_TRUE(devices[1].connected);
    EXPECT_TRUE(devices[1].paired);
}

TEST_F(BluetoothTest, WithoutAnAdapterNothingIsListedAndNothingOpens)
{
    auto backend = std::make_shared<FakeBlueZBackend>();
    // The entry names hci0 as its adapter, but this backend was given none, so even a paired
    // device with a fitting name is left out.
    backend->AddDevice(Device("LNK-A00002", true));
    BlueZScanner scanner(backend, [this] { return std::make_unique<FakeRfcommConnection>(m_far); });
    QVector<BTDeviceRecord> devices;
    scanner.GetDevices(devices);
    EXPECT_TRUE(devices.isEmpty());
    MessageCapture messages;
    std::unique_ptr<ISerialPort> port(scanner.CreatePort());
    EXPECT_FALSE(port->OpenPort("LNK-A00002"));
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(messages.GetLines().filter("BTSocket::OpenPort: Could not find device LNK-A00002").size(), 1);
}

TEST_F(BluetoothTest, AnUnpairedListedDeviceIsPairedWithThePinBeforeItConnects)
{
    const BlueZDeviceEntry device = Device("LNK-C12345", false);
    m_backend->AddDevice(device);
    MessageCapture messages;
    std::unique_ptr<ISerialPort> port(m_scanner.CreatePort());
    ASSERT_TRUE(port->OpenPort("LNK-C12345"));
    // An attempt is recorded as the device path, a space and the PIN, so this one comparison
    // proves the target, the PIN and that there was a single attempt.
    EXPECT_EQ(m_backend->GetPairAttempts(), QStringList{device.path + " 7046"});
    EXPECT_EQ(m_far->connectedTo, device.address);
    EXPECT_EQ(port->GetPortName(), "LNK-C12345");
    EXPECT_EQ(messages.GetLines().filter("Authenticating Bluetooth device: LNK-C12345 (err=0)").size(), 1);
    EXPECT_TRUE(port->SetParams(9600, 2, 7, 2));
    // Now paired, it is listed and opens without pairing again.
    QVector<BTDeviceRecord> devices;
    m_scanner.GetDevices(devices);
    ASSERT_EQ(devices.size(), 1);
    port->ClosePort();
    EXPECT_FALSE(port->IsOpen());
    EXPECT_TRUE(port->GetPortName().isEmpty());
    ASSERT_TRUE(port->OpenPort("LNK-C12345"));
    EXPECT_EQ(m_backend->GetPairAttempts().size(), 1);
}

TEST_F(BluetoothTest, ARefusedPairingOrConnectionLeavesThePortClosed)
{
    // The PIN sent is 7046, so this device refuses it and the open fails in the pairing step. The
    // second device is already paired and fails later, in the connection step.
    m_backend->AddDevice(Device("LNK-D12345", false), "0000"); // wants another PIN
    m_backend->AddDevice(Device("LNK-E12345", true));
    MessageCapture messages;
    std::unique_ptr<ISerialPort> port(m_scanner.CreatePort());
    EXPECT_FALSE(port->OpenPort("LNK-D12345"));
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(
        messages.GetLines()
            .filter("Authenticating Bluetooth device: LNK-D12345 (err=org.bluez.Error.AuthenticationFailed)")
            .size(),
        1);
    m_far->refuse = true;
    EXPECT_FALSE(port->OpenPort("LNK-E12345"));
    EXPECT_FALSE(port->IsOpen());
    EXPECT_TRUE(port->GetPortName().isEmpty());
    EXPECT_EQ(messages.GetLines().filter("Error 0x00002740 connecting to bluetooth socket").size(), 1);
    char byte;
    int received = -1;
    EXPECT_FALSE(port->ReadData(&byte, 1, &received, 0));
    EXPECT_FALSE(port->WriteData("x", 1));
}

TEST_F(BluetoothTest, AReadEndsWithinItsTimeOutAndAHangUpFailsIt)
{
    m_backend->AddDevice(Device("LNK-F12345", true));
    std::unique_ptr<ISerialPort> port(m_scanner.CreatePort());
    ASSERT_TRUE(port->OpenPort("LNK-F12345"));
    char buffer[8];
    int received = -1;
    QElapsedTimer clock;
    clock.start();
    // Silence is not an error: the read succeeds with 0 bytes once its 100 ms are over. The upper
    // bound below is far larger, so that a slow machine does not fail the test.
    EXPECT_TRUE(port->ReadData(buffer, 8, &received, 100));
    EXPECT_EQ(received, 0);
    EXPECT_LT(clock.elapsed(), ScaledMs(2000));
    m_far->Send("hi");
    EXPECT_TRUE(port->ReadData(buffer, 8, &received, ScaledMs(1000)));
    EXPECT_EQ(QByteArray(buffer, received), QByteArray("hi"));
    EXPECT_TRUE(port->WriteData("yo", 2));
    EXPECT_EQ(m_far->fromHost, QByteArray("yo"));
    m_far->Hangup();
    EXPECT_FALSE(port->ReadData(buffer, 8, &received, ScaledMs(1000)));
    EXPECT_FALSE(port->IsOpen());
}

TEST_F(BluetoothTest, TheInquiryDiscoversOnEveryAdapterUntilItIsStopped)
{
    m_backend->AddDevice(Device("LNK-G12345", true));
    ASSERT_TRUE(m_scanner.StartScan());
    ASSERT_TRUE(WaitUntil([&] { return m_backend->GetDeviceReads() >= 2; }));
    // While it runs, the list is the inquiry's: GetDevices reads no more.
    const int reads = m_backend->GetDeviceReads();
    QVector<BTDeviceRecord> devices;
    m_scanner.GetDevices(devices);
    EXPECT_EQ(devices.size(), 1);
    // One extra read is allowed because the inquiry may itself read the list between the two
    // counts.
    EXPECT_LE(m_backend->GetDeviceReads(), reads + 1);
    EXPECT_TRUE(m_scanner.StartScan()); // restarts
    EXPECT_TRUE(m_scanner.StopScan());
    ASSERT_TRUE(m_scanner.wait(ScaledMs(5000)));
    // The second StartScan ended the first round before beginning its own, which gives two full
    // rounds of start and stop, with hci0 before hci1 in each.
    EXPECT_EQ(m_backend->GetDiscoveryCalls(),
              (QStringList{"start /org/bluez/hci0", "start /org/bluez/hci1", "stop /org/bluez/hci0",
                           "stop /org/bluez/hci1", "start /org/bluez/hci0", "start /org/bluez/hci1",
                           "stop /org/bluez/hci0", "stop /org/bluez/hci1"}));
}

TEST(BlueZPinAgent, AnswersEveryPinQuestionWithItsPin)
{
    BlueZPinAgent agent(QString::fromLatin1(BTSocket::kPin));
    const QDBusObjectPath device("/org/bluez/hci0/dev_00_11");
    EXPECT_EQ(agent.RequestPinCode(device), "7046");
    EXPECT_EQ(agent.RequestPasskey(device), 7046u);
}

// The creator captures locals by reference, and the scanner it makes keeps a factory that refers
// to link. Hence the scanner is destroyed and the creator reset before the test returns; otherwise
// a later GetBTScanner would reach variables that no longer exist.
TEST(BTScannerAccess, TheProcessWideScannerIsMadeOnceAndTheWirelessLinkOpensThroughIt)
{
    TrellisEmulator device(4, 2);
    device.SetReportedProductId(0x0C);
    IapLinkEmulator link(&device, "LNK-H12345");
    auto backend = std::make_shared<FakeBlueZBackend>();
    backend->AddAdapter("/org/bluez/hci0");
    backend->AddDevice(Device("LNK-H12345", true));
    int made = 0;
    BTScannerAccess::SetCreator([&]() -> std::unique_ptr<IBTScanner> {
        ++made;
        return std::make_unique<BlueZScanner>(
            backend, [&link] { return std::make_unique<IapLinkRfcommConnection>(link, "LNK-H12345"); });
    });
    IBTScanner* scanner = GetBTScanner();
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(GetBTScanner(), scanner);
    EXPECT_EQ(made, 1);
    {
        // The link's port comes from the process-wide scanner.
        SkytetherUsbDriver driver;
        ASSERT_TRUE(driver.Open("LNK-H12345"));
        EXPECT_EQ(driver.GetProductId(), 0x0C);
        EXPECT_EQ(driver.GetDeviceName(), "LNK-H12345");
    }
    scanner->StartScan();
    DestroyBTScanner(); // stops the inquiry and waits for it
    EXPECT_EQ(backend->GetDiscoveryCalls().back(), "stop /org/bluez/hci0");
    GetBTScanner();
    EXPECT_EQ(made, 2);
    DestroyBTScanner();
    BTScannerAccess::SetCreator(nullptr);
}

} // namespace
