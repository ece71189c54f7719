/*
 * Carries a new data set's id, data group, run number and description pointer to the event's
 * receivers, all fixed at construction.
 */
#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QUuid>
#include <cstdint>

namespace ZData {

class IDataInfo;

// A measurement took a new data set.
class ZDataSetAddedEventArgs : public ZEventArgs
{
public:
    ZDataSetAddedEventArgs(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                           IDataInfo* dataSet)
        : m_dataSetId(dataSetId), m_dataGroup(dataGroup), m_dataGroupNumber(dataGroupNumber),
          m_dataSet(dataSet)
    {
    }
    QUuid GetDataSetID() const { return m_dataSetId; }
    int32_t GetDataGroup() const { return m_dataGroup; }
    // The run number.
    int32_t GetDataGroupNumber() const { return m_dataGroupNumber; }
    IDataInfo* GetDataSet() const { return m_dataSet; }

private:
    QUuid m_dataSetId;
    int32_t m_dataGroup;
    int32_t m_dataGroupNumber;
    // Not owned: nothing here deletes it or keeps the data set alive, so a receiver must not
    // assume it outlives the event.
    IDataInfo* m_dataSet;
};

} // namespace ZData
