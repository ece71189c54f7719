/*
 * Runs NorvaUsbDriverMgr and NorvaUsbDriver against FakeKernelDriver, which records the opens and
 * request records and passes traffic to a TrellisEmulator. UpdateDevices scans the device names
 * and reports arrivals and removals to the handler as +id and -id. Each device found is held
 * through two handles, one for the driver and one for its data driver. Much of the checking is
 * about those handles being closed exactly once.
 */
#include "Transports/NorvaUsbDriver.h"
#include "Transports/NorvaUsbDriverMgr.h"
#include "Transports/UsbTransportConfig.h"
#include "Transports/ZInertKernelDriver.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/FakeKernelDriver.h"
#include "fakes/RecordingUsbEventHandler.h"

#include <gtest/gtest.h>

namespace {

// The kernel-driver manager over a simulated kernel driver, with one emulated
// interface behind "\\.\nvusb-3".
class NorvaUsbTest : public ::testing::Test
{
protected:
    NorvaUsbTest()
    {
        auto owned = std::make_unique<FakeKernelDriver>();
        // The raw pointer is taken before the move, since owned is null afterwards. The manager
        // owns the fake from then on.
        kernel = owned.get();
        manager = std::make_unique<NorvaUsbDriverMgr>(std::move(owned));
    }
    void PlugDevice(int productId)
    {
        // Indexing creates the entry, which is what makes the device present at the next scan.
        kernel->devices[name].vendorId = UsbTransportConfig::GetMakerVendorId();
        kernel->devices[name].productId = productId;
        kernel->devices[name].backing = &emulator;
    }
    // The driver from the first arrival. It is not owned here, so use it only while the device is
    // still plugged in.
    NorvaUsbDriver* Driver() { return static_cast<NorvaUsbDriver*>(handler.added.at(0)); }

