#pragma once

#include "Foundation/Events/ZEventArgs.h"

// One of the number formats of a curve fit changed (kind 0 results, 1
// errors, 2 regression, 3 RMS).
class ZCurveFitNumberFormatterChangedEventArgs : public ZEventArgs
{
public:
    explicit ZCurveFitNumberFormatterChangedEventArgs(int kind) : m_kind(kind) {}
    int GetKind() const { return m_kind; }

private:
    int m_kind;
};
