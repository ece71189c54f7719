/*
 * Passes the column reads of a selection scan on to the bundle input. The data, token and source
 * type reads take the chain lock for reading and hold it until they return, so the adapter chain
 * cannot change in the middle of one. Result codes are turned into plain int for the interface.
 */
#include "DataBundles/ZInputSelectionColumn.h"

#include "DataBundles/ZDataInput.h"
#include "DataStore/Contracts/IDataSource.h"

#include <QReadLocker>

uint32_t ZInputSelectionColumn::GetDataCount() const
{
    QReadLocker chain(m_input.ChainLock());
    return m_input.GetDataCount();
}

int ZInputSelectionColumn::GetDataAtIndices(uint32_t first, uint32_t& count,
                                            QVector<ZDataValue>& values) const
{
    QReadLocker chain(m_input.ChainLock());
    return int(m_input.GetDataAtIndices(first, count, values));
}

int ZInputSelectionColumn::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    QReadLocker chain(m_input.ChainLock());
    return int(m_input.GetDataAtIndex(index, value));
}

ZDataToken ZInputSelectionColumn::GetColumnToken() const
{
    QReadLocker chain(m_input.ChainLock());
    return m_input.GetToken();
}

// The lock also covers the use of the source pointer, not just fetching it. Without a source the
// type is 0.
int32_t ZInputSelectionColumn::GetSourceType() const
{
    QReadLocker chain(m_input.ChainLock());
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
