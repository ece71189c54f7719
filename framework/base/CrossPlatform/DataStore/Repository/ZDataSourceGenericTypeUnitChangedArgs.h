#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

class IDataSource;

// A data source's generic measurement type or unit was set; carries the previous ones.
class ZDataSourceGenericTypeUnitChangedArgs : public ZEventArgs
{
public:
    ZDataSourceGenericTypeUnitChangedArgs(IDataSource& source, int previousType, int previousUnit)
        : m_source(source), m_previousType(previousType), m_previousUnit(previousUnit)
    {
    }
    IDataSource& GetSource() const { return m_source; }
    int GetPreviousGenericType() const { return m_previousType; }
    int GetPreviousUnitType() const { return m_previousUnit; }

private:
    IDataSource& m_source;
    int m_previousType;
    int m_previousUnit;
};

} // namespace ZData
