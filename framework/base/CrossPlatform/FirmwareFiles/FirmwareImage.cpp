/*
 * Turns firmware files into one flat byte array plus a mask of the 16 KB blocks it covers. Load
 * sends a text file through ParseFile to ParseText, which places each record at its address less
 * the window's base; if the file cannot be opened, LoadBanks assembles the image from per-bank
 * files instead. LoadBinary takes the bytes as they stand after an optional stamp. The line
 * parsers hold no state, while the extended address lives in the object between lines and is reset
 * for each text. Both loaders first reset the mask, error and base, and results pass through
 * SetError.
 */
#include "FirmwareImage.h"

#include "FirmwareFileLookup.h"
#include "FirmwareFileReader.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr char kStamp[] = "Version-";
constexpr int kStampTextLength = 12; // "Version-" and four digits
constexpr int kBinaryStampLength = 14;
// A bank file spans 64 KB: 48 KB shared by the banks, then one 16 KB block of its own (0xC000 +
// 0x4000 = 0x10000).
constexpr uint32_t kBankSize = 0x10000;
constexpr uint32_t kBankCommonSize = 0xC000;
constexpr int kBlockSize = 0x4000;
// Spare bytes allocated past the window. Records cannot land there, and ParseText cuts them off
// when it succeeds.
constexpr int kWindowSlack = 256;

// The value of each hexadecimal digit, -1 for any other character.
constexpr std::array<int8_t, 256> MakeHexDigits()
{
    std::array<int8_t, 256> digits{};
    // A zero left in the table would pass for the digit '0', so the entries start as -1.
    for (size_t i = 0; i < digits.size(); ++i)
        digits[i] = -1;
    for (int i = 0; i < 10; ++i)
        digits[size_t('0' + i)] = int8_t(i);
    for (int i = 0; i < 6; ++i) {
        digits[size_t('a' + i)] = int8_t(10 + i);
        digits[size_t('A' + i)] = int8_t(10 + i);
    }
    return digits;
}

constexpr std::array<int8_t, 256> kHexDigits = MakeHexDigits();

bool HasStamp(const QByteArray& bytes)
{
    return bytes.size() >= int(sizeof(kStamp) - 1) &&
           std::memcmp(bytes.constData(), kStamp, sizeof(kStamp) - 1) == 0;
}

// Reads the number of digits hexadecimal characters at text; false when one
// is no hexadecimal digit.
bool ReadHexNumber(const char* text, int digits, uint32_t* value)
{
    // The parsers ask for at most 8 digits, which just fill 32 bits. The caller's value is written
    // after the last digit, so a failure leaves it unchanged.
    uint32_t number = 0;
    for (int i = 0; i < digits; ++i) {
        // Without the uchar cast a character above 0x7F could become a negative index.
        const int digit = kHexDigits[uchar(text[i])];
        if (digit < 0)
            return false;
        number = (number << 4) | uint32_t(digit);
    }
    *value = number;
    return true;
}

// Keeps the low 8 bits of the sum, because the record checksums work modulo 256.
uint8_t SumOfBytes(const uint8_t* bytes, int count)
{
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    return uint8_t(sum);
}

// The file from offset on through the bounded reader: 0, or the image's
// error for a file that cannot be opened or is larger than any of its kind.
int ReadWhole(const QString& path, qint64 maxBytes, QByteArray& bytes, qint64 offset = 0)
{
    // Callers test the result as a truth value, so kNoError has to stay zero.
    switch (FirmwareFileReader::ReadAll(path, maxBytes, bytes, offset)) {
    case FirmwareFileReader::kOpenFailed:
        return FirmwareImage::kOpenFailed;
    case FirmwareFileReader::kTooLarge:
        return FirmwareImage::kFileTooLarge;
    case FirmwareFileReader::kRead:
        break;
    }
    return FirmwareImage::kNoError;
}

} // namespace

