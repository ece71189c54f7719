// Writes arbitrary raw-data text (Base64 sample records, as the transfer of a
// run's samples carries them) into a data set of two file-backed segments.
// Input: a flags byte (bit 0 with independent values, bit 1 force, bit 2
// read-only data set, bit 3 count from the next byte rather than from the
// text's length), a first-index byte, then the text. Checks: no crash, a
// refused write changes nothing, and an accepted one leaves the data set
// holding the written range, which reads back as text of the same length
// (the stores may settle a record's state, e.g. an empty time read as real).
// The sensor columns used here drop trailing empty values, so written samples
// at the end of a segment that are empty on both sides go, as clearing them
// would: those are not asked back.
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/DataSet/ZSampleBlockCodec.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Bytes/Base64.h"
#include "support/StagedInput.h"

#include <QByteArray>
#include <QUuid>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<IDataStorage> Store()
{
    return ZDataStorageFactory::CreateDataCache(ZDataStorageFactory::NumericKind, 10, 1e-9, false, false);
}

QVector<ZDataValue> Samples(const ZDataSet& dataSet)
{
    uint32_t count = dataSet.GetFullDataCount();
    QVector<ZDataValue> values;
    dataSet.GetFullDataAtIndices(0, count, values);
    return values;
}

// The written samples at the end of the text that are empty on both sides.
uint32_t EmptyTail(const QByteArray& text, uint32_t count, bool withIndependent)
{
    QVector<ZDataValue> independent;
    QVector<ZDataValue> dependent;
    if (!ZSampleBlockCodec::DecodeText(text, count, withIndependent, independent, dependent))
        return 0;
    uint32_t tail = 0;
    for (int i = dependent.size() - 1; i >= 0; --i, ++tail) {
        const bool emptyTime = withIndependent && i < independent.size() && independent[i].IsEmpty();
        if (!dependent[i].IsEmpty() || !emptyTime)
            break;
    }
    return tail;
}

bool SameRecords(const QVector<ZDataValue>& a, const QVector<ZDataValue>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        char left[ZDataValue::RecordSize];
        char right[ZDataValue::RecordSize];
        a[i].WriteRecord(left);
        b[i].WriteRecord(right);
        if (std::memcmp(left, right, sizeof(left)) != 0)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzSupport::ScratchStaging staging;
    if (size < 3)
        return 0;
    const uint8_t flags = data[0];
    const bool withIndependent = flags & 1;
    const bool force = flags & 2;
    const bool readOnly = flags & 4;
    const uint32_t first = data[1] % 12;
    const size_t skip = (flags & 8) ? 3 : 2;
    if (size < skip)
        return 0;
    const QByteArray text(reinterpret_cast<const char*>(data + skip), int(size - skip));
    const qint64 perSample = Base64EncodedLength(ZDataValue::RecordSize) * (withIndependent ? 2 : 1);
    const uint32_t count = (flags & 8) ? data[2] % 32 : uint32_t(text.size() / perSample);

    ZDataSet dataSet(QUuid(), 1, 1, readOnly, ZDataSet::TimeVariable, Store(), Store(), nullptr);
    for (int i = 0; i < 5; ++i)
        dataSet.AppendPair(ZDataValue(i * 0.1), ZDataValue(i * 2.0), true);
    dataSet.StartNewSegment(Store(), Store());
    for (int i = 5; i < 8; ++i)
        dataSet.AppendPair(ZDataValue(i * 0.1), ZDataValue(-i), true);
    const QVector<ZDataValue> before = Samples(dataSet);

    const ZData::DataError error = dataSet.SetRawDataText(first, count, withIndependent, text, force);
    if (error != ZData::DataError::NoError) {
        if (!SameRecords(before, Samples(dataSet)))
            std::abort();
        return 0;
    }
    if (count == 0 || EmptyTail(text, count, withIndependent) != 0)
        return 0;
    QByteArray back;
    if (dataSet.GetFullDataCount() < first + count ||
        dataSet.GetRawDataText(first, count, count, withIndependent, back) != ZData::DataError::NoError ||
        back.size() != int(perSample * count))
        std::abort();
    return 0;
}
