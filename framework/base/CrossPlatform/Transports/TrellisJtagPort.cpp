/*
 * Turns JTAG clocks and bit vectors into device requests through the two functions handed to the
 * constructor, one receiving and one sending. JtagShift cuts a long vector into blocks, sends each
 * with ShiftJtagBlock and, when output is wanted, fetches its bits with ReadJtagCapture before the
 * next block goes out.
 */
#include "Transports/TrellisJtagPort.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int kJtagClockRequest = 0xF4;
constexpr int kJtagShiftRequest = 0xF5;
constexpr int kJtagCaptureRequest = 0xF6;
constexpr int kJtagVectorBytes = 16;

bool BitAt(const uchar* bits, int at)
{
    return ((bits[at >> 3] >> (at & 7)) & 1) != 0;
}

} // namespace

TrellisJtagPort::TrellisJtagPort(TrellisRequestIn in, TrellisRequestOut out)
    : m_in(std::move(in)), m_out(std::move(out))
{
}

bool TrellisJtagPort::JtagClock(int firstLevel, int secondLevel, int* input)
{
    uchar answer = 0;
    int received = 0;
    // The levels travel in the request's value, the first in bit 0 and the second in bit 8, so two
    // high levels give 0x101.
    if (!m_in(kJtagClockRequest, (firstLevel ? 1 : 0) | (secondLevel ? 0x100 : 0), 0, &answer, 1,
              &received) ||
        received != 1)
        return false;
    if (input)
        *input = answer != 0 ? 1 : 0;
    return true;
}

bool TrellisJtagPort::ShiftJtagBlock(int bitCount, const uchar* first, const uchar* second)
{
    if (bitCount < 1 || bitCount > kJtagBlockBits || !first || !second)
        return false;
    uchar block[2 * kJtagVectorBytes] = {};
    // Rounds up to whole bytes: 10 bits copy 2 bytes. The second vector starts at byte 16 whatever
    // the count, and the unused bytes go out as zero.
    const int bytes = (bitCount + 7) / 8;
    std::memcpy(block, first, size_t(bytes));
    std::memcpy(block + kJtagVectorBytes, second, size_t(bytes));
    return m_out(kJtagShiftRequest, bitCount, 0, block, int(sizeof block));
}

bool TrellisJtagPort::ReadJtagCapture(int bitCount, uchar* capture)
{
    if (bitCount < 1 || bitCount > kJtagBlockBits)
        return false;
    const int bytes = (bitCount + 7) / 8;
    int received = 0;
    return m_in(kJtagCaptureRequest, bitCount, 0, capture, bytes, &received) && received == bytes;
}

bool TrellisJtagPort::JtagShift(int bitCount, const uchar* tms, const uchar* tdi, uchar* tdo)
{
    if (bitCount < 1 || !tms || !tdi)
        return false;
    uchar first[kJtagVectorBytes];
    uchar second[kJtagVectorBytes];
    uchar captured[kJtagVectorBytes];
    for (int done = 0; done < bitCount;) {
        // 200 bits go as blocks of 128 and 72, the second starting at source byte 16.
        const int bits = std::min(bitCount - done, int(kJtagBlockBits));
        // The loop below just sets bits, so ones left from the previous block must be cleared
        // first.
        std::memset(first, 0, sizeof first);
        std::memset(second, 0, sizeof second);
        for (int i = 0; i < bits; ++i) {
            if (BitAt(tms, done + i))
                first[i >> 3] |= uchar(1U << (i & 7));
            if (BitAt(tdi, done + i))
                second[i >> 3] |= uchar(1U << (i & 7));
        }
        if (!ShiftJtagBlock(bits, first, second))
            return false;
        if (tdo) {
            if (!ReadJtagCapture(bits, captured))
                return false;
            for (int i = 0; i < bits; ++i) {
                const int at = done + i;
                // Bits are set or cleared singly: after a 12-bit shift, bits 4 to 7 of tdo[1] keep
                // their values.
                if (BitAt(captured, i))
                    tdo[at >> 3] = uchar(tdo[at >> 3] | (1U << (at & 7)));
                else
                    tdo[at >> 3] = uchar(tdo[at >> 3] & ~(1U << (at & 7)));
            }
        }
        done += bits;
    }
    return true;
}
