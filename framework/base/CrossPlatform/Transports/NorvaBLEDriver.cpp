/*
 * Drives a wireless sensor over a BLE device, or over USB through a tunnel device that it creates
 * and owns. Commands go out under m_driverMutex as a command byte plus payload; one that waits
 * sleeps on m_waitCondition until OnRecvData, called by the transport, stores the matching
 * response. OnRecvData takes m_deliveryMutex and m_waitMutex but not m_driverMutex, because the
 * waiting command is still holding that one. Samples go to one decoder per channel, burst packets
 * and time stamps to helper objects, and the remaining events to the handler. Connect,
 * SetBLEDriver or SetUsbDriver must supply a device first; without one, sends return false.
 */
#include "Transports/NorvaBLEDriver.h"

#include "Transports/NorvaBLEBurstTransfer.h"
#include "Transports/NorvaBLEProbe.h"
#include "Transports/NorvaBLEStorage.h"
#include "Transports/NorvaBLETimeSync.h"

#include "Foundation/Timers/SleepMilliseconds.h"
#include "Transports/BLEDScanner.h"
#include "Transports/BLESocketScanner.h"
#include "Transports/IBLEDevice.h"
#include "Transports/INorvaBLEDriverEvents.h"
#include "Transports/NorvaBLESensorInfo.h"
#include "Transports/USBBLEDevice.h"
#include "Transports/UsbDriver.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <cstring>

