// The upgrade actions of the device families that restart, run logic
// programs or write in passes, on emulated devices and virtual time.
#include "Firmware/NorvaFirmwareActions.h"
#include "Firmware/FirmwareCatalog.h"
#include "Firmware/NorvaFirmware.h"
#include "Firmware/NorvaFirmwareDevice.h"
#include "Firmware/TrellisProgrammer.h"
#include "Transports/NorvaBLEDriver.h"
#include "Transports/UsbDriverMgr.h"
#include "Transports/UsbDriverMgrSet.h"
#include "emulators/CC26xxRomEmulator.h"
#include "emulators/FirmwareDeviceEmulator.h"
#include "emulators/JtagTapEmulator.h"
#include "emulators/WirelessSensorEmulator.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/MessageCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/FirmwareImageText.h"
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Id given to the emulated TAP in both tests that program logic from the cpld64.jam fixture.
const quint32 kActionsTapId = 0x1A2B3C4D;

// An S3 record file of the bytes at a 32-bit address.
QByteArray ActionsTestS3(quint32 address, const QByteArray& bytes)
{
    QByteArray text;
    // Each record carries at most 16 data bytes; the last one may be shorter.
    for (int at = 0; at < bytes.size(); at += 16) {
        const QByteArray data = bytes.mid(at, 16);
        const quint32 where = address + quint32(at);
        QByteArray raw;
        // The count covers the four address bytes, the data and the checksum, hence size + 5: a
        // full record says 21, or 0x15.
        raw.append(char(data.size() + 5));
        for (int shift = 24; shift >= 0; shift -= 8)
            raw.append(char((where >> shift) & 0xFF));
        raw.append(data);
        // The checksum is the complement of the low byte of the sum over count, address and data.
        // Sixteen bytes of 0x44 at 0x20000000 sum to 21 + 32 + 1088 = 1141, or 0x475, which gives
        // 0x8A.
        int sum = 0;
        for (char c : raw)
            sum += uchar(c);
        raw.append(char(~sum & 0xFF));
        text += "S3" + raw.toHex().toUpper() + "\n";
    }
    // The closing S7 record has start address 0: its only nonzero byte is the count 05, so its
    // checksum is FA.
    return text + "S70500000000FA\n";
}

// Stands in for the user: it accepts every request and keeps a copy of every status, so a test can
// look back over the whole upgrade after CheckForUpgrades returns.
class ActionsListener : public ZEventHandlerHost
{
public:
    void OnRequest(IFirmwareRegistry&, NorvaFirmwareUpgradeRequestEventArgs& args)
    {
        ++requests;
        args.accepted = true;
    }
    void OnStatus(IFirmwareRegistry&, NorvaFirmwareUpgradeStatusEventArgs& args)
    {
        statuses.push_back(args);
        // Runs in the middle of the upgrade, after the report is stored, so a test can disturb the
        // device while it is being written. Final reports do not reach it.
        if (hook && !args.done)
            hook(args);
    }
    // Counts the final reports. Tests compare it with 1, because an upgrade that takes several
    // passes must still end only once.
    int DoneCount() const
    {
        int count = 0;
        for (const auto& status : statuses)
            count += status.done ? 1 : 0;
        return count;
    }

    int requests = 0;
    std::vector<NorvaFirmwareUpgradeStatusEventArgs> statuses;
    std::function<void(const NorvaFirmwareUpgradeStatusEventArgs&)> hook;
};

// Sets up a temporary firmware folder, virtual time, a listener and one registry. A test writes
// its files first, then calls Registry(), adds its device and runs CheckForUpgrades once for each
// pass.
class NorvaFirmwareActionsTest : public ::testing::Test
{
protected:
    NorvaFirmwareActionsTest()
    {
        // The catalog is shared by the whole process, so it is put back before and after each test
        // to keep one test's versions out of the next.
        FirmwareCatalog::ResetToDefaults();
        QDir(m_folder.path()).mkpath(QStringLiteral("fw"));
        QDir(m_folder.path()).mkpath(QStringLiteral("sheets"));
    }
    ~NorvaFirmwareActionsTest() override
    {
        // The registry goes first, while the catalog, clock and listener it uses are still there.
        m_registry.reset();
        FirmwareCatalog::ResetToDefaults();
    }

    // The name is relative to the temporary folder, as in fw/versions.txt. A failed open leaves
    // only this function, and the test itself runs on.
    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Builds a new registry on each call and destroys the one before, so a reference from an
    // earlier call must not be used again.
    NorvaFirmware& Registry()
    {
        NorvaFirmwareEnvironment environment;
        environment.firmwareDir = m_folder.filePath(QStringLiteral("fw")) + QLatin1Char('/');
        environment.datasheetDir = m_folder.filePath(QStringLiteral("sheets")) + QLatin1Char('/');
        // Sleeping only moves the virtual clock: long pauses cost no real time, yet a test can
        // measure them.
        environment.sleep = [this](int milliseconds) { m_clock.AdvanceMs(milliseconds); };
        environment.clock = &m_clock;
        // Taken from the emulator so that the registry and the emulated devices agree on the
        // maker's id.
        environment.makerVendorId = TrellisEmulator().GetVendorId();
        m_registry = std::make_unique<NorvaFirmware>(environment);
        // The handlers hold the address of m_listener. Assigning a fresh ActionsListener to it
        // clears what was recorded and leaves them connected.
        m_registry->UpgradeRequested.AddHandler(MakeDelegate(&m_listener, &ActionsListener::OnRequest));
        m_registry->UpgradeStatus.AddHandler(MakeDelegate(&m_listener, &ActionsListener::OnStatus));
        return *m_registry;
    }

