// A wireless sensor's firmware upgrade reached through its interface: the
// interface offers its connected sensor to the firmware registry, the
// registry's check writes the new firmware through the sensor's own link,
// and the record goes with the driver. The real driver over the emulated
// sensor and its flash, on virtual time.
#include "HardwareFixture.h"

#include "Firmware/FirmwareCatalog.h"
#include "Firmware/NorvaFirmware.h"
#include "Firmware/NorvaFirmwareDevice.h"
#include "Interfaces/BLEInterface.h"
#include "Transports/NorvaBLEDriver.h"
#include "emulators/BleSensorFlashEmulator.h"
#include "emulators/WirelessSensorEmulator.h"
#include "emulators/WirelessSensorUsbEmulator.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/ScopedDatasheetSet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/FirmwareImageText.h"
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kUpgradeMotionType = 1042;
constexpr int kUpgradeVersionCommand = 21;
constexpr int kUpgradeLogStatusCommand = 34;

QByteArray UpgradeImage()
{
    QByteArray bytes(1500, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 5 + 3) & 0x7F);
    return bytes;
}

// Stands in for the application: accepts each question, keeps each report.
class UpgradeListener : public ZEventHandlerHost
{
public:
    void OnRequest(IFirmwareRegistry&, NorvaFirmwareUpgradeRequestEventArgs& args)
    {
        requests.push_back(args);
        args.accepted = accept;
    }
    void OnStatus(IFirmwareRegistry&, NorvaFirmwareUpgradeStatusEventArgs& args)
    {
        statuses.push_back(args);
        if (onStatus)
            onStatus(args);
    }
    int DoneCount() const
    {
        int count = 0;
        for (const auto& status : statuses)
            count += status.done ? 1 : 0;
        return count;
    }
    const NorvaFirmwareUpgradeStatusEventArgs* Final() const
    {
        for (auto it = statuses.rbegin(); it != statuses.rend(); ++it) {
            if (it->done)
                return &*it;
        }
        return nullptr;
    }

    bool accept = true;
    std::vector<NorvaFirmwareUpgradeRequestEventArgs> requests;
    std::vector<NorvaFirmwareUpgradeStatusEventArgs> statuses;
    std::function<void(NorvaFirmwareUpgradeStatusEventArgs&)> onStatus;
};

class BLEFirmwareUpgradeTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        FirmwareCatalog::ResetToDefaults();
        QDir(m_folder.path()).mkpath(QStringLiteral("fw"));
        WriteFile(QStringLiteral("fw/versions.txt"), "WirelessMotion.hex 2.3\n");
        WriteFile(QStringLiteral("fw/WirelessMotion.hex"), FirmwareImageText::IntelHex(0, UpgradeImage()));
        // The sensor runs 1.4 and logs nothing.
        sensor.SetReply(kUpgradeVersionCommand, {0, QByteArray("\x01\x04", 2)});
        sensor.SetReply(kUpgradeLogStatusCommand, {0, QByteArray(4, '\0')});

        NorvaFirmwareEnvironment environment;
        environment.firmwareDir = m_folder.filePath(QStringLiteral("fw")) + QLatin1Char('/');
        environment.datasheetDir = m_folder.path() + QLatin1Char('/');
        environment.sleep = [this](int milliseconds) { m_clock.AdvanceMs(milliseconds); };
        environment.clock = &m_clock;
        registry = std::make_unique<NorvaFirmware>(environment);
        registry->UpgradeRequested.AddHandler(MakeDelegate(&listener, &UpgradeListener::OnRequest));
        registry->UpgradeStatus.AddHandler(MakeDelegate(&listener, &UpgradeListener::OnStatus));

        wireless = std::make_unique<BLEInterface>(kUpgradeMotionType, 0, nullptr, Host());
        wireless->SetDriverFactory([this] {
            return std::make_unique<NorvaBLEDriver>([this](const QString& name) -> IBLEDevice* {
                return name == sensor.GetName() ? &sensor : nullptr;
            });
        });
        wireless->SetClock(&m_clock);
    }
    void TearDown() override
    {
        wireless.reset();
        NorvaHardware::DestroyInstance();
        registry.reset();
        FirmwareCatalog::ResetToDefaults();
        HardwareTest::TearDown();
    }

    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The module's flash holds the image after its 16-byte header.
    bool ImageWritten() const { return flash.ReadModuleFlash(16, UpgradeImage().size()) == UpgradeImage(); }

    QTemporaryDir m_folder;
    FakeMonotonicClock m_clock;
    ScopedDatasheetSet products{QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR)};
    WirelessSensorEmulator sensor{QStringLiteral("WMO 204-117"), kUpgradeMotionType};
    BleSensorFlashEmulator flash{sensor};
    UpgradeListener listener;
    std::unique_ptr<NorvaFirmware> registry;
    std::unique_ptr<BLEInterface> wireless;
};

} // namespace

