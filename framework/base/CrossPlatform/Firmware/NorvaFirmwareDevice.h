#pragma once

#include "Firmware/FirmwareVersion.h"

#include <QString>
#include <QtGlobal>

class NorvaBLEDriver;
class NorvaFirmware;
struct NorvaFirmwareEnvironment;
class UsbDriver;

// The firmware registry's record of one connected device: its drivers (not
// owned), the versions of its firmware components, where its upgrade stands
// and the share of the whole upgrade the current step covers. A record made
// without a registry describes a device (its versions and version text)
// and raises nothing. GUI thread.
class NorvaFirmwareDevice
{
public:
    enum State
    {
        Idle = 0,
        New = 1,
        AwaitingReconnect = 2,
        Reconnected = 3,
        Done = 4,
        Failed = 5,
        Declined = 6,
    };

    explicit NorvaFirmwareDevice(NorvaFirmware* registry);
    NorvaFirmwareDevice(const NorvaFirmwareDevice&) = delete;
    NorvaFirmwareDevice& operator=(const NorvaFirmwareDevice&) = delete;

    // A non-null USB driver makes its product id the interface id; a non-null
    // BLE driver gives the device name (its connect name) and the interface
    // id (its device type). Null clears only the pointer.
    void BindUsbDriver(UsbDriver* driver);
    void BindBLEDriver(NorvaBLEDriver* driver);

    // Reads the components' versions from the drivers and fills in what the
    // catalog offers; false when the device cannot be read.
    bool ReadVersions();
    // Reads again only whether the device runs its boot loader; false with
    // no USB driver or when it does not answer.
    bool ReadBootMode();
    // One line per component; the boot-mode line last when it runs its
    // boot loader.
    QString GetVersionText() const;

    // The step's catalog id and its localised name (empty without a row).
    void SetStep(int catalogId);
    // The share of the whole upgrade the following reports cover.
    void SetProgressRange(int from, int to);
    // A percentage of the current step, mapped onto the range and raised; a
    // subscriber's cancel is kept in cancelRequested.
    void ReportProgress(int percent);
    // Ends the upgrade: Failed or Done from New, AwaitingReconnect or
    // Reconnected, and the final status raised.
    void FinishUpgrade(bool failed);
    // Decides, asks and runs the family's action; false when the device was
    // told to restart and the record must wait for it.
    bool RunUpgrade();

    // A new id (clock milliseconds << 8 | a counter), kept here and written
    // into the device; false when there is nowhere to write it.
    bool WriteUniqueId();
    // The id a USB device holds (0 when none or unreadable).
    static quint32 ReadUniqueId(UsbDriver* driver, int makerVendorId);

    // Needs(i): version i exists and is out of date, or the upgrade is forced.
    bool Needs(int index) const;
    // The first catalog file, regardless of the folder's letter case.
    QString FirmwarePath(const QString& fileName) const;
    const NorvaFirmwareEnvironment& Environment() const;
    NorvaFirmware* GetRegistry() const { return m_registry; }
    // "Tendril", "Quartz" ... or "Interface 0x00ff".
    static QString FamilyName(int interfaceId);

    UsbDriver* usbDriver = nullptr;
    NorvaBLEDriver* bleDriver = nullptr;
    FirmwareVersionList versions;
    QString deviceName;
    QString connectName;
    QString familyName;
    int interfaceId = 0;
    State state = Idle;
    bool forced = false;
    bool bootMode = false;
    bool extendedBootMode = false;
    bool cancelRequested = false;
    bool moduleStepPending = false;
    bool bridgeDone = false;
    quint32 uniqueId = 0;
    int progressFrom = 0;
    int progressTo = 100;
    int progress = 0;
    int stepId = 0;
    QString stepName;
    // When the record began waiting for its device (clock milliseconds).
    qint64 awaitingSinceMs = 0;

private:
    void RaiseStatus(int percent, bool done, bool failed, bool withStep);
    int InterfaceIdForDispatch() const;

    NorvaFirmware* m_registry;
};
