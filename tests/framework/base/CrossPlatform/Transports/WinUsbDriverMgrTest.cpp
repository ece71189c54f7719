/*
 * Drives WinUsbDriverMgr through its scan, connect and disconnect calls and checks the events it
 * reports. A test plugs emulators into a fake host under an instance name such as "1-2@5", calls
 * UpdateDevices and compares the handler's event list, where "+4" stands for product 4 added and
 * "-4" for the same one removed. Nothing changes for the manager until the next scan, so each plug
 * or unplug is followed by an UpdateDevices call. One test outside the fixture runs the manager
 * over ZLibUsbHost.
 */
#include "Transports/WinUsbDriverMgr.h"
#include "Transports/UsbTransportConfig.h"
#include "Transports/WinUsbDriver.h"
#include "Transports/ZLibUsbHost.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/FakeUsbHost.h"
#include "fakes/RecordingUsbEventHandler.h"
#include "fakes/ScopedUsbTransportConfig.h"

#include <gtest/gtest.h>

namespace {

// The local USB manager over a fake host whose devices are emulators.
class WinUsbTest : public ::testing::Test
{
protected:
    WinUsbTest()
    {
        auto owned = std::make_unique<FakeUsbHost>();
        // The manager takes ownership of the host; this plain pointer stays usable for as long as
        // the manager keeps it.
        host = owned.get();
        manager = std::make_unique<WinUsbDriverMgr>(std::move(owned));
    }
    FakeUsbHost::Device& Plug(const QString& instance, int productId, TrellisEmulator* backing)
    {
        return host->Plug(instance, maker, productId, backing);
    }

