// The firmware registry's records and states, and the upgrade of devices
// that restart in the middle, on emulated devices and virtual time.
#include "Firmware/NorvaFirmware.h"
#include "Firmware/FirmwareCatalog.h"
#include "Firmware/NorvaFirmwareDevice.h"
#include "Firmware/PelicaDatasheetTransfer.h"
#include "Transports/TrellisDriver.h"
#include "emulators/FirmwareDeviceEmulator.h"
#include "emulators/QuartzEmulator.h"
#include "fakes/FakeKeyboardState.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/MessageCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include "support/FirmwareImageText.h"
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The interface id that the fixture's main emulator is built with; records and requests report it
// back as interfaceId, and its family name is "Skytether2".
constexpr int kSkytether2 = 11;

// Stands in for the application: answers each question and keeps every
// report; a hook runs inside each raise.
class RegistryListener : public ZEventHandlerHost
{
public:
    // The copy is kept before the hook and the answer, so requests holds the arguments as they
    // were raised. accepted is set last, so a hook that sets it is overruled by accept.
    void OnRequest(IFirmwareRegistry&, NorvaFirmwareUpgradeRequestEventArgs& args)
    {
        requests.push_back(args);
        if (onRequest)
            onRequest(args);
        args.accepted = accept;
    }
    // A progress of -1 marks a report that the registry is waiting for a device to come back. The
    // answer goes into the caller's arguments after the copy is kept, so statuses shows cancel as
    // it was raised.
    void OnStatus(IFirmwareRegistry&, NorvaFirmwareUpgradeStatusEventArgs& args)
    {
        statuses.push_back(args);
        if (args.progress == -1 && cancelWaiting)
            args.cancel = true;
    }
    // Searches from the newest report backwards for one with done set, or gives null. The pointer
    // leads into statuses, so a further report or a clear makes it invalid; tests that run another
    // check fetch it again.
    const NorvaFirmwareUpgradeStatusEventArgs* Final() const
    {
        for (auto it = statuses.rbegin(); it != statuses.rend(); ++it) {
            if (it->done)
                return &*it;
        }
        return nullptr;
    }

    bool accept = true;
    bool cancelWaiting = false;
    // Runs while the registry is still inside its raise, which lets a test call back into the
    // registry as a dialog's event loop would.
    std::function<void(NorvaFirmwareUpgradeRequestEventArgs&)> onRequest;
    std::vector<NorvaFirmwareUpgradeRequestEventArgs> requests;
    std::vector<NorvaFirmwareUpgradeStatusEventArgs> statuses;
};

// Gives each test a temporary firmware folder, one device with version 1.2 where the folder offers
// 1.5, and a registry built on demand over a fake clock and keyboard.
class NorvaFirmwareTest : public ::testing::Test
{
protected:
    NorvaFirmwareTest()
    {
        FirmwareCatalog::ResetToDefaults();
        QDir(m_folder.path()).mkpath(QStringLiteral("fw"));
        QDir(m_folder.path()).mkpath(QStringLiteral("sheets"));
        // One line for each file with the version it holds. The emulated device starts at 1.2,
        // below the 1.5 named here, so an upgrade is due unless a test changes either side.
        WriteFile(QStringLiteral("fw/versions.txt"), "Skytether2.hex 1.5\nQuartz.hex 2.0\n");
        // Byte i holds i * 3 + 1, cut to eight bits: 1, 4, 7, and at i = 85 the sum 256 becomes 0.
        // The pattern repeats only after 256 bytes, so a chunk that is shifted, swapped or left
        // out shows up in the comparison.
        m_image = QByteArray(300, '\0');
        for (int i = 0; i < m_image.size(); ++i)
            m_image[i] = char(i * 3 + 1);
        WriteFile(QStringLiteral("fw/Skytether2.hex"), FirmwareImageText::IntelHexExtended(0x3000, m_image));
    }
    // The registry goes first, while the device, clock and listener it was given still exist. The
    // catalog is static state, so it is put back for whichever test runs next.
    ~NorvaFirmwareTest() override
    {
        m_registry.reset();
        FirmwareCatalog::ResetToDefaults();
    }

    // The name is relative to the temporary folder, whose subfolders must exist already. An
    // existing file is replaced. The assertion leaves only this function: a failed open is
    // recorded, but the caller carries on.
    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Builds a new registry on each call and drops the one before, so references and records from
    // an earlier call are dead afterwards. The handlers are attached before any device is added,
    // because a record's first state, New or Idle, depends on whether somebody listens for
    // requests.
    NorvaFirmware& Registry(bool askUser = true)
    {
        NorvaFirmwareEnvironment environment;
        environment.firmwareDir = m_folder.filePath(QStringLiteral("fw")) + QLatin1Char('/');
        environment.datasheetDir = m_folder.filePath(QStringLiteral("sheets")) + QLatin1Char('/');
        environment.languageAbbreviation = [this] { return m_language; };
        // Waiting moves the fake clock instead of the real one, so timeouts see the time pass
        // while the test does not. The sum lets a test check that a wait took place.
        environment.sleep = [this](int milliseconds) {
            m_clock.AdvanceMs(milliseconds);
            m_sleptMs += milliseconds;
        };
        environment.clock = &m_clock;
        environment.keyboard = &m_keyboard;
        // Read from the emulator instead of written out, so that the registry and the emulated
        // device cannot disagree about the vendor.
        environment.makerVendorId = m_device.Device().GetVendorId();
        m_registry = std::make_unique<NorvaFirmware>(environment);
        if (askUser)
            m_registry->UpgradeRequested.AddHandler(MakeDelegate(&m_listener, &RegistryListener::OnRequest));
        m_registry->UpgradeStatus.AddHandler(MakeDelegate(&m_listener, &RegistryListener::OnStatus));
        return *m_registry;
    }

