/*
 * Build lays a command out in the one shared buffer, DoCmd adds its checksum, and SendAndReceive
 * sends it over the serial line or the USB relay and reads a wanted answer over it. SetDriver or
 * SetSerialPort must come first. For a command that wants no answer, success says only that it was
 * sent, so GetStatus is needed to learn how it went. An answer stays in the buffer until the next
 * command.
 */
#include "Firmware/CC26xxBootloader.h"

#include "Firmware/CC26xxSerialLink.h"
#include "Transports/UsbDriver.h"

#include <QDebug>
#include <QString>

#include <cstring>

namespace {

constexpr int kVendorRequest = 0xFB;

constexpr int kCommandPing = 0x20;
constexpr int kCommandDownload = 0x21;
constexpr int kCommandGetStatus = 0x23;
constexpr int kCommandSendData = 0x24;
constexpr int kCommandMemoryRead = 0x2A;
constexpr int kCommandBankErase = 0x2C;

void PutBigEndian32(uchar* at, quint32 value)
{
    at[0] = uchar(value >> 24);
    at[1] = uchar(value >> 16);
    at[2] = uchar(value >> 8);
    at[3] = uchar(value);
}

} // namespace

CC26xxBootloader::CC26xxBootloader() : m_buffer(new uchar[kBufferSize]()) {}

CC26xxBootloader::~CC26xxBootloader() = default;

void CC26xxBootloader::SetDriver(UsbDriver* driver)
{
    m_driver = driver;
    m_serial.reset();
}

void CC26xxBootloader::SetSerialPort(ISerialPort* port, int answerTimeoutMs)
{
    m_driver = nullptr;
    // A null port leaves neither route, and DoCmd then refuses to run.
    m_serial.reset(port ? new CC26xxSerialLink(*port, answerTimeoutMs) : nullptr);
}

uchar CC26xxBootloader::Checksum(const uchar* bytes, int count)
{
    uint sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    return uchar(sum);
}

int CC26xxBootloader::Build(int command, const uchar* arguments, int argumentCount)
{
    // Size, checksum and command take 3 bytes, so the longest data, 252 bytes, makes a packet of
    // 255, the most the size byte can hold. Byte 1 stays 0 until DoCmd fills it.
    const int length = argumentCount + 3;
    m_buffer[0] = uchar(length);
    m_buffer[1] = 0;
    m_buffer[2] = uchar(command);
    if (argumentCount > 0)
        std::memcpy(m_buffer.get() + 3, arguments, size_t(argumentCount));
    return length;
}

bool CC26xxBootloader::AutoBaud()
{
    m_buffer[0] = 0x55;
    m_buffer[1] = 0x55;
    // Length 2 keeps DoCmd from writing a checksum over the second 0x55.
    return DoCmd(2, false);
}

bool CC26xxBootloader::Ping()
{
    return DoCmd(Build(kCommandPing, nullptr, 0), false);
}

bool CC26xxBootloader::Download(quint32 address, quint32 byteCount)
{
    uchar arguments[8];
    PutBigEndian32(arguments, address);
    PutBigEndian32(arguments + 4, byteCount);
    return DoCmd(Build(kCommandDownload, arguments, 8), false);
}

bool CC26xxBootloader::SendData(const void* bytes, int count)
{
    if (count < 0 || count > kMaxDataSize || (count > 0 && !bytes))
        return false;
    return DoCmd(Build(kCommandSendData, static_cast<const uchar*>(bytes), count), false);
}

bool CC26xxBootloader::BankErase()
{
    return DoCmd(Build(kCommandBankErase, nullptr, 0), false);
}

int CC26xxBootloader::GetStatus()
{
    // The status follows the size and checksum bytes of the answer. A shorter answer passes DoCmd,
    // so the length is tested here; -1 lies outside the range of a status byte.
    if (!DoCmd(Build(kCommandGetStatus, nullptr, 0), true) || m_received <= 2)
        return -1;
    return m_buffer[2];
}

bool CC26xxBootloader::MemoryRead(quint32 address, void* buffer, int count)
{
    if (count <= 0 || count > kMaxDataSize || !buffer)
        return false;
    uchar arguments[6];
    PutBigEndian32(arguments, address);
    arguments[4] = 0; // byte access
    arguments[5] = uchar(count);
    // The answer must have exactly its two leading bytes and the data: 6 bytes for a count of 4.
    if (!DoCmd(Build(kCommandMemoryRead, arguments, 6), true) || m_received != count + 2)
        return false;
    std::memcpy(buffer, m_buffer.get() + 2, size_t(count));
    return true;
}

bool CC26xxBootloader::SendAndReceive(int length, bool answerWanted)
{
    if (m_serial) {
        if (!m_serial->Send(m_buffer.get(), length)) {
            qDebug().noquote() << "CC26xxBootloader::DoCmd: Failed to send request";
            return false;
        }
        // The old length is cleared, or DoCmd would go on to check the request still in the buffer
        // as if it were an answer.
        m_received = 0;
        if (!answerWanted)
            return true;
        int received = 0;
        if (!m_serial->Receive(m_buffer.get(), kBufferSize, &received)) {
            qDebug().noquote() << "CC26xxBootloader::DoCmd: Failed to read response";
            return false;
        }
        m_received = received;
        return true;
    }
    if (!m_driver->VendorRequestOut(kVendorRequest, answerWanted ? 1 : 0, kRelayIndex, m_buffer.get(),
                                    length)) {
        qDebug().noquote() << "CC26xxBootloader::DoCmd: Failed to send request";
        return false;
    }
    m_received = 0;
    if (!answerWanted)
        return true;
    int received = 0;
    if (!m_driver->VendorRequestIn(kVendorRequest, 0, kRelayIndex, m_buffer.get(), kBufferSize, &received)) {
        qDebug().noquote() << "CC26xxBootloader::DoCmd: Failed to read response";
        return false;
    }
    // Keeps DoCmd's checksum loop within the buffer, whatever count the driver reports.
    m_received = qBound(0, received, kBufferSize);
    return true;
}

bool CC26xxBootloader::DoCmd(int length, bool answerWanted)
{
    if (!m_driver && !m_serial) {
        qDebug().noquote() << "CC26xxBootloader::DoCmd: No driver specified";
        return false;
    }
    if (length < 1 || length > kBufferSize)
        return false;
    if (length > 2)
        m_buffer[1] = Checksum(m_buffer.get() + 2, length - 2);
    if (!SendAndReceive(length, answerWanted))
        return false;
    // Covers commands without an answer, and answers with no data for a checksum to cover.
    if (m_received <= 2)
        return true;
    // The same sum as in Checksum, kept whole for the log line. A status answer of 0x03, 0x40,
    // 0x40 sums to 0x40 and matches its byte 1.
    uint sum = 0;
    for (int i = 2; i < m_received; ++i)
        sum += m_buffer[i];
    if (uchar(sum) != m_buffer[1]) {
        qDebug().noquote() << QStringLiteral("CC26xxBootloader::DoCmd: Checksum failed: %1/%2")
                                  .arg(sum, 4, 16, QLatin1Char('0'))
                                  .arg(m_buffer[1], 4, 16, QLatin1Char('0'));
        return false;
    }
    return true;
}
