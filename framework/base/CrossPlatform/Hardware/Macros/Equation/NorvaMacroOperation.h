#pragma once

#include <array>
#include <memory>

struct MacroDecodeContext;

// One node of an equation macro's operation tree. Evaluate computes the
// node's (x, y): x comes in as the current time and goes back up as the time
// of the last time-carrying child, so a result is stamped with the time of
// the input it came from. A node owns at most four children. Poll thread.
class NorvaMacroOperation
{
public:
    static constexpr int kMaxChildren = 4;

    virtual ~NorvaMacroOperation();
    NorvaMacroOperation(const NorvaMacroOperation&) = delete;
    NorvaMacroOperation& operator=(const NorvaMacroOperation&) = delete;

    // Clears the node's own state for a new run (the tree's reset walks the
    // children).
    virtual void Reset() {}
    // Computes x and y; true when the node has a value now.
    virtual bool Evaluate(const MacroDecodeContext& context) = 0;
    // True when every child the node evaluates is present and every child
    // answers true.
    virtual bool HasUniformTiming() const;
    virtual bool IsOnSampleGrid() const;

    // Attaches the next child; false (child dropped) when four are attached.
    bool AddChild(std::unique_ptr<NorvaMacroOperation> child);
    int GetChildCount() const { return m_childCount; }
    NorvaMacroOperation* GetChild(int index) const
    {
        return index >= 0 && index < kMaxChildren ? m_children[size_t(index)].get() : nullptr;
    }
    // How many children the node evaluates.
    int GetArity() const { return m_arity; }
    bool CarriesTime() const { return m_carriesTime; }
    // Resets this node and every node below it.
    void ResetTree();

    double x = 0.0;
    double y = 0.0;

protected:
    explicit NorvaMacroOperation(int arity) : m_arity(arity) {}

    // Evaluates the first n children: each gets the node's x as the current
    // time and, when it carries time, gives its x back. False as soon as a
    // child is missing; otherwise true when every child has a value.
    bool EvaluateChildren(int n, const MacroDecodeContext& context);
    // y of child index (after EvaluateChildren).
    double ChildY(int index) const { return m_children[size_t(index)]->y; }
    double ChildX(int index) const { return m_children[size_t(index)]->x; }

    bool m_carriesTime = true;

private:
    int m_arity = 0;
    int m_childCount = 0;
    std::array<std::unique_ptr<NorvaMacroOperation>, kMaxChildren> m_children;
};
