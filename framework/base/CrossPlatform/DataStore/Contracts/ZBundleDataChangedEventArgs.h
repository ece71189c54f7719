#pragma once

// The rows of a bundle that changed: first and last row, the change class
// (1 data change, 2 values replaced, 8 rows appended), the data-change kind
// that goes with class 1 (1 appended, 2 inserted, 3 modified, 4 deleted,
// 7 new data) and a flag that tells receivers to ignore the notice.

#include "Foundation/ZEventArgs.h"

#include <cstdint>

namespace ZData {

class ZBundleDataChangedEventArgs : public ZEventArgs
{
public:
    enum ChangeClass : int32_t
    {
        DataChange = 1,
        ValuesReplaced = 2,
        RowsAppended = 8
    };

    ZBundleDataChangedEventArgs(uint32_t first, uint32_t last, int32_t changeClass, int32_t changeKind = 0,
                                bool ignore = false)
        : m_first(first), m_last(last), m_changeClass(changeClass), m_changeKind(changeKind), m_ignore(ignore)
    {
    }
    uint32_t GetFirstRow() const { return m_first; }
    uint32_t GetLastRow() const { return m_last; }
    int32_t GetChangeClass() const { return m_changeClass; }
    int32_t GetChangeKind() const { return m_changeKind; }
    bool GetIgnore() const { return m_ignore; }

private:
    uint32_t m_first;
    uint32_t m_last;
    int32_t m_changeClass;
    int32_t m_changeKind;
    bool m_ignore;
};

} // namespace ZData
