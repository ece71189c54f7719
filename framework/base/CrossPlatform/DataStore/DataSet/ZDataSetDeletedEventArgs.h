#pragma once

#include "Foundation/ZEventArgs.h"

#include <QUuid>

class ZDataSet;

namespace ZData {

// A data set is being destroyed; its id and address are still valid.
class ZDataSetDeletedEventArgs : public ZEventArgs
{
public:
    ZDataSetDeletedEventArgs(const QUuid& id, ZDataSet* dataSet, bool flag = false)
        : m_id(id), m_dataSet(dataSet), m_flag(flag)
    {
    }
    QUuid GetDataSetID() const { return m_id; }
    ZDataSet* GetDataSet() const { return m_dataSet; }
    bool GetFlag() const { return m_flag; }

private:
    QUuid m_id;
    ZDataSet* m_dataSet;
    bool m_flag;
};

} // namespace ZData