namespace {

// The first byte of a packet written to a channel's kRoleCommand characteristic. A generic
// response repeats it in its third byte, which is how an answer finds its command.
enum Command : int
{
    kNoOp = 0,
    kSetSamplePeriod = 1,
    kSetSampleSize = 2,
    kSetDeviceName = 3,
    kReadDeviceName = 4,
    kReadOneSample = 5,
    kStartSampling = 6,
    kStopSampling = 7,
    kRequestSensorId = 8,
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
    kSetCompression = 58,
};

// The first byte of a packet that arrives on a kRoleResponse characteristic. Sample packets have
// no such code, so OnRecvData checks the role together with the code.
enum Response : int
{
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

// The sensor's USB tunnel is switched with this vendor request: value 0 on, 1 off.
constexpr int kTunnelRequest = 0xFB;
constexpr int kTunnelIndex = 0x3500;
constexpr int kCompressionWaitMs = 2000;

// Needs four readable bytes. Each byte is widened to quint32 before the shift, so a top byte of
// 0x80 or more does not overflow a signed int.
quint32 WsLe32(const quint8* bytes)
{
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

// Keeps the low 16 bits only. A negative int cast to quint32 therefore goes out as 16-bit two's
// complement: -2 becomes FE FF.
void WsPutLe16(QByteArray& out, quint32 value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// The first call drops the upper half by itself, so the value needs no mask: 0x12345678 goes out
// as 78 56 34 12.
void WsPutLe32(QByteArray& out, quint32 value)
{
    WsPutLe16(out, value);
    WsPutLe16(out, value >> 16);
}

// The pointer borrows the array's storage: it is good only while the array lives and is not
// changed.
const quint8* WsBytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const quint8*>(bytes.constData());
}

// Only a scanner that exists can have seen the device: looking a name up
// makes none (the bridge's would start the bridge program).
IBLEDevice* FindOnProcessScanners(const QString& name)
{
    return NorvaBLEDriver::FindOnScanners(
        BLESocketScanner::HasInstance() ? BLESocketScanner::Instance() : nullptr,
        BLEDScanner::HasInstance() ? BLEDScanner::Instance() : nullptr, name);
}

} // namespace

// The bridge wins when both scanners know the name. Either scanner may be null and is then passed
// over; null comes back when neither has the device.
IBLEDevice* NorvaBLEDriver::FindOnScanners(IBLEScanner* bridge, IBLEScanner* dongle, const QString& name)
{
    if (IBLEDevice* device = bridge ? bridge->FindDevice(name) : nullptr)
        return device;
    return dongle ? dongle->FindDevice(name) : nullptr;
}

// An empty finder falls back to the scanners of the process. The helpers keep a reference to this
// object and the lambda captures this, so the driver must stay at one address for its whole life.
NorvaBLEDriver::NorvaBLEDriver(DeviceFinder finder, const IMonotonicClock* clock)
    : m_finder(finder ? std::move(finder) : DeviceFinder(&FindOnProcessScanners)), m_clock(clock)
{
    // m_pause is looked at on each call and not captured, so a replacement set after construction
    // takes effect in helpers that already exist.
    const auto pause = [this](int ms) {
        if (m_pause)
            m_pause(ms);
        else
            SleepMilliseconds(ms);
    };
    m_burst = std::make_unique<NorvaBLEBurstTransfer>(*this, pause);
    m_probe = std::make_unique<NorvaBLEProbe>(*this, pause);
    m_storage = std::make_unique<NorvaBLEStorage>(*this);
    m_timeSync = std::make_unique<NorvaBLETimeSync>(*this, clock);
    // Decoder i serves channel i + 1, since channel 0 is the sensor as a whole. This is why the
    // methods that take an index send to index + 1.
    for (int i = 0; i < kChannelCount; ++i)
        m_decoders.push_back(std::make_unique<NorvaBLESensorInfo>());
}

NorvaBLEDriver::~NorvaBLEDriver()
{
    {
        // Taking the mutex lets a command that is still running finish before its device goes
        // away.
        QMutexLocker lock(&m_driverMutex);
        Release();
    }
    {
        // Waits for a packet being handled before its decoder is destroyed. With the list empty, a
        // later index fails the size checks in GetSensorInfo and OnRecvSampleData.
        QMutexLocker delivery(&m_deliveryMutex);
        m_decoders.clear();
    }
    // The handler is not owned and is called even this late, so it must outlive the driver or be
    // set to null beforehand.
    if (INorvaBLEDriverEvents* handler = m_handler.load())
        handler->OnInterfaceRemoved();
}

// Lets go of whichever device is in use; the caller holds m_driverMutex. With no device it does no
// harm, so the methods that take a new one call it unconditionally.
void NorvaBLEDriver::Release()
{
    // The pointer is emptied before the device is touched, so methods that read m_device without
    // the mutex find null from here on.
    IBLEDevice* device = m_device.exchange(nullptr);
    if (device) {
        device->SetEventHandler(nullptr);
        device->SetInUse(false);
    }
    m_usbDriver = nullptr;
    // The tunnel's device is ours: it goes, and its receive thread with it.
    m_usbDevice.reset();
}

// Null ends the USB link, anything else starts one. The UsbDriver stays the caller's, while the
// tunnel device built around it belongs to this object.
void NorvaBLEDriver::SetUsbDriver(UsbDriver* usb)
{
    QMutexLocker lock(&m_driverMutex);
    UsbDriver* old = m_usbDriver;
    // The tunnel is switched off before Release, which forgets the UsbDriver that the request has
    // to go through.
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
    // Switched on last, when the sink, the attached device and m_device are all in place for the
    // first packet.
    usb->VendorRequestOut(kTunnelRequest, 0, kTunnelIndex, nullptr, 0);
}

// Drops the old device first, so a failed attempt leaves the driver with none. The name is kept
// even on failure, because SetUsbDriver gives it to the tunnel device.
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
        // m_device is not set yet, so Release would not reach this device: its sink and in-use
        // mark are cleared here by hand.
        device->SetEventHandler(nullptr);
        device->SetInUse(false);
        qDebug().noquote() << QStringLiteral("NorvaBLEDriver failed to connect to ") + name;
        return false;
    }
    // The sink and m_device come before the notifications and the connection-info request, whose
    // answer arrives through OnRecvData.
    device->SetEventHandler(this);
    m_device = device;

    int failedChannel = -1;
    // Responses on channel 0 come first, as the commands to the whole sensor are answered there.
    // The loop stops at the first channel that refuses; a refusal does not fail the connection,
    // and from channel 2 upwards it is not even logged.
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

// Takes a device as it stands: unlike Connect, this neither connects it nor enables notifications.
// Null just releases the current one.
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

// Sets the packet sizes for the new link, or the defaults if the sensor does not answer, so that
// sizes of an earlier link do not linger. Callers already hold m_driverMutex and
// GetBleConnectionInfo locks it again, so that mutex has to be recursive.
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
    qDebug("%s: maxSendPkt=%d maxRecvPkt=%d ConnInterval=%dms heap=%d ExtdPkts=%d", what,
           int(m_maxSendPacket), int(m_maxRecvPacket), info.connectionIntervalMs, info.heap,
           int(info.extendedPackets));
}

