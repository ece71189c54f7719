/*
 * Carries out one pass of a device's firmware upgrade and tells the caller whether the record is
 * done or must wait for another pass. Dispatch picks the action by interface id and lends it a
 * driver that lives on its own stack, so m_trellis is usable just while Dispatch runs. Nothing
 * about the stage is kept in this object: actions that span a restart work it out again from the
 * record, from fields such as bootMode, moduleStepPending, bridgeDone and uniqueId. Most images
 * pass through LoadImage and WriteImage, while programmable logic files go through PlayJam.
 * Failures end in Fail, whose result an action returns as its own.
 */
#include "Firmware/NorvaFirmwareActions.h"

#include "Firmware/BTModuleSettings.h"
#include "Firmware/BluetoothUpgrader.h"
#include "Firmware/FirmwareCatalog.h"
#include "Firmware/Jam/CJamTrellisPlayer.h"
#include "Firmware/Jam/IJamDelays.h"
#include "Firmware/NorvaFirmware.h"
#include "Firmware/NorvaFirmwareDevice.h"
#include "Firmware/NorvaFirmwareEnvironment.h"
#include "Firmware/PelicaDatasheetTransfer.h"
#include "Firmware/TrellisProgrammer.h"
#include "FirmwareFiles/FirmwareImage.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Transports/QuartzDriver.h"
#include "Transports/TrellisDriver.h"
#include "Transports/UsbDriver.h"

#include <QDebug>

#include <memory>
#include <string>
#include <vector>

namespace {

// Serves both as an interface id in Dispatch and as the USB product id that DoRoamerUpgradeAction
// compares against, so changing it moves both tests at once.
constexpr int kRoamerDefaultIdentity = 0x2131;
constexpr int kJamExpectedScans = 820;

// Relays the programmer's percentages to the record's progress.
class ActionProgressRelay : public ZEventHandlerHost
{
public:
    explicit ActionProgressRelay(NorvaFirmwareDevice& device) : m_device(device) {}
    void OnProgress(int percent) { m_device.ReportProgress(percent); }

private:
    NorvaFirmwareDevice& m_device;
};

// The JAM player's waits through the registry's sleep (whole milliseconds,
// rounded up).
class ActionJamDelays : public IJamDelays
{
public:
    explicit ActionJamDelays(const NorvaFirmwareEnvironment& environment) : m_environment(environment) {}
    void WaitMicroseconds(std::int64_t microseconds) override
    {
        // Rounding up keeps a wait from being cut short: 1 microsecond gives (1 + 999) / 1000 = 1
        // ms, 1000 still gives 1 ms and 1001 gives 2 ms. Zero and negative waits return at once.
        if (microseconds > 0)
            m_environment.Sleep(int((microseconds + 999) / 1000));
    }
    void SleepMilliseconds(int milliseconds) override { m_environment.Sleep(milliseconds); }

private:
    const NorvaFirmwareEnvironment& m_environment;
};

} // namespace

// m_trellis stays null until Dispatch sets it, so actions that talk to the device have to be
// reached through Dispatch.
NorvaFirmwareActions::NorvaFirmwareActions(NorvaFirmwareDevice& device) : m_device(device), m_trellis(nullptr)
{
}

bool NorvaFirmwareActions::Dispatch(int interfaceId)
{
    // Every action speaks through one Trellis driver over the record's USB
    // driver, without its stream thread.
    TrellisDriver trellis(false);
    trellis.SetUsbDriver(m_device.usbDriver);
    m_trellis = &trellis;
    // An id that matches no case leaves this at true, and the record's status is not touched.
    bool result = true;
    switch (interfaceId) {
    case 2:
        result = DoTendrilUpgradeAction();
        break;
    case 3:
    // A Roamer that has been sent to its loader comes back under this id, and this label brings
    // the second pass to the same action.
    case kRoamerDefaultIdentity:
        result = DoRoamerUpgradeAction();
        break;
    case 5:
        result = DoDynamoUpgradeAction();
        break;
    case 6:
        result = DoPelicaUpgradeAction();
        break;
    case 9:
        result = DoFlintLinkUpgradeAction();
        break;
    case 10:
    case 11:
    case 256:
        result = DoArmDeviceUpgradeAction();
        break;
    case 12:
    case 14:
        result = DoQuartzUpgradeAction();
        break;
    case 13:
    case 15:
    case 32:
    case 33:
        result = DoPSoCDeviceUpgradeAction();
        break;
    default:
        if (interfaceId >= 1024 && interfaceId <= 1279 && m_device.bleDriver)
            result = DoBleSensorUpgradeAction();
        break;
    }
    // All actions return through here, whatever their result. The USB driver is detached and the
    // member cleared before trellis goes out of scope, so m_trellis does not keep pointing at a
    // destroyed object.
    trellis.SetUsbDriver(nullptr);
    m_trellis = nullptr;
    return result;
}

