/*
 * Classifies an expression tree as number, column or range before evaluation and gathers the
 * flags, windows and node lists that go with it. Check resets the state, runs the tree through a
 * stack of tasks and, if the status is still acceptable, has the columns analysed. StepNode
 * handles one node; a call turns its task into an argument task, which StepArguments walks and
 * FinishCall closes. Finished tasks hand their outcome down through m_last. Status and flags are
 * shared members that the range check writes too, and CopyResult and ResultText report what the
 * latest Check left.
 */
#include "Calculator/Checks/CalcSemanticCheck.h"

#include "Calculator/Checks/CalcColumnAnalysis.h"
#include "Calculator/Checks/CalcLiterals.h"
#include "Calculator/Checks/CalcRangeCheck.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Scopes/ICalcNameScopes.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"

#include <QDebug>
#include <QSet>
#include <cmath>
#include <limits>

namespace {

using namespace CalcNodeType;

// The failure status of an argument of each kind.
qint32 ArgumentFailure(qint32 kind)
{
    switch (kind) {
    case CalcArgumentKind::Number:
        return CalcStatus::ArgumentNotNumber;
    case CalcArgumentKind::Measurement:
        return CalcStatus::ArgumentNotMeasurement;
    case CalcArgumentKind::NumberLiteral:
        return CalcStatus::ArgumentNotNumberLiteral;
    case CalcArgumentKind::IntegerAtLeast1:
        return CalcStatus::ArgumentNotIntegerAtLeast1;
    case CalcArgumentKind::IntegerAtLeast2:
        return CalcStatus::ArgumentNotIntegerAtLeast2;
    case CalcArgumentKind::OddIntegerAtLeast5:
        return CalcStatus::ArgumentNotOddIntegerAtLeast5;
    case CalcArgumentKind::MeasurementReference:
        return CalcStatus::ArgumentNotMeasurementReference;
    // Kinds without a status of their own, such as NumberOrMeasurement, end up here.
    default:
        return CalcStatus::BadArgument;
    }
}

// Infinity equals its own floor, so without the finiteness test it would count as whole.
bool IsWhole(double value)
{
    return std::isfinite(value) && value == std::floor(value);
}

// Flags of a call by the family of its function.
quint32 GroupFlags(qint32 group, qint32 function)
{
    // A group can set several flags: 6 counts as both StatisticsOrPeaks and Filters, and 7 as both
    // History and Filters.
    quint32 flags = 0;
    if (group == 3 || group == 6)
        flags |= CalcCheckFlags::StatisticsOrPeaks;
    if (group == 3)
        flags |= CalcCheckFlags::Statistics;
    if (group == 4 || group == 7)
        flags |= CalcCheckFlags::History;
    if (group == 5 || group == 6 || group == 7)
        flags |= CalcCheckFlags::Filters;
    if (group == 8)
        flags |= CalcCheckFlags::Smoothing;
    if (function == 40)
        flags |= CalcCheckFlags::TwoPointWindow;
    if (function == 43 || function == 64)
        flags |= CalcCheckFlags::LookBack;
    return flags;
}

} // namespace

CalcSemanticCheck::CalcSemanticCheck(ICalcNameScopes* sources) : m_sources(sources) {}

// Clears the findings of the previous run only. The options, such as m_storeClasses,
// m_allowMeasurements and m_cycleOverride, keep their values from one Check to the next.
void CalcSemanticCheck::Reset()
{
    m_status = CalcStatus::Valid;
    m_resultKind = 0;
    m_flags = 0;
    m_sourceFlags = 0;
    m_badArgument = -1;
    m_expectedKind = 0;
    m_maxWindow = 0;
    m_lookBack = 0;
    m_lookAhead = 0;
    m_offendingNode = nullptr;
    m_assignedSymbol = nullptr;
    m_cycleTarget = nullptr;
    m_measurements.Clear();
    m_calls.Clear();
    m_undefined.Clear();
    m_boundTransforms.Clear();
    m_tasks.clear();
    m_arguments.clear();
}

void CalcSemanticCheck::SetStatus(qint32 status)
{
    // An undefined name never hides a failure found before it.
    if (status == CalcStatus::ValidWithUndefinedNames && m_status != CalcStatus::Valid)
        return;
    // Any other status overwrites the earlier one, so callers that want to keep the first failure
    // must stop checking once the status is no longer acceptable.
    m_status = status;
}

