/*
 * Turns S-record text into a flat memory image that starts at a given base address. ReadImage
 * loads the file and hands its text to Parse, which checks each record up to the end record and
 * copies the data records into place. The first bad record ends the work with an error code, and
 * the outputs are written only on success.
 */
#include "Transports/SRecordReader.h"

#include <QFile>

#include <algorithm>

namespace {

int SRecordHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The bytes of a record's hex part, or false for a non-hex character or an
// odd count of digits.
bool SRecordBytes(const QByteArray& hex, QByteArray* bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    bytes->resize(hex.size() / 2);
    for (int i = 0; i < bytes->size(); ++i) {
        const int high = SRecordHexDigit(hex[2 * i]);
        const int low = SRecordHexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        (*bytes)[i] = char(high * 16 + low);
    }
    return true;
}

// The width of the address field in bytes, which the type alone decides; -1 rejects the record.
int SRecordAddressBytes(char type)
{
    switch (type) {
    case '0':
    case '1':
    case '5':
    case '9':
        return 2;
    case '2':
    case '6':
    case '8':
        return 3;
    case '3':
    case '7':
        return 4;
    default:
        return -1;
    }
}

} // namespace

int SRecordReader::ReadImage(const QString& path, quint32 base, int size, QByteArray* image, int* length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kOpenFailed;
    // Checked before the read, so an oversized file is never loaded.
    if (file.size() > kMaxFileSize)
        return kFileTooLarge;
    return Parse(file.readAll(), base, size, image, length);
}

int SRecordReader::Parse(const QByteArray& text, quint32 base, int size, QByteArray* image, int* length)
{
    if (size < 0)
        return kOutOfRange;
    QByteArray memory(size, '\0');
    qint64 highest = -1;
    const QList<QByteArray> lines = text.split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.size() < 4 || line[0] != 'S')
            return kBadRecord;
        const char type = line[1];
        const int addressBytes = SRecordAddressBytes(type);
        QByteArray bytes;
        if (addressBytes < 0 || !SRecordBytes(line.mid(2), &bytes) || bytes.isEmpty())
            return kBadRecord;
        // The count covers address, data and checksum but not itself.
        const int count = uchar(bytes[0]);
        if (count != bytes.size() - 1 || count < addressBytes + 1)
            return kBadRecord;
        int sum = 0;
        for (int i = 0; i < bytes.size() - 1; ++i)
            sum += uchar(bytes[i]);
        // The checksum is the inverted low byte of the sum: S1050010AABB85 adds up to 0x17A, and
        // inverting 0x7A gives 0x85.
        if (uchar(~sum & 0xFF) != uchar(bytes[bytes.size() - 1]))
            return kBadChecksum;
        // Only 7, 8 and 9 get here from that range. Lines after the end record are not looked at,
        // and text without one is accepted.
        if (type >= '7')
            break; // the end record
        if (type != '1' && type != '2' && type != '3')
            continue; // header and counts
        quint32 address = 0;
        for (int i = 0; i < addressBytes; ++i)
            address = (address << 8) | uchar(bytes[1 + i]);
        const int dataLength = count - addressBytes - 1;
        // Skipped before the range check, so an empty record may carry an address outside the
        // image.
        if (dataLength == 0)
            continue;
        // The 64-bit sum cannot wrap for addresses near the top of 32 bits.
        if (address < base || qint64(address) - base + dataLength > size)
            return kOutOfRange;
        const int offset = int(address - base);
        std::copy(bytes.constBegin() + 1 + addressBytes, bytes.constBegin() + 1 + addressBytes + dataLength,
                  memory.begin() + offset);
        // Records may come in any order, so the furthest byte is kept, not the last.
        highest = std::max<qint64>(highest, offset + dataLength - 1);
    }
    if (image)
        *image = memory;
    // One past the last byte written, or 0 without data; the image itself keeps its full size,
    // with zeros in the gaps.
    if (length)
        *length = int(highest + 1);
    return kOk;
}