// The two values have different meanings: true given to FinishUpgrade marks the record as failed,
// while the true returned means that no further pass is awaited. That lets an action end with
// "return Fail(...)".
bool NorvaFirmwareActions::Fail(const QString& text)
{
    qDebug().noquote() << text;
    m_device.FinishUpgrade(true);
    return true;
}

bool NorvaFirmwareActions::LoadImage(FirmwareImage& image, const QString& fileName, quint32 base,
                                     quint32 size, quint8 fill)
{
    // An empty name is refused before a path is built, since FirmwarePath would otherwise be asked
    // for no file in particular. The caller then reports it like a file that could not be loaded.
    return !fileName.isEmpty() && image.Load(m_device.FirmwarePath(fileName), base, size, fill);
}

void NorvaFirmwareActions::Prepare(TrellisProgrammer& programmer)
{
    programmer.SetTrellisDriver(m_trellis);
    const NorvaFirmwareEnvironment& environment = m_device.Environment();
    // The lambda holds the environment by reference, so the programmer must not outlive it. The
    // programmers prepared here are locals of a single write.
    programmer.SetSleepFunction([&environment](int milliseconds) { environment.Sleep(milliseconds); });
}

namespace {

// Subscribes the record to the programmer's progress for the scope.
class ScopedProgressRelay
{
public:
    ScopedProgressRelay(TrellisProgrammer& programmer, NorvaFirmwareDevice& device)
        : m_programmer(programmer), m_relay(device)
    {
        m_programmer.Progress.AddHandler(MakeDelegate(&m_relay, &ActionProgressRelay::OnProgress));
    }
    // The handler points into m_relay, so it is taken off the event in the destructor body, while
    // m_relay still exists.
    ~ScopedProgressRelay()
    {
        m_programmer.Progress.RemoveHandler(MakeDelegate(&m_relay, &ActionProgressRelay::OnProgress));
    }
    // A copy would hold its own m_relay at another address, and its destructor would try to remove
    // a handler that was not added.
    ScopedProgressRelay(const ScopedProgressRelay&) = delete;
    ScopedProgressRelay& operator=(const ScopedProgressRelay&) = delete;

private:
    TrellisProgrammer& m_programmer;
    ActionProgressRelay m_relay;
};

// Blanks around prefix and suffix are trimmed and one is put back. "Failed to write firmware ",
// "a.hex" and "to device" give: Failed to write firmware "a.hex" "to device". A suffix of " to
// device" gives the same text.
QString FileText(const QString& prefix, const QString& fileName, const QString& suffix = QString())
{
    // As Qt's debug stream writes them: items separated by a blank, texts quoted.
    QString text = prefix.trimmed() + QStringLiteral(" \"") + fileName + QLatin1Char('"');
    if (!suffix.isEmpty())
        text += QStringLiteral(" \"") + suffix.trimmed() + QLatin1Char('"');
    return text;
}

} // namespace

bool NorvaFirmwareActions::WriteImage(const FirmwareImage& image, bool relayProgress,
                                      const std::function<bool(TrellisProgrammer&)>& write)
{
    TrellisProgrammer programmer;
    Prepare(programmer);
    // Declared after the programmer and so destroyed before it, which means the handler is removed
    // from an event that still exists. It is a pointer because the relay is optional: callers that
    // pass false leave the record's progress alone.
    std::unique_ptr<ScopedProgressRelay> relay;
    if (relayProgress)
        relay = std::make_unique<ScopedProgressRelay>(programmer, m_device);
    programmer.SetFirmware(image);
    // The callback chooses the target memory and may still change the programmer's drivers, as the
    // wireless sensor action does, because it runs after Prepare.
    return write(programmer);
}

// ---- ARM devices ------------------------------------------------------------

bool NorvaFirmwareActions::NothingToWrite()
{
    qDebug() << "Firmware: the" << m_device.familyName << "lists no firmware to write";
    return true;
}

// Takes two passes. Outside boot mode it writes the unique ID, resets the device and returns
// false; when the record is run again with bootMode set, it writes the image and finishes. The
// Tendril and FlintLink actions also hand over to it.
bool NorvaFirmwareActions::DoArmDeviceUpgradeAction()
{
    if (m_device.versions.isEmpty())
        return NothingToWrite();
    const FirmwareVersion& firmware = m_device.versions[0];
    m_device.SetStep(firmware.catalogId);
    if (m_device.bootMode) {
        FirmwareImage image;
        if (!LoadImage(image, firmware.fileName, 0x3000, 0x20000, 0))
            return Fail(FileText(QStringLiteral("Failed to find firmware "), firmware.fileName));
        if (!WriteImage(image, true, [](TrellisProgrammer& p) { return p.WriteFirmwareToArmDevice(); }))
            return Fail(FileText(QStringLiteral("Failed to write firmware "), firmware.fileName,
                                 QStringLiteral("to device")));
        m_device.FinishUpgrade(false);
        return true;
    }
    if (!m_device.WriteUniqueId())
        return Fail(QStringLiteral("Failed to write unique ID to \"%1\"").arg(m_device.familyName));
    m_trellis->ResetModule(0);
    return false;
}

