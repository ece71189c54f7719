#pragma once

#include "DataStore/Values/ZDataCodes.h"

class ZDataInput;
class ZDataValue;

// The ranges an input reports of its column: its source's display range, the
// fixed range of its run where every adapter keeps it, and its measurement's
// value range, each in the input's unit.
class ZInputRanges
{
public:
    // Serves the input it is made for; the input owns it.
    explicit ZInputRanges(const ZDataInput& input);
    ZInputRanges(const ZInputRanges&) = delete;
    ZInputRanges& operator=(const ZInputRanges&) = delete;

    // The source's display range through the chain's transforms;
    // NoDataConnection without a source.
    ZData::DataError GetSourceRange(ZDataValue& minimum, ZDataValue& maximum) const;
    // The measurement's value range in the input's unit; for a source that
    // is not a measurement its last value twice; NoDataConnection without a
    // source.
    ZData::DataError GetMeasurementRange(ZDataValue& minimum, ZDataValue& maximum) const;
    // Whether the data set's fixed range reaches the input: the input is not
    // frozen, the data set has one and every adapter above keeps the
    // source's range.
    bool UsesSourceRange() const;
    // That range in the input's unit; 0 when it is not used.
    double GetSourceRangeValue() const;

private:
    const ZDataInput& m_input;
};
