#include "Transports/NorvaBLEDriver.h"

#include "Transports/NorvaBLEBurstTransfer.h"

#include "Foundation/Timers/SleepMilliseconds.h"
#include "Foundation/Timers/ZStopwatch.h"
#include "Transports/BLEDScanner.h"
#include "Transports/BLESocketScanner.h"
#include "Transports/IBLEDevice.h"
#include "Transports/INorvaBLEDriverEvents.h"
#include "Transports/NorvaBLESensorInfo.h"
#include "Transports/USBBLEDevice.h"
#include "Transports/UsbDriver.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

enum Command : int {
    kNoOp = 0,
    kSetSamplePeriod = 1,
    kSetSampleSize = 2,
    kSetDeviceName = 3,
    kReadDeviceName = 4,
    kReadOneSample = 5,
    kStartSampling = 6,
    kStopSampling = 7,
    kRequestSensorId = 8,
    kXferTrellisSpi = 15,
    kDisconnectRequest = 17,
    kSpiSensorDetect = 19,
    kFirmwareVersion = 21,
    kConnectionInfo = 39,
    kSetRange = 40,
    kSetTriggerMode = 41,
    kXferAccessory = 42,
    kSetAccessoryPort = 43,
    kLoadFlashCalData = 44,
    kEnableRawData = 45,
    kSyncStartScan = 46,
    kSyncStopScan = 47,
    kSyncEvents = 48,
    kSyncReadSysTimestamp = 50,
    kSyncReadScanTimestamps = 51,
    kSetCompression = 58,
    kXferBurstRam = 14,
    kLogStart = 25,
    kLogStop = 32,
    kLogStatus = 34,
    kWriteNvr = 36,
    kReadNvr = 37,
    kDeleteNvr = 38,
};

enum Response : int {
    kBurstData = 10,
    kBurstDone = 11,
    kSync = 129,
    kSensorId = 130,
    kDeviceError = 131,
    kBatteryInfo = 133,
    kBurstBegin = 134,
    kBurstEnd = 135,
    kAccessoryDetect = 136,
    kGenericResponse = 192,
};

constexpr int kSpiPiece = 16;
// The sensor's USB tunnel is switched with this vendor request: value 0 on, 1 off.
constexpr int kTunnelRequest = 0xFB;
constexpr int kTunnelIndex = 0x3500;
constexpr int kCompressionWaitMs = 2000;

quint32 WsLe32(const quint8* bytes)
{
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

void WsPutLe16(QByteArray& out, quint32 value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

void WsPutLe32(QByteArray& out, quint32 value)
{
    WsPutLe16(out, value);
    WsPutLe16(out, value >> 16);
}

QByteArray WsPayload(std::initializer_list<int> bytes)
{
    QByteArray payload;
    for (int b : bytes)
        payload.append(char(b));
    return payload;
}

const quint8* WsBytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const quint8*>(bytes.constData());
}

IBLEDevice* FindOnProcessScanners(const QString& name)
{
    return NorvaBLEDriver::FindOnScanners(BLESocketScanner::Instance(), BLEDScanner::Instance(), name);
}

} // namespace

IBLEDevice* NorvaBLEDriver::FindOnScanners(IBLEScanner* bridge, IBLEScanner* dongle, const QString& name)
{
    if (IBLEDevice* device = bridge ? bridge->FindDevice(name) : nullptr)
        return device;
    return dongle ? dongle->FindDevice(name) : nullptr;
}

NorvaBLEDriver::NorvaBLEDriver(DeviceFinder finder, const IMonotonicClock* clock)
    : m_finder(finder ? std::move(finder) : DeviceFinder(&FindOnProcessScanners)), m_clock(clock)
{
    m_burst = std::make_unique<NorvaBLEBurstTransfer>(*this, [this](int ms) {
        if (m_pause)
            m_pause(ms);
        else
            SleepMilliseconds(ms);
    });
    for (int i = 0; i < kChannelCount; ++i)
        m_decoders.push_back(std::make_unique<NorvaBLESensorInfo>());
}

NorvaBLEDriver::~NorvaBLEDriver()
{
    {
        QMutexLocker lock(&m_driverMutex);
        Release();
    }
    {
        QMutexLocker delivery(&m_deliveryMutex);
        m_decoders.clear();
    }
    if (INorvaBLEDriverEvents* handler = m_handler.load())
        handler->OnInterfaceRemoved();
}

void NorvaBLEDriver::Release()
{
    IBLEDevice* device = m_device.exchange(nullptr);
    if (device) {
        device->SetEventHandler(nullptr);
        device->SetInUse(false);
    }
    m_usbDriver = nullptr;
    // The tunnel's device is ours: it goes, and its receive thread with it.
    m_usbDevice.reset();
}

void NorvaBLEDriver::SetUsbDriver(UsbDriver* usb)
{
    QMutexLocker lock(&m_driverMutex);
    UsbDriver* old = m_usbDriver;
    if (old && !usb)
        old->VendorRequestOut(kTunnelRequest, 1, kTunnelIndex, nullptr, 0);
    Release();
    if (!usb)
        return;
    // A link of its own: the packet sizes of a new connection.
    m_maxSendPacket = kDefaultPacket;
    m_maxRecvPacket = kDefaultPacket;
    m_extendedPackets = false;
    auto device = std::make_unique<USBBLEDevice>(m_connectName, usb->GetProductId(), m_clock);
    // The sink first: the sensor may speak as soon as its thread runs.
    device->SetEventHandler(this);
    device->Attach(usb);
    m_usbDriver = usb;
    m_device = device.get();
    m_usbDevice = std::move(device);
    usb->VendorRequestOut(kTunnelRequest, 0, kTunnelIndex, nullptr, 0);
}