// The only place where the classification writes valueState, so with m_storeClasses off a check
// leaves the node classes as they were.
void CalcSemanticCheck::StoreClass(CalcNode* node, int nodeClass) const
{
    if (m_storeClasses && node)
        node->valueState = nodeClass;
}

// Checks a whole tree and returns the status. With m_storeClasses on it also rewrites the kind of
// the assigned symbol, first from the class of the right side and later from the columns read.
qint32 CalcSemanticCheck::Check(CalcNode* root)
{
    Reset();
    if (root == nullptr) {
        m_status = CalcStatus::NoTree;
        return m_status;
    }
    if (root->type == Assignment) {
        CalcSymbol* target = root->left.symbol;
        m_assignedSymbol = target;
        // Cycles are searched against this symbol, which an override or the twin may replace,
        // while m_assignedSymbol stays the real target.
        m_cycleTarget = m_cycleOverride ? m_cycleOverride : target;
        if (m_useTwinForCycles && m_cycleTarget && m_cycleTarget->twin)
            m_cycleTarget = m_cycleTarget->twin;
        // The right side is not classified in this case, so the result kind stays 0 and no columns
        // are collected.
        if (m_sources && target && m_sources->GetSourceType(target) == 100) {
            m_status = CalcStatus::AssignmentToExperimentalConstant;
        } else {
            const Outcome outcome = Classify(root->right.node);
            qint32 kind = CalcSymbolKind::Parameter;
            switch (outcome.result) {
            case NumberResult:
                m_resultKind = ConstantResult;
                kind = CalcSymbolKind::Constant;
                break;
            case MeasurementResult:
                m_resultKind = ColumnResult;
                kind = CalcSymbolKind::OtherColumn;
                break;
            case RangeResult:
                m_resultKind = ModelRangeResult;
                kind = CalcSymbolKind::ModelRangeColumn;
                break;
            default:
                break;
            }
            // This happens before the status is examined, so a right side that failed changes the
            // target's kind as well.
            if (m_storeClasses && target)
                target->kind = kind;
        }
    } else {
        m_resultKind = Classify(root).result;
    }

    if (Acceptable()) {
        if (root->type == Reference)
            m_flags |= CalcCheckFlags::ReferenceRoot;
        // Runs only for an acceptable status, because a failed classification may have stopped
        // before it collected every column.
        const CalcColumnSummary columns =
            CalcColumnAnalysis(m_sources).Analyse(m_measurements, m_boundTransforms);
        m_sourceFlags |= columns.sourceFlags;
        m_flags |= columns.flags;
        if (columns.status != CalcStatus::Valid)
            SetStatus(columns.status);
        if (root->type == Assignment)
            m_flags |= CalcCheckFlags::AssignmentRoot;
        CalcSymbol* target = m_assignedSymbol;
        // Narrows the general column kind by the sources read, and the order of the tests is the
        // precedence. A sensor (0x03) and a time column (0x05) together give 0x17 with the
        // several-sources bit, so the target becomes a sensor column. When all references select a
        // data group the general kind stays.
        if (m_storeClasses && target && target->kind == CalcSymbolKind::OtherColumn &&
            !(m_flags & CalcCheckFlags::AllDataGroupsSelected)) {
            if (m_sourceFlags & 0x20)
                target->kind = CalcSymbolKind::CalculatedColumn;
            else if (m_sourceFlags & 0x02)
                target->kind = CalcSymbolKind::SensorColumn;
            else if (m_sourceFlags & 0x04)
                target->kind = CalcSymbolKind::TimeColumn;
            else if (m_sourceFlags & 0x08)
                target->kind = CalcSymbolKind::ModelRangeColumn;
            else if (m_sourceFlags & 0x80)
                target->kind = CalcSymbolKind::UserEnteredColumn;
        }
    } else if (!m_measurements.IsEmpty()) {
        // After a failure only the bare fact that columns were read is recorded, not their kinds.
        m_sourceFlags |= 0x01;
    }
    // Copies the low byte into bits 16 to 23, so 0x17 becomes 0x170017. High flags already set by
    // bound transforms are kept.
    m_sourceFlags |= (m_sourceFlags & 0xFFu) << 16;
    m_tasks.clear();
    m_arguments.clear();
    return m_status;
}

