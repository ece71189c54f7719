#pragma once

// The base of the transforms that keep no state between rows, or manage what
// they keep themselves (smoothing): every row is computed from its own point.

#include "Calculator/Transforms/ZCalcFunctionBaseTransform.h"

class ZCalcFunctionTransform : public ZCalcFunctionBaseTransform
{
public:
    using ZCalcFunctionBaseTransform::ZCalcFunctionBaseTransform;

    bool IsStateful() const override { return false; }
};
