#pragma once

#include "Transports/IBLEDeviceEvents.h"
#include "Transports/NorvaBLEBurstTransfer.h"
#include "Transports/NorvaBLEProbe.h"
#include "Transports/NorvaBLETimeSync.h"

#include <QMutex>
#include <QRecursiveMutex>
#include <QString>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class IBLEDevice;
class IBLEScanner;
class IMonotonicClock;
class INorvaBLEDriverEvents;
class NorvaBLEStorage;
class NorvaBLESensorInfo;
class USBBLEDevice;
class UsbDriver;

// What a wireless sensor says of its link (command 39).
struct BleConnectionInfo
{
    bool connected = false;
    quint32 uniqueId = 0;
    int maxRecvPacket = 20;
    int maxSendPacket = 20;
    int connectionIntervalMs = 0;
    int heap = 0;
    bool extendedPackets = false;
};

// The maker's wireless-sensor protocol over one Bluetooth LE device: generic
// commands with their responses, the unsolicited responses (battery, sensor
// id, time sync, accessory, errors) as INorvaBLEDriverEvents calls, and the
// sample packets of the four sensor channels through their decoders.
//
// Lock rule: the driver mutex serialises commands (held for a whole
// exchange, wait included); the wait mutex guards the response state and is
// the only lock OnRecvData takes besides a decoder's. OnDisconnected and
// SetEventHandler take the driver mutex.
class NorvaBLEDriver : public IBLEDeviceEvents
{
public:
    // Looks a device up by name and marks it in use; null when none has it.
    using DeviceFinder = std::function<IBLEDevice*(const QString& name)>;

    static constexpr int kChannelCount = 4;
    static constexpr int kDefaultPacket = 20;
    static constexpr int kMaxPayload = 144;
    static constexpr int kWaitMs = 1000;
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kMaxNameLength = 12;

    // Characteristic roles.
    static constexpr int kRoleRead = 1;
    static constexpr int kRoleCommand = 2;
    static constexpr int kRoleResponse = 3;
    static constexpr int kRoleSamples = 4;
    static constexpr int kRoleSampleAck = 5;

    // finder: null asks the bridge scanner, then the dongle scanner (those
    // that exist: a look-up makes none).
    // clock: the time base of time sync (null: the system's monotonic clock).
    explicit NorvaBLEDriver(DeviceFinder finder = nullptr, const IMonotonicClock* clock = nullptr);
    ~NorvaBLEDriver() override;
    NorvaBLEDriver(const NorvaBLEDriver&) = delete;
    NorvaBLEDriver& operator=(const NorvaBLEDriver&) = delete;

    // The device of that name on the bridge scanner, else on the dongle
    // scanner (either may be null).
    static IBLEDevice* FindOnScanners(IBLEScanner* bridge, IBLEScanner* dongle, const QString& name);

    static quint32 CharacteristicId(int channel, int role)
    {
        return 0x4A000000u | quint32(channel) << 8 | quint32(role);
    }

    bool Connect(const QString& name);
    // Takes a connected device (not owned), becomes its sink and reads its
    // connection information.
    void SetBLEDriver(IBLEDevice* device);
    // Runs the protocol over the sensor's USB cable: drops the device held,
    // and with a driver makes and owns the tunnel's device on it and
    // switches the sensor's tunnel on (off again, before a null detaches the
    // cable). The USB driver is borrowed.
    void SetUsbDriver(UsbDriver* usb);
    // The cable's driver while the protocol runs over USB, else null.
    UsbDriver* GetUsbDriver() const { return m_usbDriver; }
    void SetEventHandler(INorvaBLEDriverEvents* handler);
    QString GetConnectName() const { return m_connectName; }
    int GetDeviceTypeId() const;
    IBLEDevice* GetDevice() const { return m_device; }
    bool Disconnect();
    bool SetCharNotify(int channel, int role, bool on);

    bool RequestData(int channel, int role, int size);
    bool SendData(int channel, int role, const quint8* bytes, int size, bool responseWanted);
    // The command byte and its payload on the channel's command
    // characteristic; with a wait, true only when the response to this command
    // arrives in time with error 0. A payload that does not fit one packet
    // is refused.
    bool SendGenericData(int channel, int command, const quint8* payload, int length, bool responseWanted,
                         int waitMs);

