#include "DataStore/Values/ZUnitConversion.h"

#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Foundation/Numerics/RecordLanes.h"
#include "Foundation/Numerics/RecordLanes_p.h"
#include "Foundation/Numerics/WideLoops.h"

#include <cmath>

namespace {

// (value - fromOffset) / fromScale x toScale + toOffset, one step after the
// other, so sample values and plain doubles round alike.
template <typename Value>
void Rescale(Value& value, double fromOffset, double fromScale, double toScale, double toOffset)
{
    value -= fromOffset;
    value /= fromScale;
    value *= toScale;
    value += toOffset;
}

// The factor that multiplies as divisor divides, bit for bit, or 0. Only a
// power of two has one: its reciprocal is exact, so x / divisor and
// x * (1 / divisor) are the same exact number, rounded alike (subnormal
// results included), and both hand a NaN operand on quieted alike. The
// reciprocal must itself be a normal number.
double ExactReciprocal(double divisor)
{
    if (!std::isnormal(divisor))
        return 0.0;
    int exponent = 0;
    if (std::fabs(std::frexp(divisor, &exponent)) != 0.5)
        return 0.0;
    const double reciprocal = 1.0 / divisor;
    return std::isnormal(reciprocal) ? reciprocal : 0.0;
}

// Whether a value with this flags word keeps its number: empty and
// imaginary values are not converted.
KINETRA_LOOP_INLINE bool KeepsNumber(uint32_t flags)
{
    const uint32_t state = flags & ZDataValue::StateMask;
    return state == ZDataValue::Empty || state == ZDataValue::Imaginary;
}

// Rescale over lanes: every number taken through the same four steps and
// then picked, so that the loop has no branch and runs wide; the division
// is correctly rounded in every copy, as in the scalar one.
KINETRA_WIDEST_LOOPS void RescaleLanes(double* __restrict numbers, const uint32_t* __restrict flags,
                                       int count, double fromOffset, double fromScale, double toScale,
                                       double toOffset)
{
    for (int i = 0; i < count; ++i) {
        const double x = numbers[i];
        double y = x - fromOffset;
        y = y / fromScale;
        y = y * toScale;
        y = y + toOffset;
        numbers[i] = KeepsNumber(flags[i]) ? x : y;
    }
}

// RescaleLanes with the division made a multiplication by an exact
// reciprocal (ExactReciprocal): the same bits, at a multiplication's cost.
KINETRA_WIDEST_LOOPS void RescaleLanesByFactor(double* __restrict numbers, const uint32_t* __restrict flags,
                                               int count, double fromOffset, double fromFactor,
                                               double toScale, double toOffset)
{
    for (int i = 0; i < count; ++i) {
        const double x = numbers[i];
        double y = x - fromOffset;
        y = y * fromFactor;
        y = y * toScale;
        y = y + toOffset;
        numbers[i] = KeepsNumber(flags[i]) ? x : y;
    }
}

#ifdef KINETRA_RECORD_LANES_AVX512
// RescaleLanes (RescaleLanesByFactor where ByFactor, factor in place of the
// scale), then the numbers of real values shifted by offset where Shifting,
// joined into out sixteen values at a time, each step the scalar loops'
// operation on the same operands. Answers how many values it took.
template <bool ByFactor>
inline __attribute__((target("avx512f"), always_inline)) __m512d
RescaleWide(__m512d x, __m512d fromOffset, __m512d fromScale, __m512d toScale, __m512d toOffset)
{
    __m512d y = _mm512_sub_pd(x, fromOffset);
    y = ByFactor ? _mm512_mul_pd(y, fromScale) : _mm512_div_pd(y, fromScale);
    y = _mm512_mul_pd(y, toScale);
    return _mm512_add_pd(y, toOffset);
}

template <bool ByFactor, bool Shifting>
__attribute__((target("avx512f"))) int64_t
RescaleShiftJoinWide(const double* numbers, const uint32_t* flags, int64_t count, double fromOffset,
                     double fromScale, double toScale, double toOffset, double offset, void* out)
{
    const RecordLanes::Wide::JoinPermutes permutes = RecordLanes::Wide::LoadJoinPermutes();
    const __m512i stateMask = _mm512_set1_epi32(int32_t(ZDataValue::StateMask));
    const __m512i empty = _mm512_set1_epi32(int32_t(ZDataValue::Empty));
    const __m512i imaginary = _mm512_set1_epi32(int32_t(ZDataValue::Imaginary));
    const __m512i real = _mm512_set1_epi32(int32_t(ZDataValue::Real));
    const __m512d from = _mm512_set1_pd(fromOffset);
    const __m512d scale = _mm512_set1_pd(fromScale);
    const __m512d to = _mm512_set1_pd(toScale);
    const __m512d toShift = _mm512_set1_pd(toOffset);
    const __m512d shift = _mm512_set1_pd(offset);
    auto* words = static_cast<uint32_t*>(out);
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i f = _mm512_loadu_si512(flags + i);
        const __m512i state = _mm512_and_si512(f, stateMask);
        const __mmask16 converted =
            _mm512_cmpneq_epi32_mask(state, empty) & _mm512_cmpneq_epi32_mask(state, imaginary);
        const __m512d x0 = _mm512_loadu_pd(numbers + i);
        const __m512d x1 = _mm512_loadu_pd(numbers + i + 8);
        __m512d n0 = _mm512_mask_blend_pd(__mmask8(converted), x0,
                                          RescaleWide<ByFactor>(x0, from, scale, to, toShift));
        __m512d n1 = _mm512_mask_blend_pd(__mmask8(converted >> 8), x1,
                                          RescaleWide<ByFactor>(x1, from, scale, to, toShift));
        if (Shifting) {
            const __mmask16 reals = _mm512_cmpeq_epi32_mask(state, real);
            n0 = _mm512_mask_add_pd(n0, __mmask8(reals), n0, shift);
            n1 = _mm512_mask_add_pd(n1, __mmask8(reals >> 8), n1, shift);
        }
        RecordLanes::Wide::JoinSixteen(permutes, _mm512_castpd_si512(n0), _mm512_castpd_si512(n1), f,
                                       words + 3 * i);
    }
    return i;
}
#endif

} // namespace

