/*
 * Decides which nodes of an expression's tree get bindings and gives column functions hidden
 * expressions of their own where needed. Count has to run on the tree before ChooseBoundNodes,
 * which relies on its number; ProcessNodes then walks nested functions and has CreateHidden make
 * the hidden expressions. These are owned here, and job stops, symbol changes and the angle mode
 * are passed on to them. A single column function is remembered instead and answers the transform
 * queries. Tree nodes are held by plain pointer, so Forget and ReleaseHidden belong before the
 * tree goes.
 */
#include "Calculator/Expressions/ZCalcColumnFunctions.h"

#include "Calculator/Evaluation/ZCalcTransformCall.h"
#include "Calculator/Expressions/ZCalcInternalExpression.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcNodeWalks.h"

ZCalcColumnFunctions::ZCalcColumnFunctions(ZCalcExpression& owner) : m_owner(owner) {}

ZCalcColumnFunctions::~ZCalcColumnFunctions()
{
    ReleaseHidden();
}

void ZCalcColumnFunctions::Count(CalcNode* root, bool takeSingle)
{
    CalcPointerList<CalcNode> transforms;
    CollectNodesOfType(root, CalcNodeType::Transform, -1, transforms);
    m_count = transforms.Count();
    // With another count m_single is left as it was; only Forget clears it.
    if (takeSingle && m_count == 1)
        m_single = transforms.At(0);
}

void ZCalcColumnFunctions::Forget()
{
    m_count = 0;
    m_single = nullptr;
}

void ZCalcColumnFunctions::ChooseBoundNodes(CalcNode* root, const CalcPointerList<CalcNode>& measurements,
                                            const QString& ownerName, CalcPointerList<CalcNode>& bound)
{
    CalcPointerList<CalcNode> nodes;
    if (m_count == 0) {
        nodes.AppendAll(measurements);
    } else {
        CalcPointerList<CalcNode> transforms;
        // The tree is searched again because the count comes from an earlier call; if no function
        // is found now, the plain measurements are bound.
        if (m_count == 1 && !CollectNodesOfType(root, CalcNodeType::Transform, -1, transforms))
            nodes.AppendAll(measurements);
        else
            CollectMeasurementsAndTransforms(root, nodes);
    }
    ProcessNodes(nodes, true, ownerName, bound);
}

void ZCalcColumnFunctions::ProcessNodes(const CalcPointerList<CalcNode>& nodes, bool firstPass,
                                        const QString& ownerName, CalcPointerList<CalcNode>& bound)
{
    bool anyTransform = false;
    for (const CalcNode* node : nodes)
        anyTransform = anyTransform || node->type == CalcNodeType::Transform;
    if (!anyTransform) {
        bound.AppendAll(nodes);
        return;
    }
    if (firstPass && nodes.Count() == 1) {
        // The only column function is computed by the expression itself; what
        // it reads is bound, and only functions nested in it get their own.
        CalcNode* single = nodes.At(0);
        // Say the list holds only F, F reads G, and G reads column a. F becomes the single
        // function, G gets a hidden expression, and the bound nodes are G and a. The recursion
        // passes false for firstPass, otherwise G would be taken as the single function in place
        // of F.
        m_single = single;
        CalcPointerList<CalcNode> inner;
        CollectMeasurementsAndTransforms(single->right.node, inner);
        ProcessNodes(inner, false, ownerName, bound);
        return;
    }
    for (CalcNode* node : nodes) {
        if (node->type != CalcNodeType::Transform) {
            bound.Append(node);
            continue;
        }
        CalcPointerList<CalcNode> inner;
        CollectMeasurementsAndTransforms(node->right.node, inner);
        CalcPointerList<CalcNode> innerBound;
        // Inner functions come first, so their hidden expressions exist, and stand earlier in
        // m_hidden, before the outer one is made.
        ProcessNodes(inner, false, ownerName, innerBound);
        // A function that reads nothing bound gets no hidden expression and no binding. For F over
        // column a and G over column b side by side, the bound order is F, a, G, b.
        if (!innerBound.IsEmpty() && CreateHidden(node, ownerName))
            bound.Append(node);
        // The expression computes the call itself as long as nothing reads the
        // hidden column for it, so what the call reads stays bound here too.
        bound.AppendAll(innerBound);
    }
}

