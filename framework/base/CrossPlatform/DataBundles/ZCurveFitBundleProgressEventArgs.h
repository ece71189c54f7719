#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// A curve fit has run: the fit's status when the event is raised and the
// number of residual evaluations it took (0 for a line solved in closed form).
class ZCurveFitBundleProgressEventArgs : public ZEventArgs
{
public:
    ZCurveFitBundleProgressEventArgs(int status, int evaluations)
        : m_status(status), m_evaluations(evaluations)
    {
    }
    int GetStatus() const { return m_status; }
    int GetEvaluationCount() const { return m_evaluations; }

private:
    int m_status;
    int m_evaluations;
};

} // namespace ZData