void NorvaBLEDriver::SetEventHandler(INorvaBLEDriverEvents* handler)
{
    QMutexLocker lock(&m_driverMutex);
    m_handler = handler;
}

int NorvaBLEDriver::GetDeviceTypeId() const
{
    // Read once into a local: another thread may empty m_device between the test and the call. The
    // other short methods below do the same.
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

// Sends raw bytes with no command byte and without m_driverMutex, so OnRecvData can acknowledge
// samples while a command is waiting. The responseWanted flag only shows up in the log.
bool NorvaBLEDriver::SendData(int channel, int role, const quint8* bytes, int size, bool responseWanted)
{
    IBLEDevice* device = m_device;
    if (!device)
        return false;
    if (!device->SendData(CharacteristicId(channel, role), bytes, size, false)) {
        qDebug("Failed to send data: ch=%d, cmd=%d, size=%d, needResp=%d", channel, role, size,
               int(responseWanted));
        return false;
    }
    return true;
}

// The caller holds m_driverMutex, and keeps it until it has read the response, since there is one
// response slot for all commands. waitMs alone decides whether to wait: at 0 or less, true means
// only that the packet was sent.
bool NorvaBLEDriver::SendGenericData(int channel, int command, const quint8* payload, int length,
                                     bool responseWanted, int waitMs)
{
    IBLEDevice* device = m_device;
    if (!device)
        return false;
    length = qMax(length, 0);
    // A payload cut to fit would be a different command: refuse it.
    const int room = qMin(int(m_maxSendPacket) - 1, kMaxPayload - 1);
    // The command byte takes one place of the packet: with a maximum of 20 bytes, 19 remain for
    // the payload.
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
        // Cut to a byte because it is compared with a byte of the response. An error of -1 stands
        // for no answer yet, 0 for success, and other values are the sensor's own.
        m_lastCommand = command & 0xFF;
        m_responseError = -1;
        m_responseLength = 0;
    }
    if (!device->SendData(CharacteristicId(channel, kRoleCommand), packet, length + 1, false)) {
        qDebug("Failed to send generic data: ch=%d, gcmd=%d, size=%d, needResp=%d", channel, command,
               length + 1, int(responseWanted));
        return false;
    }
    if (waitMs <= 0)
        return true;
    QMutexLocker wait(&m_waitMutex);
    QDeadlineTimer deadline(waitMs);
    // The condition can wake without a response, so the error is tested again each time. The
    // deadline covers the whole wait and does not restart on a wake-up.
    while (m_responseError == -1 && !deadline.hasExpired())
        m_waitCondition.wait(&m_waitMutex, deadline);
    // Catches both a timeout, where the error is still -1, and an error reported by the sensor;
    // GetResponseError tells them apart.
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

// Returns a copy, so it stays valid when the next command reuses the buffer. It is empty after a
// timeout or an answer without data.
QByteArray NorvaBLEDriver::GetResponsePayload() const
{
    QMutexLocker wait(&m_waitMutex);
    return QByteArray(reinterpret_cast<const char*>(m_response), m_responseLength);
}

bool NorvaBLEDriver::SendNoOp()
{
    return Command(0, kNoOp, nullptr, 0, 0);
}

// Six payload bytes: the period in four, the sample size, then the reset flag. A period of 10000
// with size 2 and reset goes out as 10 27 00 00 02 01.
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

// True means the sensor answered, not that the buffer is full: a shorter answer fills only its own
// length and leaves the rest untouched. Sizes outside 0 to 16 are refused before anything is sent.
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
    // Decoders are reset before the command leaves, so the first packets of the new run do not
    // meet the state of the last one.
    for (auto& decoder : m_decoders)
        if (decoder)
            decoder->Reset();
    QByteArray payload;
    // At most eight words are sent, two bytes each: a count of 3 gives 6 bytes, and 0 gives a bare
    // command.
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

// The answer is a major byte, a minor byte and text up to a zero byte or the end: 2, 5, '1', 'b',
// 0 gives 2, 5 and "1b". The outputs are left alone on failure.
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

// The answer's length decides what is filled in: from 4 bytes the connected flag and the id, from
// 10 also the sizes, interval and heap. A shorter answer still returns true, with the remaining
// fields at their defaults.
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
        // Three bytes, lowest first: 12 34 56 in hex gives 0x563412.
        info.uniqueId = quint32(b[1]) | quint32(b[2]) << 8 | quint32(b[3]) << 16;
    }
    if (response.size() >= 10) {
        info.maxRecvPacket = b[4];
        info.maxSendPacket = b[5];
        // The interval counts in steps of 1.25 ms, and integer division drops the fraction: 24
        // gives 30 ms, 7 gives 8 ms.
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
    // The decoder learns of the mark before the command goes out, so it is ready for the first
    // samples taken in the new mode. The command is not waited for, so a refusal by the sensor
    // does not undo the mark.
    if (NorvaBLESensorInfo* decoder = GetSensorInfo(index))
        decoder->SetTriggerMark(mode != 0);
    QByteArray payload;
    WsPutLe16(payload, quint32(mode));
    WsPutLe16(payload, quint32(level));
    WsPutLe16(payload, quint32(pre));
    WsPutLe16(payload, quint32(post));
    return SendGenericData(index + 1, kSetTriggerMode, WsBytesOf(payload), payload.size(), false, 0);
}

