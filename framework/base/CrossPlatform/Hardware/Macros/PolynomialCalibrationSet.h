#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <vector>

class NorvaMeasurementMacro;
class QDomElement;

// One polynomial correction: c0 first, in the reference quantity's
// independent unit, yielding a correction in the dependent unit.
struct PolynomialCalibration
{
    QString name;
    QDateTime created;
    int independentUnit = -1;
    int dependentUnit = -1;
    std::vector<double> coefficients;
};

// The polynomial corrections of a measurement against a reference measurement
// of the same sensor. Ids 0 to 3 are the four slots of the sensor's own
// memory; the user's corrections take ids from 4 up (new ones from 10). The
// one in force, a polynomial in the reference value, is subtracted from every
// value the macro computes. Owned by the macro. Poll thread.
class PolynomialCalibrationSet
{
public:
    static constexpr int kMaxCoefficients = 8;
    static constexpr int kSensorSlotCount = 4;
    static constexpr int kFirstNewId = 10;

    // x in the from unit is factor × x + offset in the to unit; false when
    // the two units cannot be converted.
    using UnitConversion = std::function<bool(int fromUnit, int toUnit, double& factor, double& offset)>;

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

    // ---- The corrections ----
    static bool IsSensorSlot(int id) { return id >= 0 && id < kSensorSlotCount; }
    // Stores a user's correction: under the requested id when it is a user id
    // (above the sensor slots) that no correction has, otherwise under the
    // next free id counting from 10. The id, or 0 when the correction has more
    // coefficients than can be applied and saved.
    int Insert(const PolynomialCalibration& calibration, int requestedId);
    // Stores the correction under the id, replacing any there was.
    void Put(int id, const PolynomialCalibration& calibration);
    // False when no correction has the id. Removing the correction in force
    // leaves none in force.
    bool Remove(int id);
    // Null when no correction has the id.
    const PolynomialCalibration* Find(int id) const;
    PolynomialCalibration* Find(int id);
    const std::map<int, PolynomialCalibration>& GetCalibrations() const { return m_calibrations; }

    // The correction in force, and its id. A correction that cannot be put in
    // force (no such id, more than eight coefficients, no reference measurement
    // yet, units that do not convert) leaves the one in force, and the active
    // id, as they were.
    int GetActiveId() const { return m_activeId; }
    bool Activate(int id, const UnitConversion& convert);

    // Puts coefficients in force directly: c0 first, at most kMaxCoefficients.
    // The reference value r enters the polynomial as (r - independentOffset) /
    // independentFactor, which converts it into the correction's independent
    // unit; dependentFactor converts this measurement's value into the
    // dependent unit. False, leaving no correction, for a factor that is 0 or
    // not finite.
    bool SetCorrection(const std::vector<double>& coefficients, double independentFactor,
                       double dependentFactor, double independentOffset = 0.0);
    void ClearCorrection() { m_coefficientCount = 0; }
    int GetCoefficientCount() const { return m_coefficientCount; }

    // The value with the correction in force subtracted (in the correction's
    // dependent unit, then converted back); the value itself without one.
    double Apply(double value, double reference) const;

    // ---- The saved form, in the measurement's "Measurement" element ----
    // Reads every "PolynomialCal" child (user ids only: the sensor slots come
    // from the sensor), then "ActivePolynomialCalID" and "UseRawValues".
    void Load(const QDomElement& element, const UnitConversion& convert);
    // Writes a "PolynomialCal" child for every user correction, ascending,
    // then the active id and the use-raw-values flag.
    void Save(QDomElement element) const;

    // A coefficient as the saved form writes it: 12 significant digits, the
    // shorter of fixed and exponent notation.
    static QString CoefficientText(double coefficient);

private:
    NorvaMeasurementMacro* m_ownerMacro;
    int m_referenceMeasurementId;
    NorvaMeasurementMacro* m_referenceMacro = nullptr;
    bool m_useRawValues = false;
    std::map<int, PolynomialCalibration> m_calibrations;
    int m_nextId = kFirstNewId;
    int m_activeId = 0;
    int m_coefficientCount = 0;
    std::array<double, kMaxCoefficients> m_coefficients{};
    double m_independentFactor = 1.0;
    double m_independentOffset = 0.0;
    double m_dependentFactor = 1.0;
};
