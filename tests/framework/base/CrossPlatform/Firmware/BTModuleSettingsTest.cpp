// The Bluetooth module's settings in text commands, against the emulated
// iWRAP module on virtual time.
#include "Firmware/BTModuleSettings.h"
#include "Transports/TrellisDriver.h"
#include "emulators/BluetoothModuleEmulator.h"
#include "emulators/TrellisEmulator.h"
#include "support/MessageCapture.h"

#include <gtest/gtest.h>

namespace {

const QString kPairedAddress = QStringLiteral("00:07:80:aa:bb:cc");
// These are 32 hex digits, which make the 16 bytes of a link key. The tests build pairing lines
// from this text and compare decoded keys with it.
const QString kLinkKey = QStringLiteral("00112233445566778899aabbccddeeff");

// The emulated module answers on the emulated device, the driver talks to that device, and the
// settings work through the driver. Members are constructed in the order declared, so each one is
// built after the one it is handed.
class BTModuleSettingsTest : public ::testing::Test
{
protected:
    BTModuleSettingsTest() : m_module(m_device), m_settings(&m_driver)
    {
        m_driver.SetUsbDriver(&m_device);
        // Waiting only adds to a counter, so the tests take no real time and can check how long
        // the code would have waited.
        m_settings.SetSleepFunction([this](int ms) { m_virtualMs += ms; });
    }
    // This body runs before the members are destroyed, so the driver lets go of the device while
    // both still exist.
    ~BTModuleSettingsTest() override { m_driver.SetUsbDriver(nullptr); }

    TrellisEmulator m_device{32, 4};
    BluetoothModuleEmulator m_module;
    TrellisDriver m_driver{false};
    BTModuleSettings m_settings;
    qint64 m_virtualMs = 0;
};

TEST_F(BTModuleSettingsTest, TheListingGivesVersionAddressAndName)
{
    ASSERT_TRUE(m_settings.LoadSettings());
    // The version packs as major times 1000000, minor times 100000, patch times 10000, plus the
    // build. For 5.0.2 build 901 that is 5000000 + 0 + 20000 + 901 = 5020901.
    EXPECT_EQ(m_settings.GetPackedVersion(), 5020901);
    // The parts count from 0, so part 3 is the build number.
    EXPECT_EQ(m_settings.GetVersion(3), 901);
    EXPECT_EQ(m_settings.GetAddressText(), "00:07:80:12:34:56");
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(m_settings.GetAddress()), 6).toHex(), "000780123456");
    EXPECT_EQ(m_settings.GetName(), "Norva WL 0001");
    EXPECT_EQ(m_module.GetReceivedLines().mid(0, 2), (QStringList{"INFO", "SET"}));
    // All the waits of one load add up to this many virtual milliseconds.
    EXPECT_EQ(m_virtualMs, 1000);
}

