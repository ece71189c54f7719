#pragma once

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
    bool HasUniformTiming() const override;
    bool IsOnSampleGrid() const override;

    const NorvaMacroOperation* GetRoot() const { return m_root.get(); }

    // Whether the equation runs as a flat program rather than through its
    // operation tree (see Compile).
    bool IsCompiled() const { return !m_program.empty(); }

private:
    // One step of the flat program: a value pushed, or an operation on the
    // values on top of the stack.
    struct Instruction
    {
        enum Code : quint8
        {
            PushConstant,
            PushInput,
            Add,
            Subtract,
            Multiply,
            Divide,
            Power,
            Mod,
            SquareRoot
        };
        Code code = PushConstant;
        // A bound input carries its time unless it is a constant's.
        bool carriesTime = false;
        double constant = 0.0;
        const NorvaMeasurementMacro* input = nullptr;
    };

    // An equation of arithmetic alone (numbers, inputs, the operators and
    // sqrt) keeps no state between steps: it becomes a flat program over a
    // value stack, which computes the same pair as the tree (x from the last
    // time-carrying input in the text's order, a value only when every input
    // has one) without a virtual call a node. Other equations keep the tree.
    void Compile();
    bool Emit(const NorvaMacroOperation& node, int depth);
    bool RunProgram(double& x, double& y);

    // The operation for one parse node with its children built below it.
    std::unique_ptr<NorvaMacroOperation> BuildCalculation(const EquationParserNode& node);
    std::unique_ptr<NorvaMacroOperation> CreateOperation(const EquationParserNode& node);

    QString m_text;
    std::unique_ptr<NorvaMacroOperation> m_root;
    std::vector<NorvaMacroOpInput*> m_inputs;
    std::vector<Instruction> m_program;
    std::vector<double> m_stack;
};
