#pragma once

#include "Foundation/Events/ZEventArgs.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

namespace ZData {

// The number formatter of a bundle input changed: copies of the old and the new
// formatter and the value the caller passed with the change.
class ZInputNumberFormatterChangedEventArgs : public ZEventArgs
{
public:
    ZInputNumberFormatterChangedEventArgs(int inputIndex, const ZNumberFormatter& oldFormatter,
                                          const ZNumberFormatter& newFormatter, int tag)
        : m_inputIndex(inputIndex), m_oldFormatter(oldFormatter), m_newFormatter(newFormatter), m_tag(tag)
    {
    }
    int GetInputIndex() const { return m_inputIndex; }
    const ZNumberFormatter& GetOldFormatter() const { return m_oldFormatter; }
    const ZNumberFormatter& GetNewFormatter() const { return m_newFormatter; }
    int GetTag() const { return m_tag; }

private:
    int m_inputIndex;
    ZNumberFormatter m_oldFormatter;
    ZNumberFormatter m_newFormatter;
    int m_tag;
};

} // namespace ZData
