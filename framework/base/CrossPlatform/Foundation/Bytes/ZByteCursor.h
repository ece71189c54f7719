#pragma once

#include <QString>
#include <QtGlobal>

// Bounded reader and writer of little-endian binary records over a buffer the
// caller owns. A read or write that does not fit sets the overflow flag, which
// stays set, and touches nothing: reads return 0 (or nothing) and the position
// does not move. The owner tests IsOverflow() after a series of calls.
class ZByteCursor
{
public:
    ZByteCursor(void* buffer, qint64 length);
    ZByteCursor(const ZByteCursor&) = delete;
    ZByteCursor& operator=(const ZByteCursor&) = delete;

    bool IsOverflow() const { return m_overflow; }
    // Bytes between the start and the position.
    qint64 GetOffset() const { return m_position - m_start; }
    qint64 GetRemaining() const { return m_end - m_position; }

    int ReadInt8();
    quint16 ReadUInt16();
    qint32 ReadInt32();
    double ReadFloat();
    double ReadDouble();
    // A signed 16.16 fixed-point value.
    double ReadFixed16_16();
    void ReadBytes(void* destination, qint64 length);
    // Steps over length bytes and answers where they begin, without copying;
    // null (and overflow) when fewer remain.
    const uchar* ReadSpan(qint64 length);
    // Bytes up to a zero byte (at most 1023), decoded as UTF-8; bytes that are
    // no valid UTF-8 are read as Latin-1, so texts written by WriteCString
    // come back unchanged.
    void ReadCString(QString& text);
    // UTF-16 units up to a zero unit (at most 1023).
    void ReadWString(QString& text);

    void WriteInt8(int value);
    // offset -1 writes at the position and advances; an offset of 0 or more
    // writes at start + offset and leaves the position alone.
    void WriteInt16(int value, qint64 offset = -1);
    void WriteInt32(qint32 value, qint64 offset = -1);
    void WriteFloat(double value);
    void WriteDouble(double value);
    // value × 65536 truncated towards zero (saturated to the 32-bit range).
    void WriteFixed16_16(double value);
    void WriteBytes(const void* source, qint64 length);
    // The text in Latin-1 ("?" for characters outside it) and a zero byte.
    void WriteCString(const QString& text);
    // UTF-16 units up to the first zero unit, then a zero unit. limit 0 means
    // no limit; otherwise a text of more than limit - 1 units overflows.
    void WriteWString(const ushort* units, int limit);
    // The text's UTF-16 units and a zero unit.
    void WriteUtf16Text(const QString& text);

private:
    bool CanTake(qint64 count) const { return count >= 0 && m_end - m_position >= count; }
    bool ReadRaw(void* destination, qint64 count);
    bool WriteRaw(const void* source, qint64 count, qint64 offset = -1);
    // One value in little-endian byte order; a read that does not fit answers 0.
    template <typename T> T ReadLittleEndian();
    template <typename T> void WriteLittleEndian(T value, qint64 offset = -1);

    uchar* m_start;
    uchar* m_position;
    uchar* m_end;
    bool m_overflow = false;
};
