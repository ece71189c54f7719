/*
 * Gathers the blocks of several data sets into one list of transports. AddMeasurement packs a new
 * block from the repository, while AddTransport wraps a received record for a later
 * WriteToDataSet. RegisterCreator must have run before the factory can build transports of this
 * type.
 */
#include "DataSources/Access/ZMultiMeasurementDataTransport.h"

#include "DataSources/Access/ZMeasurementDataTransport.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/IRepository.h"
#include "DataStore/Repository/ZDataTransportFactory.h"
#include "DataStore/Repository/ZMeasurementTransportRecord.h"

// A block size of 0 reaches the single transport as its count limit, where it means all the
// remaining samples.
ZMultiMeasurementDataTransport::ZMultiMeasurementDataTransport(bool unlimited, ZData::IRepository& repository)
    : m_repository(repository), m_blockSize(unlimited ? 0 : BlockSize)
{
}

// Defined here because the header only declares ZMeasurementDataTransport, and the vector of
// unique_ptr needs the complete type to delete it.
ZMultiMeasurementDataTransport::~ZMultiMeasurementDataTransport() = default;

void ZMultiMeasurementDataTransport::RegisterCreator()
{
    ZDataTransportFactory::Register([](bool unlimited, ZData::IRepository& repository) {
        return std::unique_ptr<ZData::IMultiMeasurementDataTransport>(
            std::make_unique<ZMultiMeasurementDataTransport>(unlimited, repository));
    });
}

// The pointer is borrowed; the transport stays owned by the list.
ZData::IMeasurementDataTransport* ZMultiMeasurementDataTransport::GetTransport(int index) const
{
    if (index < 0 || index >= GetTransportCount())
        return nullptr;
    return m_transports[size_t(index)].get();
}

void ZMultiMeasurementDataTransport::AddTransport(const ZData::ZMeasurementTransportRecord& record)
{
    // A record whose source the repository does not know is dropped without notice. Received
    // records do not set m_hasData.
    if (!m_repository.FindDataSource(record.sourceId))
        return;
    m_transports.push_back(std::make_unique<ZMeasurementDataTransport>(m_repository, record));
}

uint32_t ZMultiMeasurementDataTransport::AddMeasurement(ZData::IDataMeasurement& source,
                                                        ZData::IDataInfo& info, uint32_t start,
                                                        uint32_t extraLimit)
{
    const int32_t kind = info.HasUniformIndependentSpacing()
                             ? ZData::IMeasurementDataTransport::DependentOnly
                             : ZData::IMeasurementDataTransport::WithIndependent;
    auto transport = std::make_unique<ZMeasurementDataTransport>(
        m_repository, kind, source.GetEUID(), info.GetDataSetID(), start, extraLimit, m_blockSize);
    // The constructor has already packed the block, so the count is final. With 1300 samples, a
    // block size of 512 and no extra limit, starts 0, 512 and 1024 give 512, 512 and 276. A
    // transport with count 0 is kept in the list too, but does not set m_hasData.
    const uint32_t count = transport->GetCount();
    m_transports.push_back(std::move(transport));
    if (count != 0)
        m_hasData = true;
    return count;
}
