#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {
class IDataSource;
}

namespace ZData {

// A bundle input was moved to the source put in the place of its own, with the
// flag the replacement was asked with.
class ZInputDataSourceReplacedEventArgs : public ZEventArgs
{
public:
    ZInputDataSourceReplacedEventArgs(int inputIndex, ZData::IDataSource* newSource,
                                      ZData::IDataSource* oldSource, bool flag)
        : m_inputIndex(inputIndex), m_newSource(newSource), m_oldSource(oldSource), m_flag(flag)
    {
    }
    int GetInputIndex() const { return m_inputIndex; }
    ZData::IDataSource* GetNewSource() const { return m_newSource; }
    ZData::IDataSource* GetOldSource() const { return m_oldSource; }
    bool GetFlag() const { return m_flag; }

private:
    int m_inputIndex;
    ZData::IDataSource* m_newSource;
    ZData::IDataSource* m_oldSource;
    bool m_flag;
};

} // namespace ZData