// The classification runs over an explicit stack of tasks: a task either
// pushes a child (and comes back to its next phase) or finishes, leaving its
// outcome in m_last for the task below it.
CalcSemanticCheck::Outcome CalcSemanticCheck::Classify(CalcNode* root)
{
    // Remembering the starting height lets the loop stop when its own root is finished. Tasks
    // replace recursion, so a deeply nested tree does not use up the call stack.
    const std::size_t base = m_tasks.size();
    Push(root);
    while (m_tasks.size() > base) {
        const std::size_t i = m_tasks.size() - 1;
        if (m_tasks[i].arguments)
            StepArguments(i);
        else
            StepNode(i);
    }
    return m_last;
}

// Growing the vector may move the tasks, so a Task reference held by a caller must not be used
// after this call.
void CalcSemanticCheck::Push(CalcNode* node)
{
    Task task;
    task.node = node;
    m_tasks.push_back(task);
}

// Closes the top task. Its arguments lie at the end of m_arguments, because nested calls have
// already removed theirs, so cutting back to task.first drops exactly this call's share. The task
// reference is dead after the pop.
void CalcSemanticCheck::Finish(Outcome outcome)
{
    Task& task = m_tasks.back();
    if (task.arguments)
        m_arguments.resize(std::size_t(task.first));
    StoreClass(task.node, outcome.nodeClass);
    m_tasks.pop_back();
    m_last = outcome;
}

void CalcSemanticCheck::StepNode(std::size_t i)
{
    CalcNode* node = m_tasks[i].node;
    const int phase = m_tasks[i].phase;
    // A missing operand or argument is a syntax error. There is no node to store a class in, so
    // the task is popped directly instead of going through Finish.
    if (node == nullptr) {
        SetStatus(CalcStatus::SyntaxError);
        m_tasks.pop_back();
        m_last = {Invalid, CalcValueState::Invalid};
        return;
    }
    const qint32 type = node->type;
    if (IsBinaryOperatorType(type)) {
        if (phase == 0) {
            m_tasks[i].phase = 1;
            Push(node->left.node);
        } else if (phase == 1 && Acceptable()) {
            // The right side is visited only while the status is acceptable. After a failure on
            // the left the operator finishes at once, so the right side cannot replace the status.
            m_tasks[i].left = m_last;
            m_tasks[i].phase = 2;
            Push(node->right.node);
        } else {
            const Outcome left = phase == 1 ? m_last : m_tasks[i].left;
            const Outcome right = phase == 1 ? Outcome{Invalid, 0} : m_last;
            // The numerically larger class of the two sides is passed up. A column on either side
            // makes the result a column, even beside an undefined name, whereas a number needs
            // numbers on both sides.
            Outcome outcome{Invalid, qint8(qMax(left.nodeClass, right.nodeClass))};
            if (left.result == MeasurementResult || right.result == MeasurementResult)
                outcome.result = MeasurementResult;
            else if (left.result == NumberResult && right.result == NumberResult)
                outcome.result = NumberResult;
            Finish(outcome);
        }
        return;
    }
    if (IsPrefixOperatorType(type) || type == FunctionDefinition) {
        if (phase == 0) {
            m_tasks[i].phase = 1;
            Push(type == FunctionDefinition ? node->right.node : node->left.node);
        } else {
            // A prefix operator or function definition takes on the outcome of its operand or body
            // unchanged.
            Finish(m_last);
        }
        return;
    }
    switch (type) {
    case Number:
    case DegreesNumber: {
        const qint32 status = CalcLiterals::CheckText(node->right.text);
        if (status != 0)
            SetStatus(status);
        // A malformed literal still counts as a number; the failure shows in its class and in the
        // status.
        Finish({NumberResult, qint8(status != 0 ? CalcValueState::Invalid : 0)});
        return;
    }
    case Infinity:
        Finish({NumberResult, 0});
        return;
    case Reference:
        Finish(CheckReference(node));
        return;
    case BuiltinCall:
        // A call without a symbol passes -2, which keeps it apart from the -1 that marks the task
        // of a user call.
        StartCall(i, node->left.symbol ? node->left.symbol->functionId : -2);
        return;
    case Transform: {
        const ZCalcTransformCall* record = node->left.transform;
        // A transform already bound to a data set stands for a column. Its arguments are not
        // checked here, and the column analysis reads its sources from the record.
        if (m_collectBoundTransforms && record && !record->GetDataSetIdentity().isNull()) {
            m_boundTransforms.Append(node);
            Finish({MeasurementResult, 0});
            return;
        }
        StartCall(i, record ? record->GetFunctionId() : -2);
        return;
    }
    case UserCall: {
        std::vector<CalcNode*> arguments;
        ZCalcTransformCall::CollectArguments(node->right.node, arguments);
        const CalcSymbol* function = node->left.symbol;
        // The dependency chain of a user function has one entry per parameter, so its length is
        // the number of arguments expected.
        if (function == nullptr || int(arguments.size()) != ChainLength(function->dependencies)) {
            SetStatus(CalcStatus::WrongArgumentCount);
            m_offendingNode = node;
            Finish({Invalid, CalcValueState::Invalid});
            return;
        }
        // The arguments are checked as values of any kind, so that the names
        // and columns they read are collected.
        Task& task = m_tasks[i];
        task.arguments = true;
        task.function = -1;
        task.first = int(m_arguments.size());
        task.count = int(arguments.size());
        // The arguments go onto one stack shared by all open calls. The task keeps an index and a
        // count rather than pointers, since the vector may move when nested calls add theirs.
        m_arguments.insert(m_arguments.end(), arguments.begin(), arguments.end());
        return;
    }
    case Assignment:
        // Check handles an assignment at the root itself, so one met here lies inside another
        // expression.
        SetStatus(CalcStatus::SeveralAssignments);
        Finish({Invalid, CalcValueState::Invalid});
        return;
    case ExpressionString:
        SetStatus(CalcStatus::SyntaxError);
        Finish({Invalid, CalcValueState::Invalid});
        return;
    case BadAssignment:
        SetStatus(CalcStatus::MisplacedAssignSign);
        Finish({Invalid, CalcValueState::Invalid});
        return;
    case ModelRange:
        // The range check evaluates bounds and count on its own and pushes no tasks, so a range
        // finishes in one step.
        Finish({RangeResult, CalcRangeCheck(*this).CheckModelRange(node)});
        return;
    case ValueRange:
        Finish({RangeResult, CalcRangeCheck(*this).CheckValueRange(node)});
        return;
    default:
        Finish({Invalid, 0});
        return;
    }
}

