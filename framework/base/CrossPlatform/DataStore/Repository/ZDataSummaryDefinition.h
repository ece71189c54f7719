#pragma once

#include <memory>
#include <vector>

// One node of the shape a picker asks a data summary to take: its kind (1
// for a root, 2..23 for the node kinds of ZDataSummary, 0 for an invalid
// kind) and its children in insertion order.
class ZDataSummaryDefinition
{
public:
    static constexpr int RootKind = 1;
    static constexpr int FirstChildKind = 2;
    static constexpr int LastChildKind = 23;

    ZDataSummaryDefinition() : m_kind(RootKind) {}
    // A node of that kind; kinds outside 2..23 become 0.
    explicit ZDataSummaryDefinition(int kind) : m_kind(IsChildKind(kind) ? kind : 0) {}
    ZDataSummaryDefinition(const ZDataSummaryDefinition&) = delete;
    ZDataSummaryDefinition& operator=(const ZDataSummaryDefinition&) = delete;
    virtual ~ZDataSummaryDefinition() = default;

    static bool IsChildKind(int kind) { return kind >= FirstChildKind && kind <= LastChildKind; }

    int GetKind() const { return m_kind; }
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    // Deletes every child.
    virtual void Clear() { m_children.clear(); }
    // The new child, or null when the kind is outside 2..23.
    virtual ZDataSummaryDefinition* AddChild(int kind)
    {
        if (!IsChildKind(kind))
            return nullptr;
        m_children.push_back(std::make_unique<ZDataSummaryDefinition>(kind));
        return m_children.back().get();
    }
    // The child at index, or null.
    virtual ZDataSummaryDefinition* Child(int index) const
    {
        return index >= 0 && index < GetChildCount() ? m_children[size_t(index)].get() : nullptr;
    }

protected:
    void Adopt(std::unique_ptr<ZDataSummaryDefinition> child) { m_children.push_back(std::move(child)); }

private:
    int m_kind;
    std::vector<std::unique_ptr<ZDataSummaryDefinition>> m_children;
};