// Checks the digits before writing any byte, so out is untouched on failure. Text beyond 2 * count
// characters is ignored.
bool HexToBytes(const char* text, int textLength, uint8_t* out, int count)
{
    if (count < 0 || textLength < 2 * count)
        return false;
    // A non-digit is -1: its sign bit survives the OR of every digit.
    int invalid = 0;
    for (int i = 0; i < 2 * count; ++i)
        invalid |= kHexDigits[uchar(text[i])];
    if (invalid < 0)
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = uint8_t((kHexDigits[uchar(text[2 * i])] << 4) | kHexDigits[uchar(text[2 * i + 1])]);
    return true;
}

bool FirmwareImage::ParseRecord(const QByteArray& line, uint32_t* address, int* length, int* type,
                                uint8_t* data)
{
    return ParseRecordText(line.constData(), int(line.size()), address, length, type, data);
}

// Reads one Intel HEX or Motorola S-record line. Any output pointer may be null; with a null data
// the checksum is not checked, nor whether the line is as long as its count claims. A non-null
// data must have room for 255 bytes. On failure no output is written.
bool FirmwareImage::ParseRecordText(const char* text, int characters, uint32_t* address, int* length,
                                    int* type, uint8_t* data)
{
    if (characters >= 1 && text[0] == ':') {
        // ":LLAAAATT" then the data and the checksum.
        uint32_t count = 0;
        uint32_t recordAddress = 0;
        uint32_t recordType = 0;
        if (characters < 9 || !ReadHexNumber(text + 1, 2, &count) ||
            !ReadHexNumber(text + 3, 4, &recordAddress) || !ReadHexNumber(text + 7, 2, &recordType))
            return false;
        if (data != nullptr) {
            // Length, address, type, the data and the checksum, summing to 0.
            uint8_t bytes[4 + 255 + 1];
            // 11 is the colon, eight header digits and two checksum digits. ":0300300002337A1E"
            // has 11 + 2 * 3 = 17 characters, and its bytes add up to 0x100, whose low byte is 0.
            if (characters < 11 + 2 * int(count) ||
                !HexToBytes(text + 1, 2 * (5 + int(count)), bytes, 5 + int(count)) ||
                SumOfBytes(bytes, 5 + int(count)) != 0)
                return false;
            std::memcpy(data, bytes + 4, count);
        }
        if (address != nullptr)
            *address = recordAddress;
        if (length != nullptr)
            *length = int(count);
        if (type != nullptr)
            *type = int(recordType);
        return true;
    }
    if (characters >= 2 && text[0] == 'S' && text[1] >= '0' && text[1] <= '9') {
        const int recordType = text[1] - '0';
        if (recordType < 1 || recordType > 3) {
            // S0 (header), S4 to S9 (counts and start addresses): nothing to read.
            if (type != nullptr)
                *type = 0;
            return true;
        }
        // S1, S2 and S3 carry 4, 6 and 8 address digits; the data starts after these and the four
        // characters of type and count.
        const int addressDigits = 2 * (recordType + 1);
        const int start = 4 + addressDigits;
        uint32_t count = 0;
        uint32_t recordAddress = 0;
        if (characters < start || !ReadHexNumber(text + 2, 2, &count) ||
            !ReadHexNumber(text + 4, addressDigits, &recordAddress))
            return false;
        // The count covers the address, data and checksum. For S1 with count 0x13, 19 - 3 leaves
        // 16 data bytes; a count too small for its own address and checksum goes negative and is
        // refused.
        const int dataLength = int(count) - (recordType + 2);
        if (dataLength < 0)
            return false;
        if (data != nullptr) {
            // The count, the address, the data and the checksum, summing to 0xFF.
            uint8_t bytes[1 + 4 + 255 + 1];
            // One more than the count, because the count byte itself is part of the sum.
            const int total = int(count) + 1;
            if (characters < start + 2 * dataLength + 2 || !HexToBytes(text + 2, 2 * total, bytes, total) ||
                SumOfBytes(bytes, total) != 0xFF)
                return false;
            // Skips the count byte and the recordType + 1 address bytes.
            std::memcpy(data, bytes + 1 + (recordType + 1), size_t(dataLength));
        }
        if (address != nullptr)
            *address = recordAddress;
        if (length != nullptr)
            *length = dataLength;
        if (type != nullptr)
            *type = recordType;
        return true;
    }
    return false;
}

