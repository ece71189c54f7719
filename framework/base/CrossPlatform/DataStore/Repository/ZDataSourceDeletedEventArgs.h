#pragma once

#include "Foundation/ZEventArgs.h"

namespace ZData {

class IDataSource;

// A data source was soft-deleted (kept: the deletion can be undone) or purged.
class ZDataSourceDeletedEventArgs : public ZEventArgs
{
public:
    ZDataSourceDeletedEventArgs(IDataSource& source, bool kept) : m_source(source), m_kept(kept) {}
    IDataSource& GetSource() const { return m_source; }
    bool IsKept() const { return m_kept; }

private:
    IDataSource& m_source;
    bool m_kept;
};

} // namespace ZData
