#pragma once

#include "Hardware/Macros/INorvaMacroEquation.h"

#include <memory>
#include <vector>

class NorvaMacroOperation;
class NorvaMacroOpInput;
struct EquationParserNode;

// The equation of a measurement macro: the datasheet's text parsed into a
// tree of operations over the pairs of other measurements of the sensor
// ("[1]+[2]", "smooth(5,[3])", "dewpoint([1],[2])"), evaluated once per step
// of the macro. Owned by its macro; poll thread.
class NorvaMacroCalc : public INorvaMacroEquation
{
public:
    NorvaMacroCalc();
    ~NorvaMacroCalc() override;
    NorvaMacroCalc(const NorvaMacroCalc&) = delete;
    NorvaMacroCalc& operator=(const NorvaMacroCalc&) = delete;

    // Parses the text and builds the operations; false, with a log line, when
    // the text does not parse or names an operation that does not exist.
    bool BuildFromEquation(const QString& text);

    QString GetText() const override { return m_text; }
    bool ResolveInputs(const std::function<NorvaMeasurementMacro*(int)>& lookup) override;
    void Reset() override;
    bool Evaluate(double& x, double& y, const MacroDecodeContext& context) override;
    bool HasUniformTiming() const override;
    bool IsOnSampleGrid() const override;

    const NorvaMacroOperation* GetRoot() const { return m_root.get(); }

private:
    // The operation for one parse node with its children built below it.
    std::unique_ptr<NorvaMacroOperation> BuildCalculation(const EquationParserNode& node);
    std::unique_ptr<NorvaMacroOperation> CreateOperation(const EquationParserNode& node);

    QString m_text;
    std::unique_ptr<NorvaMacroOperation> m_root;
    std::vector<NorvaMacroOpInput*> m_inputs;
};
