#include "DataBundles/ZInputSelectionColumn.h"

#include "DataBundles/ZDataInput.h"
#include "DataStore/Contracts/IDataSource.h"

uint32_t ZInputSelectionColumn::GetDataCount() const
{
    return m_input.GetDataCount();
}

int ZInputSelectionColumn::GetDataAtIndices(uint32_t first, uint32_t& count,
                                            QVector<ZDataValue>& values) const
{
    return int(m_input.GetDataAtIndices(first, count, values));
}

int ZInputSelectionColumn::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    return int(m_input.GetDataAtIndex(index, value));
}

ZDataToken ZInputSelectionColumn::GetColumnToken() const
{
    return m_input.GetToken();
}

int32_t ZInputSelectionColumn::GetSourceType() const
{
    const ZData::IDataSource* source = m_input.GetDataSource();
    return source ? source->GetDataSourceType() : 0;
}

bool ZInputSelectionColumn::HasIndexMapping() const
{
    return m_input.HasReadCache();
}

uint32_t ZInputSelectionColumn::MapIndex(uint32_t index, bool forward) const
{
    return m_input.MapToAlignedIndex(index, forward);
}
