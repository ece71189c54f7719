/*
 * Runs the module upgrade as a small state machine: DoUpgrade calls ProcessPackets until the state
 * reaches 4 or a step fails. DfuUsbReq packs a DFU request into one reliable BCSP packet, and
 * ReadPacket and TakeIncoming turn the bytes coming back into its answer. These steps share the
 * sequence numbers, the receive buffer and the incoming packet, so one request has to end before
 * the next begins. Init must come before OpenFile, because it drops an opened file.
 */
#include "Firmware/BluetoothUpgrader.h"

#include "Firmware/DfuFileSuffix.h"
#include "FirmwareFiles/FirmwareFileReader.h"
#include "Foundation/Timers/SleepMilliseconds.h"
#include "Transports/TrellisDriver.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// DfuUsbReq joins these bits into the request type byte of a USB setup packet: 0x80 | 0x20 | 0x01
// = 0xA1 for reading the status, 0x21 for a download block, 0x41 for the reset.
constexpr int kRequestTypeIn = 0x80;
constexpr int kRequestTypeClass = 0x20;
constexpr int kRequestTypeVendor = 0x40;
constexpr int kRecipientInterface = 0x01;

constexpr int kDfuDetach = 0;
constexpr int kDfuDownload = 1;
constexpr int kDfuGetStatus = 3;
constexpr int kDfuClearStatus = 4;
constexpr int kDfuAbort = 6;
constexpr int kDfuReset = 7;

void Log(const QString& line)
{
    qDebug().noquote() << line;
}

// A failed request's line with the platform's last error.
void LogFailure(const char* format)
{
    const int error = errno;
    Log(QString::fromLatin1(format).arg(qt_error_string(error)).arg(error));
}

qint64 SteadyMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

BluetoothUpgrader::BluetoothUpgrader()
    : m_receiveBuffer(new uchar[kSerialReadSize]()), m_incoming(std::make_unique<Packet>())
{
}

BluetoothUpgrader::~BluetoothUpgrader() = default;

// Clock and sleep belong together: while the UART is silent, a virtual clock moves through the
// Sleep in ReadSerialChar, and with one that stands still a request would never time out.
void BluetoothUpgrader::SetClock(ClockFunction clock, SleepFunction sleep)
{
    m_clock = std::move(clock);
    m_sleep = std::move(sleep);
}

qint64 BluetoothUpgrader::Now() const
{
    return m_clock ? m_clock() : SteadyMs();
}

void BluetoothUpgrader::Sleep(int milliseconds)
{
    if (m_sleep)
        m_sleep(milliseconds);
    else
        SleepMilliseconds(milliseconds);
}

void BluetoothUpgrader::Init(TrellisDriver* driver)
{
    m_receiveCount = 0;
    m_receivePosition = 0;
    m_receiver = BcspReceiver();
    m_transmitSequence = 0;
    m_acknowledge = 0;
    // One before 0 in the count modulo 8, so a first packet numbered 0 is not mistaken for a
    // repeat.
    m_lastReceivedSequence = 7;
    m_state = 0;
    m_block = 0;
    m_file.clear();
    m_fileOpen = false;
    m_fileSize = 0;
    m_filePosition = 0;
    m_lastProgress = -1;
    m_driver = driver;
    FlushSerial();
}

bool BluetoothUpgrader::OpenFile(const QString& path)
{
    m_fileOpen = false;
    m_file.clear();
    m_fileSize = 0;
    m_filePosition = 0;
    QByteArray bytes;
    switch (FirmwareFileReader::ReadAll(path, kMaxDfuFileSize, bytes)) {
    case FirmwareFileReader::kOpenFailed:
        Log(QStringLiteral("Can't open firmware file %1").arg(path));
        return false;
    case FirmwareFileReader::kTooLarge:
        Log(QStringLiteral("Firmware file %1 is larger than any module firmware").arg(path));
        return false;
    case FirmwareFileReader::kRead:
        break;
    }
    // Pushing a file that is not one would leave the module in boot mode
    // with nothing it can store.
    QString why;
    if (!DfuFileSuffix::Check(bytes, &why)) {
        Log(QStringLiteral("Not a DFU file (%1): %2").arg(why, path));
        return false;
    }
    m_file = bytes.left(bytes.size() - DfuFileSuffix::kSize);
    m_fileOpen = true;
    m_fileSize = m_file.size();
    m_filePosition = 0;
    return true;
}

// ---- Module UART ---------------------------------------------------------------------------------