// ---- PSoC devices -----------------------------------------------------------

bool NorvaFirmwareActions::DoPSoCDeviceUpgradeAction()
{
    // Takes up to three passes. The first resets the device, the second writes the image in boot
    // mode, and a third, back outside boot mode, updates the Bluetooth module if the registry asks
    // for it. Unlike the ARM action, it writes the unique ID on each of them.
    if (m_device.versions.isEmpty())
        return NothingToWrite();
    const FirmwareVersion& firmware = m_device.versions[0];
    m_device.SetStep(firmware.catalogId);
    if (!m_device.WriteUniqueId())
        return Fail(QStringLiteral("Failed to write unique ID to \"%1\"").arg(m_device.familyName));
    NorvaFirmware* registry = m_device.GetRegistry();
    // Both flags are read afresh on each pass, and without a registry both are false, so the
    // module step is left out.
    const bool moduleFirmware = registry && registry->GetUpdateModuleFirmware();
    const bool moduleSettings = registry && registry->GetUpdateModuleSettings();
    if (m_device.bootMode) {
        FirmwareImage image;
        if (!LoadImage(image, firmware.fileName, 0x6000, 0x20000, 0))
            return Fail(FileText(QStringLiteral("Failed to find firmware "), firmware.fileName));
        if (!WriteImage(image, true, [](TrellisProgrammer& p) { return p.WriteFirmwareToPsocDevice(); }))
            return Fail(FileText(QStringLiteral("Failed to write firmware "), firmware.fileName,
                                 QStringLiteral("to device")));
        if (moduleFirmware || moduleSettings) {
            // The flag lives in the record so that the next pass outside boot mode goes to the
            // module step. Without it that pass would look like the first one and reset the device
            // again.
            m_device.moduleStepPending = true;
            return false;
        }
        m_device.FinishUpgrade(false);
        return true;
    }
    if (m_device.moduleStepPending) {
        // Cleared before the work starts, so a failed module step is not entered again on a later
        // pass.
        m_device.moduleStepPending = false;
        if (moduleFirmware) {
            m_device.SetStep(24);
            // FinishUpgrade takes a failure flag, hence the negation of the success result. Fail
            // is not needed, as the update method has already logged the cause. When firmware and
            // settings are both asked for, the firmware branch is the one taken.
            m_device.FinishUpgrade(
                !UpdateBluetoothModuleFirmware(QStringLiteral("FlintLinkAirBluetooth.dfu")));
        } else if (moduleSettings) {
            m_device.FinishUpgrade(!UpdateBluetoothModuleSettings(QStringLiteral("FlintLink Air %05d")));
        } else {
            // Reached when the registry's flags were switched off between the two passes. The main
            // image is already written by then, so the record ends well.
            m_device.FinishUpgrade(false);
        }
        return true;
    }
    m_trellis->ResetModule(0);
    return false;
}

bool NorvaFirmwareActions::DoFlintLinkUpgradeAction()
{
    // One interface id covers two kinds of hardware, told apart by the catalog id of the first
    // component: 11 goes the ARM way and 25 the PSoC way. An empty list gives 0 and so ends as a
    // failure, not in NothingToWrite.
    const int kind = m_device.versions.isEmpty() ? 0 : m_device.versions[0].catalogId;
    if (kind == 11)
        return DoArmDeviceUpgradeAction();
    if (kind == 25)
        return DoPSoCDeviceUpgradeAction();
    return Fail(QStringLiteral("Failed due to invalid FlintLink type"));
}

// ---- Quartz and Shale ---------------------------------------------------------

bool NorvaFirmwareActions::DoQuartzUpgradeAction()
{
    // Done in one pass, without a restart. It builds its own programmer instead of calling
    // WriteImage because the programmer needs a Quartz driver next to the Trellis one, both over
    // the same USB driver.
    if (m_device.versions.isEmpty())
        return Fail(QStringLiteral("Failed to get Shale/Quartz firmware."));
    const FirmwareVersion& firmware = m_device.versions[0];
    m_device.SetStep(firmware.catalogId);
    m_device.ReportProgress(0);
    QuartzDriver quartz(false);
    quartz.SetUsbDriver(m_device.usbDriver);
    TrellisProgrammer programmer;
    Prepare(programmer);
    programmer.SetQuartzDriver(&quartz);
    bool written = false;
    FirmwareImage image;
    // The outcomes are kept in loaded and written instead of returning at once, so that the Quartz
    // driver is detached from the USB driver on the failing paths too.
    const bool loaded = LoadImage(image, firmware.fileName, 0, 0x200000, 0);
    if (loaded) {
        // The inner scope ends the progress relay as soon as the write is over, before the result
        // is judged.
        ScopedProgressRelay relay(programmer, m_device);
        programmer.SetFirmware(image);
        written = programmer.WriteFirmwareToQuartzConfigEeprom();
    }
    quartz.SetUsbDriver(nullptr);
    if (!loaded)
        return Fail(QStringLiteral("Failed to get Shale/Quartz firmware."));
    if (!written)
        return Fail(QStringLiteral("Failed to write Shale/Quartz firmware to config EEPROM."));
    m_device.ReportProgress(100);
    m_device.Environment().Sleep(1000);
    m_device.FinishUpgrade(false);
    return true;
}

