#include "Calculator/Checks/CalcSemanticCheck.h"

#include "Calculator/Checks/CalcLiterals.h"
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

// Range bounds and counts are short expressions; deeper ones (possible only in
// documents) give no value.
constexpr int kBoundDepthLimit = 64;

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
    default:
        return CalcStatus::BadArgument;
    }
}

bool IsInfinity(const CalcNode* node)
{
    bool negated = false;
    node = CalcLiterals::Peel(node, true, negated);
    return node && node->type == Infinity;
}

bool IsWhole(double value)
{
    return std::isfinite(value) && value == std::floor(value);
}

// Flags of a call by the family of its function.
quint32 GroupFlags(qint32 group, qint32 function)
{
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
    m_symbolRead = false;
    m_rangeDegrees = false;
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
    m_status = status;
}

void CalcSemanticCheck::StoreClass(CalcNode* node, int nodeClass) const
{
    if (m_storeClasses && node)
        node->valueState = nodeClass;
}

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
        m_cycleTarget = m_cycleOverride ? m_cycleOverride : target;
        if (m_useTwinForCycles && m_cycleTarget && m_cycleTarget->twin)
            m_cycleTarget = m_cycleTarget->twin;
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
            if (m_storeClasses && target)
                target->kind = kind;
        }
    } else {
        m_resultKind = Classify(root).result;
    }

    if (Acceptable()) {
        if (root->type == Reference)
            m_flags |= CalcCheckFlags::ReferenceRoot;
        AnalyseMeasurements();
        if (root->type == Assignment)
            m_flags |= CalcCheckFlags::AssignmentRoot;
        CalcSymbol* target = m_assignedSymbol;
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
        m_sourceFlags |= 0x01;
    }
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

void CalcSemanticCheck::Push(CalcNode* node)
{
    Task task;
    task.node = node;
    m_tasks.push_back(task);
}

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
            m_tasks[i].left = m_last;
            m_tasks[i].phase = 2;
            Push(node->right.node);
        } else {
            const Outcome left = phase == 1 ? m_last : m_tasks[i].left;
            const Outcome right = phase == 1 ? Outcome{Invalid, 0} : m_last;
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
        StartCall(i, node->left.symbol ? node->left.symbol->functionId : -2);
        return;
    case Transform: {
        const ZCalcTransformCall* record = node->left.transform;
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
        m_arguments.insert(m_arguments.end(), arguments.begin(), arguments.end());
        return;
    }
    case Assignment:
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
        Finish(CheckModelRange(node));
        return;
    case ValueRange: {
        Bound low;
        Bound high;
        Finish(CheckValueRange(node, low, high));
        return;
    }
    default:
        Finish({Invalid, 0});
        return;
    }
}

