#pragma once

#include "Foundation/ZEventArgs.h"

#include <cstdint>

namespace Zuzer {

class ICalibration;

// A measurement's polynomial calibration was edited. The two values depend on
// the kind of change (a new and a previous value or index).
class PolynomialCalibrationChangedEventArgs : public ZEventArgs
{
public:
    enum ChangeKind
    {
        PointSetReplaced = 0,
        OrderChanged = 1,
        PointTextChanged = 2,
        PointSelected = 3,
        PointAddedOrRemoved = 5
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