// ---- Dynamo -----------------------------------------------------------------

bool NorvaFirmwareActions::DoDynamoUpgradeAction()
{
    // Done in one pass with a fixed file name. The component list is not consulted, so an empty
    // one does not stop it.
    FirmwareImage image;
    if (!LoadImage(image, QStringLiteral("Dynamo.s19"), 0, 0x30000, 0))
        return Fail(QStringLiteral("Failed to get Dynamo firmware."));
    // The write fills the first half of the bar and the device's own copying the second half.
    m_device.SetProgressRange(0, 50);
    m_device.SetStep(7);
    m_device.ReportProgress(0);
    {
        if (!WriteImage(image, true,
                        [](TrellisProgrammer& p) { return p.WriteFirmwareToDynamoConfigEeprom(); }))
            return Fail(QStringLiteral("Failed to write Dynamo firmware to config EEPROM."));
    }
    // The Dynamo copies its new firmware on its own; the progress paces it.
    m_device.SetProgressRange(50, 100);
    // Runs 25 times with half a second each, 12.5 seconds in all, reporting 0, 4, 8 and so on up
    // to 96. The device is not asked how far it is, so the length of the wait is fixed here.
    for (int i = 0; i <= 24; ++i) {
        m_device.ReportProgress(4 * i);
        m_device.Environment().Sleep(500);
    }
    m_device.FinishUpgrade(false);
    return true;
}

// ---- JAM programs -------------------------------------------------------------

bool NorvaFirmwareActions::PlayJam(const QString& fileName, int from, int middle, int to,
                                   const QString& programFailure, const QString& verifyFailure)
{
    // Returns true on success, unlike the actions. On failure it has already called Fail, so a
    // caller must return true straight away and not end the record a second time.
    const std::string path = m_device.FirmwarePath(fileName).toStdString();
    ActionJamDelays delays(m_device.Environment());
    // Each run gets a fresh player, so the verify run inherits no state from the program run. The
    // delays object is declared outside because the player holds a pointer to it for the whole
    // run.
    const auto run = [&](const char* action, int rangeFrom, int rangeTo) {
        CJam player;
        player.SetDriver(m_trellis);
        player.SetDelays(&delays);
        player.SetPauses(&delays);
        player.SetExpectedScans(kJamExpectedScans);
        player.SetScanCount(0);
        m_device.SetProgressRange(rangeFrom, rangeTo);
        player.SetProgressReport([this](int percent) { m_device.ReportProgress(percent); });
        // The strings own the text and argv merely points into them. The vector is complete before
        // the first pointer is taken, because growing it could move the strings. The player wants
        // writable char pointers, hence &arg[0] instead of c_str().
        std::vector<std::string> args{"jam", action, path};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        // A zero exit code is not enough by itself: the player must also report that it is still
        // ok.
        return player.JAMmain(int(argv.size()), argv.data()) == 0 && player.IsOk();
    };
    if (!run("-aPROGRAM", from, middle)) {
        Fail(programFailure);
        return false;
    }
    // Verification is reached after a successful program run and plays the same file again. With
    // the Roamer's 0, 40 and 80, programming is shown over 0 to 40 and verification over 40 to 80.
    if (!run("-aVERIFY", middle, to)) {
        Fail(verifyFailure);
        return false;
    }
    return true;
}

// ---- Tendril ------------------------------------------------------------------

bool NorvaFirmwareActions::DoTendrilUpgradeAction()
{
    // A device at version 2.0 or later, or one in boot mode, is handled as an ARM device. Older
    // ones are served below in a single pass: programmable logic first if component 1 needs it,
    // then the firmware if component 0 does.
    if (!m_device.versions.isEmpty() &&
        (m_device.versions[0].IsCurrentAtLeast(QStringLiteral("2.0")) || m_device.bootMode))
        return DoArmDeviceUpgradeAction();
    if (m_device.Needs(1)) {
        m_device.SetStep(3);
        m_device.ReportProgress(0);
        FirmwareImage boot;
        if (!LoadImage(boot, QStringLiteral("mfgprog.hex"), 0, 0x30000, 0))
            return Fail(QStringLiteral("Failed to find mfgprog firmware."));
        if (!WriteImage(boot, false,
                        [](TrellisProgrammer& p) { return p.WriteFirmwareToUsbControllerRam(); }))
            return Fail(QStringLiteral("Failed to write mfgprog firmware to device."));
        int major = 0;
        int minor = 0;
        uchar mode = 0;
        // The JAM program is played through the firmware just loaded into RAM, so its start is
        // confirmed first. Mode 'M' is taken as the sign that it is running; a failed read counts
        // as not running.
        if (!m_trellis->ReadInterfaceInfo(&major, &minor, &mode, 1) || mode != 'M')
            return Fail(QStringLiteral("Failed to run Tendril boot firmware."));
        // PlayJam has already logged the failure and ended the record, so no Fail follows.
        if (!PlayJam(QStringLiteral("usb.jam"), 0, 50, 100, QStringLiteral("Failed to program CPLD."),
                     QStringLiteral("Failed to verify CPLD.")))
            return true;
    }
    if (m_device.Needs(0)) {
        // This goes to the controller's RAM by the same call as mfgprog, so it has to wait until
        // the JAM runs are over.
        FirmwareImage image;
        if (!LoadImage(image, QStringLiteral("Tendril.hex"), 0, 0x30000, 0))
            return Fail(QStringLiteral("Failed to find new Tendril firmware."));
        if (!WriteImage(image, false,
                        [](TrellisProgrammer& p) { return p.WriteFirmwareToUsbControllerRam(); }))
            return Fail(QStringLiteral("Failed to write Tendril firmware to device."));
    }
    m_device.FinishUpgrade(false);
    return true;
}

