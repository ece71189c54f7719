#pragma once

// One node of a calculator expression tree and the shared operations on trees:
// creation, deep copy, release, classification, constant value and precedence.
//
// Ownership: a node owns the children its kind lists (CalcNodeHasLeft and
// CalcNodeHasRight) and the texts of literals, infinities, unbound references
// and expression strings. Symbols are never owned by a node; a Transform node
// owns its call record. Every walk over a tree is iterative, so trees of any
// depth are copied, released and measured without deep recursion.

#include <QtGlobal>
#include <cstddef>

struct CalcNode;
struct CalcSymbol;
class CalcNodeList;
class ZCalcTransformCall;

// Node kinds; the numbers are the "Type" values saved documents carry.
namespace CalcNodeType {
enum Value : qint32
{
    UnresolvedColumn = 0,
    Number = 1,
    DegreesNumber = 2,
    Reference = 3,
    UnitSelector = 4,
    Add = 5,
    Subtract = 6,
    Multiply = 7,
    Divide = 8,
    ImplicitMultiply = 9,
    AbsoluteValue = 10,
    UnaryPlus = 11,
    UnaryMinus = 12,
    Power = 13,
    SuperscriptPower = 14,
    Greater = 15,
    Less = 16,
    NotEqual = 17,
    Equal = 18,
    GreaterEqual = 19,
    LessEqual = 20,
    BuiltinCall = 21,
    UserCall = 22,
    FunctionDefinition = 23,
    Transform = 24,
    ArgumentList = 25,
    Sequence = 26,
    Assignment = 27,
    Parentheses = 28,
    ExpressionString = 29,
    BadAssignment = 30,
    ModelRange = 31,
    ValueRange = 32,
    BranchIfThen = 33,
    BranchIfThenElse = 34,
    BranchThenElse = 35,
    Infinity = 36,
    DataGroupSelector = 37,
    EmptyParameter = 38,
    LastType = EmptyParameter
};
} // namespace CalcNodeType

// Values of a node's valueState.
namespace CalcValueState {
enum Value : qint32
{
    Ordinary = 0,
    Constant = 1,  // storedValue holds the value
    Undefined = 2, // reads an undefined name, or its symbol changed
    Bound = 3,     // a reference bound to a column; storedValue holds the binding index
    Invalid = 4    // refused by the checks, or its symbol was deleted
};
} // namespace CalcValueState

// A child slot: which member is in use follows from the node's type.
union CalcNodeSlot {
    CalcNode* node;
    CalcSymbol* symbol;
    char* text; // owned, NUL-terminated UTF-8
    double number;
    qint32 integer;
    qint8 sign;
    ZCalcTransformCall* transform;
};

struct CalcNode
{
    qint32 type = 0;
    qint32 valueState = 0;
    double storedValue = 0.0;
    // Bytes of white space skipped before each of the node's own tokens; for an
    // argument list the fourth is the separator written, for an expression
    // string the length of its marked span.
    quint8 wsCount[4] = {0, 0, 0, 0};
    CalcNodeSlot left = {nullptr};
    CalcNodeSlot right = {nullptr};
};

// Owned texts of nodes: a NUL-terminated copy of `size` bytes (of the whole
// NUL-terminated text when size is negative); null for a null text.
char* CopyCalcText(const char* text, std::ptrdiff_t size = -1);
void FreeCalcText(char* text);

// A new node of the type, appended to the list when one is given. Throws
// std::bad_alloc when memory (or the list's allocation limit) runs out; the
// parser turns that into a failed parse.
CalcNode* NewCalcNode(qint32 type, CalcNodeList* list = nullptr);
// Deep copy of type and payload (never valueState, storedValue or wsCount); a
// Transform becomes the BuiltinCall of its function. Null for null, and null
// (with nothing leaked) when memory runs out.
CalcNode* CopyCalcNode(const CalcNode* node);
// Copies type, valueState, storedValue and both slots of source into target;
// the operand of a prefix kind is deep-copied, a literal's text is shared.
// False when the deep copy runs out of memory (target unchanged).
bool AssignCalcNode(CalcNode* target, const CalcNode* source);
// Releases the node's own payload and the node, not its children.
void FreeCalcNode(CalcNode* node);
// With deep set also every owned child, at any depth.
void FreeCalcNodeTree(CalcNode* node, bool deep = true);

bool CalcNodeHasLeft(const CalcNode* node);
bool CalcNodeHasRight(const CalcNode* node);

// Classification of type numbers.
bool IsConstantLiteralType(qint32 type); // 1, 2, 36
bool IsNumberType(qint32 type);          // 1, 2
bool IsReferenceType(qint32 type);       // 3
bool IsOperandLeafType(qint32 type);     // 1, 2, 3, 36
bool IsArithmeticOperatorType(qint32 type);
bool IsPrefixOperatorType(qint32 type);
bool IsBinaryOperatorType(qint32 type);
bool IsMultiplicativeType(qint32 type);
bool TypeHasLeftChild(qint32 type);
bool TypeHasRightChild(qint32 type);

// 0 comparisons and argument lists, 1 additive, 2 multiplicative, 3 powers and
// calls, 4 prefix kinds, 5 leaves and assignments, -1 anything else.
int CalcNodePrecedence(qint32 type);
int CompareCalcNodePrecedence(qint32 a, qint32 b);

// The value of a constant node: its stored value in state 1; a literal's value
// (a degree literal as written); a reference's symbol value; through prefix
// signs and parentheses; plus or minus infinity for an Infinity; else 0.
double CalcNodeConstantValue(const CalcNode* node);
// Low and high bound and count of a ModelRange (count 0 without one); false for
// any other node or a range without its ValueRange.
bool ReadModelRange(const CalcNode* node, double& low, double& high, int& count);
bool ReadModelRange(const CalcNode* node, double& low, double& high, double& count);
