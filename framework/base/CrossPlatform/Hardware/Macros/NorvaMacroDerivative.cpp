/*
 * Feeds input 0's pairs to a sliding-window engine and reports the derivative points it returns,
 * at the engine's own times. ResetMacro sets algorithm and span from the settings and the sensor's
 * rate; CalcProc then steps one record, and ProcessBlock does the same step over a whole block.
 * Both work on the one m_engine, so the step's logic stands twice and must stay equal.
 */
#include "Hardware/Macros/NorvaMacroDerivative.h"

#include "Foundation/Numerics/NumericUtilities.h"
#include "Foundation/Numerics/ZDerivativeSettings.h"
#include "Hardware/INorvaSensorHost.h"
#include "Hardware/Macros/INorvaMacroOwner.h"
#include "HardwareInterfaces/ISensor.h"

#include <QDebug>

#include <cmath>
#include <limits>

namespace {

// The engine's algorithm for the user's setting: 1 Savitzky-Golay, 2 Rizeriz,
// 3 the legacy one, 4 the calculator's; anything else averaging.
int EngineAlgorithm(int setting)
{
    switch (setting) {
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 0;
    case 4:
        return 4;
    default:
        return 1;
    }
}

// The span chosen for a sample rate: wider windows for faster sampling.
int AutomaticSpan(double rate)
{
    // The rate comes from 1 / period, so rounding can move it slightly off a limit. A rate of 250
    // takes span 11, 249 takes 9 and 50 takes 5.
    const double tolerance = std::ldexp(1.0, -52);
    if (CompareDoubles(rate, 500.0, tolerance) >= 0)
        return 13;
    if (CompareDoubles(rate, 250.0, tolerance) >= 0)
        return 11;
    if (CompareDoubles(rate, 100.0, tolerance) >= 0)
        return 9;
    return 5;
}

} // namespace

NorvaMacroDerivative::NorvaMacroDerivative(bool acceleration) : NorvaMeasurementMacro(1)
{
    // ApplySettings later replaces span and algorithm, but the adaptive flag and the mode are set
    // only here.
    m_engine.SetSpan(3);
    m_engine.SetAlgorithm(0);
    m_engine.SetAdaptive(true);
    if (acceleration)
        m_engine.SetMode(2);
}

void NorvaMacroDerivative::ResetMacro()
{
    INorvaSensorHost* host = GetOwner() ? GetOwner()->GetSensorHost() : nullptr;
    if (IDerivativeSettings* settings = host ? host->GetDerivativeSettings() : nullptr) {
        ApplySettings(*settings);
        return;
    }
    ApplySettings(ZDerivativeSettings());
}

void NorvaMacroDerivative::ApplySettings(const IDerivativeSettings& settings)
{
    // 50 applies when there is no sensor or its period is zero, negative or not finite. A period
    // of 0.01 gives 100 and, with adaptive settings, span 9.
    double rate = 50.0;
    const Zuzer::ISensor* sensor = GetOwner() ? GetOwner()->GetSensor() : nullptr;
    const double period = sensor ? sensor->GetSamplePeriod(true) : 0.0;
    if (period > 0.0 && std::isfinite(period))
        rate = 1.0 / period;
    const int span = settings.IsAdaptive() ? AutomaticSpan(rate) : settings.GetSpan();
    const int algorithm = EngineAlgorithm(settings.GetAlgorithm());
    // The algorithm first, so the span is held to that algorithm's limits.
    m_engine.SetAlgorithm(algorithm);
    m_engine.SetSpan(span);
    qDebug().noquote() << QStringLiteral("Derivative %1, span=%2, sampleRate=%3")
                              .arg(DerivativeAlgorithmName(algorithm))
                              .arg(span)
                              .arg(rate);
}

void NorvaMacroDerivative::CalcProc(MacroDecodeContext&)
{
    // An unbound macro has no Input(0) to ask, so an empty list counts as no value.
    const bool inputHasValue = GetInputs().empty() ? false : Input(0).HasValue();
    m_hasValue = inputHasValue || m_draining;
    if (!m_hasValue)
        return;
    DerivativePoint out;
    // The engine's answer decides: a step with an input value can still end without one, and m_x
    // and m_y then keep their former pair.
    if (inputHasValue)
        m_hasValue = m_engine.Compute({Input(0).GetX(), Input(0).GetY()}, out);
    else
        m_hasValue = m_engine.Finish(out);
    if (m_hasValue) {
        m_x = out.x;
        m_y = out.y;
    }
}

bool NorvaMacroDerivative::IsOnSampleGrid() const
{
    // An odd window reports its middle sample's time.
    const double whole = std::trunc(GetParameter(0));
    // Only an odd whole part passes: 7.9 counts as 7 and does, 8 does not.
    return std::isfinite(whole) && std::fmod(whole, 2.0) != 0.0 &&
           AllInputsAnswer(&NorvaMeasurementMacro::IsOnSampleGrid);
}

void NorvaMacroDerivative::ProcessBlock(MacroDecodeContext& context, int offset)
{
    if (GetEquation() || GetTimerTest()) {
        NorvaMeasurementMacro::ProcessBlock(context, offset);
        return;
    }
    ZDerivativeEngine& engine = m_engine;
    const bool draining = m_draining;
    const bool plain = InputColumnBlock(
        context, [&engine, draining](bool inputHasValue, double inputX, double inputY, double& x, double& y) {
            if (!inputHasValue && !draining)
                return false;
            DerivativePoint out;
            const bool computed = inputHasValue ? engine.Compute({inputX, inputY}, out) : engine.Finish(out);
            if (computed) {
                x = out.x;
                y = out.y;
            }
            return computed;
        });
    // When the column path declines, the block runs through CalcProc; naming the class keeps that
    // call from being virtual.
    if (!plain)
        RunBlock(context, offset, [this, &context] { NorvaMacroDerivative::CalcProc(context); });
}
