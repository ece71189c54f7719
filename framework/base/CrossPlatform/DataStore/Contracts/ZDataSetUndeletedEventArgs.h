#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QUuid>

class ZDataSet;

namespace ZData {

// A data set deleted with undo possible is back in its measurement.
class ZDataSetUndeletedEventArgs : public ZEventArgs
{
public:
    ZDataSetUndeletedEventArgs(const QUuid& dataSetId, ZDataSet* dataSet)
        : m_dataSetId(dataSetId), m_dataSet(dataSet)
    {
    }
    QUuid GetDataSetID() const { return m_dataSetId; }
    ZDataSet* GetDataSet() const { return m_dataSet; }

private:
    QUuid m_dataSetId;
    ZDataSet* m_dataSet;
};

} // namespace ZData
