#pragma once

#include "DataStore/Values/ZUnitType.h"

#include <cstdint>

class ZDataValue;

// Converts sample values from a source unit into a target unit of the same
// unit group, with the scales and offsets of the unit table. Held by value.
class ZUnitConversion
{
public:
    enum Result
    {
        Ready = 0,
        UnitUnset = 1,
        NotConvertible = 2,
    };

    ZUnitConversion() = default;

    // Each answers Recompute's result, or Ready when the unit did not change.
    // An unset (-1) other unit takes the same code.
    int SetSourceUnit(ZData::UnitType code);
    int SetTargetUnit(ZData::UnitType code);
    // Ready when the units are equal or convert; UnitUnset or NotConvertible
    // leave the converter passing values through unchanged. Units that the
    // unit table lacks do not convert.
    int Recompute();

    ZData::UnitType GetSourceUnit() const { return m_sourceUnit; }
    ZData::UnitType GetTargetUnit() const { return m_targetUnit; }
    bool IsConverting() const { return m_mode == 1; }

    // Source to target, and back; empty and imaginary values stay untouched.
    void Convert(ZDataValue& value) const;
    void ConvertBack(ZDataValue& value) const;
    double Convert(double value) const;
    double ConvertBack(double value) const;
    // Converts a block in place, as Convert does each value.
    void ConvertBlock(ZDataValue* values, int count) const;
    // ConvertBlock on values given as their numbers and flags words: the
    // numbers change as Convert changes the values, bit for bit; the flags
    // words stay as they are.
    void ConvertLanes(double* numbers, const uint32_t* flags, int count) const;
    // ConvertLanes, then the numbers of real values shifted by offset (one
    // rounded addition; none when offset is 0), then the lanes joined into
    // count values at out (RecordLanes::Join): the same bits, in one pass
    // where the processor allows. The lanes are left changed or not.
    void ConvertLanesInto(double* numbers, const uint32_t* flags, int count, double offset,
                          ZDataValue* out) const;
    // Converting changes values: the units differ and convert.
    bool Applies() const { return m_mode == 1 && m_sourceUnit != m_targetUnit; }

private:
    // Sets one end of the conversion.
    int SetUnit(ZData::UnitType code, ZData::UnitType& unit, ZData::UnitType& other);

    int m_mode = 0;
    ZData::UnitType m_sourceUnit = -1;
    ZData::UnitType m_targetUnit = -1;
    double m_sourceScale = 1.0;
    double m_sourceOffset = 0.0;
    double m_targetScale = 1.0;
    double m_targetOffset = 0.0;
    // 1 / m_sourceScale where multiplying by it gives the division's bits
    // (the scale a power of two), 0 where the division must stay.
    double m_sourceFactor = 0.0;
};
