#pragma once

#include <QString>

#include <functional>

class NorvaMeasurementMacro;
struct MacroDecodeContext;

// An equation that a macro computes its pair from: an expression over the
// pairs of other measurements of the same sensor, named by their ids in
// square brackets ("[3]"). The equation engine implements it; the macro owns
// it. Poll thread.
class INorvaMacroEquation
{
public:
    virtual ~INorvaMacroEquation() = default;

    virtual QString GetText() const = 0;
    // Binds every bracketed id to the macro lookup gives for it (null for an
    // id the sensor lacks); false when one is missing, and the equation then
    // yields nothing.
    virtual bool ResolveInputs(const std::function<NorvaMeasurementMacro*(int)>& lookup) = 0;
    // Clears the state of the running operations for a new run.
    virtual void Reset() = 0;
    // x holds the current time on entry; on true, x and y hold the pair.
    virtual bool Evaluate(double& x, double& y, const MacroDecodeContext& context) = 0;
    virtual bool HasUniformTiming() const = 0;
    virtual bool IsOnSampleGrid() const = 0;
};