bool NorvaBLEDriver::Connect(const QString& name)
{
    QMutexLocker lock(&m_driverMutex);
    Release();
    m_connectName = name;
    if (name.isEmpty())
        return false;
    IBLEDevice* device = m_finder(name);
    if (!device) {
        qDebug().noquote() << QStringLiteral("NorvaBLEDriver failed to find BLE device for ") + name;
        return false;
    }
    if (!device->Connect(kConnectTimeoutMs)) {
        device->SetEventHandler(nullptr);
        device->SetInUse(false);
        qDebug().noquote() << QStringLiteral("NorvaBLEDriver failed to connect to ") + name;
        return false;
    }
    device->SetEventHandler(this);
    m_device = device;

    int failedChannel = -1;
    if (!device->SetNotify(CharacteristicId(0, kRoleResponse), true)) {
        failedChannel = 0;
    } else {
        for (int channel = 1; channel <= kChannelCount; ++channel) {
            if (!device->SetNotify(CharacteristicId(channel, kRoleSamples), true) ||
                !device->SetNotify(CharacteristicId(channel, kRoleResponse), true)) {
                failedChannel = channel;
                break;
            }
        }
    }
    if (failedChannel == 0 || failedChannel == 1)
        qDebug("NorvaBLEDriver could not enable notifications");
    ReadConnectionInfo("BLE Connect");
    return true;
}

void NorvaBLEDriver::SetBLEDriver(IBLEDevice* device)
{
    QMutexLocker lock(&m_driverMutex);
    Release();
    if (!device)
        return;
    m_device = device;
    // The sink first: the answer to the connection-info request comes through it.
    device->SetEventHandler(this);
    ReadConnectionInfo("SetBLEDriver");
}

void NorvaBLEDriver::ReadConnectionInfo(const char* what)
{
    BleConnectionInfo info;
    if (GetBleConnectionInfo(info)) {
        m_maxSendPacket = info.maxSendPacket;
        m_maxRecvPacket = info.maxRecvPacket;
        m_extendedPackets = info.extendedPackets;
    } else {
        m_maxSendPacket = kDefaultPacket;
        m_maxRecvPacket = kDefaultPacket;
        m_extendedPackets = false;
    }
    qDebug("%s: maxSendPkt=%d maxRecvPkt=%d ConnInterval=%dms heap=%d ExtdPkts=%d", what, int(m_maxSendPacket),
           int(m_maxRecvPacket), info.connectionIntervalMs, info.heap, int(info.extendedPackets));
}

void NorvaBLEDriver::SetEventHandler(INorvaBLEDriverEvents* handler)
{
    QMutexLocker lock(&m_driverMutex);
    m_handler = handler;
}

int NorvaBLEDriver::GetDeviceTypeId() const
{
    IBLEDevice* device = m_device;
    return device ? device->GetDeviceTypeId() : 0;
}

bool NorvaBLEDriver::Disconnect()
{
    IBLEDevice* device = m_device;
    return device ? device->Disconnect() : false;
}

bool NorvaBLEDriver::SetCharNotify(int channel, int role, bool on)
{
    IBLEDevice* device = m_device;
    return device ? device->SetNotify(CharacteristicId(channel, role), on) : false;
}

bool NorvaBLEDriver::RequestData(int channel, int role, int size)
{
    IBLEDevice* device = m_device;
    if (!device)
        return false;
    if (!device->RecvData(CharacteristicId(channel, role), size)) {
        qDebug("Failed to request data: ch=%d, cmd=%d, size=%d", channel, role, size);
        return false;
    }
    return true;
}

bool NorvaBLEDriver::SendData(int channel, int role, const quint8* bytes, int size, bool responseWanted)
{
    IBLEDevice* device = m_device;
    if (!device)
        return false;
    if (!device->SendData(CharacteristicId(channel, role), bytes, size, false)) {
        qDebug("Failed to send data: ch=%d, cmd=%d, size=%d, needResp=%d", channel, role, size, int(responseWanted));
        return false;
    }
    return true;
}

bool NorvaBLEDriver::SendGenericData(int channel, int command, const quint8* payload, int length,
                                     bool responseWanted, int waitMs)
{
    IBLEDevice* device = m_device;
    if (!device)
        return false;
    length = qMax(length, 0);
    // A payload cut to fit would be a different command: refuse it.
    const int room = qMin(int(m_maxSendPacket) - 1, kMaxPayload - 1);
    if (length > room) {
        qDebug("Generic BLE cmd 0x%02x: payload of %d bytes does not fit in %d", command, length, room);
        return false;
    }
    quint8 packet[kMaxPayload];
    packet[0] = quint8(command);
    if (length > 0)
        memcpy(packet + 1, payload, size_t(length));
    {
        // Cleared before sending, so that a response to an earlier command
        // that came too late completes nothing.
        QMutexLocker wait(&m_waitMutex);
        m_lastCommand = command & 0xFF;
        m_responseError = -1;
        m_responseLength = 0;
    }
    if (!device->SendData(CharacteristicId(channel, kRoleCommand), packet, length + 1, false)) {
        qDebug("Failed to send generic data: ch=%d, gcmd=%d, size=%d, needResp=%d", channel, command, length + 1,
               int(responseWanted));
        return false;
    }
    if (waitMs <= 0)
        return true;
    QMutexLocker wait(&m_waitMutex);
    QDeadlineTimer deadline(waitMs);
    while (m_responseError == -1 && !deadline.hasExpired())
        m_waitCondition.wait(&m_waitMutex, deadline);
    if (m_responseError != 0) {
        qDebug("Error %d response to generic BLE cmd 0x%02x", m_responseError, command);
        return false;
    }
    return true;
}

bool NorvaBLEDriver::Command(int channel, int command, const quint8* payload, int length, int waitMs)
{
    QMutexLocker lock(&m_driverMutex);
    return SendGenericData(channel, command, payload, length, waitMs > 0, waitMs);
}

int NorvaBLEDriver::GetResponseError() const
{
    QMutexLocker wait(&m_waitMutex);
    return m_responseError;
}

