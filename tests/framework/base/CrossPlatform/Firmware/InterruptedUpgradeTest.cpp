// Upgrades cut short, family by family: a failed write or an unplug in the
// middle ends the record failed (never done), leaves the device where its
// family can start again, and the next plug-in carries the upgrade through.
#include "Firmware/FirmwareCatalog.h"
#include "Firmware/NorvaFirmware.h"
#include "Firmware/NorvaFirmwareDevice.h"
#include "emulators/FirmwareDeviceEmulator.h"
#include "emulators/QuartzEmulator.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/MessageCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>
#include "support/FirmwareImageText.h"

namespace {

// Byte i is i * seed + 1, cut to eight bits: seed 3 gives 1, 4, 7 and so on. Different seeds keep
// the images apart, so one written in place of another would show.
QByteArray InterruptPattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * seed + 1);
    return bytes;
}

// The rows of a .cyacd file from row 96 on.
QByteArray InterruptCyacd(const QByteArray& bytes)
{
    QByteArray text = "1E0A11930100\n";
    // Each row holds 288 bytes behind a five-byte head: a zero, the row number and the size, both
    // high byte first. The size is always given as 288, so the image has to be a multiple of that,
    // as the 3 * 288 bytes used below are.
    for (int at = 0, row = 96; at < bytes.size(); at += 288, ++row) {
        // The explicit length is needed, because a zero byte taken as a C string would give an
        // empty array.
        QByteArray raw("\0", 1);
        raw.append(char(row >> 8));
        raw.append(char(row & 0xFF));
        raw.append(char(288 >> 8));
        raw.append(char(288 & 0xFF));
        raw.append(bytes.mid(at, 288));
        int sum = 0;
        for (char c : raw)
            sum += uchar(c);
        // The last byte brings the sum of the row to 0 modulo 256. A sum of 0x1F0 needs 0x10; a
        // sum of 0x200 gives 0x100, which the outer mask turns into 0.
        raw.append(char((0x100 - (sum & 0xFF)) & 0xFF));
        text += ":" + raw.toHex().toUpper() + "\n";
    }
    return text;
}

// Stands in for the user: it accepts each upgrade it is asked about and keeps all status reports.
// The hook runs inside a report, while the upgrade is still under way, which is how a test can
// pull the plug in the middle of a write.
class InterruptListener : public ZEventHandlerHost
{
public:
    void OnRequest(IFirmwareRegistry&, NorvaFirmwareUpgradeRequestEventArgs& args)
    {
        ++requests;
        args.accepted = true;
    }
    void OnStatus(IFirmwareRegistry&, NorvaFirmwareUpgradeStatusEventArgs& args)
    {
        // The report is stored before the hook runs, so it is kept whatever the hook does to the
        // device.
        statuses.push_back(args);
        // Final reports and those with a negative progress do not reach the hook.
        if (hook && !args.done && args.progress >= 0)
            hook(args);
    }
    // Collects the reports marked done. Each run must produce exactly one, failed or not.
    std::vector<NorvaFirmwareUpgradeStatusEventArgs> Finals() const
    {
        std::vector<NorvaFirmwareUpgradeStatusEventArgs> finals;
        for (const auto& status : statuses)
            if (status.done)
                finals.push_back(status);
        return finals;
    }

    int requests = 0;
    std::vector<NorvaFirmwareUpgradeStatusEventArgs> statuses;
    std::function<void(const NorvaFirmwareUpgradeStatusEventArgs&)> hook;
};

using FirmwareRestart = FirmwareDeviceEmulator::Restart;

// One family's device and files, how it comes back from the restarts it is
// told to make, and where its new firmware shows.
struct InterruptedFamily
{
    const char* name;
    int productId;
    int major;
    int minor;
    // The mode the device starts in: 'F' or 'G' for the application here, while 'B' is the loader.
    char mode;
    QByteArray catalog;                                // versions.txt
    std::vector<std::pair<QString, QByteArray>> files; // firmware folder
    // Runs on the new device before it is added to the registry; may be empty.
    std::function<void(FirmwareDeviceEmulator&)> prepare;
    // Called for each restart the device was told to make, between two checks. It sets the
    // version, mode or identity the device shows on its return.
    std::function<void(FirmwareDeviceEmulator&, const FirmwareRestart&)> comeBack;
    // Compares the emulated memory with the image, so a record that merely claims success does not
    // pass.
    std::function<bool(FirmwareDeviceEmulator&)> written;
};