int BluetoothUpgrader::ReadSerialChar()
{
    if (!m_driver)
        return -1;
    if (m_receivePosition >= m_receiveCount) {
        m_receivePosition = 0;
        m_receiveCount = 0;
        int received = 0;
        if (m_driver->ReadModuleSerial(m_receiveBuffer.get(), kSerialReadSize, &received))
            m_receiveCount = qBound(0, received, int(kSerialReadSize));
        // An empty read costs 10 ms, which keeps the polling loops from spinning, and -1 tells
        // ReadPacket that no byte is waiting.
        if (m_receiveCount == 0) {
            Sleep(10);
            return -1;
        }
    }
    return m_receiveBuffer[m_receivePosition++];
}

bool BluetoothUpgrader::WriteSerialBuf(const void* bytes, int count)
{
    return m_driver && m_driver->WriteModuleSerial(bytes, count);
}

void BluetoothUpgrader::FlushSerial()
{
    if (m_driver) {
        for (int i = 0; i < 3; ++i) {
            int received = 0;
            m_driver->ReadModuleSerial(m_receiveBuffer.get(), kSerialReadSize, &received);
        }
    }
    m_receiveCount = 0;
    m_receivePosition = 0;
}

bool BluetoothUpgrader::ReadPacket(Packet& packet)
{
    // Stops at the first whole packet and leaves the bytes behind it for the next call. False
    // means that the waiting bytes did not complete a packet, not that the link failed.
    for (int byte = ReadSerialChar(); byte >= 0; byte = ReadSerialChar()) {
        if (m_receiver.Take(uchar(byte), packet))
            return true;
    }
    return false;
}

bool BluetoothUpgrader::SendPacket(const Packet& packet)
{
    const QByteArray bytes = BcspCodec::Encode(packet);
    return !bytes.isEmpty() && WriteSerialBuf(bytes.constData(), int(bytes.size()));
}

// ---- DFU requests over BCSP ------------------------------------------------------------------------

bool BluetoothUpgrader::TakeIncoming(const Packet& packet, bool requestSent, bool in, uchar* buffer,
                                     int length, int* received)
{
    // The acknowledge number names the packet the module expects next, so it becomes the sequence
    // of the next request. It is taken before the channel test because a bare acknowledgement on
    // channel 0 carries it too.
    m_transmitSequence = packet.acknowledge;
    if (packet.channel == 0)
        return false;
    if (packet.reliable) {
        m_acknowledge = (packet.sequence + 1) % 8;
        // A repeat is acknowledged as well before it is dropped: the module may have missed the
        // first acknowledgement and would go on sending.
        Packet ack;
        ack.crcPresent = true;
        ack.acknowledge = m_acknowledge;
        SendPacket(ack);
        if (packet.sequence == m_lastReceivedSequence)
            return false; // a repeat of what was taken already
        m_lastReceivedSequence = packet.sequence;
    }
    if (packet.channel != kDfuChannel || !requestSent)
        return false;
    if (!in)
        return true;
    if (packet.length < 4)
        return false;
    // Bytes 2 and 3 give the data length, low byte first, and the data starts at byte 4. A status
    // answer has 6 and 0 there, so the packet must hold at least 10 bytes.
    const int dataLength = packet.payload[2] | packet.payload[3] << 8;
    // An announced length past what the packet carries is no answer.
    if (dataLength > length || dataLength > packet.length - 4)
        return false;
    if (dataLength > 0)
        std::memcpy(buffer, packet.payload + 4, size_t(dataLength));
    if (received)
        *received = dataLength;
    return true;
}

// Draining, sending and waiting share one deadline. A timeout gives false, and the request is not
// sent again. For an outgoing request the buffer holds the data to send.
bool BluetoothUpgrader::DfuUsbReq(bool in, bool classRequest, int request, int value, int index,
                                  uchar* buffer, int length, int* received)
{
    if (received)
        *received = 0;
    if (length < 0 || length > BcspPacket::kMaxPayload - 8 || (length > 0 && !buffer))
        return false;
    const qint64 deadline = Now() + kRequestTimeoutMs;
    // Packets already waiting are handled first: they must be acknowledged, and they can change
    // the two numbers that the request copies below.
    Packet& incoming = *m_incoming;
    while (Now() <= deadline && ReadPacket(incoming))
        TakeIncoming(incoming, false, in, buffer, length, received);

    Packet request_;
    request_.reliable = true;
    request_.crcPresent = true;
    request_.sequence = m_transmitSequence;
    request_.acknowledge = m_acknowledge;
    request_.channel = kDfuChannel;
    uchar* setup = request_.payload;
    setup[0] = uchar((in ? kRequestTypeIn : 0) | (classRequest ? kRequestTypeClass : kRequestTypeVendor) |
                     kRecipientInterface);
    setup[1] = uchar(request);
    setup[2] = uchar(value);
    setup[3] = uchar(value >> 8);
    setup[4] = uchar(index);
    setup[5] = uchar(index >> 8);
    setup[6] = uchar(length);
    setup[7] = uchar(length >> 8);
    request_.length = 8;
    if (!in && length > 0) {
        std::memcpy(setup + 8, buffer, size_t(length));
        request_.length += length;
    }
    if (Now() > deadline || !SendPacket(request_)) {
        Log(QStringLiteral("!!! Error: Failed to write packet"));
        return false;
    }
    while (Now() <= deadline) {
        if (ReadPacket(incoming) && TakeIncoming(incoming, true, in, buffer, length, received))
            return true;
    }
    Log(QStringLiteral("!!! Error: Packet response timeout"));
    return false;
}

