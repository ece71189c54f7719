#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {
class IDataBundle;
}

namespace ZData {

// A bundle is being destroyed: its public interface, still whole.
class ZDataBundleDeletedEventArgs : public ZEventArgs
{
public:
    explicit ZDataBundleDeletedEventArgs(ZData::IDataBundle* bundle) : m_bundle(bundle) {}
    ZData::IDataBundle* GetBundle() const { return m_bundle; }

private:
    ZData::IDataBundle* m_bundle;
};

} // namespace ZData