    // The first record, or null when there is none; the tests work with one device at a time.
    NorvaFirmwareDevice* Record() const
    {
        const auto records = m_registry->CopyDevices();
        return records.empty() ? nullptr : records.front();
    }

    // The device restarts and is found again.
    void ComeBack(FirmwareDeviceEmulator& device, char mode, int major = 1, int minor = 0)
    {
        // The new mode is set between removal and adding, so that the registry meets the device as
        // it is after its restart. 'B' brings it back in its boot loader, 'G' in the Pelica's main
        // firmware.
        m_registry->RemoveDevice(&device.Device());
        device.SetVersion(major, minor, mode);
        m_registry->AddDevice(&device.Device());
    }

    QTemporaryDir m_folder;
    FakeMonotonicClock m_clock;
    ActionsListener m_listener;
    std::unique_ptr<NorvaFirmware> m_registry;
};

TEST_F(NorvaFirmwareActionsTest, TendrilWithAnOldCpldRunsItsBootFirmwareProgramsTheLogicThenItsFirmware)
{
    Write(QStringLiteral("fw/versions.txt"), "Tendril.hex 1.20\nusb.jam 1.5\n");
    // The catalog's capitals: found all the same.
    Write(QStringLiteral("fw/MfgProg.hex"), FirmwareImageText::IntelHex(0, QByteArray(40, '\x11')));
    Write(QStringLiteral("fw/Tendril.hex"), FirmwareImageText::IntelHex(0, QByteArray(2017, '\x22')));
    QFile::copy(QStringLiteral(KINETRA_FIXTURES_DIR "/Jam/cpld64.jam"),
                m_folder.filePath(QStringLiteral("fw/usb.jam")));
    // The device runs 1.12 with logic 1.1, and the catalog offers 1.20 and 1.5, so both parts are
    // due.
    FirmwareDeviceEmulator tendril(2, 1, 12, 'F');
    tendril.SetCpldVersion(1);
    JtagTapEmulator tap(64, kActionsTapId);
    tap.Attach(tendril.Device());
    // What the device reports after each release of its CPU, in order: first the boot firmware in
    // mode 'M', then the new firmware 1.20. Both must be queued before the upgrade starts.
    tendril.QueueStartAfterRelease({'M', 1, 12});
    tendril.QueueStartAfterRelease({'F', 1, 20});

    NorvaFirmware& registry = Registry();
    registry.AddDevice(&tendril.Device());
    ASSERT_NE(Record(), nullptr);
    ASSERT_EQ(Record()->versions.size(), 2);
    EXPECT_EQ(Record()->versions[1].catalogId, 3);
    EXPECT_EQ(Record()->versions[1].current[1], 1);
    registry.CheckForUpgrades();

    EXPECT_EQ(m_listener.requests, 1);
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_FALSE(m_listener.statuses.back().failed);
    EXPECT_EQ(tendril.GetMode(), 'F');
    // Both images load at address 0, so the 40 bytes of the boot firmware must have been
    // overwritten. Finding 0x22 from the first byte on proves the order.
    EXPECT_EQ(tendril.Memory().ReadRam(0, 2017), QByteArray(2017, '\x22')) << "the firmware last";
    // Each load holds the CPU with 1 and releases it with 0; two loads give two pairs.
    EXPECT_EQ(tendril.Memory().GetCpuResetWrites(), (QVector<int>{1, 0, 1, 0}));
    // The logic was erased and programmed (its verify passed, or the
    // upgrade would have failed), its reports inside the step's share.
    EXPECT_EQ(tap.GetEraseCount(), 1);
    bool logicStep = false;
    for (const auto& status : m_listener.statuses) {
        // Step 3 is the logic, the catalog id seen in versions[1] above.
        if (status.stepId == 3 && !status.done) {
            logicStep = true;
            EXPECT_LE(status.progress, 100);
        }
    }
    EXPECT_TRUE(logicStep);
    // Releasing the CPU starts each image, so no restart command is expected.
    EXPECT_TRUE(tendril.TakeRestarts().isEmpty());
}

TEST_F(NorvaFirmwareActionsTest, TendrilBootFirmwareThatDoesNotStartFailsBeforeTheLogic)
{
    Write(QStringLiteral("fw/versions.txt"), "Tendril.hex 1.20\nusb.jam 1.5\n");
    Write(QStringLiteral("fw/mfgprog.hex"), FirmwareImageText::IntelHex(0, QByteArray(40, '\x11')));
    // No start is queued for this device, so it never reports mode 'M' after the boot firmware is
    // loaded. The upgrade has to end there: the folder holds neither the logic nor the main
    // firmware.
    FirmwareDeviceEmulator tendril(2, 1, 12, 'F');
    tendril.SetCpldVersion(1);
    NorvaFirmware& registry = Registry();
    registry.AddDevice(&tendril.Device());
    registry.CheckForUpgrades();
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_TRUE(m_listener.statuses.back().failed);
    EXPECT_EQ(Record()->state, NorvaFirmwareDevice::Failed);
}

