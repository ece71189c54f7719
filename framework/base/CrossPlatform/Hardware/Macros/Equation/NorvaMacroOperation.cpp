/*
 * Holds the tree mechanics that the operations share: attaching children, resetting the tree and
 * evaluating children in order. Time runs through the node's x, down into each child and back up
 * from those that carry time.
 */
#include "Hardware/Macros/Equation/NorvaMacroOperation.h"

#include <algorithm>

NorvaMacroOperation::~NorvaMacroOperation() = default;

bool NorvaMacroOperation::HasUniformTiming() const
{
    // Going up to the arity makes a missing required child answer false; a leaf of arity 0 answers
    // true.
    for (int i = 0; i < std::max(m_arity, m_childCount) && i < kMaxChildren; ++i) {
        const NorvaMacroOperation* child = m_children[size_t(i)].get();
        if (!child || !child->HasUniformTiming())
            return false;
    }
    return true;
}

bool NorvaMacroOperation::IsOnSampleGrid() const
{
    for (int i = 0; i < std::max(m_arity, m_childCount) && i < kMaxChildren; ++i) {
        const NorvaMacroOperation* child = m_children[size_t(i)].get();
        if (!child || !child->IsOnSampleGrid())
            return false;
    }
    return true;
}

bool NorvaMacroOperation::AddChild(std::unique_ptr<NorvaMacroOperation> child)
{
    if (m_childCount >= kMaxChildren)
        return false;
    // The child must not be null: it would be counted, and ResetTree calls through each counted
    // child.
    m_children[size_t(m_childCount++)] = std::move(child);
    return true;
}

void NorvaMacroOperation::ResetTree()
{
    Reset();
    for (int i = 0; i < m_childCount; ++i)
        m_children[size_t(i)]->ResetTree();
}

bool NorvaMacroOperation::EvaluateChildren(int n, const MacroDecodeContext& context)
{
    bool all = true;
    for (int i = 0; i < n; ++i) {
        NorvaMacroOperation* child = i < kMaxChildren ? m_children[size_t(i)].get() : nullptr;
        if (!child)
            return false;
        child->x = x;
        const bool has = child->Evaluate(context);
        if (child->m_carriesTime)
            x = child->x;
        // A child without a value does not stop the loop, so later children still step and keep
        // their state current.
        all = all && has;
    }
    return all;
}
