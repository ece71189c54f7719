#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// The evaluated data type of a user-entered column changed (0 not known yet,
// 1 numbers, 2 text).
class ZUserEnteredDataTypeChangedEventArgs : public ZEventArgs
{
public:
    ZUserEnteredDataTypeChangedEventArgs(int oldType, int newType) : m_oldType(oldType), m_newType(newType) {}
    int GetOldType() const { return m_oldType; }
    int GetNewType() const { return m_newType; }

private:
    int m_oldType;
    int m_newType;
};

} // namespace ZData