    const QString name = QStringLiteral("\\\\.\\nvusb-3");
    // Declared before manager, so the drivers go away first while the emulator behind them still
    // exists.
    TrellisEmulator emulator{4};
    FakeKernelDriver* kernel = nullptr;
    std::unique_ptr<NorvaUsbDriverMgr> manager;
    RecordingUsbEventHandler handler;
};

TEST_F(NorvaUsbTest, ARescanWithoutDevicesTriesAllTenNamesAndReportsNothing)
{
    EXPECT_TRUE(manager->UpdateDevices(&handler));
    EXPECT_TRUE(handler.events.isEmpty());
    QStringList expected;
    // Each name is opened twice, once per handle, and with no device the second attempt is made as
    // well: 20 opens in all.
    for (int i = 0; i < 10; ++i)
        expected << NorvaUsbDriverMgr::GetDeviceName(i) << NorvaUsbDriverMgr::GetDeviceName(i);
    EXPECT_EQ(kernel->openedNames, expected);
    EXPECT_EQ(NorvaUsbDriverMgr::GetDeviceName(0), QStringLiteral("\\\\.\\nvusb-0"));
    EXPECT_EQ(kernel->GetOpenHandleCount(), 0);
}

TEST_F(NorvaUsbTest, APresentDeviceKeepsExactlyTwoHandlesAcrossRescansAndGoesWhenUnplugged)
{
    PlugDevice(4);
    manager->UpdateDevices(&handler);
    manager->UpdateDevices(&handler);
    manager->UpdateDevices(&handler);
    // Three scans give one arrival, so a known device is neither reported nor opened again.
    EXPECT_EQ(handler.events, QStringList({"+4"}));
    EXPECT_EQ(kernel->GetOpenHandleCount(), 2);
    EXPECT_TRUE(Driver()->GetDeviceName().isEmpty());
    EXPECT_EQ(Driver()->GetTransportKind(), UsbTransportLocal);
    EXPECT_EQ(manager->ConnectDevice(&handler, QString()), nullptr);

    kernel->devices.remove(name);
    manager->UpdateDevices(&handler);
    EXPECT_EQ(handler.events, QStringList({"+4", "-4"}));
    // The scan that misses the device must also release both handles.
    EXPECT_EQ(kernel->GetOpenHandleCount(), 0);
    std::vector<UsbDriver*> drivers;
    manager->GetDrivers(drivers, -1);
    EXPECT_TRUE(drivers.empty());
}

TEST_F(NorvaUsbTest, AGenericProductIdIsReplacedByTheDevicesAnswer)
{
    PlugDevice(2);
    // The descriptor says 2, but the device answers 6, and 6 is what the handler gets.
    emulator.SetReportedProductId(6);
    manager->UpdateDevices(&handler);
    EXPECT_EQ(handler.events, QStringList({"+6"}));

    manager->DisconnectDevice(&handler, nullptr);
    // Request 0xED is the one that asks the device for its id. When it fails, the descriptor's 2
    // is kept and the device is still added.
    emulator.FailRequests(0xED, -1);
    manager->UpdateDevices(&handler);
    EXPECT_EQ(handler.events, QStringList({"+6", "-6", "+2"}));
}

TEST_F(NorvaUsbTest, VendorRequestRecordsAreExact)
{
    PlugDevice(4);
    manager->UpdateDevices(&handler);
    // Adding the device may already have sent requests, so the list is emptied before the two
    // under test.
    kernel->requestRecords.clear();
    uchar buffer[63];
    int received = -1;
    ASSERT_TRUE(Driver()->VendorRequestIn(0xF2, 0x1234, 0xABCD, buffer, 63, &received));
    EXPECT_GT(received, 1);
    const uchar period[8] = {10, 0, 7, 0, 0, 0, 1, 0};
    ASSERT_TRUE(Driver()->VendorRequestOut(0x81, 0x0102, 0x0003, period, 8));
    ASSERT_EQ(kernel->requestRecords.size(), 2);
    // The first byte is 01 for a read and 00 for a write. Value and index are low byte first:
    // 0x1234 becomes 34 12 and 0xABCD becomes cd ab.
    EXPECT_EQ(kernel->requestRecords[0], QByteArray::fromHex("01020200f2003412cdab"));
    EXPECT_EQ(kernel->requestRecords[1], QByteArray::fromHex("0002020081000201"
                                                             "0300"));
    EXPECT_EQ(emulator.GetRecordSize(3), 7);
}

TEST_F(NorvaUsbTest, EndpointsMapToPipesAndAFifthEndpointGetsNone)
{
    PlugDevice(4);
    emulator.SetTunnelEndpoints(0x04, 0x84);
    manager->UpdateDevices(&handler);
    NorvaUsbDriver* driver = Driver();
    // Pipe numbers are given out by the kernel driver in order of first lookup, here from 10.
    EXPECT_EQ(driver->LookupPipe(0x82), 10);
    EXPECT_EQ(driver->LookupPipe(0x82), 10); // cached, no second call
    EXPECT_EQ(driver->LookupPipe(0x04), 11);
    EXPECT_EQ(driver->LookupPipe(0x84), 12);
    EXPECT_EQ(driver->LookupPipe(0x03), 13);
    // Four endpoints already hold pipes, so the fifth is refused without asking the kernel driver;
    // no record for it appears below.
    EXPECT_EQ(driver->LookupPipe(0x81), -1);
    // A record starts with the direction and the endpoint number without its top bit: 0x82 gives
    // 01 02, and 0x04 gives 00 04. The repeated lookup of 0x82 adds none.
    EXPECT_EQ(kernel->endpointRecords,
              QVector<QByteArray>({QByteArray::fromHex("01020200"), QByteArray::fromHex("00040200"),
                                   QByteArray::fromHex("01040200"), QByteArray::fromHex("00030200")}));
    // The bulk calls reach the mapped endpoints.
    int moved = 0;
    EXPECT_TRUE(driver->BulkWriteRequest(0x03, "abc", 3, &moved));
    EXPECT_EQ(moved, 3);
    EXPECT_EQ(emulator.GetBulkWrites(3), QVector<QByteArray>({QByteArray("abc")}));
    EXPECT_TRUE(driver->ResetPipe(0x82));
    EXPECT_EQ(emulator.GetResetPipeCount(0x82), 1);
    EXPECT_FALSE(driver->BulkReadRequest(0x81, nullptr, 0, &moved)); // pipe -1 refused by the driver
}

TEST_F(NorvaUsbTest, AFailedLookupIsTriedAgainLater)
{
    PlugDevice(4);
    manager->UpdateDevices(&handler);
    kernel->devices[name].failLookup = true;
    EXPECT_EQ(Driver()->LookupPipe(0x82), -1);
    kernel->devices[name].failLookup = false;
    // A failure is not cached, so the endpoint can still get its pipe once the lookup works.
    EXPECT_EQ(Driver()->LookupPipe(0x82), 10);
}

TEST_F(NorvaUsbTest, TheDataDriverUsesTheSecondHandleAndDiesWithItsOwner)
{
    PlugDevice(4);
    manager->UpdateDevices(&handler);
    // The data driver belongs to the driver that returns it and must not be deleted by the caller.
    // Repeated calls give the same object.
    UsbDriver* data = Driver()->GetDataDriver();
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data, Driver());
    EXPECT_EQ(Driver()->GetDataDriver(), data);
    EXPECT_EQ(data->GetProductId(), 4);
    int received = 0;
    uchar answer[2];
    EXPECT_TRUE(data->VendorRequestIn(0xED, 0, 0, answer, 2, &received));
    kernel->devices[name].frameNumber = 1234;
    EXPECT_EQ(Driver()->GetUsbFrameNumber(), 1234);
    EXPECT_FALSE(Driver()->SetPipeTimeout(100));
}

