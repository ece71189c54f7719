#pragma once

#include "Hardware/Macros/NorvaMeasurementMacro.h"

#include <array>
#include <cmath>

// A two-point calibration ("UserCal", or "FactoryCal" with its factory flag):
// maps input 0 along the line through (p0, p1) and (p2, p3). In
// previous-sample mode (sensors that report a value one sample late) each
// value is stamped with the time of the step after it. Points that share
// their raw value give no line, and no value.
class NorvaMacroSimpleCal : public NorvaMeasurementMacro
{
public:
    explicit NorvaMacroSimpleCal(bool factory);

    void ResetMacro() override;
    void CalcProc(MacroDecodeContext& context) override;
    // The block's steps without a virtual call a record.
    void ProcessBlock(MacroDecodeContext& context, int offset) override;

    bool IsFactory() const { return m_factory; }
    // The four "CalFlags" items in order; the calibration interface reads them.
    bool GetCalibrationFlag(int index) const;
    void SetCalibrationFlags(const std::array<bool, 4>& flags) { m_calibrationFlags = flags; }
    bool IsPreviousSampleMode() const { return m_previousSampleMode; }
    void SetPreviousSampleMode(bool on) { m_previousSampleMode = on; }

private:
    // Works the slope and intercept out of p0 to p3 when they changed; false
    // for points that give no line.
    bool UpdateLine();

    std::array<bool, 4> m_calibrationFlags{};
    bool m_previousSampleMode = false;
    double m_previousX = 0.0;
    double m_previousY = 0.0;
    bool m_hasPrevious = false;
    bool m_factory;
    // The points the slope and intercept were worked out from (none yet: NaN).
    std::array<double, 4> m_line{{std::nan(""), std::nan(""), std::nan(""), std::nan("")}};
    double m_slope = 0.0;
    double m_intercept = 0.0;
};