TEST_F(BLEFirmwareUpgradeTest, AConnectedSensorIsOfferedAndWrittenThroughItsOwnLink)
{
    ASSERT_TRUE(wireless->ConnectToHardware(sensor.GetName()));
    const auto records = registry->CopyDevices();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->bleDriver, wireless->GetBLEDriver());
    EXPECT_EQ(records[0]->usbDriver, nullptr);
    EXPECT_EQ(records[0]->state, NorvaFirmwareDevice::New);
    ASSERT_FALSE(records[0]->versions.isEmpty());
    EXPECT_EQ(records[0]->versions[0].catalogId, kUpgradeMotionType);
    EXPECT_TRUE(records[0]->versions[0].IsNewerAvailable());

    registry->CheckForUpgrades();
    ASSERT_EQ(listener.requests.size(), 1u);
    EXPECT_EQ(listener.requests[0].deviceName, sensor.GetName());
    const auto* final = listener.Final();
    ASSERT_NE(final, nullptr);
    EXPECT_FALSE(final->failed);
    EXPECT_TRUE(ImageWritten());
    EXPECT_EQ(flash.GetRestartCount(), 1) << "the sensor starts its new firmware";

    // The version text describes the sensor the interface holds.
    EXPECT_FALSE(wireless->GetFirmwareVersionText().isEmpty());

    // The driver goes: so does its record, with nothing left pointing at it.
    wireless->ResetInterface();
    EXPECT_TRUE(registry->CopyDevices().empty());
}

TEST_F(BLEFirmwareUpgradeTest, OnlyASensorWithNothingLoggedIsOfferedAndALostLinkForgetsIt)
{
    // Logging: an upgrade would lose the records.
    sensor.SetReply(kUpgradeLogStatusCommand, {0, QByteArray("\x01\x00\x00\x00", 4)});
    ASSERT_TRUE(wireless->ConnectToHardware(sensor.GetName()));
    EXPECT_TRUE(registry->CopyDevices().empty());
    EXPECT_TRUE(wireless->MarkFirmwareForCheck()) << "unless the user asks for the check";
    EXPECT_EQ(registry->CopyDevices().size(), 1u);

    sensor.SetReply(kUpgradeLogStatusCommand, {0, QByteArray(4, '\0')});
    ASSERT_TRUE(wireless->ConnectToHardware(sensor.GetName()));
    ASSERT_EQ(registry->CopyDevices().size(), 1u) << "the old driver's record went with it";
    EXPECT_EQ(registry->CopyDevices().front()->bleDriver, wireless->GetBLEDriver());

    // The link drops (on the transport's thread): the next poll forgets the
    // record before anything could check it.
    wireless->OnInterfaceDisconnected(0);
    EXPECT_EQ(registry->CopyDevices().size(), 1u);
    wireless->PollForConnections();
    EXPECT_TRUE(registry->CopyDevices().empty());
    registry->CheckForUpgrades();
    EXPECT_TRUE(listener.requests.empty());

    wireless->ResetInterface();
    EXPECT_FALSE(wireless->MarkFirmwareForCheck());
    EXPECT_TRUE(wireless->GetFirmwareVersionText().isEmpty());
}

// The user's own check: a sensor the player turned down is asked about
// again, through the one record its driver has, however often the check is
// asked for.
TEST_F(BLEFirmwareUpgradeTest, TheUsersCheckAsksAgainThroughTheSensorsOneRecord)
{
    listener.accept = false;
    ASSERT_TRUE(wireless->ConnectToHardware(sensor.GetName()));
    registry->CheckForUpgrades();
    ASSERT_EQ(listener.requests.size(), 1u);
    ASSERT_EQ(registry->CopyDevices().size(), 1u);
    EXPECT_EQ(registry->CopyDevices().front()->state, NorvaFirmwareDevice::Declined);
    registry->CheckForUpgrades();
    EXPECT_EQ(listener.requests.size(), 1u) << "declined stays declined";

    listener.accept = true;
    EXPECT_TRUE(wireless->MarkFirmwareForCheck());
    EXPECT_TRUE(wireless->MarkFirmwareForCheck()) << "asked for again while the question waits";
    ASSERT_EQ(registry->CopyDevices().size(), 1u);
    EXPECT_EQ(registry->CopyDevices().front()->state, NorvaFirmwareDevice::New);
    registry->CheckForUpgrades();
    EXPECT_EQ(listener.requests.size(), 2u);
    EXPECT_TRUE(ImageWritten());

    // Once the driver goes, no record is left holding it.
    wireless->ResetInterface();
    EXPECT_TRUE(registry->CopyDevices().empty());
}

