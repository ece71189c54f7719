/*
 * Finds a packet's kind and length from its header byte and reads its big-endian fields; callers
 * must have all the bytes.
 */
#include "Interfaces/BasaltPackets.h"

#include <QtEndian>

BasaltPackets::Packet BasaltPackets::Classify(quint8 header, int slotCount)
{
    // Tested first, since its high nibble would make it Unknown.
    if (header == 0x62)
        return {Kind::Overflow, 1};
    switch (header & 0xF0) {
    case 0x10:
        // Three slots give 7 bytes, header included.
        return {Kind::Data, qMax(slotCount, 0) * 2 + 1};
    case 0x20:
        return {Kind::Digital, 5};
    case 0x50:
        return {Kind::Rotary, 7};
    case 0xF0:
        return {Kind::Ignored, 5};
    default:
        return {Kind::Unknown, 1};
    }
}

qint16 BasaltPackets::Word(const uchar* bytes)
{
    return qFromBigEndian<qint16>(bytes);
}

quint32 BasaltPackets::Stamp(const uchar* bytes)
{
    return qFromBigEndian<quint32>(bytes);
}

quint16 BasaltPackets::RotaryValue(const uchar* bytes)
{
    return qFromBigEndian<quint16>(bytes);
}