// The value of a DFU detach request is its timeout in milliseconds; 5000 is 0x1388 and travels as
// 0x88, 0x13.
bool BluetoothUpgrader::DfuDetach()
{
    return DfuUsbReq(false, true, kDfuDetach, 5000, 0, nullptr, 0, nullptr);
}

bool BluetoothUpgrader::DfuDownload(int block, const uchar* data, int length)
{
    // DfuUsbReq takes one writable buffer for both directions, so the constant data is copied.
    // Null data gives a length of 0.
    QByteArray copy(reinterpret_cast<const char*>(data), data ? length : 0);
    return DfuUsbReq(false, true, kDfuDownload, block, 0, reinterpret_cast<uchar*>(copy.data()),
                     int(copy.size()), nullptr);
}

// Fills status only when exactly 6 bytes came; otherwise it is left as it was. The poll timeout is
// a 24-bit number, low byte first: 0x10, 0x27, 0x00 gives 10000.
bool BluetoothUpgrader::DfuGetStatus(DfuStatus* status)
{
    uchar bytes[6] = {};
    int received = 0;
    if (!DfuUsbReq(true, true, kDfuGetStatus, 0, 0, bytes, 6, &received) || received != 6)
        return false;
    status->status = bytes[0];
    status->pollTimeout = bytes[1] | bytes[2] << 8 | bytes[3] << 16;
    status->state = bytes[4];
    status->stringIndex = bytes[5];
    return true;
}

bool BluetoothUpgrader::DfuClearStatus()
{
    return DfuUsbReq(false, true, kDfuClearStatus, 0, 0, nullptr, 0, nullptr);
}

bool BluetoothUpgrader::DfuAbort()
{
    return DfuUsbReq(false, true, kDfuAbort, 0, 0, nullptr, 0, nullptr);
}

bool BluetoothUpgrader::DfuReset()
{
    return DfuUsbReq(false, false, kDfuReset, 0, 0, nullptr, 0, nullptr);
}

// True only when the module is idle in DFU mode. After a detach and reset the result is false too,
// so ProcessPackets stays in state 1 and calls this again once the restarted module has set up a
// new link.
bool BluetoothUpgrader::DfuDoDetach()
{
    DfuStatus status;
    if (!DfuGetStatus(&status)) {
        LogFailure("Can't get status: %1 (%2)");
        return false;
    }
    if (status.state == kDfuError) {
        if (!DfuClearStatus()) {
            LogFailure("Can't clear status: %1 (%2)");
            return false;
        }
        if (!DfuAbort()) {
            LogFailure("Can't abort previous action: %1 (%2)");
            return false;
        }
        if (!DfuGetStatus(&status)) {
            LogFailure("Can't get status: %1 (%2)");
            return false;
        }
    }
    if (status.state == kDfuIdle)
        return true;
    if (status.state != kAppIdle) {
        Log(QStringLiteral("Device is not idle, can't detach it (state %1)").arg(status.state));
        return false;
    }
    Log(QStringLiteral("Switching device into DFU mode ..."));
    if (!DfuDetach()) {
        LogFailure("Can't detach device: %1 (%2)");
        return false;
    }
    if (!DfuGetStatus(&status)) {
        LogFailure("Can't get status: %1 (%2)");
        return false;
    }
    if (status.state != kAppDetach) {
        Log(QStringLiteral("Device is not in detach mode, try again"));
        return false;
    }
    if (!DfuReset())
        Log(QStringLiteral("Can't reset device"));
    // The module restarts into DFU mode and the link is established anew.
    return false;
}

// ---- The upgrade's states ----------------------------------------------------------------------------

