#pragma once

#include "DataStore/DataSet/ZDataSet.h"

#include <QVector>

#include <limits>
#include <vector>

// What the clock-timer and data-timer tests share: the recorded runs' group,
// the continuous sampling mode, and the independent values of a data set.
constexpr int32_t kRunGroup = 1;
constexpr int32_t kContinuous = 1;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline std::vector<double> Values(const ZDataSet& dataSet)
{
    QVector<ZDataValue> values;
    uint32_t count = dataSet.GetDataCount();
    std::vector<double> out;
    if (count == 0 || dataSet.GetIndependentAtIndices(0, count, values) != ZData::DataError::NoError)
        return out;
    for (const ZDataValue& value : values)
        out.push_back(value.ToDouble());
    return out;
}