// The registry finds a sensor's record by the sensor's name (its connect
// name without the two symbols it ends in): the user's check marks it New
// by that name and asks again through the same record, without reading the
// sensor anew. Another serial, or a name too short to key, finds nothing.
TEST_F(BLEFirmwareUpgradeTest, TheUsersCheckFindsTheSensorsRecordByItsName)
{
    listener.accept = false;
    ASSERT_TRUE(wireless->ConnectToHardware(sensor.GetName()));
    const QString name = NorvaFirmware::NameOfConnectName(sensor.GetName());
    EXPECT_TRUE(registry->IsDeviceActiveByName(name)) << "a new record";
    registry->CheckForUpgrades();
    ASSERT_EQ(registry->CopyDevices().size(), 1u);
    NorvaFirmwareDevice* record = registry->CopyDevices().front();
    ASSERT_EQ(record->state, NorvaFirmwareDevice::Declined);
    EXPECT_TRUE(registry->IsDeviceActiveByName(name)) << "a declined record";
    EXPECT_FALSE(registry->IsDeviceActiveByName(QStringLiteral("WMO 204-118")));
    EXPECT_FALSE(registry->IsDeviceActiveByName(QStringLiteral("WMO")));
    registry->MarkDeviceByName(QStringLiteral("WMO"));
    registry->MarkDeviceByName(QStringLiteral("WMO 204-118"));
    EXPECT_EQ(record->state, NorvaFirmwareDevice::Declined) << "marked by another name";

    const int sent = sensor.GetSent().size();
    listener.accept = true;
    EXPECT_TRUE(wireless->MarkFirmwareForCheck());
    ASSERT_EQ(registry->CopyDevices().size(), 1u);
    EXPECT_EQ(registry->CopyDevices().front(), record) << "the same record";
    EXPECT_EQ(record->state, NorvaFirmwareDevice::New);
    EXPECT_EQ(sensor.GetSent().size(), sent) << "nothing read anew";
    registry->CheckForUpgrades();
    EXPECT_EQ(listener.requests.size(), 2u);
    EXPECT_TRUE(ImageWritten());
    EXPECT_FALSE(registry->IsDeviceActiveByName(name)) << "done";
    wireless->ResetInterface();
}

// An interface whose device the registry keeps idle (nobody listened to the
// question when it came) has it upgraded at the next check, without a
// question, when the user asks; any other record is left as it is.
TEST_F(BLEFirmwareUpgradeTest, AnIdleRecordIsUpgradedWithoutAQuestionWhenTheCheckIsAskedFor)
{
    registry->UpgradeRequested.RemoveHandler(MakeDelegate(&listener, &UpgradeListener::OnRequest));
    ASSERT_TRUE(wireless->ConnectToHardware(sensor.GetName()));
    ASSERT_EQ(registry->CopyDevices().size(), 1u);
    NorvaFirmwareDevice* record = registry->CopyDevices().front();
    EXPECT_EQ(record->state, NorvaFirmwareDevice::Idle);

    // An interface of the manager's list that holds the same driver, with
    // the family's own behaviour.
    FakeNorvaInterface* holder = Add(ZData::Tendril);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(holder->MarkFirmwareForCheck()) << "no driver, no record";
    holder->bleDriver = wireless->GetBLEDriver();
    auto* access = dynamic_cast<Zuzer::IInterfaceAccess*>(static_cast<Zuzer::IInterface*>(holder));
    ASSERT_NE(access, nullptr);
    EXPECT_TRUE(access->MarkFirmwareForCheck());
    EXPECT_EQ(record->state, NorvaFirmwareDevice::Reconnected);
    EXPECT_FALSE(access->MarkFirmwareForCheck()) << "only an idle record is moved";

    registry->CheckForUpgrades();
    EXPECT_TRUE(listener.requests.empty());
    EXPECT_TRUE(ImageWritten());
    holder->bleDriver = nullptr;
}

