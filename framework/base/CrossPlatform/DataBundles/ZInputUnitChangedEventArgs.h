#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// The unit of a bundle input changed (unit codes; -1 for none).
class ZInputUnitChangedEventArgs : public ZEventArgs
{
public:
    ZInputUnitChangedEventArgs(int inputIndex, int oldUnit, int newUnit)
        : m_inputIndex(inputIndex), m_oldUnit(oldUnit), m_newUnit(newUnit)
    {
    }
    int GetInputIndex() const { return m_inputIndex; }
    int GetOldUnit() const { return m_oldUnit; }
    int GetNewUnit() const { return m_newUnit; }

private:
    int m_inputIndex;
    int m_oldUnit;
    int m_newUnit;
};

} // namespace ZData
