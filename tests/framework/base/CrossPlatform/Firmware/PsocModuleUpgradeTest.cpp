// The PSoC family's upgrade (restart into the boot loader, rows through the
// bulk pipe, the new firmware started) and the Bluetooth module steps that
// may follow it, on an emulated device with its module and virtual time.
#include "Firmware/DfuFileSuffix.h"
#include "Firmware/FirmwareCatalog.h"
#include "Firmware/NorvaFirmware.h"
#include "Firmware/NorvaFirmwareDevice.h"
#include "emulators/BluetoothModuleEmulator.h"
#include "emulators/FirmwareDeviceEmulator.h"
#include "fakes/FakeKeyboardState.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/MessageCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Images are cut into rows of this many bytes. 288 is 0x0120, so a row's length takes two bytes,
// 01 then 20.
constexpr int kPsocRowSize = 288;

// A .cyacd file: its header line, then the rows from row 96 of array 0 on,
// each with its checksum.
QByteArray PsocCyacd(const QByteArray& bytes)
{
    QByteArray text = "1E0A11930100\n";
    // Each row declares the full 288 bytes even if mid() returns fewer, so the input has to be a
    // whole number of rows. Empty input gives the header line alone.
    for (int at = 0, row = 96; at < bytes.size(); at += kPsocRowSize, ++row) {
        QByteArray raw;
        raw.append('\0');
        // Row number and length both go high byte first: row 96 is written as 00 60.
        raw.append(char(row >> 8));
        raw.append(char(row & 0xFF));
        raw.append(char(kPsocRowSize >> 8));
        raw.append(char(kPsocRowSize & 0xFF));
        raw.append(bytes.mid(at, kPsocRowSize));
        int sum = 0;
        for (char c : raw)
            sum += uchar(c);
        // The checksum is the two's complement of the low byte of the sum, so a row's bytes and
        // its checksum add up to 0 modulo 256. A sum of 0x1F3 gives 0x0D, and a low byte of 0
        // gives 0 because of the outer mask.
        raw.append(char((0x100 - (sum & 0xFF)) & 0xFF));
        text += ":" + raw.toHex().toUpper() + "\n";
    }
    return text;
}

// Makes repeatable bytes, the low byte of i * seed + 3, so a test can rebuild the expected image
// instead of storing it. With seed 7 the first row starts 3, 10, 17 and the second starts with
// 227, which shows up rows written in the wrong order.
QByteArray PsocPattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * seed + 3);
    return bytes;
}

// Accepts each upgrade request and records copies of what the registry raises. Tests assign a
// fresh PsocListener to start counting from zero, which also drops the hook; the object stays at
// the address the registry's delegates were made with.
class PsocListener : public ZEventHandlerHost
{
public:
    void OnRequest(IFirmwareRegistry&, NorvaFirmwareUpgradeRequestEventArgs& args)
    {
        // The copy is taken before the answer is set, so the recorded request shows the arguments
        // as they arrived. The answer reaches the registry through the reference.
        requests.push_back(args);
        args.accepted = true;
    }
    void OnStatus(IFirmwareRegistry&, NorvaFirmwareUpgradeStatusEventArgs& args)
    {
        // Recorded before the hook runs, so a status that makes the hook unplug the device is
        // itself in the list.
        statuses.push_back(args);
        if (hook)
            hook(args);
    }
    // Counts final statuses rather than noting that one came, so a test can require that an
    // upgrade ends exactly once even when it spans several passes.
    int DoneCount() const
    {
        int count = 0;
        for (const auto& status : statuses)
            count += status.done ? 1 : 0;
        return count;
    }
    // Final statuses are left out: the step must have been reported while it was under way.
    bool SawStep(int stepId) const
    {
        for (const auto& status : statuses)
            if (status.stepId == stepId && !status.done)
                return true;
        return false;
    }

    std::vector<NorvaFirmwareUpgradeRequestEventArgs> requests;
    std::vector<NorvaFirmwareUpgradeStatusEventArgs> statuses;
    // Optional; runs inside the status event, which lets a test disturb the device in the middle
    // of a write.
    std::function<void(NorvaFirmwareUpgradeStatusEventArgs&)> hook;
};

