#pragma once

#include "HardwareInterfaces/DeviceEntry.h"

#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class IBLEScanner;
class IKeyboardState;
class INorvaInterface;
class NorvaHardware;
struct BLEDeviceRecord;

namespace Zuzer {
class IInterface;
}

// What the hardware manager offers the user's choice of devices: the list of
// devices that can be connected (serial ports for the balance, an unused USB
// device of an interface's type, classic Bluetooth and Bluetooth LE devices),
// scanning on every radio, connecting the classic devices found, the
// connect-and-harvest question for a wireless sensor holding logged data, and
// re-attaching connected Bluetooth LE devices to their waiting interfaces.
//
// Threads: the GUI thread; the scanners guard their own lists.
class NorvaDeviceList
{
public:
    // What a wireless sensor says of its logging.
    struct LogStatus
    {
        bool logging = false;
        bool offerDownload = false;
        int loggedCount = 0;
        int memorySize = 0;
    };
    using LogStatusReader = std::function<LogStatus(INorvaInterface&)>;
    using PortLister = std::function<void(QStringList&)>;

    explicit NorvaDeviceList(NorvaHardware& hardware);
    ~NorvaDeviceList();
    NorvaDeviceList(const NorvaDeviceList&) = delete;
    NorvaDeviceList& operator=(const NorvaDeviceList&) = delete;

    void GetAvailableDevices(Zuzer::IInterface* hardwareInterface, QVector<Zuzer::DeviceEntry>& entries);
    bool StartWirelessScan();
    bool StopWirelessScan();
    bool ConnectClassicBluetoothDevices();
    bool ConnectAndHarvestQuery(Zuzer::IInterface* hardwareInterface, bool pollFirst, bool* asked);
    // Connects at most two connected Bluetooth LE devices that have a listed
    // interface waiting for them; returns how many it connected.
    int ReattachBLEDevices();
    // The bridge's and the dongle's scanners sleep while the computer does,
    // and wake with it; only scanners that exist are told (none is made).
    void SleepScanners();
    void WakeScanners();

    // ---- what stands in for the layers around it ----
    // The computer's serial ports (empty: the system's).
    void SetPortLister(PortLister lister);
    // The Bluetooth LE scanners of the bridge and of the dongle (null each:
    // the process-wide ones). Borrowed.
    void SetBLEScanners(IBLEScanner* bridge, IBLEScanner* dongle);
    // The keyboard asked for the Shift key (null: the window system's).
    void SetKeyboardState(std::unique_ptr<IKeyboardState> keyboard);
    // Reads a wireless sensor's logging state (empty: its driver's report).
    void SetLogStatusReader(LogStatusReader reader);

private:
    // The records of the bridge scanner, then of the dongle scanner; only
    // scanners that exist are asked.
    QVector<BLEDeviceRecord> GetBLERecords() const;
    IBLEScanner* GetBridgeScanner(bool create) const;
    IBLEScanner* GetDongleScanner(bool create) const;
    bool IsShiftDown() const;

    NorvaHardware& m_hardware;
    PortLister m_portLister;
    IBLEScanner* m_bridge = nullptr;
    IBLEScanner* m_dongle = nullptr;
    std::unique_ptr<IKeyboardState> m_keyboard;
    LogStatusReader m_logStatus;
};