void CalcSemanticCheck::StartCall(std::size_t i, qint32 function)
{
    CalcNode* node = m_tasks[i].node;
    if (function >= 60 && function <= 62) {
        // The three output functions have consecutive statuses: 60 gives 44, 61 gives 45 and 62
        // gives 46.
        SetStatus(CalcStatus::OutputSwitchCall + (function - 60));
        m_offendingNode = node;
        Finish({Invalid, CalcValueState::Invalid});
        return;
    }
    const CalcFunctionRecord* record = ZCalcFunctionTable::Find(function);
    if (record == nullptr) {
        Finish({Invalid, 0});
        return;
    }
    // Set before the arguments are looked at, so a call that fails later has still contributed its
    // flags.
    m_flags |= GroupFlags(record->group, function);

    std::vector<CalcNode*> arguments;
    // A null side of an argument list stays in the list as a missing argument.
    std::vector<CalcNode*> pending;
    if (node->right.node)
        pending.push_back(node->right.node);
    while (!pending.empty()) {
        CalcNode* current = pending.back();
        pending.pop_back();
        if (current && current->type == ArgumentList) {
            // The right side is pushed first so that the left one is taken first. For ((a, b), c)
            // the stack yields a, b and c in written order.
            pending.push_back(current->right.node);
            pending.push_back(current->left.node);
        } else {
            arguments.push_back(current);
        }
    }
    Task& task = m_tasks[i];
    task.arguments = true;
    task.function = function;
    // Must be set before any FinishCall below, because Finish cuts m_arguments back to this index.
    task.first = int(m_arguments.size());
    task.count = int(arguments.size());
    if (node->right.node == nullptr) {
        if (record->argumentCount > 0) {
            SetStatus(CalcStatus::WrongArgumentCount);
            FinishCall(i, true);
            return;
        }
        // Without arguments there is nothing to derive the result from, so the category of the
        // function decides it.
        switch (record->category) {
        case 1:
            task.combined = {NumberResult, 0};
            break;
        case 2:
        case 3:
        case 8:
            task.combined = {MeasurementResult, 0};
            break;
        default:
            task.combined = {Invalid, 0};
            break;
        }
        FinishCall(i, false);
        return;
    }
    // A wrong count ends the call before any argument is classified, so names inside those
    // arguments are not collected.
    if (task.count != record->argumentCount) {
        SetStatus(CalcStatus::WrongArgumentCount);
        FinishCall(i, true);
        return;
    }
    m_arguments.insert(m_arguments.end(), arguments.begin(), arguments.end());
}

