/*
 * Converts between an array of 12-byte records, each a flags word followed by the low and high
 * halves of a double, and separate arrays of flags and numbers. Joining can also count flagged
 * records or shift chosen numbers on the way. Splitting and joining each have a plain loop and an
 * AVX-512 loop, picked at run time by the processor check; the wide loop takes sixteen records a
 * step and hands the remainder to the plain one. The permute tables and the result of the check
 * are the only shared state, both set on first use.
 */
#include "Foundation/Numerics/RecordLanes.h"

#include "Foundation/Numerics/RecordLanes_p.h"

#include <algorithm>

namespace {

// The records are read and written as 32-bit words and the numbers as 64-bit
// words; either may alias the caller's arrays' types.
using AliasedWord = uint32_t __attribute__((may_alias));
using AliasedBits = uint64_t __attribute__((may_alias));

// The result gathers every bit in which some flags word differs from the expected one, so 0 means
// that all of them match. With 1 expected, the flags 1, 1 and 3 give 2. An empty range gives 0.
// The three arrays must not overlap, as __restrict promises the compiler.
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
        // The low half comes first: 1.0 is stored as the words 0x00000000 and 0x3FF00000. Moving
        // the halves as integers keeps every bit pattern, including those of NaNs.
        bits[i] = uint64_t(words[3 * i + 1]) | (uint64_t(words[3 * i + 2]) << 32);
    }
    return other;
}

// Eight records (24 words) a step, each word tested against the mask where
// it is a flags word and against 0 elsewhere, into a counter per word place:
// the compiler's loop then reads whole vectors instead of one word in three.
// The counters are emptied before they could overflow.
KINETRA_WIDE_LOOPS int64_t CountFlaggedPlain(const AliasedWord* __restrict words, int64_t count,
                                             uint32_t mask)
{
    constexpr int kStepWords = 24;
    // A counter grows by at most 1 a step, so a round of 1048576 steps stays far below the 32-bit
    // limit.
    constexpr int64_t kStepsPerRound = int64_t(1) << 20;
    uint32_t pattern[kStepWords];
    // Number words get a zero pattern and never count, which is why all 24 counters can be summed
    // below without picking out the flags places.
    for (int j = 0; j < kStepWords; ++j)
        pattern[j] = j % 3 == 0 ? mask : 0u;
    int64_t flagged = 0;
    int64_t i = 0;
    while (count - i >= 8) {
        uint32_t counters[kStepWords] = {};
        // The end stays a whole number of steps from i. With 20 records, one round of two steps
        // covers 16 and the last loop takes the other 4.
        const int64_t end = i + 8 * std::min((count - i) / 8, kStepsPerRound);
        for (; i < end; i += 8) {
            const AliasedWord* step = words + 3 * i;
            for (int j = 0; j < kStepWords; ++j)
                counters[j] += (step[j] & pattern[j]) != 0 ? 1u : 0u;
        }
        for (uint32_t counter : counters)
            flagged += counter;
    }
    for (; i < count; ++i)
        flagged += (words[3 * i] & mask) != 0 ? 1 : 0;
    return flagged;
}

// The inverse of SplitPlain: the same word order, with the number's bits again moved as integers.
// It also finishes the records that JoinWide leaves over.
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

KINETRA_WIDE_LOOPS int64_t JoinCountingPlain(const AliasedBits* __restrict bits,
                                             const uint32_t* __restrict flags, AliasedWord* __restrict words,
                                             int64_t count, uint32_t mask)
{
    int64_t flagged = 0;
    for (int64_t i = 0; i < count; ++i) {
        const uint64_t number = bits[i];
        const uint32_t word = flags[i];
        // A record counts once when it has at least one bit of the mask, however many it has. The
        // flags are already at hand here, so no second pass over the records is needed.
        flagged += (word & mask) != 0 ? 1 : 0;
        words[3 * i] = word;
        words[3 * i + 1] = uint32_t(number);
        words[3 * i + 2] = uint32_t(number >> 32);
    }
    return flagged;
}

// The shift is added to every number and then picked, so that the loop has
// no branch; the bits of the number go through a double and back unchanged.
KINETRA_WIDE_LOOPS void JoinShiftedPlain(const AliasedBits* __restrict bits, const uint32_t* __restrict flags,
                                         AliasedWord* __restrict words, int64_t count, uint32_t mask,
                                         uint32_t state, double offset)
{
    for (int64_t i = 0; i < count; ++i) {
        const uint64_t kept = bits[i];
        double x = 0.0;
        __builtin_memcpy(&x, &kept, sizeof x);
        const double shifted = x + offset;
        uint64_t moved = 0;
        __builtin_memcpy(&moved, &shifted, sizeof moved);
        const uint32_t word = flags[i];
        // With mask 3 and state 1, flags 5 select the shifted number and flags 4 the kept one. A
        // state with bits outside the mask matches nothing. Unselected numbers keep their original
        // bits; adding 0 instead would turn a negative zero into a positive one.
        const uint64_t number = (word & mask) == state ? moved : kept;
        words[3 * i] = word;
        words[3 * i + 1] = uint32_t(number);
        words[3 * i + 2] = uint32_t(number >> 32);
    }
}