// Where the upgrade is cut: in the check of that number (0 the first), a
// fault the device is given (and later taken back), or an unplug at the
// first report of the step from the progress on.
struct InterruptFault
{
    const char* name;
    int check;
    // Called with true just before the chosen check and with false before the device is plugged in
    // again; empty in the unplug cases.
    std::function<void(FirmwareDeviceEmulator&, bool on)> inject;
    // The step's id as the status reports give it. The unplug waits for that step to reach the
    // progress in unplugFrom.
    int unplugAtStep; // -1: no unplug
    int unplugFrom;
    char leftMode;   // the mode the device is left in
    char replugMode; // what it runs when plugged in again (0: the same)
    int code;        // the programmer's error (0: the action fails before writing)
};

// The sub-command (-1: request 0xA0 OUT) fails once after `skip` successes.
std::function<void(FirmwareDeviceEmulator&, bool)> FailingSub(int sub, int skip)
{
    // Switching it off sets the number of failures to 0. As an example, FailingSub(0x05, 1) lets
    // the first page write through and fails the second.
    return [sub, skip](FirmwareDeviceEmulator& device, bool on) {
        device.Memory().FailSub(sub, on ? 1 : 0, skip);
    };
}

class InterruptedUpgradeTest : public ::testing::Test
{
protected:
    // Opening a file for writing does not create its folder, so "fw" has to exist before the first
    // Write().
    InterruptedUpgradeTest() { QDir(m_folder.path()).mkpath(QStringLiteral("fw")); }
    ~InterruptedUpgradeTest() override
    {
        // The registry goes first, while the clock and the listener it refers to are still alive.
        // The catalog is shared by the process, so it is put back for the next test.
        m_registry.reset();
        FirmwareCatalog::ResetToDefaults();
    }

    // A failed ASSERT leaves just this helper; the test itself goes on with the failure recorded.
    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void MakeRegistry(int vendorId)
    {
        // The old registry is gone before the new one exists, so two never report to the listener
        // at once.
        m_registry.reset();
        NorvaFirmwareEnvironment environment;
        // Both folder paths must end in a separator.
        environment.firmwareDir = m_folder.filePath(QStringLiteral("fw")) + QLatin1Char('/');
        environment.datasheetDir = m_folder.path() + QLatin1Char('/');
        environment.languageAbbreviation = [] { return QStringLiteral("enu"); };
        // Sleeping moves the fake clock, the same one handed over as the registry's clock. Waits
        // therefore pass at once, yet still count as elapsed time.
        environment.sleep = [this](int milliseconds) { m_clock.AdvanceMs(milliseconds); };
        environment.clock = &m_clock;
        environment.makerVendorId = vendorId;
        m_registry = std::make_unique<NorvaFirmware>(environment);
        // The handlers are bound to the address of m_listener. Tests clear it by assigning a new
        // value, which leaves the handlers valid.
        m_registry->UpgradeRequested.AddHandler(MakeDelegate(&m_listener, &InterruptListener::OnRequest));
        m_registry->UpgradeStatus.AddHandler(MakeDelegate(&m_listener, &InterruptListener::OnStatus));
    }

    // Gives null unless there is exactly one record, so a duplicate fails the callers' checks just
    // as a missing one does.
    NorvaFirmwareDevice* Record() const
    {
        const auto records = m_registry->CopyDevices();
        return records.size() == 1 ? records.front() : nullptr;
    }

