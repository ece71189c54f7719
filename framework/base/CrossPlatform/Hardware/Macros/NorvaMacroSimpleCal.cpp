/*
 * Maps input values along a line whose slope and intercept are cached with the points they came
 * from. CalcProc handles one step and ProcessBlock a whole block, and UpdateLine refreshes the
 * cache for both. In previous-sample mode a block also goes step by step, as each value waits for
 * the next step.
 */
#include "Hardware/Macros/NorvaMacroSimpleCal.h"

#include "Hardware/Macros/MacroDecodeContext.h"

NorvaMacroSimpleCal::NorvaMacroSimpleCal(bool factory) : NorvaMeasurementMacro(1), m_factory(factory) {}

void NorvaMacroSimpleCal::ResetMacro()
{
    // Otherwise the first step of a new run would yield the last value of the old one.
    m_hasPrevious = false;
    NorvaMeasurementMacro::ResetMacro();
}

bool NorvaMacroSimpleCal::GetCalibrationFlag(int index) const
{
    return index >= 0 && index < int(m_calibrationFlags.size()) && m_calibrationFlags[size_t(index)];
}

void NorvaMacroSimpleCal::CalcProc(MacroDecodeContext& context)
{
    if (!NeedInputs(1))
        return;
    double x = Input(0).GetX();
    double v = Input(0).GetY();
    if (m_previousSampleMode && !context.rawPass) {
        // For inputs 5 then 6, the first step yields nothing and the second yields the calibrated
        // 5 at the second step's time.
        const bool hadPrevious = m_hasPrevious;
        const double previousY = m_previousY;
        m_previousX = x;
        m_previousY = v;
        m_hasPrevious = true;
        if (!hadPrevious) {
            m_hasValue = false;
            return;
        }
        x = context.currentTime;
        v = previousY;
    }
    if (!UpdateLine()) {
        m_hasValue = false;
        return;
    }
    m_y = v * m_slope + m_intercept;
    m_x = x;
}

bool NorvaMacroSimpleCal::UpdateLine()
{
    const double x1 = GetParameter(0);
    const double y1 = GetParameter(1);
    const double x2 = GetParameter(2);
    const double y2 = GetParameter(3);
    if (x2 == x1)
        return false;
    // The line is worked out again only when its points changed.
    if (x1 != m_line[0] || y1 != m_line[1] || x2 != m_line[2] || y2 != m_line[3]) {
        m_line = {x1, y1, x2, y2};
        m_slope = (y2 - y1) / (x2 - x1);
        // Averages the intercepts the two points give: (1, 3) and (3, 7) have slope 2 and
        // intercept (10 - 8) × 0.5 = 1.
        m_intercept = (y1 + y2 - (x1 + x2) * m_slope) * 0.5;
    }
    return true;
}

void NorvaMacroSimpleCal::ProcessBlock(MacroDecodeContext& context, int offset)
{
    if (GetEquation() || GetTimerTest()) {
        NorvaMeasurementMacro::ProcessBlock(context, offset);
        return;
    }
    if (m_previousSampleMode && !context.rawPass) {
        RunBlock(context, offset, [this, &context] { NorvaMacroSimpleCal::CalcProc(context); });
        return;
    }
    // The points stay as they are while a block is decoded.
    if (!UpdateLine()) {
        // CalcProc finds the same missing line and marks each step as having no value.
        RunBlock(context, offset, [this, &context] { NorvaMacroSimpleCal::CalcProc(context); });
        return;
    }
    const double slope = m_slope;
    const double intercept = m_intercept;
    MapInputBlock(context, [slope, intercept](double v) { return v * slope + intercept; });
}
