#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"

#include <QVector>
#include <cstdint>

class IDataStorage;

// The dependent values a segment's edit is about to change, kept to be put
// back when the independent store refuses its part: as text (from a string
// store, or when asked) or as numbers. One value or one range at a time; the
// positions are the store's own. No lock of its own (the data set's lock
// covers the edit).
class ZSegmentKeptValues
{
public:
    explicit ZSegmentKeptValues(bool asText) : m_asText(asText) {}

    // Reads what is to be kept; the store's error when it cannot.
    ZData::DataError ReadOne(IDataStorage& store, uint32_t pos);
    ZData::DataError ReadRange(IDataStorage& store, uint32_t pos, uint32_t count);
    // Puts the kept value back over the one at pos, or in before it.
    void WriteBackOne(IDataStorage& store, uint32_t pos) const;
    void InsertBackOne(IDataStorage& store, uint32_t pos) const;
    // Puts the kept range back in before pos.
    void InsertBackRange(IDataStorage& store, uint32_t pos) const;

private:
    bool m_asText;
    ZDataValue m_value;
    ZStringValue m_text;
    QVector<ZDataValue> m_values;
    QVector<ZStringValue> m_texts;
};