QByteArray NorvaBLEDriver::GetResponsePayload() const
{
    QMutexLocker wait(&m_waitMutex);
    return QByteArray(reinterpret_cast<const char*>(m_response), m_responseLength);
}

bool NorvaBLEDriver::SendNoOp()
{
    return Command(0, kNoOp, nullptr, 0, 0);
}

bool NorvaBLEDriver::SetSamplePeriod(int index, quint32 periodUs, int sampleSize, bool resetOnStart)
{
    QByteArray payload;
    WsPutLe32(payload, periodUs);
    payload.append(char(sampleSize));
    payload.append(char(resetOnStart ? 1 : 0));
    return Command(index + 1, kSetSamplePeriod, WsBytesOf(payload), payload.size(), 0);
}

bool NorvaBLEDriver::SetSampleSize(int index, int size)
{
    QByteArray payload;
    WsPutLe16(payload, quint32(size));
    return Command(index + 1, kSetSampleSize, WsBytesOf(payload), payload.size(), 0);
}

bool NorvaBLEDriver::SetDeviceName(const QString& name)
{
    QString cut = name;
    if (cut.size() > kMaxNameLength) {
        cut.truncate(kMaxNameLength);
        qDebug("Device name truncated to 12 characters");
    }
    // The device takes as many bytes as the name has characters.
    const QByteArray payload = cut.toUtf8().left(cut.size());
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(0, kSetDeviceName, WsBytesOf(payload), payload.size(), true, kWaitMs)) {
        qDebug("Error %d writing device name", GetResponseError());
        return false;
    }
    return true;
}

QString NorvaBLEDriver::GetDeviceName(int selector)
{
    const quint8 payload = quint8(selector);
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(0, kReadDeviceName, &payload, 1, true, kWaitMs)) {
        qDebug("Error %d reading device name", GetResponseError());
        return QString();
    }
    return QString::fromUtf8(GetResponsePayload());
}

bool NorvaBLEDriver::ReadOneSample(int index, quint8* buffer, int size)
{
    if (size < 0 || size > 16)
        return false;
    const quint8 payload = quint8(size);
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(index + 1, kReadOneSample, &payload, 1, true, kWaitMs)) {
        qDebug("Error %d while reading a sample", GetResponseError());
        return false;
    }
    // Never more than the device sent.
    const QByteArray response = GetResponsePayload();
    const int count = qMin(size, int(response.size()));
    if (buffer && count > 0)
        memcpy(buffer, response.constData(), size_t(count));
    return true;
}

bool NorvaBLEDriver::StartSampling(const quint16* words, int count)
{
    QMutexLocker lock(&m_driverMutex);
    for (auto& decoder : m_decoders)
        if (decoder)
            decoder->Reset();
    QByteArray payload;
    for (int i = 0; i < qMin(count, 8); ++i)
        WsPutLe16(payload, words[i]);
    return SendGenericData(0, kStartSampling, WsBytesOf(payload), payload.size(), false, 0);
}

bool NorvaBLEDriver::StopSampling()
{
    return Command(0, kStopSampling, nullptr, 0, 0);
}

bool NorvaBLEDriver::RequestSensorID(int index)
{
    return Command(index + 1, kRequestSensorId, nullptr, 0, 0);
}

bool NorvaBLEDriver::SendDisconnectRequest()
{
    return Command(0, kDisconnectRequest, nullptr, 0, 0);
}

bool NorvaBLEDriver::IsSpiSensorDetected()
{
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(0, kSpiSensorDetect, nullptr, 0, true, kWaitMs)) {
        qDebug("Error %d while detecting SPI sensor", GetResponseError());
        return false;
    }
    const QByteArray response = GetResponsePayload();
    return !response.isEmpty() && response[0] != 0;
}

bool NorvaBLEDriver::GetFirmwareVersion(int& major, int& minor, QString& text)
{
    QMutexLocker lock(&m_driverMutex);
    {
        QMutexLocker wait(&m_waitMutex);
        memset(m_response, 0, sizeof m_response);
    }
    if (!SendGenericData(0, kFirmwareVersion, nullptr, 0, true, kWaitMs)) {
        qDebug("Error %d while getting firmware version", GetResponseError());
        return false;
    }
    const QByteArray response = GetResponsePayload();
    if (response.size() < 2) {
        qDebug("Error %d while getting firmware version", GetResponseError());
        return false;
    }
    major = quint8(response[0]);
    minor = quint8(response[1]);
    const QByteArray rest = response.mid(2);
    const int end = rest.indexOf('\0');
    text = QString::fromUtf8(end < 0 ? rest : rest.left(end));
    return true;
}

bool NorvaBLEDriver::GetBleConnectionInfo(BleConnectionInfo& info)
{
    info = BleConnectionInfo();
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(0, kConnectionInfo, nullptr, 0, true, kWaitMs))
        return false;
    const QByteArray response = GetResponsePayload();
    const quint8* b = WsBytesOf(response);
    if (response.size() > 3) {
        info.connected = b[0] != 0;
        info.uniqueId = quint32(b[1]) | quint32(b[2]) << 8 | quint32(b[3]) << 16;
    }
    if (response.size() >= 10) {
        info.maxRecvPacket = b[4];
        info.maxSendPacket = b[5];
        info.connectionIntervalMs = (int(b[6]) | int(b[7]) << 8) * 5 / 4;
        info.heap = int(b[8]) | int(b[9]) << 8;
        info.extendedPackets = true;
    }
    return true;
}

bool NorvaBLEDriver::SetRange(int index, int range)
{
    const quint8 payload[] = {0, 0, quint8(range)};
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(index + 1, kSetRange, payload, 3, true, kWaitMs)) {
        qDebug("Error %d while calling SetRange", GetResponseError());
        return false;
    }
    return true;
}

