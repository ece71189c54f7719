/*
 * Both repairs first collect the built-in calls of the line's tree into a list and then patch the
 * tree in place, changing number nodes or splicing in new argument nodes while the call nodes stay
 * where they are. A line without an expression or a tree is left alone and answers false. The
 * line's caches are dropped once, after the loop and only when something changed; the argument
 * repair then also updates the expression's dependencies, since it brings a new symbol into the
 * tree.
 */
#include "Calculator/Scopes/ZCalcArgumentRepairs.h"

#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <cmath>

namespace {

constexpr qint32 kIntegralFunctionId = 40;
constexpr qint32 kDerivativeFunctionId = 41;

// The value written back as the text a number node shows.
void SetWindowNumberText(CalcNode* number, long long value)
{
    // The node owns its text, so the old copy is freed before the new one takes its place. A
    // number without text gets none.
    if (number->right.text == nullptr)
        return;
    FreeCalcText(number->right.text);
    number->right.text = CopyCalcText(QByteArray::number(value).constData());
}

} // namespace

bool ZCalcArgumentRepairs::NormalizeSmoothWindows()
{
    ZCalcExpression* expression = m_line.GetExpressionObject();
    if (!expression || !expression->GetRoot())
        return false;
    CalcPointerList<CalcNode> calls;
    CollectNodesOfType(expression->GetRoot(), CalcNodeType::BuiltinCall, -1, calls);
    bool changed = false;
    for (CalcNode* call : calls) {
        const CalcSymbol* function = call->left.symbol;
        CalcNode* arguments = call->right.node;
        if (function == nullptr || function->functionId != CalcSymbol::kSmoothFunctionId ||
            arguments == nullptr || arguments->type != CalcNodeType::ArgumentList)
            continue;
        CalcNode* first = arguments->left.node;
        if (first == nullptr || first->type != CalcNodeType::Number)
            continue;
        const double raw = first->left.number;
        // Infinity and NaN have no integer to round to, so such a window stays as it is.
        if (!std::isfinite(raw))
            continue;
        long long w = raw >= 9.0e15 ? 1000000 : raw <= -9.0e15 ? 0 : static_cast<long long>(std::trunc(raw));
        if (w < 5)
            w = 5;
        if (w >= 1000000)
            w = 999999;
        // The upper clamp is odd, so the largest even value here is 999998 and adding one stays in
        // range. A window of 8 becomes 9.
        if (w % 2 == 0)
            w += 1;
        // The comparison is with the raw value: 7.0 is kept untouched, while 7.9 truncates to 7
        // and is rewritten.
        if (double(w) == raw)
            continue;
        first->left.number = double(w);
        SetWindowNumberText(first, w);
        changed = true;
    }
    if (changed)
        m_line.DropCaches();
    return changed;
}

bool ZCalcArgumentRepairs::AddMissingIndependentArguments(QStringList& oldNames, QStringList& newNames)
{
    ZCalcExpression* expression = m_line.GetExpressionObject();
    if (!expression || !expression->GetRoot() || m_line.GetContainer() == nullptr)
        return false;
    CalcPointerList<CalcNode> calls;
    CollectNodesOfType(expression->GetRoot(), CalcNodeType::BuiltinCall, -1, calls);
    bool changed = false;
    for (CalcNode* call : calls) {
        const CalcSymbol* function = call->left.symbol;
        if (function == nullptr)
            continue;
        const int wanted = function->functionId == kIntegralFunctionId     ? 2
                           : function->functionId == kDerivativeFunctionId ? 3
                                                                           : 0;
        // Only a call exactly one argument short is repaired: an integral with one argument or a
        // derivative with two. A completed call no longer matches, so a second run leaves it
        // alone.
        if (wanted == 0 || CountCallArguments(call) != wanted - 1 || call->right.node == nullptr)
            continue;
        // The last argument and the slot that holds it.
        CalcNodeSlot* slot = &call->right;
        while (slot->node && slot->node->type == CalcNodeType::ArgumentList)
            slot = &slot->node->right;
        CalcNode* last = slot->node;
        if (last == nullptr)
            continue;
        CalcSymbol* h = nullptr;
        if (last->type == CalcNodeType::Reference) {
            h = last->left.symbol;
        } else {
            CalcPointerList<CalcNode> references;
            CollectNodesOfType(last, CalcNodeType::Reference, -1, references);
            if (!references.IsEmpty())
                h = references.At(0)->left.symbol;
        }
        CalcSymbol* numbered = m_line.NewNumberedSymbol(h);
        if (numbered == nullptr)
            continue;
        CalcNode* list = NewCalcNode(CalcNodeType::ArgumentList);
        CalcNode* reference = NewCalcNode(CalcNodeType::Reference);
        if (list == nullptr || reference == nullptr) {
            FreeCalcNode(list);
            FreeCalcNode(reference);
            continue;
        }
        reference->left.symbol = numbered;
        // The last argument moves into the left of the new list and the new reference follows it.
        // A single argument y thus becomes (y, new), and a list (a, b) becomes (a, (b, new)).
        list->left.node = last;
        list->right.node = reference;
        list->wsCount[3] = ',';
        slot->node = list;
        oldNames << QString::fromUtf8(h->name);
        newNames << QString::fromUtf8(numbered->name);
        changed = true;
    }
    if (changed) {
        m_line.DropCaches();
        expression->UpdateDependencies();
    }
    return changed;
}