TEST_F(BTModuleSettingsTest, AFaultyListingFailsWhileTheOtherFieldsAreStillRead)
{
    // Each row gives what the module reports and what must be read from it. Without a version the
    // address stays empty too, though the module gave a valid one, while the name is still read. A
    // missing build counts as 0, so 4.9.9 packs to 4990000.
    struct
    {
        const char* name;
        QString versionLine;
        QString address;
        QString moduleName;
        // The failure expected in the log. An empty line means that the load must succeed.
        QString line;
        qint64 packed; // -1: not read
        QString addressText;
        QString name_;
    } cases[] = {
        {"no name", "WRAP THOR AI (5.0.2 build 901)", "00:07:80:12:34:56", "",
         "FAILED: Could not find BT Module Name", 5020901, "00:07:80:12:34:56", ""},
        {"hyphens", "WRAP THOR AI (5.0.2 build 901)", "00-07-80-12-34-56", "Kit",
         "FAILED: Invalid BT Module MAC Address", 5020901, "", "Kit"},
        {"no version", "WRAP THOR", "00:07:80:12:34:56", "Kit", "FAILED: Could not find BT Module version",
         -1, "", "Kit"},
        {"no build", "WRAP THOR AI (4.9.9)", "00:07:80:12:34:56", "Kit", "", 4990000, "00:07:80:12:34:56",
         "Kit"},
        // Parts no module gives still compare in order, without overflow.
        {"huge parts", "WRAP THOR AI (3.999999999.2 build 999999999)", "00:07:80:12:34:56", "Kit", "",
         qint64(3) * 1000000 + qint64(999999999) * 100000 + 2 * 10000 + 999999999, "00:07:80:12:34:56",
         "Kit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_module.SetVersionLine(c.versionLine);
        m_module.SetAddress(c.address);
        m_module.SetName(c.moduleName);
        // New settings for each row, so that no field read in an earlier row can pass for one read
        // in this row. The capture below is new for the same reason.
        BTModuleSettings settings(&m_driver);
        settings.SetSleepFunction([](int) {});
        MessageCapture log;
        EXPECT_EQ(settings.LoadSettings(), c.line.isEmpty());
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(log.GetLines().contains(c.line)) << log.GetLines().join('|').toStdString();
        }
        if (c.packed >= 0) {
            // The row with huge parts comes to about 100 trillion, far beyond 32 bits, so the
            // packed version has to be computed and returned in 64 bits.
            EXPECT_EQ(settings.GetPackedVersion(), c.packed);
        }
        EXPECT_EQ(settings.GetAddressText(), c.addressText);
        EXPECT_EQ(settings.GetName(), c.name_);
    }
}

TEST_F(BTModuleSettingsTest, TheScriptIsWrittenThenFoundInANewListing)
{
    m_module.SetPairingLines({"SET BT PAIR " + kPairedAddress + " " + kLinkKey});
    ASSERT_TRUE(m_settings.LoadSettings());
    // The save needs the load before it, since the name it writes back is the one the load read.
    ASSERT_TRUE(m_settings.SaveSettings());
    const QStringList received = m_module.GetReceivedLines();
    EXPECT_TRUE(received.contains("SET BT NAME Norva WL 0001"));
    // Looks in the settings the module holds and not in the lines it received, so a command that
    // was sent but not kept would fail here.
    for (int i = 0; i < BTModuleSettings::kScriptLines; ++i)
        EXPECT_TRUE(m_module.GetSettingLines().contains(BTModuleSettings::kScript[i])) << i;
    EXPECT_TRUE(received.contains("SET BT PAIR *"));
    EXPECT_FALSE(m_settings.GetText().contains(kPairedAddress.toUtf8())); // the pairings are gone
}

TEST_F(BTModuleSettingsTest, ASettingTheModuleDoesNotKeepFailsTheVerification)
{
    ASSERT_TRUE(m_settings.LoadSettings());
    // Replaced only after the load, so the load succeeds and the save is what fails, when it reads
    // the listing again.
    m_device.SetRequestHandler(0xFB, nullptr); // a module that stores nothing: the built-in echo
    MessageCapture log;
    EXPECT_FALSE(m_settings.SaveSettings());
    EXPECT_TRUE(log.GetLines().contains("FAILED: Could not reload BT info"));
}

TEST_F(BTModuleSettingsTest, TheBaudRateChangesOnlyToSupportedRatesAndMustBeReportedBack)
{
    MessageCapture log;
    // Emptied first, so that the check below proves an unsupported rate is refused before anything
    // is sent.
    m_device.ClearRequests();
    EXPECT_FALSE(m_settings.SetBaudRate(230400));
    EXPECT_TRUE(m_device.GetRequests().isEmpty());
    EXPECT_TRUE(log.GetLines().contains("FAILED: Bluetooth module only supports 115200 and 460800 baud"));

    EXPECT_EQ(m_settings.GetBaudRate(), 115200);
    ASSERT_TRUE(m_settings.SetBaudRate(460800));
    // The module and the controller it is wired to must both change, or they could no longer
    // understand each other.
    EXPECT_EQ(m_module.GetBaudRate(), 460800);
    EXPECT_EQ(m_module.GetControllerBaud(), 460800);
    EXPECT_TRUE(m_module.GetReceivedLines().contains("SET CONTROL BAUD 460800,8N1"));

    // A module that keeps reporting its old rate leaves the two sides apart.
    m_module.SetReportedBaud(460800);
    // The module is asked for 115200 but still reports 460800, so the change must count as failed.
    EXPECT_FALSE(m_settings.SetBaudRate(115200));
    EXPECT_TRUE(log.GetLines().contains("FAILED: Module reported incorrect new baud rate"));

    // A second interface, built with 4 where the fixture's device has 32. The rate asked of it is
    // a supported one, so the refusal comes from the interface and not from the rate.
    TrellisEmulator other{4, 4};
    TrellisDriver otherDriver{false};
    otherDriver.SetUsbDriver(&other);
    BTModuleSettings unsupported(&otherDriver);
    EXPECT_FALSE(unsupported.SetBaudRate(460800));
    EXPECT_TRUE(
        log.GetLines().contains("FAILED: This interface does not support faster Bluetooth baud rates"));
    otherDriver.SetUsbDriver(nullptr);
}

