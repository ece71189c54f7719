#pragma once

#include "DataStore/Values/ZDataValue.h"

#include <cstdint>

// A tile of sample values split into two lanes, their numbers and their flags
// words, so that a change of every value is a loop over plain arrays the
// compiler can run wide. Split and Join convert any count of values between
// the packed records and such lanes; a tile holds up to Capacity values.
// Not shared between threads.
class ZValueLanes
{
public:
    static constexpr int Capacity = 1024;

    ZValueLanes() = default;
    ZValueLanes(const ZValueLanes&) = delete;
    ZValueLanes& operator=(const ZValueLanes&) = delete;

    // Takes count values (at most Capacity) into the lanes.
    void Load(const ZDataValue* values, int count);
    // Writes the lanes back as the values they were loaded from.
    void Store(ZDataValue* values) const;

    int GetCount() const { return m_count; }
    double* GetNumbers() { return m_numbers; }
    uint32_t* GetFlags() { return m_flags; }

    // The numbers and flags words of count values, bit for bit.
    static void Split(const ZDataValue* values, double* numbers, uint32_t* flags, int count);
    // The values of count numbers and flags words, bit for bit.
    static void Join(const double* numbers, const uint32_t* flags, ZDataValue* values, int count);
    // Adds offset to the numbers of count values in the real state; empty
    // and imaginary values keep theirs.
    static void ShiftRealNumbers(double* numbers, const uint32_t* flags, int count, double offset);
    // ShiftRealNumbers followed by Join in one pass, the same bits; the
    // lanes are left as they were. A shift of 0 is a plain Join (a -0 stays
    // -0).
    static void JoinShiftingReal(const double* numbers, const uint32_t* flags, ZDataValue* values, int count,
                                 double offset);

private:
    alignas(64) double m_numbers[Capacity];
    alignas(64) uint32_t m_flags[Capacity];
    int m_count = 0;
};
