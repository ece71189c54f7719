/*
 * Moves values between a caller's buffer and C++ types through one position pointer and an
 * overflow flag that nothing clears. Numbers and plain byte copies go through two raw copy
 * routines, which check the room first and advance only on success; multi-byte numbers pass
 * through a small local array in little-endian order. The text calls walk unit by unit and check
 * as they go, so a text that runs out of room has already been partly read or written.
 */
#include "Foundation/Bytes/ZByteCursor.h"

#include <QTextCodec>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

const int kMaxTextLength = 1023;

// Falls back to Latin-1 for the whole text, not for single bytes. Both counters are needed:
// invalidChars covers malformed bytes, remainingChars a sequence cut off at the end. C3 A9 reads
// as "é", and so does a lone E9 through the fallback.
QString DecodeSingleByteText(const QByteArray& bytes)
{
    QTextCodec* utf8 = QTextCodec::codecForMib(106);
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QString::fromLatin1(bytes);
}

// 1.5 becomes 98304. The range is tested before the cast because converting an out-of-range double
// to an integer is undefined; infinities saturate and NaN gives 0.
qint32 ToFixed16_16(double value)
{
    const double scaled = std::trunc(value * 65536.0);
    if (std::isnan(scaled))
        return 0;
    if (scaled >= 2147483647.0)
        return 2147483647;
    if (scaled <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<qint32>(scaled);
}

} // namespace

// A null buffer or a length of 0 or less gives an empty range, so any call that needs a byte
// overflows.
ZByteCursor::ZByteCursor(void* buffer, qint64 length)
    : m_start(static_cast<uchar*>(buffer)), m_position(m_start),
      m_end(buffer && length > 0 ? m_start + length : m_start)
{
}

bool ZByteCursor::ReadRaw(void* destination, qint64 count)
{
    if (!CanTake(count)) {
        m_overflow = true;
        return false;
    }
    if (count > 0)
        std::memcpy(destination, m_position, size_t(count));
    m_position += count;
    return true;
}

bool ZByteCursor::WriteRaw(const void* source, qint64 count, qint64 offset)
{
    uchar* target = m_position;
    if (offset >= 0) {
        // The offset is compared with the buffer size before it is added, so no pointer past the
        // end is formed. An offset equal to the size passes here but fails the next test unless
        // count is 0.
        if (offset > m_end - m_start) {
            m_overflow = true;
            return false;
        }
        target = m_start + offset;
    }
    if (count < 0 || m_end - target < count) {
        m_overflow = true;
        return false;
    }
    if (count > 0)
        std::memcpy(target, source, size_t(count));
    if (offset < 0)
        m_position += count;
    return true;
}

template <typename T> T ZByteCursor::ReadLittleEndian()
{
    uchar raw[sizeof(T)];
    return ReadRaw(raw, sizeof(T)) ? qFromLittleEndian<T>(raw) : T(0);
}

template <typename T> void ZByteCursor::WriteLittleEndian(T value, qint64 offset)
{
    uchar raw[sizeof(T)];
    qToLittleEndian<T>(value, raw);
    WriteRaw(raw, sizeof(T), offset);
}

int ZByteCursor::ReadInt8()
{
    // The signed type carries the sign into the int: byte 0xFF comes back as -1.
    qint8 value = 0;
    return ReadRaw(&value, 1) ? value : 0;
}

quint16 ZByteCursor::ReadUInt16()
{
    return ReadLittleEndian<quint16>();
}

qint32 ZByteCursor::ReadInt32()
{
    return ReadLittleEndian<qint32>();
}

double ZByteCursor::ReadFloat()
{
    return ReadLittleEndian<float>();
}

double ZByteCursor::ReadDouble()
{
    return ReadLittleEndian<double>();
}

double ZByteCursor::ReadFixed16_16()
{
    return ReadLittleEndian<qint32>() / 65536.0;
}

void ZByteCursor::ReadBytes(void* destination, qint64 length)
{
    if (length == 0)
        return;
    ReadRaw(destination, length);
}

const uchar* ZByteCursor::ReadSpan(qint64 length)
{
    if (!CanTake(length)) {
        m_overflow = true;
        return nullptr;
    }
    const uchar* span = m_position;
    m_position += length;
    return span;
}

