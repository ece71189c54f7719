#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// An error of the repository itself (1: sample storage could not grow).
class RepositoryErrorEventArgs : public ZEventArgs
{
public:
    explicit RepositoryErrorEventArgs(int code) : m_code(code) {}
    int GetCode() const { return m_code; }

private:
    int m_code;
};

} // namespace ZData
