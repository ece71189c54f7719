/*
 * Carries one block of samples between a data set and a byte buffer. An outgoing transport runs
 * Fill in its constructor, which settles the range, packs it and corrects the start and count to
 * what was really packed. An incoming one only refers to received bytes until WriteToDataSet
 * unpacks them. Both directions find the data set by id through the repository at the moment they
 * need it, and a failed lookup gives an empty block or NoDataConnection.
 */
#include "DataSources/Access/ZMeasurementDataTransport.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IRepositoryMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/IRepository.h"
#include "DataStore/Repository/ZMeasurementTransportRecord.h"
#include "DataStore/Values/ZDataCodes.h"

#include <algorithm>
#include <limits>

// The count limit is put into m_count, which Fill first reads as the limit and then overwrites
// with the number of samples packed.
ZMeasurementDataTransport::ZMeasurementDataTransport(ZData::IRepository& repository, int32_t kind,
                                                     const QUuid& sourceId, const QUuid& dataSetId,
                                                     uint32_t start, uint32_t extraLimit, uint32_t countLimit)
    : m_repository(repository), m_kind(kind), m_sourceId(sourceId), m_dataSetId(dataSetId), m_start(start),
      m_extraLimit(extraLimit), m_count(countLimit)
{
    Fill();
}

// Here m_count holds the record's length in bytes, not a number of samples; GetData and
// WriteToDataSet use it as such.
ZMeasurementDataTransport::ZMeasurementDataTransport(ZData::IRepository& repository,
                                                     const ZData::ZMeasurementTransportRecord& record)
    : m_repository(repository), m_kind(record.kind), m_sourceId(record.sourceId),
      m_dataSetId(record.dataSetId), m_count(record.length), m_startValue(record.startValue),
      m_incoming(true), m_received(record.data), m_flags(record.flags)
{
}

ZData::IDataMeasurement* ZMeasurementDataTransport::GetMeasurement() const
{
    return dynamic_cast<ZData::IDataMeasurement*>(m_repository.FindMeasurement(m_sourceId));
}

ZDataSet* ZMeasurementDataTransport::FindDataSet() const
{
    auto* measurement = dynamic_cast<ZData::IRepositoryMeasurement*>(GetMeasurement());
    return measurement ? measurement->GetDataSet(m_dataSetId) : nullptr;
}

QByteArray ZMeasurementDataTransport::GetData() const
{
    if (!m_incoming)
        return m_buffer;
    // A view of the caller's bytes, which outlive the transport's use of them.
    if (!m_received || m_count > uint32_t(std::numeric_limits<int>::max()))
        return QByteArray();
    // fromRawData does not copy, so the array is valid only as long as the caller's bytes. Its
    // size is an int, hence the limit above.
    return QByteArray::fromRawData(m_received, int(m_count));
}

void ZMeasurementDataTransport::Fill()
{
    const bool withIndependent = m_kind == WithIndependent;
    ZDataSet* dataSet = FindDataSet();
    ZData::DataError error = ZData::DataError::NoDataConnection;
    if (dataSet && m_extraLimit != 0) {
        uint32_t all = 0;
        uint32_t accepted = 0;
        dataSet->GetDataCounts(all, accepted);
        // Keeps all - accepted below from wrapping if accepted is ever the larger.
        accepted = std::min(accepted, all);
        // With 100 samples, 90 accepted, start 40 and an extra limit of 5, completed is 50 and
        // extra is 5, so 55 samples are packed: 40 to 89 and 90 to 94. The count limit plays no
        // part in this branch.
        const uint32_t completed = m_start < accepted ? accepted - m_start : 0;
        const uint32_t extra = std::min(all - accepted, m_extraLimit);
        if (completed + extra == 0) {
            m_count = 0;
        } else if (extra == 0) {
            m_count = completed;
            error = dataSet->SerializeBlock(m_start, completed, withIndependent, m_buffer);
        } else if (completed != 0) {
            // The accepted samples from start, then the extra ones right after them.
            m_count = completed + extra;
            error = dataSet->SerializeBlock(m_start, completed, withIndependent, m_buffer, accepted, extra);
        } else {
            // Start lies past the accepted samples: the newest extra ones,
            // and the start says where they begin.
            m_count = extra;
            // With 100 samples, 90 accepted, start 95 and an extra limit of 4, the block begins at
            // 96, not at the requested 95.
            m_start = all - extra;
            error = dataSet->SerializeBlock(m_start, extra, withIndependent, m_buffer);
        }
    } else if (dataSet) {
        const uint32_t all = dataSet->GetDataCount();
        if (m_start < all) {
            // With 1000 samples and a limit of 512, start 0 packs 512 and start 700 packs the
            // remaining 300.
            if (m_count == 0 || m_count > all - m_start)
                m_count = all - m_start;
            error = dataSet->SerializeBlock(m_start, m_count, withIndependent, m_buffer);
        } else {
            m_count = 0;
        }
    }
    // Also catches a missing data set and an empty range, since the buffer is then still empty.
    // The block becomes a single zero byte with count 0, so m_count cannot keep an unused limit.
    if (ZData::Failed(error) || m_buffer.isEmpty()) {
        m_buffer = QByteArray(1, '\0');
        m_count = 0;
    }
    // A block without independent values cannot tell where its first sample lies, so the first
    // block of the data set carries that value separately.
    if (dataSet && m_start == 0 && m_kind == DependentOnly && dataSet->HasUniformIndependentSpacing()) {
        ZDataValue first;
        if (!ZData::Failed(dataSet->GetIndependentAtIndex(0, first)) && first.IsRealNumber())
            m_startValue = first.ToDouble();
    }
}

int ZMeasurementDataTransport::WriteToDataSet()
{
    if (!m_incoming)
        return int(ZData::DataError::NoError);
    ZDataSet* dataSet = FindDataSet();
    if (!dataSet)
        return int(ZData::DataError::NoDataConnection);
    const ZData::DataError error =
        dataSet->ReadSerializedBlock(m_received, qint64(m_count), m_kind == WithIndependent, m_flags);
    if (ZData::Failed(error))
        return int(error);
    // Done after the block is read, because index 0 must exist before it can be replaced. A start
    // value of 0.0, also the default when none was set, changes nothing.
    if (m_startValue != 0.0) {
        // The first time moves to the sender's start; its reading stays.
        ZDataValue dependent;
        ZData::DataError pairError = dataSet->GetDataAtIndex(0, dependent);
        if (!ZData::Failed(pairError))
            pairError = dataSet->ReplaceDataAtIndex(0, ZDataValue(m_startValue), dependent,
                                                    (m_flags & ZDataSet::BlockForce) != 0);
        return int(pairError);
    }
    return int(ZData::DataError::NoError);
}