int ZUnitConversion::SetSourceUnit(ZData::UnitType code)
{
    return SetUnit(code, m_sourceUnit, m_targetUnit);
}

int ZUnitConversion::SetTargetUnit(ZData::UnitType code)
{
    return SetUnit(code, m_targetUnit, m_sourceUnit);
}

int ZUnitConversion::SetUnit(ZData::UnitType code, ZData::UnitType& unit, ZData::UnitType& other)
{
    if (code == unit)
        return Ready;
    unit = code;
    if (other == -1)
        other = code;
    return Recompute();
}

int ZUnitConversion::Recompute()
{
    m_mode = 0;
    m_sourceScale = m_targetScale = 1.0;
    m_sourceOffset = m_targetOffset = 0.0;
    m_sourceFactor = 0.0;
    if (m_sourceUnit == -1 || m_targetUnit == -1)
        return UnitUnset;
    if (!ZUnitRegistry::SameGroup(m_sourceUnit, m_targetUnit))
        return NotConvertible;
    if (m_sourceUnit == m_targetUnit)
        return Ready;
    const ZUnitRegistry::Entry source = ZUnitRegistry::Lookup(m_sourceUnit);
    const ZUnitRegistry::Entry target = ZUnitRegistry::Lookup(m_targetUnit);
    // A unit the table lacks has no known scale: converting it with a made-up
    // scale of 1 would give wrong numbers, so refuse instead.
    if (source.code == -1 || target.code == -1)
        return NotConvertible;
    // Every unit of the table is an affine map of the group's base quantity
    // (value = base x scale + offset; the table holds no zero scales), so a
    // value goes back to the base through the source's map and out through
    // the target's. The index-0 unit is one such map like any other: its own
    // offset (degrees Celsius over kelvin) takes no part.
    m_mode = 1;
    m_sourceScale = source.scale;
    m_sourceOffset = source.offset;
    m_targetScale = target.scale;
    m_targetOffset = target.offset;
    m_sourceFactor = ExactReciprocal(m_sourceScale);
    return Ready;
}

