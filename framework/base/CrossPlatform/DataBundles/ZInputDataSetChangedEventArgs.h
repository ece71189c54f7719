#pragma once

#include "Foundation/Events/ZEventArgs.h"
#include <QUuid>

namespace ZData {
class IDataRead;
}

namespace ZData {

// A bundle input reads another data set: the id it reads now (null for
// none) and the new and old data sets' read interfaces.
class ZInputDataSetChangedEventArgs : public ZEventArgs
{
public:
    ZInputDataSetChangedEventArgs(int inputIndex, const QUuid& dataSetId, ZData::IDataRead* newDataSet,
                                  ZData::IDataRead* oldDataSet)
        : m_inputIndex(inputIndex), m_dataSetId(dataSetId), m_newDataSet(newDataSet), m_oldDataSet(oldDataSet)
    {
    }
    int GetInputIndex() const { return m_inputIndex; }
    const QUuid& GetDataSetId() const { return m_dataSetId; }
    ZData::IDataRead* GetNewDataSet() const { return m_newDataSet; }
    ZData::IDataRead* GetOldDataSet() const { return m_oldDataSet; }

private:
    int m_inputIndex;
    QUuid m_dataSetId;
    ZData::IDataRead* m_newDataSet;
    ZData::IDataRead* m_oldDataSet;
};

} // namespace ZData
