#include "DataAdapters/ZQuickCalcProcessor.h"

#include "DataAdapters/ZValueLanes.h"
#include "Foundation/Numerics/RecordLanes_p.h"
#include "Foundation/Numerics/WideLoops.h"

#include <algorithm>
#include <cmath>
#include <limits>

using ZData::DataError;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A real number: neither empty, imaginary nor NaN, without the non-real marks.
inline bool IsReal(const ZDataValue& v)
{
    const uint32_t flags = v.GetFlags();
    return (flags & ZDataValue::StateMask) == ZDataValue::Real && (flags & ZDataValue::NonRealMask) == 0 &&
           !std::isnan(v.GetRawValue());
}

// The block form of a function that changes one value in place.
template <void (*Function)(ZDataValue&)> inline void EachValue(ZDataValue* values, int count)
{
    for (ZDataValue* end = values + count; values != end; ++values)
        Function(*values);
}

void SetImaginary(ZDataValue& v, double magnitude)
{
    v = ZDataValue::FromRaw(v.GetAttributes() | ZDataValue::Imaginary, magnitude);
}

// sqrt(|x|), imaginary below zero, negated for a value marked as the
// negative root.
inline void SquareRoot(ZDataValue& v)
{
    if (!IsReal(v))
        return;
    const double x = v.GetRawValue();
    double root = std::sqrt(std::fabs(x));
    if (v.HasAttributes(ZDataValue::NegativeRootBit))
        root = -root;
    if (x < 0.0)
        SetImaginary(v, root);
    else
        v.SetReal(root);
}

inline void Square(ZDataValue& v)
{
    const double x = v.GetRawValue();
    if (IsReal(v))
        v.SetReal(x * x);
    else if (v.IsImaginary())
        v.SetReal(-x * x);
}

class ZQuickCalcSquaredProcessor : public ZQuickCalcProcessor
{
public:
    int GetType() const override { return 1; }
    DataError Forward(ZDataValue& v) const override
    {
        Square(v);
        return DataError::NoError;
    }
    void ForwardBlock(ZDataValue* values, int count) const override { EachValue<Square>(values, count); }
    DataError Inverse(ZDataValue& v) const override
    {
        SquareRoot(v);
        return DataError::NoError;
    }
};

class ZQuickCalcCubedProcessor : public ZQuickCalcProcessor
{
public:
    int GetType() const override { return 2; }
    DataError Forward(ZDataValue& v) const override
    {
        if (IsReal(v)) {
            const double x = v.GetRawValue();
            v.SetReal(x * x * x);
        }
        return DataError::NoError;
    }
    DataError Inverse(ZDataValue& v) const override
    {
        if (IsReal(v)) {
            const double x = v.GetRawValue();
            const double root = std::pow(std::fabs(x), 0.3333333333333333);
            v.SetReal(x < 0.0 ? -root : root);
        }
        return DataError::NoError;
    }
};

// The flags bits that make a value anything but a plain positive real for
// the square root: its state, the non-real marks and the negative-root mark.
constexpr uint32_t kRootPlainMask =
    ZDataValue::StateMask | ZDataValue::NonRealMask | ZDataValue::NegativeRootBit;

// sqrt(|x|) of count numbers. Built wide: the square root is most of a
// block read's cost.
KINETRA_WIDEST_LOOPS void PlainRoots(const double* numbers, double* __restrict roots, int count)
{
    for (int i = 0; i < count; ++i)
        roots[i] = std::sqrt(std::fabs(numbers[i]));
}

// The square roots of a block, a tile at a time: a tile whose values are all
// plain non-negative reals (no NaN) takes its roots in one wide loop; any other tile
// goes value by value. Both give the same values.
void SquareRootBlock(ZDataValue* values, int count)
{
    constexpr int kTile = 256;
    double numbers[kTile];
    double roots[kTile];
    for (int done = 0; done < count; done += kTile) {
        ZDataValue* tile = values + done;
        const int n = std::min(kTile, count - done);
        uint32_t odd = 0;
        bool negative = false;
        for (int i = 0; i < n; ++i) {
            const double x = tile[i].GetRawValue();
            numbers[i] = x;
            odd |= (tile[i].GetFlags() & kRootPlainMask) ^ ZDataValue::Real;
            negative |= !(x >= 0.0);
        }
        if (odd == 0 && !negative) {
            PlainRoots(numbers, roots, n);
            for (int i = 0; i < n; ++i)
                tile[i] = ZDataValue::FromRaw(tile[i].GetFlags(), roots[i]);
        } else {
            EachValue<SquareRoot>(tile, n);
        }
    }
}

