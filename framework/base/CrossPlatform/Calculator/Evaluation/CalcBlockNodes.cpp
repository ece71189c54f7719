#include "Calculator/Evaluation/CalcBlockNodes.h"

#include "Calculator/Evaluation/CalcMathFunctions.h"
#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Transforms/ZCalcFunctionBaseTransform.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"

#include <algorithm>
#include <cstring>

using namespace CalcNodeType;

bool CalcBlockNodes::IsBinaryOperator(qint32 type)
{
    return (type >= Add && type <= ImplicitMultiply) || (type >= Power && type <= LessEqual);
}

bool CalcBlockNodes::IsBranch(qint32 type)
{
    return type == BranchIfThen || type == BranchIfThenElse;
}

quint64 CalcBlockNodes::Bits(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

quint64 CalcBlockNodes::SlotBits(const CalcNodeSlot& slot)
{
    quint64 bits = 0;
    std::memcpy(&bits, &slot, std::min(sizeof(bits), sizeof(slot)));
    return bits;
}

// The children an evaluation of the node evaluates, in order (null for an
// argument position left empty); false when the node cannot be computed over
// blocks: it ends or changes the evaluation of its row, or is malformed.
bool CalcBlockNodes::ChildrenOf(CalcNode* node, ChildList& children)
{
    children = ChildList();
    if (node->valueState == CalcValueState::Constant)
        return true;
    const qint32 type = node->type;
    if (IsBinaryOperator(type)) {
        if (node->left.node == nullptr || node->right.node == nullptr)
            return false;
        children.Add(node->left.node);
        children.Add(node->right.node);
        return true;
    }
    switch (type) {
    case Number:
    case DegreesNumber:
    case Infinity:
    case Reference:
    case FunctionDefinition:
    case EmptyParameter:
        return true;
    case AbsoluteValue:
    case UnaryPlus:
    case UnaryMinus:
    case Parentheses:
        if (node->left.node == nullptr)
            return false;
        children.Add(node->left.node);
        return true;
    case BuiltinCall: {
        const qint32 id = node->left.symbol ? node->left.symbol->functionId : -1;
        if (ZCalcFunctionTable::IsTransform(id))
            return false;
        if (id == kRandomId)
            return true; // a new value for every row; its arguments are not read
        CalcNode* arguments = node->right.node;
        if (CalcMathFunctions::IsBinary(id)) {
            const bool list = arguments && arguments->type == ArgumentList;
            children.Add(list ? arguments->left.node : arguments);
            children.Add(list ? arguments->right.node : nullptr);
        } else if (CalcMathFunctions::IsUnary(id) || id == 62) {
            children.Add(arguments);
        }
        return true;
    }
    case Transform: {
        const ZCalcTransformCall* record = node->left.transform;
        if (record == nullptr || record->GetTransform() == nullptr ||
            (record->NeedsEvaluator() && !record->GetTransform()->TakesArgumentRows()) ||
            record->GetDataArgument() == nullptr)
            return false;
        children.Add(record->GetDataArgument());
        if (record->GetSecondArgument())
            children.Add(record->GetSecondArgument());
        return true;
    }
    case ArgumentList:
    case Sequence:
    case ModelRange:
    case ValueRange:
        children.Add(node->left.node);
        children.Add(node->right.node);
        return true;
    case BranchIfThen:
        if (node->left.node == nullptr || node->right.node == nullptr)
            return false;
        children.Add(node->left.node);
        children.Add(node->right.node);
        return true;
    case BranchIfThenElse: {
        const CalcNode* branches = node->right.node;
        if (branches == nullptr || branches->type != BranchThenElse)
            return true; // real 0, nothing evaluated
        if (node->left.node == nullptr || branches->left.node == nullptr || branches->right.node == nullptr)
            return false;
        children.Add(node->left.node);
        children.Add(branches->left.node);
        children.Add(branches->right.node);
        return true;
    }
    case Assignment:
        // Only at the root (Analyze): the symbol it assigns is written after
        // each block.
        if (node->right.node == nullptr)
            return false;
        children.Add(node->right.node);
        return true;
    default:
        // User function calls change symbols while a row is evaluated; other
        // kinds are not evaluated at all.
        return false;
    }
}

// The constant an empty argument position stands for: an empty value for a
// function's argument, real 0 in a list.
ZDataValue CalcBlockNodes::EmptyPosition(const CalcNode* parent)
{
    return parent->type == BuiltinCall ? ZDataValue() : ZDataValue(0.0);
}

// Whether the children an evaluation goes on to are read through something
// other than the node's own kind, state and slots (an argument list, the pair
// of an if's sides, a call record). A stored constant has none.
bool CalcBlockNodes::HasIndirectChildren(const CalcNode* node)
{
    return node->valueState != CalcValueState::Constant &&
           (node->type == BuiltinCall || node->type == Transform || node->type == BranchIfThenElse);
}

// What a node's symbol or call record stands for: the symbol's kind and
// function, the record's transform.
quint64 CalcBlockNodes::MeaningOf(const CalcNode* node)
{
    if ((node->type == Reference || node->type == BuiltinCall) && node->left.symbol)
        return quint64(quint32(node->left.symbol->kind)) << 32 | quint32(node->left.symbol->functionId);
    if (node->type == Transform && node->left.transform)
        return quint64(quintptr(node->left.transform->GetTransform()));
    return 0;
}
