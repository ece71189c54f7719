/*
 * Searches, marks and rewrites expression trees in place, with explicit stacks instead of
 * recursion. Most functions pass a visitor to WalkPreOrder; marking goes bottom-up because a
 * parent's state depends on what lies below it, and two functions keep their own loops. For data
 * binding, BindTransforms turns calls into Transform nodes, CollectMeasurementsAndTransforms
 * gathers nodes, CollectNodeIdentities reduces them to distinct identities, and MarkBoundNodes
 * writes an index back into each node. UnbindTransforms undoes the first step.
 * CountSignificantDigits derives display precision from the literals, sources and operators in a
 * tree.
 */
#include "Calculator/Tree/CalcNodeWalks.h"

#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Foundation/Numbers/ZNumberText.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace CalcNodeType;

// Pushes the owned children of the node so that the left one is taken first.
template <typename Stack> void PushChildren(Stack& stack, CalcNode* node)
{
    // A reference's right slot may hold text instead of a node, so it must not be pushed. Null
    // children are dropped here, which lets visitors assume a non-null node.
    if (CalcNodeHasRight(node) && node->type != Reference && node->right.node)
        stack.push_back(node->right.node);
    if (CalcNodeHasLeft(node) && node->left.node)
        stack.push_back(node->left.node);
}

// Visits the nodes depth-first, left before right; a visit that answers false
// keeps the walk out of that node's children. References are never entered.
template <typename Visit> void WalkPreOrder(CalcNode* root, Visit visit)
{
    std::vector<CalcNode*> stack;
    if (root)
        stack.push_back(root);
    while (!stack.empty()) {
        CalcNode* node = stack.back();
        stack.pop_back();
        // The children are read after the visit, so a visitor may change the node's type or slots,
        // as BindTransforms does, and the walk follows the new shape.
        if (visit(node) && node->type != Reference)
            PushChildren(stack, node);
    }
}

bool IsMeasurementReference(const CalcNode* node)
{
    return node->type == Reference && node->left.symbol &&
           CalcSymbolKind::IsMeasurement(node->left.symbol->kind);
}

void RaiseFixedDecimals(ZNumberFormatter& formatter, int decimals)
{
    // Only ever raises the count, so the order in which literals are met does not matter: 1.5 and
    // 2.375 end at 3 decimals either way.
    if (decimals > formatter.GetFixedDecimals())
        formatter.SetFixedDecimals(decimals);
}

// Raises the formatter to what a literal's text asks for.
void MeasureLiteral(const QString& text, ZNumberFormatter& formatter, bool currentLanguage)
{
    // Text typed by a user follows the current language's decimal sign; text produced by
    // QString::number uses a point whatever the language, so that caller passes false.
    const ParsedNumber parsed =
        currentLanguage ? ParseNumberInCurrentLanguage(text) : ParseNumber(text, QStringLiteral("."));
    if (parsed.exponentSeen) {
        // Only the fixed mode is switched. Once the formatter is scientific, later literals
        // without an exponent fail the test below and no longer raise the decimals.
        if (formatter.GetOutputFormatMode() == ZNumberFormatter::FixedDecimals)
            formatter.SetOutputFormatMode(ZNumberFormatter::Scientific);
        if (parsed.mantissaDigitCount > formatter.GetDodavuzezaDigits())
            formatter.SetDodavuzezaDigits(parsed.mantissaDigitCount);
    } else if (formatter.GetOutputFormatMode() == ZNumberFormatter::FixedDecimals) {
        RaiseFixedDecimals(formatter, parsed.fractionDigitCount);
    }
}

bool IsWholeNumber(double value)
{
    const double epsilon = 2.220446049250313e-16;
    // Testing against floor and ceil accepts values just under an integer as well as just over.
    // The tolerance is absolute: 1 - 1.1e-16 passes, but from 1 upwards neighbouring doubles are
    // at least this far apart, so only exact integers do. Infinity yields NaN in both differences
    // and is not whole.
    return std::fabs(value - std::floor(value)) < epsilon || std::fabs(std::ceil(value) - value) < epsilon;
}

