#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {
class IDataSource;
}

namespace ZData {

// The source of a bundle input was deleted (recoverable while the deletion can
// still be undone).
class ZInputDataSourceDeletedEventArgs : public ZEventArgs
{
public:
    ZInputDataSourceDeletedEventArgs(int inputIndex, ZData::IDataSource* source, bool recoverable)
        : m_inputIndex(inputIndex), m_source(source), m_recoverable(recoverable)
    {
    }
    int GetInputIndex() const { return m_inputIndex; }
    ZData::IDataSource* GetSource() const { return m_source; }
    bool IsRecoverable() const { return m_recoverable; }

private:
    int m_inputIndex;
    ZData::IDataSource* m_source;
    bool m_recoverable;
};

} // namespace ZData
