#pragma once

#include "DataStore/Selections/ISelectionColumnReader.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <atomic>

class ZDataSet;
class ZSelectionManager;

namespace ZData {
class ZDataSetDeletedEventArgs;
}

// A data set as a column that two-column selections scan. The column's token
// and source type come from the data set's owner. When the data set is
// destroyed (or this column goes first), every scan that reads it is abandoned
// and waited for, and later reads answer NoDataConnection. Created, deleted
// and told of the deletion on the thread that owns the document; read on the
// selection thread.
class ZDataSetSelectionColumn : public ZData::ISelectionColumnReader, public ZEventHandlerHost
{
public:
    ZDataSetSelectionColumn(ZDataSet& dataSet, const ZDataToken& token, int32_t sourceType,
                            ZSelectionManager& manager);
    ~ZDataSetSelectionColumn() override;
    ZDataSetSelectionColumn(const ZDataSetSelectionColumn&) = delete;
    ZDataSetSelectionColumn& operator=(const ZDataSetSelectionColumn&) = delete;

    bool HasDataSet() const { return m_dataSet.load() != nullptr; }

    uint32_t GetDataCount() const override;
    int GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const override;
    // Straight from the data set's stores into the scan's block.
    int ReadDataInto(uint32_t first, uint32_t& count, ZDataValue* destination) const override;
    int GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    ZDataToken GetColumnToken() const override { return m_token; }
    int32_t GetSourceType() const override { return m_sourceType; }

private:
    void OnDataSetDeleted(ZDataSet& dataSet, ZData::ZDataSetDeletedEventArgs& args);

    std::atomic<ZDataSet*> m_dataSet;
    ZDataToken m_token;
    int32_t m_sourceType;
    ZSelectionManager& m_manager;
};
