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
    // The steps of records 0 .. records - 1 of the block being decoded at
    // once, from the columns its inputs keep for the block: x[k] holds record
    // k's time on entry; x[k], y[k] and hasValue[k] become what Evaluate would
    // leave for that record after the steps before it. False, with nothing
    // written and no state changed, when the equation steps record by record.
    virtual bool EvaluateBlock(qint64 /*records*/, double* /*x*/, double* /*y*/, char* /*hasValue*/)
    {
        return false;
    }
    virtual bool HasUniformTiming() const = 0;
    virtual bool IsOnSampleGrid() const = 0;
};
