#pragma once

#include <QByteArray>
#include <QString>

// The 16-byte suffix that ends a USB DFU file: device release, product id,
// vendor id (16-bit little-endian each), DFU version, the signature "UFD",
// the suffix length 16, and a CRC-32 of everything before it (reflected
// 0xEDB88320, initial 0xFFFFFFFF, not inverted at the end), little-endian.
// Only the bytes before the suffix are sent to a device.
class DfuFileSuffix
{
public:
    DfuFileSuffix() = delete;

    static constexpr int kSize = 16;

    // True when the file ends in a well-formed suffix; otherwise why is told.
    static bool Check(const QByteArray& file, QString* why = nullptr);
    // The CRC the suffix carries for these bytes.
    static quint32 Crc(const char* bytes, int count);
    // The payload with a suffix of the given ids appended.
    static QByteArray Append(const QByteArray& payload, quint16 vendorId, quint16 productId, quint16 release);
};
