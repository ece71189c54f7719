#pragma once

#include <QtGlobal>

// The packets a sampling Basalt sends: the header byte names the kind (its
// high nibble, except the whole byte 0x62) and with the run's slot count the
// length. Pure functions over the received bytes; the interface joins them
// to its sensors.
class BasaltPackets
{
public:
    enum class Kind
    {
        Data,     // 0x1?: one 16-bit big-endian signed word per slot
        Digital,  // 0x2?: new input levels in the low nibble, 32-bit stamp
        Rotary,   // 0x5?: a 16-bit big-endian unsigned value and 4 spare bytes
        Overflow, // 0x62: the device's buffer overflowed, or a frame is done
        Ignored,  // 0xF?: five bytes nobody reads
        Unknown   // anything else: the header byte alone is skipped
    };

    struct Packet
    {
        Kind kind = Kind::Unknown;
        int length = 1;
    };

    // The packet a header starts with slotCount words in a data packet.
    static Packet Classify(quint8 header, int slotCount);
    // A data word: big-endian, signed.
    static qint16 Word(const uchar* bytes);
    // A digital packet's stamp: big-endian, in units of 100 µs.
    static quint32 Stamp(const uchar* bytes);
    // A rotary packet's value: big-endian, unsigned.
    static quint16 RotaryValue(const uchar* bytes);
};
