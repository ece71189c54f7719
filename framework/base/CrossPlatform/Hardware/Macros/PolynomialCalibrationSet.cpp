#include "Hardware/Macros/PolynomialCalibrationSet.h"

#include "Foundation/Xml/ZXmlHelpers.h"
#include "Hardware/Macros/INorvaMacroOwner.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"

#include <QDebug>
#include <QDomElement>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kCalibrationTag = QStringLiteral("PolynomialCal");

bool IsUsableFactor(double factor)
{
    return std::isfinite(factor) && factor != 0.0;
}

int MeasurementIdOf(const NorvaMeasurementMacro* macro)
{
    return macro && macro->GetOwner() ? macro->GetOwner()->GetID() : -1;
}

} // namespace

PolynomialCalibrationSet::PolynomialCalibrationSet(NorvaMeasurementMacro* ownerMacro,
                                                   int referenceMeasurementId)
    : m_ownerMacro(ownerMacro), m_referenceMeasurementId(referenceMeasurementId)
{
}

int PolynomialCalibrationSet::Insert(const PolynomialCalibration& calibration, int requestedId)
{
    if (calibration.coefficients.size() > size_t(kMaxCoefficients)) {
        qDebug("A polynomial calibration of %d coefficients cannot be applied; at most %d",
               int(calibration.coefficients.size()), kMaxCoefficients);
        return 0;
    }
    // The sensor slots are filled from the sensor only: a user's correction
    // never takes their ids, which are neither saved nor restored.
    int id = requestedId;
    if (id < kSensorSlotCount || m_calibrations.count(id)) {
        while (m_calibrations.count(m_nextId)) {
            if (m_nextId == std::numeric_limits<int>::max())
                return 0;
            ++m_nextId;
        }
        id = m_nextId;
    }
    m_calibrations[id] = calibration;
    return id;
}

void PolynomialCalibrationSet::Put(int id, const PolynomialCalibration& calibration)
{
    m_calibrations[id] = calibration;
}

bool PolynomialCalibrationSet::Remove(int id)
{
    if (m_calibrations.erase(id) == 0)
        return false;
    // A correction that no longer exists is no longer in force.
    if (id == m_activeId) {
        m_activeId = 0;
        m_coefficientCount = 0;
    }
    return true;
}

const PolynomialCalibration* PolynomialCalibrationSet::Find(int id) const
{
    const auto found = m_calibrations.find(id);
    return found == m_calibrations.end() ? nullptr : &found->second;
}

PolynomialCalibration* PolynomialCalibrationSet::Find(int id)
{
    const auto found = m_calibrations.find(id);
    return found == m_calibrations.end() ? nullptr : &found->second;
}

bool PolynomialCalibrationSet::Activate(int id, const UnitConversion& convert)
{
    const PolynomialCalibration* calibration = Find(id);
    if (!calibration)
        return false;
    if (calibration->coefficients.size() > size_t(kMaxCoefficients)) {
        qDebug("Polynomial calibration %d has %d coefficients; at most %d can be applied", id,
               int(calibration->coefficients.size()), kMaxCoefficients);
        return false;
    }
    const INorvaMacroOwner* owner = m_ownerMacro ? m_ownerMacro->GetOwner() : nullptr;
    const INorvaMacroOwner* reference = m_referenceMacro ? m_referenceMacro->GetOwner() : nullptr;
    if (!owner || !reference || !convert)
        return false;
    // The reference value goes into the correction's independent unit, the
    // measurement's value into its dependent unit. Both conversions may carry
    // an offset (degrees Celsius to Fahrenheit): the reference value is a
    // quantity and needs it; the correction is a difference, which only the
    // factor scales on its way back.
    double independentFactor = 1.0;
    double independentOffset = 0.0;
    double dependentFactor = 1.0;
    double dependentOffset = 0.0;
    if (!convert(calibration->independentUnit, reference->GetUnitType(), independentFactor,
                 independentOffset) ||
        !convert(calibration->dependentUnit, owner->GetUnitType(), dependentFactor, dependentOffset)) {
        qDebug("Polynomial calibration %d of measurement %d: its units do not convert", id,
               MeasurementIdOf(m_ownerMacro));
        return false;
    }
    if (!IsUsableFactor(independentFactor) || !IsUsableFactor(dependentFactor) ||
        !std::isfinite(independentOffset))
        return false;
    m_activeId = id;
    return SetCorrection(calibration->coefficients, independentFactor, dependentFactor, independentOffset);
}