// The buffer serves both ways: its bytes are the payload, then the answer overwrites them, up to
// length bytes. The caller is not told how many came back.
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

// Returns the first byte of the answer, 0 to 255, or -1 when the command failed or the answer was
// empty.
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

// The channel is used as given, without the index + 1 of its neighbours, so 0 addresses the sensor
// as a whole.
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

// The response is cleared first, so it is empty after a failure, and also when waitMs is 0 or less
// and no answer is awaited.
bool NorvaBLEDriver::SendCommand(int channel, int command, const QByteArray& payload, int waitMs,
                                 QByteArray* response)
{
    if (response)
        response->clear();
    return Exchange(channel, command, WsBytesOf(payload), payload.size(), waitMs > 0, waitMs,
                    waitMs > 0 ? response : nullptr);
}

// Holds the mutex over both the send and the copy of the answer; otherwise another thread's
// command could replace the response in between.
bool NorvaBLEDriver::Exchange(int channel, int command, const quint8* payload, int length,
                              bool responseWanted, int waitMs, QByteArray* response)
{
    QMutexLocker lock(&m_driverMutex);
    if (!SendGenericData(channel, command, payload, length, responseWanted, waitMs))
        return false;
    if (response)
        *response = GetResponsePayload();
    return true;
}

// The storage calls pass straight on without taking m_driverMutex here, unlike the burst transfers
// below, which are run under it.
bool NorvaBLEDriver::ReadNVR(int tag, quint8* buffer, int count, int& got)
{
    return m_storage->ReadNVR(tag, buffer, count, got);
}

bool NorvaBLEDriver::WriteNVR(int tag, const quint8* bytes, int count)
{
    return m_storage->WriteNVR(tag, bytes, count);
}

bool NorvaBLEDriver::DeleteNVR(int tag)
{
    return m_storage->DeleteNVR(tag);
}

bool NorvaBLEDriver::GetLogStatus(LogStatus& status)
{
    return m_storage->GetLogStatus(status);
}

bool NorvaBLEDriver::StartLogging(qint64 startMs, bool flag)
{
    return m_storage->StartLogging(startMs, flag);
}

bool NorvaBLEDriver::StopLogging()
{
    return m_storage->StopLogging();
}

bool NorvaBLEDriver::DeleteLoggedData()
{
    return m_storage->DeleteLoggedData();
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
    // The decoder switches only after the sensor has confirmed. On an error or timeout it keeps
    // the old setting, as the sensor may still be sending in that form.
    if (NorvaBLESensorInfo* decoder = GetSensorInfo(index))
        decoder->SetCompression(on, shift);
    return true;
}