bool ZCalcColumnFunctions::CreateHidden(CalcNode* transform, const QString& ownerName)
{
    auto hidden = std::make_unique<ZCalcInternalExpression>(&m_owner, transform);
    // On failure the hidden expression is dropped and the transform keeps its source EUID; the
    // caller then binds only what the call reads.
    if (!hidden->Attach(ownerName))
        return false;
    // Links the call to the hidden result column; ReleaseHidden compares this EUID to find out
    // whether the link is still its own.
    transform->left.transform->SetSourceEuid(hidden->GetResultEuid());
    m_hidden.push_back(std::move(hidden));
    return true;
}

ZCalcInternalExpression* ZCalcColumnFunctions::GetHidden(int index) const
{
    return index >= 0 && index < int(m_hidden.size()) ? m_hidden[std::size_t(index)].get() : nullptr;
}

void ZCalcColumnFunctions::ReleaseHidden()
{
    if (m_hidden.empty())
        return;
    // Taken out first: deleting a hidden source raises events that may come
    // back to the owner.
    std::vector<std::unique_ptr<ZCalcInternalExpression>> hidden;
    hidden.swap(m_hidden);
    for (const auto& expression : hidden) {
        CalcNode* node = expression->GetOwnerNode();
        // The EUID is cleared only while it still names this hidden result, so a link set to
        // another source since then survives.
        if (node && node->type == CalcNodeType::Transform && node->left.transform &&
            node->left.transform->GetSourceEuid() == expression->GetResultEuid())
            node->left.transform->SetSourceEuid(QUuid());
    }
    // Every link is cleared before the first hidden expression is deleted, so a handler reached
    // from here finds no call that names a source about to go. A nested ReleaseHidden sees an
    // empty m_hidden and returns at once.
    hidden.clear();
}

void ZCalcColumnFunctions::StopJobs()
{
    for (const auto& expression : m_hidden)
        expression->StopJobs();
}

void ZCalcColumnFunctions::ResumeJobs()
{
    for (const auto& expression : m_hidden)
        expression->ResumeJobs();
}

void ZCalcColumnFunctions::MarkSymbol(const CalcSymbol* symbol, bool deleted, bool unbind)
{
    for (const auto& expression : m_hidden)
        expression->MarkSymbol(symbol, deleted, unbind);
}

void ZCalcColumnFunctions::MarkSymbols(const QSet<const CalcSymbol*>& symbols, bool deleted, bool unbind)
{
    for (const auto& expression : m_hidden)
        expression->MarkSymbols(symbols, deleted, unbind);
}

bool ZCalcColumnFunctions::ReplaceSymbol(CalcSymbol* old, CalcSymbol* replacement)
{
    bool changed = false;
    for (const auto& expression : m_hidden)
        changed = expression->ReplaceSymbol(old, replacement) || changed;
    return changed;
}

void ZCalcColumnFunctions::SetAngleMode(bool degrees, bool changed, bool userAction)
{
    for (const auto& expression : m_hidden) {
        expression->SetAngleMode(degrees);
        if (expression->ExpressionChanged.GetHandlerCount() > 0) {
            // Made anew for each expression, so what a handler does to the arguments does not
            // reach the next one. The angle mode is set even when nobody listens.
            ZExpressionChangedEventArgs args(ZExpressionChangedEventArgs::OptionsChanged, changed,
                                             userAction);
            expression->ExpressionChanged.Raise(*expression, args);
        }
    }
}

ZCalcFunctionBaseTransform* ZCalcColumnFunctions::GetTransform() const
{
    if (m_single && m_single->type == CalcNodeType::Transform && m_single->left.transform)
        return m_single->left.transform->GetTransform();
    return nullptr;
}

bool ZCalcColumnFunctions::QueryTransform(const QUuid& run, int row, int& restartRow) const
{
    // Without a single column function the answer is false and restartRow stays untouched.
    if (m_single == nullptr || m_single->type != CalcNodeType::Transform ||
        m_single->left.transform == nullptr)
        return false;
    return m_single->left.transform->GetRestartRow(run, row, restartRow);
}