    // The image in the device's flash (its header's size and checksum words
    // are the device's own).
    void ExpectWritten(FirmwareDeviceEmulator& device) const
    {
        // Reads 300 bytes from 0x3000, where the image file places them, and compares bytes 0 to
        // 63 and 72 to 299. The eight bytes between are the size and checksum words, which differ
        // from the file.
        const QByteArray flash = device.Memory().ReadExtFlash(0x3000, m_image.size());
        EXPECT_EQ(flash.left(64), m_image.left(64));
        EXPECT_EQ(flash.mid(72), m_image.mid(72));
    }

    // Null unless there is exactly one record, so a check against null also catches a device that
    // was added twice. The record belongs to the registry and can vanish in a check or a removal,
    // so tests ask again after each step.
    NorvaFirmwareDevice* OnlyRecord() const
    {
        const auto records = m_registry->CopyDevices();
        return records.size() == 1 ? records.front() : nullptr;
    }

    // The device restarts as told and comes back in the mode.
    void ComeBack(char mode)
    {
        // The mode has to change between the two calls: the registry reads it while adding the
        // device, and that decides whether the waiting record finds its device in the loader.
        m_registry->RemoveDevice(&m_device.Device());
        m_device.SetVersion(1, 2, mode);
        m_registry->AddDevice(&m_device.Device());
    }

    QTemporaryDir m_folder;
    // Stands still unless a test or the environment's sleep advances it, so a timeout is reached
    // exactly when a test wants it.
    FakeMonotonicClock m_clock;
    FakeKeyboardState m_keyboard;
    QString m_language = QStringLiteral("enu");
    qint64 m_sleptMs = 0;
    FirmwareDeviceEmulator m_device{kSkytether2, 1, 2, 'F'};
    QByteArray m_image;
    RegistryListener m_listener;
    // Declared last and so destroyed first, before the members that it points to.
    std::unique_ptr<NorvaFirmware> m_registry;
};

// An id without a name of its own falls back to "Interface 0x" and at least four lowercase hex
// digits, padded with zeros: 255 becomes 0x00ff.
TEST(NorvaFirmwareNames, FamilyNamesByInterfaceId)
{
    const struct
    {
        int id;
        const char* name;
    } cases[] = {{2, "Tendril"},
                 {6, "Roamer Pelica"},
                 {12, "Quartz"},
                 {256, "Usb To Serial"},
                 {1029, "Roller Kit"},
                 {255, "Interface 0x00ff"},
                 {0x2131, "Interface 0x2131"}};
    for (const auto& c : cases)
        EXPECT_EQ(NorvaFirmwareDevice::FamilyName(c.id), QString::fromLatin1(c.name)) << c.id;
}

TEST(NorvaFirmwareNames, NameKeyIgnoresDashesAndNeedsSevenCharacters)
{
    EXPECT_EQ(NorvaFirmware::NameKey(QStringLiteral("GDX-TMP")),
              NorvaFirmware::NameKey(QStringLiteral("GDXTMP-")));
    EXPECT_EQ(NorvaFirmware::NameKey(QStringLiteral("ABCDEF")), 0u);
    // The key is the number at the end of the name plus 65536 times the sum of the character
    // codes, with the dashes left out of the sum. For GDXTMP123456 the codes add up to 777, so the
    // key is 123456 + 50921472 = 51044928.
    quint32 sum = 0;
    for (QChar c : QStringLiteral("GDXTMP123456"))
        sum += c.unicode();
    EXPECT_EQ(NorvaFirmware::NameKey(QStringLiteral("GDX-TMP-123456")), 123456u + 65536u * sum);
}

// Another thread would change records under the GUI thread's feet: each
// such call is refused and logged, in every build, and the registry stays
// as it was.
TEST_F(NorvaFirmwareTest, CallsFromAnotherThreadAreRefusedAndLogged)
{
    NorvaFirmware& registry = Registry();
    ASSERT_TRUE(registry.AddDevice(&m_device.Device()));
    ASSERT_NE(OnlyRecord(), nullptr);
    // Capturing starts after the permitted AddDevice, so the log covers the calls of the other
    // thread and what follows.
    MessageCapture log;
    // Both results start as true, so the false expected below can only come from the refused
    // calls.
    bool added = true;
    bool inUpgrade = true;
    std::thread other([&] {
        added = registry.AddDevice(&m_device.Device());
        registry.RemoveDevice(&m_device.Device());
        registry.CheckForUpgrades();
        registry.MarkDeviceByName(QStringLiteral("WMO 204-117>A"));
        inUpgrade = registry.IsDeviceInUpgrade(&m_device.Device());
    });
    // Joining before the first look at the results means that the captured variables and the
    // registry are never read while the other thread still runs.
    other.join();
    EXPECT_FALSE(added);
    EXPECT_FALSE(inUpgrade);
    ASSERT_NE(OnlyRecord(), nullptr) << "neither added twice nor removed";
    EXPECT_EQ(OnlyRecord()->state, NorvaFirmwareDevice::New);
    EXPECT_TRUE(m_listener.requests.empty()) << "no check ran";
    EXPECT_TRUE(m_listener.statuses.empty());
    // The whole filtered list is compared, so a missing line, a second line for one call or
    // another order fails as well.
    EXPECT_EQ(
        log.GetLines().filter(QStringLiteral("called off the GUI thread: refused")),
        QStringList({QStringLiteral("NorvaFirmware::AddDevice called off the GUI thread: refused"),
                     QStringLiteral("NorvaFirmware::RemoveDevice called off the GUI thread: refused"),
                     QStringLiteral("NorvaFirmware::CheckForUpgrades called off the GUI thread: refused"),
                     QStringLiteral("NorvaFirmware::MarkDeviceByName called off the GUI thread: refused"),
                     QStringLiteral("NorvaFirmware::IsDeviceInUpgrade called off the GUI thread: refused")}));

    // On its own thread the same calls go through.
    registry.CheckForUpgrades();
    // The record was still New, so the check asks at once; the refusals above came from the thread
    // and not from the record's state.
    EXPECT_EQ(m_listener.requests.size(), 1u);
}

