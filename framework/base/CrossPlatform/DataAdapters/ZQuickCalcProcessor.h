#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"

#include <memory>

// The function a quick calculation shows a column through, and its inverse
// for values written back. Kinds 1 square, 2 cube, 3 square root, 4 inverse,
// 5 inverse square, 6 negative, 7 natural logarithm; this base class is the
// processor of every other kind: it answers InvalidValue and leaves values as
// they are. A function changes real numbers (the square and the inverse
// square also imaginary ones) and keeps their attribute bits; any other value
// passes untouched. Immutable: any thread.
class ZQuickCalcProcessor
{
public:
    ZQuickCalcProcessor() = default;
    ZQuickCalcProcessor(const ZQuickCalcProcessor&) = delete;
    ZQuickCalcProcessor& operator=(const ZQuickCalcProcessor&) = delete;
    virtual ~ZQuickCalcProcessor() = default;

    // The kind; -1 for this base.
    virtual int GetType() const { return -1; }
    virtual ZData::DataError Forward(ZDataValue&) const { return ZData::DataError::InvalidValue; }
    // A value the inverse has no answer for (a negative inverse square) is
    // refused with InvalidValue and left as it was.
    virtual ZData::DataError Inverse(ZDataValue&) const { return ZData::DataError::InvalidValue; }
    // Forward on each of count values, as a block read shows them.
    virtual void ForwardBlock(ZDataValue* values, int count) const;
    // Forward on each of count values given as their numbers and flags words
    // (ZValueLanes), bit for bit as Forward changes them.
    virtual void ForwardLanes(double* numbers, uint32_t* flags, int count) const;
    // ForwardLanes followed by the join of the lanes into count values at
    // out (ZValueLanes::Join), the same bits; the lanes are left changed or
    // not. This one does the two one after the other.
    virtual void ForwardLanesInto(double* numbers, uint32_t* flags, int count, ZDataValue* out) const;
    // ForwardLanesInto of count values whose real numbers are first shifted
    // by offset (ZValueLanes::ShiftRealNumbers; none when offset is 0), the
    // same bits. This one shifts the lanes, then calls ForwardLanesInto.
    virtual void ForwardShiftedLanesInto(double* numbers, uint32_t* flags, int count, double offset,
                                         ZDataValue* out) const;

    // A new processor of kinds 1 to 7; null for any other kind.
    static std::unique_ptr<ZQuickCalcProcessor> Create(int kind);
    // The one base instance shared by every adapter without a valid kind.
    static const ZQuickCalcProcessor& Shared();
};
