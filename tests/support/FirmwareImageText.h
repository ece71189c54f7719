#pragma once

#include <QByteArray>

// Firmware images as the maker's files carry them, made from bytes for the
// tests: Intel HEX and Motorola S-records, 16 data bytes a record, each with
// its checksum.
namespace FirmwareImageText {

// One Intel HEX record of a type at a 16-bit address.
inline QByteArray IntelHexRecord(int type, quint16 address, const QByteArray& data)
{
    QByteArray raw;
    raw.append(char(data.size()));
    raw.append(char(address >> 8));
    raw.append(char(address & 0xFF));
    raw.append(char(type));
    raw.append(data);
    int sum = 0;
    for (char c : raw)
        sum += uchar(c);
    raw.append(char((0x100 - (sum & 0xFF)) & 0xFF));
    return ":" + raw.toHex().toUpper() + "\n";
}

// Intel HEX of the bytes at an address below 64 KB, with its end record.
inline QByteArray IntelHex(quint16 address, const QByteArray& bytes)
{
    QByteArray text;
    for (int at = 0; at < bytes.size(); at += 16)
        text += IntelHexRecord(0, quint16(address + at), bytes.mid(at, 16));
    return text + ":00000001FF\n";
}

// Intel HEX of the bytes at any address: an extended linear address record
// first, then the data records and the end record.
inline QByteArray IntelHexExtended(quint32 address, const QByteArray& bytes)
{
    QByteArray text =
        IntelHexRecord(4, 0, QByteArray::fromHex(QByteArray::number(address >> 16, 16).rightJustified(4, '0')));
    for (int at = 0; at < bytes.size(); at += 16)
        text += IntelHexRecord(0, quint16((address + quint32(at)) & 0xFFFF), bytes.mid(at, 16));
    return text + ":00000001FF\n";
}

// Motorola records of the bytes at an address: S2 below 16 MB, else S3.
inline QByteArray SRecords(quint32 address, const QByteArray& bytes)
{
    const bool wide = address + quint32(bytes.size()) > 0xFFFFFF;
    const int addressBytes = wide ? 4 : 3;
    QByteArray text;
    for (int at = 0; at < bytes.size(); at += 16) {
        const QByteArray data = bytes.mid(at, 16);
        const quint32 where = address + quint32(at);
        QByteArray raw;
        raw.append(char(data.size() + addressBytes + 1));
        for (int shift = 8 * (addressBytes - 1); shift >= 0; shift -= 8)
            raw.append(char((where >> shift) & 0xFF));
        raw.append(data);
        int sum = 0;
        for (char c : raw)
            sum += uchar(c);
        raw.append(char(~sum & 0xFF));
        text += (wide ? "S3" : "S2") + raw.toHex().toUpper() + "\n";
    }
    return text;
}

} // namespace FirmwareImageText
