#include "Hardware/Macros/PolynomialCalibrationBlock.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kUnitsOffset = 0;
constexpr int kCountOffset = 4;
constexpr int kCoefficientsOffset = 8;
constexpr int kCreatedOffset = 72;
constexpr int kNameOffset = 80;
constexpr int kNoUnit = 0xFFFF;

// Unit codes fit 16 bits; "no unit" (-1) travels as 0xFFFF.
quint16 UnitToField(int unit)
{
    return unit < 0 ? quint16(kNoUnit) : quint16(unit);
}

int UnitFromField(quint16 field)
{
    return field == kNoUnit ? -1 : int(field);
}

} // namespace

QByteArray PolynomialCalibrationBlock::Encode(const Slots& sensorSlots, const std::optional<Points>& points)
{
    QByteArray block(kSize, '\0');
    uchar* bytes = reinterpret_cast<uchar*>(block.data());
    qToLittleEndian<quint16>(kMagic, bytes);
    qToLittleEndian<quint16>(quint16(kSize), bytes + 2);
    for (size_t k = 0; k < sensorSlots.size(); ++k) {
        if (!sensorSlots[k])
            continue;
        const PolynomialCalibration& calibration = *sensorSlots[k];
        const size_t count = calibration.coefficients.size();
        if (count == 0 || count > size_t(PolynomialCalibrationSet::kMaxCoefficients))
            continue;
        uchar* slot = bytes + kSlotOffset + int(k) * kSlotSize;
        qToLittleEndian<quint16>(UnitToField(calibration.independentUnit), slot + kUnitsOffset);
        qToLittleEndian<quint16>(UnitToField(calibration.dependentUnit), slot + kUnitsOffset + 2);
        qToLittleEndian<quint16>(quint16(count), slot + kCountOffset);
        for (size_t i = 0; i < count; ++i)
            qToLittleEndian<double>(calibration.coefficients[i], slot + kCoefficientsOffset + 8 * int(i));
        const qint64 created = calibration.created.isValid() ? calibration.created.toMSecsSinceEpoch() : 0;
        qToLittleEndian<qint64>(created, slot + kCreatedOffset);
        const int units = std::min(int(calibration.name.size()), kNameUnits);
        for (int i = 0; i < units; ++i)
            qToLittleEndian<quint16>(calibration.name.at(i).unicode(), slot + kNameOffset + 2 * i);
    }
    if (points) {
        for (int i = 0; i < 4; ++i)
            qToLittleEndian<double>((*points)[size_t(i)], bytes + kPointsOffset + 8 * i);
    }
    return block;
}

bool PolynomialCalibrationBlock::Decode(const QByteArray& block, Slots& sensorSlots, Points& points)
{
    if (block.size() < kSize)
        return false;
    const uchar* bytes = reinterpret_cast<const uchar*>(block.constData());
    if (qFromLittleEndian<quint16>(bytes) != kMagic)
        return false;
    for (size_t k = 0; k < sensorSlots.size(); ++k) {
        sensorSlots[k].reset();
        const uchar* slot = bytes + kSlotOffset + int(k) * kSlotSize;
        const int count = qFromLittleEndian<quint16>(slot + kCountOffset);
        if (count < 1 || count > PolynomialCalibrationSet::kMaxCoefficients)
            continue;
        PolynomialCalibration calibration;
        calibration.independentUnit = UnitFromField(qFromLittleEndian<quint16>(slot + kUnitsOffset));
        calibration.dependentUnit = UnitFromField(qFromLittleEndian<quint16>(slot + kUnitsOffset + 2));
        for (int i = 0; i < count; ++i)
            calibration.coefficients.push_back(qFromLittleEndian<double>(slot + kCoefficientsOffset + 8 * i));
        // Garbage in the sensor's memory is no correction.
        if (!std::all_of(calibration.coefficients.begin(), calibration.coefficients.end(),
                         [](double c) { return std::isfinite(c); }))
            continue;
        calibration.created =
            QDateTime::fromMSecsSinceEpoch(qFromLittleEndian<qint64>(slot + kCreatedOffset), Qt::LocalTime);
        for (int i = 0; i < kNameUnits; ++i) {
            const quint16 unit = qFromLittleEndian<quint16>(slot + kNameOffset + 2 * i);
            if (unit == 0)
                break;
            calibration.name.append(QChar(unit));
        }
        sensorSlots[k] = std::move(calibration);
    }
    for (int i = 0; i < 4; ++i)
        points[size_t(i)] = qFromLittleEndian<double>(bytes + kPointsOffset + 8 * i);
    return true;
}
