#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <cstdint>

namespace Zuzer {

class ICalibration;

// A measurement's polynomial calibrations changed. The two values by kind:
// added (the new id, the active id before), removed (the id twice), renamed
// (the id twice), made active (the id, the active id before), assigned to a
// sensor slot (the id, the slot).
class PolynomialCalibrationChangedEventArgs : public ZEventArgs
{
public:
    enum ChangeKind
    {
        Added = 0,
        Removed = 1,
        NameChanged = 2,
        MadeActive = 3,
        AssignedToSensorSlot = 5
    };

    PolynomialCalibrationChangedEventArgs(ICalibration* calibration, int32_t changeKind, int32_t first,
                                          int32_t second)
        : m_calibration(calibration), m_changeKind(changeKind), m_first(first), m_second(second)
    {
    }

    // Null when the measurement has no calibration.
    ICalibration* GetCalibration() const { return m_calibration; }
    int32_t GetChangeKind() const { return m_changeKind; }
    int32_t GetFirstValue() const { return m_first; }
    int32_t GetSecondValue() const { return m_second; }

private:
    ICalibration* m_calibration;
    int32_t m_changeKind;
    int32_t m_first;
    int32_t m_second;
};

} // namespace Zuzer
