#pragma once

#include "DataStore/Values/ZDataCodes.h"

#include <QByteArray>
#include <cstdint>

class ZDataSet;

// The transported forms of a data set's samples: the Base64 raw-record text
// and the serialized sample blocks (ZSampleBlockCodec gives the byte
// layouts), read out of the segments under the data set's read lock and
// written back through its editor as one forced edit per piece. The data set
// answers these through its own operations of the same names, which say what
// each form holds.
class ZDataSetSampleTransfer
{
public:
    static ZData::DataError GetRawDataText(const ZDataSet& dataSet, uint32_t first, uint32_t count,
                                           uint32_t provisional, bool withIndependent, QByteArray& text);
    static ZData::DataError SetRawDataText(ZDataSet& dataSet, uint32_t first, uint32_t count,
                                           bool withIndependent, const QByteArray& text, bool force);
    static ZData::DataError SerializeBlock(const ZDataSet& dataSet, uint32_t first, uint32_t count,
                                           bool withIndependent, QByteArray& block, uint32_t extraFirst,
                                           uint32_t extraCount);
    static ZData::DataError ReadSerializedBlock(ZDataSet& dataSet, const char* bytes, qint64 length,
                                                bool withIndependent, int32_t flags);

private:
    // The read-only and index checks of a raw write of count samples at first.
    static ZData::DataError CheckRawWrite(const ZDataSet& dataSet, uint32_t first, uint32_t count,
                                          bool force);
};