// Null for an index outside the list, which every caller has to check; ReadSampleData and
// GetSampleDataSize turn it into 0.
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

// Five bytes, the mask before the sequence: mask 5 with last sequence 7 goes out as 05 00 00 00
// 07.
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

// Sorts each incoming packet by the channel and role in its characteristic id, then by its first
// byte. Handler calls from here run with m_deliveryMutex held, so a handler must not send a
// command and wait: the answer could not be delivered until the handler returns.
void NorvaBLEDriver::OnRecvData(int characteristicId, const quint8* bytes, int length)
{
    QMutexLocker delivery(&m_deliveryMutex);
    const quint32 id = quint32(characteristicId);
    if (!bytes || length <= 0 || (id >> 24) != 0x4A)
        return;
    // The id holds the role in its lowest byte and the channel in the next; the top byte must be
    // 0x4A. The id 0x4A000200 plus a role is thus channel 2, decoder 1.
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
        // An answer to a command other than the latest is dropped, so a late one cannot complete
        // the wait for the next.
        if (bytes[2] != m_lastCommand)
            return;
        m_responseError = bytes[1];
        // Three header bytes (code, error, command) come before the data: 7 bytes in all carry 4.
        // Outside 4 to 143 bytes the command still completes, but with an empty payload.
        m_responseLength = length >= 4 && length <= 143 ? length - 3 : 0;
        if (m_responseLength > 0)
            memcpy(m_response, bytes + 3, size_t(m_responseLength));
        m_waitCondition.wakeOne();
        return;
    }
    if (role == kRoleResponse && code == kSync) {
        // Sequence and a 32-bit stamp: shorter ones are ignored.
        if (length >= 6 && m_timeSync->OnResponse(bytes))
            if (INorvaBLEDriverEvents* handler = m_handler)
                handler->OnTimeSync();
        return;
    }
    if (channel >= 1 && channel <= kChannelCount) {
        // Samples are recognised by role alone, since their first byte is data and could equal any
        // response code.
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
        // Bits 1, 0 and 2 of the flags become the three booleans in that order: flags of 5 give
        // false, true, true.
        const int flags = bytes[5];
        handler->OnBatteryInfo(int(bytes[1]) | int(bytes[2]) << 8, int(bytes[3]) | int(bytes[4]) << 8,
                               (flags & 2) != 0, (flags & 1) != 0, (flags & 4) != 0);
    } else if (code == kAccessoryDetect && length >= 2) {
        handler->OnAccessoryDetect(bytes[1] != 0);
    } else if (code == kDeviceError && length >= 2) {
        handler->OnDeviceError(0, bytes[1]);
    }
}

// The sink is removed before the failure is reported, so this device delivers no more events
// through it; m_device itself stays set.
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

// Waits for m_driverMutex, so a command in progress first gets its answer or times out. The
// handler is told after Release, when the driver no longer has a device.
void NorvaBLEDriver::OnDisconnected(int code)
{
    QMutexLocker lock(&m_driverMutex);
    Release();
    if (INorvaBLEDriverEvents* handler = m_handler)
        handler->OnInterfaceDisconnected(code);
}

// ---- Burst memory and flash ---------------------------------------------------------------------

bool NorvaBLEDriver::DoBurstWriteTransfer(const quint8* data, int length)
{
    // Held for the whole transfer, so no other command gets between its packets. The sensor's
    // answers still arrive, as OnRecvData does not need this mutex.
    QMutexLocker lock(&m_driverMutex);
    return m_burst->Write(data, length);
}

bool NorvaBLEDriver::DoBurstReadTransfer(quint8* destination, int length)
{
    QMutexLocker lock(&m_driverMutex);
    return m_burst->Read(destination, length);
}

// Sizes a burst by the link's packet limit in the given direction: 66 or more allows 1024 bytes,
// 34 to 65 allows 512, and less allows 256. Over USB, or when the sensor did not report its packet
// sizes, it is 256.
int NorvaBLEDriver::GetMaxTransferSize(bool read) const
{
    if (!m_extendedPackets || m_usbDriver)
        return 256;
    const int packet = read ? m_maxRecvPacket : m_maxSendPacket;
    return packet > 65 ? 1024 : packet > 33 ? 512 : 256;
}