bool NorvaBLEDriver::SetTriggerMode(int index, int mode, int level, int pre, int post)
{
    QMutexLocker lock(&m_driverMutex);
    if (NorvaBLESensorInfo* decoder = GetSensorInfo(index))
        decoder->SetTriggerMark(mode != 0);
    QByteArray payload;
    WsPutLe16(payload, quint32(mode));
    WsPutLe16(payload, quint32(level));
    WsPutLe16(payload, quint32(pre));
    WsPutLe16(payload, quint32(post));
    return SendGenericData(index + 1, kSetTriggerMode, WsBytesOf(payload), payload.size(), false, 0);
}

bool NorvaBLEDriver::XferAccessoryCmd(quint8* buffer, int length)
{
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(0, kXferAccessory, buffer, length, true, kWaitMs)) {
        qDebug("Error %d while sending accessory cmd", GetResponseError());
        return false;
    }
    const QByteArray response = GetResponsePayload();
    const int count = qMin(length, int(response.size()));
    if (buffer && count > 0)
        memcpy(buffer, response.constData(), size_t(count));
    return true;
}

int NorvaBLEDriver::SetAccessoryPort(int port)
{
    const quint8 payload = quint8(port);
    QMutexLocker lock(&m_driverMutex);
    const bool sent = SendGenericData(0, kSetAccessoryPort, &payload, 1, true, kWaitMs);
    const QByteArray response = GetResponsePayload();
    if (!sent || response.isEmpty()) {
        qDebug("Error %d while setting accessory port", GetResponseError());
        return -1;
    }
    return quint8(response[0]);
}

bool NorvaBLEDriver::LoadFlashCalData(int channel, int flag)
{
    const quint8 payload[] = {quint8(flag), 0};
    return Command(channel, kLoadFlashCalData, payload, 2, kWaitMs);
}

bool NorvaBLEDriver::EnableRawData(int index, int mask)
{
    QByteArray payload;
    WsPutLe16(payload, quint32(mask));
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(index + 1, kEnableRawData, WsBytesOf(payload), payload.size(), true, kWaitMs)) {
        qDebug("Error %d while enabling raw data", GetResponseError());
        return false;
    }
    return true;
}

bool NorvaBLEDriver::SyncStartScan(const QString& name)
{
    const QByteArray payload = name.toUtf8();
    return Command(0, kSyncStartScan, WsBytesOf(payload), payload.size(), kWaitMs);
}

bool NorvaBLEDriver::SyncStopScan()
{
    return Command(0, kSyncStopScan, nullptr, 0, kWaitMs);
}

bool NorvaBLEDriver::SyncEvents(int a, quint32 b, quint32 c)
{
    {
        QMutexLocker wait(&m_waitMutex);
        m_syncOffset = -1;
        m_syncMax = 0;
        m_syncMin = 1000000;
    }
    QByteArray payload;
    payload.append(char(a));
    WsPutLe32(payload, b);
    WsPutLe32(payload, c);
    return SendGenericData(0, kSyncEvents, WsBytesOf(payload), payload.size(), false, kWaitMs);
}

bool NorvaBLEDriver::SyncReadSysTimestamp(quint32& a, quint32& b)
{
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(0, kSyncReadSysTimestamp, nullptr, 0, true, kWaitMs))
        return false;
    const QByteArray response = GetResponsePayload();
    if (response.size() != 8)
        return false;
    a = WsLe32(WsBytesOf(response));
    b = WsLe32(WsBytesOf(response) + 4);
    return true;
}

bool NorvaBLEDriver::SyncReadScanTimestamps(bool second, QVector<quint32>& list)
{
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(0, kSyncReadScanTimestamps + (second ? 1 : 0), nullptr, 0, true, kWaitMs))
        return false;
    const QByteArray response = GetResponsePayload();
    if (response.size() != 16)
        return false;
    for (int i = 0; i < 4; ++i)
        list.append(WsLe32(WsBytesOf(response) + 4 * i));
    return true;
}

bool NorvaBLEDriver::SendCommand(int channel, int command, const QByteArray& payload, int waitMs,
                                 QByteArray* response)
{
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(channel, command, WsBytesOf(payload), payload.size(), waitMs > 0, waitMs))
        return false;
    if (response)
        *response = waitMs > 0 ? GetResponsePayload() : QByteArray();
    return true;
}

bool NorvaBLEDriver::ReadNVR(int tag, quint8* buffer, int count, int& got)
{
    got = 0;
    if (count < 1 || count > kMaxNvrBytes || !buffer) {
        qDebug("Invalid count %d while reading NVR", count);
        return false;
    }
    const quint8 payload[] = {quint8(tag), quint8(count)};
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(0, kReadNvr, payload, 2, true, kWaitMs))
        return false;
    const QByteArray response = GetResponsePayload();
    got = qMin(count, int(response.size()));
    if (got > 0)
        memcpy(buffer, response.constData(), size_t(got));
    return true;
}

bool NorvaBLEDriver::WriteNVR(int tag, const quint8* bytes, int count)
{
    if (count < 1 || count > kMaxNvrBytes || !bytes) {
        qDebug("Invalid count %d while writing NVR", count);
        return false;
    }
    quint8 payload[1 + kMaxNvrBytes];
    payload[0] = quint8(tag);
    memcpy(payload + 1, bytes, size_t(count));
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(0, kWriteNvr, payload, count + 1, true, kWaitMs)) {
        if (GetResponseError() > 0)
            qDebug("Error %d while writing NVR", GetResponseError());
        return false;
    }
    return true;
}

bool NorvaBLEDriver::DeleteNVR(int tag)
{
    const quint8 payload = quint8(tag);
    return Command(0, kDeleteNvr, &payload, 1, kWaitMs);
}

bool NorvaBLEDriver::GetLogStatus(LogStatus& status)
{
    quint8 flag = 0;
    int got = 0;
    status.offerDownload = ReadNVR(kNewLoggedDataTag, &flag, 1, got) && got == 1 && flag != 0;
    QByteArray reply;
    if (!SendCommand(0, kLogStatus, QByteArray(), 2000, &reply) || reply.size() < 4)
        return false;
    const auto* b = WsBytesOf(reply);
    status.logging = b[0] & 1;
    status.count = int(b[1]) | int(b[2]) << 8 | int(b[3]) << 16;
    status.memory = reply.size() >= 6 ? (int(b[4]) | int(b[5]) << 8) * 1024 : kDefaultLogMemory;
    return true;
}