// Without a handler for the question a record starts as Idle instead of New. A check then reports
// the wait with -1 and leaves the record and the device alone.
TEST_F(NorvaFirmwareTest, WithNobodyAskingRecordsStayIdleAndOnlyTheWaitIsReported)
{
    NorvaFirmware& registry = Registry(false);
    ASSERT_TRUE(registry.AddDevice(&m_device.Device()));
    ASSERT_NE(OnlyRecord(), nullptr);
    EXPECT_EQ(OnlyRecord()->state, NorvaFirmwareDevice::Idle);
    EXPECT_EQ(OnlyRecord()->familyName, QStringLiteral("Skytether2"));
    ASSERT_EQ(OnlyRecord()->versions.size(), 1);
    EXPECT_EQ(OnlyRecord()->versions[0].catalogId, 20);

    registry.CheckForUpgrades();
    ASSERT_EQ(m_listener.statuses.size(), 1u);
    EXPECT_EQ(m_listener.statuses[0].progress, -1);
    EXPECT_EQ(OnlyRecord()->state, NorvaFirmwareDevice::Idle);
    EXPECT_TRUE(m_device.TakeRestarts().isEmpty());
}

// The upgrade spans two checks with a restart between them. The first asks, gives the device an id
// and sends it into its loader; the second, once the device is back in mode 'B', writes the image
// without asking again.
TEST_F(NorvaFirmwareTest, ArmDeviceIsAskedOnceRestartedIntoItsLoaderAndWritten)
{
    NorvaFirmware& registry = Registry();
    ASSERT_TRUE(registry.AddDevice(&m_device.Device()));
    EXPECT_EQ(OnlyRecord()->state, NorvaFirmwareDevice::New);

    registry.CheckForUpgrades();
    ASSERT_EQ(m_listener.requests.size(), 1u);
    EXPECT_FALSE(m_listener.requests[0].required);
    EXPECT_EQ(m_listener.requests[0].interfaceId, kSkytether2);
    EXPECT_EQ(OnlyRecord()->state, NorvaFirmwareDevice::AwaitingReconnect);
    const auto restarts = m_device.TakeRestarts();
    ASSERT_EQ(restarts.size(), 1);
    EXPECT_EQ(restarts[0].kind, 0x21);
    // The same id stands in the record and, low byte first, in the device's RAM. It is what ties
    // the returning device to its waiting record, so it must not be 0.
    const quint32 id = OnlyRecord()->uniqueId;
    EXPECT_NE(id, 0u);
    EXPECT_EQ(qFromLittleEndian<quint32>(m_device.Memory().ReadRam(0x7FD00000, 4).constData()), id);
    EXPECT_TRUE(registry.IsDeviceInUpgrade(&m_device.Device()));

    // Unplugged on its way into the loader: the record waits for it.
    registry.RemoveDevice(&m_device.Device());
    ASSERT_NE(OnlyRecord(), nullptr);
    registry.CheckForUpgrades();
    // With the device away, a check has nothing to write and reports the wait.
    EXPECT_EQ(m_listener.statuses.back().progress, -1);

    m_device.SetVersion(1, 2, 'B');
    registry.AddDevice(&m_device.Device());
    ASSERT_NE(OnlyRecord(), nullptr);
    EXPECT_EQ(OnlyRecord()->state, NorvaFirmwareDevice::Reconnected);
    EXPECT_TRUE(OnlyRecord()->bootMode);

    registry.CheckForUpgrades();
    EXPECT_EQ(m_listener.requests.size(), 1u) << "a device that came back is not asked again";
    const auto* final = m_listener.Final();
    ASSERT_NE(final, nullptr);
    EXPECT_FALSE(final->failed);
    EXPECT_EQ(OnlyRecord()->state, NorvaFirmwareDevice::Done);
    ExpectWritten(m_device);
    // Progress must not fall from one report to the next. Waiting reports carry -1 and would look
    // like a step back, so a pair is compared only when both are real percentages.
    for (size_t i = 1; i < m_listener.statuses.size(); ++i) {
        if (m_listener.statuses[i].progress >= 0 && m_listener.statuses[i - 1].progress >= 0)
            EXPECT_LE(m_listener.statuses[i - 1].progress, m_listener.statuses[i].progress);
    }
}