bool FirmwareImage::ParseCyacdRow(const QByteArray& line, int* arrayId, int* row, int* length, uint8_t* data)
{
    return ParseCyacdRowText(line.constData(), int(line.size()), arrayId, row, length, data);
}

// Reads one .cyacd row: two digits of array id, four of row number, four of length, the data and a
// checksum. As in ParseRecordText, outputs may be null, and a null data skips the length and
// checksum tests.
bool FirmwareImage::ParseCyacdRowText(const char* text, int characters, int* arrayId, int* row, int* length,
                                      uint8_t* data)
{
    uint32_t id = 0;
    uint32_t rowNumber = 0;
    uint32_t count = 0;
    if (characters < 11 || text[0] != ':' || !ReadHexNumber(text + 1, 2, &id) ||
        !ReadHexNumber(text + 3, 4, &rowNumber) || !ReadHexNumber(text + 7, 4, &count))
        return false;
    if (data != nullptr) {
        // Four digits can claim 65535 bytes, so the count is held to the buffer size before
        // anything is decoded into it.
        if (count > uint32_t(kRecordBufferSize) || characters < 13 + 2 * int(count))
            return false;
        // Id, row, length, the data and the checksum, summing to 0.
        uint8_t bytes[5 + kRecordBufferSize + 1];
        if (!HexToBytes(text + 1, 2 * (6 + int(count)), bytes, 6 + int(count)) ||
            SumOfBytes(bytes, 6 + int(count)) != 0)
            return false;
        std::memcpy(data, bytes + 5, count);
    }
    if (arrayId != nullptr)
        *arrayId = int(id);
    if (row != nullptr)
        *row = int(rowNumber);
    if (length != nullptr)
        *length = int(count);
    return true;
}

bool FirmwareImage::ParseFile(const QString& path, QByteArray& out, uint32_t base, uint32_t size)
{
    // The extension decides the format, since rows and Intel HEX records both start with a colon.
    const bool cyacd = path.right(5).compare(QLatin1String("cyacd"), Qt::CaseInsensitive) == 0;
    QByteArray text;
    if (const int error = ReadWhole(FindFirmwareFile(path), kMaxTextFileSize, text))
        return SetError(error);
    int position = 0;
    if (HasStamp(text.left(kStampTextLength))) {
        // The stamp's own line end: CR LF, or any single character.
        position = kStampTextLength;
        if (position < text.size()) {
            const char end = text[position++];
            if (end == '\r' && position < text.size())
                ++position;
        }
    }
    // fromRawData does not copy, so text has to outlive the call, which it does as a local here.
    return ParseText(QByteArray::fromRawData(text.constData() + position, int(text.size()) - position), cyacd,
                     out, base, size);
}