TEST_F(NorvaFirmwareActionsTest, TendrilOneWithACurrentCpldIsUpgradedWithoutAsking)
{
    Write(QStringLiteral("fw/versions.txt"), "Tendril.hex 1.20\nusb.jam 1.1\n");
    Write(QStringLiteral("fw/Tendril.hex"), FirmwareImageText::IntelHex(0, QByteArray(100, '\x33')));
    FirmwareDeviceEmulator tendril(2, 1, 12, 'F');
    tendril.SetCpldVersion(1);
    NorvaFirmware& registry = Registry();
    registry.AddDevice(&tendril.Device());
    registry.CheckForUpgrades();
    // The logic is already at the catalog's 1.1 and only the firmware is old. That upgrade runs
    // without a request, whereas the one that includes the logic asks first.
    EXPECT_EQ(m_listener.requests, 0);
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_FALSE(m_listener.statuses.back().failed);
    EXPECT_EQ(tendril.Memory().ReadRam(0, 100), QByteArray(100, '\x33'));
}

// Follows one upgrade over three checks: the first sends the device to its boot loader, the second
// loads the extended loader and restarts it, the third copies the datasheets and finishes. The
// record carries the progress between them as AwaitingReconnect and Reconnected.
TEST_F(NorvaFirmwareActionsTest, PelicaNeedingOnlyDatasheetsGoesThroughThreePassesAndEndsOnce)
{
    Write(QStringLiteral("fw/pelicabootx.srec"), ActionsTestS3(0x20000000, QByteArray(64, '\x44')));
    Write(QStringLiteral("sheets/sensors.sds"), QByteArray(2500, 's'));
    FirmwareDeviceEmulator pelica(6, 1, 0, 'G');
    EmulatedDeviceFiles& files = pelica.Device().DeviceFiles();
    // The folders are made beforehand, since the datasheet is expected inside them at the end.
    files.AddDirectory(QStringLiteral("\\\\__flash"));
    files.AddDirectory(QStringLiteral("\\\\__flash\\datasheets"));

    NorvaFirmware& registry = Registry();
    registry.AddDevice(&pelica.Device());
    ASSERT_EQ(Record()->versions.size(), 4);
    EXPECT_EQ(Record()->versions[3].current[0], 0) << "no datasheet.lang on the device";
    registry.CheckForUpgrades();
    EXPECT_EQ(m_listener.requests, 1);
    // Taking the restarts also empties the list, so each pass is checked for its own restart only.
    auto restarts = pelica.TakeRestarts();
    ASSERT_EQ(restarts.size(), 1);
    EXPECT_EQ(restarts[0].data, QByteArray("\x01\x01\x03\x00", 4)) << "into the boot loader";
    EXPECT_EQ(Record()->state, NorvaFirmwareDevice::AwaitingReconnect);

    ComeBack(pelica, 'B');
    EXPECT_EQ(Record()->state, NorvaFirmwareDevice::Reconnected);
    registry.CheckForUpgrades();
    restarts = pelica.TakeRestarts();
    ASSERT_EQ(restarts.size(), 1);
    EXPECT_EQ(restarts[0].data, QByteArray("\x01\x00\x00\x00", 4));
    // The extended loader goes into RAM even though no main firmware is due.
    EXPECT_EQ(pelica.Memory().ReadRam(0x20000000, 64), QByteArray(64, '\x44')) << "the extended loader";
    EXPECT_EQ(m_listener.DoneCount(), 0) << "not done before its datasheets";
    EXPECT_EQ(Record()->state, NorvaFirmwareDevice::AwaitingReconnect);

    ComeBack(pelica, 'G');
    registry.CheckForUpgrades();
    restarts = pelica.TakeRestarts();
    ASSERT_EQ(restarts.size(), 1);
    EXPECT_EQ(restarts[0].data, QByteArray("\x01\x00\x01\x00", 4));
    // The final report comes only in the third pass, after the datasheet is on the device.
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_FALSE(m_listener.statuses.back().failed);
    EXPECT_EQ(Record()->state, NorvaFirmwareDevice::Done);
    EXPECT_EQ(files.GetContents(QStringLiteral("\\\\__flash\\datasheets\\sensors.sds")),
              QByteArray(2500, 's'));
    // Still one request after three passes: the reconnects continue the accepted upgrade and do
    // not ask again.
    EXPECT_EQ(m_listener.requests, 1);
    // Progress must never step back, even from one pass to the next. Negative values carry no
    // position and are left out of the comparison.
    for (size_t i = 1; i < m_listener.statuses.size(); ++i) {
        if (m_listener.statuses[i].progress >= 0 && m_listener.statuses[i - 1].progress >= 0)
            EXPECT_LE(m_listener.statuses[i - 1].progress, m_listener.statuses[i].progress) << i;
    }
}

