#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QUuid>

class ZDataSet;

namespace ZData {

// A data set leaves its measurement (can-undelete: it is kept for undo) or is
// being destroyed; its id and address are still valid during the event.
class ZDataSetDeletedEventArgs : public ZEventArgs
{
public:
    ZDataSetDeletedEventArgs(const QUuid& id, ZDataSet* dataSet, bool canUndelete = false)
        : m_id(id), m_dataSet(dataSet), m_canUndelete(canUndelete)
    {
    }
    QUuid GetDataSetID() const { return m_id; }
    ZDataSet* GetDataSet() const { return m_dataSet; }
    bool GetCanUndelete() const { return m_canUndelete; }

private:
    QUuid m_id;
    ZDataSet* m_dataSet;
    bool m_canUndelete;
};

} // namespace ZData