// Handles one argument per visit. An argument of a general kind takes two: phase 0 pushes it and
// returns, phase 1 reads its outcome from m_last. Literal and reference kinds are settled in a
// single visit without a task.
void CalcSemanticCheck::StepArguments(std::size_t i)
{
    Task& task = m_tasks[i];
    if (task.index >= task.count) {
        FinishCall(i, false);
        return;
    }
    CalcNode* argument = m_arguments[std::size_t(task.first + task.index)];
    const qint32 kind =
        task.function < 0
            ? qint32(CalcArgumentKind::NumberOrMeasurement)
            : ZCalcFunctionTable::ArgumentKindAt(ZCalcFunctionTable::IndexOf(task.function), task.index);
    Outcome outcome{Invalid, 0};
    bool passed = false;
    if (kind == CalcArgumentKind::Number || kind == CalcArgumentKind::Measurement ||
        kind == CalcArgumentKind::NumberOrMeasurement) {
        if (task.phase == 0) {
            task.phase = 1;
            Push(argument);
            return;
        }
        task.phase = 0;
        outcome = m_last;
        // An undefined name satisfies all three general kinds, since its type is not known yet.
        const bool undefined = outcome.nodeClass == CalcValueState::Undefined;
        if (kind == CalcArgumentKind::Number)
            passed = outcome.result == NumberResult || undefined;
        else if (kind == CalcArgumentKind::Measurement)
            passed = outcome.result == MeasurementResult || undefined;
        else
            passed = outcome.result != Invalid || undefined;
    } else {
        passed = CheckLiteralArgument(argument, kind, task, outcome);
    }

    if (!Acceptable()) {
        // A failure inside the argument (a malformed literal, a circular
        // reference ...) keeps its own status.
        StoreClass(argument, CalcValueState::Invalid);
        FinishCall(i, true);
        return;
    }
    if (!passed) {
        const int count = ZCalcFunctionTable::ArgumentCount(task.function);
        SetStatus(task.function >= 0 && task.index >= count ? qint32(CalcStatus::WrongArgumentCount)
                                                            : ArgumentFailure(kind));
        // Counted from 0. Together with the expected kind it supplies the message built by
        // ResultText.
        m_badArgument = task.index;
        m_expectedKind = kind;
        StoreClass(argument, CalcValueState::Invalid);
        FinishCall(i, true);
        return;
    }
    if (outcome.nodeClass == CalcValueState::Undefined)
        task.undefinedRead = true;
    // Folds the argument into the result of the call: one column makes the whole call a column,
    // and it stays a number only while every argument is a number. An undefined argument otherwise
    // makes it Invalid.
    const Outcome combined = task.combined;
    if (combined.result == MeasurementResult || outcome.result == MeasurementResult)
        task.combined.result = MeasurementResult;
    else if (!(combined.result == NumberResult && outcome.result == NumberResult))
        task.combined.result = Invalid;
    ++task.index;
}

