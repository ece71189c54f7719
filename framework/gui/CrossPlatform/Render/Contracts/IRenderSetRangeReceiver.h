#pragma once

#include "DataStore/Values/ZPhysicalQuantity.h"

#include <QList>

// The render set as the receiver of the data ranges it asked for itself
// (requester code 2): it scales its dependent axis to them.
class IRenderSetRangeReceiver
{
public:
    virtual ~IRenderSetRangeReceiver() = default;
    // The result tells whether an axis took the last range set.
    virtual bool AutoScaleDependentAxis(const QList<ZPhysicalQuantity>& independent,
                                        const QList<ZPhysicalQuantity>& dependent) = 0;
};
