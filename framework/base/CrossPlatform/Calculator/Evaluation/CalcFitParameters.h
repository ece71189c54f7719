#pragma once

#include <cstddef>

// The parameters of a curve fit: `count` records of `stride` bytes from `data`,
// each starting with the parameter's value as a double.
struct CalcFitParameters
{
    const void* data = nullptr;
    int count = 0;
    std::size_t stride = sizeof(double);

    // The value of parameter i; false when there is none.
    bool Value(int i, double& value) const
    {
        if (data == nullptr || i < 0 || i >= count)
            return false;
        value = *reinterpret_cast<const double*>(static_cast<const char*>(data) + std::size_t(i) * stride);
        return true;
    }
};
