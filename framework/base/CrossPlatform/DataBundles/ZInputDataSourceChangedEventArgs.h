/*
 * Carries one input's change of source to the event's handlers; the source pointers are plain and
 * not owned, so destroying the event leaves the sources alone.
 */
#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {
class IDataSource;
}

namespace ZData {

// A bundle input got another source (null when it lost its source).
class ZInputDataSourceChangedEventArgs : public ZEventArgs
{
public:
    // The new source comes before the old one; both have the same type, so swapped arguments would
    // compile.
    ZInputDataSourceChangedEventArgs(int inputIndex, ZData::IDataSource* newSource,
                                     ZData::IDataSource* oldSource)
        : m_inputIndex(inputIndex), m_newSource(newSource), m_oldSource(oldSource)
    {
    }
    int GetInputIndex() const { return m_inputIndex; }
    ZData::IDataSource* GetNewSource() const { return m_newSource; }
    ZData::IDataSource* GetOldSource() const { return m_oldSource; }

private:
    int m_inputIndex;
    ZData::IDataSource* m_newSource;
    ZData::IDataSource* m_oldSource;
};

} // namespace ZData