    int GetMaxSendPacket() const { return m_maxSendPacket; }
    int GetMaxRecvPacket() const { return m_maxRecvPacket; }
    bool HasExtendedPackets() const { return m_extendedPackets; }
    // The last response's error (-1: none arrived) and payload.
    int GetResponseError() const;
    QByteArray GetResponsePayload() const;

    // Commands.
    bool SendNoOp();
    bool SetSamplePeriod(int index, quint32 periodUs, int sampleSize, bool resetOnStart);
    bool SetSampleSize(int index, int size);
    bool SetDeviceName(const QString& name);
    QString GetDeviceName(int selector);
    bool ReadOneSample(int index, quint8* buffer, int size);
    bool StartSampling(const quint16* words, int count);
    bool StopSampling();
    bool RequestSensorID(int index);
    bool SendDisconnectRequest();
    bool IsSpiSensorDetected();
    bool GetFirmwareVersion(int& major, int& minor, QString& text);
    bool GetBleConnectionInfo(BleConnectionInfo& info);
    bool SetRange(int index, int range);
    bool SetTriggerMode(int index, int mode, int level, int pre, int post);
    bool XferAccessoryCmd(quint8* buffer, int length);
    int SetAccessoryPort(int port);
    bool LoadFlashCalData(int channel, int flag);
    bool EnableRawData(int index, int mask);
    // Time sync (see NorvaBLETimeSync).
    bool SyncStartScan(const QString& name) { return m_timeSync->SyncStartScan(name); }
    bool SyncStopScan() { return m_timeSync->SyncStopScan(); }
    bool SyncEvents(int a, quint32 b, quint32 c) { return m_timeSync->SyncEvents(a, b, c); }
    bool SyncReadSysTimestamp(quint32& a, quint32& b) { return m_timeSync->SyncReadSysTimestamp(a, b); }
    bool SyncReadScanTimestamps(bool second, QVector<quint32>& list)
    {
        return m_timeSync->SyncReadScanTimestamps(second, list);
    }
    bool SetCompression(int index, bool on, int shift);
    // Any generic command with its payload; with a wait, true only when its
    // response arrives in time with error 0, its payload then in response.
    bool SendCommand(int channel, int command, const QByteArray& payload, int waitMs,
                     QByteArray* response = nullptr);
    // The command path of the driver's collaborators: SendGenericData under
    // the driver mutex, and the response's payload (whatever arrived) when
    // it succeeds.
    bool Exchange(int channel, int command, const quint8* payload, int length, bool responseWanted,
                  int waitMs, QByteArray* response = nullptr);

    // Non-volatile records of up to 16 bytes, addressed by tag, and the log
    // memory (see NorvaBLEStorage).
    static constexpr int kMaxNvrBytes = 16;
    // got: the bytes copied, at most count and what the device sent.
    bool ReadNVR(int tag, quint8* buffer, int count, int& got);
    bool WriteNVR(int tag, const quint8* bytes, int count);
    bool DeleteNVR(int tag);

    // The device's log memory.
    struct LogStatus
    {
        bool logging = false;
        // The device was told to keep what it logged for a download.
        bool offerDownload = false;
        int count = 0;
        int memory = 0;
    };
    static constexpr int kNewLoggedDataTag = 31;
    static constexpr int kDefaultLogMemory = 131072;
    // False (status untouched but for offerDownload) when the device does
    // not answer with at least four bytes.
    bool GetLogStatus(LogStatus& status);
    bool StartLogging(qint64 startMs, bool flag);
    bool StopLogging();
    // Command 33 (1000 ms): the device forgets what it logged.
    bool DeleteLoggedData();

