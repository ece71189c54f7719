#pragma once

// What the tick model asks of the axis that holds it: its division count
// limits and its orientation.
class IScaleValueControllerOwner
{
public:
    virtual ~IScaleValueControllerOwner() = default;
    virtual double GetMinimumMajorDivisionCount() const = 0;
    virtual double GetMaximumMajorDivisionCount() const = 0;
    virtual bool IsHorizontal() const = 0;
};
