// The device's JTAG port, against a recording owner.
#include "Transports/TrellisJtagPort.h"
#include "TrellisRequestRecorder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool JtagBit(const QByteArray& bytes, int at)
{
    return ((uchar(bytes[at >> 3]) >> (at & 7)) & 1) != 0;
}

} // namespace

// 200 clocks go as a 128-bit block and a 72-bit block, each vector renumbered
// from bit 0 of its half, and each capture lands at its clocks' place in tdo.
TEST(TrellisJtagPort, LongShiftIsCutIntoBlocksAndItsCaptureJoined)
{
    TrellisRequestRecorder owner;
    TrellisJtagPort port = owner.Make<TrellisJtagPort>();
    uchar tms[25];
    uchar tdi[25];
    for (int i = 0; i < 25; ++i) {
        tms[i] = uchar(0xA5 ^ i);
        tdi[i] = uchar(0x3C + 7 * i);
    }
    // First capture all ones, second all zeros; tdo starts with every bit set
    // past the 200 clocks, which must stay.
    owner.answers = {QByteArray(16, '\xFF'), QByteArray(9, '\0')};
    uchar tdo[26];
    std::memset(tdo, 0x55, sizeof tdo);

    ASSERT_TRUE(port.JtagShift(200, tms, tdi, tdo));

    ASSERT_EQ(owner.sent.size(), 4);
    EXPECT_EQ(owner.sent[0].request, 0xF5);
    EXPECT_EQ(owner.sent[0].value, 128);
    EXPECT_EQ(owner.sent[1].request, 0xF6);
    EXPECT_EQ(owner.sent[1].length, 16);
    EXPECT_EQ(owner.sent[2].value, 72);
    EXPECT_EQ(owner.sent[3].length, 9);
    const QByteArray second = owner.sent[2].data;
    ASSERT_EQ(second.size(), 32);
    const QByteArray tmsBytes(reinterpret_cast<const char*>(tms), 25);
    const QByteArray tdiBytes(reinterpret_cast<const char*>(tdi), 25);
    for (int i = 0; i < 72; ++i) {
        EXPECT_EQ(JtagBit(second, i), JtagBit(tmsBytes, 128 + i)) << "tms bit " << 128 + i;
        EXPECT_EQ(JtagBit(second.mid(16), i), JtagBit(tdiBytes, 128 + i)) << "tdi bit " << 128 + i;
    }
    for (int i = 72; i < 128; ++i)
        EXPECT_FALSE(JtagBit(second, i)) << "no bits past the block's own";
    const QByteArray captured(reinterpret_cast<const char*>(tdo), 26);
    for (int i = 0; i < 208; ++i)
        EXPECT_EQ(JtagBit(captured, i), i < 128 || (i >= 200 && JtagBit(QByteArray(1, '\x55'), i & 7))) << i;
}

TEST(TrellisJtagPort, RefusedArgumentsAndFailedCapturesStopTheShift)
{
    TrellisRequestRecorder owner;
    TrellisJtagPort port = owner.Make<TrellisJtagPort>();
    uchar bits[32] = {};
    EXPECT_FALSE(port.JtagShift(0, bits, bits, bits));
    EXPECT_FALSE(port.JtagShift(8, nullptr, bits, bits));
    EXPECT_FALSE(port.ShiftJtagBlock(129, bits, bits));
    EXPECT_FALSE(port.ReadJtagCapture(0, bits));
    EXPECT_TRUE(owner.sent.isEmpty());

    owner.answers = {QByteArray(1, '\x01')}; // 128 captured bits want 16 bytes
    EXPECT_FALSE(port.JtagShift(140, bits, bits, bits));
    EXPECT_EQ(owner.sent.size(), 2) << "a short capture ends the shift before its next block";

    owner.sent.clear();
    int input = -1;
    owner.answers = {QByteArray(1, '\x07')};
    ASSERT_TRUE(port.JtagClock(0, 1, &input));
    EXPECT_EQ(input, 1);
    EXPECT_EQ(owner.sent[0].value, 0x100);
    owner.answers = {QByteArray()};
    EXPECT_FALSE(port.JtagClock(1, 0, &input));
}