TEST_F(BTModuleSettingsTest, PairingLinesGiveAddressKeyAndKeyType)
{
    const QString full = "SET BT PAIR " + kPairedAddress + " " + kLinkKey + " 4";
    const QString noType = "SET BT PAIR " + kPairedAddress + " " + kLinkKey;
    // The full line has 62 characters: 12 for the command, 17 for the address, a blank and 32 for
    // the key. Cutting it to 60 takes away the last two key digits.
    const QString shortLine = noType.left(60);
    // The length stays right but two digits are no longer hex, so this line gets as far as the
    // decoding of the key and fails there.
    const QString badKey = "SET BT PAIR " + kPairedAddress + " " + QString(kLinkKey).replace('a', 'x');
    m_module.SetPairingLines({full, noType, shortLine, badKey});
    ASSERT_TRUE(m_settings.LoadSettings());
    MessageCapture log;
    QList<PairingTableEntry> entries;
    ASSERT_TRUE(m_settings.ReadPairingTableFromModule(entries));
    // Of the four lines only the first two become entries, and the faulty ones do not make the
    // whole read fail.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].keyType, 4);
    // The value 255 marks an entry whose line gave no key type.
    EXPECT_EQ(entries[1].keyType, 255);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(entries[1].address), 6).toHex(), "000780aabbcc");
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(entries[1].linkKey), 16).toHex(), kLinkKey.toLatin1());
    // The short line is passed over; the bad key is reported.
    EXPECT_EQ(log.GetLines().filter("Warning: Invalid pairing table entry:").size(), 1);
    EXPECT_TRUE(m_module.GetReceivedLines().contains("SET BT PAIR KEYTYPE"));
}