// The main firmware is read back from RAM and from flash: a flash cell that
// did not take its value fails the upgrade instead of passing for written.
TEST_F(NorvaFirmwareActionsTest, PelicaMainFirmwareIsReadBackAndAFlippedFlashByteFailsTheUpgrade)
{
    // The pattern repeats only every 256 bytes and neighbours differ (7, 20, 33 and so on), so a
    // lost or shifted byte shows up in the comparison.
    QByteArray firmware(9000, '\0');
    for (int i = 0; i < firmware.size(); ++i)
        firmware[i] = char(i * 13 + 7);
    Write(QStringLiteral("fw/versions.txt"), "pelica.srec 2.0\n");
    Write(QStringLiteral("fw/pelicabootx.srec"), ActionsTestS3(0x20000000, QByteArray(64, '\x44')));
    Write(QStringLiteral("fw/pelica.srec"), ActionsTestS3(0x10000000, firmware));
    // The whole copy runs first as the control: both rounds differ only in the flipped byte.
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "a flipped byte in flash" : "a whole copy");
        m_listener = ActionsListener();
        FirmwareDeviceEmulator pelica(6, 1, 0, 'G');
        pelica.Device().DeviceFiles().AddDirectory(QStringLiteral("\\\\__flash"));
        pelica.Device().DeviceFiles().AddDirectory(QStringLiteral("\\\\__flash\\datasheets"));
        // Offset 4321 lies well inside the 9000 bytes, so the damage falls in the part that is
        // read back.
        if (flipped)
            pelica.Memory().SetFlashCopyFlip(4321);
        NorvaFirmware& registry = Registry();
        registry.AddDevice(&pelica.Device());
        registry.CheckForUpgrades();
        ComeBack(pelica, 'B');
        // Drops the restart of the first pass, so that the checks below see only what the writing
        // pass sent.
        pelica.TakeRestarts();
        MessageCapture log;
        registry.CheckForUpgrades();

        // The staged copy in RAM is whole in both rounds, so a difference can only have come from
        // the step into flash. Reading back RAM alone would miss it.
        EXPECT_EQ(pelica.Memory().ReadRam(0x20040000, firmware.size()), firmware) << "staged whole";
        const QByteArray inFlash = pelica.Memory().ReadRam(0x10000000, firmware.size());
        EXPECT_EQ(inFlash == firmware, !flipped);
        if (flipped) {
            ASSERT_EQ(m_listener.DoneCount(), 1);
            EXPECT_TRUE(m_listener.statuses.back().failed);
            EXPECT_EQ(Record()->state, NorvaFirmwareDevice::Failed);
            EXPECT_TRUE(log.GetLines().contains(QStringLiteral("TrellisProgrammer error #6")));
            EXPECT_TRUE(log.GetLines().contains(
                QStringLiteral("Failed to write the Pelica main firmware to flash.")));
            EXPECT_TRUE(pelica.TakeRestarts().isEmpty()) << "not restarted into the damaged firmware";
        } else {
            // A good write is still not the end: the device restarts and the upgrade waits for it
            // to return.
            EXPECT_EQ(m_listener.DoneCount(), 0) << "its datasheets come next";
            EXPECT_EQ(Record()->state, NorvaFirmwareDevice::AwaitingReconnect);
            EXPECT_EQ(pelica.TakeRestarts().size(), 1);
        }
        // Let go while this round's emulator is still alive; the next round builds both afresh.
        m_registry.reset();
    }
}

// An ARM or PSoC record that lists no component has nothing to write: left
// as it was, as the check leaves such a record, and not failed for a unique
// id nobody tried to write.
TEST_F(NorvaFirmwareActionsTest, ArmOrPsocRecordWithoutVersionsIsLeftAsItWas)
{
    for (const int id : {11, 13}) {
        SCOPED_TRACE(id);
        FirmwareDeviceEmulator device(id, 1, 0, 'F');
        NorvaFirmware& registry = Registry();
        // The record is built by hand and not through AddDevice, so its list of versions stays
        // empty, and Dispatch is called on it directly.
        NorvaFirmwareDevice record(&registry);
        record.BindUsbDriver(&device.Device());
        record.state = NorvaFirmwareDevice::New;
        MessageCapture log;
        // True although nothing was written: the family is known and handled. The state stays New
        // and no final report is sent.
        EXPECT_TRUE(NorvaFirmwareActions(record).Dispatch(id));
        EXPECT_EQ(record.state, NorvaFirmwareDevice::New);
        EXPECT_EQ(m_listener.DoneCount(), 0);
        // No complaint about a unique id may appear, only the one line saying that there is
        // nothing to write.
        EXPECT_TRUE(log.GetLines().filter(QStringLiteral("unique ID")).isEmpty())
            << log.GetLines().join('|').toStdString();
        EXPECT_EQ(log.GetLines().filter(QStringLiteral("lists no firmware to write")).size(), 1);
        EXPECT_TRUE(device.Device().GetRequests(0xA0).isEmpty()) << "nothing sent to the device";
        m_registry.reset();
    }
}

