#include "DataAdapters/ZValueLanes.h"

#include "Foundation/WideLoops.h"

#include <algorithm>

namespace {

// A value record is a flags word and the two halves of its number, three
// 32-bit words without padding; the lanes are read and written through
// these, which may alias the records and the numbers. Built widest: the
// permutes of the 512-bit units take three records' words apart at once.
static_assert(sizeof(ZDataValue) == 3 * sizeof(uint32_t), "a value is three words");
using AliasedWord = uint32_t __attribute__((may_alias));
using AliasedBits = uint64_t __attribute__((may_alias));

KINETRA_WIDEST_LOOPS void SplitWords(const AliasedWord* __restrict words, AliasedBits* __restrict bits,
                                     uint32_t* __restrict flags, int count)
{
    for (int i = 0; i < count; ++i) {
        flags[i] = words[3 * i];
        bits[i] = uint64_t(words[3 * i + 1]) | (uint64_t(words[3 * i + 2]) << 32);
    }
}

KINETRA_WIDEST_LOOPS void JoinWords(const AliasedBits* __restrict bits, const uint32_t* __restrict flags,
                                    AliasedWord* __restrict words, int count)
{
    for (int i = 0; i < count; ++i) {
        const uint64_t number = bits[i];
        words[3 * i] = flags[i];
        words[3 * i + 1] = uint32_t(number);
        words[3 * i + 2] = uint32_t(number >> 32);
    }
}

} // namespace

void ZValueLanes::Split(const ZDataValue* values, double* numbers, uint32_t* flags, int count)
{
    SplitWords(reinterpret_cast<const AliasedWord*>(values), reinterpret_cast<AliasedBits*>(numbers), flags,
               count);
}

void ZValueLanes::Join(const double* numbers, const uint32_t* flags, ZDataValue* values, int count)
{
    JoinWords(reinterpret_cast<const AliasedBits*>(numbers), flags, reinterpret_cast<AliasedWord*>(values),
              count);
}

void ZValueLanes::Load(const ZDataValue* values, int count)
{
    m_count = std::max(0, std::min(count, Capacity));
    Split(values, m_numbers, m_flags, m_count);
}

void ZValueLanes::Store(ZDataValue* values) const
{
    Join(m_numbers, m_flags, values, m_count);
}