    // Bursts: up to 1024 bytes in numbered packets, closed by a done
    // exchange that reports the packets missing and a checksum.
    static constexpr int kMaxBurst = 1024;
    static constexpr int kMaxBurstPackets = 32;
    static constexpr int kBurstRecordLocation = 3;
    static constexpr int kBurstLogLocation = 4;
    // The data bytes of one packet on a link of that packet size.
    static int BurstPacketSize(int maxPacket);
    // The complement of the sum of the bytes, 16 bits.
    static quint16 BurstChecksum(const quint8* bytes, int length);
    bool XferSingleTrellisSpiData(int index, const quint8* write, int writeCount, quint8* read, int readCount)
    {
        return m_probe->XferSingleTrellisSpiData(index, write, writeCount, read, readCount);
    }
    bool XferTrellisSpiData(int index, const quint8* write, int writeCount, quint8* read, int readCount)
    {
        return m_probe->XferTrellisSpiData(index, write, writeCount, read, readCount);
    }

    // Burst memory and flash. A transfer moves 1 to 1024 bytes between the
    // computer and the sensor's burst memory (see NorvaBLEBurstTransfer),
    // holding the driver mutex throughout; a read is verified by its checksum.
    bool DoBurstWriteTransfer(const quint8* data, int length);
    bool DoBurstReadTransfer(quint8* destination, int length);
    // The largest transfer: 256 without extended packets or over USB, else by the
    // maximum receive (read) or send packet: above 65 1024, above 33 512.
    int GetMaxTransferSize(bool read = false) const;
    // A transfer's single commands (see NorvaBLEBurstTransfer), sent without
    // waiting: the announcement (command 9: direction 1 read or 0 write, the
    // total bytes, the packet's data bytes), one packet of a write (command
    // 10: its index, then at most 144 bytes), the done request (command 11).
    // They take no driver mutex of their own: a caller that strings them
    // into a transfer holds it.
    bool StartBurstTransfer(int direction, int total, int packetSize)
    {
        return m_burst->StartTransfer(direction, total, packetSize);
    }
    bool WriteBurstPacket(int index, const quint8* data, int length)
    {
        return m_burst->WritePacket(index, data, length);
    }
    bool SendBurstDone(quint32 word) { return m_burst->SendDone(word); }
    // Flash (see NorvaBLEBurstTransfer).
    bool EraseFlash(quint32 address, int count, int selector)
    {
        return m_burst->EraseFlash(address, count, selector);
    }
    bool XferBurstRam(bool read, int location, quint32 address, int count, int* value = nullptr)
    {
        return m_burst->XferBurstRam(read, location, address, count, value);
    }
    bool RestartDevice(quint32 argument) { return m_burst->RestartDevice(argument); }

    // Probe and accessory commands (see NorvaBLEProbe).
    using Pause = std::function<void(int ms)>;
    // The pauses between a probe request and the read of its reply, and
    // between a burst's passes (null: sleep the calling thread).
    void SetPause(Pause pause) { m_pause = std::move(pause); }
    NorvaBLEProbe& GetProbe() const { return *m_probe; }
    static constexpr int kProbePiece = NorvaBLEProbe::kProbePiece;
    static constexpr int kProbeCommandLimit = NorvaBLEProbe::kProbeCommandLimit;
    bool ProbeWrite(const quint8* bytes, int count) { return m_probe->ProbeWrite(bytes, count); }
    bool ProbeCommand(int sub, const quint8* bytes, int count)
    {
        return m_probe->ProbeCommand(sub, bytes, count);
    }
    bool ProbeRead(quint8* buffer, int maximum, int& count)
    {
        return m_probe->ProbeRead(buffer, maximum, count);
    }
    bool SetProbeBaudRate(int baud) { return m_probe->SetProbeBaudRate(baud); }
    bool ProbeSerialFlush() { return m_probe->ProbeSerialFlush(); }
    bool ProbeOff() { return m_probe->ProbeOff(); }
    bool ProbeOn() { return m_probe->ProbeOn(); }
    bool SetControl(int control, int value) { return m_probe->SetControl(control, value); }
    bool CO2WriteRam(const quint8* bytes, int count) { return m_probe->CO2WriteRam(bytes, count); }
    bool CO2ReadDigits(int& value) { return m_probe->CO2ReadDigits(value); }
    bool CO2SendCommand88(int value) { return m_probe->CO2SendCommand88(value); }
    static QByteArray CO2Frame(int command, const quint8 data[5])
    {
        return NorvaBLEProbe::CO2Frame(command, data);
    }
    static quint16 ModbusCrc(const quint8* bytes, int count)
    {
        return NorvaBLEProbe::ModbusCrc(bytes, count);
    }
    bool ODOGetVersions(int& first, int& second, QString& serial)
    {
        return m_probe->ODOGetVersions(first, second, serial);
    }
    bool ODOReadSample(float& first, float& second) { return m_probe->ODOReadSample(first, second); }
    bool ODOGetUserCal(float& first, float& second) { return m_probe->ODOGetUserCal(first, second); }
    int GetDeviceValue() { return m_probe->GetDeviceValue(); }
    double GetDeviceValueHundredths() { return m_probe->GetDeviceValueHundredths(); }
    int GetDeviceValueSlow() { return m_probe->GetDeviceValueSlow(); }
    bool SetDeviceFlag(int flag) { return m_probe->SetDeviceFlag(flag); }
    bool SetDeviceWord(int value) { return m_probe->SetDeviceWord(value); }
    bool HoldSpectralChip(bool hold) { return m_probe->HoldSpectralChip(hold); }
    bool SendCommand54(const quint8* bytes, int count) { return m_probe->SendCommand54(bytes, count); }
    bool SetChannelMode(int index, int mode) { return m_probe->SetChannelMode(index, mode); }
    int GetAccessoryState(int which) { return m_probe->GetAccessoryState(which); }
    bool IsCommand59Set() { return m_probe->IsCommand59Set(); }

