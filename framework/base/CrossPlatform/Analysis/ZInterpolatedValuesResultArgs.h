#pragma once

#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Events/ZEventArgs.h"

#include <QVector>

#include <cstdint>

namespace ZData {

// The answer to an interpolation request: error (0 success, 5 no value found,
// 8 the y column is not a data-set column, 12 invalid request), the values
// (at most one from an immediate search, one per crossing of x from a scan),
// the request's type and x, whether the worker computed it, and whether valid
// samples lie below and above x.
class ZInterpolatedValuesResultArgs : public ZEventArgs
{
public:
    int error = 0;
    QVector<ZDataValue> values;
    uint32_t type = 0;
    ZDataValue xValue;
    bool fromWorker = false;
    bool dataBefore = false;
    bool dataAfter = false;
};

} // namespace ZData