    // Checks until the record ends, carrying out each restart the device
    // is told to make; `beforeCheck` runs ahead of each check with its number.
    void RunChecks(FirmwareDeviceEmulator& device, const InterruptedFamily& family,
                   const std::function<void(int)>& beforeCheck = nullptr)
    {
        // The limit ends a device that keeps asking for restarts; the families here need far fewer
        // checks. Check 0 meets the device as it was plugged in, check 1 meets it after its first
        // restart.
        for (int check = 0; check < 8; ++check) {
            if (beforeCheck)
                beforeCheck(check);
            m_registry->CheckForUpgrades();
            NorvaFirmwareDevice* record = Record();
            // Any state other than waiting for the reconnect ends the loop, failed as well as
            // done; the caller looks at which it was.
            if (!record || record->state != NorvaFirmwareDevice::AwaitingReconnect)
                return;
            // The new version and mode must be in place before the device is added again, as a
            // real device would come back already changed.
            for (const FirmwareRestart& restart : device.TakeRestarts())
                family.comeBack(device, restart);
            // Removing and adding the same object plays the device dropping off the bus and coming
            // back.
            m_registry->RemoveDevice(&device.Device());
            m_registry->AddDevice(&device.Device());
        }
        ADD_FAILURE() << "the upgrade never ended";
    }

    QTemporaryDir m_folder;
    FakeMonotonicClock m_clock;
    InterruptListener m_listener;
    std::unique_ptr<NorvaFirmware> m_registry;
};