void CalcSemanticCheck::StartCall(std::size_t i, qint32 function)
{
    CalcNode* node = m_tasks[i].node;
    if (function >= 60 && function <= 62) {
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
            pending.push_back(current->right.node);
            pending.push_back(current->left.node);
        } else {
            arguments.push_back(current);
        }
    }
    Task& task = m_tasks[i];
    task.arguments = true;
    task.function = function;
    task.first = int(m_arguments.size());
    task.count = int(arguments.size());
    if (node->right.node == nullptr) {
        if (record->argumentCount > 0) {
            SetStatus(CalcStatus::WrongArgumentCount);
            FinishCall(i, true);
            return;
        }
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
    if (task.count != record->argumentCount) {
        SetStatus(CalcStatus::WrongArgumentCount);
        FinishCall(i, true);
        return;
    }
    m_arguments.insert(m_arguments.end(), arguments.begin(), arguments.end());
}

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
        m_badArgument = task.index;
        m_expectedKind = kind;
        StoreClass(argument, CalcValueState::Invalid);
        FinishCall(i, true);
        return;
    }
    if (outcome.nodeClass == CalcValueState::Undefined)
        task.undefinedRead = true;
    const Outcome combined = task.combined;
    if (combined.result == MeasurementResult || outcome.result == MeasurementResult)
        task.combined.result = MeasurementResult;
    else if (!(combined.result == NumberResult && outcome.result == NumberResult))
        task.combined.result = Invalid;
    ++task.index;
}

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
        CalcNode* reference = const_cast<CalcNode*>(CalcLiterals::Peel(argument, false, negated));
        if (reference == nullptr || reference->type != Reference)
            return false;
        outcome = CheckReference(reference);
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
        m_offendingNode = node;
        Finish({Invalid, CalcValueState::Invalid});
        return;
    }
    const qint32 function = task.function;
    if (function >= 0 && Acceptable()) {
        if (ZCalcFunctionTable::IsTransform(function)) {
            if (task.hasLiteral) {
                const double literal = task.literal;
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
                    const int reach = (window + window % 2 - 2) / 2;
                    m_lookBack = qMax(m_lookBack, reach);
                    m_lookAhead = qMax(m_lookAhead, reach);
                } else if (function == 43 || function == 64) {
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
            const CalcNode* argument = task.count > 0 ? m_arguments[std::size_t(task.first)] : nullptr;
            if (argument == nullptr || argument->type != DegreesNumber)
                m_flags |= CalcCheckFlags::AngleDependent;
        }
    }
    const Outcome outcome{task.combined.result, qint8(task.undefinedRead ? CalcValueState::Undefined : 0)};
    Finish(task.function < 0 ? Outcome{NumberResult, outcome.nodeClass} : outcome);
}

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
    if (target && (symbol == target || symbol->twin == target))
        return circular();
    const bool undefinedKind =
        symbol->kind == CalcSymbolKind::Undefined || symbol->kind == CalcSymbolKind::Parameter;
    CalcSymbol* twin = symbol->dataSourceName ? symbol->twin : nullptr;
    if (twin && (twin->kind == CalcSymbolKind::Undefined || twin->kind == CalcSymbolKind::Parameter)) {
        if (target && DependsOn(twin, target, false))
            return circular();
        SetStatus(CalcStatus::ValidWithUndefinedNames);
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
            if (unit->left.integer != -1)
                m_flags |= CalcCheckFlags::UnitSelected;
            if (unit->right.node)
                m_flags |= CalcCheckFlags::DataGroupSelected;
        }
    }
    if (symbol->kind >= CalcSymbolKind::Constant && symbol->kind <= CalcSymbolKind::FitParameter)
        return {NumberResult, 0};
    if (!m_allowMeasurements) {
        SetStatus(CalcStatus::MeasurementNotAllowed);
        return {Invalid, CalcValueState::Invalid};
    }
    m_measurements.Append(node);
    return {MeasurementResult, 0};
}

CalcSemanticCheck::Bound CalcSemanticCheck::BoundValue(const CalcNode* node, bool countPass, int depth)
{
    Bound bound;
    if (node == nullptr || depth > kBoundDepthLimit)
        return bound;
    switch (node->type) {
    case Number:
    case DegreesNumber: {
        const qint32 status = CalcLiterals::CheckText(node->right.text);
        if (status != 0)
            SetStatus(status);
        bound = {true, node->left.number, node->type == DegreesNumber};
        return bound;
    }
    case Infinity:
        bound = {true,
                 node->left.sign < 0 ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity(),
                 false};
        return bound;
    case Reference: {
        const CalcSymbol* symbol = node->left.symbol;
        if (symbol && symbol->kind >= CalcSymbolKind::Constant &&
            symbol->kind <= CalcSymbolKind::FitParameter) {
            m_symbolRead = true;
            bound = {true, symbol->value, false};
        } else {
            SetStatus(countPass ? CalcStatus::RangeCountWithoutValue : CalcStatus::RangeBoundWithoutValue);
        }
        return bound;
    }
    case ImplicitMultiply:
    case Divide: {
        const Bound left = BoundValue(node->left.node, countPass, depth + 1);
        const Bound right = BoundValue(node->right.node, countPass, depth + 1);
        if (left.ok && right.ok) {
            bound.ok = true;
            bound.value = node->type == Divide ? left.value / right.value : left.value * right.value;
            bound.degrees = left.degrees || right.degrees;
        }
        return bound;
    }
    case UnaryMinus:
        bound = BoundValue(node->left.node, countPass, depth + 1);
        bound.value = -bound.value;
        return bound;
    case UnaryPlus:
        if (CalcLiterals::IsLiteral(node->left.node) || countPass)
            return BoundValue(node->left.node, countPass, depth + 1);
        return bound;
    case Parentheses:
        return BoundValue(node->left.node, countPass, depth + 1);
    default:
        return bound;
    }
}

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
    if (CalcLiterals::HasSeparator(literal->right.text))
        return failure;
    value = negated ? -literal->left.number : literal->left.number;
    if (!IsWhole(value) || value < least || (odd && std::fmod(value, 2.0) == 0.0))
        return failure;
    return 0;
}

