/*
 * Runs the device and scanner classes on the real Qt Bluetooth backend, on machines where no radio
 * answers. One test scans and connects and expects empty lists and failures within a time limit;
 * the other checks the life of the process-wide scanner.
 */
#include "QtBluetoothBackend.h"
#include "WinBLEDevice.h"
#include "WinBLEScanner.h"

#include "support/TestTimeScale.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

// The test machines have no Bluetooth adapter (or no BlueZ at all): the
// backend must answer with nothing and failures, bounded in time.
TEST(QtBluetoothBackendTest, WithoutAnAdapterNothingIsListedAndConnectFailsInTime)
{
    QtBluetoothBackend backend;
    {
        WinBLEScanner scanner(backend, nullptr, 1000);
        // The scan starts with true even here, so the return value says nothing about an adapter.
        EXPECT_TRUE(scanner.StartScan());
        QVector<BLEDeviceRecord> records;
        scanner.GetDevices(records);
        EXPECT_TRUE(records.isEmpty());
        EXPECT_FALSE(scanner.StopScan());
    }
    WinBLEDevice::Options options;
    options.waitMs = 1000;
    WinBLEDevice device(0x001122334455ull, QStringLiteral("Nobody"), 1025, backend, options);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(device.Connect(0));
    EXPECT_LT(timer.elapsed(), ScaledMs(4000));
    EXPECT_EQ(backend.GetConnectionStatus(0x001122334455ull), IBleBackend::Disconnected);
    const quint8 byte = 0;
    EXPECT_FALSE(device.SendData(0x372A, &byte, 1, false));
}

TEST(QtBluetoothBackendTest, ProcessScannerIsMadeOnceUntilDeleted)
{
    WinBLEScanner* first = WinBLEScanner::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(WinBLEScanner::Instance(), first);
    EXPECT_TRUE(first->StartScan());
    WinBLEScanner::DeleteInstance();
    WinBLEScanner::DeleteInstance();
    WinBLEScanner* second = WinBLEScanner::Instance();
    EXPECT_NE(second, nullptr);
    // A new scanner may land at the old address, so the scan being off is what shows it is new.
    EXPECT_FALSE(second->IsScanning());
    WinBLEScanner::DeleteInstance();
}