// A refusal by the user and a transport that cannot carry the upgrade both end in Declined; the
// number of questions tells them apart.
TEST_F(NorvaFirmwareTest, RefusedOrUnreachableUpgradesEndDeclinedWithoutAnyWrite)
{
    const struct
    {
        const char* name;
        bool accept;
        int transport;
        // How many questions the listener should have received after the first check.
        size_t questions;
    } cases[] = {
        {"refused", false, UsbTransportLocal, 1},
        // Accepted would not help: the device is not asked at all.
        {"wireless link", true, UsbTransportWirelessLink, 0},
        {"other transport", true, UsbTransportNone, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied in place: the handlers hold this object's address, which stays the same from
        // round to round.
        m_listener = RegistryListener();
        m_listener.accept = c.accept;
        m_device.Device().SetTransportKind(c.transport);
        NorvaFirmware& registry = Registry();
        // A USB device on the wireless link alone is not registered.
        if (c.transport == UsbTransportWirelessLink) {
            // There is no record in this case, so OnlyRecord would give null and the checks below
            // cannot run.
            EXPECT_FALSE(registry.AddDevice(&m_device.Device()));
            continue;
        }
        ASSERT_TRUE(registry.AddDevice(&m_device.Device()));
        registry.CheckForUpgrades();
        EXPECT_EQ(m_listener.requests.size(), c.questions);
        EXPECT_EQ(OnlyRecord()->state, NorvaFirmwareDevice::Declined);
        EXPECT_TRUE(m_listener.statuses.empty());
        EXPECT_TRUE(m_device.TakeRestarts().isEmpty());
        // A second check shows that Declined is an end state: it brings no question and not even
        // the report of a wait.
        registry.CheckForUpgrades();
        EXPECT_TRUE(m_listener.statuses.empty()) << "a declined record is not picked again";
    }
}

TEST_F(NorvaFirmwareTest, CtrlF6ForcesTheQuestionWithEveryVersionCurrent)
{
    // Equal to the 1.5 in the folder, so without the keys there is nothing to upgrade: the record
    // goes straight to Done and nobody is asked.
    m_device.SetVersion(1, 5, 'F');
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        m_listener = RegistryListener();
        // The keys have to be down before AddDevice, since the record already carries its forced
        // mark when that call returns.
        m_keyboard.SetControlDown(held);
        m_keyboard.SetKeyDown(Qt::Key_F6, held);
        NorvaFirmware& registry = Registry();
        registry.AddDevice(&m_device.Device());
        EXPECT_EQ(OnlyRecord()->forced, held);
        registry.CheckForUpgrades();
        ASSERT_EQ(m_listener.requests.size(), held ? 1u : 0u);
        if (held) {
            // A forced question is marked as required, unlike the ordinary one for an outdated
            // version.
            EXPECT_TRUE(m_listener.requests[0].required);
            EXPECT_EQ(OnlyRecord()->state, NorvaFirmwareDevice::AwaitingReconnect);
        } else {
            EXPECT_EQ(OnlyRecord()->state, NorvaFirmwareDevice::Done);
        }
    }
    // F6 is released first, so that Ctrl with U alone must account for the mark.
    m_keyboard.SetControlDown(true);
    m_keyboard.SetKeyDown(Qt::Key_F6, false);
    m_keyboard.SetKeyDown(Qt::Key_U, true);
    m_registry.reset();
    NorvaFirmware& registry = Registry();
    registry.AddDevice(&m_device.Device());
    EXPECT_TRUE(OnlyRecord()->forced) << "Ctrl+U";
}

// A record whose device stays away can end in two ways, by the listener's cancel or by the clock.
// In both the final report says failed and the record is dropped, since no device belongs to it
// any more.
TEST_F(NorvaFirmwareTest, WaitingRecordEndsFailedWhenCancelledOrNeverBack)
{
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "timed out");
        m_listener = RegistryListener();
        m_device.SetVersion(1, 2, 'F');
        NorvaFirmware& registry = Registry();
        registry.AddDevice(&m_device.Device());
        registry.CheckForUpgrades();
        ASSERT_EQ(OnlyRecord()->state, NorvaFirmwareDevice::AwaitingReconnect);
        registry.RemoveDevice(&m_device.Device());

        if (cancel) {
            // The listener answers the next waiting report with cancel, so the single check below
            // is enough to end the record.
            m_listener.cancelWaiting = true;
        } else {
            // Stops one second short of the timeout, where the record must survive a check; the
            // further second then takes it to the limit, which already counts as too late.
            m_clock.AdvanceMs(NorvaFirmware::kReconnectTimeoutMs - 1000);
            registry.CheckForUpgrades();
            ASSERT_NE(OnlyRecord(), nullptr) << "still within its time";
            m_clock.AdvanceMs(1000);
        }
        registry.CheckForUpgrades();
        const auto* final = m_listener.Final();
        ASSERT_NE(final, nullptr);
        EXPECT_TRUE(final->failed);
        EXPECT_TRUE(registry.CopyDevices().empty());

        // A later device of the same kind is handled afresh.
        m_listener.statuses.clear();
        registry.AddDevice(&m_device.Device());
        registry.CheckForUpgrades();
        // One question from before the failure and one after it: requests is not cleared in
        // between, and the same device is asked again because nothing of the failed attempt is
        // left.
        EXPECT_EQ(m_listener.requests.size(), 2u);
        m_device.TakeRestarts();
    }
}

