#pragma once

#include <QUuid>

#include <cstdint>

namespace ZData {

// Direct control over the data sets of a calculated column. GUI thread.
class IDataControl
{
public:
    virtual ~IDataControl() = default;

    // Creates and adds an output data set; value and flag are not used by
    // calculated columns.
    virtual void AddDataSet(const QUuid& id, int32_t runNumber, int32_t dataGroup, int32_t capacity,
                            double value, bool flag) = 0;
    // Removes the data set for good; 0.
    virtual int32_t RemoveDataSet(const QUuid& id) = 0;
    virtual int32_t RemoveAllDataSets() = 0;
};

} // namespace ZData
