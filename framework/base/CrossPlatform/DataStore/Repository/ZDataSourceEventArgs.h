#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

class IDataSource;

// A data source was added to the repository.
class ZDataSourceEventArgs : public ZEventArgs
{
public:
    explicit ZDataSourceEventArgs(IDataSource& source) : m_source(source) {}
    IDataSource& GetSource() const { return m_source; }

private:
    IDataSource& m_source;
};

} // namespace ZData
