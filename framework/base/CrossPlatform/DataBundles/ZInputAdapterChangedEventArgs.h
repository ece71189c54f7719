#pragma once

#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// An adapter of a bundle input's chain was added, changed or removed: the
// adapter type and its descriptors before and after.
class ZInputAdapterChangedEventArgs : public ZEventArgs
{
public:
    ZInputAdapterChangedEventArgs(int inputIndex, int adapterType,
                                  const ZDataAdapterDescriptor& oldDescriptor,
                                  const ZDataAdapterDescriptor& newDescriptor)
        : m_inputIndex(inputIndex), m_adapterType(adapterType), m_oldDescriptor(oldDescriptor),
          m_newDescriptor(newDescriptor)
    {
    }
    int GetInputIndex() const { return m_inputIndex; }
    int GetAdapterType() const { return m_adapterType; }
    const ZDataAdapterDescriptor& GetOldDescriptor() const { return m_oldDescriptor; }
    const ZDataAdapterDescriptor& GetNewDescriptor() const { return m_newDescriptor; }

private:
    int m_inputIndex;
    int m_adapterType;
    ZDataAdapterDescriptor m_oldDescriptor;
    ZDataAdapterDescriptor m_newDescriptor;
};

} // namespace ZData