// Checks the kinds that demand a literal or a plain reference. False without a new status means
// simply the wrong kind of argument, and StepArguments then sets the status for that kind; a fault
// in the literal's text is set here and takes priority.
bool CalcSemanticCheck::CheckLiteralArgument(CalcNode* argument, qint32 kind, Task& call, Outcome& outcome)
{
    bool negated = false;
    switch (kind) {
    case CalcArgumentKind::NumberLiteral: {
        const CalcNode* literal = CalcLiterals::Peel(argument, true, negated);
        if (!CalcLiterals::IsLiteral(literal))
            return false;
        if (literal->type != Infinity) {
            const qint32 status = CalcLiterals::CheckText(literal->right.text);
            if (status != 0) {
                SetStatus(status);
                return false;
            }
        }
        outcome = {NumberResult, 0};
        call.hasLiteral = true;
        // The whole argument is evaluated rather than the peeled literal, because peeling drops
        // the signs around it.
        call.literal = CalcNodeConstantValue(argument);
        return true;
    }
    case CalcArgumentKind::IntegerAtLeast1:
    case CalcArgumentKind::IntegerAtLeast2:
    case CalcArgumentKind::OddIntegerAtLeast5: {
        const double least = kind == CalcArgumentKind::IntegerAtLeast1
                                 ? 1.0
                                 : (kind == CalcArgumentKind::IntegerAtLeast2 ? 2.0 : 5.0);
        double value = 0.0;
        const qint32 status = IntegerLiteral(argument, least, kind == CalcArgumentKind::OddIntegerAtLeast5,
                                             ArgumentFailure(kind), value);
        // Only faults of the text are raised here. Other failures are left to StepArguments, which
        // also records the position and the expected kind.
        if (status == CalcStatus::LiteralWithoutDigits || status == CalcStatus::LiteralSeparators)
            SetStatus(status);
        if (status != 0)
            return false;
        outcome = {NumberResult, 0};
        call.hasLiteral = true;
        call.literal = value;
        return true;
    }
    case CalcArgumentKind::MeasurementReference: {
        // Parentheses are allowed but signs are not: "(T)" is a reference to a column, "-T" is
        // refused.
        CalcNode* reference = const_cast<CalcNode*>(CalcLiterals::Peel(argument, false, negated));
        if (reference == nullptr || reference->type != Reference)
            return false;
        outcome = CheckReference(reference);
        // The reference was checked directly and not as a task, so no Finish will store its class.
        StoreClass(reference, outcome.nodeClass);
        return outcome.result == MeasurementResult || outcome.nodeClass == CalcValueState::Undefined;
    }
    default:
        return false;
    }
}

void CalcSemanticCheck::FinishCall(std::size_t i, bool failed)
{
    Task& task = m_tasks[i];
    CalcNode* node = task.node;
    if (failed) {
        // When a nested call fails, the enclosing calls fail in turn and each overwrites this, so
        // the outermost of them is the one kept.
        m_offendingNode = node;
        Finish({Invalid, CalcValueState::Invalid});
        return;
    }
    const qint32 function = task.function;
    if (function >= 0 && Acceptable()) {
        if (ZCalcFunctionTable::IsTransform(function)) {
            if (task.hasLiteral) {
                const double literal = task.literal;
                // The literal is clamped before the conversion, because turning a double outside
                // the range of int into an int is undefined. Negative values become 0.
                const int window = literal >= double(std::numeric_limits<int>::max())
                                       ? std::numeric_limits<int>::max()
                                       : (literal <= 0.0 ? 0 : int(literal));
                if (function == 41) {
                    if (window == 2)
                        m_flags |= CalcCheckFlags::TwoPointWindow;
                    else if (window % 2 == 1)
                        m_flags |= CalcCheckFlags::OddDerivative;
                    else
                        m_flags |= CalcCheckFlags::EvenDerivative;
                    // Half the window, with an odd size rounded as follows: 5 gives (5 + 1 - 2) /
                    // 2 = 2, 4 gives 1 and 2 gives 0. A window of 0 gives -1, which qMax discards.
                    const int reach = (window + window % 2 - 2) / 2;
                    m_lookBack = qMax(m_lookBack, reach);
                    m_lookAhead = qMax(m_lookAhead, reach);
                } else if (function == 43 || function == 64) {
                    // These functions reach back by the literal itself and never look ahead.
                    m_lookBack = qMax(m_lookBack, window);
                } else if (function == 49) {
                    m_maxWindow = qMax(m_maxWindow, window);
                }
            }
            if (node->type != Transform)
                m_calls.Append(node);
            m_flags |= CalcCheckFlags::TransformCall;
        }
        if (function >= 14 && function <= 16) {
            m_flags |= CalcCheckFlags::AngleDependent;
        } else if (function >= 11 && function <= 13) {
            // The argument is read before Finish removes it from the shared stack. Its type is
            // tested without peeling, so a degree literal in parentheses still sets the flag.
            const CalcNode* argument = task.count > 0 ? m_arguments[std::size_t(task.first)] : nullptr;
            if (argument == nullptr || argument->type != DegreesNumber)
                m_flags |= CalcCheckFlags::AngleDependent;
        }
    }
    const Outcome outcome{task.combined.result, qint8(task.undefinedRead ? CalcValueState::Undefined : 0)};
    // A user call counts as a number whatever its arguments were; only an undefined name among
    // them shows in its class.
    Finish(task.function < 0 ? Outcome{NumberResult, outcome.nodeClass} : outcome);
}