    // Time sync: the largest device-minus-host difference of the last burst
    // (ms on the device's 11-bit clock), -1 before its last packet.
    int GetTimeSyncOffset() const { return m_timeSync->GetOffset(); }

    // Sample data of a sensor channel (index 0-3).
    int ReadSampleData(int index, quint8* destination, int maxBytes, int sampleSize);
    int GetSampleDataSize(int index) const;
    bool SendSampleAck(int index, int lastSequence, quint32 missingMask);
    NorvaBLESensorInfo* GetSensorInfo(int index) const;

    // IBLEDeviceEvents (the transport's thread).
    void OnRecvData(int characteristicId, const quint8* bytes, int length) override;
    void OnRequestFailed(int code) override;
    void OnError(int a, int b) override;
    void OnConnected() override;
    void OnDisconnected(int code) override;

    void OnRecvSampleData(int index, const quint8* packet, int length);

private:
    // Holds the driver mutex across the pieces of one port transfer.
    friend class NorvaBLEProbe;

    // SendGenericData under the driver mutex.
    bool Command(int channel, int command, const quint8* payload, int length, int waitMs);
    void ReadConnectionInfo(const char* what);
    void Release();

    std::atomic<UsbDriver*> m_usbDriver{nullptr};
    // The tunnel's device while the protocol runs over USB.
    std::unique_ptr<USBBLEDevice> m_usbDevice;
    DeviceFinder m_finder;
    Pause m_pause;
    std::unique_ptr<NorvaBLEBurstTransfer> m_burst;
    std::unique_ptr<NorvaBLEProbe> m_probe;
    std::unique_ptr<NorvaBLEStorage> m_storage;
    const IMonotonicClock* m_clock;
    std::atomic<IBLEDevice*> m_device{nullptr};
    std::atomic<INorvaBLEDriverEvents*> m_handler{nullptr};
    std::unique_ptr<NorvaBLETimeSync> m_timeSync;
    std::vector<std::unique_ptr<NorvaBLESensorInfo>> m_decoders;
    std::atomic<int> m_maxSendPacket{kDefaultPacket};
    std::atomic<int> m_maxRecvPacket{kDefaultPacket};
    std::atomic<bool> m_extendedPackets{false};
    QString m_connectName;

    int m_lastCommand = -1;
    int m_responseError = -1;
    int m_responseLength = 0;
    quint8 m_response[kMaxPayload] = {};

    mutable QRecursiveMutex m_driverMutex;
    mutable QMutex m_waitMutex;
    QWaitCondition m_waitCondition;
    // Held for each delivery; destruction, once the device no longer calls
    // this driver, waits on it for a delivery still under way.
    QRecursiveMutex m_deliveryMutex;
};
