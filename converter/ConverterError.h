#pragma once

#include <stdexcept>
#include <string>

// A call the converter object cannot make: the converter library or one of
// its functions is missing, or the library answered with a length no buffer
// can hold. Raised to the caller (a C++ exception, or an error in a script
// client), never swallowed.
class ConverterError : public std::runtime_error
{
public:
    explicit ConverterError(const std::string& message)
        : std::runtime_error(message)
    {
    }
};