bool NorvaBLEDriver::StartLogging(qint64 startMs, bool flag)
{
    QByteArray payload;
    WsPutLe32(payload, quint32(quint64(startMs) & 0xFFFFFFFFu));
    WsPutLe32(payload, quint32(quint64(startMs) >> 32));
    payload.append(char(flag ? 1 : 0));
    if (!SendCommand(0, kLogStart, payload, kWaitMs)) {
        qDebug("Error %d while starting logging", GetResponseError());
        return false;
    }
    return true;
}

bool NorvaBLEDriver::StopLogging()
{
    if (!SendCommand(0, kLogStop, QByteArray(), kWaitMs)) {
        qDebug("Error %d while stopping logging", GetResponseError());
        return false;
    }
    return true;
}

int NorvaBLEDriver::BurstPacketSize(int maxPacket)
{
    return NorvaBLEBurstTransfer::PacketPayload(maxPacket);
}

quint16 NorvaBLEDriver::BurstChecksum(const quint8* bytes, int length)
{
    return NorvaBLEBurstTransfer::Checksum(bytes, length);
}

bool NorvaBLEDriver::SetCompression(int index, bool on, int shift)
{
    const quint8 payload[] = {quint8(on ? 1 : 0), quint8(shift)};
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(index + 1, kSetCompression, payload, 2, false, kCompressionWaitMs))
        return false;
    if (NorvaBLESensorInfo* decoder = GetSensorInfo(index))
        decoder->SetCompression(on, shift);
    return true;
}

bool NorvaBLEDriver::XferSingleTrellisSpiData(int index, const quint8* write, int writeCount, quint8* read,
                                              int readCount)
{
    if (writeCount < 0 || writeCount > kSpiPiece || readCount < 0 || readCount > kSpiPiece) {
        qDebug("XferSingleTrellisSpiData: Rd/Wr count %d/%d is incorrect", readCount, writeCount);
        return false;
    }
    QByteArray payload;
    payload.append(char(readCount));
    if (writeCount > 0)
        payload.append(reinterpret_cast<const char*>(write), writeCount);
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(index + 1, kXferTrellisSpi, WsBytesOf(payload), payload.size(), true, kWaitMs)) {
        qDebug("Error %d reading Trellis SPI data", GetResponseError());
        return false;
    }
    const QByteArray response = GetResponsePayload();
    const int count = qMin(readCount, int(response.size()));
    if (read && count > 0)
        memcpy(read, response.constData(), size_t(count));
    return true;
}

bool NorvaBLEDriver::XferTrellisSpiData(int index, const quint8* write, int writeCount, quint8* read, int readCount)
{
    if (writeCount > kSpiPiece && readCount > 0) {
        qDebug("XferTrellisSpiData: Write count %d is too long", writeCount);
        return false;
    }
    QMutexLocker lock(&m_driverMutex);
    int written = qMin(writeCount, kSpiPiece);
    int readSoFar = qMin(readCount, kSpiPiece);
    if (!XferSingleTrellisSpiData(index, write, written, read, readSoFar))
        return false;
    for (; written < writeCount; written += kSpiPiece) {
        if (!XferSingleTrellisSpiData(index, write + written, qMin(kSpiPiece, writeCount - written), nullptr, 0))
            return false;
    }
    for (; readSoFar < readCount; readSoFar += kSpiPiece) {
        if (!XferSingleTrellisSpiData(index, nullptr, 0, read + readSoFar, qMin(kSpiPiece, readCount - readSoFar)))
            return false;
    }
    return true;
}

NorvaBLESensorInfo* NorvaBLEDriver::GetSensorInfo(int index) const
{
    if (index < 0 || index >= int(m_decoders.size()))
        return nullptr;
    return m_decoders[size_t(index)].get();
}

int NorvaBLEDriver::ReadSampleData(int index, quint8* destination, int maxBytes, int sampleSize)
{
    NorvaBLESensorInfo* decoder = GetSensorInfo(index);
    return decoder ? decoder->ReadSampleData(destination, maxBytes, sampleSize) : 0;
}

int NorvaBLEDriver::GetSampleDataSize(int index) const
{
    NorvaBLESensorInfo* decoder = GetSensorInfo(index);
    return decoder ? decoder->GetSampleDataSize() : 0;
}

bool NorvaBLEDriver::SendSampleAck(int index, int lastSequence, quint32 missingMask)
{
    QByteArray ack;
    WsPutLe32(ack, missingMask);
    ack.append(char(lastSequence));
    return SendData(index + 1, kRoleSampleAck, WsBytesOf(ack), ack.size(), false);
}

void NorvaBLEDriver::OnRecvSampleData(int index, const quint8* packet, int length)
{
    if (index < 0 || index >= kChannelCount)
        return;
    if (index >= int(m_decoders.size()))
        return;
    auto& slot = m_decoders[size_t(index)];
    if (!slot)
        slot = std::make_unique<NorvaBLESensorInfo>();
    const NorvaBLESensorInfo::Ack ack = slot->OnPacket(packet, length);
    if (ack.due)
        SendSampleAck(index, ack.lastReceived, ack.missingMask);
}

