#pragma once

#include <QString>

// The operating system's own text for an error code.
class ISystemErrorText
{
public:
    virtual ~ISystemErrorText() = default;
    // Empty when the system has no text for the code.
    virtual QString GetText(int code) const = 0;
};