TEST_F(InterruptedUpgradeTest, EachFamilyCutShortEndsFailedAndTheNextPlugInCompletes)
{
    const QByteArray arm = InterruptPattern(600, 3);
    const QByteArray ram = InterruptPattern(2100, 5);
    const QByteArray psoc = InterruptPattern(3 * 288, 7);
    const QByteArray dynamo = InterruptPattern(9000, 9);
    const QByteArray roamer = InterruptPattern(5000, 11);
    const QByteArray pelica = InterruptPattern(9000, 13);
    // After its restart the device reports version 1.0 in mode 'B', so the next check finds the
    // loader in place of the application.
    const auto intoLoader = [](FirmwareDeviceEmulator& device, const FirmwareRestart&) {
        device.SetVersion(1, 0, 'B');
    };
    // A loader that reports the second generation's major.
    const auto intoSecondLoader = [](FirmwareDeviceEmulator& device, const FirmwareRestart&) {
        device.SetVersion(2, 0, 'B');
    };
    // Erased flash reads as 0xFF, so the memory starts out as if blank.
    const auto blankFlash = [](FirmwareDeviceEmulator& d) { d.Memory().FillExtFlash('\xFF'); };
    // Compares the 600 bytes except for 64 to 71, which are allowed to differ from the file. The
    // address 0x3000 is the one the hex files are built with.
    const auto armWritten = [arm](FirmwareDeviceEmulator& d) {
        const QByteArray flash = d.Memory().ReadExtFlash(0x3000, arm.size());
        return flash.left(64) == arm.left(64) && flash.mid(72) == arm.mid(72);
    };

    // The order matters: entry f here is paired with entry f of the fault table below.
    const std::vector<InterruptedFamily> families = {
        {"ARM interface", 11, 1, 0, 'F', "Skytether2.hex 1.5\n", {{"Skytether2.hex", FirmwareImageText::IntelHex(0x3000, arm)}},
         blankFlash, intoLoader, armWritten},
        {"Tendril 2", 2, 2, 0, 'F', "Tendril2.hex 2.5\n", {{"Tendril2.hex", FirmwareImageText::IntelHex(0x3000, arm)}}, blankFlash,
         intoSecondLoader, armWritten},
        {"Usb To Serial 2", 256, 2, 0, 'F', "Usb2Serial2.hex 2.5\n", {{"Usb2Serial2.hex", FirmwareImageText::IntelHex(0x3000, arm)}},
         blankFlash, intoSecondLoader, armWritten},
        {"Tendril 1", 2, 1, 12, 'F', "Tendril.hex 1.20\n", {{"Tendril.hex", FirmwareImageText::IntelHex(0, ram)}}, nullptr,
         intoLoader, [ram](FirmwareDeviceEmulator& d) { return d.Memory().ReadRam(0, ram.size()) == ram; }},
        {"PSoC interface", 13, 1, 0, 'F', "FlintLinkAir.cyacd 1.4\n", {{"FlintLinkAir.cyacd", InterruptCyacd(psoc)}},
         [](FirmwareDeviceEmulator& d) { d.EnablePsocLoader(1, 4); }, intoLoader,
         [psoc](FirmwareDeviceEmulator& d) { return d.ReadPsocRows(96) == psoc && d.GetMode() == 'F'; }},
        {"Dynamo", 5, 1, 0, 'F', "Dynamo.S19 2.0\n", {{"Dynamo.s19", FirmwareImageText::SRecords(0x18000, dynamo)}},
         nullptr, intoLoader,
         [dynamo](FirmwareDeviceEmulator& d) { return d.Memory().ReadStaging(0x18000, dynamo.size()) == dynamo; }},
        {"Roamer", 3, 1, 5, 'F', "Roamer.hex 1.20\n",
         {{"RoamerBoot.hex", FirmwareImageText::IntelHex(0, InterruptPattern(64, 2))}, {"Roamer.hex", FirmwareImageText::IntelHex(0, roamer)}},
         [](FirmwareDeviceEmulator& d) { d.Memory().SetEraseReads(2); },
         [](FirmwareDeviceEmulator& d, const FirmwareRestart& restart) {
             // Into its boot programming state, under the chip maker's identity.
             if (restart.value == 101) {
                 d.Device().SetVendorId(0x0547);
                 d.Device().SetProductId(0x2131);
             }
         },
         [roamer](FirmwareDeviceEmulator& d) { return d.Memory().ReadExtFlash(0, roamer.size()) == roamer; }},
        {"Pelica", 6, 1, 0, 'G', "pelica.srec 2.0\n",
         {{"pelicabootx.srec", FirmwareImageText::SRecords(0x20000000, InterruptPattern(64, 4))},
          {"pelica.srec", FirmwareImageText::SRecords(0x10000000, pelica)}},
         [](FirmwareDeviceEmulator& d) {
             // The two directories are made in advance on the device, since the upgrade also puts
             // datasheet files there.
             d.Device().DeviceFiles().AddDirectory(QStringLiteral("\\\\__flash"));
             d.Device().DeviceFiles().AddDirectory(QStringLiteral("\\\\__flash\\datasheets"));
         },
         [](FirmwareDeviceEmulator& d, const FirmwareRestart& restart) {
             // Into the boot loader, or back into the application.
             d.SetVersion(1, 0, restart.data.at(1) == 1 ? 'B' : 'G');
         },
         [pelica](FirmwareDeviceEmulator& d) {
             // The file places the image at 0x10000000, but it is looked for in RAM at 0x20040000.
             // The upgrade counts as written when the image is there, at least one copy command
             // was given, and the sensor datasheet arrived.
             return d.Memory().ReadRam(0x20040000, pelica.size()) == pelica &&
                    !d.Memory().GetCopyCommands().isEmpty() &&
                    !d.Device().DeviceFiles()
                         .GetContents(QStringLiteral("\\\\__flash\\datasheets\\sensors.sds"))
                         .isEmpty();
         }},
    };

    // Per family: a failed request, and an unplug, in the check that writes.
    const auto forgetsId = [](FirmwareDeviceEmulator& device, bool on) { device.SetForgetsUniqueId(on); };
    // Each family gets one failing request and one unplug. For example, {"unplugged between
    // pages", 1, nullptr, 20, 1, 'B', 0, 11} pulls the plug in the second check, once step 20
    // reports a progress of 1 or more, and expects the device in its loader with programmer error
    // 11. Check 0 is used where the fault strikes before the first restart.
    const std::vector<std::vector<InterruptFault>> faults = {
        {{"flash page write fails", 1, FailingSub(0x05, 1), -1, 0, 'B', 0, 11},
         {"unplugged between pages", 1, nullptr, 20, 1, 'B', 0, 11}},
        {{"sector erase fails", 1, FailingSub(0x06, 0), -1, 0, 'B', 0, 7},
         {"unplugged between pages", 1, nullptr, 8, 1, 'B', 0, 11}},
        {{"id write fails", 0, FailingSub(-1, 0), -1, 0, 'F', 0, 0},
         {"unplugged between pages", 1, nullptr, 9, 1, 'B', 0, 11}},
        {{"RAM write fails", 0, FailingSub(-1, 2), -1, 0, 'F', 0, 4},
         {"unplugged as the write starts", 0, nullptr, 0, 0, 'F', 0, 4}},
        {{"id not kept", 0, forgetsId, -1, 0, 'F', 0, 0}, {"unplugged between rows", 1, nullptr, 10, 1, 'B', 0, 11}},
        {{"staging write fails", 0, FailingSub(0x03, 2), -1, 0, 'F', 0, 11},
         {"unplugged between chunks", 0, nullptr, 7, 1, 'F', 0, 11}},
        {{"external flash write fails", 1, FailingSub(0x05, 0), -1, 0, 'F', 0, 11},
         {"unplugged while erasing", 1, nullptr, 4, 1, 'F', 0, 7}},
        {{"extended loader write fails", 1, FailingSub(-1, 0), -1, 0, 'B', 0, 11},
         {"unplugged as the main firmware starts", 1, nullptr, 14, 1, 'X', 'B', 14}},
    };
    // The loop indexes both tables with one number, so a missing row must stop the test here.
    ASSERT_EQ(families.size(), faults.size());
    // These files lie in the datasheet folder, beside "fw". The Pelica's check for sensors.sds on
    // the device depends on the first of them.
    Write(QStringLiteral("sensors.sds"), QByteArray(700, 's'));
    Write(QStringLiteral("ClassicSensors_enu.swr"), QByteArray(30, 'c'));
    Write(QStringLiteral("datasheet.lang"), QByteArray(20, 'l'));

    for (size_t f = 0; f < families.size(); ++f) {
        const InterruptedFamily& family = families[f];
        for (const InterruptFault& fault : faults[f]) {
            SCOPED_TRACE(testing::Message() << family.name << ": " << fault.name);
            // The catalog is read once, so without this reset the family's versions.txt would be
            // ignored after the first round.
            FirmwareCatalog::ResetToDefaults();
            Write(QStringLiteral("fw/versions.txt"), family.catalog);
            for (const auto& file : family.files)
                Write(QStringLiteral("fw/") + file.first, file.second);
            // Drops the reports and the hook of the round before.
            m_listener = InterruptListener();
            FirmwareDeviceEmulator device(family.productId, family.major, family.minor, family.mode);
            if (family.prepare)
                family.prepare(device);
            MakeRegistry(device.Device().GetVendorId());
            ASSERT_TRUE(m_registry->AddDevice(&device.Device()));
            ASSERT_NE(Record(), nullptr);

            bool unplugged = false;
            // Captures the log of the cut run alone. It is held by pointer so that it can end
            // before the second run begins.
            auto log = std::make_unique<MessageCapture>();
            RunChecks(device, family, [&](int check) {
                if (check != fault.check)
                    return;
                if (fault.inject)
                    fault.inject(device, true);
                // The hook is set just ahead of the chosen check, so the same step in an earlier
                // check cannot trigger it. The flag keeps it from unplugging twice.
                if (fault.unplugAtStep >= 0)
                    m_listener.hook = [&](const NorvaFirmwareUpgradeStatusEventArgs& status) {
                        if (!unplugged && status.stepId == fault.unplugAtStep && status.progress >= fault.unplugFrom) {
                            unplugged = true;
                            device.Device().Unplug();
                        }
                    };
            });
            // The hook refers to locals of this round, so it must not outlive them.
            m_listener.hook = nullptr;
            // Works both ways: an unplug case must have reached its step, and a failing request
            // must not have unplugged anything.
            EXPECT_EQ(fault.unplugAtStep >= 0, unplugged) << "the fault was reached";
            // Code 0 means the action failed before any writing, so the programmer must log no
            // error. Otherwise exactly one error with the expected number is allowed.
            const QStringList errors = log->GetLines().filter(QStringLiteral("TrellisProgrammer error #"));
            if (fault.code == 0)
                EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char(' ')).toStdString();
            else
                EXPECT_EQ(errors, QStringList{QStringLiteral("TrellisProgrammer error #%1").arg(fault.code)});
            log.reset();
            auto finals = m_listener.Finals();
            // A single final report: the failure is neither announced twice nor lost.
            ASSERT_EQ(finals.size(), 1u);
            EXPECT_TRUE(finals[0].failed);
            ASSERT_NE(Record(), nullptr);
            EXPECT_EQ(Record()->state, NorvaFirmwareDevice::Failed);
            // The family can start again from this mode: either its loader waits or the old
            // firmware still runs.
            EXPECT_EQ(device.GetMode(), fault.leftMode);

            // Taken out (its record goes) and plugged in again.
            if (fault.inject)
                fault.inject(device, false);
            // Removing the device drops its failed record, so the next plug-in starts with a new
            // one.
            m_registry->RemoveDevice(&device.Device());
            EXPECT_TRUE(m_registry->CopyDevices().empty());
            device.Replug();
            // Needed where the cut leaves a state that does not survive the loss of power: the
            // Pelica stops in 'X' and comes back in 'B'.
            if (fault.replugMode)
                device.SetVersion(1, 0, fault.replugMode);
            // Throws away restarts left over from the cut run, which RunChecks would otherwise
            // carry out in the new one.
            device.TakeRestarts();
            // A new listener makes the count of final reports below speak for the second run
            // alone.
            m_listener = InterruptListener();
            ASSERT_TRUE(m_registry->AddDevice(&device.Device()));
            ASSERT_NE(Record(), nullptr);
            // No fault this time, so the upgrade has to go from the mode it was left in to the
            // end.
            RunChecks(device, family);
            finals = m_listener.Finals();
            ASSERT_EQ(finals.size(), 1u);
            EXPECT_FALSE(finals[0].failed);
            ASSERT_NE(Record(), nullptr);
            EXPECT_EQ(Record()->state, NorvaFirmwareDevice::Done);
            EXPECT_TRUE(family.written(device));
        }
    }
}

