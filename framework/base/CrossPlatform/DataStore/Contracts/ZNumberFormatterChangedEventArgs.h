/*
 * Pairs the format before a change with the one after it, so a receiver can compare them without
 * going back to the source.
 */
#pragma once

#include "Foundation/Events/ZEventArgs.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

namespace ZData {

// A data source's number format changed; both formats are copies.
class ZNumberFormatterChangedEventArgs : public ZEventArgs
{
public:
    ZNumberFormatterChangedEventArgs(const ZNumberFormatter& oldFormatter,
                                     const ZNumberFormatter& newFormatter)
        : m_oldFormatter(oldFormatter), m_newFormatter(newFormatter)
    {
    }
    // Refers to the member below, so a receiver that needs the format after the event must copy
    // it.
    const ZNumberFormatter& GetOldFormatter() const { return m_oldFormatter; }
    const ZNumberFormatter& GetNewFormatter() const { return m_newFormatter; }

private:
    ZNumberFormatter m_oldFormatter;
    ZNumberFormatter m_newFormatter;
};

} // namespace ZData