void NorvaBLEDriver::OnRecvData(int characteristicId, const quint8* bytes, int length)
{
    QMutexLocker delivery(&m_deliveryMutex);
    const quint32 id = quint32(characteristicId);
    if (!bytes || length <= 0 || (id >> 24) != 0x4A)
        return;
    const int role = int(id & 0xFF);
    const int channel = int((id >> 8) & 0xFF);
    const int code = bytes[0];

    if (role == kRoleResponse && code == kBurstData) {
        m_burst->OnBurstData(bytes, length);
        return;
    }
    if (role == kRoleResponse && code == kBurstDone) {
        m_burst->OnBurstDone(bytes, length);
        return;
    }
    if (role == kRoleResponse && code == kGenericResponse) {
        if (length < 3)
            return;
        QMutexLocker wait(&m_waitMutex);
        if (bytes[2] != m_lastCommand)
            return;
        m_responseError = bytes[1];
        m_responseLength = length >= 4 && length <= 143 ? length - 3 : 0;
        if (m_responseLength > 0)
            memcpy(m_response, bytes + 3, size_t(m_responseLength));
        m_waitCondition.wakeOne();
        return;
    }
    if (role == kRoleResponse && code == kSync) {
        // Sequence and a 32-bit stamp: shorter ones are ignored.
        if (length >= 6)
            OnTimeSyncResponse(bytes);
        return;
    }
    if (channel >= 1 && channel <= kChannelCount) {
        if (role == kRoleSamples) {
            OnRecvSampleData(channel - 1, bytes, length);
            return;
        }
        if (role == kRoleResponse && code == kBurstBegin && length >= 5) {
            if (NorvaBLESensorInfo* decoder = GetSensorInfo(channel - 1))
                decoder->BurstBegin(WsLe32(bytes + 1));
            return;
        }
        if (role == kRoleResponse && code == kBurstEnd) {
            if (NorvaBLESensorInfo* decoder = GetSensorInfo(channel - 1))
                decoder->BurstEnd();
            return;
        }
    }
    INorvaBLEDriverEvents* handler = m_handler;
    if (!handler || role != kRoleResponse)
        return;
    if (code == kSensorId && channel > 0 && length >= 3) {
        handler->OnRecvSensorID(channel - 1, int(bytes[1]) | int(bytes[2]) << 8);
    } else if (code == kBatteryInfo && channel == 0 && length >= 6) {
        const int flags = bytes[5];
        handler->OnBatteryInfo(int(bytes[1]) | int(bytes[2]) << 8, int(bytes[3]) | int(bytes[4]) << 8,
                               (flags & 2) != 0, (flags & 1) != 0, (flags & 4) != 0);
    } else if (code == kAccessoryDetect && length >= 2) {
        handler->OnAccessoryDetect(bytes[1] != 0);
    } else if (code == kDeviceError && length >= 2) {
        handler->OnDeviceError(0, bytes[1]);
    }
}

void NorvaBLEDriver::OnTimeSyncResponse(const quint8* bytes)
{
    const ZStopwatch stopwatch(m_clock);
    const quint32 host = quint32(qint64(std::floor(stopwatch.NowMs() + 0.5)));
    const quint32 device = WsLe32(bytes + 2) / 100u;
    const int d = int((device - host) & 0x7FFu);
    bool done = false;
    {
        QMutexLocker wait(&m_waitMutex);
        m_syncMax = qMax(m_syncMax, d);
        m_syncMin = qMin(m_syncMin, d);
        if (bytes[1] == 0) {
            m_syncOffset = m_syncMax;
            done = true;
        }
    }
    if (done)
        if (INorvaBLEDriverEvents* handler = m_handler)
            handler->OnTimeSync();
}

void NorvaBLEDriver::OnRequestFailed(int code)
{
    if (IBLEDevice* device = m_device)
        device->SetEventHandler(nullptr);
    if (INorvaBLEDriverEvents* handler = m_handler)
        handler->OnError(code);
}

void NorvaBLEDriver::OnError(int a, int b)
{
    INorvaBLEDriverEvents* handler = m_handler;
    qDebug("NorvaBLEDriver::OnError %s event handler", handler ? "with" : "Without");
    if (handler)
        handler->OnDeviceError(a, b);
}

void NorvaBLEDriver::OnConnected()
{
    if (INorvaBLEDriverEvents* handler = m_handler)
        handler->OnInterfaceConnected();
}

void NorvaBLEDriver::OnDisconnected(int code)
{
    QMutexLocker lock(&m_driverMutex);
    Release();
    if (INorvaBLEDriverEvents* handler = m_handler)
        handler->OnInterfaceDisconnected(code);
}

