#pragma once

#include "Foundation/Events/ZEventArgs.h"
#include <QUuid>

namespace ZData {
class IDataSource;
}

namespace ZData {

// The source of a bundle input was replaced by a source of another type under
// the same EUID (or that change was undone), with the data sets before and after.
class ZInputDataSourceTypeChangingEventArgs : public ZEventArgs
{
public:
    ZInputDataSourceTypeChangingEventArgs(int inputIndex, ZData::IDataSource* oldSource,
                                          ZData::IDataSource* newSource, const QUuid& newDataSetId,
                                          const QUuid& oldDataSetId)
        : m_inputIndex(inputIndex), m_oldSource(oldSource), m_newSource(newSource),
          m_newDataSetId(newDataSetId), m_oldDataSetId(oldDataSetId)
    {
    }
    int GetInputIndex() const { return m_inputIndex; }
    ZData::IDataSource* GetOldSource() const { return m_oldSource; }
    ZData::IDataSource* GetNewSource() const { return m_newSource; }
    const QUuid& GetNewDataSetId() const { return m_newDataSetId; }
    const QUuid& GetOldDataSetId() const { return m_oldDataSetId; }

private:
    int m_inputIndex;
    ZData::IDataSource* m_oldSource;
    ZData::IDataSource* m_newSource;
    QUuid m_newDataSetId;
    QUuid m_oldDataSetId;
};

} // namespace ZData