// On overflow, text still receives the bytes taken so far and the position stays behind them. With
// only 41 42 left and no zero, 41 is taken, 42 fails the two-byte test, and text becomes "A".
void ZByteCursor::ReadCString(QString& text)
{
    QByteArray bytes;
    for (;;) {
        if (bytes.size() == kMaxTextLength) {
            // Cut at the limit: the text ends and the byte after it is skipped.
            if (CanTake(1))
                ++m_position;
            else
                m_overflow = true;
            break;
        }
        // A byte is taken only with room for a terminator after it.
        if (!CanTake(1)) {
            m_overflow = true;
            break;
        }
        const uchar byte = *m_position;
        if (byte == 0) {
            ++m_position;
            break;
        }
        if (!CanTake(2)) {
            m_overflow = true;
            break;
        }
        bytes.append(char(byte));
        ++m_position;
    }
    text = DecodeSingleByteText(bytes);
}

void ZByteCursor::ReadWString(QString& text)
{
    QVector<ushort> units;
    for (;;) {
        if (units.size() == kMaxTextLength) {
            // At the limit the next unit is skipped whatever its value, which steps over the
            // terminator of a text of exactly 1023 units.
            if (CanTake(2))
                m_position += 2;
            else
                m_overflow = true;
            break;
        }
        if (!CanTake(2)) {
            m_overflow = true;
            break;
        }
        const ushort unit = qFromLittleEndian<quint16>(m_position);
        m_position += 2;
        if (unit == 0)
            break;
        units.append(unit);
    }
    text = QString::fromUtf16(units.constData(), units.size());
}

void ZByteCursor::WriteInt8(int value)
{
    const uchar byte = uchar(value & 0xFF);
    WriteRaw(&byte, 1);
}

void ZByteCursor::WriteInt16(int value, qint64 offset)
{
    WriteLittleEndian<quint16>(quint16(value & 0xFFFF), offset);
}

void ZByteCursor::WriteInt32(qint32 value, qint64 offset)
{
    WriteLittleEndian<qint32>(value, offset);
}

void ZByteCursor::WriteFloat(double value)
{
    WriteLittleEndian<float>(static_cast<float>(value));
}

void ZByteCursor::WriteDouble(double value)
{
    WriteLittleEndian<double>(value);
}

void ZByteCursor::WriteFixed16_16(double value)
{
    WriteInt32(ToFixed16_16(value));
}

void ZByteCursor::WriteBytes(const void* source, qint64 length)
{
    if (length == 0)
        return;
    WriteRaw(source, length);
}

void ZByteCursor::WriteCString(const QString& text)
{
    const QByteArray latin1 = text.toLatin1();
    for (char byte : latin1) {
        // Each byte needs room for the terminator after it.
        if (!CanTake(2)) {
            m_overflow = true;
            return;
        }
        *m_position++ = uchar(byte);
    }
    const uchar zero = 0;
    WriteRaw(&zero, 1);
}

// limit counts the terminator too. With limit 3, "ab" lowers it to 1 and then meets the zero unit,
// which is written; "abc" meets "c" at 1 and overflows, leaving two units without a terminator.
// Null units write just the terminator. With limit 0 the array must end in a zero unit, as nothing
// else stops the loop but a full buffer.
void ZByteCursor::WriteWString(const ushort* units, int limit)
{
    uchar raw[2];
    for (int i = 0;; ++i) {
        const ushort unit = units ? units[i] : 0;
        if (unit == 0) {
            qToLittleEndian<quint16>(0, raw);
            WriteRaw(raw, 2);
            return;
        }
        if (limit == 1) {
            m_overflow = true;
            return;
        }
        if (limit > 1)
            --limit;
        qToLittleEndian<quint16>(unit, raw);
        if (!WriteRaw(raw, 2))
            return;
    }
}

// QString::utf16 gives a zero-terminated array, so reading the unit at index size() is valid, and
// the extra 1 in the limit makes room for it.
void ZByteCursor::WriteUtf16Text(const QString& text)
{
    // The limit stops at the text's own end even when it holds a zero unit.
    WriteWString(text.utf16(), text.size() + 1);
}