void ZUnitConversion::Convert(ZDataValue& value) const
{
    if (!value.IsEmpty() && Applies())
        Rescale(value, m_sourceOffset, m_sourceScale, m_targetScale, m_targetOffset);
}

void ZUnitConversion::ConvertBack(ZDataValue& value) const
{
    if (!value.IsEmpty() && Applies())
        Rescale(value, m_targetOffset, m_targetScale, m_sourceScale, m_sourceOffset);
}

void ZUnitConversion::ConvertBlock(ZDataValue* values, int count) const
{
    if (!Applies())
        return;
    for (int i = 0; i < count; ++i) {
        ZDataValue& value = values[i];
        if (value.GetState() == ZDataValue::Real) {
            // The same steps on the plain number: a real value keeps its bits.
            double number = value.GetRawValue();
            Rescale(number, m_sourceOffset, m_sourceScale, m_targetScale, m_targetOffset);
            value.SetReal(number);
        } else if (!value.IsEmpty()) {
            Rescale(value, m_sourceOffset, m_sourceScale, m_targetScale, m_targetOffset);
        }
    }
}

void ZUnitConversion::ConvertLanes(double* numbers, const uint32_t* flags, int count) const
{
    if (!Applies() || count <= 0)
        return;
    if (m_sourceFactor != 0.0)
        RescaleLanesByFactor(numbers, flags, count, m_sourceOffset, m_sourceFactor, m_targetScale,
                             m_targetOffset);
    else
        RescaleLanes(numbers, flags, count, m_sourceOffset, m_sourceScale, m_targetScale, m_targetOffset);
}

void ZUnitConversion::ConvertLanesInto(double* numbers, const uint32_t* flags, int count, double offset,
                                       ZDataValue* out) const
{
    if (count <= 0)
        return;
    int64_t done = 0;
#ifdef KINETRA_RECORD_LANES_AVX512
    if (Applies() && RecordLanes::Wide::IsAvailable()) {
        const bool byFactor = m_sourceFactor != 0.0;
        const double scale = byFactor ? m_sourceFactor : m_sourceScale;
        if (byFactor && offset != 0.0)
            done = RescaleShiftJoinWide<true, true>(numbers, flags, count, m_sourceOffset, scale,
                                                    m_targetScale, m_targetOffset, offset, out);
        else if (byFactor)
            done = RescaleShiftJoinWide<true, false>(numbers, flags, count, m_sourceOffset, scale,
                                                     m_targetScale, m_targetOffset, offset, out);
        else if (offset != 0.0)
            done = RescaleShiftJoinWide<false, true>(numbers, flags, count, m_sourceOffset, scale,
                                                     m_targetScale, m_targetOffset, offset, out);
        else
            done = RescaleShiftJoinWide<false, false>(numbers, flags, count, m_sourceOffset, scale,
                                                      m_targetScale, m_targetOffset, offset, out);
    }
#endif
    const int rest = count - int(done);
    ConvertLanes(numbers + done, flags + done, rest);
    if (offset != 0.0)
        RecordLanes::JoinShifted(numbers + done, flags + done, out + done, rest, ZDataValue::StateMask,
                                 ZDataValue::Real, offset);
    else
        RecordLanes::Join(numbers + done, flags + done, out + done, rest);
}

double ZUnitConversion::Convert(double value) const
{
    if (Applies())
        Rescale(value, m_sourceOffset, m_sourceScale, m_targetScale, m_targetOffset);
    return value;
}

double ZUnitConversion::ConvertBack(double value) const
{
    if (Applies())
        Rescale(value, m_targetOffset, m_targetScale, m_sourceScale, m_sourceOffset);
    return value;
}