TEST(NorvaUsbDriver, DeletingItClosesBothHandlesOnceAndNeverTheClonesCopy)
{
    FakeKernelDriver kernel;
    TrellisEmulator emulator(4);
    kernel.devices["dev"].backing = &emulator;
    kernel.devices["dev"].productId = 4;
    auto driver = std::make_unique<NorvaUsbDriver>(kernel);
    // Both handles pass to the driver, which closes them when deleted.
    ASSERT_TRUE(driver->Open(kernel.Open("dev"), kernel.Open("dev")));
    // Asks for the data driver so that its destruction is part of the test too.
    ASSERT_NE(driver->GetDataDriver(), nullptr);
    EXPECT_EQ(kernel.GetOpenHandleCount(), 2);
    driver.reset();
    EXPECT_EQ(kernel.GetOpenHandleCount(), 0);
    // No open handles would also be the result if one were closed twice; the count of two rules
    // that out.
    EXPECT_EQ(kernel.closeCount, 2);
}

TEST(NorvaUsbDriver, WithoutADescriptorItIsNotOpened)
{
    ZInertKernelDriver inert;
    NorvaUsbDriver driver(inert);
    EXPECT_FALSE(driver.Open(INorvaKernelDriver::kInvalidHandle, INorvaKernelDriver::kInvalidHandle));
    EXPECT_EQ(driver.GetDataDriver(), nullptr);
    EXPECT_EQ(driver.GetUsbFrameNumber(), -1);
    // A failed read must set the count to 0, so that a caller who looks only at the count sees no
    // data.
    int received = 77;
    uchar buffer[4];
    EXPECT_FALSE(driver.VendorRequestIn(0xED, 0, 0, buffer, 4, &received));
    EXPECT_EQ(received, 0);
}

TEST(NorvaUsbDriverMgr, TheProductsInertBackEndFindsNothing)
{
    NorvaUsbDriverMgr manager(std::make_unique<ZInertKernelDriver>());
    RecordingUsbEventHandler handler;
    // Finding nothing still counts as a successful scan.
    EXPECT_TRUE(manager.UpdateDevices(&handler));
    EXPECT_TRUE(handler.events.isEmpty());
}

} // namespace