bool FirmwareImage::ParseText(const QByteArray& text, bool cyacd, QByteArray& out, uint32_t base,
                              uint32_t size)
{
    m_extendedAddress = 0;
    int64_t highestEnd = 0;
    // 64-bit bounds keep a window at the top of the address space from wrapping: base 0xFFFF0000
    // with size 0x10000 ends at 0x100000000.
    const int64_t windowStart = base;
    const int64_t windowEnd = int64_t(base) + int64_t(size);
    uint8_t data[kRecordBufferSize];

    const char* begin = text.constData();
    const char* end = begin + text.size();
    bool header = cyacd; // a .cyacd file's first line is its header
    for (const char* cursor = begin; cursor < end;) {
        const char* newline = static_cast<const char*>(std::memchr(cursor, '\n', size_t(end - cursor)));
        const char* lineEnd = newline != nullptr ? newline : end;
        const char* next = newline != nullptr ? newline + 1 : end;
        const char* contentEnd = lineEnd;
        // The guard keeps an empty line from looking at the character before its start.
        if (contentEnd > cursor && contentEnd[-1] == '\r')
            --contentEnd;
        const char* line = cursor;
        const int characters = int(contentEnd - cursor);
        cursor = next;
        if (header) {
            header = false;
            continue;
        }
        // An empty line, or one starting with a blank, ends the file.
        if (characters == 0 || line[0] == ' ' || line[0] == '\r')
            break;
        if (characters > kMaxLineLength)
            return SetError(kBadRecord);

        int64_t address = 0;
        int length = 0;
        if (cyacd) {
            // With base 0x6000, base / 256 is 96: array 0 row 96 lands at 0x6000, row 97 at
            // 0x6120, and array 1 row 0 at (256 - 96) * 288 + 0x6000 = 0x11400. A row below 96
            // falls before the window and is dropped below.
            int arrayId = 0;
            int row = 0;
            if (!ParseCyacdRowText(line, characters, &arrayId, &row, &length, data) ||
                length != kCyacdRowSize)
                return SetError(kBadRecord);
            // Row base / 256 lands at the window's start; rows follow every 288 bytes.
            address = (int64_t(arrayId) * 256 + row - int64_t(base / 256)) * kCyacdRowSize + base;
        } else {
            uint32_t recordAddress = 0;
            int type = 0;
            if (!ParseRecordText(line, characters, &recordAddress, &length, &type, data))
                return SetError(kBadRecord);
            // The first character has to be tested before the type, because the same number means
            // different things in the two formats: type 1 is data in an S-record and end of file
            // in Intel HEX.
            if (line[0] == 'S') {
                if (type < 1 || type > 3)
                    continue;
                // S-records carry their full address, so the extended address is not added.
                address = recordAddress;
            } else {
                switch (type) {
                case 0:
                    address = int64_t(recordAddress) + m_extendedAddress;
                    break;
                case 1:
                    // An end record clears the extended address but does not stop the loop, so
                    // records after it are still placed.
                    m_extendedAddress = 0;
                    continue;
                case 2:
                    // A segment value counts in units of 16 bytes: data 10 00 gives 0x1000 * 16 =
                    // 0x10000.
                    if (length == 2)
                        m_extendedAddress = (uint32_t(data[0]) * 256 + data[1]) * 16;
                    continue;
                case 4:
                    // Here the two bytes are the upper half of the address: data 08 00 gives
                    // 0x08000000.
                    if (length == 2)
                        m_extendedAddress = (uint32_t(data[0]) * 256 + data[1]) << 16;
                    continue;
                default:
                    continue;
                }
            }
        }
        // Records are never clipped: one not wholly inside the window is
        // dropped. A record of no bytes places nothing.
        if (length == 0 || address < windowStart || address + length > windowEnd)
            continue;
        const int64_t offset = address - windowStart;
        // Load and LoadBanks pass an array larger than the window, so this growth serves callers
        // that bring a smaller one.
        if (offset + length > out.size())
            out.resize(int(offset + length));
        // Where records overlap, the later line wins.
        std::memcpy(out.data() + offset, data, size_t(length));
        highestEnd = std::max(highestEnd, offset + length);
    }
    // The image ends at the last placed byte, not at the window's end: records at 0 to 0x0F and
    // 0x100 to 0x10F leave 0x110 bytes. With no record placed it is empty, and still a success.
    out.truncate(int(highestEnd));
    return SetError(kNoError);
}

bool FirmwareImage::Load(const QString& path, uint32_t base, uint32_t size, uint8_t fill)
{
    m_bankMask = 0;
    m_lastError = kNoError;
    m_baseAddress = base;
    // The size plus the slack has to fit an int, the type the array is built with.
    if (size > uint32_t(INT32_MAX - kWindowSlack))
        return SetError(kOpenFailed);
    m_data = QByteArray(int(size) + kWindowSlack, char(fill));
    if (ParseFile(path, m_data, base, size)) {
        // A plain file reports blocks 0 to 3 however much of them it fills.
        m_bankMask = 0x0F;
        return true;
    }
    // Bank files are tried just when the main file could not be opened; a damaged or oversized one
    // keeps its own error. m_data still holds the untouched fill at this point.
    if (m_lastError != kOpenFailed)
        return false;
    return LoadBanks(path, fill);
}