#ifdef KINETRA_RECORD_LANES_AVX512

// How far ahead of the records being split their cache lines are asked for.
constexpr int64_t kSplitPrefetchBytes = 2048;

// Gives the same arrays and result as SplitPlain. It contains AVX-512 instructions whatever the
// rest of the program is built for, so it may run only after Wide::IsAvailable has returned true.
__attribute__((target("avx512f"))) uint32_t SplitWide(const AliasedWord* words, AliasedBits* bits,
                                                      uint32_t* flags, int64_t count, uint32_t expected)
{
    const RecordLanes::Wide::PermuteTables& t = RecordLanes::Wide::Tables();
    // These are aligned loads, so the tables must lie on 64-byte boundaries. They are read once,
    // before the loop, and stay in registers.
    const __m512i flagsAB = _mm512_load_si512(t.splitFlagsAB);
    const __m512i flagsC = _mm512_load_si512(t.splitFlagsC);
    const __m512i numbersAB = _mm512_load_si512(t.splitNumbersAB);
    const __m512i numbersBC = _mm512_load_si512(t.splitNumbersBC);
    const __m512i wanted = _mm512_set1_epi32(int32_t(expected));
    __m512i other = _mm512_setzero_si512();
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const AliasedWord* in = words + 3 * i;
        // The records a few pages on: the processor's own prefetch stops
        // at each page's end, and mapped stores are read page after page.
        const char* ahead = reinterpret_cast<const char*>(in) + kSplitPrefetchBytes;
        // Sixteen records fill 192 bytes, which is three cache lines, so each step asks for three.
        // Near the end the addresses pass beyond the records, which a prefetch tolerates without a
        // fault.
        _mm_prefetch(ahead, _MM_HINT_T0);
        _mm_prefetch(ahead + 64, _MM_HINT_T0);
        _mm_prefetch(ahead + 128, _MM_HINT_T0);
        // The three vectors hold the 48 words of sixteen records. The loads are unaligned because
        // 12-byte records give no 64-byte alignment.
        const __m512i a = _mm512_loadu_si512(in);
        const __m512i b = _mm512_loadu_si512(in + 16);
        const __m512i c = _mm512_loadu_si512(in + 32);
        // Flags are at every third word: six of them fall in a, five in b and five in c. One
        // permute can draw on two vectors only, so the five from c are merged in by a second,
        // masked one.
        __m512i f = _mm512_permutex2var_epi32(a, flagsAB, b);
        f = _mm512_mask_permutexvar_epi32(f, RecordLanes::Wide::kFlagsFromC, flagsC, c);
        _mm512_storeu_si512(flags + i, f);
        other = _mm512_or_si512(other, _mm512_xor_si512(f, wanted));
        // The first eight records end at word 23 and so lie within a and b; the last eight start
        // at word 24 and lie within b and c. One permute is therefore enough for each half of the
        // numbers.
        _mm512_storeu_si512(bits + i, _mm512_permutex2var_epi32(a, numbersAB, b));
        _mm512_storeu_si512(bits + i + 8, _mm512_permutex2var_epi32(b, numbersBC, c));
    }
    // Fewer than sixteen records remain here, possibly none, in which case the plain loop returns
    // 0 and adds nothing to the result.
    const uint32_t rest = SplitPlain(words + 3 * i, bits + i, flags + i, count - i, expected);
    // The aligned store below faults without this alignment.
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
    const RecordLanes::Wide::JoinPermutes permutes = RecordLanes::Wide::LoadJoinPermutes();
    int64_t i = 0;
    // Each step reads sixteen numbers and sixteen flags and fills the 48 words of sixteen records.
    // The bound keeps a step from starting unless all sixteen are there.
    for (; i + 16 <= count; i += 16)
        RecordLanes::Wide::JoinSixteen(permutes, _mm512_loadu_si512(bits + i),
                                       _mm512_loadu_si512(bits + i + 8), _mm512_loadu_si512(flags + i),
                                       words + 3 * i);
    JoinPlain(bits + i, flags + i, words + 3 * i, count - i);
}

__attribute__((target("avx512f"))) int64_t JoinCountingWide(const AliasedBits* bits, const uint32_t* flags,
                                                            AliasedWord* words, int64_t count, uint32_t mask)
{
    const RecordLanes::Wide::JoinPermutes permutes = RecordLanes::Wide::LoadJoinPermutes();
    const __m512i masks = _mm512_set1_epi32(int32_t(mask));
    int64_t flagged = 0;
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i f = _mm512_loadu_si512(flags + i);
        // The test yields one bit for each flags word that shares a bit with the mask, so the bit
        // count is the number of flagged records among these sixteen.
        flagged += __builtin_popcount(unsigned(_mm512_test_epi32_mask(f, masks)));
        RecordLanes::Wide::JoinSixteen(permutes, _mm512_loadu_si512(bits + i),
                                       _mm512_loadu_si512(bits + i + 8), f, words + 3 * i);
    }
    return flagged + JoinCountingPlain(bits + i, flags + i, words + 3 * i, count - i, mask);
}

