#pragma once

#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

class NorvaMeasurementMacro;

// "[id]": the pair of another measurement's macro of the same sensor, as that
// macro left it in the current step. Unbound until the sensor orders its
// macros; a constant's macro carries no time.
class NorvaMacroOpInput : public NorvaMacroOperation
{
public:
    explicit NorvaMacroOpInput(int measurementId) : NorvaMacroOperation(0), m_measurementId(measurementId) {}
    bool Evaluate(const MacroDecodeContext& context) override;
    int GetMeasurementId() const { return m_measurementId; }
    const NorvaMeasurementMacro* GetMacro() const { return m_macro; }
    void Bind(const NorvaMeasurementMacro* macro);

private:
    const NorvaMeasurementMacro* m_macro = nullptr;
    int m_measurementId = 0;
};
