/*
 * Holds dependent values read before an edit so that they can be put back afterwards. The text
 * flag set at construction picks the store calls and the member used, for reading and restoring
 * alike, so a restore must follow a successful read of the same shape, one value or a range.
 */
#include "DataStore/DataSet/ZSegmentKeptValues.h"

#include "DataStore/Storage/IDataStorage.h"

using ZData::DataError;

DataError ZSegmentKeptValues::ReadOne(IDataStorage& store, uint32_t pos)
{
    return m_asText ? store.GetStringValue(pos, m_text) : store.GetValue(pos, m_value);
}

DataError ZSegmentKeptValues::ReadRange(IDataStorage& store, uint32_t pos, uint32_t count)
{
    return m_asText ? store.GetStringValues(pos, count, m_texts) : store.GetValues(pos, count, m_values);
}

void ZSegmentKeptValues::WriteBackOne(IDataStorage& store, uint32_t pos) const
{
    if (m_asText)
        store.SetStringValue(pos, m_text);
    else
        store.SetValue(pos, m_value);
}

void ZSegmentKeptValues::InsertBackOne(IDataStorage& store, uint32_t pos) const
{
    if (m_asText)
        store.InsertStringValue(pos, m_text);
    else
        store.InsertValue(pos, m_value);
}

// The number of values put back is that of the kept array.
void ZSegmentKeptValues::InsertBackRange(IDataStorage& store, uint32_t pos) const
{
    if (m_asText)
        store.InsertStringValues(pos, m_texts);
    else
        store.InsertValues(pos, m_values);
}