// ---- Roamer -------------------------------------------------------------------

bool NorvaFirmwareActions::DoRoamerUpgradeAction()
{
    m_device.ReportProgress(0);
    // First pass: a Roamer that does not show the default product id is sent a boot command and
    // awaited. Once it shows that id, or when there is no USB driver to ask, the work below is
    // done.
    if (m_device.usbDriver && m_device.usbDriver->GetProductId() != kRoamerDefaultIdentity) {
        m_trellis->SendBootCommand(101);
        return false;
    }
    FirmwareImage boot;
    if (!LoadImage(boot, QStringLiteral("RoamerBoot.hex"), 0, 0x30000, 0))
        return Fail(QStringLiteral("Failed to find Roamer boot programming firmware."));
    {
        if (!WriteImage(boot, false,
                        [](TrellisProgrammer& p) { return p.WriteFirmwareToUsbControllerRam(); }))
            return Fail(QStringLiteral("Failed to write Roamer boot programming firmware to device."));
    }
    bool cpldProgrammed = false;
    if (m_device.versions.size() >= 2) {
        uchar versionByte = 0;
        int received = 0;
        // The byte falls as the version rises: 167 gives a minor number of 167 - 167 = 0 and 165
        // gives 2, both under major 1. A failed read or a value outside 165 to 170 leaves the
        // current version as the record had it.
        if (m_trellis->ReadLoaderMemory(0x3FFF, &versionByte, 1, &received) && received == 1 &&
            versionByte >= 165 && versionByte <= 170)
            m_device.versions[1].SetCurrent(1, 167 - versionByte, 0, 0);
        const FirmwareVersion& firmware = m_device.versions[0];
        // The logic is programmed when the catalog's main firmware is later than 1.19 and a newer
        // logic version exists; 1.20 qualifies and 1.19 does not. A forced upgrade skips both
        // conditions, though not the need for two listed components.
        if (((firmware.catalog[0] > 1 || firmware.catalog[1] > 19) &&
             m_device.versions[1].IsNewerAvailable()) ||
            m_device.forced) {
            m_device.SetProgressRange(0, 40);
            m_device.SetStep(6);
            m_device.ReportProgress(0);
            if (!PlayJam(QStringLiteral("linknlog.jam"), 0, 40, 80,
                         QStringLiteral("Failed to program Roamer CPLD."),
                         QStringLiteral("Failed to verify Roamer CPLD.")))
                return true;
            cpldProgrammed = true;
        }
    }
    if (m_device.Needs(0)) {
        // After the logic was programmed the bar already stands at 80, so the firmware gets 80 to
        // 100; otherwise it has the whole bar.
        m_device.SetProgressRange(cpldProgrammed ? 80 : 0, 100);
        m_device.SetStep(4);
        m_device.ReportProgress(0);
        FirmwareImage image;
        if (!LoadImage(image, QStringLiteral("Roamer.hex"), 0, 0x30000, 0))
            return Fail(QStringLiteral("Failed to find Roamer firmware."));
        if (!WriteImage(image, true, [](TrellisProgrammer& p) { return p.WriteFirmwareToRoamerFlash(); }))
            return Fail(QStringLiteral("Failed to write Roamer firmware to device."));
    }
    m_device.FinishUpgrade(false);
    // Sent after the final status is raised and without a check of its result, so losing the
    // device at this point does not change the outcome.
    m_trellis->SendBootCommand(84);
    return true;
}

// ---- Pelica ---------------------------------------------------------------------

bool NorvaFirmwareActions::RestartPelica(quint8 a, quint8 b, quint8 c, quint8 d)
{
    // The four bytes select the kind of restart. This class uses 1,1,3,0 to enter the boot loader,
    // 1,0,0,0 after the flash writes and 1,0,1,0 after the datasheets.
    const uchar bytes[4] = {a, b, c, d};
    return m_trellis->SendPeripheralCommand(0x100, 0, bytes, 4);
}

