/*
 * Turns an equation's text into a tree of operations and evaluates it step by step or over a block
 * of records. The parser's nodes become operations through a name table, and each input is also
 * listed by raw pointer so that it can be bound to its measurement later. Building comes first,
 * then resolving the inputs, which also tries to compile the tree into a flat program; evaluation
 * uses that program when there is one and the tree otherwise. Both paths keep the latest value in
 * the root's y, so the tree must live on even when the program does the work.
 */
#include "Hardware/Macros/Equation/NorvaMacroCalc.h"

#include "Hardware/Macros/Equation/EquationParser.h"
#include "Hardware/Macros/Equation/NorvaMacroOpAdd.h"
#include "Hardware/Macros/Equation/NorvaMacroOpBPMAP.h"
#include "Hardware/Macros/Equation/NorvaMacroOpBPPeak.h"
#include "Hardware/Macros/Equation/NorvaMacroOpBPPulse.h"
#include "Hardware/Macros/Equation/NorvaMacroOpBloodPressure.h"
#include "Hardware/Macros/Equation/NorvaMacroOpCache.h"
#include "Hardware/Macros/Equation/NorvaMacroOpChgFilter.h"
#include "Hardware/Macros/Equation/NorvaMacroOpCombine.h"
#include "Hardware/Macros/Equation/NorvaMacroOpConst.h"
#include "Hardware/Macros/Equation/NorvaMacroOpCount.h"
#include "Hardware/Macros/Equation/NorvaMacroOpDerivative.h"
#include "Hardware/Macros/Equation/NorvaMacroOpDewPoint.h"
#include "Hardware/Macros/Equation/NorvaMacroOpDiastolic.h"
#include "Hardware/Macros/Equation/NorvaMacroOpDiff.h"
#include "Hardware/Macros/Equation/NorvaMacroOpDivide.h"
#include "Hardware/Macros/Equation/NorvaMacroOpHeatIndex.h"
#include "Hardware/Macros/Equation/NorvaMacroOpInput.h"
#include "Hardware/Macros/Equation/NorvaMacroOpLast.h"
#include "Hardware/Macros/Equation/NorvaMacroOpLimit.h"
#include "Hardware/Macros/Equation/NorvaMacroOpMod.h"
#include "Hardware/Macros/Equation/NorvaMacroOpMultiply.h"
#include "Hardware/Macros/Equation/NorvaMacroOpPower.h"
#include "Hardware/Macros/Equation/NorvaMacroOpSmooth.h"
#include "Hardware/Macros/Equation/NorvaMacroOpSquareRoot.h"
#include "Hardware/Macros/Equation/NorvaMacroOpSubtract.h"
#include "Hardware/Macros/Equation/NorvaMacroOpSum.h"
#include "Hardware/Macros/Equation/NorvaMacroOpSystolic.h"
#include "Hardware/Macros/Equation/NorvaMacroOpUSound.h"
#include "Hardware/Macros/Equation/NorvaMacroOpWindChill.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"

#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>

#include <cmath>

namespace {

using Creator = std::unique_ptr<NorvaMacroOperation> (*)();

// Each instantiation is a plain function, so its address fits in the table as a Creator, and the
// new operation is handed back as a pointer to the base.
template <class Op> std::unique_ptr<NorvaMacroOperation> Make()
{
    return std::make_unique<Op>();
}

struct NamedOperation
{
    const char* name;
    Creator create;
};

// The operators, then the functions (names compared without regard to case).
const NamedOperation kOperations[] = {
    {"+", Make<NorvaMacroOpAdd>},
    {"-", Make<NorvaMacroOpSubtract>},
    {"*", Make<NorvaMacroOpMultiply>},
    {"/", Make<NorvaMacroOpDivide>},
    {"^", Make<NorvaMacroOpPower>},
    {"%", Make<NorvaMacroOpMod>},
    {"sqrt", Make<NorvaMacroOpSquareRoot>},
    {"deriv", Make<NorvaMacroOpDerivative>},
    {"combine", Make<NorvaMacroOpCombine>},
    {"chgfilter", Make<NorvaMacroOpChgFilter>},
    {"sum", Make<NorvaMacroOpSum>},
    {"last", Make<NorvaMacroOpLast>},
    {"cache", Make<NorvaMacroOpCache>},
    {"limit", Make<NorvaMacroOpLimit>},
    {"smooth", Make<NorvaMacroOpSmooth>},
    {"diff", Make<NorvaMacroOpDiff>},
    {"count", Make<NorvaMacroOpCount>},
    {"dewpoint", Make<NorvaMacroOpDewPoint>},
    {"windchill", Make<NorvaMacroOpWindChill>},
    {"heatindex", Make<NorvaMacroOpHeatIndex>},
    {"bloodpressure", Make<NorvaMacroOpBloodPressure>},
    {"bpmap", Make<NorvaMacroOpBPMAP>},
    {"systolic", Make<NorvaMacroOpSystolic>},
    {"diastolic", Make<NorvaMacroOpDiastolic>},
    {"bppulse", Make<NorvaMacroOpBPPulse>},
    {"bppeak", Make<NorvaMacroOpBPPeak>},
    {"usound", Make<NorvaMacroOpUSound>},
};

} // namespace