// Post-order: a node learns whether a marked reference lies below it. match
// answers, for a reference's symbol, the symbol to mark it for, or null.
template <typename Match> bool MarkMatchingReferences(CalcNode* root, bool deleted, bool unbind, Match match)
{
    struct Frame
    {
        CalcNode* node;
        // False on the first sight of a node, when its children are pushed above it; true on the
        // second, when their marks are ready.
        bool expanded;
    };
    std::vector<Frame> stack;
    std::vector<bool> marks; // one entry per finished child, consumed by its parent
    if (root)
        stack.push_back({root, false});
    bool any = false;
    while (!stack.empty()) {
        // This refers into the vector and dangles after any push or pop. The node pointer is
        // therefore copied out, and expanded is set before the children are pushed.
        Frame& frame = stack.back();
        CalcNode* node = frame.node;
        if (node->type == Reference) {
            stack.pop_back();
            const CalcSymbol* symbol = node->left.symbol ? match(node->left.symbol) : nullptr;
            const bool marked = symbol != nullptr;
            if (marked) {
                node->valueState = deleted ? CalcValueState::Invalid : CalcValueState::Undefined;
                if (unbind) {
                    // The name is copied before anything is released. If the copy is null, the
                    // reference keeps its symbol and unit and has only its state changed.
                    // Otherwise the right slot passes from an owned unit to an owned text, and the
                    // null symbol tells readers which of the two it holds.
                    char* name = CopyCalcText(symbol->name.constData(), symbol->name.size());
                    if (name) {
                        FreeCalcNodeTree(node->right.node, true);
                        node->right.text = name;
                        node->left.symbol = nullptr;
                    }
                }
                any = true;
            }
            marks.push_back(marked);
            continue;
        }
        // Both flags must come out the same on the two visits, since they decide first how many
        // children are pushed and later how many marks are popped. That holds because marking a
        // child never changes its parent's slots.
        const bool hasLeft = CalcNodeHasLeft(node) && node->left.node;
        const bool hasRight = CalcNodeHasRight(node) && node->right.node;
        if (!frame.expanded) {
            frame.expanded = true;
            if (hasRight)
                stack.push_back({node->right.node, false});
            if (hasLeft)
                stack.push_back({node->left.node, false});
            continue;
        }
        stack.pop_back();
        bool below = false;
        // Every child's entry is popped even once one is known to be true, or the parent would
        // consume leftovers. For x + 2 with x marked, true and false come off and a single true
        // goes on.
        for (int i = int(hasLeft) + int(hasRight); i > 0; --i) {
            below = below || marks.back();
            marks.pop_back();
        }
        // Whatever state an ancestor had is dropped, so a value stored while it was Constant is no
        // longer taken as current.
        if (below)
            node->valueState = CalcValueState::Ordinary;
        marks.push_back(below);
    }
    return any;
}

} // namespace

bool RewriteNegCalls(CalcNode* root)
{
    struct Step
    {
        CalcNode* node;
        CalcNode* parent;
        // The address of the pointer that leads to the node, so a new node can be inserted above
        // it without searching the parent.
        CalcNode** slot;
    };
    bool rewritten = false;
    std::vector<Step> stack;
    CalcNode* top = root;
    if (root)
        stack.push_back({root, nullptr, &top});
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        CalcNode* node = step.node;
        if (node->type == Reference)
            continue;
        // The kind is checked along with the id, so a symbol of another kind with the same id is
        // left alone.
        if (node->type == BuiltinCall && node->left.symbol &&
            node->left.symbol->functionId == ZCalcFunctionTable::kNegId &&
            node->left.symbol->kind == CalcSymbolKind::BuiltinFunction) {
            CalcNode* argument = node->right.node;
            // Beside an implicit multiplication a bare minus would read as a subtraction, so 2
            // neg(x) becomes 2(-x) and not 2 -x. The wrapper is allocated before this call is
            // altered; if that throws, the call is still whole.
            if (step.parent && step.parent->type == ImplicitMultiply) {
                CalcNode* parentheses = NewCalcNode(Parentheses);
                parentheses->left.node = node;
                parentheses->right.integer = 1;
                *step.slot = parentheses;
            }
            // Prefix kinds keep their operand on the left. The symbol overwritten there is not
            // owned, so nothing leaks, and clearing the right slot keeps the argument from having
            // two owners.
            node->type = UnaryMinus;
            node->left.node = argument;
            node->right.node = nullptr;
            rewritten = true;
        }
        // Descends from the rewritten node, so in neg(neg(x)) the inner call is converted too; its
        // parent is now a UnaryMinus, so it gets no parentheses.
        if (CalcNodeHasRight(node) && node->right.node)
            stack.push_back({node->right.node, node, &node->right.node});
        if (CalcNodeHasLeft(node) && node->left.node)
            stack.push_back({node->left.node, node, &node->left.node});
    }
    return rewritten;
}

