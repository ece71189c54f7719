/*
 * Tests the emulated device and its helpers by driving them through the real TrellisDriver, so
 * that other tests can rely on them. A sensor is filled in and attached to a channel, the driver
 * is pointed at the emulator, and values set on one side are read back on the other. Time in the
 * streaming test moves only when the test advances it, after which the driver must poll before its
 * FIFO has anything to give. The last test covers the manager that announces devices as they come
 * and go.
 */
#include "emulators/TrellisEmulator.h"
#include "Transports/TrellisDriver.h"
#include "emulators/EmulatedTrajectory.h"
#include "emulators/EmulatedUsbDriverMgr.h"
#include "fakes/RecordingUsbEventHandler.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>

namespace {

constexpr double kSpeedOfSound = 343.0;

TEST(EmulatedTrajectory, AnEchoTakesTwiceTheDistanceOverTheSpeedOfSound)
{
    // 2 * 1.0 / 343 s is 0.005830904 s, or 5830.904 microseconds.
    EXPECT_NEAR(EmulatedTrajectory::EchoMicroseconds(1.0, kSpeedOfSound), 5830.904, 1e-3);
    EXPECT_DOUBLE_EQ(EmulatedTrajectory::EchoMicroseconds(0.0, kSpeedOfSound), 0.0);
    // Only the lowest three bytes are kept, low byte first, so the leading 01 is dropped.
    EXPECT_EQ(EmulatedTrajectory::LittleEndian(0x01020304, 3), QByteArray::fromHex("040302"));
    // A negative value is clamped to 0; it does not wrap to a large unsigned number.
    EXPECT_EQ(EmulatedTrajectory::LittleEndian(-5, 2), QByteArray(2, '\0'));
}

// A motion sensor walking away at 0.5 m/s from 0.4 m, sampled every 50 ms,
// streamed as 4-byte echo times; the driver's FIFO holds the trajectory.
TEST(TrellisEmulatorRoad, StreamsAnEchoTrajectoryThroughTheDriver)
{
    TrellisEmulator device(4, 1);
    EmulatedSensor sensor;
    sensor.memory = EmulatedSensor::MakeMemory(21130, QByteArray("DS"));
    const auto distance = [](double t) { return 0.4 + 0.5 * t; };
    sensor.records = EmulatedTrajectory::Echo(distance, kSpeedOfSound, EmulatedTrajectory::LittleEndian);
    device.AttachSensor(0, sensor);
    // 15 s at 50 ms would give about 300 records; the limit makes the total exact, so the size
    // check below does not depend on timing.
    device.SetSampleLimit(200);

    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    driver.SetFifoCount(1);
    ASSERT_TRUE(driver.SetSamplePeriod(0, 50, 4, 0, 0, 1, 0));
    // The driver is given 50 ms and the emulator reports the same period in seconds.
    EXPECT_DOUBLE_EQ(device.GetSamplePeriod(0), 0.05);
    uchar header[8];
    int received = 0;
    ASSERT_TRUE(driver.ReadDatasheetMemory(0, header, 8, &received));
    EXPECT_EQ(qFromLittleEndian<quint16>(header), 21130);

    ASSERT_TRUE(driver.StartStreaming({1}));
    QByteArray bytes;
    for (int step = 0; step < 30; ++step) { // 15 s: the limit stops at 200 records
        // Each step makes ten records of 4 bytes due. The poll must come after the time has moved
        // and before the FIFO is drained, or the new records would wait for the next step.
        device.AdvanceTime(0.5);
        driver.PollStreamOnce();
        char buffer[4096];
        while (driver.ReadStream(0, buffer, sizeof buffer, 4, &received) && received > 0)
            bytes += QByteArray(buffer, received);
    }
    ASSERT_EQ(bytes.size(), 200 * 4);
    for (int k = 0; k < 200; ++k) {
        const quint32 echo = qFromLittleEndian<quint32>(bytes.constData() + 4 * k);
        // Half a microsecond allows for rounding to whole numbers. Record 0 is taken at time 0,
        // where 0.4 m gives about 2332.36.
        EXPECT_NEAR(echo, EmulatedTrajectory::EchoMicroseconds(distance(0.05 * k), kSpeedOfSound), 0.5) << k;
    }
    driver.SetUsbDriver(nullptr);
}

TEST(TrellisEmulator, AnswersTheIdentityAndChannelRequests)
{
    TrellisEmulator device(2, 4);
    device.SetReportedProductId(6);
    device.SetInterfaceInfo(9, 2, "H");
    EmulatedSensor sensor;
    sensor.statusByte = 0x5A;
    // Little-endian 00 00 01 00 is 65536, which is 1.0 as 16.16 fixed point; the check below
    // divides by 65536 to get it back.
    sensor.calibrationPages[1] = QByteArray::fromHex("00000100");
    device.AttachSensor(2, sensor);
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);

