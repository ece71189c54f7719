#pragma once

// The rows of a bundle that changed: first and last row, the change class
// (1 data change, 2 values replaced, 8 rows appended), the data-change kind
// (the data store's kinds: 0 undefined, 1 appended, 2 inserted, 3 modified,
// 4 deleted, 5 selection, 6 exclusion, 7 preview, 8 frame complete), and a
// flag that tells receivers to ignore the notice. A bundle also reports its
// aligned count at the raise, the reason (1 data of an input, 6 an adapter
// changed, else the kind of the pending change that alignment reports), the
// change kind the input reported and whether rows were replaced.
//
// The class follows from the kind for receivers that read only the class
// (the calculated columns): appended rows (kind 1) are class 8 unless
// replaced, a replacement is class 2, every other kind is class 1.

#include "Foundation/Events/ZEventArgs.h"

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
    enum Reason : int32_t
    {
        InputData = 1,
        AdapterChanged = 6
    };

    ZBundleDataChangedEventArgs(uint32_t first, uint32_t last, int32_t changeClass, int32_t changeKind = 0,
                                bool ignore = false)
        : m_first(first), m_last(last), m_changeClass(changeClass), m_changeKind(changeKind), m_ignore(ignore)
    {
    }
    // A bundle's notice; the class is derived from the kind and the replace flag.
    ZBundleDataChangedEventArgs(uint32_t first, uint32_t last, int32_t alignedCount, int32_t changeKind,
                                int32_t reason, int32_t inputChangeKind, bool replace)
        : m_first(first), m_last(last), m_changeClass(ClassOf(changeKind, replace)), m_changeKind(changeKind),
          m_ignore(false), m_alignedCount(alignedCount), m_reason(reason), m_inputChangeKind(inputChangeKind),
          m_replace(replace)
    {
    }
    static int32_t ClassOf(int32_t changeKind, bool replace)
    {
        if (replace)
            return ValuesReplaced;
        return changeKind == 1 ? RowsAppended : DataChange;
    }

    uint32_t GetFirstRow() const { return m_first; }
    uint32_t GetLastRow() const { return m_last; }
    int32_t GetChangeClass() const { return m_changeClass; }
    int32_t GetChangeKind() const { return m_changeKind; }
    bool GetIgnore() const { return m_ignore; }
    int32_t GetAlignedCount() const { return m_alignedCount; }
    int32_t GetReason() const { return m_reason; }
    int32_t GetInputChangeKind() const { return m_inputChangeKind; }
    bool GetReplace() const { return m_replace; }

private:
    uint32_t m_first;
    uint32_t m_last;
    int32_t m_changeClass;
    int32_t m_changeKind;
    bool m_ignore;
    int32_t m_alignedCount = 0;
    int32_t m_reason = InputData;
    int32_t m_inputChangeKind = 0;
    bool m_replace = false;
};

} // namespace ZData
