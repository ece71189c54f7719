#pragma once

#include "Analysis/IDataCurveFitFunction.h"

// The fit model y = sum over k < T of p[k] x^k. A two-term polynomial with
// the weighted flag is the weighted straight line.
class PolynomialFunc : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::POLYNOMIAL; }
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override;
    int GetParameterCount() const override { return m_terms; }
    void SetTermCount(int count) override { m_terms = count < 0 ? 0 : count; }
    int GetTermCount() const override { return m_terms; }
    void SetWeighted(bool weighted) override { m_weighted = weighted; }
    bool IsWeighted() const override { return m_weighted; }

private:
    int m_terms = 0;
    bool m_weighted = false;
};