TEST_F(NorvaFirmwareTest, ADeviceWaitingForItsRestartHoldsTheRegistryBeforeTheNextDevice)
{
    // Same kind of device but version 1.3, so a question can be traced to this one by the second
    // number of its current version.
    FirmwareDeviceEmulator second(kSkytether2, 1, 3, 'F');
    second.Memory().FillExtFlash('\xFF');
    NorvaFirmware& registry = Registry();
    registry.AddDevice(&m_device.Device());
    registry.CheckForUpgrades();
    ASSERT_EQ(OnlyRecord()->state, NorvaFirmwareDevice::AwaitingReconnect);
    registry.AddDevice(&second.Device());
    // Two checks in a row, to show that the waiting record keeps its place and that repeated
    // checks do not skip past it.
    registry.CheckForUpgrades();
    registry.CheckForUpgrades();
    EXPECT_EQ(m_listener.requests.size(), 1u) << "the second waits its turn";
    EXPECT_EQ(m_listener.statuses.back().progress, -1);

    ComeBack('B');
    registry.CheckForUpgrades();
    ASSERT_NE(m_listener.Final(), nullptr);
    EXPECT_FALSE(m_listener.Final()->failed);
    registry.CheckForUpgrades();
    ASSERT_EQ(m_listener.requests.size(), 2u);
    EXPECT_EQ(m_listener.requests[1].versions[0].current[1], 3) << "now the second";
    // The records come in the order they were added. The finished one stays listed while its
    // device is plugged in.
    const auto records = registry.CopyDevices();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->state, NorvaFirmwareDevice::Done);
    EXPECT_EQ(records[1]->state, NorvaFirmwareDevice::AwaitingReconnect);
    // Both devices are of the same kind, so equal ids could tie a returning device to the wrong
    // record.
    EXPECT_NE(records[0]->uniqueId, records[1]->uniqueId);
}

TEST_F(NorvaFirmwareTest, AnUnreadableDeviceIsNotRegisteredAndOneBackUnderAnotherIdentityIsNotReBound)
{
    // Replaces the fixture's list before the registry is built. The added 1.4 is above the 1.0
    // that the device reports later as product 13, so that device has an upgrade to be asked
    // about.
    WriteFile(QStringLiteral("fw/versions.txt"), "Skytether2.hex 1.5\nFlintLinkAir.cyacd 1.4\n");
    NorvaFirmware& registry = Registry();
    FirmwareDeviceEmulator silent(kSkytether2, 1, 0, 'F');
    // A count of -1 keeps these requests failing for good, so the device's versions cannot be
    // read.
    silent.Device().FailRequests(0xF2, -1);
    // True does not mean that a record was made: the call succeeds and the list stays empty.
    EXPECT_TRUE(registry.AddDevice(&silent.Device()));
    EXPECT_TRUE(registry.CopyDevices().empty()) << "versions unreadable";
    registry.CheckForUpgrades();
    EXPECT_TRUE(m_listener.statuses.empty());

    registry.AddDevice(&m_device.Device());
    registry.CheckForUpgrades();
    ASSERT_EQ(OnlyRecord()->state, NorvaFirmwareDevice::AwaitingReconnect);
    // Back as another kind of device, whose id is kept elsewhere: a record
    // of its own, which waits behind the one that waits for its restart.
    registry.RemoveDevice(&m_device.Device());
    // Changed while the device is unplugged, so the registry meets the other identity for the
    // first time in the AddDevice below.
    m_device.Device().SetProductId(13);
    m_device.SetVersion(1, 0, 'F');
    registry.AddDevice(&m_device.Device());
    auto records = registry.CopyDevices();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->state, NorvaFirmwareDevice::AwaitingReconnect);
    // The waiting record lost its driver with the removal, and the newcomer was not bound to it.
    EXPECT_EQ(records[0]->usbDriver, nullptr);
    EXPECT_EQ(records[1]->interfaceId, 13);
    registry.CheckForUpgrades();
    EXPECT_EQ(m_listener.requests.size(), 1u);
    EXPECT_EQ(m_listener.statuses.back().progress, -1);

    // The first gives up after its time; then the second is asked.
    m_clock.AdvanceMs(NorvaFirmware::kReconnectTimeoutMs);
    // This check gives the first record up. Its device is gone, so the record is erased and the
    // second moves to the front.
    registry.CheckForUpgrades();
    ASSERT_NE(m_listener.Final(), nullptr);
    EXPECT_TRUE(m_listener.Final()->failed);
    records = registry.CopyDevices();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->interfaceId, 13);
    registry.CheckForUpgrades();
    ASSERT_EQ(m_listener.requests.size(), 2u);
    EXPECT_EQ(m_listener.requests[1].interfaceId, 13);
}

// The id is found missing in the same check that wrote it, before a restart is sent. The record
// ends as Failed and stays listed, because its device is still attached.
TEST_F(NorvaFirmwareTest, DeviceThatDoesNotKeepItsIdFailsInsteadOfWaitingForNothing)
{
    m_device.SetForgetsUniqueId(true);
    NorvaFirmware& registry = Registry();
    registry.AddDevice(&m_device.Device());
    registry.CheckForUpgrades();
    const auto* final = m_listener.Final();
    ASSERT_NE(final, nullptr);
    EXPECT_TRUE(final->failed);
    EXPECT_EQ(OnlyRecord()->state, NorvaFirmwareDevice::Failed);
    EXPECT_TRUE(m_device.TakeRestarts().isEmpty()) << "not restarted without an id to find it by";
}