bool CollectNodesOfType(CalcNode* root, qint32 type, qint32 stopType, CalcPointerList<CalcNode>& nodes)
{
    bool found = false;
    WalkPreOrder(root, [&](CalcNode* node) {
        if (node->type == type) {
            nodes.Append(node);
            found = true;
        }
        // A node of the stop type can itself be collected, but nothing below it is searched.
        return node->type != stopType;
    });
    return found;
}

void CollectReferencedSymbols(const CalcNode* root, CalcPointerList<CalcSymbol>& symbols)
{
    // The cast only satisfies the walk's signature, as this visitor does not modify nodes. Append
    // is called once per reference, so a symbol used twice is passed twice.
    WalkPreOrder(const_cast<CalcNode*>(root), [&](CalcNode* node) {
        if (node->type == Reference && node->left.symbol)
            symbols.Append(node->left.symbol);
        return true;
    });
}

void CollectMeasurementsAndTransforms(CalcNode* root, CalcPointerList<CalcNode>& nodes)
{
    WalkPreOrder(root, [&](CalcNode* node) {
        // A collected transform stands for its whole call, so references among its arguments are
        // not gathered. A time-of transform is not collected itself, and its arguments are
        // searched.
        if (IsMeasurementReference(node) ||
            (node->type == Transform && node->left.transform && !node->left.transform->IsTimeOf())) {
            nodes.Append(node);
            return false;
        }
        return true;
    });
}

int CountCallArguments(const CalcNode* call, CalcPointerList<CalcNode>* arguments)
{
    if (call == nullptr || (call->type != BuiltinCall && call->type != Transform))
        return 0;
    int count = 0;
    CalcNode* node = call->right.node;
    // Argument lists lean to the right: f(a, b, c) holds a list of a and a list of b and c. Each
    // list counts its left child and the final non-list node counts itself, giving 3. A call
    // without arguments gives 0.
    while (node) {
        ++count;
        if (node->type != ArgumentList) {
            if (arguments)
                arguments->Append(node);
            break;
        }
        if (arguments)
            arguments->Append(node->left.node);
        node = node->right.node;
    }
    return count;
}

bool MarkSymbol(CalcNode* root, const CalcSymbol* symbol, bool deleted, bool unbind)
{
    if (symbol == nullptr)
        return false;
    return MarkMatchingReferences(root, deleted, unbind, [symbol](const CalcSymbol* candidate) {
        return candidate == symbol ? symbol : nullptr;
    });
}

bool MarkSymbols(CalcNode* root, const QSet<const CalcSymbol*>& symbols, bool deleted, bool unbind)
{
    if (symbols.isEmpty())
        return false;
    return MarkMatchingReferences(root, deleted, unbind, [&symbols](const CalcSymbol* candidate) {
        return symbols.contains(candidate) ? candidate : nullptr;
    });
}

bool CollectNodeIdentities(const CalcPointerList<CalcNode>& nodes, QVector<QUuid>& identities)
{
    bool any = false;
    for (const CalcNode* node : nodes) {
        QUuid identity;
        if (node->type == Transform) {
            // A transform without a data set has nothing to bind to and adds no identity.
            identity = node->left.transform ? node->left.transform->GetDataSetIdentity() : QUuid();
            if (identity.isNull())
                continue;
        } else if (node->type == Reference && node->left.symbol) {
            identity = node->left.symbol->euid;
        } else {
            continue;
        }
        // Identities stay in the order first met, after those the caller already had. The result
        // is true only when a new one was added.
        if (!identities.contains(identity)) {
            identities.append(identity);
            any = true;
        }
    }
    return any;
}

bool MarkBoundNodes(const CalcPointerList<CalcNode>& nodes, const QVector<QUuid>& identities,
                    const QVector<int>& bindingIndexes)
{
    // The two vectors are parallel, so a mismatch is refused before any node is touched.
    if (identities.size() != bindingIndexes.size())
        return false;
    for (CalcNode* node : nodes) {
        QUuid identity;
        if (node->type == Transform && node->left.transform)
            identity = node->left.transform->GetDataSetIdentity();
        else if (node->type == Reference && node->left.symbol)
            identity = node->left.symbol->euid;
        // With identities A, B and indexes 4, 7, a node for B is marked Bound with 7. The first
        // node whose identity is not listed ends the call with false, and nodes handled before it
        // keep their new state.
        const int position = identities.indexOf(identity);
        if (position < 0)
            return false;
        node->valueState = CalcValueState::Bound;
        node->storedValue = bindingIndexes.at(position);
    }
    return true;
}

