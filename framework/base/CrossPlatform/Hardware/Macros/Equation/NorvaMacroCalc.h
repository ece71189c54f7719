#pragma once

#include "Hardware/Macros/Equation/EquationProgram.h"
#include "Hardware/Macros/INorvaMacroEquation.h"

#include <QtGlobal>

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
    // Only a compiled equation runs a block at once.
    bool EvaluateBlock(qint64 records, double* x, double* y, char* hasValue) override;
    bool HasUniformTiming() const override;
    bool IsOnSampleGrid() const override;

    const NorvaMacroOperation* GetRoot() const { return m_root.get(); }

    // Whether the equation runs as a flat program rather than through its
    // operation tree: an equation of arithmetic alone (numbers, inputs, the
    // operators and sqrt) keeps no state between steps and is compiled once
    // its inputs are bound; other equations keep the tree.
    bool IsCompiled() const { return !m_program.IsEmpty(); }
    const EquationProgram& GetProgram() const { return m_program; }
    // Evaluate through the operation tree even when the equation is
    // compiled: the pair the program must reproduce.
    bool EvaluateTree(double& x, double& y, const MacroDecodeContext& context);

private:
    // The operation for one parse node with its children built below it.
    std::unique_ptr<NorvaMacroOperation> BuildCalculation(const EquationParserNode& node);
    std::unique_ptr<NorvaMacroOperation> CreateOperation(const EquationParserNode& node);

    QString m_text;
    std::unique_ptr<NorvaMacroOperation> m_root;
    std::vector<NorvaMacroOpInput*> m_inputs;
    EquationProgram m_program;
};
