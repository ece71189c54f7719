#pragma once

#include "Hardware/Macros/PolynomialCalibrationSet.h"

#include <QByteArray>

#include <array>
#include <optional>

// The 488-byte user-calibration block a sensor keeps in its own memory: the
// magic 0x74C5 and the length, four polynomial sensorSlots of 112 bytes (units,
// coefficient count 1 to 8, coefficients, creation time, a 16-unit name) and
// the points of a two-point calibration in the last 32 bytes. Little-endian
// throughout. Pure functions over byte buffers.
class PolynomialCalibrationBlock
{
public:
    PolynomialCalibrationBlock() = delete;

    static constexpr int kSize = 488;
    static constexpr quint16 kMagic = 0x74C5;
    static constexpr int kSlotOffset = 8;
    static constexpr int kSlotSize = 112;
    static constexpr int kPointsOffset = 456;
    static constexpr int kNameUnits = 16;

    // A slot as the block holds it: empty (count 0 or above 8) or a correction.
    using Slots =
        std::array<std::optional<PolynomialCalibration>, PolynomialCalibrationSet::kSensorSlotCount>;
    // x1, y1, x2, y2.
    using Points = std::array<double, 4>;

    // The block of the four sensorSlots (a slot whose correction has no or more than
    // eight coefficients stays zero) and the points (zero when none).
    static QByteArray Encode(const Slots& sensorSlots, const std::optional<Points>& points);
    // The sensorSlots and points of a block; false, with nothing read, for a block
    // shorter than kSize or of another magic. A slot whose count is 0 or above
    // 8, or with a coefficient that is no finite number, comes back empty.
    static bool Decode(const QByteArray& block, Slots& sensorSlots, Points& points);
};