NorvaMacroCalc::NorvaMacroCalc() = default;

// Defined here because the header only forward-declares NorvaMacroOperation, and destroying m_root
// needs the complete type.
NorvaMacroCalc::~NorvaMacroCalc() = default;

// Drops the old tree, inputs and program before parsing, so a failure leaves no equation behind,
// though GetText still returns the rejected text. On success the inputs are still unbound:
// ResolveInputs has to follow.
bool NorvaMacroCalc::BuildFromEquation(const QString& text)
{
    m_text = text;
    m_root.reset();
    m_inputs.clear();
    m_program.Clear();
    EquationParser parser;
    if (!parser.Parse(text))
        return false;
    m_root = BuildCalculation(*parser.GetRoot());
    // A build that fails halfway has already destroyed the inputs it listed, so their pointers
    // must go too.
    if (!m_root)
        m_inputs.clear();
    return m_root != nullptr;
}

std::unique_ptr<NorvaMacroOperation> NorvaMacroCalc::CreateOperation(const EquationParserNode& node)
{
    switch (node.type) {
    case EquationParserNode::Number: {
        // An exponent marker without digits ("2e") adds nothing to the number.
        QString text = node.token;
        // One character goes per pass: "2e+" becomes "2e", then "2".
        while (text.endsWith(QLatin1Char('+')) || text.endsWith(QLatin1Char('-')) ||
               text.endsWith(QLatin1Char('e')) || text.endsWith(QLatin1Char('E')))
            text.chop(1);
        double value = 0.0;
        if (!StoredTextToDouble(text, value)) {
            qDebug("Malformed number '%s'", qUtf8Printable(node.token));
            return nullptr;
        }
        return std::make_unique<NorvaMacroOpConst>(value);
    }
    case EquationParserNode::Operator:
    case EquationParserNode::Function:
        for (const NamedOperation& operation : kOperations) {
            if (node.token.compare(QLatin1String(operation.name), Qt::CaseInsensitive) == 0)
                return operation.create();
        }
        qDebug("Unrecognized operator/function '%s'", qUtf8Printable(node.token));
        return nullptr;
    case EquationParserNode::Name: {
        if (!node.token.startsWith(QLatin1Char('['))) {
            qDebug("Variable '%s' does not start with '['", qUtf8Printable(node.token));
            return nullptr;
        }
        // The digits after "[" up to the first other character.
        int id = 0;
        // "[12]" gives 1, then 12; "[]" gives 0. The bound is tested before each digit is added,
        // so the id ends at 999999999 at most and cannot overflow an int.
        for (int i = 1; i < node.token.size() && node.token.at(i).isDigit() && id < 100000000; ++i)
            id = id * 10 + node.token.at(i).digitValue();
        auto input = std::make_unique<NorvaMacroOpInput>(id);
        // The raw pointer stays valid when ownership moves into the tree, since the operation
        // itself does not move. A measurement named twice gets two entries.
        m_inputs.push_back(input.get());
        return input;
    }
    default:
        return nullptr;
    }
}

