#pragma once

#include "Foundation/Numerics/ZDerivativeEngine.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"

class IDerivativeSettings;

// The derivative of input 0 over a sliding window (velocity from position,
// acceleration from velocity). The window's algorithm and span follow the
// hardware manager's derivative settings at every reset; its values lag the
// input by half a window, and at the end of a run the values still held are
// drained out.
class NorvaMacroDerivative : public NorvaMeasurementMacro
{
public:
    // acceleration: a second derivative, whose engine needs more points before
    // it drains.
    explicit NorvaMacroDerivative(bool acceleration);

    // Takes the manager's settings, or the defaults without a manager.
    void ResetMacro() override;
    void CalcProc(MacroDecodeContext& context) override;
    // The block's steps without a virtual call a record.
    void ProcessBlock(MacroDecodeContext& context, int offset) override;
    bool IsOnSampleGrid() const override;

    // Sets the engine up from the settings for the sensor's sample rate.
    void ApplySettings(const IDerivativeSettings& settings);
    // While set, a step without an input value takes the engine's next
    // held-back value.
    void SetDraining(bool draining) { m_draining = draining; }
    const ZDerivativeEngine& GetEngine() const { return m_engine; }

private:
    ZDerivativeEngine m_engine;
    bool m_draining = false;
};
