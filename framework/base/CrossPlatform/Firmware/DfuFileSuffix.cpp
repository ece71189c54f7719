/*
 * Builds and verifies the suffix of a DFU file. Append writes twelve bytes of fields, runs Crc
 * over payload and fields together and adds the result as the last four bytes; Check finds the
 * same pieces from the end of the file and recomputes the CRC. The two must agree on the offsets.
 */
#include "Firmware/DfuFileSuffix.h"

#include <QtEndian>

quint32 DfuFileSuffix::Crc(const char* bytes, int count)
{
    quint32 crc = 0xFFFFFFFF;
    for (int i = 0; i < count; ++i) {
        // Without the cast a char of 0x80 or more could be sign-extended and change the upper CRC
        // bits too.
        crc ^= uchar(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

bool DfuFileSuffix::Check(const QByteArray& file, QString* why)
{
    auto fail = [why](const char* reason) {
        if (why)
            *why = QString::fromLatin1(reason);
        return false;
    };
    // Must come first: for a shorter file the suffix pointer below would lie before the data.
    if (file.size() < kSize)
        return fail("shorter than a DFU suffix");
    const char* suffix = file.constData() + file.size() - kSize;
    if (suffix[8] != 'U' || suffix[9] != 'F' || suffix[10] != 'D')
        return fail("no DFU signature");
    if (uchar(suffix[11]) != kSize)
        return fail("unexpected suffix length");
    const quint32 stored = qFromLittleEndian<quint32>(suffix + 12);
    // The CRC leaves out just its own four bytes: in a 20-byte file the suffix starts at 4, the
    // CRC at 16, and bytes 0 to 15 are summed.
    if (stored != Crc(file.constData(), int(file.size()) - 4))
        return fail("DFU suffix CRC does not match");
    return true;
}

QByteArray DfuFileSuffix::Append(const QByteArray& payload, quint16 vendorId, quint16 productId,
                                 quint16 release)
{
    QByteArray file = payload;
    uchar suffix[12];
    qToLittleEndian<quint16>(release, suffix);
    qToLittleEndian<quint16>(productId, suffix + 2);
    qToLittleEndian<quint16>(vendorId, suffix + 4);
    qToLittleEndian<quint16>(0x0100, suffix + 6);
    suffix[8] = 'U';
    suffix[9] = 'F';
    suffix[10] = 'D';
    suffix[11] = kSize;
    file.append(reinterpret_cast<const char*>(suffix), 12);
    uchar crc[4];
    qToLittleEndian<quint32>(Crc(file.constData(), int(file.size())), crc);
    file.append(reinterpret_cast<const char*>(crc), 4);
    return file;
}