// Resolves one name. The order matters: cycles are tested before an undefined name is accepted, so
// a loop through a name without a value is reported as a loop and not as merely undefined.
CalcSemanticCheck::Outcome CalcSemanticCheck::CheckReference(CalcNode* node)
{
    CalcSymbol* symbol = node->left.symbol;
    const CalcSymbol* target = m_cycleTarget;
    if (symbol == nullptr || symbol->kind == CalcSymbolKind::TemporaryMark) {
        SetStatus(CalcStatus::UnresolvedName);
        return {Invalid, CalcValueState::Invalid};
    }
    const auto circular = [&]() -> Outcome {
        SetStatus(CalcStatus::CircularReference);
        return {Invalid, CalcValueState::Invalid};
    };
    // Catches direct self-reference, as in A = A + 1, including through a symbol whose twin is the
    // target.
    if (target && (symbol == target || symbol->twin == target))
        return circular();
    const bool undefinedKind =
        symbol->kind == CalcSymbolKind::Undefined || symbol->kind == CalcSymbolKind::Parameter;
    // The twin takes part in the tests below only for names that belong to a data source.
    CalcSymbol* twin = symbol->dataSourceName ? symbol->twin : nullptr;
    if (twin && (twin->kind == CalcSymbolKind::Undefined || twin->kind == CalcSymbolKind::Parameter)) {
        if (target && DependsOn(twin, target, false))
            return circular();
        SetStatus(CalcStatus::ValidWithUndefinedNames);
        // Unlike the next case, the symbol is not added to m_undefined here.
        return {Invalid, CalcValueState::Undefined};
    }
    if (undefinedKind) {
        if (target && DependsOn(symbol, target, false))
            return circular();
        SetStatus(CalcStatus::ValidWithUndefinedNames);
        m_undefined.Append(symbol);
        return {Invalid, CalcValueState::Undefined};
    }
    if (target && (DependsOn(symbol, target, false) || (twin && DependsOn(twin, target, false))))
        return circular();
    if (const CalcNode* unit = node->right.node) {
        if (unit->type == UnitSelector) {
            // An integer of -1 selects no unit; a data group may still be selected on the right.
            if (unit->left.integer != -1)
                m_flags |= CalcCheckFlags::UnitSelected;
            if (unit->right.node)
                m_flags |= CalcCheckFlags::DataGroupSelected;
        }
    }
    // Relies on the kinds from Constant to FitParameter being contiguous. What gets past this test
    // is treated as a column.
    if (symbol->kind >= CalcSymbolKind::Constant && symbol->kind <= CalcSymbolKind::FitParameter)
        return {NumberResult, 0};
    if (!m_allowMeasurements) {
        SetStatus(CalcStatus::MeasurementNotAllowed);
        return {Invalid, CalcValueState::Invalid};
    }
    // The list holds nodes, not symbols, so two references to the same column are both kept, each
    // with its own data group.
    m_measurements.Append(node);
    return {MeasurementResult, 0};
}

// Accepts a plain Number under signs and parentheses; degrees and infinity are refused. Returns 0,
// a text status (16 or 17) or the failure passed in. value is written only once the text tests
// have passed, so it must not be relied on unless the result is 0.
qint32 CalcSemanticCheck::IntegerLiteral(const CalcNode* node, double least, bool odd, qint32 failure,
                                         double& value) const
{
    bool negated = false;
    const CalcNode* literal = CalcLiterals::Peel(node, true, negated);
    if (literal == nullptr || literal->type != Number)
        return failure;
    const qint32 text = CalcLiterals::CheckText(literal->right.text);
    if (text != 0)
        return text;
    // "5.0" is refused although its value is whole: an integer has to be written as one.
    if (CalcLiterals::HasSeparator(literal->right.text))
        return failure;
    value = negated ? -literal->left.number : literal->left.number;
    // With least 5 and odd set, 7 passes, 6 fails as even and 3 fails as too small.
    if (!IsWhole(value) || value < least || (odd && std::fmod(value, 2.0) == 0.0))
        return failure;
    return 0;
}