bool FirmwareImage::LoadBanks(const QString& path, uint8_t fill)
{
    // Drops a four-character extension: "fw.hex" becomes "fw", and bank 3 is then looked up as
    // "fw.h03".
    const QString stem = path.left(path.size() - 4);
    bool firstFound = false;
    bool bank3Found = false;
    QByteArray scratch;
    for (int bank = 3; bank <= 6; ++bank) {
        const QString bankPath = stem + QStringLiteral(".h0") + QString::number(bank);
        if (!QFile::exists(FindFirmwareFile(bankPath)))
            continue;
        // Cleared for every bank, so no earlier bank shows through a later
        // one's gaps.
        scratch = QByteArray(int(kBankSize) + kWindowSlack, '\0');
        // Bank files use the window 0 to 0xFFFF, whatever base and size Load was given. A missing
        // bank is skipped, but one that fails to parse ends the load.
        if (!ParseFile(bankPath, scratch, 0, kBankSize))
            return false;
        scratch.resize(int(kBankSize));
        // The first bank found supplies the 48 KB common part; later ones must match it byte for
        // byte, or the files do not belong together.
        if (!firstFound) {
            if (m_data.size() < int(kBankSize))
                m_data.append(QByteArray(int(kBankSize) - m_data.size(), char(fill)));
            std::memcpy(m_data.data(), scratch.constData(), kBankCommonSize);
            firstFound = true;
        } else if (std::memcmp(m_data.constData(), scratch.constData(), kBankCommonSize) != 0) {
            return SetError(kBanksDiffer);
        }
        // Bank 3 ends the image at 0x10000, bank 6 at 0x1C000. Banks come in ascending order, so
        // the truncation cannot cut off a block already placed. With bank 4 missing and bank 5
        // present, 0x10000 to 0x13FFF holds the fill byte and mask bit 4 stays clear.
        const int imageSize = (bank + 1) * kBlockSize;
        if (m_data.size() < imageSize)
            m_data.append(QByteArray(imageSize - m_data.size(), char(fill)));
        else
            m_data.truncate(imageSize);
        // Moves the bank's own part from 0xC000 of its file to its block: bank 3 stays at 0xC000,
        // bank 4 goes to 0x10000.
        std::memcpy(m_data.data() + bank * kBlockSize, scratch.constData() + kBankCommonSize,
                    kBankSize - kBankCommonSize);
        m_bankMask |= uint8_t(1u << bank);
        bank3Found = bank3Found || bank == 3;
    }
    // Bank 3 is required even when higher banks were found; its absence is reported like a file
    // that cannot be opened.
    if (!bank3Found)
        return SetError(kOpenFailed);
    // The common 48 KB are blocks 0 to 2. Banks 3 and 5 thus give 0x28 | 0x07 = 0x2F.
    m_bankMask |= 0x07;
    return SetError(kNoError);
}

bool FirmwareImage::LoadBinary(const QString& path)
{
    m_bankMask = 0;
    m_lastError = kNoError;
    m_baseAddress = 0;
    // Looked up once, so that both opens below use the same spelling.
    const QString found = FindFirmwareFile(path);
    QFile file(found);
    if (!file.open(QIODevice::ReadOnly))
        return SetError(kOpenFailed);
    qint64 expected = file.size();
    qint64 offset = 0;
    // peek leaves the read position alone. A stamped file of 1038 bytes yields 1024; one of 14
    // bytes or fewer is kept whole, as nothing would remain after the stamp.
    if (HasStamp(file.peek(int(sizeof(kStamp) - 1))) && expected > kBinaryStampLength) {
        offset = kBinaryStampLength;
        expected -= kBinaryStampLength;
    }
    file.close();
    if (const int error = ReadWhole(found, kMaxBinaryFileSize, m_data, offset))
        return SetError(error);
    // ReadAll also returns kRead when reading stops early, so a short result shows up just by
    // comparing it with the size taken before.
    if (m_data.size() < expected)
        return SetError(kBinaryTooShort);
    return SetError(kNoError);
}

// Returns a reference to the object's own array, so a later load changes what the caller sees
// through it.
const QByteArray& FirmwareImage::GetData() const
{
    return m_data;
}

uint8_t FirmwareImage::GetBankMask() const
{
    return m_bankMask;
}

uint32_t FirmwareImage::GetBaseAddress() const
{
    return m_baseAddress;
}

int FirmwareImage::GetLastError() const
{
    return m_lastError;
}

// Returns true for kNoError alone, which lets the loaders store a result and return it in one
// statement.
bool FirmwareImage::SetError(int code)
{
    m_lastError = code;
    return code == kNoError;
}
