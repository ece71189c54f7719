/*
 * Stateless interface whose six methods an implementer must all supply. PixelsToUnitsInRange is
 * given its range by the caller, whereas PixelsToUnits takes only the pixel count.
 */
#pragma once

// Maps axis values to scene positions and back.
class INumericMapping
{
public:
    virtual ~INumericMapping() = default;
    virtual void MoveZeroTo(int pixel) = 0;
    virtual double ValueToPosition(double value) const = 0;
    virtual double PositionToValue(double position) const = 0;
    virtual double PixelsToUnitsInRange(int pixels, double minimum, double maximum) const = 0;
    virtual double PixelsToUnits(int pixels) const = 0;
    virtual double UnitsToPixels(double units) const = 0;
};
