/*
 * Turns probe, accessory and SPI operations into generic commands that go out through the driver's
 * Exchange, which takes the driver mutex for each one. Command 53 works as a serial line: the
 * first payload byte picks the action, and longer data is cut into pieces. The CO2 and ODO queries
 * build a framed request, write it to that line, pause, then read the reply back with a separate
 * command. Command 55 carries device values and settings directly, with no pause. SPI transfers
 * longer than one piece hold the driver mutex themselves, so their pieces stay together.
 */
#include "Transports/NorvaBLEProbe.h"

#include "Transports/NorvaBLEDriver.h"

#include <QDebug>
#include <QMutexLocker>

#include <cstring>
#include <initializer_list>

namespace {

// Commands 15 and 56 go to channel index + 1, the sensor's own channel; the others go to channel
// 0.
enum ProbeCommandCode : int
{
    kXferTrellisSpi = 15,
    kProbeLine = 53,
    kCommand54 = 54,
    kDeviceSpecific = 55,
    kChannelMode = 56,
    kAccessoryState = 57,
    kCommand59 = 59,
};

// First payload byte of command 53. Any data for the action follows it.
enum ProbeSub : int
{
    kProbeWriteSub = 0,
    kProbeReadSub = 1,
    kProbePrepare = 2,
    kProbe9600 = 3,
    kProbe115200 = 4,
    kProbeOffSub = 5,
    kProbeOnSub = 6,
    kCo2WriteRamSub = 7,
};

constexpr int kProbeWaitMs = 1000;
constexpr int kSpiPiece = 16;
constexpr int kCo2PauseMs = 500;
constexpr int kOdoPauseMs = 100;
constexpr int kCo2ReadMax = 64;
constexpr int kOdoReadMax = 32;
constexpr int kSlowDeviceWaitMs = 3000;

const quint8* ProbeBytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const quint8*>(bytes.constData());
}

QByteArray ProbePayload(std::initializer_list<int> bytes)
{
    QByteArray payload;
    for (int b : bytes)
        payload.append(char(b));
    return payload;
}

