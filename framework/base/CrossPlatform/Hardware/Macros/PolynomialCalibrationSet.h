#pragma once

#include <array>
#include <vector>

class NorvaMeasurementMacro;

// The polynomial corrections of a measurement against a reference measurement
// of the same sensor: the correction in force, a polynomial in the reference
// value, is subtracted from every value the macro computes. This holds what
// the macro's step needs: the reference measurement and its macro, the
// coefficients in force and the unit factors that bring both values into the
// correction's units. Owned by the macro. Poll thread.
class PolynomialCalibrationSet
{
public:
    static constexpr int kMaxCoefficients = 8;

    PolynomialCalibrationSet(NorvaMeasurementMacro* ownerMacro, int referenceMeasurementId);
    PolynomialCalibrationSet(const PolynomialCalibrationSet&) = delete;
    PolynomialCalibrationSet& operator=(const PolynomialCalibrationSet&) = delete;

    NorvaMeasurementMacro* GetOwnerMacro() const { return m_ownerMacro; }
    int GetReferenceMeasurementId() const { return m_referenceMeasurementId; }
    // Bound when the sensor orders its macros; null until then, and the
    // correction is not applied.
    NorvaMeasurementMacro* GetReferenceMacro() const { return m_referenceMacro; }
    void SetReferenceMacro(NorvaMeasurementMacro* macro) { m_referenceMacro = macro; }

    // While set, values pass uncorrected.
    bool GetUseRawValues() const { return m_useRawValues; }
    void SetUseRawValues(bool useRaw) { m_useRawValues = useRaw; }

    // Puts a correction in force: c0 first, at most kMaxCoefficients taken.
    // independentFactor converts the reference value into the correction's
    // independent unit, dependentFactor this measurement's value into its
    // dependent unit; a factor that is 0 or not finite leaves no correction.
    void SetCorrection(const std::vector<double>& coefficients, double independentFactor,
                       double dependentFactor);
    void ClearCorrection() { m_coefficientCount = 0; }
    int GetCoefficientCount() const { return m_coefficientCount; }

    // The value with the correction in force subtracted (in the correction's
    // dependent unit, then converted back); the value itself without one.
    double Apply(double value, double reference) const;

private:
    NorvaMeasurementMacro* m_ownerMacro;
    int m_referenceMeasurementId;
    NorvaMeasurementMacro* m_referenceMacro = nullptr;
    bool m_useRawValues = false;
    int m_coefficientCount = 0;
    std::array<double, kMaxCoefficients> m_coefficients{};
    double m_independentFactor = 1.0;
    double m_dependentFactor = 1.0;
};
