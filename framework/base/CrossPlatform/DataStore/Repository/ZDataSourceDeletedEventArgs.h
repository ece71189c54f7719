#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

class IDataSource;

// A data source was deleted: with undo possible, or for good (also when the
// source object is being destroyed).
class ZDataSourceDeletedEventArgs : public ZEventArgs
{
public:
    ZDataSourceDeletedEventArgs(IDataSource& source, bool canUndelete)
        : m_source(source), m_canUndelete(canUndelete)
    {
    }
    IDataSource& GetSource() const { return m_source; }
    bool GetCanUndelete() const { return m_canUndelete; }

private:
    IDataSource& m_source;
    bool m_canUndelete;
};

} // namespace ZData