// Assembles the bits low byte first whatever the host's byte order, and copies them with memcpy
// because a pointer cast would break aliasing and alignment rules. Bytes 00 00 C8 41 give
// 0x41C80000, which is 25.0.
float ProbeLeFloat(const quint8* bytes)
{
    const quint32 bits =
        quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// The driver owns this object and is kept by reference. The pause is called without a null check,
// so it must be callable.
NorvaBLEProbe::NorvaBLEProbe(NorvaBLEDriver& driver, Pause pause)
    : m_driver(driver), m_pause(std::move(pause))
{
}

// The sub byte takes one byte of the packet ahead of the data. A count of kProbeCommandLimit or
// more is refused before anything is sent; with a count of 0, bytes may be null.
bool NorvaBLEProbe::ProbeCommand(int sub, const quint8* bytes, int count)
{
    if (count < 0 || count >= kProbeCommandLimit)
        return false;
    QByteArray payload(1, char(sub));
    if (count > 0)
        payload.append(reinterpret_cast<const char*>(bytes), count);
    return m_driver.Exchange(0, kProbeLine, ProbeBytesOf(payload), payload.size(), true, kProbeWaitMs);
}

// Sends the pieces in order and stops at the first failure, when earlier pieces have already gone
// out. A count of 0 sends nothing and succeeds.
bool NorvaBLEProbe::ProbeWrite(const quint8* bytes, int count)
{
    for (int at = 0; at < count; at += kProbePiece) {
        if (!ProbeCommand(kProbeWriteSub, bytes + at, qMin(kProbePiece, count - at)))
            return false;
    }
    return true;
}

bool NorvaBLEProbe::ProbeRead(quint8* buffer, int maximum, int& count)
{
    count = 0;
    // The length travels in one byte, so a request above 255 asks for 255.
    const quint8 payload[] = {quint8(kProbeReadSub), quint8(qBound(0, maximum, 255))};
    QByteArray response;
    if (!m_driver.Exchange(0, kProbeLine, payload, 2, false, kProbeWaitMs, &response))
        return false;
    // The reply may be shorter than asked, or empty, and still succeed; callers must check count
    // before using the buffer. A null buffer still gets the count.
    count = qMin(maximum, int(response.size()));
    if (buffer && count > 0)
        memcpy(buffer, response.constData(), size_t(count));
    return true;
}

// Only these two rates have an action of their own; any other rate fails without a command being
// sent.
bool NorvaBLEProbe::SetProbeBaudRate(int baud)
{
    if (baud == 9600)
        return ProbeCommand(kProbe9600, nullptr, 0);
    if (baud == 115200)
        return ProbeCommand(kProbe115200, nullptr, 0);
    return false;
}

bool NorvaBLEProbe::ProbeSerialFlush()
{
    return ProbeCommand(kProbePrepare, nullptr, 0);
}

bool NorvaBLEProbe::ProbeOff()
{
    return ProbeCommand(kProbeOffSub, nullptr, 0);
}

bool NorvaBLEProbe::ProbeOn()
{
    return ProbeCommand(kProbeOnSub, nullptr, 0);
}

bool NorvaBLEProbe::CO2WriteRam(const quint8* bytes, int count)
{
    for (int at = 0; at < count; at += kProbePiece) {
        if (!ProbeCommand(kCo2WriteRamSub, bytes + at, qMin(kProbePiece, count - at))) {
            qDebug("CO2WriteRam transfer failed");
            return false;
        }
    }
    return true;
}

// Builds nine bytes: 0xFF, 0x01, the command, five data bytes and a checksum. The checksum is the
// negated sum of bytes 1 to 7, leaving out the leading 0xFF, so bytes 1 to 8 add up to 0 modulo
// 256. Command 0xA0 with zero data sums to 0xA1 and ends in 0x5F.
QByteArray NorvaBLEProbe::CO2Frame(int command, const quint8 data[5])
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

// The order matters: the baud rate is set and the line prepared before the request is written, and
// the reply is read only after the pause.
bool NorvaBLEProbe::CO2ReadDigits(int& value)
{
    if (!SetProbeBaudRate(9600) || !ProbeCommand(kProbePrepare, nullptr, 0))
        return false;
    const quint8 none[5] = {};
    const QByteArray request = CO2Frame(0xA0, none);
    if (!ProbeWrite(ProbeBytesOf(request), request.size()))
        return false;
    m_pause(kCo2PauseMs);
    quint8 reply[kCo2ReadMax];
    int count = 0;
    // Anything but exactly nine bytes is rejected, so the loop below reads only bytes that were
    // filled in.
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

// The value goes high byte first: 400 is 0x0190, sent as 01 90, with checksum 0xE6. Sub byte,
// frame and a closing zero go as one 11-byte payload, not through the splitting in ProbeWrite.
bool NorvaBLEProbe::CO2SendCommand88(int value)
{
    const quint8 data[5] = {quint8((value >> 8) & 0xFF), quint8(value & 0xFF), 0, 0, 0};
    QByteArray payload(1, char(kProbeWriteSub));
    payload += CO2Frame(0x88, data);
    payload.append(char(0));
    return m_driver.Exchange(0, kProbeLine, ProbeBytesOf(payload), payload.size(), true, kProbeWaitMs);
}

// Bitwise Modbus CRC-16, low bit first, starting from 0xFFFF, which is also the result for no
// bytes. OdoRequest uses it both to close a request and to check a reply.
quint16 NorvaBLEProbe::ModbusCrc(const quint8* bytes, int count)
{
    quint16 crc = 0xFFFF;
    for (int i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

// Asks for count registers from start on. Register numbers go high byte first, but the CRC goes
// low byte first. On success, reply holds the three header bytes and the data without the CRC, so
// data starts at offset 3; on failure reply is left as it was.
bool NorvaBLEProbe::OdoRequest(const char* name, quint16 start, quint16 count, QByteArray& reply)
{
    QByteArray frame;
    frame.append(char(1));
    frame.append(char(3));
    frame.append(char(start >> 8));
    frame.append(char(start & 0xFF));
    frame.append(char(count >> 8));
    frame.append(char(count & 0xFF));
    const quint16 crc = ModbusCrc(ProbeBytesOf(frame), frame.size());
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    if (!ProbeWrite(ProbeBytesOf(frame), frame.size())) {
        qDebug("Failed to send '%s' cmd to ODO probe", name);
        return false;
    }
    m_pause(kOdoPauseMs);
    quint8 bytes[kOdoReadMax];
    int got = 0;
    const bool read = ProbeRead(bytes, kOdoReadMax, got);
    // A reply counts only when it is whole, from slave 1, to function 3,
    // holds the registers asked for and carries a matching CRC.
    const int dataBytes = got >= 3 ? bytes[2] : 0;
    // Two header bytes, the length byte and two CRC bytes surround the data: 4 registers need 8
    // data bytes, 13 in all. This test must come before the ones on content, since bytes is
    // uninitialised beyond got and the CRC position depends on dataBytes.
    const bool whole = got >= 5 && dataBytes >= 2 * count && got >= 3 + dataBytes + 2;
    if (!read || !whole || bytes[0] != 1 || bytes[1] != 3 ||
        ModbusCrc(bytes, 3 + dataBytes) != quint16(bytes[3 + dataBytes] | bytes[4 + dataBytes] << 8)) {
        qDebug("Failed to read '%s' response from ODO probe", name);
        return false;
    }
    reply = QByteArray(reinterpret_cast<const char*>(bytes), 3 + dataBytes);
    return true;
}

bool NorvaBLEProbe::ODOGetVersions(int& first, int& second, QString& serial)
{
    QByteArray reply;
    if (!OdoRequest("Get Versions", 0x0700, 2, reply))
        return false;
    // This pointer goes into reply, which the second request replaces, so both versions are taken
    // out first. They stay set even if the serial request then fails.
    const quint8* b = ProbeBytesOf(reply);
    first = int(b[3]) << 8 | b[4];
    second = int(b[5]) << 8 | b[6];
    if (!OdoRequest("Get Serial Number", 0x0900, 7, reply))
        return false;
    // Takes up to 12 characters from offset 4 and cuts them at the first zero byte, if there is
    // one.
    const QByteArray text = reply.mid(4, 12);
    const int end = text.indexOf('\0');
    serial = QString::fromLatin1(end < 0 ? text : text.left(end));
    return true;
}

bool NorvaBLEProbe::ODOReadSample(float& first, float& second)
{
    QByteArray reply;
    if (!OdoRequest("Get One Sample", 0x2600, 4, reply))
        return false;
    // Four registers hold two 4-byte floats, at offsets 3 and 7 behind the header.
    first = ProbeLeFloat(ProbeBytesOf(reply) + 7);
    second = ProbeLeFloat(ProbeBytesOf(reply) + 3);
    return true;
}

bool NorvaBLEProbe::ODOGetUserCal(float& first, float& second)
{
    QByteArray reply;
    if (!OdoRequest("Get User Cal", 0x1100, 4, reply))
        return false;
    first = ProbeLeFloat(ProbeBytesOf(reply) + 3);
    second = ProbeLeFloat(ProbeBytesOf(reply) + 7);
    return true;
}

bool NorvaBLEProbe::DeviceCommand(const QByteArray& payload, int waitMs, QByteArray* response)
{
    return m_driver.Exchange(0, kDeviceSpecific, ProbeBytesOf(payload), payload.size(), false, waitMs,
                             response);
}

// Returns -1 when the exchange fails, but 0 when a reply arrives that is not two bytes long. The
// value is unsigned, low byte first.
int NorvaBLEProbe::GetDeviceValue()
{
    QByteArray response;
    if (!DeviceCommand(QByteArray(1, char(1)), kProbeWaitMs, &response))
        return -1;
    return response.size() == 2 ? int(quint8(response[0])) | int(quint8(response[1])) << 8 : 0;
}

// Same request as GetDeviceValue, read as a signed number of hundredths: bytes 2E FB give 0xFB2E,
// or -1234, hence -12.34. A failure returns 0.0, which a caller cannot tell from a true zero.
double NorvaBLEProbe::GetDeviceValueHundredths()
{
    QByteArray response;
    if (!DeviceCommand(QByteArray(1, char(1)), kProbeWaitMs, &response) || response.size() != 2)
        return 0.0;
    return qint16(quint16(quint8(response[0]) | quint8(response[1]) << 8)) / 100.0;
}

// Sends the same bytes as SetDeviceFlag(0), but waits up to 3000 ms and decodes the reply as
// GetDeviceValue does.
int NorvaBLEProbe::GetDeviceValueSlow()
{
    QByteArray response;
    if (!DeviceCommand(ProbePayload({1, 0}), kSlowDeviceWaitMs, &response))
        return -1;
    return response.size() == 2 ? int(quint8(response[0])) | int(quint8(response[1])) << 8 : 0;
}

bool NorvaBLEProbe::SetDeviceFlag(int flag)
{
    return DeviceCommand(ProbePayload({1, flag}), kProbeWaitMs, nullptr);
}

// Only the low 16 bits are sent, low byte first: 300 goes out as 2, 0x2C, 0x01.
bool NorvaBLEProbe::SetDeviceWord(int value)
{
    return DeviceCommand(ProbePayload({2, value & 0xFF, (value >> 8) & 0xFF}), kProbeWaitMs, nullptr);
}

bool NorvaBLEProbe::HoldSpectralChip(bool hold)
{
    return DeviceCommand(ProbePayload({10, hold ? 1 : 0}), kProbeWaitMs, nullptr);
}

// Shares command 55 with the device calls above; control takes the place of their leading byte.
bool NorvaBLEProbe::SetControl(int control, int value)
{
    const quint8 payload[] = {quint8(control), quint8(value)};
    return m_driver.Exchange(0, kDeviceSpecific, payload, 2, true, kProbeWaitMs);
}

// Does not wait, so true says nothing about how the sensor answered.
bool NorvaBLEProbe::SendCommand54(const quint8* bytes, int count)
{
    return m_driver.Exchange(0, kCommand54, bytes, count, false, 0);
}

bool NorvaBLEProbe::SetChannelMode(int index, int mode)
{
    const quint8 payload = quint8(mode);
    return m_driver.Exchange(index + 1, kChannelMode, &payload, 1, true, kProbeWaitMs);
}

// For which 0 the reply's first byte is returned as it is; for other values it is reduced to 0 or
// 1. A failed exchange and an empty reply also give 0.
int NorvaBLEProbe::GetAccessoryState(int which)
{
    const quint8 payload = quint8(which);
    QByteArray response;
    if (!m_driver.Exchange(0, kAccessoryState, &payload, 1, false, kProbeWaitMs, &response))
        return 0;
    const int first = response.isEmpty() ? 0 : quint8(response[0]);
    return which == 0 ? first : (first != 0 ? 1 : 0);
}

bool NorvaBLEProbe::IsCommand59Set()
{
    // Waits for its own response, so it never reads an earlier command's payload.
    const quint8 payload = 20;
    QByteArray response;
    if (!m_driver.Exchange(0, kCommand59, &payload, 1, false, kProbeWaitMs, &response))
        return false;
    return !response.isEmpty() && response.at(0) != 0;
}

bool NorvaBLEProbe::XferSingleTrellisSpiData(int index, const quint8* write, int writeCount, quint8* read,
                                             int readCount)
{
    if (writeCount < 0 || writeCount > kSpiPiece || readCount < 0 || readCount > kSpiPiece) {
        qDebug("XferSingleTrellisSpiData: Rd/Wr count %d/%d is incorrect", readCount, writeCount);
        return false;
    }
    // The payload opens with the number of bytes to read back, followed by the bytes to write.
    QByteArray payload;
    payload.append(char(readCount));
    if (writeCount > 0)
        payload.append(reinterpret_cast<const char*>(write), writeCount);
    QByteArray response;
    if (!m_driver.Exchange(index + 1, kXferTrellisSpi, ProbeBytesOf(payload), payload.size(), true,
                           kProbeWaitMs, &response)) {
        qDebug("Error %d reading Trellis SPI data", m_driver.GetResponseError());
        return false;
    }
    // A short reply still succeeds; the rest of read then keeps its old contents.
    const int count = qMin(readCount, int(response.size()));
    if (read && count > 0)
        memcpy(read, response.constData(), size_t(count));
    return true;
}

// The first exchange carries up to 16 bytes each way, and the rest follows in one direction only.
// Writing 40 bytes goes as 16, 16 and 8; writing 5 and reading 40 sends 5 with the first 16 read,
// then reads 16 and 8. A write above 16 bytes cannot be combined with a read. After a failure,
// pieces already moved stay moved.
bool NorvaBLEProbe::XferTrellisSpiData(int index, const quint8* write, int writeCount, quint8* read,
                                       int readCount)
{
    if (writeCount > kSpiPiece && readCount > 0) {
        qDebug("XferTrellisSpiData: Write count %d is too long", writeCount);
        return false;
    }
    // The pieces go as one exchange: no other command comes between them.
    QMutexLocker lock(&m_driver.m_driverMutex);
    int written = qMin(writeCount, kSpiPiece);
    int readSoFar = qMin(readCount, kSpiPiece);
    if (!XferSingleTrellisSpiData(index, write, written, read, readSoFar))
        return false;
    // Runs only if the first exchange wrote a full 16 bytes, so stepping by 16 keeps the offsets
    // right; the read loop relies on the same.
    for (; written < writeCount; written += kSpiPiece) {
        if (!XferSingleTrellisSpiData(index, write + written, qMin(kSpiPiece, writeCount - written), nullptr,
                                      0))
            return false;
    }
    for (; readSoFar < readCount; readSoFar += kSpiPiece) {
        if (!XferSingleTrellisSpiData(index, nullptr, 0, read + readSoFar,
                                      qMin(kSpiPiece, readCount - readSoFar)))
            return false;
    }
    return true;
}