    const int maker = UsbTransportConfig::GetMakerVendorId();
    // Declared before the manager, so the emulators are destroyed after it and its drivers never
    // outlive the devices behind them.
    TrellisEmulator first{4};
    TrellisEmulator second{6};
    FakeUsbHost* host = nullptr;
    std::unique_ptr<WinUsbDriverMgr> manager;
    RecordingUsbEventHandler handler;
};

TEST_F(WinUsbTest, ScansTheMakersVendorThenTheSpectrometers)
{
    Plug("1-2@5", 4, &first);
    host->Plug("1-3@6", UsbTransportConfig::kSpectrometerVendorId, 0x1022, &second);
    manager->UpdateDevices(&handler);
    // Vendors are listed in hexadecimal and the maker's is asked for first.
    EXPECT_EQ(host->listedVendors, QStringList({QString::number(maker, 16), "2457"}));
    // Events print the product id in decimal: 0x1022 is 4130.
    EXPECT_EQ(handler.events, QStringList({"+4", "+4130"}));
    EXPECT_EQ(handler.added[0]->GetVendorId(), maker);
    EXPECT_TRUE(handler.added[0]->IsHighSpeed());
    EXPECT_EQ(handler.added[0]->GetTransportKind(), UsbTransportLocal);
}

TEST_F(WinUsbTest, AnUnpluggedDeviceIsReportedBeforeNewOnesAreOpened)
{
    Plug("1-2@5", 4, &first);
    manager->UpdateDevices(&handler);
    host->Unplug("1-2@5");
    // The removal and the new device fall into the same scan, so the order of "-4" and "+6" is the
    // manager's own choice.
    Plug("1-4@7", 6, &second);
    manager->UpdateDevices(&handler);
    EXPECT_EQ(handler.events, QStringList({"+4", "-4", "+6"}));
    std::vector<UsbDriver*> drivers;
    manager->GetDrivers(drivers, -1);
    ASSERT_EQ(drivers.size(), 1u);
    EXPECT_EQ(drivers[0]->GetProductId(), 6);
}

TEST_F(WinUsbTest, AKnownDeviceIsNotOpenedTwice)
{
    FakeUsbHost::Device& device = Plug("1-2@5", 4, &first);
    manager->UpdateDevices(&handler);
    manager->UpdateDevices(&handler);
    // The second scan recognises the instance and neither opens nor reports it again.
    EXPECT_EQ(device.opens, 1);
    EXPECT_EQ(handler.events.size(), 1);
}

TEST_F(WinUsbTest, ABlankBridgeIsLoadedAndNotReportedUntilItComesBack)
{
    // Undoes the change to the static loader image when the test ends.
    ScopedUsbTransportConfig restore;
    UsbTransportConfig::SetLoaderImage(QByteArray(5168, '\x11'));
    TrellisEmulator bridge(1);
    Plug("1-2@5", 1, &bridge);
    manager->UpdateDevices(&handler);
    EXPECT_TRUE(handler.events.isEmpty());
    // The hold request, six chunks for 5168 bytes and the release request.
    EXPECT_EQ(bridge.GetRequests(0xA0).size(), 8);

    // The bridge restarts under its real identity at a new address.
    host->Unplug("1-2@5");
    Plug("1-2@6", 2, &bridge);
    // The bridge comes back with product id 2, for which the manager asks the device itself; the
    // answer 5 is what gets reported.
    bridge.SetReportedProductId(5);
    manager->UpdateDevices(&handler);
    EXPECT_EQ(handler.events, QStringList({"+5"}));
}

TEST_F(WinUsbTest, AGenericProductIdIsReplacedOnlyByAPositiveAnswer)
{
    // An answer of 0 does not count, so the device keeps the id 2 from its descriptor, while the 7
    // below replaces it.
    first.SetReportedProductId(0);
    Plug("1-2@5", 2, &first);
    manager->UpdateDevices(&handler);
    EXPECT_EQ(handler.events, QStringList({"+2"}));
    second.SetReportedProductId(7);
    Plug("1-3@6", 2, &second);
    manager->UpdateDevices(&handler);
    EXPECT_EQ(handler.events, QStringList({"+2", "+7"}));
}

TEST_F(WinUsbTest, DevicesThatCannotBeOpenedOrDescribedAreSkippedAndTriedAgain)
{
    FakeUsbHost::Device& device = Plug("1-2@5", 4, &first);
    // Three scans of one device: opening fails, then reading the descriptor fails, then both work.
    // A failed attempt must leave no trace of the instance, or the last scan would pass it over as
    // known.
    device.failOpen = true;
    manager->UpdateDevices(&handler);
    device.failOpen = false;
    device.failDescriptor = true;
    manager->UpdateDevices(&handler);
    EXPECT_TRUE(handler.events.isEmpty());
    device.failDescriptor = false;
    manager->UpdateDevices(&handler);
    EXPECT_EQ(handler.events, QStringList({"+4"}));
}

TEST_F(WinUsbTest, AnEleventhDeviceWaitsForAFreeSlot)
{
    std::vector<std::unique_ptr<TrellisEmulator>> devices;
    for (int i = 0; i < 11; ++i) {
        devices.push_back(std::make_unique<TrellisEmulator>(4));
        // Instances run from "1-1@10" to "1-11@20", so the last one is the eleventh in plug order.
        Plug(QStringLiteral("1-%1@%2").arg(i + 1).arg(i + 10), 4, devices.back().get());
    }
    manager->UpdateDevices(&handler);
    EXPECT_EQ(handler.events.size(), 10);
    // With ten slots taken the eleventh device is not even opened.
    EXPECT_EQ(host->Get("1-11@20").opens, 0);

    host->Unplug("1-1@10");
    manager->UpdateDevices(&handler);
    // The second scan adds two events: the removal that frees a slot and the arrival that fills
    // it.
    EXPECT_EQ(handler.events.size(), 12);
    EXPECT_EQ(host->Get("1-11@20").opens, 1);
}

TEST_F(WinUsbTest, NamesConnectOnlyTheirOwnLiveDriver)
{
    Plug("1-2@5", 4, &first);
    manager->UpdateDevices(&handler);
    UsbDriver* driver = handler.added[0];
    const QString name = driver->GetDeviceName();
    ASSERT_TRUE(name.startsWith("USB:"));
    // The part after the prefix is lower case.
    EXPECT_EQ(name.mid(4), name.mid(4).toLower());

    // Names that must match nothing: no number, zero, another prefix, letters that are not hex
    // digits, and a number of ten hex digits, which is more than 32 bits hold. None of them may
    // raise an event.
    for (const QString& bad :
         {QStringLiteral("USB:"), QStringLiteral("USB:0"), QStringLiteral("COM:") + name.mid(4),
          QStringLiteral("USB:zz"), QStringLiteral("USB:ffffffffff")})
        EXPECT_EQ(manager->ConnectDevice(&handler, bad), nullptr) << bad.toStdString();
    EXPECT_EQ(handler.events.size(), 1);

    EXPECT_EQ(manager->ConnectDevice(&handler, name), driver);
    // Connecting by name reports the driver again although the scan had already done so.
    EXPECT_EQ(handler.events, QStringList({"+4", "+4"}));
}

TEST_F(WinUsbTest, AStaleNameNeverBindsToALaterDevice)
{
    Plug("1-2@5", 4, &first);
    manager->UpdateDevices(&handler);
    const QString oldName = handler.added[0]->GetDeviceName();
    host->Unplug("1-2@5");
    manager->UpdateDevices(&handler);

    // The new device takes the freed slot (and maybe the freed memory).
    Plug("1-2@6", 4, &second);
    manager->UpdateDevices(&handler);
    ASSERT_EQ(handler.added.size(), 2u);
    // A name built from the slot number or the driver's address alone could repeat here, and the
    // old name would then connect to the new device.
    EXPECT_NE(handler.added[1]->GetDeviceName(), oldName);
    EXPECT_EQ(manager->ConnectDevice(&handler, oldName), nullptr);
}

TEST_F(WinUsbTest, DisconnectReportsTheDriverAndFreesItsSlot)
{
    Plug("1-2@5", 4, &first);
    Plug("1-3@6", 6, &second);
    manager->UpdateDevices(&handler);
    // Names one driver and removes just that one; product 4 stays in the list.
    EXPECT_TRUE(manager->DisconnectDevice(&handler, handler.added[1]));
    EXPECT_EQ(handler.events, QStringList({"+4", "+6", "-6"}));
    // A null driver means all that remain, so product 4 is closed and reported now.
    EXPECT_TRUE(manager->CloseDevice(&handler, nullptr));
    EXPECT_EQ(handler.events, QStringList({"+4", "+6", "-6", "-4"}));
}

TEST_F(WinUsbTest, DriverRequestsUseVendorControlTransfersAndDirectedBulkPipes)
{
    Plug("1-2@5", 4, &first);
    manager->UpdateDevices(&handler);
    UsbDriver* driver = handler.added[0];
    int received = 0;
    uchar answer[2] = {};
    EXPECT_TRUE(driver->VendorRequestIn(0xED, 0, 0, answer, 2, &received));
    EXPECT_EQ(received, 2);
    // A request without data may pass a null buffer with length 0.
    EXPECT_TRUE(driver->VendorRequestOut(0x83, 5, 1, nullptr, 0));
    // Bit 7 of an endpoint address marks the IN direction, so 0x03 can be written but not read,
    // and 0x82 the reverse.
    EXPECT_FALSE(driver->BulkReadRequest(0x03, answer, 2, &received));  // an OUT endpoint
    EXPECT_FALSE(driver->BulkWriteRequest(0x82, answer, 2, &received)); // an IN endpoint
    EXPECT_TRUE(driver->BulkWriteRequest(0x03, answer, 2, &received));
    EXPECT_TRUE(driver->ResetPipe(0x82));
    EXPECT_TRUE(driver->AbortPipe(0x82));
    EXPECT_TRUE(driver->SetPipeTimeout(500));
    EXPECT_EQ(driver->GetDataDriver(), driver);
    const QVector<EmulatedRequest> requests = first.GetRequests();
    // Just the two vendor requests reach this list; the bulk and pipe calls leave no entry in it.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].in);
    EXPECT_FALSE(requests[1].in);
    EXPECT_EQ(requests[1].value, 5);
}

TEST_F(WinUsbTest, AnInertHostReportsNothing)
{
    // The device is plugged in but the host is unavailable, so the scan fails before it reports
    // anything.
    host->available = false;
    Plug("1-2@5", 4, &first);
    EXPECT_FALSE(manager->UpdateDevices(&handler));
    EXPECT_TRUE(handler.events.isEmpty());
    EXPECT_EQ(manager->ConnectDevice(&handler, "USB:1"), nullptr);
}

// No USB device of the maker is plugged into a test machine: the real libusb
// host lists none (or is not available at all) and nothing fails.
TEST(WinUsbDriverMgrOnLibUsb, ListsNoDeviceAndFailsCleanlyWithoutOne)
{
    auto libusb = std::make_unique<ZLibUsbHost>();
    // Kept to question the host directly before the manager takes it over.
    ZLibUsbHost* host = libusb.get();
    EXPECT_TRUE(host->ListDevices(UsbTransportConfig::GetMakerVendorId()).isEmpty());
    // A well-formed instance name that is not present gives null instead of an error.
    EXPECT_EQ(host->OpenDevice("9-9.9@99"), nullptr);
    WinUsbDriverMgr manager(std::move(libusb));
    RecordingUsbEventHandler handler;
    EXPECT_FALSE(manager.UpdateDevices(&handler));
    EXPECT_TRUE(handler.events.isEmpty());
    std::vector<UsbDriver*> drivers;
    // An empty list is still a successful answer, unlike the scan above, which returns false.
    EXPECT_TRUE(manager.GetDrivers(drivers, -1));
    EXPECT_TRUE(drivers.empty());
    EXPECT_EQ(manager.ConnectDevice(&handler, "USB:1"), nullptr);
    EXPECT_TRUE(manager.DisconnectDevice(&handler, nullptr));
}

} // namespace