bool BluetoothUpgrader::ProcessDownload()
{
    // Sends the whole file in one call. With 2500 bytes the blocks are 1023, 1023 and 454 bytes
    // long, numbered 0, 1 and 2, and m_block is left at 3 for the closing request.
    while (m_filePosition < m_fileSize) {
        const int length = int(std::min<qint64>(kBlockSize, m_fileSize - m_filePosition));
        DfuStatus status;
        if (!DfuGetStatus(&status)) {
            Log(QStringLiteral("Error!!!: Status failed while downloading"));
            return false;
        }
        if (status.state != kDfuIdle && status.state != kDownloadIdle) {
            Log(QStringLiteral("Error!!!: Invalid state %1 while downloading").arg(status.state));
            return false;
        }
        const auto* data = reinterpret_cast<const uchar*>(m_file.constData() + m_filePosition);
        if (!DfuDownload(m_block, data, length)) {
            Log(QStringLiteral("Error!!!: Download failed"));
            return false;
        }
        // Computed from the position before the block, so it stays below 50: 0, 20 and 40 for a
        // file of 2500 bytes. The loop condition rules out a division by 0.
        const int progress = int(m_filePosition * 50 / m_fileSize);
        if (progress != m_lastProgress) {
            m_lastProgress = progress;
            Progress.Raise(progress);
        }
        m_filePosition += length;
        ++m_block;
    }
    m_state = 3;
    Log(QStringLiteral("Download complete, storing..."));
    return true;
}

bool BluetoothUpgrader::ProcessFinish()
{
    DfuStatus status;
    if (!DfuGetStatus(&status)) {
        Log(QStringLiteral("Error!!!: Status1 failed while finishing"));
        return false;
    }
    // One minute of waiting, shown as 50 to 79; the forty seconds further down show 80 to 99, and
    // DoUpgrade raises the 100.
    for (int i = 0; i < 60; ++i) {
        Progress.Raise(i / 2 + 50);
        Sleep(1000);
    }
    // A download without data, numbered one after the last block, tells the module that the file
    // is complete.
    if (!DfuDownload(m_block, nullptr, 0)) {
        Log(QStringLiteral("Error!!!: Download failed while finishing"));
        return false;
    }
    for (int i = 0; i < 40; ++i) {
        Progress.Raise(i / 2 + 80);
        Sleep(1000);
    }
    m_driver->SetModuleSerialParity(0);
    m_driver->SetModuleIapState(1);
    m_state = 4;
    Log(QStringLiteral("BT Upgrade Complete!"));
    return true;
}

// True means that the caller may go on, not that the state has moved: state 1 also returns true
// when no packet came, and DoUpgrade's deadline ends that wait.
bool BluetoothUpgrader::ProcessPackets()
{
    if (!m_driver)
        return false;
    switch (m_state) {
    case 0: {
        if (!m_driver->SetModuleSerialParity(0)) {
            Log(QStringLiteral("Error!!!: Set Parity off failed"));
            return false;
        }
        FlushSerial();
        // The boot command, 11 bytes without the closing zero, has to go out while parity is off;
        // the line changes to even parity for the BCSP link after it.
        WriteSerialBuf("BOOT 0001\r\n", 11);
        if (!m_driver->SetModuleSerialParity(2)) {
            Log(QStringLiteral("Error!!!: Set Parity even failed"));
            return false;
        }
        if (!m_driver->SetModuleIapState(0)) {
            Log(QStringLiteral("Error!!!: Set iAP state failed"));
            return false;
        }
        m_state = 1;
        return true;
    }
    case 1: {
        Packet& packet = *m_incoming;
        if (ReadPacket(packet) && BcspCodec::IsLinkMessage(packet)) {
            SendPacket(packet);
            if (packet.LeadingWord() == BcspCodec::kConfResponse) {
                // A new link numbers its packets from 0 again, so the counters of an earlier link,
                // such as the one before a detach, must not be carried over.
                m_transmitSequence = 0;
                m_acknowledge = 0;
                m_lastReceivedSequence = 7;
                if (DfuDoDetach()) {
                    m_state = 2;
                    Log(QStringLiteral("Link established, beginning download"));
                }
            }
        }
        return true;
    }
    case 2:
        return ProcessDownload();
    case 3:
        return ProcessFinish();
    default:
        return true;
    }
}

bool BluetoothUpgrader::DoUpgrade()
{
    if (!m_driver || !m_fileOpen) {
        Log(QStringLiteral("Error!!!: No module or no firmware file"));
        return false;
    }
    Progress.Raise(0);
    FlushSerial();
    // Ends only the wait in state 1 and is tested between steps, so a request under way can run
    // past it.
    const qint64 deadline = Now() + kInitTimeoutMs;
    // Starts from the state the last run left: after a failure, or to upgrade again, Init has to
    // be called first.
    while (m_state != 4) {
        if (m_state == 1 && Now() > deadline) {
            Log(QStringLiteral("Error!!!: Init failed"));
            return false;
        }
        if (!ProcessPackets()) {
            Log(QStringLiteral("Error!!!: ProcessPackets failed"));
            return false;
        }
    }
    Progress.Raise(100);
    return true;
}
