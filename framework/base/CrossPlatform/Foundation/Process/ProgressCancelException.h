#pragma once

#include <exception>

// Thrown by the progress sink when the user cancels a long operation; the
// document layer catches it and abandons the operation.
class ProgressCancelException : public std::exception
{
public:
    const char* what() const noexcept override { return "operation cancelled by the user"; }
};