TEST_F(NorvaFirmwareActionsTest, DynamoIsWrittenThenPacedForTwelveAndAHalfSeconds)
{
    Write(QStringLiteral("fw/versions.txt"), "Dynamo.S19 2.0\n");
    // The catalog's capitals again ("Dynamo.s19" in the action); one record
    // past the staging base makes the image long enough.
    QByteArray s2 = "S2140180000102030405060708090A0B0C0D0E0F10";
    // Completes the record with its checksum, reading two hex digits per byte after the "S2". The
    // bytes sum to 20 + 129 + 136 = 285, or 0x11D, so the checksum is E2. Padding to two digits
    // keeps a small value from shortening the record.
    int sum = 0;
    for (int i = 2; i + 1 < s2.size(); i += 2)
        sum += QByteArray::fromHex(s2.mid(i, 2)).at(0) & 0xFF;
    s2 += QByteArray::number(~sum & 0xFF, 16).rightJustified(2, '0').toUpper();
    Write(QStringLiteral("fw/Dynamo.S19"), s2 + "\nS9030000FC\n");
    FirmwareDeviceEmulator dynamo(5, 1, 0, 'F');
    NorvaFirmware& registry = Registry();
    registry.AddDevice(&dynamo.Device());
    ASSERT_EQ(Record()->versions.size(), 1);
    EXPECT_EQ(Record()->versions[0].catalogId, 7);
    const qint64 before = m_clock.GetCounter();
    registry.CheckForUpgrades();
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_FALSE(m_listener.statuses.back().failed);
    // The clock counts microseconds, so 12500 ms are 12,500,000 counts, all of it virtual time.
    EXPECT_GE(m_clock.GetCounter() - before, qint64(12500) * 1000);
    // The device's own copy paced from 50 to 100 in steps of 2.
    std::vector<int> paced;
    for (const auto& status : m_listener.statuses) {
        if (!status.done && status.progress >= 50 && status.stepId == 7)
            paced.push_back(status.progress);
    }
    // 50, 52 and so on up to 98 are 25 reports. Spread over 12.5 seconds, that is one every half
    // second.
    ASSERT_GE(paced.size(), 25u);
    EXPECT_EQ(paced.back(), 98);
    // The record's address 018000 is also the place in staging where its 16 bytes must be found.
    EXPECT_EQ(dynamo.Memory().ReadStaging(0x18000, 16),
              QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10"));
}

// The Roamer returns from its first restart with other vendor and product ids, so the waiting
// record has to be matched to a device that no longer looks the same. The second pass then writes
// logic and firmware together.
TEST_F(NorvaFirmwareActionsTest, RoamerComesBackInItsChipMakersIdentityAndIsWrittenWithItsLogic)
{
    Write(QStringLiteral("fw/versions.txt"), "Roamer.hex 1.20\nlinknlog.jam 1.0\n");
    Write(QStringLiteral("fw/RoamerBoot.hex"), FirmwareImageText::IntelHex(0, QByteArray(64, '\x55')));
    Write(QStringLiteral("fw/Roamer.hex"), FirmwareImageText::IntelHex(0, QByteArray(300, '\x66')));
    QFile::copy(QStringLiteral(KINETRA_FIXTURES_DIR "/Jam/cpld64.jam"),
                m_folder.filePath(QStringLiteral("fw/linknlog.jam")));
    FirmwareDeviceEmulator roamer(3, 1, 5, 'F');
    JtagTapEmulator tap(64, kActionsTapId);
    tap.Attach(roamer.Device());
    // Version byte 168: its logic counts as 1.-1, older than the catalog's 1.0.
    roamer.SetLoaderVersionByte(168);
    roamer.Memory().SetEraseReads(2);

    NorvaFirmware& registry = Registry();
    registry.AddDevice(&roamer.Device());
    ASSERT_EQ(Record()->versions.size(), 2);
    EXPECT_EQ(Record()->versions[1].catalogId, 6);
    registry.CheckForUpgrades();
    // The first pass writes nothing yet: it sends the restart and leaves the record waiting.
    auto restarts = roamer.TakeRestarts();
    ASSERT_EQ(restarts.size(), 1);
    EXPECT_EQ(restarts[0].kind, 0x0A);
    EXPECT_EQ(restarts[0].value, 101);
    EXPECT_EQ(Record()->state, NorvaFirmwareDevice::AwaitingReconnect);

    // ComeBack does not fit here, because the ids change and not the mode. They are changed while
    // the device is out of the registry, so that it is seen only in its new identity.
    registry.RemoveDevice(&roamer.Device());
    roamer.Device().SetVendorId(0x0547);
    roamer.Device().SetProductId(0x2131);
    registry.AddDevice(&roamer.Device());
    ASSERT_EQ(registry.CopyDevices().size(), 1u) << "re-bound, not a second record";
    EXPECT_EQ(Record()->state, NorvaFirmwareDevice::Reconnected);
    registry.CheckForUpgrades();

    EXPECT_EQ(m_listener.requests, 1);
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_FALSE(m_listener.statuses.back().failed);
    // The record keeps the version it read before the restart.
    EXPECT_EQ(Record()->versions[1].current[1], -1);
    restarts = roamer.TakeRestarts();
    ASSERT_EQ(restarts.size(), 1);
    // The closing restart carries another value than the 101 that sent the device into its loader.
    EXPECT_EQ(restarts[0].value, 84);
    EXPECT_EQ(roamer.Memory().ReadExtFlash(0, 300), QByteArray(300, '\x66'));
    EXPECT_EQ(tap.GetEraseCount(), 1) << "the logic programmed";
    // The logic's share is 0-80, the firmware's 80-100.
    bool logicStep = false;
    bool firmwareStep = false;
    for (const auto& status : m_listener.statuses) {
        // Final reports are skipped, as they belong to neither share. The value 80 is allowed to
        // both steps, being the end of one and the start of the other.
        if (status.done)
            continue;
        if (status.stepId == 6) {
            logicStep = true;
            EXPECT_LE(status.progress, 80);
        }
        if (status.stepId == 4) {
            firmwareStep = true;
            EXPECT_GE(status.progress, 80);
        }
    }
    EXPECT_TRUE(logicStep);
    EXPECT_TRUE(firmwareStep);
}

TEST_F(NorvaFirmwareActionsTest, FlintLinkOfAnUnknownKindEndsFailedWithoutWriting)
{
    // 9.0 is above the device's 3.0, so the check has an upgrade to run and reaches the choice of
    // action.
    Write(QStringLiteral("fw/versions.txt"), "FlintLink2.cyacd 9.0\n");
    FirmwareDeviceEmulator flintLink(9, 3, 0, 'F');
    NorvaFirmware& registry = Registry();
    registry.AddDevice(&flintLink.Device());
    // The pointer can be kept, because this device neither leaves nor returns during the test.
    NorvaFirmwareDevice* record = Record();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->versions.size(), 1);
    EXPECT_EQ(record->versions[0].catalogId, 25);
    // The logic-array kind has no action.
    record->versions[0].catalogId = 12;
    registry.CheckForUpgrades();
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_TRUE(m_listener.statuses.back().failed);
    // The unknown kind must be refused before anything is sent: neither a restart nor a copy
    // command.
    EXPECT_TRUE(flintLink.TakeRestarts().isEmpty());
    EXPECT_TRUE(flintLink.Memory().GetCopyCommands().isEmpty());
}

