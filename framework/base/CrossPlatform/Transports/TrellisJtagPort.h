#pragma once

#include "Transports/TrellisRequestFunctions.h"

#include <QtGlobal>

// The JTAG port of a Trellis-line device: single clocks (0xF4), shifts of at
// most 128 bits (0xF5) and the bits they captured (0xF6), and shifts of any
// length cut into such blocks. Bit i of a bit string is bit i % 8 of byte
// i / 8. Runs on the caller's thread, as its requests do.
class TrellisJtagPort
{
public:
    static constexpr int kJtagBlockBits = 128;

    TrellisJtagPort(TrellisRequestIn in, TrellisRequestOut out);

    // One clock with the two line levels; input receives the sampled line.
    bool JtagClock(int firstLevel, int secondLevel, int* input);
    // 1..128 bits of each vector, sent as two 16-byte halves.
    bool ShiftJtagBlock(int bitCount, const uchar* first, const uchar* second);
    // The bits captured by the last shift; exactly their bytes must come.
    bool ReadJtagCapture(int bitCount, uchar* capture);
    // Any number of clocks as blocks of at most 128 bits, each followed by its
    // capture when tdo is given (only tdo's bits inside bitCount change).
    // False at once for no bits or a missing string, else at the first failed
    // request.
    bool JtagShift(int bitCount, const uchar* tms, const uchar* tdi, uchar* tdo);

private:
    TrellisRequestIn m_in;
    TrellisRequestOut m_out;
};