// True means that the record has been ended as failed and the caller must return true. It is asked
// between stages, so a write in progress is completed before a cancel takes effect.
bool NorvaFirmwareActions::PelicaCancelled()
{
    if (!m_device.cancelRequested)
        return false;
    m_device.FinishUpgrade(true);
    return true;
}

// Takes three passes, told apart by the loader flags and the unique ID. No loader and no ID is the
// start, a loader flag means the components are to be written, and no loader with an ID means the
// device is back for its datasheets.
bool NorvaFirmwareActions::DoPelicaUpgradeAction()
{
    const NorvaFirmwareEnvironment& environment = m_device.Environment();
    const bool loader = m_device.bootMode || m_device.extendedBootMode;
    if (!loader && m_device.uniqueId == 0) {
        // First pass: into the boot loader, to be recognised by the id.
        m_device.SetProgressRange(0, 100);
        m_device.stepId = 0;
        m_device.stepName.clear();
        m_device.ReportProgress(0);
        if (!m_device.WriteUniqueId())
            return Fail(QStringLiteral("Failed to write unique ID to \"%1\"").arg(m_device.familyName));
        RestartPelica(1, 1, 3, 0);
        return false;
    }
    if (loader) {
        // The extended loader is put into RAM just from the plain boot mode; in extendedBootMode
        // it is expected to be running already. Both ways meet at the version query below, which
        // proves it.
        if (m_device.bootMode) {
            FirmwareImage boot;
            if (!LoadImage(boot, QStringLiteral("pelicabootx.srec"), 0x20000000, 0x20000, 0))
                return Fail(QStringLiteral("Failed to find Pelica extended bootloader firmware."));
            if (!WriteImage(boot, false, [](TrellisProgrammer& p) { return p.WriteFirmwareToPelicaRam(); }))
                return Fail(QStringLiteral("Failed to write Pelica extended bootloader firmware to device."));
        }
        environment.Sleep(1000);
        if (PelicaCancelled())
            return true;
        int major = 0;
        int minor = 0;
        uchar mode = 0;
        if (!m_trellis->ReadInterfaceInfo(&major, &minor, &mode, 1))
            return Fail(QStringLiteral("Failed to get extended boot loader firmware version."));
        // The component writes below rely on the extended loader, so another mode ends the upgrade
        // before any of them begins.
        if (mode != 'X')
            return Fail(QStringLiteral("Extended boot loader is not running."));

        // The stages share one bar: power manager 0 to 5, FPGA 5 to 20, main firmware 20 to 90
        // and, after the restart, datasheets 90 to 100. A component that is up to date is skipped
        // and the bar jumps over its part.
        if (m_device.Needs(2)) {
            m_device.SetProgressRange(0, 5);
            m_device.SetStep(16);
            m_device.ReportProgress(0);
            FirmwareImage power;
            if (!LoadImage(power, QStringLiteral("pelicaMsp430.srec"), 0x8000, 0x6000, 0))
                return Fail(QStringLiteral("Failed to read MSP430 PwrMgr firmware file."));
            uchar reply[3] = {};
            bool asked = m_trellis->SendPeripheralCommand(0x108, 0, nullptr, 0);
            environment.Sleep(1000);
            // If the first command failed, the && chain sends nothing more and asked stays false.
            // The one-second wait lies between the mode change and the question about it.
            asked = asked && m_trellis->SendPeripheralCommand(0x101, 1, nullptr, 0) &&
                    m_trellis->ReadPeripheralReply(nullptr, reply, 3);
            if (!asked)
                return Fail(QStringLiteral("Failed to get the MSP430 version."));
            // The third byte of the reply gives the mode, and nothing is written to the MSP430
            // unless it is 'B'.
            if (reply[2] != 'B')
                return Fail(QStringLiteral("Pelica is not in MSP430 boot mode."));
            if (!WriteImage(power, true,
                            [](TrellisProgrammer& p) { return p.WriteFirmwareToPelicaMsp430(); }))
                return Fail(QStringLiteral("Failed to write the Pelica MSP430 firmware."));
            m_trellis->SendPeripheralCommand(0x107, 0, nullptr, 0);
            environment.Sleep(1000);
            m_trellis->SendPeripheralCommand(0x101, 1, nullptr, 0);
            if (PelicaCancelled())
                return true;
        }
        if (m_device.Needs(1)) {
            m_device.SetProgressRange(5, 20);
            m_device.SetStep(15);
            m_device.ReportProgress(0);
            FirmwareImage fpga;
            // Loaded as plain binary, so no base address, size or fill value is given, unlike the
            // other Pelica images.
            if (!fpga.LoadBinary(m_device.FirmwarePath(QStringLiteral("pelicaFpga.rbf"))))
                return Fail(QStringLiteral("Failed to read FPGA Configuration file."));
            if (!WriteImage(fpga, true,
                            [](TrellisProgrammer& p) { return p.WriteFpgaConfigToPelicaFlash(); }))
                return Fail(QStringLiteral("Failed to write the Pelica FPGA config to flash."));
            if (PelicaCancelled())
                return true;
        }
        if (m_device.Needs(0)) {
            m_device.SetProgressRange(20, 90);
            m_device.SetStep(14);
            m_device.ReportProgress(0);
            FirmwareImage firmware;
            if (!LoadImage(firmware, QStringLiteral("pelica.srec"), 0x10000000, 0x800000, 0))
                return Fail(QStringLiteral("Failed to read the Pelica main firmware."));
            // Read back from RAM and from flash: a firmware that did not
            // land whole must not be reported written.
            if (!WriteImage(firmware, true,
                            [](TrellisProgrammer& p) { return p.WriteFirmwareToPelicaFlash(true); }))
                return Fail(QStringLiteral("Failed to write the Pelica main firmware to flash."));
            // The new firmware starts with an empty datasheet folder.
            if (m_device.versions.size() > 3)
                m_device.versions[3].SetCurrent(0, 0, 0, 0);
        }
        // A device first met in its loader has not been through the first pass and may still lack
        // an ID. Without one, its return to the application would be taken for a first pass, and
        // it would be sent back to the loader again.
        if (m_device.uniqueId == 0 && !m_device.WriteUniqueId())
            return Fail(QStringLiteral("Failed to write unique ID to \"%1\"").arg(m_device.familyName));
        if (PelicaCancelled())
            return true;
        // Progress only: the upgrade ends after the datasheet pass.
        m_device.SetProgressRange(90, 90);
        // The range starts and ends at 90, so even a report of 100 percent leaves the bar there
        // and does not make the upgrade look complete.
        m_device.ReportProgress(100);
        RestartPelica(1, 0, 0, 0);
        return false;
    }
    // Datasheet pass, back in the application.
    m_device.SetProgressRange(90, 100);
    m_device.SetStep(17);
    m_device.ReportProgress(0);
    // With the datasheets up to date this is skipped and the record still finishes normally.
    if (m_device.Needs(3)) {
        PelicaDatasheetTransfer transfer(m_device, *m_trellis);
        if (!transfer.WriteDatasheetsToPelica())
            return Fail(QStringLiteral("Failed to write datasheets to the Pelica."));
    }
    m_device.FinishUpgrade(false);
    // The final status is raised before this restart, so the disconnect that follows falls outside
    // the upgrade.
    RestartPelica(1, 0, 1, 0);
    return true;
}

