/*
 * Checks a byte queue of fixed capacity: bytes come out in the order they went in, also after the
 * positions have wrapped round. Write and PutByte add, Read and Clear remove, and GetCount tells
 * how many bytes are held. A full ring refuses further bytes and does not overwrite old ones. The
 * optional count argument reports how many bytes a call moved.
 */
#include "Foundation/Bytes/ZRingBuffer.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

TEST(ZRingBuffer, KeepsOrderAcrossTheWrap)
{
    ZRingBuffer ring(5);
    int count = -1;
    EXPECT_TRUE(ring.Write("abc", 3, &count));
    char out[8] = {};
    EXPECT_TRUE(ring.Read(out, 2, &count));
    EXPECT_EQ(QByteArray(out, count), QByteArray("ab"));
    // One byte is still held, so these four fill the ring exactly and the next PutByte must fail.
    EXPECT_TRUE(ring.Write("defg", 4, &count)); // wraps past the end of the store
    EXPECT_TRUE(ring.PutByte('x') == false);
    EXPECT_EQ(ring.GetCount(), 5);
    EXPECT_TRUE(ring.Read(out, 8, &count));
    EXPECT_EQ(QByteArray(out, count), QByteArray("cdefg"));
    EXPECT_TRUE(ring.PutByte('z'));
    EXPECT_TRUE(ring.Read(out, 8, &count));
    EXPECT_EQ(QByteArray(out, count), QByteArray("z"));
}

TEST(ZRingBuffer, WriteStopsWhenFull)
{
    ZRingBuffer ring(5);
    ring.Write("ab", 2);
    int stored = -1;
    // Two of five places are taken, so three bytes are stored although the call returns false.
    // Callers need the count to know where to go on.
    EXPECT_FALSE(ring.Write("12345", 5, &stored));
    EXPECT_EQ(stored, 3);
    char out[5];
    int moved = 0;
    ring.Read(out, 5, &moved);
    EXPECT_EQ(QByteArray(out, moved), QByteArray("ab123"));
}

TEST(ZRingBuffer, ReadsWholeUnitsOnly)
{
    // The smaller of held and length is rounded down to a multiple of unit: 7 held with unit 4
    // moves 4. Moving nothing for lack of a whole unit still succeeds; a unit below 1 or a
    // negative length fails.
    struct Case
    {
        int held, length, unit;
        bool result;
        int moved;
    } cases[] = {
        {7, 10, 4, true, 4}, {7, 10, 1, true, 7},  {8, 10, 4, true, 8},   {3, 10, 4, true, 0},
        {7, 6, 3, true, 6},  {7, 10, 0, false, 0}, {7, 10, -2, false, 0}, {7, -1, 1, false, 0},
    };
    for (const Case& c : cases) {
        ZRingBuffer ring(16);
        ring.Write("0123456789", c.held);
        char out[16];
        int moved = -1;
        EXPECT_EQ(ring.Read(out, c.length, &moved, c.unit), c.result)
            << c.held << "/" << c.length << "/" << c.unit;
        EXPECT_EQ(moved, c.moved) << c.held << "/" << c.length << "/" << c.unit;
        EXPECT_EQ(ring.GetCount(), c.held - c.moved);
        EXPECT_EQ(QByteArray(out, c.moved), QByteArray("0123456789", c.moved));
    }
}

TEST(ZRingBuffer, RefusesNullDestinationAndClearEmpties)
{
    ZRingBuffer ring(4);
    ring.Write("abcd", 4);
    // A refused read takes nothing out of the ring.
    EXPECT_FALSE(ring.Read(nullptr, 4));
    EXPECT_EQ(ring.GetCount(), 4);
    ring.Clear();
    EXPECT_EQ(ring.GetCount(), 0);
    EXPECT_TRUE(ring.Write("wxyz", 4));
    char out[4];
    int moved = 0;
    ring.Read(out, 4, &moved);
    EXPECT_EQ(QByteArray(out, moved), QByteArray("wxyz"));

    int stored = -1;
    EXPECT_FALSE(ring.Write(nullptr, 2, &stored));
    EXPECT_EQ(stored, 0);

    // A capacity of zero is allowed and acts as a ring that is full from the start.
    ZRingBuffer none(0);
    EXPECT_FALSE(none.PutByte('a'));
    EXPECT_FALSE(none.Write("a", 1, &stored));
    EXPECT_EQ(stored, 0);
}

} // namespace