__attribute__((target("avx512f"))) void JoinShiftedWide(const AliasedBits* bits, const uint32_t* flags,
                                                        AliasedWord* words, int64_t count, uint32_t mask,
                                                        uint32_t state, double offset)
{
    const RecordLanes::Wide::JoinPermutes permutes = RecordLanes::Wide::LoadJoinPermutes();
    const __m512i masks = _mm512_set1_epi32(int32_t(mask));
    const __m512i states = _mm512_set1_epi32(int32_t(state));
    const __m512d shift = _mm512_set1_pd(offset);
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i f = _mm512_loadu_si512(flags + i);
        // One bit per record, set where the masked flags equal the state, as in the plain loop's
        // comparison.
        const __mmask16 shifted = _mm512_cmpeq_epi32_mask(_mm512_and_si512(f, masks), states);
        const __m512d x0 = _mm512_loadu_pd(reinterpret_cast<const double*>(bits + i));
        const __m512d x1 = _mm512_loadu_pd(reinterpret_cast<const double*>(bits + i + 8));
        // The low eight bits steer the first eight numbers and the high eight the rest: record 9
        // is bit 9 here and lane 1 of n1. Lanes with a clear bit are copied from the first operand
        // untouched, which matches the kept bits of the plain loop.
        const __m512d n0 = _mm512_mask_add_pd(x0, __mmask8(shifted), x0, shift);
        const __m512d n1 = _mm512_mask_add_pd(x1, __mmask8(shifted >> 8), x1, shift);
        RecordLanes::Wide::JoinSixteen(permutes, _mm512_castpd_si512(n0), _mm512_castpd_si512(n1), f,
                                       words + 3 * i);
    }
    JoinShiftedPlain(bits + i, flags + i, words + 3 * i, count - i, mask, state, offset);
}

#endif

} // namespace

#ifdef KINETRA_RECORD_LANES_AVX512

const RecordLanes::Wide::PermuteTables& RecordLanes::Wide::Tables()
{
    // Built on the first call; the language makes that initialization happen once even when
    // several threads arrive together.
    static const PermuteTables tables;
    return tables;
}

bool RecordLanes::Wide::IsAvailable()
{
    // The processor is asked once and the answer kept, so the check is cheap enough to make on
    // every split or join.
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}

#endif

// Reads 3 * count words and fills count numbers and count flags. A caller that gets 0 knows that
// every record carries the expected flags; otherwise the set bits show where some of them differ.
uint32_t RecordLanes::Split(const void* records, double* numbers, uint32_t* flags, int64_t count,
                            uint32_t expected)
{
    const auto* words = static_cast<const AliasedWord*>(records);
    auto* bits = reinterpret_cast<AliasedBits*>(numbers);
#ifdef KINETRA_RECORD_LANES_AVX512
    if (RecordLanes::Wide::IsAvailable())
        return SplitWide(words, bits, flags, count, expected);
#endif
    return SplitPlain(words, bits, flags, count, expected);
}

int64_t RecordLanes::CountFlagged(const void* records, int64_t count, uint32_t mask)
{
    // With a count of 0 or less the records are not touched.
    return count > 0 ? CountFlaggedPlain(static_cast<const AliasedWord*>(records), count, mask) : 0;
}

// Neither input array may overlap the records being written, because the plain loop is compiled on
// that promise.
void RecordLanes::Join(const double* numbers, const uint32_t* flags, void* records, int64_t count)
{
    const auto* bits = reinterpret_cast<const AliasedBits*>(numbers);
    auto* words = static_cast<AliasedWord*>(records);
#ifdef KINETRA_RECORD_LANES_AVX512
    if (RecordLanes::Wide::IsAvailable()) {
        JoinWide(bits, flags, words, count);
        return;
    }
#endif
    JoinPlain(bits, flags, words, count);
}

// The result equals what CountFlagged would return for the written records with the same mask.
int64_t RecordLanes::JoinCounting(const double* numbers, const uint32_t* flags, void* records, int64_t count,
                                  uint32_t mask)
{
    const auto* bits = reinterpret_cast<const AliasedBits*>(numbers);
    auto* words = static_cast<AliasedWord*>(records);
#ifdef KINETRA_RECORD_LANES_AVX512
    if (RecordLanes::Wide::IsAvailable())
        return JoinCountingWide(bits, flags, words, count, mask);
#endif
    return JoinCountingPlain(bits, flags, words, count, mask);
}

// Only the written records receive the shift; the numbers array stays as it was, so a repeated
// call does not add the offset twice.
void RecordLanes::JoinShifted(const double* numbers, const uint32_t* flags, void* records, int64_t count,
                              uint32_t mask, uint32_t state, double offset)
{
    const auto* bits = reinterpret_cast<const AliasedBits*>(numbers);
    auto* words = static_cast<AliasedWord*>(records);
#ifdef KINETRA_RECORD_LANES_AVX512
    if (RecordLanes::Wide::IsAvailable()) {
        JoinShiftedWide(bits, flags, words, count, mask, state, offset);
        return;
    }
#endif
    JoinShiftedPlain(bits, flags, words, count, mask, state, offset);
}
