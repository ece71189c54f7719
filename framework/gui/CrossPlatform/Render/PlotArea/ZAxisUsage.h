#pragma once

class QDomNode;
class ZPlotArea;

// Where an axis sits on a plot area: the plot area (null when none), a role
// (0 none, 1 left dependent, 2 right dependent, 3 independent) and an index
// on that side (-1 when none). Saved as the element "ZAxisUsage"; the plot
// area itself is not saved.
class ZAxisUsage
{
public:
    enum Role
    {
        NoRole = 0,
        LeftDependent = 1,
        RightDependent = 2,
        Independent = 3,
    };

    ZAxisUsage() = default;
    ZAxisUsage(ZPlotArea* plotArea, int role, int index) : m_plotArea(plotArea), m_role(role), m_index(index)
    {
    }
    virtual ~ZAxisUsage() = default;
    ZAxisUsage(const ZAxisUsage&) = default;
    ZAxisUsage& operator=(const ZAxisUsage&) = default;

    // Appends a "ZAxisUsage" child with the index and the role.
    virtual void Save(QDomNode& node) const;
    // Reads the first "ZAxisUsage" child; changes nothing without one.
    virtual void Load(const QDomNode& node);

    ZPlotArea* GetPlotArea() const { return m_plotArea; }
    void SetPlotArea(ZPlotArea* plotArea) { m_plotArea = plotArea; }
    int GetRole() const { return m_role; }
    void SetRole(int role) { m_role = role; }
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

    bool operator==(const ZAxisUsage& other) const
    {
        return m_plotArea == other.m_plotArea && m_role == other.m_role && m_index == other.m_index;
    }
    bool operator!=(const ZAxisUsage& other) const { return !(*this == other); }

private:
    ZPlotArea* m_plotArea = nullptr;
    int m_role = NoRole;
    int m_index = -1;
};