    EXPECT_EQ(driver.ReadProductId(), 6);
    quint32 mask = 0;
    ASSERT_TRUE(driver.ReadSensorPresence(&mask));
    // The mask has one bit per channel, so a sensor on channel 2 alone gives 1 << 2, or 4.
    EXPECT_EQ(mask, 0x4u);
    TrellisChannelStatus status;
    ASSERT_TRUE(driver.ReadChannelStatus(2, &status));
    EXPECT_TRUE(status.sensorPresent);
    ASSERT_TRUE(driver.ReadChannelStatus(1, &status));
    EXPECT_FALSE(status.sensorPresent);
    uchar byte = 0;
    ASSERT_TRUE(driver.ReadSpiData(2, 0x40, 0, 0, &byte, 1, nullptr));
    EXPECT_EQ(byte, 0x5A);
    uchar page[4];
    int received = 0;
    ASSERT_TRUE(driver.ReadSensorCalMemory(2, 1, page, 4, &received));
    EXPECT_EQ(qFromLittleEndian<qint32>(page) / 65536.0, 1.0);
    EXPECT_FALSE(driver.ReadDatasheetMemory(1, page, 4, &received)); // no sensor there

    device.SetLogFileList({2, 3});
    device.SetLogFile(3, "0123456789");
    quint16 entries[2] = {};
    ASSERT_TRUE(driver.ReadLogFileList(entries, 2, &received));
    EXPECT_EQ(entries[1], 3);
    quint32 size = 0;
    ASSERT_TRUE(driver.ReadLogFileSize(3, &size));
    EXPECT_EQ(size, 10u);
    // Reading from position 7 of a 10-byte file leaves three bytes, so the request for 8 succeeds
    // and reports 3.
    ASSERT_TRUE(driver.SetLogFilePosition(3, 7));
    char text[8];
    ASSERT_TRUE(driver.ReadLogFile(3, text, 8, &received));
    EXPECT_EQ(QByteArray(text, received), QByteArray("789"));

    device.SetInterfaceIdStorage({5, 0xFFFF, 0xFFFF, 0xFFFF});
    const quint16 idSlots[4] = {5, 7, 0xFFFF, 0xFFFF};
    ASSERT_TRUE(driver.WriteInterfaceIdStorage(idSlots));
    EXPECT_EQ(device.GetInterfaceIdStorage(), QVector<quint16>({5, 7, 0xFFFF, 0xFFFF}));
    // Writing the slots also changes the product id: it is now 7, the last slot in use, and no
    // longer the 6 set at the start.
    EXPECT_EQ(driver.ReadProductId(), 7);
    driver.SetUsbDriver(nullptr);
}

TEST(TrellisEmulator, FailuresAndUnplugging)
{
    TrellisEmulator device(4);
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    // The first two product id requests fail and the third gets through, so the failures are
    // counted and not permanent.
    device.FailRequests(0xED, 2);
    EXPECT_EQ(driver.ReadProductId(), -1);
    EXPECT_EQ(driver.ReadProductId(), -1);
    EXPECT_EQ(driver.ReadProductId(), 4);
    device.Unplug();
    EXPECT_EQ(driver.ReadProductId(), -1);
    EXPECT_FALSE(driver.ResetStreamPipe());
    EXPECT_EQ(device.GetUsbFrameNumber(), -1);
    // The same emulator object comes back, and the driver goes on using it without being given it
    // again.
    device.Replug();
    EXPECT_EQ(driver.ReadProductId(), 4);
    driver.SetUsbDriver(nullptr);
}

TEST(EmulatedUsbDriverMgr, AnnouncesPluggedDevicesAndReportsUnpluggedOnes)
{
    EmulatedUsbDriverMgr manager;
    RecordingUsbEventHandler handler;
    // The manager takes ownership; the raw pointer is kept only to name the device when it is
    // unplugged.
    UsbDriver* device = manager.Plug(std::make_unique<TrellisEmulator>(4));
    std::vector<UsbDriver*> drivers;
    // A plugged device stays out of the driver list until an update has announced it.
    manager.GetDrivers(drivers, -1);
    EXPECT_TRUE(drivers.empty());
    manager.UpdateDevices(&handler);
    // The repeated update must add no second event for a device already announced.
    manager.UpdateDevices(&handler);
    EXPECT_EQ(handler.events, QStringList({"+4"}));
    manager.Unplug(device);
    manager.UpdateDevices(&handler);
    EXPECT_EQ(handler.events, QStringList({"+4", "-4"}));
}

} // namespace