namespace {

enum ProbeCommandCode : int {
    kProbeLine = 53,
    kCommand54 = 54,
    kDeviceSpecific = 55,
    kChannelMode = 56,
    kAccessoryState = 57,
    kCommand59 = 59,
};

enum ProbeSub : int {
    kProbeWriteSub = 0,
    kProbeReadSub = 1,
    kProbePrepare = 2,
    kProbe9600 = 3,
    kProbe115200 = 4,
    kCo2WriteRamSub = 7,
};

constexpr int kCo2PauseMs = 500;
constexpr int kOdoPauseMs = 100;
constexpr int kCo2ReadMax = 64;
constexpr int kOdoReadMax = 32;
constexpr int kSlowDeviceWaitMs = 3000;

float WsLeFloat(const quint8* bytes)
{
    const quint32 bits = WsLe32(bytes);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

void NorvaBLEDriver::SetPause(Pause pause)
{
    m_pause = std::move(pause);
}

bool NorvaBLEDriver::ProbeCommand(int sub, const quint8* bytes, int count)
{
    if (count < 0 || count >= kProbeCommandLimit)
        return false;
    QByteArray payload(1, char(sub));
    if (count > 0)
        payload.append(reinterpret_cast<const char*>(bytes), count);
    return Command(0, kProbeLine, WsBytesOf(payload), payload.size(), kWaitMs);
}

bool NorvaBLEDriver::ProbeWrite(const quint8* bytes, int count)
{
    for (int at = 0; at < count; at += kProbePiece) {
        if (!ProbeCommand(kProbeWriteSub, bytes + at, qMin(kProbePiece, count - at)))
            return false;
    }
    return true;
}

bool NorvaBLEDriver::ProbeRead(quint8* buffer, int maximum, int& count)
{
    count = 0;
    const quint8 payload[] = {quint8(kProbeReadSub), quint8(qBound(0, maximum, 255))};
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(0, kProbeLine, payload, 2, false, kWaitMs))
        return false;
    const QByteArray response = GetResponsePayload();
    count = qMin(maximum, int(response.size()));
    if (buffer && count > 0)
        memcpy(buffer, response.constData(), size_t(count));
    return true;
}

bool NorvaBLEDriver::SetProbeBaudRate(int baud)
{
    if (baud == 9600)
        return ProbeCommand(kProbe9600, nullptr, 0);
    if (baud == 115200)
        return ProbeCommand(kProbe115200, nullptr, 0);
    return false;
}

bool NorvaBLEDriver::CO2WriteRam(const quint8* bytes, int count)
{
    for (int at = 0; at < count; at += kProbePiece) {
        if (!ProbeCommand(kCo2WriteRamSub, bytes + at, qMin(kProbePiece, count - at))) {
            qDebug("CO2WriteRam transfer failed");
            return false;
        }
    }
    return true;
}

QByteArray NorvaBLEDriver::CO2Frame(int command, const quint8 data[5])
{
    QByteArray frame;
    frame.append(char(0xFF));
    frame.append(char(0x01));
    frame.append(char(command));
    frame.append(reinterpret_cast<const char*>(data), 5);
    quint8 sum = 0;
    for (int i = 1; i < 8; ++i)
        sum = quint8(sum + quint8(frame[i]));
    frame.append(char(quint8(-sum)));
    return frame;
}

bool NorvaBLEDriver::CO2ReadDigits(int& value)
{
    if (!SetProbeBaudRate(9600) || !ProbeCommand(kProbePrepare, nullptr, 0))
        return false;
    const quint8 none[5] = {};
    const QByteArray request = CO2Frame(0xA0, none);
    if (!ProbeWrite(WsBytesOf(request), request.size()))
        return false;
    if (m_pause)
        m_pause(kCo2PauseMs);
    else
        QThread::msleep(kCo2PauseMs);
    quint8 reply[kCo2ReadMax];
    int count = 0;
    if (!ProbeRead(reply, kCo2ReadMax, count) || count != 9)
        return false;
    bool digits = true;
    for (int i = 2; i <= 5; ++i) {
        if (reply[i] < '0' || reply[i] > '9') {
            digits = false;
            continue;
        }
        value = value * 10 + (reply[i] - '0');
    }
    return digits;
}

bool NorvaBLEDriver::CO2SendCommand88(int value)
{
    const quint8 data[5] = {quint8((value >> 8) & 0xFF), quint8(value & 0xFF), 0, 0, 0};
    QByteArray payload(1, char(kProbeWriteSub));
    payload += CO2Frame(0x88, data);
    payload.append(char(0));
    return Command(0, kProbeLine, WsBytesOf(payload), payload.size(), kWaitMs);
}

quint16 NorvaBLEDriver::ModbusCrc(const quint8* bytes, int count)
{
    quint16 crc = 0xFFFF;
    for (int i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

bool NorvaBLEDriver::OdoRequest(const char* name, quint16 start, quint16 count, QByteArray& reply)
{
    QByteArray frame;
    frame.append(char(1));
    frame.append(char(3));
    frame.append(char(start >> 8));
    frame.append(char(start & 0xFF));
    frame.append(char(count >> 8));
    frame.append(char(count & 0xFF));
    const quint16 crc = ModbusCrc(WsBytesOf(frame), frame.size());
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    if (!ProbeWrite(WsBytesOf(frame), frame.size())) {
        qDebug("Failed to send '%s' cmd to ODO probe", name);
        return false;
    }
    if (m_pause)
        m_pause(kOdoPauseMs);
    else
        QThread::msleep(kOdoPauseMs);
    quint8 bytes[kOdoReadMax];
    int got = 0;
    const bool read = ProbeRead(bytes, kOdoReadMax, got);
    // A reply counts only when it is whole, from slave 1, to function 3,
    // holds the registers asked for and carries a matching CRC.
    const int dataBytes = got >= 3 ? bytes[2] : 0;
    const bool whole = got >= 5 && dataBytes >= 2 * count && got >= 3 + dataBytes + 2;
    if (!read || !whole || bytes[0] != 1 || bytes[1] != 3 ||
        ModbusCrc(bytes, 3 + dataBytes) != quint16(bytes[3 + dataBytes] | bytes[4 + dataBytes] << 8)) {
        qDebug("Failed to read '%s' response from ODO probe", name);
        return false;
    }
    reply = QByteArray(reinterpret_cast<const char*>(bytes), 3 + dataBytes);
    return true;
}

bool NorvaBLEDriver::ODOGetVersions(int& first, int& second, QString& serial)
{
    QByteArray reply;
    if (!OdoRequest("Get Versions", 0x0700, 2, reply))
        return false;
    const quint8* b = WsBytesOf(reply);
    first = int(b[3]) << 8 | b[4];
    second = int(b[5]) << 8 | b[6];
    if (!OdoRequest("Get Serial Number", 0x0900, 7, reply))
        return false;
    const QByteArray text = reply.mid(4, 12);
    const int end = text.indexOf('\0');
    serial = QString::fromLatin1(end < 0 ? text : text.left(end));
    return true;
}

bool NorvaBLEDriver::ODOReadSample(float& first, float& second)
{
    QByteArray reply;
    if (!OdoRequest("Get One Sample", 0x2600, 4, reply))
        return false;
    first = WsLeFloat(WsBytesOf(reply) + 7);
    second = WsLeFloat(WsBytesOf(reply) + 3);
    return true;
}

bool NorvaBLEDriver::ODOGetUserCal(float& first, float& second)
{
    QByteArray reply;
    if (!OdoRequest("Get User Cal", 0x1100, 4, reply))
        return false;
    first = WsLeFloat(WsBytesOf(reply) + 3);
    second = WsLeFloat(WsBytesOf(reply) + 7);
    return true;
}

bool NorvaBLEDriver::DeviceCommand(const QByteArray& payload, int waitMs, QByteArray* response)
{
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(0, kDeviceSpecific, WsBytesOf(payload), payload.size(), false, waitMs))
        return false;
    if (response)
        *response = GetResponsePayload();
    return true;
}

int NorvaBLEDriver::GetDeviceValue()
{
    QByteArray response;
    if (!DeviceCommand(QByteArray(1, char(1)), kWaitMs, &response))
        return -1;
    return response.size() == 2 ? int(quint8(response[0])) | int(quint8(response[1])) << 8 : 0;
}

double NorvaBLEDriver::GetDeviceValueHundredths()
{
    QByteArray response;
    if (!DeviceCommand(QByteArray(1, char(1)), kWaitMs, &response) || response.size() != 2)
        return 0.0;
    return qint16(quint16(quint8(response[0]) | quint8(response[1]) << 8)) / 100.0;
}

int NorvaBLEDriver::GetDeviceValueSlow()
{
    QByteArray response;
    if (!DeviceCommand(WsPayload({1, 0}), kSlowDeviceWaitMs, &response))
        return -1;
    return response.size() == 2 ? int(quint8(response[0])) | int(quint8(response[1])) << 8 : 0;
}

bool NorvaBLEDriver::SetDeviceFlag(int flag)
{
    return DeviceCommand(WsPayload({1, flag}), kWaitMs, nullptr);
}

bool NorvaBLEDriver::SetDeviceWord(int value)
{
    return DeviceCommand(WsPayload({2, value & 0xFF, (value >> 8) & 0xFF}), kWaitMs, nullptr);
}

bool NorvaBLEDriver::HoldSpectralChip(bool hold)
{
    return DeviceCommand(WsPayload({10, hold ? 1 : 0}), kWaitMs, nullptr);
}

bool NorvaBLEDriver::SendCommand54(const quint8* bytes, int count)
{
    return Command(0, kCommand54, bytes, count, 0);
}

bool NorvaBLEDriver::SetChannelMode(int index, int mode)
{
    const quint8 payload = quint8(mode);
    return Command(index + 1, kChannelMode, &payload, 1, kWaitMs);
}

int NorvaBLEDriver::GetAccessoryState(int which)
{
    const quint8 payload = quint8(which);
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(0, kAccessoryState, &payload, 1, false, kWaitMs))
        return 0;
    const QByteArray response = GetResponsePayload();
    const int first = response.isEmpty() ? 0 : quint8(response[0]);
    return which == 0 ? first : (first != 0 ? 1 : 0);
}

bool NorvaBLEDriver::IsCommand59Set()
{
    // Waits for its own response, so it never reads an earlier command's payload.
    const quint8 payload = 20;
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(0, kCommand59, &payload, 1, false, kWaitMs))
        return false;
    const QByteArray response = GetResponsePayload();
    return !response.isEmpty() && response[0] != 0;
}

