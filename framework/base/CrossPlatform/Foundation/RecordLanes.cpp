#include "Foundation/RecordLanes.h"

#include "Foundation/WideLoops.h"

#if defined(__x86_64__) && !defined(KINETRA_NO_WIDE_LOOPS)
#define KINETRA_RECORD_LANES_AVX512 1
#include <immintrin.h>
#endif

namespace {

// The records are read and written as 32-bit words and the numbers as 64-bit
// words; either may alias the caller's arrays' types.
using AliasedWord = uint32_t __attribute__((may_alias));
using AliasedBits = uint64_t __attribute__((may_alias));

KINETRA_WIDE_LOOPS uint32_t SplitPlain(const AliasedWord* __restrict words, AliasedBits* __restrict bits,
                                       uint32_t* __restrict flags, int64_t count, uint32_t expected)
{
    // A signed index: an unsigned one could wrap in 3 * i, which keeps the
    // loop from reading the records as consecutive words.
    uint32_t other = 0;
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t word = words[3 * i];
        flags[i] = word;
        other |= word ^ expected;
        bits[i] = uint64_t(words[3 * i + 1]) | (uint64_t(words[3 * i + 2]) << 32);
    }
    return other;
}

KINETRA_WIDE_LOOPS void JoinPlain(const AliasedBits* __restrict bits, const uint32_t* __restrict flags,
                                  AliasedWord* __restrict words, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        const uint64_t number = bits[i];
        words[3 * i] = flags[i];
        words[3 * i + 1] = uint32_t(number);
        words[3 * i + 2] = uint32_t(number >> 32);
    }
}

#ifdef KINETRA_RECORD_LANES_AVX512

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

const PermuteTables& Tables()
{
    static const PermuteTables tables;
    return tables;
}

// The flags words' positions in the middle register: words 18, 21, ..., 30.
constexpr __mmask16 kFlagsOfB = 0x4924;
// Flags of records 11-15 in the split's flags register.
constexpr __mmask16 kFlagsFromC = 0xF800;

__attribute__((target("avx512f"))) uint32_t SplitWide(const AliasedWord* words, AliasedBits* bits,
                                                      uint32_t* flags, int64_t count, uint32_t expected)
{
    const PermuteTables& t = Tables();
    const __m512i flagsAB = _mm512_load_si512(t.splitFlagsAB);
    const __m512i flagsC = _mm512_load_si512(t.splitFlagsC);
    const __m512i numbersAB = _mm512_load_si512(t.splitNumbersAB);
    const __m512i numbersBC = _mm512_load_si512(t.splitNumbersBC);
    const __m512i wanted = _mm512_set1_epi32(int32_t(expected));
    __m512i other = _mm512_setzero_si512();
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const AliasedWord* in = words + 3 * i;
        const __m512i a = _mm512_loadu_si512(in);
        const __m512i b = _mm512_loadu_si512(in + 16);
        const __m512i c = _mm512_loadu_si512(in + 32);
        __m512i f = _mm512_permutex2var_epi32(a, flagsAB, b);
        f = _mm512_mask_permutexvar_epi32(f, kFlagsFromC, flagsC, c);
        _mm512_storeu_si512(flags + i, f);
        other = _mm512_or_si512(other, _mm512_xor_si512(f, wanted));
        _mm512_storeu_si512(bits + i, _mm512_permutex2var_epi32(a, numbersAB, b));
        _mm512_storeu_si512(bits + i + 8, _mm512_permutex2var_epi32(b, numbersBC, c));
    }
    const uint32_t rest = SplitPlain(words + 3 * i, bits + i, flags + i, count - i, expected);
    alignas(64) uint32_t lanes[16];
    _mm512_store_si512(lanes, other);
    uint32_t any = rest;
    for (const uint32_t lane : lanes)
        any |= lane;
    return any;
}

__attribute__((target("avx512f"))) void JoinWide(const AliasedBits* bits, const uint32_t* flags,
                                                 AliasedWord* words, int64_t count)
{
    const PermuteTables& t = Tables();
    const __m512i joinA = _mm512_load_si512(t.joinA);
    const __m512i joinBNumbers = _mm512_load_si512(t.joinBNumbers);
    const __m512i joinBFlags = _mm512_load_si512(t.joinBFlags);
    const __m512i joinC = _mm512_load_si512(t.joinC);
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i n0 = _mm512_loadu_si512(bits + i);
        const __m512i n1 = _mm512_loadu_si512(bits + i + 8);
        const __m512i f = _mm512_loadu_si512(flags + i);
        AliasedWord* out = words + 3 * i;
        _mm512_storeu_si512(out, _mm512_permutex2var_epi32(n0, joinA, f));
        __m512i b = _mm512_permutex2var_epi32(n0, joinBNumbers, n1);
        b = _mm512_mask_permutexvar_epi32(b, kFlagsOfB, joinBFlags, f);
        _mm512_storeu_si512(out + 16, b);
        _mm512_storeu_si512(out + 32, _mm512_permutex2var_epi32(n1, joinC, f));
    }
    JoinPlain(bits + i, flags + i, words + 3 * i, count - i);
}

bool HasWideUnit()
{
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}

#endif

} // namespace

uint32_t RecordLanes::Split(const void* records, double* numbers, uint32_t* flags, int64_t count,
                            uint32_t expected)
{
    const auto* words = static_cast<const AliasedWord*>(records);
    auto* bits = reinterpret_cast<AliasedBits*>(numbers);
#ifdef KINETRA_RECORD_LANES_AVX512
    if (HasWideUnit())
        return SplitWide(words, bits, flags, count, expected);
#endif
    return SplitPlain(words, bits, flags, count, expected);
}

void RecordLanes::Join(const double* numbers, const uint32_t* flags, void* records, int64_t count)
{
    const auto* bits = reinterpret_cast<const AliasedBits*>(numbers);
    auto* words = static_cast<AliasedWord*>(records);
#ifdef KINETRA_RECORD_LANES_AVX512
    if (HasWideUnit()) {
        JoinWide(bits, flags, words, count);
        return;
    }
#endif
    JoinPlain(bits, flags, words, count);
}