// ---- Wireless sensors ---------------------------------------------------------

bool NorvaFirmwareActions::DoBleSensorUpgradeAction()
{
    // Without USB the sensor is written over its own radio link in one pass. With USB it takes
    // three: reset into boot mode, write the USB bridge firmware there, then write the sensor
    // through the bridge once outside boot mode. bootMode and bridgeDone together tell which is
    // due.
    if (m_device.versions.isEmpty())
        return Fail(QStringLiteral("Failed to find firmware \"\""));
    const FirmwareVersion& sensor = m_device.versions[0];
    if (m_device.bleDriver && !m_device.usbDriver) {
        m_device.SetStep(sensor.catalogId);
        FirmwareImage image;
        if (!LoadImage(image, sensor.fileName, 0, 0x20000, 0xFF))
            return Fail(FileText(QStringLiteral("Failed to find firmware "), sensor.fileName));
        // The module is written through the sensor's own driver.
        NorvaBLEDriver* bleDriver = m_device.bleDriver;
        if (!WriteImage(image, true, [bleDriver](TrellisProgrammer& p) {
                // Prepare has already attached the Trellis driver, so it is taken off before the
                // BLE driver is set.
                p.SetTrellisDriver(nullptr);
                p.SetBleDriver(bleDriver);
                return p.WriteFirmwareToBleModule();
            }))
            return Fail(FileText(QStringLiteral("Failed to write firmware "), sensor.fileName,
                                 QStringLiteral(" to device")));
        m_device.FinishUpgrade(false);
        return true;
    }
    const bool boot = m_device.bootMode;
    const bool bridge = m_device.bridgeDone;
    if (!boot && !bridge) {
        if (!m_device.WriteUniqueId())
            return Fail(QStringLiteral("Failed to write unique ID to \"%1\"").arg(m_device.familyName));
        m_trellis->ResetModule(0);
        return false;
    }
    if (boot && !bridge) {
        // Written here as well, because a device found in boot mode from the start has not passed
        // through the branch above.
        if (!m_device.WriteUniqueId())
            return Fail(QStringLiteral("Failed to write unique ID to \"%1\"").arg(m_device.familyName));
        if (m_device.versions.size() < 2)
            return Fail(QStringLiteral("No USBBridge firmware specified for this device"));
        const FirmwareVersion& usbBridge = m_device.versions[1];
        // The bridge firmware gets the first tenth of the bar and the sensor, in the next pass,
        // the rest.
        m_device.SetProgressRange(0, 10);
        m_device.SetStep(usbBridge.catalogId);
        FirmwareImage image;
        if (!LoadImage(image, usbBridge.fileName, 0x2000, 0x6000, 0))
            return Fail(FileText(QStringLiteral("Failed to find firmware "), usbBridge.fileName));
        if (!WriteImage(image, true, [](TrellisProgrammer& p) { return p.WriteFirmwareToUsbBridge(); }))
            return Fail(FileText(QStringLiteral("Failed to write firmware "), usbBridge.fileName,
                                 QStringLiteral("to device")));
        // Set after the write has succeeded and kept in the record. It is what tells the next
        // pass, outside boot mode, to write the sensor instead of resetting the device again.
        m_device.bridgeDone = true;
        return false;
    }
    if (bridge && !boot) {
        if (m_device.Needs(0)) {
            m_device.SetProgressRange(10, 100);
            m_device.SetStep(sensor.catalogId);
            FirmwareImage image;
            if (!LoadImage(image, sensor.fileName, 0, 0x20000, 0xFF))
                return Fail(FileText(QStringLiteral("Failed to find firmware "), sensor.fileName));
            const bool blank = m_device.interfaceId == 1029;
            if (!WriteImage(image, true, [blank](TrellisProgrammer& p) {
                    return p.WriteFirmwareToBleModuleViaBootloader(blank);
                }))
                return Fail(FileText(QStringLiteral("Failed to write firmware "), sensor.fileName,
                                     QStringLiteral(" to device")));
            if (NorvaFirmware* registry = m_device.GetRegistry())
                registry->SetPendingDisconnect(m_device.usbDriver);
        }
        // Cleared so that another upgrade of the same record begins with the reset stage.
        m_device.bridgeDone = false;
        m_device.FinishUpgrade(false);
        return true;
    }
    // What remains is a device still in boot mode after its bridge firmware was written, which
    // fits none of the stages.
    return Fail(QStringLiteral("Unexpected event while updating UsbBridge firmware"));
}

