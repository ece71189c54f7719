#pragma once

#include "Foundation/Threads/ZThreadCompletionArgs.h"

// The number of residual evaluations of a finished fit.
class ZCurveFitUpdateCallbackArgs : public ZThreadCompletionArgs
{
public:
    explicit ZCurveFitUpdateCallbackArgs(int count = 0) : evaluations(count) {}
    int evaluations;
};
