/*
 * Creates, copies, assigns and frees the nodes of an expression tree, sorts their types into
 * groups and reads constant values from them. What a node's left and right slots hold depends on
 * its type: a child, a text, a symbol, a number or a transform. CalcNodeHasLeft and
 * CalcNodeHasRight tell whether a slot holds a child, and both copying and freeing a tree rely on
 * them. These two use a stack of their own instead of recursion, so a deep tree does not exhaust
 * the call stack.
 */
#include "Calculator/Tree/CalcNode.h"

#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Parsing/CalcNodeList.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

using namespace CalcNodeType;

// Returns null instead of throwing when memory runs out; CopyCalcNode turns that into its own
// failure path.
CalcNode* AllocateNode(qint32 type)
{
    CalcNode* node = new (std::nothrow) CalcNode;
    if (node)
        node->type = type;
    return node;
}

// Copies the payload of one node into a fresh copy; children are left null for
// the caller to fill. False when a text could not be copied.
bool CopyPayload(const CalcNode* source, CalcNode* copy)
{
    switch (source->type) {
    case Number:
    case DegreesNumber:
        copy->left.number = source->left.number;
        copy->right.text = CopyCalcText(source->right.text);
        // A missing source text is no failure; only a text that was there and could not be copied
        // is.
        return source->right.text == nullptr || copy->right.text != nullptr;
    case Reference:
        // The symbol decides what the right slot is: without one it is a text owned by the node,
        // with one it is a child that the caller copies.
        copy->left.symbol = source->left.symbol;
        if (source->left.symbol == nullptr) {
            copy->right.text = CopyCalcText(source->right.text);
            return source->right.text == nullptr || copy->right.text != nullptr;
        }
        return true;
    case BuiltinCall:
    case UserCall:
    case FunctionDefinition:
    case Assignment:
    case BadAssignment:
        // The symbol is shared between source and copy, not duplicated.
        copy->left.symbol = source->left.symbol;
        return true;
    case Transform:
        // The transform object belongs to the source node, which deletes it when freed. The copy
        // therefore goes back to a plain call of the same function symbol.
        copy->type = BuiltinCall;
        copy->left.symbol = source->left.transform ? source->left.transform->GetFunctionSymbol() : nullptr;
        return true;
    case UnitSelector:
    case DataGroupSelector:
        // The right slot of a UnitSelector is a child and is left to the caller; copying the
        // pointer here would give it two owners.
        copy->left = source->left;
        if (source->type == DataGroupSelector)
            copy->right = source->right;
        return true;
    case ExpressionString:
        copy->left.text = CopyCalcText(source->left.text);
        copy->right.integer = source->right.integer;
        return source->left.text == nullptr || copy->left.text != nullptr;
    case Infinity:
        copy->left.sign = source->left.sign;
        copy->right.text = CopyCalcText(source->right.text);
        return source->right.text == nullptr || copy->right.text != nullptr;
    case Parentheses:
        copy->right.integer = source->right.integer;
        return true;
    default:
        return true;
    }
}

} // namespace

