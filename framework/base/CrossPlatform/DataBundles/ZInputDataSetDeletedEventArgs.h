#pragma once

#include "Foundation/Events/ZEventArgs.h"
#include <QUuid>

namespace ZData {
class IDataRead;
}

namespace ZData {

// The data set a bundle input reads was deleted (recoverable while the deletion
// can still be undone).
class ZInputDataSetDeletedEventArgs : public ZEventArgs
{
public:
    ZInputDataSetDeletedEventArgs(int inputIndex, const QUuid& dataSetId, ZData::IDataRead* dataSet,
                                  bool recoverable)
        : m_inputIndex(inputIndex), m_dataSetId(dataSetId), m_dataSet(dataSet), m_recoverable(recoverable)
    {
    }
    int GetInputIndex() const { return m_inputIndex; }
    const QUuid& GetDataSetId() const { return m_dataSetId; }
    ZData::IDataRead* GetDataSet() const { return m_dataSet; }
    bool IsRecoverable() const { return m_recoverable; }

private:
    int m_inputIndex;
    QUuid m_dataSetId;
    ZData::IDataRead* m_dataSet;
    bool m_recoverable;
};

} // namespace ZData
