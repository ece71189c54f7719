#pragma once

#include "Transports/IBLEDeviceEvents.h"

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
class NorvaBLEBurstTransfer;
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

    // finder: null asks the bridge scanner, then the dongle scanner.
    // clock: the time base of time sync (null: the system's monotonic clock).
    explicit NorvaBLEDriver(DeviceFinder finder = nullptr, const IMonotonicClock* clock = nullptr);
    ~NorvaBLEDriver() override;
    NorvaBLEDriver(const NorvaBLEDriver&) = delete;
    NorvaBLEDriver& operator=(const NorvaBLEDriver&) = delete;

    // The device of that name on the bridge scanner, else on the dongle
    // scanner (either may be null).
    static IBLEDevice* FindOnScanners(IBLEScanner* bridge, IBLEScanner* dongle, const QString& name);

    static quint32 CharacteristicId(int channel, int role) { return 0x4A000000u | quint32(channel) << 8 | quint32(role); }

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
    bool SyncStartScan(const QString& name);
    bool SyncStopScan();
    bool SyncEvents(int a, quint32 b, quint32 c);
    bool SyncReadSysTimestamp(quint32& a, quint32& b);
    bool SyncReadScanTimestamps(bool second, QVector<quint32>& list);
    bool SetCompression(int index, bool on, int shift);
    // Any generic command with its payload; with a wait, true only when its
    // response arrives in time with error 0, its payload then in response.
    bool SendCommand(int channel, int command, const QByteArray& payload, int waitMs,
                     QByteArray* response = nullptr);

    // Non-volatile records of up to 16 bytes, addressed by tag.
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
    bool XferSingleTrellisSpiData(int index, const quint8* write, int writeCount, quint8* read, int readCount);
    bool XferTrellisSpiData(int index, const quint8* write, int writeCount, quint8* read, int readCount);

    // Burst memory and flash. A transfer moves 1 to 1024 bytes between the
    // computer and the sensor's burst memory (see NorvaBLEBurstTransfer),
    // holding the driver mutex throughout; a read is verified by its checksum.
    bool DoBurstWriteTransfer(const quint8* data, int length);
    bool DoBurstReadTransfer(quint8* destination, int length);
    // The largest transfer: 256 without extended packets or over USB, else by the
    // maximum receive (read) or send packet: above 65 1024, above 33 512.
    int GetMaxTransferSize(bool read = false) const;
    // Command 13 (5000 ms): count bytes at the address of the sensor's own
    // flash (selector 0) or of an attached chip (1).
    bool EraseFlash(quint32 address, int count, int selector);
    // Command 14 (1000 ms): burst memory to a location's flash at the address,
    // or (read) the flash into burst memory; value gets the answer's 16-bit
    // start when there is one, else 0.
    bool XferBurstRam(bool read, int location, quint32 address, int count, int* value = nullptr);
    // Command 16: the sensor restarts into what its flash holds.
    bool RestartDevice(quint32 argument);
    // Command 55 with a control id and value (1000 ms).
    bool SetControl(int control, int value);
    // Command 53, sub-commands 2, 5 and 6 (1000 ms each).
    bool ProbeSerialFlush();
    bool ProbeOff();
    bool ProbeOn();

    // Probe and accessory commands.
    using Pause = std::function<void(int ms)>;
    // The pauses between a probe request and the read of its reply (null:
    // sleep the calling thread).
    void SetPause(Pause pause);
    static constexpr int kProbePiece = 16;
    static constexpr int kProbeCommandLimit = 60;
    bool ProbeWrite(const quint8* bytes, int count);
    bool ProbeCommand(int sub, const quint8* bytes, int count);
    bool ProbeRead(quint8* buffer, int maximum, int& count);
    bool SetProbeBaudRate(int baud);
    bool CO2WriteRam(const quint8* bytes, int count);
    bool CO2ReadDigits(int& value);
    bool CO2SendCommand88(int value);
    // The 9-byte frame of a CO2 probe command with five data bytes.
    static QByteArray CO2Frame(int command, const quint8 data[5]);
    // Modbus RTU's CRC-16 (sent low byte first).
    static quint16 ModbusCrc(const quint8* bytes, int count);
    bool ODOGetVersions(int& first, int& second, QString& serial);
    bool ODOReadSample(float& first, float& second);
    bool ODOGetUserCal(float& first, float& second);
    // Command 55 with sub-command 1: the 16-bit answer, -1 on failure, 0 for
    // an answer of another length.
    int GetDeviceValue();
    double GetDeviceValueHundredths();
    int GetDeviceValueSlow();
    bool SetDeviceFlag(int flag);
    bool SetDeviceWord(int value);
    bool HoldSpectralChip(bool hold);
    bool SendCommand54(const quint8* bytes, int count);
    bool SetChannelMode(int index, int mode);
    int GetAccessoryState(int which);
    bool IsCommand59Set();

    // Time sync: the largest device-minus-host difference of the last burst
    // (ms on the device's 11-bit clock), -1 before its last packet.
    int GetTimeSyncOffset() const { return m_syncOffset; }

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
    // SendGenericData under the driver mutex.
    bool Command(int channel, int command, const quint8* payload, int length, int waitMs);
    void OnTimeSyncResponse(const quint8* bytes);
    void ReadConnectionInfo(const char* what);
    void Release();
    // One Modbus request to the ODO probe and its checked reply (registers from byte 3).
    bool OdoRequest(const char* name, quint16 start, quint16 count, QByteArray& reply);
    // Command 55 with the payload; the response payload on success.
    bool DeviceCommand(const QByteArray& payload, int waitMs, QByteArray* response);

    std::atomic<UsbDriver*> m_usbDriver{nullptr};
    // The tunnel's device while the protocol runs over USB.
    std::unique_ptr<USBBLEDevice> m_usbDevice;
    DeviceFinder m_finder;
    Pause m_pause;
    std::unique_ptr<NorvaBLEBurstTransfer> m_burst;
    const IMonotonicClock* m_clock;
    std::atomic<IBLEDevice*> m_device{nullptr};
    std::atomic<INorvaBLEDriverEvents*> m_handler{nullptr};
    std::atomic<int> m_syncOffset{-1};
    int m_syncMax = 0;
    int m_syncMin = 1000000;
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