// ---- Wireless sensors on their cable ---------------------------------------

// A USB manager that only notes which devices it was told to let go.
class ReleasingUsbManager : public UsbDriverMgr
{
public:
    // The list belongs to the fixture and must outlive the manager, which is handed over to a
    // UsbDriverMgrSet and cannot be asked directly.
    explicit ReleasingUsbManager(std::vector<UsbDriver*>* released) : m_released(released) {}
    bool UpdateDevices(UsbDriverEventHandler*) override { return true; }
    bool DisconnectDevice(UsbDriverEventHandler*, UsbDriver* driver) override
    {
        m_released->push_back(driver);
        return true;
    }
    bool GetDrivers(std::vector<UsbDriver*>&, int) override { return true; }

private:
    std::vector<UsbDriver*>* m_released;
};

// A wireless motion sensor plugged in by its cable: the USB bridge answers
// the maker's requests (and relays to the radio chip's boot loader once that
// is attached), and the sensor protocol reaches the radio through its driver.
class BleSensorCableTest : public NorvaFirmwareActionsTest
{
protected:
    BleSensorCableTest()
    {
        // Both parts are offered newer than the sensor's own, so the tests go through the bridge
        // as well as the radio chip.
        Write(QStringLiteral("fw/versions.txt"), "WirelessMotion.hex 2.3\nUsbBridge.hex 1.1\n");
        Write(QStringLiteral("fw/UsbBridge.hex"), FirmwareImageText::IntelHex(0x2000, BridgeImage()));
        Write(QStringLiteral("fw/WirelessMotion.hex"), FirmwareImageText::IntelHex(0, RadioImage()));
        m_cable.Memory().SetMemoryReadsExtFlash(true);
        m_radio.SetReply(21, {0, QByteArray("\x01\x04", 2)});
        m_link.SetBLEDriver(&m_radio);
        UsbDriverMgrCreators creators;
        // Create runs this function to make the manager, so devices let go through the set end up
        // in m_released. That list is declared before m_managers and therefore outlives it.
        creators.local = [this] { return std::make_unique<ReleasingUsbManager>(&m_released); };
        m_managers = std::make_unique<UsbDriverMgrSet>(creators);
        m_managers->Create(false);
    }
    ~BleSensorCableTest() override
    {
        // The chip is attached to the cable's device and the link points to the fixture's radio,
        // so both ties are undone before the members are destroyed.
        m_chip.reset();
        m_link.SetBLEDriver(nullptr);
    }

    // The bridge and radio images use different factors and offsets, starting 5, 16 and 7, 20, so
    // one written in place of the other would be noticed.
    static QByteArray BridgeImage()
    {
        QByteArray bytes(400, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 11 + 5);
        return bytes;
    }
    static QByteArray RadioImage()
    {
        QByteArray bytes(700, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 13 + 7);
        return bytes;
    }

