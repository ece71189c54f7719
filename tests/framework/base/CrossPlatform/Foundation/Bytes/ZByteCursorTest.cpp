/*
 * Drives a cursor over caller-owned byte buffers, reading and writing little-endian numbers,
 * fixed-point values, raw bytes and terminated texts. Most tests write or lay out bytes by hand,
 * read them back and compare the values, the offset and the overflow flag. A call that asks for
 * more than is left sets the flag, which stays set, and later calls that fit still work. Text
 * calls differ from number calls in that they may move part of a text before they report overflow.
 */
#include "Foundation/Bytes/ZByteCursor.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <array>
#include <cmath>
#include <cstring>

namespace {

// Takes ints because values such as 0xFE in a braced list of char would be a narrowing error; the
// cast keeps the low eight bits.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

TEST(ZByteCursor, ReadsLittleEndianValues)
{
    // In order: one byte for -2, two for 0x1234, four for 0x92345678, four for the fixed-point
    // value, four for the float and eight for the double, 23 in all. The fixed-point bytes 00 80
    // FF FF are -32768, and -32768 / 65536 is -0.5.
    QByteArray data = Bytes({0xFE, 0x34, 0x12, 0x78, 0x56, 0x34, 0x92, 0x00, 0x80, 0xFF, 0xFF, 0x00,
                             0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0xBF});
    ZByteCursor cursor(data.data(), data.size());
    EXPECT_EQ(cursor.ReadInt8(), -2);
    EXPECT_EQ(cursor.ReadUInt16(), 0x1234);
    EXPECT_EQ(cursor.ReadInt32(), qint32(0x92345678));
    EXPECT_DOUBLE_EQ(cursor.ReadFixed16_16(), -0.5);
    EXPECT_DOUBLE_EQ(cursor.ReadFloat(), 1.5);
    EXPECT_DOUBLE_EQ(cursor.ReadDouble(), -1.5);
    EXPECT_FALSE(cursor.IsOverflow());
    EXPECT_EQ(cursor.GetRemaining(), 0);
}

TEST(ZByteCursor, WritesRecordsThatReadBack)
{
    std::array<char, 64> buffer{};
    ZByteCursor writer(buffer.data(), buffer.size());
    writer.WriteInt16(0); // record length, filled in below
    writer.WriteInt8(-3);
    writer.WriteInt32(-123456789);
    writer.WriteFloat(0.25);
    writer.WriteDouble(2.0 / 3.0);
    writer.WriteFixed16_16(1.5);
    writer.WriteFixed16_16(-1.5);
    writer.WriteBytes("ab", 2);
    // Writing at a given offset leaves the cursor where it is, so the record length can be filled
    // in last. The length is 2 + 1 + 4 + 4 + 8 + 4 + 4 + 2 = 29.
    writer.WriteInt16(int(writer.GetOffset()), 0);
    EXPECT_EQ(writer.GetOffset(), 29);
    EXPECT_FALSE(writer.IsOverflow());

    ZByteCursor reader(buffer.data(), buffer.size());
    EXPECT_EQ(reader.ReadUInt16(), 29);
    EXPECT_EQ(reader.ReadInt8(), -3);
    EXPECT_EQ(reader.ReadInt32(), -123456789);
    EXPECT_DOUBLE_EQ(reader.ReadFloat(), 0.25);
    EXPECT_DOUBLE_EQ(reader.ReadDouble(), 2.0 / 3.0);
    // Kept so that the same eight bytes can be read again below as plain integers, which checks
    // the stored form and not just the round trip.
    const qint64 fixedAt = reader.GetOffset();
    EXPECT_DOUBLE_EQ(reader.ReadFixed16_16(), 1.5);
    EXPECT_DOUBLE_EQ(reader.ReadFixed16_16(), -1.5);
    char two[2];
    reader.ReadBytes(two, 2);
    EXPECT_EQ(std::memcmp(two, "ab", 2), 0);

    ZByteCursor raw(buffer.data() + fixedAt, 8);
    // 1.5 * 65536 is 98304.
    EXPECT_EQ(raw.ReadInt32(), 98304);
    EXPECT_EQ(raw.ReadInt32(), -98304);
}

TEST(ZByteCursor, FixedPointTruncatesTowardsZeroAndSaturates)
{
    // The value is scaled by 65536 and its fraction cut: 1 / 131072 becomes 0.5 and then 0, with
    // either sign. 40000 * 65536 is 2621440000, more than a qint32 holds, so the nearest limit is
    // stored. NaN is stored as 0.
    struct Case
    {
        double value;
        qint32 expected;
    } cases[] = {{1.5, 98304},         {-1.5, -98304},        {1.0 / 131072.0, 0},
                 {-1.0 / 131072.0, 0}, {40000.0, 2147483647}, {-40000.0, -2147483647 - 1},
                 {std::nan(""), 0}};
    for (const Case& c : cases) {
        std::array<char, 4> buffer{};
        ZByteCursor writer(buffer.data(), 4);
        writer.WriteFixed16_16(c.value);
        ZByteCursor reader(buffer.data(), 4);
        EXPECT_EQ(reader.ReadInt32(), c.expected) << c.value;
    }
}

TEST(ZByteCursor, ShortBufferSetsStickyOverflowWithoutMoving)
{
    QByteArray data = Bytes({1, 2, 3});
    ZByteCursor cursor(data.data(), data.size());
    // Four bytes are asked for and three are there: the result is 0 and no byte is used up, so the
    // smaller reads below start from the first byte.
    EXPECT_EQ(cursor.ReadInt32(), 0);
    EXPECT_TRUE(cursor.IsOverflow());
    EXPECT_EQ(cursor.GetOffset(), 0);
    EXPECT_EQ(cursor.ReadInt8(), 1); // a read that fits still works
    EXPECT_EQ(cursor.ReadUInt16(), 0x0302);
    EXPECT_DOUBLE_EQ(cursor.ReadDouble(), 0.0);
    // Filled with 9 to show that a refused ReadBytes leaves the destination as it was.
    char sink[4] = {9, 9, 9, 9};
    cursor.ReadBytes(sink, 4);
    EXPECT_EQ(sink[0], 9);
    EXPECT_TRUE(cursor.IsOverflow());

    std::array<char, 3> out{};
    ZByteCursor writer(out.data(), out.size());
    writer.WriteInt32(-1);
    EXPECT_TRUE(writer.IsOverflow());
    EXPECT_EQ(out, (std::array<char, 3>{}));
    // The first of the two bytes would still fit at offset 2, but a number is written whole or not
    // at all.
    writer.WriteInt16(0x0102, 2); // past the end at an offset
    writer.WriteInt16(0x0102, 99);
    EXPECT_EQ(out, (std::array<char, 3>{}));
    // Offset 1 is the last place where two bytes fit in three. The low byte 2 goes first, and the
    // overflow set earlier does not block the write.
    writer.WriteInt16(0x0102, 1);
    EXPECT_EQ(out, (std::array<char, 3>{0, 2, 1}));
    EXPECT_EQ(writer.GetOffset(), 0);

    // With a null buffer the size passed in counts for nothing: the cursor acts as if it were
    // empty.
    ZByteCursor empty(nullptr, 10);
    EXPECT_EQ(empty.ReadInt8(), 0);
    EXPECT_TRUE(empty.IsOverflow());
}

TEST(ZByteCursor, SpansPointIntoTheBufferAndRefuseWhatIsNotThere)
{
    QByteArray data = Bytes({1, 2, 3, 4, 5});
    ZByteCursor cursor(data.data(), data.size());
    cursor.ReadInt8();
    // The span is an address inside data, not a copy, so it can be used only while that buffer
    // lives and is not reallocated.
    const uchar* span = cursor.ReadSpan(3);
    EXPECT_EQ(span, reinterpret_cast<const uchar*>(data.constData()) + 1);
    EXPECT_EQ(cursor.GetOffset(), 4);
    // One byte is left. The refused span does not use it up, and neither does the negative length
    // below, so the final read still finds the 5.
    EXPECT_EQ(cursor.ReadSpan(2), nullptr);
    EXPECT_TRUE(cursor.IsOverflow());
    EXPECT_EQ(cursor.GetOffset(), 4);
    EXPECT_EQ(cursor.ReadSpan(-1), nullptr);
    EXPECT_EQ(cursor.ReadInt8(), 5);
}

TEST(ZByteCursor, SingleByteTextsReadUpToTheirTerminator)
{
    // The length 4 takes in the literal's own terminator. The 0x7F after it shows that reading
    // stops just behind the terminator.
    QByteArray data = QByteArray("abc", 4) + Bytes({0x7F});
    ZByteCursor cursor(data.data(), data.size());
    QString text;
    cursor.ReadCString(text);
    EXPECT_EQ(text, QStringLiteral("abc"));
    EXPECT_EQ(cursor.GetOffset(), 4);
    EXPECT_FALSE(cursor.IsOverflow());

    // Bytes that form valid UTF-8 are decoded as such; otherwise each byte becomes the character
    // of the same number. So C3 A9 gives one character, while the cut sequence E2 82 gives U+00E2
    // and U+0082.
    struct Case
    {
        QByteArray bytes;
        QString expected;
        bool overflow;
        qint64 offset;
    } cases[] = {
        {QByteArray("abc"), QStringLiteral("ab"), true,
         2}, // no terminator: the last byte lacks room after it
        {QByteArray(), QString(), true, 0},
        {Bytes({0}), QString(), false, 1},
        {Bytes({0xC3, 0xA9, 0}), QString(QChar(0xE9)), false, 3},                 // UTF-8
        {Bytes({0xE9, 0}), QString(QChar(0xE9)), false, 2},                       // Latin-1 as written
        {Bytes({'a', 0xE2, 0x82, 0}), QStringLiteral("a\u00E2\u0082"), false, 4}, // cut UTF-8 sequence
    };
    for (const Case& c : cases) {
        QByteArray bytes = c.bytes;
        ZByteCursor reader(bytes.data(), bytes.size());
        // Old content shows that the read replaces the string, even when it finds no text or
        // overflows.
        QString read = QStringLiteral("old");
        reader.ReadCString(read);
        EXPECT_EQ(read, c.expected) << c.bytes.toHex().constData();
        EXPECT_EQ(reader.IsOverflow(), c.overflow) << c.bytes.toHex().constData();
        EXPECT_EQ(reader.GetOffset(), c.offset) << c.bytes.toHex().constData();
    }
}

TEST(ZByteCursor, LongTextsStopAt1023Units)
{
    QByteArray bytes(1100, 'x');
    ZByteCursor cursor(bytes.data(), bytes.size());
    QString text;
    cursor.ReadCString(text);
    EXPECT_EQ(text.size(), 1023);
    // The cursor stops one byte past the 1023 units it kept and does not skip the rest of the
    // text, so whatever is read next starts inside it.
    EXPECT_EQ(cursor.GetOffset(), 1024);

    QString wide(1100, QChar(0x3B1));
    // 1100 units and a terminator need 2202 bytes, so lack of room is not what cuts the text here.
    QByteArray wideBytes(2300, '\0');
    ZByteCursor writer(wideBytes.data(), wideBytes.size());
    writer.WriteWString(wide.utf16(), 0);
    ZByteCursor reader(wideBytes.data(), wideBytes.size());
    reader.ReadWString(text);
    EXPECT_EQ(text, wide.left(1023));
    // 1024 units of two bytes each.
    EXPECT_EQ(reader.GetOffset(), 2048);
}

TEST(ZByteCursor, TextsRoundTripInTheirWireForms)
{
    std::array<char, 64> buffer{};
    ZByteCursor writer(buffer.data(), buffer.size());
    writer.WriteCString(QStringLiteral("caf\u00E9 \u03B1"));
    writer.WriteUtf16Text(QStringLiteral("\u03B1\u03B2 ok"));
    EXPECT_FALSE(writer.IsOverflow());
    // The single-byte form stores U+00E9 as E9 and writes a question mark for the alpha, which has
    // no Latin-1 code. That loss is permanent, as the read below shows; the UTF-16 form keeps such
    // letters.
    EXPECT_EQ(QByteArray(buffer.data(), 7), QByteArray("caf\xE9 ?\0", 7));

    ZByteCursor reader(buffer.data(), buffer.size());
    QString single, wide;
    reader.ReadCString(single);
    reader.ReadWString(wide);
    EXPECT_EQ(single, QStringLiteral("caf\u00E9 ?"));
    EXPECT_EQ(wide, QStringLiteral("\u03B1\u03B2 ok"));
    // Equal offsets mean that the reads consume the terminators which the writes put down.
    EXPECT_EQ(reader.GetOffset(), writer.GetOffset());
}

TEST(ZByteCursor, TextWritesThatDoNotFitOverflow)
{
    struct Case
    {
        int room;
        QByteArray expected; // what lands in the buffer
        bool overflow;
    } cases[] = {
        {4, QByteArray("abc\0", 4), false},
        {3, QByteArray("ab\0", 3), true}, // no room left for the terminator
        {0, QByteArray(), true},
    };
    for (const Case& c : cases) {
        // The buffer starts zeroed, so in the row with room for 3 the last byte is zero whether or
        // not a terminator was written there.
        QByteArray buffer(c.room, '\0');
        ZByteCursor writer(buffer.data(), buffer.size());
        writer.WriteCString(QStringLiteral("abc"));
        EXPECT_EQ(writer.IsOverflow(), c.overflow) << c.room;
        EXPECT_EQ(buffer, c.expected) << c.room;
    }

    const ushort units[] = {'a', 'b', 'c', 0};
    QByteArray wide(16, '\0');
    ZByteCursor limited(wide.data(), wide.size());
    // The limit counts the terminator as well: three letters and the zero make 4.
    limited.WriteWString(units, 3); // three units need a limit of 4
    EXPECT_TRUE(limited.IsOverflow());
    ZByteCursor exact(wide.data(), wide.size());
    exact.WriteWString(units, 4);
    EXPECT_FALSE(exact.IsOverflow());
    EXPECT_EQ(exact.GetOffset(), 8);
    // One byte short of the 8 that the same text takes. A limit of 0 leaves the size of the buffer
    // as the bound.
    ZByteCursor tight(wide.data(), 7);
    tight.WriteWString(units, 0);
    EXPECT_TRUE(tight.IsOverflow());
}

} // namespace