// ---- Burst memory and flash ---------------------------------------------------------------------

namespace {

enum FlashCommand : int
{
    kEraseFlash = 13,
    kDoFirmwareUpgrade = 16,
};

constexpr int kEraseWaitMs = 5000;
constexpr int kProbeOffSub = 5;
constexpr int kProbeOnSub = 6;
constexpr int kSetControlCommand = 55;

} // namespace

bool NorvaBLEDriver::DoBurstWriteTransfer(const quint8* data, int length)
{
    QMutexLocker lock(&m_driverMutex);
    return m_burst->Write(data, length);
}

bool NorvaBLEDriver::DoBurstReadTransfer(quint8* destination, int length)
{
    QMutexLocker lock(&m_driverMutex);
    return m_burst->Read(destination, length);
}

int NorvaBLEDriver::GetMaxTransferSize(bool read) const
{
    if (!m_extendedPackets || m_usbDriver)
        return 256;
    const int packet = read ? m_maxRecvPacket : m_maxSendPacket;
    return packet > 65 ? 1024 : packet > 33 ? 512 : 256;
}

bool NorvaBLEDriver::EraseFlash(quint32 address, int count, int selector)
{
    QByteArray payload;
    WsPutLe32(payload, address);
    WsPutLe16(payload, quint32(count));
    payload.append(char(selector));
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(0, kEraseFlash, WsBytesOf(payload), payload.size(), true, kEraseWaitMs)) {
        qDebug("Error %d erasing flash", GetResponseError());
        return false;
    }
    return true;
}

bool NorvaBLEDriver::XferBurstRam(bool read, int location, quint32 address, int count, int* value)
{
    QByteArray payload(1, char((location & 0x0F) | (read ? 0x80 : 0)));
    WsPutLe32(payload, address);
    WsPutLe16(payload, quint32(count));
    if (value)
        *value = 0;
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(0, kXferBurstRam, WsBytesOf(payload), payload.size(), true, kWaitMs)) {
        qDebug("Error %d reading flash into RAM", GetResponseError());
        return false;
    }
    const QByteArray response = GetResponsePayload();
    if (value && response.size() >= 2)
        *value = int(quint8(response[0]) | quint8(response[1]) << 8);
    return true;
}

bool NorvaBLEDriver::RestartDevice(quint32 argument)
{
    QByteArray payload;
    WsPutLe32(payload, argument);
    return Command(0, kDoFirmwareUpgrade, WsBytesOf(payload), payload.size(), 0);
}

bool NorvaBLEDriver::SetControl(int control, int value)
{
    const quint8 payload[] = {quint8(control), quint8(value)};
    return Command(0, kSetControlCommand, payload, 2, kWaitMs);
}

bool NorvaBLEDriver::ProbeSerialFlush()
{
    return ProbeCommand(kProbePrepare, nullptr, 0);
}

bool NorvaBLEDriver::ProbeOff()
{
    return ProbeCommand(kProbeOffSub, nullptr, 0);
}

bool NorvaBLEDriver::ProbeOn()
{
    return ProbeCommand(kProbeOnSub, nullptr, 0);
}