TEST_F(NorvaFirmwareTest, DeviceRemovedWhileTheQuestionIsOpenEndsFailedAndGoesAfterTheCheck)
{
    NorvaFirmware& registry = Registry();
    registry.AddDevice(&m_device.Device());
    int nested = 0;
    // Removes the device inside the raise and lets the answer stay yes, so the registry gets
    // consent for a device that has already gone. The record must outlive the raise, since the
    // outer check still works on it.
    m_listener.onRequest = [&](NorvaFirmwareUpgradeRequestEventArgs&) {
        // The dialog's own event loop: the rescan runs and finds the device gone.
        registry.RemoveDevice(&m_device.Device());
        // A nested check that asked again would run this hook again without end; nested and the
        // count of questions both stay at 1.
        registry.CheckForUpgrades();
        ++nested;
    };
    registry.CheckForUpgrades();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(m_listener.requests.size(), 1u) << "the nested check did nothing";
    const auto* final = m_listener.Final();
    ASSERT_NE(final, nullptr);
    EXPECT_TRUE(final->failed);
    // The record is dropped once the outer check is through with it, after the failure was
    // reported.
    EXPECT_TRUE(registry.CopyDevices().empty());
    EXPECT_TRUE(m_device.TakeRestarts().isEmpty());
}

// Each round breaks one step, checks that the record ends as Failed, then plugs the device in
// again and expects a complete upgrade.
TEST_F(NorvaFirmwareTest, EveryFailedRequestEndsFailedAndTheNextCheckCompletesTheUpgrade)
{
    // The id's write, the restart, then the loader's writes in turn.
    const struct
    {
        const char* name;
        int sub;
        // Tells when the fault is set: before the first check, or after the device has come back
        // in its loader, so that the restart itself still works.
        bool beforeRestart;
    } cases[] = {
        {"id write", -1, true},
        {"sector erase", 0x06, false},
        {"flash write", 0x05, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_listener = RegistryListener();
        // A device for each round, so that neither flash contents nor a fault carries over from
        // the case before.
        FirmwareDeviceEmulator device(kSkytether2, 1, 2, 'F');
        device.Memory().FillExtFlash('\xFF');
        NorvaFirmware& registry = Registry();
        registry.AddDevice(&device.Device());
        if (c.beforeRestart)
            device.Memory().FailSub(c.sub);
        registry.CheckForUpgrades();
        if (!c.beforeRestart) {
            registry.RemoveDevice(&device.Device());
            device.SetVersion(1, 2, 'B');
            registry.AddDevice(&device.Device());
            device.Memory().FailSub(c.sub);
            registry.CheckForUpgrades();
        }
        const auto* final = m_listener.Final();
        ASSERT_NE(final, nullptr);
        EXPECT_TRUE(final->failed);
        EXPECT_EQ(registry.CopyDevices().front()->state, NorvaFirmwareDevice::Failed);
        // A failed id write leaves the device running its firmware, in 'F'; a failed erase or
        // write leaves it in its loader, in 'B'.
        EXPECT_EQ(device.GetMode(), c.beforeRestart ? 'F' : 'B') << "left as far as it got";

        // Plugged in again: asked afresh and upgraded completely.
        registry.RemoveDevice(&device.Device());
        registry.AddDevice(&device.Device());
        // Clears the old failure so that Final cannot find it again. The pointer fetched above is
        // dead from here until it is fetched anew.
        m_listener.statuses.clear();
        registry.CheckForUpgrades();
        // From 'F' the check has only sent the device into its loader, so it must come back and be
        // checked once more. From 'B' the check above has already written the image.
        if (device.GetMode() == 'F') {
            registry.RemoveDevice(&device.Device());
            device.SetVersion(1, 2, 'B');
            registry.AddDevice(&device.Device());
            registry.CheckForUpgrades();
        }
        final = m_listener.Final();
        ASSERT_NE(final, nullptr);
        EXPECT_FALSE(final->failed);
        ExpectWritten(device);
    }
}

TEST_F(NorvaFirmwareTest, QuartzIsWrittenIntoItsConfigEepromWithoutRestartOfTheRecord)
{
    // The catalog writes "Quartz.hex"; the folder holds it in capitals.
    QuartzEmulator quartz;
    // Version 1.0 against the 2.0 in the folder, so an upgrade is due.
    quartz.SetInterfaceInfo(1, 0, 'F');
    // Five bytes from address 0, few enough to show below how a short image is filled up.
    WriteFile(QStringLiteral("fw/QUARTZ.HEX"), FirmwareImageText::IntelHexExtended(0, m_image.left(5)));
    NorvaFirmware& registry = Registry();
    registry.AddDevice(&quartz);
    ASSERT_EQ(OnlyRecord()->versions.size(), 1);
    EXPECT_EQ(OnlyRecord()->versions[0].catalogId, 22);
    EXPECT_EQ(OnlyRecord()->familyName, QStringLiteral("Quartz"));
    registry.CheckForUpgrades();
    ASSERT_EQ(m_listener.requests.size(), 1u);
    const auto* final = m_listener.Final();
    ASSERT_NE(final, nullptr);
    EXPECT_FALSE(final->failed);
    EXPECT_EQ(OnlyRecord()->state, NorvaFirmwareDevice::Done);
    // The five image bytes arrive as eight, the last three of them zero.
    EXPECT_EQ(quartz.GetConfigEeprom(), m_image.left(5) + QByteArray(3, '\0'));
    EXPECT_EQ(quartz.GetRestartCount(), 1) << "the interface restarts itself";
    // Counted on the fake clock: the upgrade waits for at least a second in total.
    EXPECT_GE(m_sleptMs, 1000);
    // Makes sure that the second report and the last but one exist before they are read by index.
    ASSERT_GE(m_listener.statuses.size(), 3u);
    // Full progress is reported just before the closing report.
    EXPECT_EQ(m_listener.statuses[m_listener.statuses.size() - 2].progress, 100);
    // The step carries the catalog id of the file being written, the same 22 as in the record's
    // version.
    EXPECT_EQ(m_listener.statuses[1].stepId, 22);

    // A failed copy into the EEPROM is no success.
    m_listener = RegistryListener();
    QuartzEmulator refusing;
    refusing.SetInterfaceInfo(1, 0, 'F');
    refusing.FailRequests(0xA2, -1);
    Registry().AddDevice(&refusing);
    // Called through m_registry, since the reference taken above belongs to the registry that has
    // just been replaced.
    m_registry->CheckForUpgrades();
    ASSERT_NE(m_listener.Final(), nullptr);
    EXPECT_TRUE(m_listener.Final()->failed);
}

// ---- The datasheets of the handheld logger ----------------------------------

TEST(PelicaDatasheetNames, ListOrderAndSkippedSensorFiles)
{
    const QStringList folder{QStringLiteral("sensors.sds"),  QStringLiteral("Beta.sds"),
                             QStringLiteral("sensor12.sds"), QStringLiteral("ClassicSensor3.sds"),
                             QStringLiteral("alpha.SDS"),    QStringLiteral("notes.txt")};
    // The .sds files come first, sorted without regard to case, so alpha.SDS stands before
    // Beta.sds. Names of a sensor with a number, sensor12 and ClassicSensor3, are skipped while
    // sensors.sds stays. The language's file, the English one and datasheet.lang follow, whether
    // or not the folder holds them.
    EXPECT_EQ(PelicaDatasheetTransfer::TransferNames(folder, QStringLiteral("deu")),
              (QStringList{QStringLiteral("alpha.SDS"), QStringLiteral("Beta.sds"),
                           QStringLiteral("sensors.sds"), QStringLiteral("ClassicSensors_deu.swr"),
                           QStringLiteral("ClassicSensors_enu.swr"), QStringLiteral("datasheet.lang")}));
    // English is named once, not as both the language and the fallback, and an empty folder still
    // yields the fixed names.
    const QStringList english = PelicaDatasheetTransfer::TransferNames({}, QStringLiteral("enu"));
    EXPECT_EQ(english,
              (QStringList{QStringLiteral("ClassicSensors_enu.swr"), QStringLiteral("datasheet.lang")}));
}

TEST_F(NorvaFirmwareTest, DatasheetsGoInKilobyteChunksWithFivePercentReports)
{
    FirmwareDeviceEmulator pelica(6, 1, 0, 'G');
    EmulatedDeviceFiles& files = pelica.Device().DeviceFiles();
    files.AddDirectory(QStringLiteral("\\\\__flash"));
    files.AddDirectory(QStringLiteral("\\\\__flash\\datasheets"));
    files.AddFile(QStringLiteral("\\\\__flash\\datasheets\\old.sds"), "old");
    QByteArray big(10000, 'x');
    // The one datasheet in the folder. The fixed names that the transfer also lists have no file
    // here, and it succeeds all the same.
    WriteFile(QStringLiteral("sheets/sensors.sds"), big);
    NorvaFirmware& registry = Registry();
    // Made by hand instead of through AddDevice. It is given the registry, and that is how the
    // transfer's reports reach the listener.
    NorvaFirmwareDevice record(&registry);
    record.BindUsbDriver(&pelica.Device());
    TrellisDriver trellis(false);
    trellis.SetUsbDriver(&pelica.Device());
    PelicaDatasheetTransfer transfer(record, trellis);
    EXPECT_TRUE(transfer.WriteDatasheetsToPelica());
    // The driver merely points to the emulated device, so it is detached before the two go out of
    // scope.
    trellis.SetUsbDriver(nullptr);

    std::vector<int> reports;
    for (const auto& status : m_listener.statuses)
        reports.push_back(status.progress);
    // Sent bytes in percent, rounded down: after one chunk 1024 of 10000 gives 10, after five 5120
    // gives 51, and the tenth reaches 100. Each chunk moves the figure by more than five, so none
    // goes unreported.
    EXPECT_EQ(reports, (std::vector<int>{10, 20, 30, 40, 51, 61, 71, 81, 92, 100}));
    EXPECT_EQ(files.GetContents(QStringLiteral("\\\\__flash\\datasheets\\sensors.sds")), big);
    EXPECT_FALSE(files.Exists(QStringLiteral("\\\\__flash\\datasheets\\old.sds"))) << "old files go after";
    QVector<int> chunks;
    for (const EmulatedRequest& request : pelica.Device().GetRequests(0x90)) {
        // Outgoing requests with value 5 carry the file's contents, one chunk each.
        if (!request.in && request.value == 5)
            chunks << request.data.size();
    }
    EXPECT_EQ(chunks.size(), 10);
    // Nine full chunks make 9216 bytes, which leaves 784 for the last; it is sent at its own size
    // and not filled up.
    EXPECT_EQ(chunks.last(), 10000 - 9 * 1024);
}

TEST_F(NorvaFirmwareTest, DatasheetWriteThatFailsKeepsTheOldFilesAndSaysSo)
{
    FirmwareDeviceEmulator pelica(6, 1, 0, 'G');
    EmulatedDeviceFiles& files = pelica.Device().DeviceFiles();
    files.AddDirectory(QStringLiteral("\\\\__flash"));
    files.AddDirectory(QStringLiteral("\\\\__flash\\datasheets"));
    files.AddFile(QStringLiteral("\\\\__flash\\datasheets\\old.sds"), "old");
    WriteFile(QStringLiteral("sheets/sensors.sds"), QByteArray(2500, 'y'));
    NorvaFirmware& registry = Registry();
    NorvaFirmwareDevice record(&registry);
    record.BindUsbDriver(&pelica.Device());
    TrellisDriver trellis(false);
    trellis.SetUsbDriver(&pelica.Device());
    // Fails the file requests from here on, after the folder and the old file were set up directly
    // in the emulator.
    pelica.Device().FailRequests(0x90, -1);
    PelicaDatasheetTransfer transfer(record, trellis);
    EXPECT_FALSE(transfer.WriteDatasheetsToPelica());
    trellis.SetUsbDriver(nullptr);
    pelica.Device().FailRequests(0x90, 0);
    // Old files are deleted after the new ones are written, so a transfer that fails while writing
    // has removed nothing.
    EXPECT_TRUE(files.Exists(QStringLiteral("\\\\__flash\\datasheets\\old.sds")));
}

// The folder's entries come from the device: one whose name would reach
// past the folder ("..", separators) is not deleted, and says so.
TEST_F(NorvaFirmwareTest, DatasheetFolderEntriesThatReachPastItAreNotDeleted)
{
    FirmwareDeviceEmulator pelica(6, 1, 0, 'G');
    EmulatedDeviceFiles& files = pelica.Device().DeviceFiles();
    files.AddDirectory(QStringLiteral("\\\\__flash"));
    files.AddDirectory(QStringLiteral("\\\\__flash\\datasheets"));
    // Five files, as many as the names that the handler below gives out in their place.
    for (const char* old : {"a.sds", "b.sds", "c.sds", "d.sds", "e.sds"})
        files.AddFile(QStringLiteral("\\\\__flash\\datasheets\\") + QLatin1String(old), "old");
    WriteFile(QStringLiteral("sheets/sensors.sds"), QByteArray(100, 'y'));
    // The entries' records name what the device makes of them.
    const QStringList listed{QStringLiteral("..\\settings\\NewFileSave"), QStringLiteral(".."),
                             QStringLiteral("x/../../y"), QStringLiteral("."), QStringLiteral("stale.sds")};
    // Shared because the handler captures by copy: its copies must advance one common position for
    // the listing to move on.
    auto next = std::make_shared<int>(0);
    pelica.Device().SetRequestHandler(
        0x90, [=](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
            // Takes over just the incoming requests with value 9, and those until the five names
            // are used up. For the rest it returns false and leaves the answer to the emulator.
            if (!request.in || request.value != 9 || *next >= listed.size())
                return false;
            // The name starts at byte 28 as little-endian 16-bit units. The record is zeroed
            // first, so the name is followed by its terminator.
            QByteArray record(540, '\0');
            const QString name = listed.at((*next)++);
            for (int i = 0; i < name.size(); ++i)
                qToLittleEndian<quint16>(name.at(i).unicode(), record.data() + 28 + 2 * i);
            *answer = record;
            *ok = true;
            return true;
        });
    NorvaFirmware& registry = Registry();
    NorvaFirmwareDevice record(&registry);
    record.BindUsbDriver(&pelica.Device());
    TrellisDriver trellis(false);
    trellis.SetUsbDriver(&pelica.Device());
    MessageCapture log;
    // Entries that are refused do not turn the result into a failure.
    EXPECT_TRUE(PelicaDatasheetTransfer(record, trellis).WriteDatasheetsToPelica());
    trellis.SetUsbDriver(nullptr);

    QStringList deleted;
    for (const EmulatedRequest& request : pelica.Device().GetRequests(0x90)) {
        // Outgoing requests with value 15 delete a file, and their data is its path in 16-bit
        // units. Half the byte count less one leaves out the closing zero.
        if (!request.in && request.value == 15)
            deleted << QString::fromUtf16(reinterpret_cast<const char16_t*>(request.data.constData()),
                                          int(request.data.size() / 2) - 1);
    }
    EXPECT_EQ(deleted, QStringList{QStringLiteral("\\\\__flash\\datasheets\\stale.sds")});
    // One line for each refused name: the two with separators, ".." and ".". The fifth, stale.sds,
    // is the single deletion seen above.
    EXPECT_EQ(log.GetLines().filter(QStringLiteral("no file name of it")).size(), 4);
}

} // namespace