// Copies exactly size bytes, or up to the terminator when size is negative, and adds a terminator:
// "sin(x)" with size 3 gives "sin". Null for a null text or when memory runs out; the result is
// released with FreeCalcText.
char* CopyCalcText(const char* text, std::ptrdiff_t size)
{
    if (text == nullptr)
        return nullptr;
    const std::size_t length = size < 0 ? std::strlen(text) : std::size_t(size);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void FreeCalcText(char* text)
{
    delete[] text;
}

CalcNode* NewCalcNode(qint32 type, CalcNodeList* list)
{
    // Asked before allocating, so a refused request leaves nothing to clean up.
    if (list && !list->MayAllocate())
        throw std::bad_alloc();
    CalcNode* node = new CalcNode;
    node->type = type;
    if (list) {
        try {
            list->AppendNew(node);
        } catch (...) {
            // The list did not take the node, so nobody else could free it.
            delete node;
            throw;
        }
    }
    return node;
}

// Copies a whole tree, or returns null for a null node or when memory runs out during the walk.
// Each pending step pairs a source node with the slot that is to receive its copy. Those slots lie
// in the copied nodes, not in the vector, so they stay valid while it grows.
CalcNode* CopyCalcNode(const CalcNode* node)
{
    if (node == nullptr)
        return nullptr;
    struct Pending
    {
        const CalcNode* source;
        CalcNode** slot;
    };
    CalcNode* root = nullptr;
    std::vector<Pending> pending;
    pending.push_back({node, &root});
    try {
        while (!pending.empty()) {
            const Pending step = pending.back();
            pending.pop_back();
            CalcNode* copy = AllocateNode(step.source->type);
            if (copy == nullptr)
                throw std::bad_alloc();
            *step.slot = copy;
            // The copy is already linked into its slot, so a failure here lets the cleanup below
            // reach it through root, along with what was copied earlier.
            if (!CopyPayload(step.source, copy))
                throw std::bad_alloc();
            // A copy takes over exactly the children the source owns.
            if (CalcNodeHasRight(step.source) && step.source->right.node)
                pending.push_back({step.source->right.node, &copy->right.node});
            if (CalcNodeHasLeft(step.source) && step.source->left.node)
                pending.push_back({step.source->left.node, &copy->left.node});
        }
    } catch (const std::bad_alloc&) {
        FreeCalcNodeTree(root, true);
        return nullptr;
    }
    return root;
}

bool AssignCalcNode(CalcNode* target, const CalcNode* source)
{
    if (target == nullptr || source == nullptr)
        return false;
    // Worked out in a local first: if copying the operand fails, the target is still unchanged.
    CalcNodeSlot left = source->left;
    if (IsPrefixOperatorType(source->type) && source->left.node) {
        left.node = CopyCalcNode(source->left.node);
        if (left.node == nullptr)
            return false;
    }
    target->type = source->type;
    target->valueState = source->valueState;
    target->storedValue = source->storedValue;
    target->left = left;
    // Apart from a prefix operator's operand, slots are taken over as they are, so both nodes then
    // refer to the same right child or text. The target's earlier contents are overwritten without
    // being freed.
    target->right = source->right;
    return true;
}

// Frees the node and what it owns besides children; the children are the business of
// FreeCalcNodeTree.
void FreeCalcNode(CalcNode* node)
{
    if (node == nullptr)
        return;
    switch (node->type) {
    case Number:
    case DegreesNumber:
    case Infinity:
        FreeCalcText(node->right.text);
        break;
    case Reference:
        // With a symbol the right slot is a child, not a text, and must not be freed as one.
        if (node->left.symbol == nullptr)
            FreeCalcText(node->right.text);
        break;
    case FunctionDefinition:
        if (node->left.symbol) {
            FreeChain(node->left.symbol->dependencies);
            // The symbol outlives the node, so its pointer is cleared to keep the freed chain from
            // being used or freed again.
            node->left.symbol->dependencies = nullptr;
        }
        break;
    case Transform:
        delete node->left.transform;
        break;
    case ExpressionString:
        FreeCalcText(node->left.text);
        break;
    default:
        break;
    }
    delete node;
}

// Frees only the node itself unless deep is set. A deep free needs a real tree: a node reachable
// by two paths would be freed twice.
void FreeCalcNodeTree(CalcNode* node, bool deep)
{
    if (node == nullptr)
        return;
    if (!deep) {
        FreeCalcNode(node);
        return;
    }
    std::vector<CalcNode*> stack;
    stack.push_back(node);
    while (!stack.empty()) {
        CalcNode* current = stack.back();
        stack.pop_back();
        // Children are collected before the node is freed, since its slots cannot be read
        // afterwards.
        if (CalcNodeHasLeft(current) && current->left.node)
            stack.push_back(current->left.node);
        if (CalcNodeHasRight(current) && current->right.node)
            stack.push_back(current->right.node);
        FreeCalcNode(current);
    }
}

bool CalcNodeHasLeft(const CalcNode* node)
{
    return node && TypeHasLeftChild(node->type);
}

bool CalcNodeHasRight(const CalcNode* node)
{
    if (node == nullptr)
        return false;
    // Mirrors the two forms of a reference; without a symbol the right slot is a text and
    // following it as a node would be invalid.
    if (node->type == Reference)
        return node->left.symbol != nullptr;
    return TypeHasRightChild(node->type);
}

bool IsConstantLiteralType(qint32 type)
{
    return type == Number || type == DegreesNumber || type == Infinity;
}

bool IsNumberType(qint32 type)
{
    return type == Number || type == DegreesNumber;
}

bool IsReferenceType(qint32 type)
{
    return type == Reference;
}

bool IsOperandLeafType(qint32 type)
{
    return IsConstantLiteralType(type) || type == Reference;
}

// This and the following tests compare ranges and so depend on the numeric order of CalcNodeType;
// a type added or moved there can change several groups at once.
bool IsArithmeticOperatorType(qint32 type)
{
    return type >= Add && type <= ImplicitMultiply;
}

bool IsPrefixOperatorType(qint32 type)
{
    return (type >= AbsoluteValue && type <= UnaryMinus) || type == Parentheses;
}

bool IsBinaryOperatorType(qint32 type)
{
    return (type >= Add && type <= ImplicitMultiply) || (type >= Power && type <= LessEqual);
}

bool IsMultiplicativeType(qint32 type)
{
    return (type >= Multiply && type <= ImplicitMultiply) || type == Power || type == SuperscriptPower;
}

// Must agree with how the slots are used: a type wrongly included here would have its left number,
// symbol or text followed as a node when a tree is copied or freed.
bool TypeHasLeftChild(qint32 type)
{
    return (type >= Add && type <= LessEqual) || type == ArgumentList || type == Sequence ||
           type == Parentheses || (type >= ModelRange && type <= BranchThenElse);
}

bool TypeHasRightChild(qint32 type)
{
    return (type >= UnitSelector && type <= ImplicitMultiply) || (type >= Power && type <= Assignment) ||
           (type >= BadAssignment && type <= BranchThenElse);
}

// A higher number binds tighter, from 0 for comparisons and argument lists to 5 for operands; -1
// marks types without a precedence.
int CalcNodePrecedence(qint32 type)
{
    if ((type >= Greater && type <= LessEqual) || type == ArgumentList)
        return 0;
    if (type == Add || type == Subtract)
        return 1;
    if (type == Multiply || type == Divide || type == ImplicitMultiply)
        return 2;
    if (type == Power || type == SuperscriptPower || (type >= BuiltinCall && type <= Transform))
        return 3;
    if (IsPrefixOperatorType(type))
        return 4;
    if ((type >= Number && type <= Reference) || type == Assignment || type == Infinity ||
        type == EmptyParameter)
        return 5;
    return -1;
}

// Returns -1, 0 or 1: Add against Multiply compares 1 with 2 and gives -1.
int CompareCalcNodePrecedence(qint32 a, qint32 b)
{
    const int pa = CalcNodePrecedence(a);
    const int pb = CalcNodePrecedence(b);
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// Follows signs and parentheses down to a constant, without evaluating operators. For -(-5) the
// sign turns to -1 and back to 1, giving 5. A null node, a reference without symbol or another
// type gives 0, which cannot be told from a real 0.
double CalcNodeConstantValue(const CalcNode* node)
{
    double sign = 1.0;
    while (node) {
        // A stored constant ends the walk at this node, whatever its type; the signs passed so far
        // still apply.
        if (node->valueState == CalcValueState::Constant)
            return sign * node->storedValue;
        switch (node->type) {
        case Number:
        case DegreesNumber:
            return sign * node->left.number;
        case Reference:
            return node->left.symbol ? sign * node->left.symbol->value : 0.0;
        case UnaryPlus:
        case Parentheses:
            node = node->left.node;
            break;
        case UnaryMinus:
            sign = -sign;
            node = node->left.node;
            break;
        case Infinity:
            return sign * (node->left.sign < 0 ? -std::numeric_limits<double>::infinity()
                                               : std::numeric_limits<double>::infinity());
        default:
            return 0.0;
        }
    }
    return 0.0;
}

// Expects a ModelRange whose left child is a ValueRange holding low and high; the right child is
// the count, 0 when absent. On false the outputs are not touched.
bool ReadModelRange(const CalcNode* node, double& low, double& high, double& count)
{
    if (node == nullptr || node->type != ModelRange || node->left.node == nullptr ||
        node->left.node->type != ValueRange)
        return false;
    low = CalcNodeConstantValue(node->left.node->left.node);
    high = CalcNodeConstantValue(node->left.node->right.node);
    count = node->right.node ? CalcNodeConstantValue(node->right.node) : 0.0;
    return true;
}

bool ReadModelRange(const CalcNode* node, double& low, double& high, int& count)
{
    double real = 0.0;
    if (!ReadModelRange(node, low, high, real))
        return false;
    // Converting NaN or a value beyond int's range is undefined in C++, so these are handled
    // first: NaN gives 0, 1e12 the largest int. Other values lose their fraction, so 3.9 becomes
    // 3.
    if (!(real == real) || real >= double(std::numeric_limits<int>::max()))
        count = real == real ? std::numeric_limits<int>::max() : 0;
    else if (real <= double(std::numeric_limits<int>::min()))
        count = std::numeric_limits<int>::min();
    else
        count = int(real);
    return true;
}
