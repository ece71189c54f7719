#pragma once

#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Threads/ZThreadCompletionArgs.h"

#include <QVector>

#include <cstdint>

namespace ZData {
class IDataRead;
} // namespace ZData

// One interpolation request: the type (1 linear, 2 next, 3 previous, 4
// nearest), the y and x columns and the x value, with what the asking bundle
// knows of the columns: whether each reads a data set, and whether the x
// column's values rise with the index (then it is searched at once).
struct InterpolationParameters
{
    uint32_t type = 0;
    ZData::IDataRead* y = nullptr;
    ZData::IDataRead* x = nullptr;
    ZDataValue xValue;
    bool yIsDataSet = false;
    bool xIsDataSet = false;
    bool xOrdered = false;
};

// A scan's result as the worker hands it to the controller's thread.
class InterpolationThreadCompletionArgs : public ZThreadCompletionArgs
{
public:
    int error = 0;
    QVector<ZDataValue> values;
    ZDataValue xValue;
    uint32_t type = 0;
    bool dataBefore = false;
    bool dataAfter = false;
};
