// The optical dissolved-oxygen sensor's cap block and commands.
#include "Hardware/NorvaODOCommands.h"

#include "Hardware/INorvaSensorDevice.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kOdoSensorId = 236;
constexpr int kOdoSensorIdNew = 267;
// The text of 42 hex digits may carry one character more (a check letter
// printed beside the digits), which is left out.
constexpr int kHexDigits = 42;
// The serial text starts over coefficient byte 16 and runs nine characters, so the 21 bytes grow
// to 25: 16 kept and 9 written.
constexpr int kSerialOffset = 16;
constexpr int kSerialTextLength = 9;
// The month letters: I is skipped; position 0 is no month.
constexpr char kMonthLetters[] = "0ABCDEFGHJKLM";

// Gives -1 for anything but a hex digit, so that 0 stays a valid result and DecodeHex can test for
// a negative value.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Digits into bytes; false on any character that is no hex digit or an odd
// count.
bool DecodeHex(const QByteArray& digits, QByteArray& bytes, bool* badDigit)
{
    *badDigit = false;
    // Every character is checked before the first byte is built, so a bad digit is reported even
    // when the count is odd too, and bytes is then left as it was.
    for (char c : digits) {
        if (HexValue(c) < 0) {
            *badDigit = true;
            return false;
        }
    }
    bytes.clear();
    // The first digit of a pair is the high half: "3A" gives 3 * 16 + 10 = 58. A lone last digit
    // is passed over.
    for (int i = 0; i + 1 < digits.size(); i += 2)
        bytes.append(char(HexValue(digits[i]) * 16 + HexValue(digits[i + 1])));
    // False with badDigit still false means an odd count, which ParseCapText handles as a size
    // error and not as a bad digit.
    return digits.size() % 2 == 0;
}

// Writes value as exactly width decimal digits, zero-padded.
void PutDigits(char* out, unsigned value, int width)
{
    // Works from the right, so 7 in width 2 becomes "07". Higher digits that do not fit are
    // dropped, so the caller checks the range first. No terminator is written.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

} // namespace

bool NorvaODOCommands::IsODOSensor(int sensorId)
{
    return sensorId == kOdoSensorId || sensorId == kOdoSensorIdNew;
}

Zuzer::ODOCapCoeffErrorCode NorvaODOCommands::ParseCapText(const QByteArray& text, QByteArray& block)
{
    QByteArray bytes;
    int oddDigit = 0;
    // The length alone decides the form: 42 characters or more are read as hex, fewer as raw
    // bytes. A text of 41 digits is therefore taken as 41 raw bytes and fails the size check,
    // while 44 digits decode to 22 bytes and fail there too.
    if (text.size() >= kHexDigits) {
        const QByteArray digits = text.size() == kHexDigits + 1 ? text.left(kHexDigits) : text;
        bool badDigit = false;
        if (!DecodeHex(digits, bytes, &badDigit) && badDigit) {
            qDebug("Invalid hex digits found.");
            return Zuzer::ODOCapBadHexDigit;
        }
        // A lone last digit makes no byte, and the block cannot be whole.
        oddDigit = digits.size() % 2;
    } else {
        bytes = text;
    }
    if (bytes.size() != kCoefficientBytes || oddDigit) {
        qDebug("Coefficient data must be %d bytes: Attempted %d bytes.", kCoefficientBytes,
               int(bytes.size()) + oddDigit);
        return Zuzer::ODOCapWrongSize;
    }
    // The sum of all 21 bytes must be a multiple of 256: 512 passes, 513 does not. This has to run
    // on the original bytes, before the serial text replaces the last five.
    unsigned sum = 0;
    for (char c : bytes)
        sum += uchar(c);
    if (sum % 256 != 0) {
        qDebug("Invalid checksum in cap coefficients");
        return Zuzer::ODOCapBadChecksum;
    }

    // Bytes 16 to 19 form a big-endian word: 4 bits of month, 8 of year, 20 of serial. 0x3181E240
    // gives month 3, year 24 and serial 123456, written as "24C123456". The uchar casts keep a
    // byte above 0x7F from spreading its sign over the higher bits.
    const quint32 serialWord = quint32(uchar(bytes[kSerialOffset])) << 24 |
                               quint32(uchar(bytes[kSerialOffset + 1])) << 16 |
                               quint32(uchar(bytes[kSerialOffset + 2])) << 8 |
                               quint32(uchar(bytes[kSerialOffset + 3]));
    const int month = int(serialWord >> 28);
    const int year = int((serialWord >> 20) & 0xFF);
    const unsigned serial = serialWord & 0xFFFFF;
    // The serial text has room for two year digits, a month letter and six
    // serial digits: a month of 0 has no letter and a serial of seven digits
    // would not fit.
    if (month < 1 || month > 12 || year > 99 || serial > 999999) {
        qDebug("Serial number month or year is invalid in cap coefficients: m=%d, y=%d", month, year);
        return Zuzer::ODOCapBadSerialDate;
    }
    // The caller's block is first touched here, so a failure above leaves it unchanged. The
    // pointer is taken after the resize, which may move the data.
    block = bytes;
    block.resize(kBlockBytes);
    char* serialText = block.data() + kSerialOffset;
    PutDigits(serialText, unsigned(year), 2);
    serialText[2] = kMonthLetters[month];
    PutDigits(serialText + 3, serial, 6);
    static_assert(kSerialOffset + kSerialTextLength == kBlockBytes, "the serial text ends the block");
    return Zuzer::ODOCapSuccess;
}