// Works depth first and adds the children in the parser's order, which is the operand order. A
// null from any level is passed up, and the partly built operations are freed on the way.
std::unique_ptr<NorvaMacroOperation> NorvaMacroCalc::BuildCalculation(const EquationParserNode& node)
{
    if (node.children.size() > NorvaMacroOperation::kMaxChildren) {
        qDebug("'%s' is given %d arguments; an operation takes at most %d", qUtf8Printable(node.token),
               int(node.children.size()), NorvaMacroOperation::kMaxChildren);
        return nullptr;
    }
    std::unique_ptr<NorvaMacroOperation> operation = CreateOperation(node);
    if (!operation)
        return nullptr;
    for (const EquationParserNode* child : node.children) {
        std::unique_ptr<NorvaMacroOperation> built = BuildCalculation(*child);
        if (!built)
            return nullptr;
        operation->AddChild(std::move(built));
    }
    return operation;
}

// Binds every input or gives up the whole equation: one missing measurement, or an empty lookup,
// discards the tree, and only a new BuildFromEquation brings it back. May be called again to bind
// to other macros.
bool NorvaMacroCalc::ResolveInputs(const std::function<NorvaMeasurementMacro*(int)>& lookup)
{
    for (NorvaMacroOpInput* input : m_inputs) {
        NorvaMeasurementMacro* macro = lookup ? lookup(input->GetMeasurementId()) : nullptr;
        if (!macro) {
            qDebug().noquote() << QStringLiteral("Failed to find measurement id ") +
                                      QString::number(input->GetMeasurementId());
            m_root.reset();
            m_inputs.clear();
            m_program.Clear();
            return false;
        }
        input->Bind(macro);
    }
    // Compiled after the loop because Compile refuses unbound inputs, and anew each time because
    // the program holds pointers to the macros bound before. Its result is not needed: on failure
    // the program is empty and Evaluate takes the tree.
    m_program.Clear();
    if (m_root)
        m_program.Compile(*m_root);
    return m_root != nullptr;
}

void NorvaMacroCalc::Reset()
{
    // The program needs no reset, as it keeps no state between steps.
    if (m_root)
        m_root->ResetTree();
}

bool NorvaMacroCalc::Evaluate(double& x, double& y, const MacroDecodeContext& context)
{
    if (!m_program.IsEmpty()) {
        double value = 0.0;
        const bool has = m_program.Run(x, value);
        // As the tree's root: an operation keeps the value of the last step
        // that had one, a lone input or number follows its value.
        if (has || m_program.GetInstructionCount() == 0)
            m_root->y = value;
        // With "[1]+[2]", a step that lacks an input returns false and repeats the previous sum in
        // y.
        y = m_root->y;
        return has;
    }
    return EvaluateTree(x, y, context);
}

// False means that the block was not run and the root's y is unchanged, so the records can still
// be evaluated singly.
bool NorvaMacroCalc::EvaluateBlock(qint64 records, double* x, double* y, char* hasValue)
{
    if (m_program.IsEmpty() || !m_program.RunBlock(records, x, y, hasValue))
        return false;
    if (records > 0 && m_program.GetInstructionCount() == 0) {
        // A lone input or number: its value, with one or without.
        m_root->y = y[records - 1];
        return true;
    }
    // A record without a value keeps the value of the last that had one, as
    // the tree's root operation does.
    double last = m_root->y;
    // Values 4, none, 6 come out as 4, 4, 6, with hasValue left as it was. Records before the
    // first value take the one kept from the previous step or block, and an empty block leaves it
    // unchanged.
    for (qint64 k = 0; k < records; ++k) {
        if (hasValue[k])
            last = y[k];
        else
            y[k] = last;
    }
    m_root->y = last;
    return true;
}

// The step's time goes in through the root's x, and the time of the result comes back the same
// way. Without a tree, x and y are left untouched; with one, y is written even when the step has
// no value.
bool NorvaMacroCalc::EvaluateTree(double& x, double& y, const MacroDecodeContext& context)
{
    if (!m_root)
        return false;
    m_root->x = x;
    const bool has = m_root->Evaluate(context);
    // A lone number keeps the step's time.
    if (m_root->CarriesTime())
        x = m_root->x;
    y = m_root->y;
    return has;
}

bool NorvaMacroCalc::HasUniformTiming() const
{
    return m_root && m_root->HasUniformTiming();
}

bool NorvaMacroCalc::IsOnSampleGrid() const
{
    return m_root && m_root->IsOnSampleGrid();
}