TEST_F(BLEFirmwareUpgradeTest, AnInterruptedUpgradeEndsFailedAndTheNextConnectionCompletesIt)
{
    const struct
    {
        const char* name;
        std::function<void()> fault;
    } cases[] = {
        {"flash copy refused", [this] { flash.FailFlashCopies(1); }},
        {"link lost in the bursts",
         [this] {
             listener.onStatus = [this](NorvaFirmwareUpgradeStatusEventArgs& status) {
                 if (!status.done && status.progress > 10 && status.progress < 90)
                     sensor.SetSendFails(true);
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listener = UpgradeListener();
        flash.FailFlashCopies(0);
        sensor.SetSendFails(false);
        ASSERT_TRUE(wireless->ConnectToHardware(sensor.GetName()));
        c.fault();
        registry->CheckForUpgrades();
        const auto* final = listener.Final();
        ASSERT_NE(final, nullptr);
        EXPECT_TRUE(final->failed);
        ASSERT_EQ(registry->CopyDevices().size(), 1u);
        EXPECT_EQ(registry->CopyDevices().front()->state, NorvaFirmwareDevice::Failed);
        EXPECT_EQ(listener.DoneCount(), 1) << "one end, never done";

        // Connected again: asked afresh and written completely.
        listener = UpgradeListener();
        sensor.SetSendFails(false);
        ASSERT_TRUE(wireless->ConnectToHardware(sensor.GetName()));
        ASSERT_EQ(registry->CopyDevices().size(), 1u);
        const int restarts = flash.GetRestartCount();
        registry->CheckForUpgrades();
        EXPECT_EQ(flash.GetRestartCount(), restarts + 1);
        EXPECT_EQ(listener.requests.size(), 1u);
        final = listener.Final();
        ASSERT_NE(final, nullptr);
        EXPECT_FALSE(final->failed);
        EXPECT_TRUE(ImageWritten());
        wireless->ResetInterface();
    }
}

TEST_F(BLEFirmwareUpgradeTest, PollsDuringTheUpgradeLeaveTheDriverToTheWriter)
{
    ASSERT_TRUE(wireless->ConnectToHardware(sensor.GetName()));
    NorvaBLEDriver* driver = wireless->GetBLEDriver();
    // The progress dialog's event loop runs the manager's polls; the link
    // reports an error meanwhile.
    int polls = 0;
    listener.onStatus = [&](NorvaFirmwareUpgradeStatusEventArgs& status) {
        if (status.done || status.progress < 20 || polls > 0)
            return;
        wireless->OnInterfaceDisconnected(1);
        wireless->PollForConnections();
        ++polls;
        EXPECT_EQ(wireless->GetBLEDriver(), driver) << "the driver stays while it is written through";
    };
    registry->CheckForUpgrades();
    EXPECT_EQ(polls, 1);
    const auto* final = listener.Final();
    ASSERT_NE(final, nullptr);
    EXPECT_FALSE(final->failed);
    EXPECT_TRUE(ImageWritten());

    // The next poll acts on what happened: the record goes, then the driver.
    wireless->PollForConnections();
    EXPECT_TRUE(registry->CopyDevices().empty());
    EXPECT_EQ(wireless->GetBLEDriver(), nullptr);
}

TEST_F(BLEFirmwareUpgradeTest, ARecordOfTheCableSpeaksThroughTheDriverTheInterfaceAttaches)
{
    WirelessSensorUsbEmulator usb(kUpgradeMotionType);
    // The registry knew the cable before the interface took it.
    ASSERT_TRUE(registry->AddDevice(&usb));
    ASSERT_EQ(registry->CopyDevices().size(), 1u);
    NorvaFirmwareDevice* record = registry->CopyDevices().front();
    EXPECT_EQ(record->bleDriver, nullptr);

    BLEInterface cabled(kUpgradeMotionType, 0, nullptr, Host());
    ASSERT_TRUE(cabled.SetDriver(&usb));
    ASSERT_NE(cabled.GetBLEDriver(), nullptr);
    EXPECT_EQ(record->bleDriver, cabled.GetBLEDriver());
    EXPECT_EQ(record->usbDriver, &usb);

    // Let go again: the record loses the driver with it.
    ASSERT_TRUE(cabled.SetDriver(nullptr));
    EXPECT_TRUE(registry->CopyDevices().empty());
}
