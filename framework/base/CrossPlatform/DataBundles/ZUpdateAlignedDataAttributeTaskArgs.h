#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Events/ZEventArgs.h"

#include <memory>

// A queued task of a bundle that refreshes the selected marks of a column's
// aligned rows: the column, the affected index range, the kind of selection
// event that made it (1 added, 2 updated, 3 changed, 4 deactivated, 5
// removed) and an owned copy of that event. Two tasks are equal when the
// column (EUID, data-set id, unit) and the three numbers agree.
class ZUpdateAlignedDataAttributeTaskArgs : public ZEventArgs
{
public:
    ZUpdateAlignedDataAttributeTaskArgs(const ZDataToken& token, int lowIndex, int highIndex, int ownKind,
                                        std::unique_ptr<ZEventArgs> selectionEvent = nullptr)
        : m_token(token), m_lowIndex(lowIndex), m_highIndex(highIndex), m_ownKind(ownKind),
          m_selectionEvent(std::move(selectionEvent))
    {
    }

    const ZDataToken& GetToken() const { return m_token; }
    int GetLowIndex() const { return m_lowIndex; }
    int GetHighIndex() const { return m_highIndex; }
    int GetOwnKind() const { return m_ownKind; }
    ZEventArgs* GetSelectionEvent() const { return m_selectionEvent.get(); }

    bool operator==(const ZUpdateAlignedDataAttributeTaskArgs& other) const
    {
        return m_token.GetEUID() == other.m_token.GetEUID() &&
               m_token.GetDataSetID() == other.m_token.GetDataSetID() &&
               m_token.GetUnitType() == other.m_token.GetUnitType() && m_lowIndex == other.m_lowIndex &&
               m_highIndex == other.m_highIndex && m_ownKind == other.m_ownKind;
    }

private:
    ZDataToken m_token;
    int m_lowIndex;
    int m_highIndex;
    int m_ownKind;
    std::unique_ptr<ZEventArgs> m_selectionEvent;
};