bool PolynomialCalibrationSet::SetCorrection(const std::vector<double>& coefficients,
                                             double independentFactor, double dependentFactor,
                                             double independentOffset)
{
    if (!IsUsableFactor(independentFactor) || !IsUsableFactor(dependentFactor) ||
        !std::isfinite(independentOffset)) {
        m_coefficientCount = 0;
        return false;
    }
    m_coefficientCount = int(std::min<size_t>(coefficients.size(), kMaxCoefficients));
    std::copy_n(coefficients.begin(), m_coefficientCount, m_coefficients.begin());
    m_independentFactor = independentFactor;
    m_independentOffset = independentOffset;
    m_dependentFactor = dependentFactor;
    return true;
}

double PolynomialCalibrationSet::Apply(double value, double reference) const
{
    if (m_useRawValues || m_coefficientCount <= 0)
        return value;
    // Horner's scheme from the highest coefficient down.
    const double x = (reference - m_independentOffset) / m_independentFactor;
    double polynomial = 0.0;
    for (int i = m_coefficientCount - 1; i >= 0; --i)
        polynomial = polynomial * x + m_coefficients[size_t(i)];
    return (value / m_dependentFactor - polynomial) * m_dependentFactor;
}

void PolynomialCalibrationSet::Load(const QDomElement& element, const UnitConversion& convert)
{
    for (QDomElement child = element.firstChildElement(kCalibrationTag); !child.isNull();
         child = child.nextSiblingElement(kCalibrationTag)) {
        qint32 id = 0;
        ReadIntAttribute(child, QStringLiteral("ID"), id);
        if (id < kSensorSlotCount) {
            qDebug("A saved polynomial calibration with id %d is ignored: ids up to %d are the sensor's", id,
                   kSensorSlotCount - 1);
            continue;
        }
        PolynomialCalibration calibration;
        calibration.name = child.attribute(QStringLiteral("Name"));
        calibration.created =
            QDateTime::fromString(child.attribute(QStringLiteral("DateTime")), Qt::ISODateWithMs);
        qint32 unit = -1;
        if (ReadIntAttribute(child, QStringLiteral("DepUnits"), unit))
            calibration.dependentUnit = unit;
        else
            calibration.dependentUnit = 0;
        unit = -1;
        if (ReadIntAttribute(child, QStringLiteral("IndUnits"), unit))
            calibration.independentUnit = unit;
        else
            calibration.independentUnit = 0;
        const QStringList items =
            child.attribute(QStringLiteral("Coefficients")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& item : items) {
            double coefficient = 0.0;
            if (!StoredTextToDouble(item.trimmed(), coefficient) || !std::isfinite(coefficient))
                coefficient = 0.0;
            calibration.coefficients.push_back(coefficient);
        }
        if (calibration.coefficients.size() > size_t(kMaxCoefficients)) {
            qDebug("Saved polynomial calibration %d has %d coefficients; at most %d: it is ignored", id,
                   int(calibration.coefficients.size()), kMaxCoefficients);
            continue;
        }
        Put(id, calibration);
    }
    qint32 active = 0;
    if (ReadIntAttribute(element, QStringLiteral("ActivePolynomialCalID"), active))
        Activate(active, convert);
    bool useRaw = false;
    if (ReadBoolAttribute(element, QStringLiteral("UseRawValues"), useRaw))
        m_useRawValues = useRaw;
}

void PolynomialCalibrationSet::Save(QDomElement element) const
{
    for (const auto& entry : m_calibrations) {
        if (entry.first < kSensorSlotCount)
            continue;
        const PolynomialCalibration& calibration = entry.second;
        QDomElement child = CreateChildElement(element, kCalibrationTag);
        WriteIntAttribute(child, QStringLiteral("ID"), entry.first);
        child.setAttribute(QStringLiteral("Name"), calibration.name);
        child.setAttribute(QStringLiteral("DateTime"), calibration.created.toString(Qt::ISODateWithMs));
        WriteIntAttribute(child, QStringLiteral("DepUnits"), calibration.dependentUnit);
        WriteIntAttribute(child, QStringLiteral("IndUnits"), calibration.independentUnit);
        QStringList coefficients;
        const size_t count = std::min<size_t>(calibration.coefficients.size(), kMaxCoefficients);
        for (size_t i = 0; i < count; ++i)
            coefficients << CoefficientText(calibration.coefficients[i]);
        child.setAttribute(QStringLiteral("Coefficients"), coefficients.join(QLatin1Char(',')));
    }
    WriteIntAttribute(element, QStringLiteral("ActivePolynomialCalID"), m_activeId);
    WriteBoolAttribute(element, QStringLiteral("UseRawValues"), m_useRawValues);
}

QString PolynomialCalibrationSet::CoefficientText(double coefficient)
{
    // QString::number is not localised: always "." and "e".
    return QString::number(coefficient, 'g', 12);
}
