/*
 * Turns integers into little-endian byte strings whatever the host's byte order; Word16 keeps the
 * low 16 bits, so 0x12345 becomes 45 23.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>

// Little-endian words as the emulated devices answer them.
class EmulatedBytes
{
public:
    EmulatedBytes() = delete;

    static QByteArray Word16(int value)
    {
        QByteArray bytes(2, '\0');
        qToLittleEndian<quint16>(quint16(value), bytes.data());
        return bytes;
    }
    static QByteArray Word32(quint32 value)
    {
        QByteArray bytes(4, '\0');
        qToLittleEndian<quint32>(value, bytes.data());
        return bytes;
    }
};
