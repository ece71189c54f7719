#pragma once

// The 512-bit steps of RecordLanes, for a loop elsewhere that changes the
// lanes and joins them into records in the same pass. Only where
// KINETRA_RECORD_LANES_AVX512 is defined, and only when IsAvailable().
#include "Foundation/Numerics/WideLoops.h"

#include <cstdint>

#if defined(__x86_64__) && !defined(KINETRA_NO_WIDE_LOOPS)
#define KINETRA_RECORD_LANES_AVX512 1
#include <immintrin.h>

namespace RecordLanes {
namespace Wide {

// Sixteen records are 48 words, three 512-bit registers (A, B, C); each lane
// register of sixteen 32-bit lanes is gathered from two of them by one
// two-source permute (a third source merged in under a mask where needed),
// four permutes a direction where the compiler's own loop takes several
// more instructions. Word w of the records is field w % 3 (0 the flags word,
// 1 and 2 the number's halves) of record w / 3.
struct PermuteTables
{
    alignas(64) int32_t splitFlagsAB[16];
    alignas(64) int32_t splitFlagsC[16];
    alignas(64) int32_t splitNumbersAB[16];
    alignas(64) int32_t splitNumbersBC[16];
    alignas(64) int32_t joinA[16];
    alignas(64) int32_t joinBNumbers[16];
    alignas(64) int32_t joinBFlags[16];
    alignas(64) int32_t joinC[16];

    PermuteTables()
    {
        for (int lane = 0; lane < 16; ++lane) {
            // Flags of record lane: word 3 * lane; records 0-10 lie in A and
            // B (words 0-31), 11-15 in C (words 32-47).
            splitFlagsAB[lane] = lane <= 10 ? 3 * lane : 0;
            splitFlagsC[lane] = lane <= 10 ? 0 : 3 * lane - 32;
            // Numbers of records 0-7 (words 1-23, A and B) and 8-15 (words
            // 25-47, B and C), two lanes per number.
            const int record = lane / 2;
            splitNumbersAB[lane] = 3 * record + 1 + lane % 2;
            splitNumbersBC[lane] = 3 * (record + 8) + 1 + lane % 2 - 16;
        }
        // Numbers: lanes 2r and 2r + 1 of the first register for records
        // 0-7 and of the second for 8-15; flags: lane r of the flags.
        for (int lane = 0; lane < 16; ++lane) {
            const int wordA = lane, wordB = 16 + lane, wordC = 32 + lane;
            const auto numberLane = [](int word) { return 2 * (word / 3 % 8) + word % 3 - 1; };
            joinA[lane] = wordA % 3 == 0 ? 16 + wordA / 3 : numberLane(wordA);
            const int recordB = wordB / 3;
            joinBNumbers[lane] = wordB % 3 == 0 ? 0 : (recordB >= 8 ? 16 : 0) + numberLane(wordB);
            joinBFlags[lane] = recordB;
            joinC[lane] = wordC % 3 == 0 ? 16 + wordC / 3 : numberLane(wordC);
        }
    }
};

// Built once, on first use.
const PermuteTables& Tables();
// Whether the processor has the 512-bit unit.
bool IsAvailable();

// The flags words' positions in the middle register: words 18, 21, ..., 30.
constexpr __mmask16 kFlagsOfB = 0x4924;
// Flags of records 11-15 in the split's flags register.
constexpr __mmask16 kFlagsFromC = 0xF800;

// The join's permutes, loaded once per loop.
struct JoinPermutes
{
    __m512i a, bNumbers, bFlags, c;
};

inline __attribute__((target("avx512f"), always_inline)) JoinPermutes LoadJoinPermutes()
{
    const PermuteTables& t = Tables();
    return {_mm512_load_si512(t.joinA), _mm512_load_si512(t.joinBNumbers), _mm512_load_si512(t.joinBFlags),
            _mm512_load_si512(t.joinC)};
}

// Sixteen records at out from the numbers of records 0-7 (n0) and 8-15 (n1)
// and their sixteen flags words (f).
inline __attribute__((target("avx512f"), always_inline)) void JoinSixteen(const JoinPermutes& p, __m512i n0,
                                                                          __m512i n1, __m512i f, void* out)
{
    auto* words = static_cast<uint32_t*>(out);
    _mm512_storeu_si512(words, _mm512_permutex2var_epi32(n0, p.a, f));
    __m512i b = _mm512_permutex2var_epi32(n0, p.bNumbers, n1);
    b = _mm512_mask_permutexvar_epi32(b, kFlagsOfB, p.bFlags, f);
    _mm512_storeu_si512(words + 16, b);
    _mm512_storeu_si512(words + 32, _mm512_permutex2var_epi32(n1, p.c, f));
}

} // namespace Wide
} // namespace RecordLanes

#endif