CalcSemanticCheck::Outcome CalcSemanticCheck::CheckValueRange(CalcNode* node, Bound& low, Bound& high)
{
    low = BoundValue(node->left.node, false, 0);
    high = BoundValue(node->right.node, false, 0);
    if (!low.ok || !high.ok) {
        m_status = CalcStatus::RangeBoundWithoutValue;
        return {RangeResult, CalcValueState::Invalid};
    }
    if (low.degrees != high.degrees)
        SetStatus(CalcStatus::RangeDegreesMixed);
    m_rangeDegrees = low.degrees;
    return {RangeResult, qint8(Acceptable() ? 0 : CalcValueState::Invalid)};
}

CalcSemanticCheck::Outcome CalcSemanticCheck::CheckModelRange(CalcNode* node)
{
    m_flags |= CalcCheckFlags::ModelRange;
    CalcNode* values = node->left.node;
    if (values == nullptr || values->type != ValueRange) {
        SetStatus(CalcStatus::RangeMalformed);
        return {RangeResult, CalcValueState::Invalid};
    }
    Bound low;
    Bound high;
    const Outcome range = CheckValueRange(values, low, high);
    StoreClass(values, range.nodeClass);
    if (!Acceptable())
        return {RangeResult, CalcValueState::Invalid};

    const bool lowInfinite = IsInfinity(values->left.node);
    const bool highInfinite = IsInfinity(values->right.node);
    const CalcNode* count = node->right.node;
    if (count == nullptr) {
        m_flags |= CalcCheckFlags::ContinuousRange;
        if (lowInfinite || highInfinite)
            m_flags |= CalcCheckFlags::UnboundedRange;
    } else if (lowInfinite) {
        SetStatus(CalcStatus::RangeMalformed);
    } else {
        m_symbolRead = false;
        const Bound steps = BoundValue(count, true, 0);
        const bool isSigned = count->type == UnaryPlus || count->type == UnaryMinus ||
                              (count->type == Number && count->left.number < 0.0);
        if (!Acceptable()) {
            // the count's own failure (27 for a name without a value)
        } else if (!steps.ok) {
            SetStatus(CalcStatus::RangeCountNotPositiveInteger);
        } else if (isSigned) {
            if (high.value > low.value && steps.value < 0.0)
                SetStatus(CalcStatus::RangeCountAgainstBounds);
            else if (high.value == low.value)
                SetStatus(CalcStatus::RangeMalformed);
            else if (high.value < low.value && steps.value > 0.0)
                SetStatus(CalcStatus::RangeCountAgainstBoundsDown);
            if (Acceptable()) {
                if (highInfinite)
                    m_flags |= CalcCheckFlags::UnboundedRange;
                else if (steps.degrees != m_rangeDegrees)
                    SetStatus(CalcStatus::RangeCountWithoutValue);
            }
        } else if (steps.degrees) {
            SetStatus(CalcStatus::RangeCountWithoutValue);
        } else if (highInfinite) {
            SetStatus(high.value > low.value ? CalcStatus::RangeCountAgainstBounds
                                             : CalcStatus::RangeCountAgainstBoundsDown);
        } else if (steps.value < 1.0) {
            SetStatus(CalcStatus::RangeCountNotPositiveInteger);
        } else if (!m_symbolRead) {
            double value = 0.0;
            if (IntegerLiteral(count, 1.0, false, CalcStatus::RangeCountNotPositiveInteger, value) != 0)
                SetStatus(CalcStatus::RangeCountNotPositiveInteger);
        } else if (!IsWhole(steps.value)) {
            SetStatus(CalcStatus::RangeCountNotPositiveInteger);
        }
    }
    return {RangeResult, qint8(Acceptable() ? 0 : CalcValueState::Invalid)};
}