Zuzer::ODOCapCoeffErrorCode NorvaODOCommands::SendCapBlock(INorvaSensorDevice* device, int channel,
                                                           const QByteArray& block)
{
    if (!device || channel < 0) {
        qDebug("No interface found to set ODO cap coefficients.");
        return Zuzer::ODOCapNoInterface;
    }
    // The command byte must go first, and the block is not sent if that write fails. A failed
    // write returns the same code as a missing device; only the log tells them apart.
    if (!device->WriteSensorMemory(channel, QByteArray(1, kCapBlockCommand)) ||
        !device->WriteSensorMemory(channel, block)) {
        qDebug("Failed to send cap coefficient");
        return Zuzer::ODOCapNoInterface;
    }
    return Zuzer::ODOCapSuccess;
}

bool NorvaODOCommands::Execute(INorvaSensorDevice* device, int channel, int command, void* data, int length,
                               int* received)
{
    if (!device || channel < 0) {
        qDebug("ExecuteODOWriteCmd: No interface detected");
        return false;
    }
    if (length > kMaxDataLength) {
        qDebug("ExecuteODOWriteCmd: Request data length is too large: %d", length);
        return false;
    }
    const bool isRead = received != nullptr;
    // For a write this is the number of bytes to send, for a read the room in data. A negative
    // length counts as 0.
    const int sent = std::max(length, 0);
    QByteArray header(4, '\0');
    // The command goes out low byte first: writing 4 bytes with command 0x0123 sends 0x37, 4,
    // 0x23, 0x01. A read announces 0 bytes, as no data follows its header.
    header[0] = kCommandHeader;
    header[1] = char(isRead ? 0 : sent);
    header[2] = char(command & 0xFF);
    header[3] = char((command >> 8) & 0xFF);
    if (!device->WriteSensorMemory(channel, header)) {
        qDebug("ExecuteODOWriteCmd: Failed to write command");
        return false;
    }
    if (!isRead && data && sent > 0 &&
        !device->WriteSensorMemory(channel, QByteArray(static_cast<const char*>(data), sent))) {
        qDebug("ExecuteODOWriteCmd: Failed to write data");
        return false;
    }

    QByteArray response;
    if (!device->ReadSensorMemory(channel, 3, response) || response.size() != 3) {
        qDebug("ExecuteODOWriteCmd: Failed to read response header");
        return false;
    }
    // The cast keeps a count above 127 from turning negative and slipping past the upper bound.
    const int count = uchar(response[0]);
    if (count > kMaxDataLength) {
        qDebug("ExecuteODOWriteCmd: Response data length is too large: %d", count);
        return false;
    }
    QByteArray answer;
    // The announced answer is read before the code is judged, so a response with a wrong code has
    // still been read to its end.
    if (count > 0 && (!device->ReadSensorMemory(channel, count, answer) || answer.size() != count)) {
        qDebug("ExecuteODOWriteCmd: Failed to read response data");
        return false;
    }
    // The code arrives low byte first, and is compared with the low 16 bits of the command because
    // only those were sent.
    const int code = uchar(response[2]) * 256 + uchar(response[1]);
    if (code != 1 && code != (command & 0xFFFF)) {
        qDebug("ExecuteODOWriteCmd: Invalid response code: 0x%x", code);
        return false;
    }
    if (isRead) {
        // An answer longer than the caller's room is cut: 10 bytes with a length of 4 copies 4 and
        // reports 4. Null data reports 0. On the failures above, received is not written.
        const int copied = data ? std::min(count, sent) : 0;
        if (copied > 0)
            std::memcpy(data, answer.constData(), size_t(copied));
        *received = copied;
    }
    return true;
}
