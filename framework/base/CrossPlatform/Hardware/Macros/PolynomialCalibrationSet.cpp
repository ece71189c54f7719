#include "Hardware/Macros/PolynomialCalibrationSet.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsUsableFactor(double factor)
{
    return std::isfinite(factor) && factor != 0.0;
}

} // namespace

PolynomialCalibrationSet::PolynomialCalibrationSet(NorvaMeasurementMacro* ownerMacro,
                                                   int referenceMeasurementId)
    : m_ownerMacro(ownerMacro), m_referenceMeasurementId(referenceMeasurementId)
{
}

void PolynomialCalibrationSet::SetCorrection(const std::vector<double>& coefficients,
                                             double independentFactor, double dependentFactor)
{
    if (!IsUsableFactor(independentFactor) || !IsUsableFactor(dependentFactor)) {
        m_coefficientCount = 0;
        return;
    }
    m_coefficientCount = int(std::min<size_t>(coefficients.size(), kMaxCoefficients));
    std::copy_n(coefficients.begin(), m_coefficientCount, m_coefficients.begin());
    m_independentFactor = independentFactor;
    m_dependentFactor = dependentFactor;
}

double PolynomialCalibrationSet::Apply(double value, double reference) const
{
    if (m_useRawValues || m_coefficientCount <= 0)
        return value;
    // Horner's scheme from the highest coefficient down.
    const double x = reference / m_independentFactor;
    double polynomial = 0.0;
    for (int i = m_coefficientCount - 1; i >= 0; --i)
        polynomial = polynomial * x + m_coefficients[size_t(i)];
    return (value / m_dependentFactor - polynomial) * m_dependentFactor;
}