// Fixture that runs a real NorvaFirmware against a temporary folder, a fake clock and a fake
// keyboard. A test writes its files, calls Registry(), adds the device, then drives the upgrade
// one CheckForUpgrades() at a time, with FoundAgain() standing for each reconnect.
class PsocUpgradeTest : public ::testing::Test
{
protected:
    PsocUpgradeTest()
    {
        // The catalog is reached through static calls and so is shared between tests; it is reset
        // before and after each one so that no test sees another's changes.
        FirmwareCatalog::ResetToDefaults();
        QDir(m_folder.path()).mkpath(QStringLiteral("fw"));
    }
    ~PsocUpgradeTest() override
    {
        // The registry is destroyed while the clock, keyboard and listener it was given still
        // exist, and before the catalog is reset.
        m_registry.reset();
        FirmwareCatalog::ResetToDefaults();
    }

    // Replaces a file of the same name. A failed open ends only this helper, not the calling test.
    // The file is closed, and its bytes flushed, when the function returns.
    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_folder.filePath(QStringLiteral("fw/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Builds a new registry in place of the previous one, so a reference from an earlier call is
    // no longer valid. The vendor id passed in is the emulated device's own. Both handlers are
    // attached before the registry is handed out, so events raised while a device is added are
    // recorded too.
    NorvaFirmware& Registry(int vendorId)
    {
        NorvaFirmwareEnvironment environment;
        environment.firmwareDir = m_folder.filePath(QStringLiteral("fw")) + QLatin1Char('/');
        environment.datasheetDir = m_folder.path() + QLatin1Char('/');
        // Waiting moves the fake clock forward, so the upgrade's delays pass at once and code that
        // measures them sees the time go by.
        environment.sleep = [this](int milliseconds) { m_clock.AdvanceMs(milliseconds); };
        environment.clock = &m_clock;
        environment.keyboard = &m_keyboard;
        environment.makerVendorId = vendorId;
        m_registry = std::make_unique<NorvaFirmware>(environment);
        m_registry->UpgradeRequested.AddHandler(MakeDelegate(&m_listener, &PsocListener::OnRequest));
        m_registry->UpgradeStatus.AddHandler(MakeDelegate(&m_listener, &PsocListener::OnStatus));
        return *m_registry;
    }

    // Gives null both for no record and for more than one, so a device that was listed twice after
    // a reconnect would fail the tests' null checks.
    NorvaFirmwareDevice* Record() const
    {
        const auto records = m_registry->CopyDevices();
        return records.size() == 1 ? records.front() : nullptr;
    }

    // The device is found again as it now runs (the hardware manager's
    // removal and arrival).
    void FoundAgain(FirmwareDeviceEmulator& device)
    {
        // What the record becomes depends on its state at removal: one in AwaitingReconnect
        // returns as Reconnected, while one that had Failed starts over as New.
        m_registry->RemoveDevice(&device.Device());
        m_registry->AddDevice(&device.Device());
    }

    // The first pass: asked, the id written, restarted into the loader; the
    // device comes back in its loader under the same id.
    void IntoTheLoader(FirmwareDeviceEmulator& device, int major)
    {
        // The device must already be added and the listener must hold no earlier requests, since
        // exactly one is expected here.
        m_registry->CheckForUpgrades();
        ASSERT_EQ(m_listener.requests.size(), 1u);
        // Taking the restarts here means that the isEmpty() checks made later see only restarts
        // asked for after this one.
        const auto restarts = device.TakeRestarts();
        ASSERT_EQ(restarts.size(), 1);
        EXPECT_EQ(restarts[0].kind, 0x21) << "the module reset into the boot loader";
        ASSERT_NE(Record(), nullptr);
        ASSERT_EQ(Record()->state, NorvaFirmwareDevice::AwaitingReconnect);
        EXPECT_NE(Record()->uniqueId, 0u);
        // The loader mode has to be set before the device is found again, because the record's
        // bootMode is checked right after it is re-bound.
        device.SetVersion(major, 0, 'B');
        FoundAgain(device);
        ASSERT_EQ(m_registry->CopyDevices().size(), 1u) << "re-bound by its unique id";
        ASSERT_EQ(Record()->state, NorvaFirmwareDevice::Reconnected);
        EXPECT_TRUE(Record()->bootMode);
    }

    QTemporaryDir m_folder;
    FakeMonotonicClock m_clock;
    FakeKeyboardState m_keyboard;
    PsocListener m_listener;
    std::unique_ptr<NorvaFirmware> m_registry;
};

TEST_F(PsocUpgradeTest, EachPsocDeviceRestartsIntoItsLoaderTakesItsRowsAndStartsTheNewFirmware)
{
    const struct
    {
        const char* name;
        int productId;
        int major;
        const char* file;
        int catalogId;
    } cases[] = {
        {"FlintLink Air", 13, 1, "FlintLinkAir.cyacd", 10},
        {"Flint Vantage", 15, 1, "FlintVantage.cyacd", 32},
        {"Spectrometer", 32, 1, "Spectrometer.cyacd", 26},
        {"Polarimeter", 33, 1, "Polarimeter.cyacd", 27},
        {"FlintLink 2", 9, 2, "FlintLink2.cyacd", 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Catalog, listener, files and registry are all renewed for each device, so the counts
        // below belong to one case only.
        FirmwareCatalog::ResetToDefaults();
        m_listener = PsocListener();
        const QByteArray image = PsocPattern(3 * kPsocRowSize, c.productId + 5);
        // The file offers version x.4 while the emulated device starts at x.0, which makes the
        // upgrade due. For FlintLink Air the line reads "FlintLinkAir.cyacd 1.4".
        Write(QStringLiteral("versions.txt"),
              QByteArray(c.file) + " " + QByteArray::number(c.major) + ".4\n");
        Write(QString::fromLatin1(c.file), PsocCyacd(image));
        FirmwareDeviceEmulator device(c.productId, c.major, 0, 'F');
        device.EnablePsocLoader(c.major, 4);
        NorvaFirmware& registry = Registry(device.Device().GetVendorId());
        ASSERT_TRUE(registry.AddDevice(&device.Device()));
        ASSERT_NE(Record(), nullptr);
        ASSERT_EQ(Record()->versions.size(), 1);
        EXPECT_EQ(Record()->versions[0].catalogId, c.catalogId);

        IntoTheLoader(device, c.major);
        // An ASSERT inside a helper returns from the helper alone, so the test has to look for the
        // failure and stop by itself.
        if (HasFatalFailure())
            return;
        registry.CheckForUpgrades();

        EXPECT_EQ(m_listener.requests.size(), 1u) << "not asked again after the restart";
        ASSERT_EQ(m_listener.DoneCount(), 1);
        EXPECT_FALSE(m_listener.statuses.back().failed);
        EXPECT_EQ(Record()->state, NorvaFirmwareDevice::Done);
        EXPECT_EQ(device.ReadPsocRows(96), image);
        EXPECT_EQ(device.GetPsocRowCount(), 3);
        EXPECT_EQ(device.GetMode(), 'F') << "the new firmware started";
        EXPECT_TRUE(device.TakeRestarts().isEmpty());
        int last = 0;
        // Statuses with negative progress and final ones are skipped. The rest, gathered over both
        // passes, may repeat a value but not fall back, and must finish at 100.
        for (const auto& status : m_listener.statuses) {
            if (status.progress < 0 || status.done)
                continue;
            EXPECT_GE(status.progress, last);
            last = status.progress;
        }
        EXPECT_EQ(last, 100);
    }
}

TEST_F(PsocUpgradeTest, AnUnplugBetweenRowsEndsFailedInTheLoaderAndTheNextPlugInCompletes)
{
    // Two rows, 96 and 97, so that pulling the device after the first leaves exactly one
    // unwritten.
    const QByteArray image = PsocPattern(2 * kPsocRowSize, 7);
    Write(QStringLiteral("versions.txt"), "FlintLinkAir.cyacd 1.4\n");
    Write(QStringLiteral("FlintLinkAir.cyacd"), PsocCyacd(image));
    FirmwareDeviceEmulator device(13, 1, 0, 'F');
    device.EnablePsocLoader(1, 4);
    NorvaFirmware& registry = Registry(device.Device().GetVendorId());
    registry.AddDevice(&device.Device());
    IntoTheLoader(device, 1);
    ASSERT_FALSE(HasFatalFailure());
    // Pulled out once the first row is in.
    m_listener.hook = [&device](NorvaFirmwareUpgradeStatusEventArgs& status) {
        // Progress above 0 in step 10 comes once a row has been written; the row count of 1
        // checked below confirms that the unplug fell between the two rows.
        if (status.stepId == 10 && status.progress > 0 && !status.done)
            device.Device().Unplug();
    };
    {
        MessageCapture log;
        registry.CheckForUpgrades();
        EXPECT_TRUE(log.GetLines().contains(
            QStringLiteral("Failed to write firmware \"FlintLinkAir.cyacd\" \"to device\"")));
    }
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_TRUE(m_listener.statuses.back().failed);
    EXPECT_EQ(Record()->state, NorvaFirmwareDevice::Failed);
    EXPECT_EQ(device.GetPsocRowCount(), 1);
    EXPECT_EQ(device.GetMode(), 'B') << "left in its loader";

    // Plugged in again, still in its loader: asked again (the upgrade is
    // required now) and written without another restart.
    m_listener = PsocListener();
    device.Replug();
    FoundAgain(device);
    ASSERT_NE(Record(), nullptr);
    // The failed record is not resumed. A New one is made, which is why the user is asked a second
    // time.
    EXPECT_EQ(Record()->state, NorvaFirmwareDevice::New);
    registry.CheckForUpgrades();
    ASSERT_EQ(m_listener.requests.size(), 1u);
    EXPECT_TRUE(m_listener.requests[0].required);
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_FALSE(m_listener.statuses.back().failed);
    EXPECT_EQ(device.ReadPsocRows(96), image);
    EXPECT_EQ(device.GetMode(), 'F');
    // The device was already in its loader, so this pass wrote the rows without asking for a
    // restart.
    EXPECT_TRUE(device.TakeRestarts().isEmpty());
}

// ---- The Bluetooth module after the PSoC ---------------------------------------------------------

// A FlintLink Air whose module answers behind its USB controller.
class PsocModuleTest : public PsocUpgradeTest
{
protected:
    // The base constructor has already made the fw folder, so the files can be written here, ahead
    // of any registry. The module's file gets a DFU suffix; a file without one is refused, as the
    // last test shows.
    PsocModuleTest()
    {
        Write(QStringLiteral("versions.txt"), "FlintLinkAir.cyacd 1.4\n");
        Write(QStringLiteral("FlintLinkAir.cyacd"), PsocCyacd(Image()));
        Write(QStringLiteral("FlintLinkAirBluetooth.dfu"),
              DfuFileSuffix::Append(ModuleImage(), 0x0A12, 1, 1));
        m_device.EnablePsocLoader(1, 4);
    }

    static QByteArray Image() { return PsocPattern(2 * kPsocRowSize, 11); }
    // 1500 bytes do not fit in one download block, so the transfer has to be split.
    static QByteArray ModuleImage() { return PsocPattern(1500, 31); }

    // Restart, rows, then the new firmware starts and is found again for
    // the module's step (its firmware, else its settings).
    void UpToTheModuleStep(bool moduleFirmware)
    {
        NorvaFirmware& registry = Registry(m_device.Device().GetVendorId());
        // Exactly one of the two module options is switched on, so the pending step is either the
        // firmware or the settings, not both.
        registry.SetUpdateModuleFirmware(moduleFirmware);
        registry.SetUpdateModuleSettings(!moduleFirmware);
        ASSERT_TRUE(registry.AddDevice(&m_device.Device()));
        IntoTheLoader(m_device, 1);
        ASSERT_FALSE(HasFatalFailure());
        registry.CheckForUpgrades();
        EXPECT_EQ(m_device.ReadPsocRows(96), Image());
        EXPECT_EQ(m_listener.DoneCount(), 0) << "the module's step is still to come";
        ASSERT_EQ(Record()->state, NorvaFirmwareDevice::AwaitingReconnect);
        // The pending step is kept on the record while the device is away. The caller's next
        // CheckForUpgrades() carries it out.
        EXPECT_TRUE(Record()->moduleStepPending);
        ASSERT_EQ(m_device.GetMode(), 'F');
        EXPECT_TRUE(m_device.TakeRestarts().isEmpty()) << "the new firmware restarts the device by itself";
        FoundAgain(m_device);
        ASSERT_EQ(Record()->state, NorvaFirmwareDevice::Reconnected);
    }

    FirmwareDeviceEmulator m_device{13, 1, 0, 'F'};
    // Built from m_device, so it must stay declared after it: members are initialised in the order
    // of declaration.
    BluetoothModuleEmulator m_module{m_device.Device()};
};

TEST_F(PsocModuleTest, TheModulesFirmwareFollowsThePsocsAndTheUpgradeEndsOnce)
{
    UpToTheModuleStep(true);
    ASSERT_FALSE(HasFatalFailure());
    m_registry->CheckForUpgrades();

    // The single request covers the PSoC and the module; the module's step does not ask again.
    EXPECT_EQ(m_listener.requests.size(), 1u);
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_FALSE(m_listener.statuses.back().failed);
    EXPECT_EQ(Record()->state, NorvaFirmwareDevice::Done);
    EXPECT_FALSE(Record()->moduleStepPending);
    // Compared with the image before the suffix was appended, so the suffix must not be sent to
    // the module.
    EXPECT_EQ(m_module.GetStoredImage(), ModuleImage());
    // 1023 + 477 = 1500: one full block and the remainder.
    EXPECT_EQ(m_module.GetDownloadLengths(), (QVector<int>{1023, 477}));
    EXPECT_FALSE(m_module.IsInBootMode());
    EXPECT_TRUE(m_module.IsIapOn());
    EXPECT_TRUE(m_listener.SawStep(24)) << "the module's step is reported";
}

TEST_F(PsocModuleTest, TheModulesNameIsMadeFromItsAddressAndItsScriptWritten)
{
    // Only the last two bytes of the address go into the name: 0x34 is 52, and 52 x 256 + 86 =
    // 13398.
    m_module.SetAddress(QStringLiteral("00:07:80:12:34:56"));
    UpToTheModuleStep(false);
    ASSERT_FALSE(HasFatalFailure());
    m_registry->CheckForUpgrades();

    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_FALSE(m_listener.statuses.back().failed);
    // 256 x 0x34 + 0x56.
    const QStringList settings = m_module.GetSettingLines();
    EXPECT_TRUE(settings.contains(QStringLiteral("SET BT NAME FlintLink Air 13398")));
    EXPECT_TRUE(settings.contains(QStringLiteral("SET BT AUTH * 7046")));
    EXPECT_TRUE(settings.contains(QStringLiteral("SET CONTROL ECHO 3")));
    EXPECT_TRUE(m_module.GetStoredImage().isEmpty()) << "settings only";
}

TEST_F(PsocModuleTest, AFailedModuleStepEndsFailedAndAForcedUpgradeCompletesTheModule)
{
    UpToTheModuleStep(true);
    ASSERT_FALSE(HasFatalFailure());
    // The cable is pulled while the module takes its blocks.
    m_listener.hook = [this](NorvaFirmwareUpgradeStatusEventArgs& status) {
        // Waits for progress above 0, so the module has already gone into its boot loader and is
        // left there by the unplug.
        if (status.stepId == 24 && status.progress > 0 && !status.done)
            m_device.Device().Unplug();
    };
    MessageCapture log;
    m_registry->CheckForUpgrades();
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_TRUE(m_listener.statuses.back().failed);
    EXPECT_EQ(Record()->state, NorvaFirmwareDevice::Failed);
    EXPECT_TRUE(log.GetLines().contains(QStringLiteral("Could not upgrade Bluetooth firmware")));
    EXPECT_TRUE(m_module.IsInBootMode()) << "the module waits in its boot loader";

    // Plugged in again with Ctrl+F6 held: the whole upgrade runs again and
    // the module takes its firmware from its boot loader.
    m_listener.hook = nullptr;
    m_device.Replug();
    // Removal and arrival are done separately instead of through FoundAgain(), so that the keys
    // can be pressed between them.
    m_registry->RemoveDevice(&m_device.Device());
    m_keyboard.SetControlDown(true);
    m_keyboard.SetKeyDown(Qt::Key_F6, true);
    m_registry->AddDevice(&m_device.Device());
    // The keys are released as soon as the device is added: forced is decided on arrival and then
    // kept on the record.
    m_keyboard.SetControlDown(false);
    m_keyboard.SetKeyDown(Qt::Key_F6, false);
    m_listener = PsocListener();
    ASSERT_NE(Record(), nullptr);
    EXPECT_TRUE(Record()->forced);
    // The usual course is three passes: restart into the loader, write the rows, write the module.
    // The limit of 4 keeps a stuck upgrade from looping forever; the count of final statuses below
    // then fails.
    for (int pass = 0; pass < 4 && Record()->state != NorvaFirmwareDevice::Done &&
                       Record()->state != NorvaFirmwareDevice::Failed;
         ++pass) {
        m_registry->CheckForUpgrades();
        if (Record()->state != NorvaFirmwareDevice::AwaitingReconnect)
            continue;
        // A restart asked for by the registry brings the device back in its loader. Without one,
        // the device has started its new firmware by itself and keeps the mode it is in.
        if (!m_device.TakeRestarts().isEmpty())
            m_device.SetVersion(1, 4, 'B');
        FoundAgain(m_device);
    }
    ASSERT_EQ(m_listener.DoneCount(), 1);
    EXPECT_FALSE(m_listener.statuses.back().failed);
    EXPECT_EQ(m_module.GetStoredImage(), ModuleImage());
    EXPECT_FALSE(m_module.IsInBootMode());
}

TEST_F(PsocModuleTest, AModuleFileThatIsMissingOrNotADfuFileFailsBeforeTheModuleIsTouched)
{
    const struct
    {
        const char* name;
        QByteArray contents; // empty: no file
    } cases[] = {
        {"missing", QByteArray()},
        {"no suffix", PsocPattern(100, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_listener = PsocListener();
        // The constructor wrote a good module file, so it has to go first, or the "missing" case
        // would find it.
        QFile::remove(m_folder.filePath(QStringLiteral("fw/FlintLinkAirBluetooth.dfu")));
        if (!c.contents.isEmpty())
            Write(QStringLiteral("FlintLinkAirBluetooth.dfu"), c.contents);
        // The previous case left the device upgraded. It goes back to 1.0 in its normal mode so
        // that the 1.4 file is offered again.
        m_device.SetVersion(1, 0, 'F');
        UpToTheModuleStep(true);
        ASSERT_FALSE(HasFatalFailure());
        // Capture starts after the PSoC part is complete, so the message looked for comes from the
        // module's step.
        MessageCapture log;
        m_registry->CheckForUpgrades();
        ASSERT_EQ(m_listener.DoneCount(), 1);
        EXPECT_TRUE(m_listener.statuses.back().failed);
        bool told = false;
        // Only the start of the line is compared, so both cases are held to the same message
        // whatever follows it.
        for (const QString& line : log.GetLines())
            told = told || line.startsWith(QStringLiteral("Could not open Bluetooth firmware file"));
        EXPECT_TRUE(told);
        EXPECT_FALSE(m_module.IsInBootMode());
        // Being out of boot mode at the end is not enough: the module must not have received the
        // boot command at all.
        EXPECT_FALSE(m_module.GetReceivedLines().contains(QStringLiteral("BOOT 0001")));
    }
}

} // namespace
