#pragma once

#include "DataStore/Values/ZDataCodes.h"

#include <QList>
#include <QString>
#include <cstdint>

class DataSetCache;
class ZDataSet;
class ZDataValue;
class ZIndependentMeasurement;

// How an independent column fills its own data sets from the data sets it
// follows: a whole data set rebuilt from its sources (copied from the one
// source of a replay, computed for an evenly spaced column, merged in order
// from several), and the new samples of one source merged into it through
// the data set's work buffer. It keeps nothing of its own: the column's
// associations, work buffers and merge buffer are used in place. Runs on the
// GUI thread, as the column's reactions do.
class ZIndependentDataSetFiller
{
public:
    explicit ZIndependentDataSetFiller(ZIndependentMeasurement& column) : m_column(column) {}

    // Rebuilds the data set from value `from` on (an empty value: whole).
    void UpdateDataSet(ZDataSet* dataSet, const ZDataValue& from);
    // Merges the source's samples [first, last] into the own data set.
    void MergeNewData(ZDataSet* own, ZDataSet* source, uint32_t first, uint32_t last);
    // Where v belongs in the buffered data set, searched from hint on.
    uint32_t FindIndependentIndex(DataSetCache& buffer, ZDataValue& v, uint32_t hint, bool& found,
                                  bool& pastEnd);

private:
    struct Cursor;
    // Merges several sources into the own data set; a failure leaves its
    // message and code.
    void MergeSources(ZDataSet& own, const QList<ZDataSet*>& sources, const ZDataValue& from,
                      QString& message, ZData::DataError& code);

    ZIndependentMeasurement& m_column;
};