void CalcSemanticCheck::AnalyseMeasurements()
{
    bool currentRun = false;
    int several = 0;     // references to several-run columns of kinds 10 and 11
    int severalUser = 0; // of kind 10
    bool allGrouped = !m_measurements.IsEmpty();
    QSet<const CalcSymbol*> sources;
    for (const CalcNode* node : m_measurements) {
        const CalcSymbol* symbol = node->left.symbol;
        if (symbol->dataSourceName && symbol->twin)
            symbol = symbol->twin;
        sources.insert(symbol);
        const CalcNode* unit = node->right.node;
        const bool grouped = unit && unit->type == UnitSelector && unit->right.node;
        allGrouped = allGrouped && grouped;
        int runs = 0;
        bool mark = false;
        switch (symbol->kind) {
        case CalcSymbolKind::ModelRangeColumn: {
            m_sourceFlags |= 0x09;
            bool continuous = false;
            bool unbounded = false;
            if (m_sources && m_sources->GetSeriesFlags(symbol, continuous, unbounded)) {
                if (continuous)
                    m_flags |= CalcCheckFlags::ContinuousRange;
                if (unbounded)
                    m_flags |= CalcCheckFlags::UnboundedRange;
            }
            break;
        }
        case CalcSymbolKind::SensorColumn:
            m_sourceFlags |= 0x03;
            currentRun = currentRun || !grouped;
            break;
        case CalcSymbolKind::TimeColumn:
            m_sourceFlags |= 0x05;
            break;
        case CalcSymbolKind::CalculatedColumn:
            m_sourceFlags |= 0x21;
            if (m_sources && m_sources->GetRunInfo(symbol, runs, mark) && mark && !grouped)
                currentRun = true;
            break;
        case CalcSymbolKind::UserEnteredColumn:
        case CalcSymbolKind::OtherColumn: {
            const bool user = symbol->kind == CalcSymbolKind::UserEnteredColumn;
            m_sourceFlags |= user ? 0x81 : 0x01;
            if (m_sources && m_sources->GetRunInfo(symbol, runs, mark)) {
                if (mark) {
                    currentRun = currentRun || !grouped;
                } else if (runs > 1 && !grouped) {
                    ++several;
                    if (user)
                        ++severalUser;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    for (const CalcNode* node : m_boundTransforms) {
        const ZCalcTransformCall* record = node->left.transform;
        m_sourceFlags |= 0x21 | (record->GetSourceFlags() & 0xFF0000u);
        int runs = 0;
        bool mark = false;
        const CalcSymbol* source = record->GetSourceSymbol(m_sources);
        if (m_sources && source && m_sources->GetRunInfo(source, runs, mark) && mark)
            m_flags |= CalcCheckFlags::CurrentRun;
    }
    if (sources.size() > 1 || (!m_boundTransforms.IsEmpty() && !m_measurements.IsEmpty()))
        m_sourceFlags |= 0x10;
    if (currentRun) {
        m_flags |= CalcCheckFlags::CurrentRun;
        if (several >= 1 && severalUser != several)
            SetStatus(CalcStatus::SeveralRunColumnsMixed);
    } else if (several >= 2 && severalUser != several) {
        SetStatus(CalcStatus::SeveralRunColumnsMixed);
    }
    if (allGrouped)
        m_flags |= CalcCheckFlags::AllDataGroupsSelected;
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
    result.value = 0.0;
    if (m_offendingNode) {
        qint32 function = -1;
        if (m_offendingNode->type == Transform && m_offendingNode->left.transform)
            function = m_offendingNode->left.transform->GetFunctionId();
        else if (m_offendingNode->left.symbol &&
                 (m_offendingNode->type == BuiltinCall || m_offendingNode->type == UserCall))
            function = m_offendingNode->left.symbol->functionId;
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
            continue;
        }
        node->valueState = CalcValueState::Ordinary;
        if (CalcNodeHasRight(node) && node->right.node)
            stack.push_back(node->right.node);
        if (CalcNodeHasLeft(node) && node->left.node)
            stack.push_back(node->left.node);
    }
}