TEST_F(BTModuleSettingsTest, TheModuleVersionChoosesThePairingCommand)
{
    // The three versions pack to 4990000, 5010900 and 5020901. The oldest gets the plain listing,
    // the middle one the pairing command and the newest the form that also reports key types.
    struct
    {
        const char* line;
        const char* command;
    } cases[] = {
        {"WRAP THOR AI (4.9.9 build 0)", "SET"},
        {"WRAP THOR AI (5.0.1 build 900)", "SET BT PAIR"},
        {"WRAP THOR AI (5.0.2 build 901)", "SET BT PAIR KEYTYPE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        m_module.SetVersionLine(c.line);
        m_module.SetPairingLines({"SET BT PAIR " + kPairedAddress + " " + kLinkKey});
        BTModuleSettings settings(&m_driver);
        settings.SetSleepFunction([](int) {});
        // The load comes first because the version it reads decides which command the pairing read
        // sends.
        ASSERT_TRUE(settings.LoadSettings());
        QList<PairingTableEntry> entries;
        ASSERT_TRUE(settings.ReadPairingTableFromModule(entries));
        EXPECT_EQ(entries.size(), 1);
        EXPECT_EQ(m_module.GetReceivedLines().constLast(), c.command);
    }
}

TEST_F(BTModuleSettingsTest, TheModulesPairingsMoveIntoTheLocalTableOnce)
{
    const QString other = QStringLiteral("00:07:80:dd:ee:0f");
    m_module.SetPairingLines({"SET BT PAIR " + kPairedAddress + " " + kLinkKey + " 4",
                              "SET BT PAIR " + other + " " + kLinkKey + " 5"});
    // Eight slots, with 0xBEEF as the signature that the transfer must write into each slot it
    // fills.
    m_module.SetLocalTable(8, 0xBEEF);
    MessageCapture log;
    // No load comes before this call, so the transfer must find out the module's version by
    // itself.
    ASSERT_TRUE(m_settings.TransferPairingTable());
    EXPECT_EQ(m_module.GetLocalSlotsInUse(), 2);
    const PairingTableEntry first =
        BTModuleSettings::DecodeEntry(reinterpret_cast<const uchar*>(m_module.GetLocalSlot(0).constData()));
    EXPECT_EQ(first.signature, 0xBEEF);
    EXPECT_EQ(first.keyType, 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(first.address), 6).toHex(), "000780aabbcc");
    // The slot is 32 bytes long, and the four after the entry's data must be zero. The next check
    // finds the address at bytes 6 to 11.
    EXPECT_EQ(m_module.GetLocalSlot(0).mid(28), QByteArray(4, '\0'));
    EXPECT_EQ(m_module.GetLocalSlot(1).mid(6, 6).toHex(), "000780ddee0f");
    // The log shows signature 0000 because the entry was listed as read from the module, whereas
    // the stored slot carries 0xBEEF.
    EXPECT_TRUE(log.GetLines().contains(" 0: 0000 00:07:80:aa:bb:cc " + kLinkKey + " 4"));

    // A second transfer finds both already there.
    ASSERT_TRUE(m_settings.TransferPairingTable());
    EXPECT_EQ(m_module.GetLocalSlotsInUse(), 2);
    // One message for each of the two entries, and the slot count above has not grown.
    EXPECT_EQ(log.GetLines().filter("Entry is already in the local table at index").size(), 2);

    QList<PairingTableEntry> local;
    ASSERT_TRUE(m_settings.ReadLocalPairingTable(local));
    EXPECT_EQ(local.size(), 2);
    ASSERT_TRUE(m_settings.DumpPairingTable());
    EXPECT_TRUE(log.GetLines().contains("Found 2 entries in the local pairing table:"));
    ASSERT_TRUE(m_settings.ClearPairingTable());
    EXPECT_EQ(m_module.GetLocalSlotsInUse(), 0);
}

TEST_F(BTModuleSettingsTest, TheLocalTableNeedsItsModuleVersionAndAnInterfaceThatHasOne)
{
    MessageCapture log;
    QList<PairingTableEntry> local;
    EXPECT_FALSE(m_settings.ReadLocalPairingTable(local)); // no table on this interface
    EXPECT_TRUE(log.GetLines().contains("Local pairing table not supported on this device"));

    m_module.SetLocalTable(4, 0xBEEF);
    m_module.SetVersionLine("WRAP THOR AI (5.0.1 build 900)");
    // The interface now has a table, so these two refusals can only come from the module's
    // version, which the message names in full.
    EXPECT_FALSE(m_settings.TransferPairingTable());
    EXPECT_FALSE(m_settings.ClearPairingTable());
    EXPECT_TRUE(
        log.GetLines().contains("Local pairing table not supported on Bluetooth module ver 5.0.1.900"));
}

TEST_F(BTModuleSettingsTest, SlotsPastTheAddressableOnesAreNotRead)
{
    // Slot numbers are added to 0x3000, so 300 slots would run up to 0x312B. Reading has to stop
    // at 0x30FF, which is 256 slots.
    m_module.SetLocalTable(300, 0xBEEF);
    QList<PairingTableEntry> local;
    // Earlier requests are dropped so that the counts below cover this one read.
    m_device.ClearRequests();
    ASSERT_TRUE(m_settings.ReadLocalPairingTable(local));
    int slotReads = 0;
    for (const EmulatedRequest& r : m_device.GetRequests(0xFB))
        slotReads += r.in && r.index >= 0x3000 && r.index < 0x3100 ? 1 : 0;
    EXPECT_EQ(slotReads, 256);
    EXPECT_EQ(m_device.GetRequests(0xFB).size(), 257); // and one status read, never a slot at 0x3100
}

} // namespace
