/*
 * Folds a UUID into 32 bits by testing its first byte, its length and its base bytes in turn, with
 * the word sum as the last resort.
 */
#include "Transports/BLEShortId.h"

namespace {

quint32 LittleEndianWord(const quint8* bytes)
{
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

} // namespace

quint32 GetShortId(const quint8* uuid, int count)
{
    if (!uuid || count <= 0)
        return 0;
    if (uuid[0] == 0x4A) {
        if (count < 6)
            return 0;
        // With uuid[3] = 0x01 and uuid[5] = 0x02 this gives 0x4A000102.
        return 0x4A000000u | quint32(uuid[3]) << 8 | quint32(uuid[5]);
    }
    if (count < 2)
        return 0;
    // Lengths 2 to 15 all end here; bytes after the second are ignored.
    if (count < 16)
        return quint32(uuid[1]) << 8 | quint32(uuid[0]);
    if (uuid[12] == 0x5F && uuid[13] == 0x9B && uuid[14] == 0x34 && uuid[15] == 0xFB)
        return quint32(uuid[3]) << 8 | quint32(uuid[2]);
    quint32 sum = 0;
    for (int i = 0; i < 16; i += 4)
        sum += LittleEndianWord(uuid + i);
    return ~sum;
}