// The Quartz keeps no loader: a write cut short leaves its old firmware
// running, and the next plug-in writes it again from the start.
TEST_F(InterruptedUpgradeTest, QuartzCutShortEndsFailedAndTheNextPlugInCompletes)
{
    const QByteArray image = InterruptPattern(5000, 17);
    Write(QStringLiteral("fw/versions.txt"), "Quartz.hex 2.0\n");
    Write(QStringLiteral("fw/Quartz.hex"), FirmwareImageText::IntelHex(0, image));
    // One fault hits the transfer into RAM, the other the copy into the EEPROM that follows it, so
    // both halves of the write are covered.
    const struct
    {
        const char* name;
        std::function<void(QuartzEmulator&)> fault;
    } cases[] = {
        // Every attempt at one chunk of RAM.
        {"RAM write fails five times", [](QuartzEmulator& q) { q.FailRequests(0xA0, 5); }},
        {"copy into the EEPROM refused", [](QuartzEmulator& q) { q.FailRequests(0xA2, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareCatalog::ResetToDefaults();
        m_listener = InterruptListener();
        QuartzEmulator quartz;
        quartz.SetInterfaceInfo(1, 0, 'F');
        MakeRegistry(quartz.GetVendorId());
        ASSERT_TRUE(m_registry->AddDevice(&quartz));
        // The fault is set after the device is added, so it strikes the upgrade and not the
        // plug-in.
        c.fault(quartz);
        // One check is enough, as there is no loader to restart into first.
        m_registry->CheckForUpgrades();
        auto finals = m_listener.Finals();
        ASSERT_EQ(finals.size(), 1u);
        EXPECT_TRUE(finals[0].failed);
        ASSERT_NE(Record(), nullptr);
        EXPECT_EQ(Record()->state, NorvaFirmwareDevice::Failed);
        EXPECT_EQ(quartz.GetRestartCount(), 0) << "not restarted into a half-written firmware";

        // Clears failures that were not used up, so the second run meets a healthy device.
        quartz.FailRequests(0xA0, 0);
        quartz.FailRequests(0xA2, 0);
        m_registry->RemoveDevice(&quartz);
        m_listener = InterruptListener();
        ASSERT_TRUE(m_registry->AddDevice(&quartz));
        m_registry->CheckForUpgrades();
        finals = m_listener.Finals();
        ASSERT_EQ(finals.size(), 1u);
        EXPECT_FALSE(finals[0].failed);
        // Compares the start of the EEPROM, over the image's length; what lies beyond is left
        // open.
        EXPECT_EQ(quartz.GetConfigEeprom().left(image.size()), image);
        // The count covers both runs, so the single restart belongs to the one that succeeded.
        EXPECT_EQ(quartz.GetRestartCount(), 1);
    }
}

} // namespace
