#pragma once

#include "Display/ICountDownSource.h"

// The count-down source of the program: the experiment control's current
// time and the threshold of the active settings' start condition. A value
// that is not a real number (an error state) reads as NaN.
class KNExperimentCountDownSource : public ICountDownSource
{
public:
    double GetCurrentTime() const override;
    double GetStartThreshold() const override;
};
