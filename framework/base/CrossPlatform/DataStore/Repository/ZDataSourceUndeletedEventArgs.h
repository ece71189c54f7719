#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

class IDataSource;

// A soft-deleted data source came back.
class ZDataSourceUndeletedEventArgs : public ZEventArgs
{
public:
    explicit ZDataSourceUndeletedEventArgs(IDataSource& source) : m_source(source) {}
    IDataSource& GetSource() const { return m_source; }

private:
    IDataSource& m_source;
};

} // namespace ZData