// The roots of count values given as lanes: each plain non-negative real
// (no NaN) takes its root in one wide loop; the count of the others, left as
// they were, is returned.
KINETRA_WIDEST_LOOPS int PlainRootsOfLanes(double* __restrict numbers, const uint32_t* __restrict flags,
                                           int count)
{
    int others = 0;
    for (int i = 0; i < count; ++i) {
        const double x = numbers[i];
        const bool plain = ((flags[i] & kRootPlainMask) == ZDataValue::Real) & (x >= 0.0);
        numbers[i] = plain ? std::sqrt(std::fabs(x)) : x;
        others += plain ? 0 : 1;
    }
    return others;
}

void SquareRootLanes(double* numbers, uint32_t* flags, int count)
{
    if (PlainRootsOfLanes(numbers, flags, count) == 0)
        return;
    for (int i = 0; i < count; ++i) {
        const double x = numbers[i];
        if (((flags[i] & kRootPlainMask) == ZDataValue::Real) && x >= 0.0)
            continue;
        ZDataValue value = ZDataValue::FromRaw(flags[i], x);
        SquareRoot(value);
        flags[i] = value.GetFlags();
        numbers[i] = value.GetRawValue();
    }
}

#ifdef KINETRA_RECORD_LANES_AVX512
// The roots of count values given as lanes, joined into out in the same
// pass, sixteen values at a time: a block of sixteen plain non-negative
// reals takes its roots in two wide instructions; a block with any other
// value goes value by value, as SquareRoot changes each. The square roots
// then overlap the stores of the records. Shifted, the numbers of real
// values are first shifted by offset, as ZValueLanes::ShiftRealNumbers
// shifts them (written back to the lanes of a block taken value by value).
// Answers how many values it took.
template <bool Shifted>
__attribute__((target("avx512f"))) int SquareRootLanesIntoWide(double* numbers, const uint32_t* flags,
                                                               int count, double offset, ZDataValue* out)
{
    const RecordLanes::Wide::JoinPermutes permutes = RecordLanes::Wide::LoadJoinPermutes();
    const __m512i plainMask = _mm512_set1_epi32(int32_t(kRootPlainMask));
    const __m512i stateMask = _mm512_set1_epi32(int32_t(ZDataValue::StateMask));
    const __m512i real = _mm512_set1_epi32(int32_t(ZDataValue::Real));
    const __m512d shift = _mm512_set1_pd(offset);
    const __m512d zero = _mm512_setzero_pd();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i f = _mm512_loadu_si512(flags + i);
        __m512d x0 = _mm512_loadu_pd(numbers + i);
        __m512d x1 = _mm512_loadu_pd(numbers + i + 8);
        if (Shifted) {
            const __mmask16 reals = _mm512_cmpeq_epi32_mask(_mm512_and_si512(f, stateMask), real);
            x0 = _mm512_mask_add_pd(x0, __mmask8(reals), x0, shift);
            x1 = _mm512_mask_add_pd(x1, __mmask8(reals >> 8), x1, shift);
        }
        const __mmask16 plainFlags = _mm512_cmpeq_epi32_mask(_mm512_and_si512(f, plainMask), real);
        const __mmask8 plain0 = _mm512_cmp_pd_mask(x0, zero, _CMP_GE_OQ);
        const __mmask8 plain1 = _mm512_cmp_pd_mask(x1, zero, _CMP_GE_OQ);
        const unsigned plain = unsigned(plainFlags) & (unsigned(plain0) | (unsigned(plain1) << 8));
        ZDataValue* at = out + i;
        if (plain != 0xFFFFu) {
            if (Shifted) {
                _mm512_storeu_pd(numbers + i, x0);
                _mm512_storeu_pd(numbers + i + 8, x1);
            }
            for (int k = 0; k < 16; ++k) {
                at[k] = ZDataValue::FromRaw(flags[i + k], numbers[i + k]);
                SquareRoot(at[k]);
            }
            continue;
        }
        RecordLanes::Wide::JoinSixteen(
            permutes, _mm512_castpd_si512(_mm512_mask_sqrt_pd(zero, 0xFF, _mm512_abs_pd(x0))),
            _mm512_castpd_si512(_mm512_mask_sqrt_pd(zero, 0xFF, _mm512_abs_pd(x1))), f, at);
    }
    return i;
}
#endif

