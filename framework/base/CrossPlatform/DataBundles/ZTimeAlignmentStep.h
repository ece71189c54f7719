#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"

#include <cstdint>

class ZBundleAlignment;
class ZDataBundle;
class ZInputAlignmentBuffer;

// The step of a bundle's alignment that makes rows by time: from the
// reference input's sample times (or the time input's), every other input's
// value at each time is looked up, or interpolated between its neighbours
// when the mode asks for it, within the alignment's step budget. GUI thread.
class ZTimeAlignmentStep
{
public:
    // Serves the alignment it is made for; the alignment owns it.
    explicit ZTimeAlignmentStep(ZBundleAlignment& alignment);
    ZTimeAlignmentStep(const ZTimeAlignmentStep&) = delete;
    ZTimeAlignmentStep& operator=(const ZTimeAlignmentStep&) = delete;

    void AlignDataByTime(bool noInterpolation, bool trim);
    ZData::DataError LookUpAtTime(ZInputAlignmentBuffer& samples, double time, uint32_t& index,
                                  ZDataValue& value);
    ZData::DataError InterpolateInputAtTime(ZDataValue& value, ZInputAlignmentBuffer& samples, double time);

private:
    ZBundleAlignment& m_alignment;
    ZDataBundle& m_bundle;
};