void CalcSemanticCheck::CopyResult(CalcCheckResult& result) const
{
    result.status = m_status;
    result.resultKind = m_resultKind;
    result.flags = m_flags;
    result.sourceFlags = m_sourceFlags;
    result.maxWindow = m_maxWindow;
    result.lookBack = m_lookBack;
    result.lookAhead = m_lookAhead;
    // The check does not evaluate anything, so the value is cleared.
    result.value = 0.0;
    if (m_offendingNode) {
        qint32 function = -1;
        if (m_offendingNode->type == Transform && m_offendingNode->left.transform)
            function = m_offendingNode->left.transform->GetFunctionId();
        else if (m_offendingNode->left.symbol &&
                 (m_offendingNode->type == BuiltinCall || m_offendingNode->type == UserCall))
            function = m_offendingNode->left.symbol->functionId;
        // The text is a single character whose code is the function id, not a readable name. With
        // no such function the caller's text is left as it was.
        if (function >= 0)
            result.text = QString(QChar(ushort(function)));
    }
}

QString CalcSemanticCheck::ResultText() const
{
    switch (m_status) {
    case CalcStatus::WrongArgumentCount:
        return QStringLiteral("Wrong number of parameters");
    case CalcStatus::SeveralAssignments:
        return QStringLiteral("Illegal assignment");
    case CalcStatus::CircularReference:
        return QStringLiteral("Symbol has a circular reference!");
    case CalcStatus::BadArgument:
    case CalcStatus::ArgumentNotNumber:
    case CalcStatus::ArgumentNotMeasurement:
    case CalcStatus::ArgumentNotNumberLiteral:
    case CalcStatus::ArgumentNotIntegerAtLeast1:
    case CalcStatus::ArgumentNotIntegerAtLeast2:
    case CalcStatus::ArgumentNotOddIntegerAtLeast5:
    case CalcStatus::ArgumentNotMeasurementReference:
        return QStringLiteral("Bad function call for argument %1: expected ").arg(m_badArgument) +
               QString::fromUtf8(ZCalcFunctionTable::ArgumentKindText(m_expectedKind)).trimmed();
    // Statuses without a message give an empty string, which PrintResult takes as nothing to
    // print.
    default:
        return QString();
    }
}

void CalcSemanticCheck::PrintResult() const
{
    const QString text = ResultText();
    if (!text.isEmpty())
        qDebug().noquote() << text;
}

// Sets node classes back to Ordinary throughout a tree, using its own stack instead of recursion.
// Literals are passed over, as are references whose class must survive: those to the assigned
// symbol, to names still undefined and, on request, bound ones.
void CalcSemanticCheck::ClearNodeClasses(CalcNode* root, const CalcSymbol* assigned, bool keepBound)
{
    std::vector<CalcNode*> stack;
    if (root)
        stack.push_back(root);
    while (!stack.empty()) {
        CalcNode* node = stack.back();
        stack.pop_back();
        if (IsConstantLiteralType(node->type))
            continue;
        if (node->type == Reference) {
            const CalcSymbol* symbol = node->left.symbol;
            const bool keep = symbol == nullptr || symbol == assigned ||
                              symbol->kind == CalcSymbolKind::Undefined ||
                              symbol->kind == CalcSymbolKind::Parameter ||
                              (keepBound && node->valueState == CalcValueState::Bound);
            if (!keep)
                node->valueState = CalcValueState::Ordinary;
            // The left side of a reference holds a symbol and the right side at most a selector,
            // so the walk does not go below it.
            continue;
        }
        node->valueState = CalcValueState::Ordinary;
        // The helpers are asked first because a side may hold a symbol or a transform record,
        // which must not be followed as a node.
        if (CalcNodeHasRight(node) && node->right.node)
            stack.push_back(node->right.node);
        if (CalcNodeHasLeft(node) && node->left.node)
            stack.push_back(node->left.node);
    }
}