    // Passes the managers along, since the last pass has to let the cable go through them.
    void Check() { m_registry->CheckForUpgrades(nullptr, m_managers.get()); }
    // The sensor restarts as told and is found again on its cable.
    void ComeBackOnTheCable(char mode)
    {
        // Like ComeBack, but the link is handed in again with the device. The version stays 1.0
        // whatever has been written.
        m_registry->RemoveDevice(&m_cable.Device());
        m_cable.SetVersion(1, 0, mode);
        m_registry->AddDevice(&m_cable.Device(), &m_link);
    }
    // Up to the bridge's new firmware: asked, restarted into the bridge's
    // loader, bridge written, restarted again.
    void UpgradeTheBridge()
    {
        // Leaves the record in AwaitingReconnect with the bridge written and no final report. A
        // failed ASSERT returns only from this helper, so a caller that relies on the result has
        // to check for it.
        NorvaFirmware& registry = Registry();
        ASSERT_TRUE(registry.AddDevice(&m_cable.Device(), &m_link));
        NorvaFirmwareDevice* record = Record();
        ASSERT_NE(record, nullptr);
        // The radio firmware is listed first and the bridge second, yet the bridge is written
        // first, because the radio chip is reached through it.
        ASSERT_EQ(record->versions.size(), 2);
        EXPECT_EQ(record->versions[0].catalogId, 1042);
        EXPECT_EQ(record->versions[1].catalogId, 29);
        Check();
        EXPECT_EQ(m_listener.requests, 1);
        auto restarts = m_cable.TakeRestarts();
        ASSERT_EQ(restarts.size(), 1);
        EXPECT_EQ(restarts[0].kind, 0x21);
        ASSERT_EQ(Record()->state, NorvaFirmwareDevice::AwaitingReconnect);

        ComeBackOnTheCable('B');
        ASSERT_EQ(m_registry->CopyDevices().size(), 1u) << "re-bound by its unique id";
        ASSERT_EQ(Record()->state, NorvaFirmwareDevice::Reconnected);
        Check();
        ASSERT_EQ(Record()->state, NorvaFirmwareDevice::AwaitingReconnect);
        // Only the first 192 bytes of the 400 are compared here.
        EXPECT_EQ(m_cable.Memory().ReadExtFlash(TrellisProgrammer::kUsbBridgeFlashBase, 192),
                  BridgeImage().left(192));
        EXPECT_EQ(m_listener.DoneCount(), 0);
    }

    FirmwareDeviceEmulator m_cable{1042, 1, 0, 'F'};
    WirelessSensorEmulator m_radio{QStringLiteral("WMO 204-117"), 1042};
    // The lookup finds no driver by name; the link uses the one given to it with SetBLEDriver.
    NorvaBLEDriver m_link{[](const QString&) { return nullptr; }};
    // Empty until a test attaches it, which happens before the sensor comes back on its new
    // bridge.
    std::optional<CC26xxRomEmulator> m_chip;
    std::vector<UsbDriver*> m_released;
    std::unique_ptr<UsbDriverMgrSet> m_managers;
};

TEST_F(BleSensorCableTest, BridgeThenRestartThenTheRadioChipThenTheCableIsLetGo)
{
    UpgradeTheBridge();
    // Back running the new bridge: the radio chip is written through its
    // boot loader, relayed by the bridge.
    m_chip.emplace(m_cable.Device());
    // The third pass starts here: mode 'F' after the bridge was written tells the upgrade to go on
    // to the radio chip.
    ComeBackOnTheCable('F');
    ASSERT_EQ(Record()->state, NorvaFirmwareDevice::Reconnected);
    Check();

    EXPECT_EQ(m_listener.requests, 1) << "asked once for the whole upgrade";
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_FALSE(m_listener.statuses.back().failed);
    EXPECT_EQ(m_chip->ReadFlash(0, RadioImage().size()), RadioImage());
    EXPECT_TRUE(m_chip->IsRunningFirmware());
    ASSERT_EQ(m_released.size(), 1u);
    EXPECT_EQ(m_released[0], &m_cable.Device()) << "the cable is let go for the sensor to restart";
    // The bridge's share of the progress is 0-10, the radio's 10-100.
    for (const auto& status : m_listener.statuses) {
        if (status.done)
            continue;
        if (status.stepId == 29)
            EXPECT_LE(status.progress, 10);
        // 10 is the end of the bridge's share and the start of the radio's, so both steps may
        // report it.
        if (status.stepId == 1042)
            EXPECT_GE(status.progress, 10);
    }
}

TEST_F(BleSensorCableTest, BackInTheBridgesLoaderAfterItsFirmwareWasWrittenEndsFailed)
{
    UpgradeTheBridge();
    // Attached although it should stay unused, so that a packet sent to it by mistake would be
    // recorded.
    m_chip.emplace(m_cable.Device());
    MessageCapture log;
    // After its firmware was written the bridge should return in mode 'F'. Being in the loader
    // again ends the upgrade as failed; the bridge is not written a second time.
    ComeBackOnTheCable('B');
    Check();
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_TRUE(m_listener.statuses.back().failed);
    EXPECT_TRUE(
        log.GetLines().contains(QStringLiteral("Unexpected event while updating UsbBridge firmware")));
    EXPECT_TRUE(m_chip->GetPackets().isEmpty()) << "the radio chip is not touched";
    EXPECT_TRUE(m_released.empty());
}

