#pragma once

#include "Analysis/IDataCurveFitFunction.h"

// The fit model y = p0 + sum over k < T of p[3k+1] sin(p[3k+2] x + p[3k+3]):
// an offset and T harmonics (3T + 1 parameters).
class SineFunc : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::SINE; }
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override;
    int GetParameterCount() const override { return 3 * m_terms + 1; }
    void SetTermCount(int count) override { m_terms = count < 0 ? 0 : count; }
    int GetTermCount() const override { return m_terms; }

private:
    int m_terms = 0;
};