int BindTransforms(CalcNode* root)
{
    int bound = 0;
    WalkPreOrder(root, [&](CalcNode* node) {
        if (node->type == BuiltinCall) {
            // The record is created while the node is still a BuiltinCall with its symbol in the
            // left slot. After that the slot is reused for the record, which the node then owns; a
            // null result leaves the call as it was.
            if (std::unique_ptr<ZCalcTransformCall> record = ZCalcTransformCall::CreateFor(node)) {
                node->type = Transform;
                node->left.transform = record.release();
                ++bound;
            }
        }
        return true;
    });
    return bound;
}

void UnbindTransforms(CalcNode* root)
{
    WalkPreOrder(root, [](CalcNode* node) {
        if (node->type == Transform) {
            // The record is taken out before the slot is overwritten and deleted only after its
            // function symbol has been read back.
            ZCalcTransformCall* record = node->left.transform;
            node->type = BuiltinCall;
            node->left.symbol = record ? record->GetFunctionSymbol() : nullptr;
            delete record;
        }
        return true;
    });
}

bool CountSignificantDigits(const CalcNode* root, ZNumberFormatter& formatter,
                            const std::function<bool(const CalcSymbol*, ZNumberFormatter&)>& readSourceFormat)
{
    if (root == nullptr)
        return false;
    bool measured = false;
    bool computed = false;
    std::vector<const CalcNode*> stack{root};
    while (!stack.empty()) {
        const CalcNode* node = stack.back();
        stack.pop_back();
        switch (node->type) {
        case Number:
        case DegreesNumber:
        case Infinity:
            if (node->right.text) {
                MeasureLiteral(QString::fromUtf8(node->right.text), formatter, true);
                measured = true;
            }
            continue;
        case Reference: {
            const CalcSymbol* symbol = node->left.symbol;
            // This is a range test, so it depends on the order of the symbol kinds: a kind
            // inserted between these two would be included. An empty callback makes it false.
            if (symbol && symbol->kind >= CalcSymbolKind::Constant &&
                symbol->kind <= CalcSymbolKind::FitParameter && readSourceFormat) {
                // A fresh formatter for each reference keeps one source's settings from carrying
                // over to the next.
                ZNumberFormatter source;
                if (readSourceFormat(symbol, source)) {
                    RaiseFixedDecimals(formatter, source.GetFixedDecimals());
                    measured = true;
                }
            }
            continue;
        }
        case ModelRange: {
            if (node->left.node)
                stack.push_back(node->left.node);
            const CalcNode* count = node->right.node;
            // A signed right child is measured as a literal of its own. Otherwise the spacing
            // between values sets the precision: a range from 0 to 1 with 4 steps gives 0.25, so
            // two decimals. A step count that truncates to 0 yields infinity instead of a division
            // by zero.
            if (count && (count->type == UnaryPlus || count->type == UnaryMinus)) {
                stack.push_back(count);
            } else if (count) {
                double low = 0.0;
                double high = 0.0;
                double steps = 0.0;
                ReadModelRange(node, low, high, steps);
                const double whole = std::trunc(steps);
                const double step =
                    whole != 0.0 ? (high - low) / whole : std::numeric_limits<double>::infinity();
                MeasureLiteral(QString::number(step, 'g', 6), formatter, false);
                measured = true;
            }
            continue;
        }
        case Divide:
        case BuiltinCall:
            computed = true;
            break;
        case Power:
        case SuperscriptPower: {
            const CalcNode* exponent = node->right.node;
            // A constant exponent of at least 1 adds no digits requirement of its own. Any other
            // exponent, such as 0.5, -1 or one not marked Constant, counts as a computation.
            // storedValue is read only after the state confirms it.
            if (!(exponent && exponent->valueState == CalcValueState::Constant &&
                  exponent->storedValue >= 1.0))
                computed = true;
            break;
        }
        default:
            break;
        }
        if (CalcNodeHasRight(node) && node->right.node)
            stack.push_back(node->right.node);
        if (CalcNodeHasLeft(node) && node->left.node)
            stack.push_back(node->left.node);
    }
    // Division, calls and such powers ask for at least three decimals, unless the whole tree is a
    // constant integer: 6 / 2 stored as 3 stays as it is, while 1 / 4 gets three. This minimum
    // does not count as a measurement in the result.
    if (computed && !(root->valueState == CalcValueState::Constant && IsWholeNumber(root->storedValue)))
        RaiseFixedDecimals(formatter, 3);
    return measured;
}