// ---- Bluetooth module -----------------------------------------------------------

bool NorvaFirmwareActions::UpdateBluetoothModuleFirmware(const QString& fileName)
{
    // A false result leaves the record open: the caller turns it into the final status. The
    // upgrader takes both its clock and its sleep from the environment, so its time-outs and its
    // waits follow the same source.
    qDebug("Updating Bluetooth module firmware...");
    const NorvaFirmwareEnvironment& environment = m_device.Environment();
    BluetoothUpgrader upgrader;
    upgrader.Init(m_trellis);
    upgrader.SetClock([&environment] { return environment.NowMs(); },
                      [&environment](int milliseconds) { environment.Sleep(milliseconds); });
    const QString path = m_device.FirmwarePath(fileName);
    if (!upgrader.OpenFile(path)) {
        qDebug("Could not open Bluetooth firmware file '%s'", path.toUtf8().constData());
        return false;
    }
    ActionProgressRelay relay(m_device);
    upgrader.Progress.AddHandler(MakeDelegate(&relay, &ActionProgressRelay::OnProgress));
    const bool upgraded = upgrader.DoUpgrade();
    // Removed before the result is looked at, so that no path leaves the event pointing at the
    // local relay.
    upgrader.Progress.RemoveHandler(MakeDelegate(&relay, &ActionProgressRelay::OnProgress));
    if (!upgraded) {
        qDebug("Could not upgrade Bluetooth firmware");
        return false;
    }
    return true;
}

bool NorvaFirmwareActions::UpdateBluetoothModuleSettings(const QString& nameFormat)
{
    qDebug("Updating Bluetooth module settings...");
    const NorvaFirmwareEnvironment& environment = m_device.Environment();
    BTModuleSettings settings(m_trellis);
    settings.SetSleepFunction([&environment](int milliseconds) { environment.Sleep(milliseconds); });
    if (!settings.LoadSettings()) {
        qDebug("Could not read bluetooth module settings");
        return false;
    }
    const quint8* address = settings.GetAddress();
    // The last two of the six address bytes form a number from 0 to 65535, which fits five digits.
    // Bytes 0x12 and 0x34 give 256 * 18 + 52 = 4660, and "FlintLink Air %05d" becomes "FlintLink
    // Air 04660".
    const int number = 256 * address[4] + address[5];
    // nameFormat is used as a printf format, so it must hold exactly one conversion for an int.
    settings.SetName(QString::asprintf(nameFormat.toUtf8().constData(), number));
    if (!settings.SaveSettings()) {
        qDebug("Could not save bluetooth module settings");
        return false;
    }
    // Read back for the log alone. The settings are saved by now, so a failed read still returns
    // true.
    if (settings.LoadSettings()) {
        qDebug("BT Name: '%s'", settings.GetName().toUtf8().constData());
        qDebug("BT Version: %d.%d.%d.%d", settings.GetVersion(0), settings.GetVersion(1),
               settings.GetVersion(2), settings.GetVersion(3));
        qDebug("BT MAC Addr: %02x:%02x:%02x:%02x:%02x:%02x", address[0], address[1], address[2], address[3],
               address[4], address[5]);
    } else {
        qDebug("FAILED to get BT info %s", settings.GetName().toUtf8().constData());
    }
    return true;
}
