#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "Foundation/Events/ZEvent.h"

#include <cstdint>

namespace ZData {

// A change of a data set's samples: the inclusive range of absolute indexes
// that changed (both 0xFFFFFFFF when the change carries no range) and its kind.
class ZDataChangedEventArgs : public ZEventArgs
{
public:
    ZDataChangedEventArgs(uint32_t first, uint32_t last, DataChangeType kind, bool sampled = false,
                          bool ownerFlag = false, bool dependentOnly = false, bool replay = false)
        : m_first(first), m_last(last), m_kind(kind), m_sampled(sampled), m_ownerFlag(ownerFlag),
          m_dependentOnly(dependentOnly), m_replay(replay)
    {
    }

    uint32_t GetFirstIndex() const { return m_first; }
    uint32_t GetLastIndex() const { return m_last; }
    DataChangeType GetChangeType() const { return m_kind; }
    bool IsSampled() const { return m_sampled; }
    bool GetOwnerFlag() const { return m_ownerFlag; }
    bool IsDependentOnly() const { return m_dependentOnly; }
    bool IsReplay() const { return m_replay; }
    // The data were reset (a pending start cut the column and moved its
    // times): what a display previews over them must be planned again.
    bool HasResetMark() const { return m_reset; }
    void SetResetMark(bool reset) { m_reset = reset; }

    // The same change with every flag and mark, over another range and kind:
    // what an adapter passes on when it maps a change to its own indexes.
    ZDataChangedEventArgs Relayed(uint32_t first, uint32_t last, DataChangeType kind) const
    {
        ZDataChangedEventArgs relayed(*this);
        relayed.m_first = first;
        relayed.m_last = last;
        relayed.m_kind = kind;
        return relayed;
    }

private:
    uint32_t m_first;
    uint32_t m_last;
    DataChangeType m_kind;
    bool m_sampled;
    bool m_ownerFlag;
    bool m_dependentOnly;
    bool m_replay;
    bool m_reset = false;
};

} // namespace ZData
