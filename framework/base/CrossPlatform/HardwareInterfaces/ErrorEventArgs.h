#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <cstdint>

namespace Zuzer {

// A hardware fault met while polling; the code is a ZuzerError value.
class ErrorEventArgs : public ZEventArgs
{
public:
    explicit ErrorEventArgs(int32_t errorCode) : m_errorCode(errorCode) {}

    int32_t GetErrorCode() const { return m_errorCode; }

private:
    int32_t m_errorCode;
};

} // namespace Zuzer
