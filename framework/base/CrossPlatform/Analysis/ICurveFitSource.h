#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"

#include <QVector>

// What the curve fit reads of the two-dimensional bundle whose points it
// fits (input 0 gives x, input 1 y). Called on the GUI thread while the fit
// collects its points; the fit itself works on a copy.
class ICurveFitSource
{
public:
    virtual ~ICurveFitSource() = default;

    // The number of points; below 1 when there are none.
    virtual int GetAlignedCount() const = 0;
    virtual ZData::DataError ReadPointRange(int start, int& count, QVector<ZDataValue>& x,
                                            QVector<ZDataValue>& y) const = 0;
    // The absolute error of the y input at a point (the larger one).
    virtual double GetYErrorAt(int index) const = 0;
    // Date columns carry an offset that the fit subtracts (axis 0 x, 1 y).
    virtual bool IsInputTimeWithDate(int axis) const = 0;
    virtual double GetInputDateOffset(int axis) const = 0;
    // An active selection restricts the fit to selected points.
    virtual bool SelectionRestrictsFit() const = 0;
};
