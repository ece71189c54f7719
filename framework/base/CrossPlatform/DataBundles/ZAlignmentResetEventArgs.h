#pragma once

#include "Foundation/Events/ZEventArgs.h"

// A bundle reset the alignment of its inputs; carries the sample period (in
// seconds) of the input that now sets the pace.
class ZAlignmentResetEventArgs : public ZEventArgs
{
public:
    explicit ZAlignmentResetEventArgs(double samplePeriod) : m_samplePeriod(samplePeriod) {}
    double GetSamplePeriod() const { return m_samplePeriod; }

private:
    double m_samplePeriod;
};
