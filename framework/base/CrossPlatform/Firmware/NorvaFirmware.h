#pragma once

#include "Firmware/IFirmwareRegistry.h"
#include "Firmware/NorvaFirmwareEnvironment.h"

#include <QMutex>
#include <QString>

#include <memory>
#include <vector>

class NorvaFirmwareDevice;
class QThread;

// The firmware registry: the maker's connected devices that may need new
// firmware, one record each in order of registration. A check picks the
// first record that needs attention (New, Reconnected, or one waiting for
// its device to come back), asks the application through UpgradeRequested,
// runs the family's upgrade action and reports through UpgradeStatus.
// Installed as the process's IFirmwareRegistry while it lives.
//
// Threads: the GUI thread only (the thread that made the registry). A call
// that changes records or runs a check from another thread is refused and
// logged, in every build. The mutex guards the list alone and is never held
// across device requests or events. Event handlers may run
// local event loops that call the registry again: a nested check returns at
// once, and a record removed while its check runs is deleted after it.
class NorvaFirmware : public IFirmwareRegistry
{
public:
    // A record that waits this long for its device gives up (failed).
    static constexpr qint64 kReconnectTimeoutMs = 120000;

    explicit NorvaFirmware(NorvaFirmwareEnvironment environment);
    ~NorvaFirmware() override;
    NorvaFirmware(const NorvaFirmware&) = delete;
    NorvaFirmware& operator=(const NorvaFirmware&) = delete;

    // The program's registry over the installed resources, made and
    // installed on the first call.
    static NorvaFirmware* Instance();
    // Deletes the program's registry, if any (after the hardware manager).
    static void DestroyInstance();

    using IFirmwareRegistry::AddDevice;
    using IFirmwareRegistry::CheckForUpgrades;
    using IFirmwareRegistry::RemoveDevice;
    bool AddDevice(UsbDriver* usb, NorvaBLEDriver* ble) override;
    void RemoveDevice(UsbDriver* usb, NorvaBLEDriver* ble) override;
    void CheckForUpgrades(UsbDriverEventHandler* handler, UsbDriverMgrSet* managers) override;
    bool IsUpgradePending(UsbDriver* driver) override { return IsDeviceInUpgrade(driver); }

    // A record in AwaitingReconnect holds the device's unique id, or the
    // device runs its boot loader.
    bool IsDeviceInUpgrade(UsbDriver* driver);
    NorvaFirmwareDevice* FindDeviceByUsbDriver(const UsbDriver* driver) const;
    NorvaFirmwareDevice* FindDeviceByBLEDriver(const NorvaBLEDriver* driver) const;
    // The records as they stand (pointers owned by the registry).
    std::vector<NorvaFirmwareDevice*> CopyDevices() const;
    // The lookups by name: a record goes by the name it was connected under
    // without its last two characters (the symbols the maker's advertised
    // names end in, NameOfConnectName), keyed by NameKey. A name too short
    // to key (key 0) finds nothing.
    // Every record whose name key matches becomes New, so that the next
    // check asks about it again (the user's own check of a wireless sensor).
    void MarkDeviceByName(const QString& name);
    // A record whose name key matches is New, Reconnected, Failed or Declined.
    bool IsDeviceActiveByName(const QString& name) const;
    // 0 under 7 characters; else the last 6 characters' number plus 65536
    // times the sum of the text's UTF-16 units, dashes removed.
    static quint32 NameKey(const QString& text);
    static QString NameOfConnectName(const QString& connectName);

    // After a PSoC-family device's firmware: its Bluetooth module's firmware,
    // or its settings, too.
    void SetUpdateModuleFirmware(bool on) { m_updateModuleFirmware = on; }
    void SetUpdateModuleSettings(bool on) { m_updateModuleSettings = on; }
    bool GetUpdateModuleFirmware() const { return m_updateModuleFirmware; }
    bool GetUpdateModuleSettings() const { return m_updateModuleSettings; }
    // The USB device to disconnect when the current check ends.
    void SetPendingDisconnect(UsbDriver* driver) { m_pendingDisconnect = driver; }

    const NorvaFirmwareEnvironment& Environment() const { return m_environment; }
    // The record whose upgrade the running check works on, or null.
    const NorvaFirmwareDevice* GetDeviceInWork() const { return m_inWork; }

private:
    NorvaFirmwareDevice* PickDevice() const;
    // Takes the record out of the list; deletes it now, or after the
    // running check when it is the one in work.
    void Discard(NorvaFirmwareDevice* device);
    // True on the thread that made the registry; otherwise logs the refused
    // operation and is false.
    bool IsOwnThread(const char* operation) const;

    NorvaFirmwareEnvironment m_environment;
    mutable QMutex m_mutex;
    std::vector<std::unique_ptr<NorvaFirmwareDevice>> m_devices;
    std::vector<std::unique_ptr<NorvaFirmwareDevice>> m_discarded;
    UsbDriver* m_pendingDisconnect = nullptr;
    NorvaFirmwareDevice* m_inWork = nullptr;
    bool m_updateModuleFirmware = false;
    bool m_updateModuleSettings = false;
    bool m_busy = false;
    QThread* m_thread;
};