void SquareRootLanesInto(double* numbers, uint32_t* flags, int count, ZDataValue* out)
{
    int done = 0;
#ifdef KINETRA_RECORD_LANES_AVX512
    if (RecordLanes::Wide::IsAvailable())
        done = SquareRootLanesIntoWide<false>(numbers, flags, count, 0.0, out);
#endif
    SquareRootLanes(numbers + done, flags + done, count - done);
    ZValueLanes::Join(numbers + done, flags + done, out + done, count - done);
}

// SquareRootLanesInto of the values with their real numbers shifted first
// (none when offset is 0).
void SquareRootShiftedLanesInto(double* numbers, uint32_t* flags, int count, double offset, ZDataValue* out)
{
    if (offset == 0.0) {
        SquareRootLanesInto(numbers, flags, count, out);
        return;
    }
    int done = 0;
#ifdef KINETRA_RECORD_LANES_AVX512
    if (RecordLanes::Wide::IsAvailable())
        done = SquareRootLanesIntoWide<true>(numbers, flags, count, offset, out);
#endif
    ZValueLanes::ShiftRealNumbers(numbers + done, flags + done, count - done, offset);
    SquareRootLanes(numbers + done, flags + done, count - done);
    ZValueLanes::Join(numbers + done, flags + done, out + done, count - done);
}

class ZQuickCalcSqrtProcessor : public ZQuickCalcProcessor
{
public:
    int GetType() const override { return 3; }
    DataError Forward(ZDataValue& v) const override
    {
        SquareRoot(v);
        return DataError::NoError;
    }
    void ForwardBlock(ZDataValue* values, int count) const override { SquareRootBlock(values, count); }
    void ForwardLanes(double* numbers, uint32_t* flags, int count) const override
    {
        SquareRootLanes(numbers, flags, count);
    }
    void ForwardLanesInto(double* numbers, uint32_t* flags, int count, ZDataValue* out) const override
    {
        SquareRootLanesInto(numbers, flags, count, out);
    }
    void ForwardShiftedLanesInto(double* numbers, uint32_t* flags, int count, double offset,
                                 ZDataValue* out) const override
    {
        SquareRootShiftedLanesInto(numbers, flags, count, offset, out);
    }
    // The square, marked when the root written was negative so that it reads
    // back with its sign; a positive root clears a mark it carried.
    DataError Inverse(ZDataValue& v) const override
    {
        if (IsReal(v)) {
            const double x = v.GetRawValue();
            v.SetReal(x * x);
            if (x < 0.0)
                v.AddAttributes(ZDataValue::NegativeRootBit);
            else
                v.RemoveAttributes(ZDataValue::NegativeRootBit);
        }
        return DataError::NoError;
    }
};

// 1 / x; the inverse of a zero is the infinity of the zero's sign.
inline void Reciprocal(ZDataValue& v)
{
    if (!IsReal(v))
        return;
    const double x = v.GetRawValue();
    v.SetReal(x == 0.0 ? std::copysign(kInfinity, x) : 1.0 / x);
}

class ZQuickCalcInverseProcessor : public ZQuickCalcProcessor
{
public:
    int GetType() const override { return 4; }
    DataError Forward(ZDataValue& v) const override
    {
        Reciprocal(v);
        return DataError::NoError;
    }
    void ForwardBlock(ZDataValue* values, int count) const override { EachValue<Reciprocal>(values, count); }
    DataError Inverse(ZDataValue& v) const override
    {
        Reciprocal(v);
        return DataError::NoError;
    }
};

