#include "DataAdapters/ZValueLanes.h"

#include "Foundation/Numerics/RecordLanes.h"
#include "Foundation/Numerics/WideLoops.h"

#include <algorithm>

// A value record is a flags word and the two halves of its number, three
// 32-bit words without padding, as RecordLanes moves them.
static_assert(sizeof(ZDataValue) == 3 * sizeof(uint32_t), "a value is three words");

void ZValueLanes::Split(const ZDataValue* values, double* numbers, uint32_t* flags, int count)
{
    RecordLanes::Split(values, numbers, flags, count, 0);
}

void ZValueLanes::Join(const double* numbers, const uint32_t* flags, ZDataValue* values, int count)
{
    RecordLanes::Join(numbers, flags, values, count);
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

namespace {

// Added for every value and then picked, so that the loop has no branch.
KINETRA_WIDEST_LOOPS void ShiftReal(double* __restrict numbers, const uint32_t* __restrict flags, int count,
                                    double offset)
{
    for (int i = 0; i < count; ++i) {
        const double x = numbers[i];
        const double shifted = x + offset;
        numbers[i] = (flags[i] & ZDataValue::StateMask) == ZDataValue::Real ? shifted : x;
    }
}

} // namespace

void ZValueLanes::ShiftRealNumbers(double* numbers, const uint32_t* flags, int count, double offset)
{
    ShiftReal(numbers, flags, count, offset);
}

void ZValueLanes::JoinShiftingReal(const double* numbers, const uint32_t* flags, ZDataValue* values,
                                   int count, double offset)
{
    if (offset == 0.0)
        Join(numbers, flags, values, count);
    else
        RecordLanes::JoinShifted(numbers, flags, values, count, ZDataValue::StateMask, ZDataValue::Real, offset);
}