TEST_F(BleSensorCableTest, AFailedBridgeWriteEndsFailedInTheLoaderAndTheNextPlugInCompletesIt)
{
    NorvaFirmware& registry = Registry();
    ASSERT_TRUE(registry.AddDevice(&m_cable.Device(), &m_link));
    Check();
    ComeBackOnTheCable('B');
    // Makes a request of the bridge write fail, after the first pass and the reconnect have gone
    // well. The later attempt in this test goes through.
    m_cable.Memory().FailSub(0x05);
    Check();
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_TRUE(m_listener.statuses.back().failed);
    EXPECT_EQ(Record()->state, NorvaFirmwareDevice::Failed);
    EXPECT_EQ(m_cable.GetMode(), 'B') << "left in the bridge's loader";

    // Plugged in again in its loader: asked afresh, and carried through.
    m_listener = ActionsListener();
    m_registry->RemoveDevice(&m_cable.Device());
    // A failed record leaves with its device, unlike one in AwaitingReconnect, which is kept to be
    // bound again. The next plug-in therefore gets a new record and a new request.
    ASSERT_TRUE(m_registry->CopyDevices().empty());
    m_registry->AddDevice(&m_cable.Device(), &m_link);
    ASSERT_NE(Record(), nullptr);
    // The new record starts in the loader, so the restart into it is not needed: a single check
    // asks, writes the bridge and waits for the reconnect.
    EXPECT_TRUE(Record()->bootMode);
    Check();
    EXPECT_EQ(m_listener.requests, 1);
    ASSERT_EQ(Record()->state, NorvaFirmwareDevice::AwaitingReconnect);
    m_chip.emplace(m_cable.Device());
    ComeBackOnTheCable('F');
    Check();
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_FALSE(m_listener.statuses.back().failed);
    EXPECT_EQ(m_chip->ReadFlash(0, RadioImage().size()), RadioImage());
}

TEST_F(BleSensorCableTest, AnUnplugWhileTheRadioChipIsWrittenEndsFailedAndTheNextPlugInCompletes)
{
    UpgradeTheBridge();
    // Stops here if the helper gave up early, as the rest needs the bridge written.
    ASSERT_FALSE(HasFatalFailure());
    m_chip.emplace(m_cable.Device());
    ComeBackOnTheCable('F');
    // Pulled out once the radio chip's write is under way.
    bool unplugged = false;
    m_listener.hook = [&](const NorvaFirmwareUpgradeStatusEventArgs& status) {
        // The radio's share begins at 10, so a value above 20 means that its write is well under
        // way. The flag makes the unplug happen once only.
        if (!unplugged && status.stepId == 1042 && status.progress > 20) {
            unplugged = true;
            m_cable.Device().Unplug();
        }
    };
    Check();
    // The hook refers to a local variable of this test, so it is cleared once its work is done.
    m_listener.hook = nullptr;
    ASSERT_TRUE(unplugged);
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_TRUE(m_listener.statuses.back().failed);
    EXPECT_EQ(Record()->state, NorvaFirmwareDevice::Failed);
    EXPECT_TRUE(m_chip->IsInBootloader()) << "the chip waits in its ROM bootloader";
    EXPECT_FALSE(m_chip->IsRunningFirmware());
    // The cable is let go only after a successful radio write, so a failed one leaves the list
    // empty.
    EXPECT_TRUE(m_released.empty()) << "the cable is kept";

    // Plugged in again: asked afresh and carried through all three passes.
    m_listener = ActionsListener();
    // The device has to answer again before the registry meets it. Removing the failed record
    // first makes the registry start over with a new one.
    m_cable.Replug();
    m_registry->RemoveDevice(&m_cable.Device());
    ASSERT_TRUE(m_registry->CopyDevices().empty());
    ASSERT_TRUE(m_registry->AddDevice(&m_cable.Device(), &m_link));
    // Three passes are expected: into the loader, the bridge, then the radio chip. The bridge is
    // written again because the sensor still reports version 1.0. The limit of four keeps an
    // upgrade that never ends from hanging the test.
    for (int pass = 0; pass < 4 && Record() && Record()->state != NorvaFirmwareDevice::Done &&
                       Record()->state != NorvaFirmwareDevice::Failed;
         ++pass) {
        Check();
        if (Record()->state != NorvaFirmwareDevice::AwaitingReconnect)
            break;
        // A recorded restart means that the sensor was sent to its loader and returns as 'B'. When
        // the pass recorded none, it returns running the bridge firmware.
        ComeBackOnTheCable(m_cable.TakeRestarts().isEmpty() ? 'F' : 'B');
    }
    // The listener was replaced after the unplug, so this one request and the one final report
    // belong to the second attempt alone.
    EXPECT_EQ(m_listener.requests, 1);
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_FALSE(m_listener.statuses.back().failed);
    EXPECT_EQ(m_chip->ReadFlash(0, RadioImage().size()), RadioImage());
    EXPECT_TRUE(m_chip->IsRunningFirmware());
    ASSERT_EQ(m_released.size(), 1u);
}

} // namespace