class ZQuickCalcInverseSqProcessor : public ZQuickCalcProcessor
{
public:
    int GetType() const override { return 5; }
    DataError Forward(ZDataValue& v) const override
    {
        const double x = v.GetRawValue();
        if (IsReal(v))
            v.SetReal(1.0 / (x * x));
        else if (v.IsImaginary())
            v.SetReal(-1.0 / (x * x));
        return DataError::NoError;
    }
    // A negative value has no real inverse square root: it is refused, so
    // that an edit never hands an empty value on in its place.
    DataError Inverse(ZDataValue& v) const override
    {
        if (!IsReal(v))
            return DataError::NoError;
        const double x = v.GetRawValue();
        if (x < 0.0)
            return DataError::InvalidValue;
        v.SetReal(1.0 / std::sqrt(x));
        return DataError::NoError;
    }
};

class ZQuickCalcNegateProcessor : public ZQuickCalcProcessor
{
public:
    int GetType() const override { return 6; }
    DataError Forward(ZDataValue& v) const override
    {
        if (IsReal(v))
            v.SetReal(-v.GetRawValue());
        return DataError::NoError;
    }
    DataError Inverse(ZDataValue& v) const override { return Forward(v); }
};

class ZQuickCalcNaturalLogProcessor : public ZQuickCalcProcessor
{
public:
    int GetType() const override { return 7; }
    // ln 0 is minus infinity; a negative number has no logarithm and reads empty.
    DataError Forward(ZDataValue& v) const override
    {
        if (!IsReal(v))
            return DataError::NoError;
        const double x = v.GetRawValue();
        if (x < 0.0)
            v = ZDataValue::FromRaw(v.GetAttributes() | ZDataValue::Empty,
                                    std::numeric_limits<double>::quiet_NaN());
        else
            v.SetReal(std::log(x));
        return DataError::NoError;
    }
    DataError Inverse(ZDataValue& v) const override
    {
        if (IsReal(v))
            v.SetReal(std::exp(v.GetRawValue()));
        return DataError::NoError;
    }
};

} // namespace

void ZQuickCalcProcessor::ForwardBlock(ZDataValue* values, int count) const
{
    for (ZDataValue* end = values + count; values != end; ++values)
        Forward(*values);
}

void ZQuickCalcProcessor::ForwardLanes(double* numbers, uint32_t* flags, int count) const
{
    for (int i = 0; i < count; ++i) {
        ZDataValue value = ZDataValue::FromRaw(flags[i], numbers[i]);
        Forward(value);
        flags[i] = value.GetFlags();
        numbers[i] = value.GetRawValue();
    }
}

void ZQuickCalcProcessor::ForwardLanesInto(double* numbers, uint32_t* flags, int count, ZDataValue* out) const
{
    ForwardLanes(numbers, flags, count);
    ZValueLanes::Join(numbers, flags, out, count);
}

void ZQuickCalcProcessor::ForwardShiftedLanesInto(double* numbers, uint32_t* flags, int count, double offset,
                                                  ZDataValue* out) const
{
    if (offset != 0.0)
        ZValueLanes::ShiftRealNumbers(numbers, flags, count, offset);
    ForwardLanesInto(numbers, flags, count, out);
}

std::unique_ptr<ZQuickCalcProcessor> ZQuickCalcProcessor::Create(int kind)
{
    switch (kind) {
    case 1:
        return std::make_unique<ZQuickCalcSquaredProcessor>();
    case 2:
        return std::make_unique<ZQuickCalcCubedProcessor>();
    case 3:
        return std::make_unique<ZQuickCalcSqrtProcessor>();
    case 4:
        return std::make_unique<ZQuickCalcInverseProcessor>();
    case 5:
        return std::make_unique<ZQuickCalcInverseSqProcessor>();
    case 6:
        return std::make_unique<ZQuickCalcNegateProcessor>();
    case 7:
        return std::make_unique<ZQuickCalcNaturalLogProcessor>();
    default:
        return nullptr;
    }
}

const ZQuickCalcProcessor& ZQuickCalcProcessor::Shared()
{
    static const ZQuickCalcProcessor shared;
    return shared;
}
