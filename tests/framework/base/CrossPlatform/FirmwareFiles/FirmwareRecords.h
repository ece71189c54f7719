/*
 * Builds one record per call as text, without a line end, which the caller adds. The builders
 * collect the fields in file order as bytes, then a single loop both sums and prints them, so the
 * checksum covers exactly what the line shows. They check nothing: damaged lines are made by
 * altering the result.
 */
#pragma once

// Firmware file lines written by hand from their formats, checksums
// included, for the image reader's tests.
#include <QByteArray>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace FirmwareRecords {

// Pads to two digits, 5 becoming "05", and keeps only the low byte, which the checksum callers
// rely on.
inline QByteArray Hex2(unsigned value)
{
    return QByteArray::number(value & 0xFF, 16).rightJustified(2, '0').toUpper();
}

// The count is one byte, so data must not exceed 255 bytes.
inline QByteArray HexLine(unsigned address, unsigned type, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> bytes{uint8_t(data.size()), uint8_t(address >> 8), uint8_t(address), uint8_t(type)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    QByteArray line = ":";
    for (uint8_t b : bytes) {
        sum += b;
        line += Hex2(b);
    }
    // Two's complement: 01 00 00 00 42 sums to 0x43, giving BD. A sum of 0 gives 0x100, which Hex2
    // cuts to "00".
    return line + Hex2(0x100 - (sum & 0xFF));
}

// type 1, 2 or 3: 16-, 24- or 32-bit address; 0, 5, 9 … as written.
inline QByteArray SLine(int type, uint32_t address, const std::vector<uint8_t>& data)
{
    const int addressBytes = (type >= 1 && type <= 3) ? type + 1 : 2;
    // The count covers address, data and checksum: two data bytes in an S1 line give 2 + 2 + 1 =
    // 5.
    std::vector<uint8_t> bytes{uint8_t(addressBytes + data.size() + 1)};
    for (int i = addressBytes - 1; i >= 0; --i)
        bytes.push_back(uint8_t(address >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    QByteArray line = "S" + QByteArray::number(type);
    for (uint8_t b : bytes) {
        sum += b;
        line += Hex2(b);
    }
    // One's complement, unlike the HEX line: a sum of 3 gives FC.
    return line + Hex2(~sum);
}

// The length takes two bytes, high first, so a 288-byte row writes 0120.
inline QByteArray CyacdRow(int arrayId, int row, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> bytes{uint8_t(arrayId), uint8_t(row >> 8), uint8_t(row), uint8_t(data.size() >> 8),
                               uint8_t(data.size())};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    QByteArray line = ":";
    for (uint8_t b : bytes) {
        sum += b;
        line += Hex2(b);
    }
    return line + Hex2(0x100 - (sum & 0xFF));
}

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(uint8_t(v));
    return bytes;
}

} // namespace FirmwareRecords
