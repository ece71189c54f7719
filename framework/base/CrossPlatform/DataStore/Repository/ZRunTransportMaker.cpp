/*
 * Builds a transport for one run by walking the source list, picking the sensors that can record,
 * and adding each one's data set for that run. The public run methods both end in MakeRun and
 * differ only in whether they pass start indexes. The maker keeps references to the repository and
 * the source list, so both must outlive it; the caller owns each transport it gets back.
 */
#include "DataStore/Repository/ZRunTransportMaker.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IMultiMeasurementDataTransport.h"
#include "DataStore/Contracts/IRepositoryMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataSourceKinds.h"
#include "DataStore/Repository/ZDataTransportFactory.h"
#include "DataStore/Repository/ZRepositorySourceList.h"
#include "DataStore/Values/ZDataCodes.h"

#include <utility>
#include <vector>

ZRunTransportMaker::ZRunTransportMaker(ZData::IRepository& repository, const ZRepositorySourceList& sources)
    : m_repository(repository), m_sources(sources)
{
}

// A null startIndexes selects the plain mode: each data set found is added from index 0 with
// extraLimit. A non-null one skips data sets without samples and passes 0 as the limit.
std::unique_ptr<ZData::IMultiMeasurementDataTransport>
ZRunTransportMaker::MakeRun(int runNumber, bool unlimited, uint32_t extraLimit,
                            const QHash<QUuid, uint32_t>* startIndexes) const
{
    std::unique_ptr<ZData::IMultiMeasurementDataTransport> transport =
        ZDataTransportFactory::Create(unlimited, m_repository);
    // Tested before any source is touched, so a null result means only that no transport could be
    // made. A run without matching data sets still gives a transport, just without measurements.
    if (!transport)
        return nullptr;
    // Packing reads the data sets only; the columns are listed first all the same.
    std::vector<std::pair<ZData::IDataMeasurement*, ZData::IRepositoryMeasurement*>> columns;
    for (const auto& source : m_sources) {
        if (ZDataSourceKinds::IsDeleted(*source) || !ZDataSourceKinds::IsSensor(*source))
            continue;
        ZData::IDataMeasurement* measurement = ZDataSourceKinds::Measurement(source.get());
        // A sensor whose measurement has no recorder has no data sets to look up, so it is left
        // out.
        if (ZData::IRepositoryMeasurement* recorder = ZDataSourceKinds::Recorder(measurement))
            columns.emplace_back(measurement, recorder);
    }
    for (const auto& column : columns) {
        ZDataSet* dataSet = column.second->FindDataSet(ZData::ToCode(ZData::DataGroup::Run), runNumber);
        if (!dataSet)
            continue;
        if (startIndexes) {
            if (!dataSet->HasData())
                continue;
            // With an entry of 120 for this EUID packing starts at index 120; a column missing
            // from the hash starts at 0.
            transport->AddMeasurement(*column.first, *dataSet,
                                      startIndexes->value(column.first->GetEUID(), 0), 0);
        } else {
            transport->AddMeasurement(*column.first, *dataSet, 0, extraLimit);
        }
    }
    return transport;
}

std::unique_ptr<ZData::IMultiMeasurementDataTransport>
ZRunTransportMaker::MakeRunTransport(int runNumber, bool unlimited, uint32_t extraLimit) const
{
    return MakeRun(runNumber, unlimited, extraLimit, nullptr);
}

std::unique_ptr<ZData::IMultiMeasurementDataTransport>
ZRunTransportMaker::MakeRunTransportWithData(int runNumber, bool unlimited,
                                             const QHash<QUuid, uint32_t>& startIndexes) const
{
    return MakeRun(runNumber, unlimited, 0, &startIndexes);
}

std::unique_ptr<ZData::IMultiMeasurementDataTransport> ZRunTransportMaker::MakeEmptyTransport() const
{
    return ZDataTransportFactory::Create(false, m_repository);
}
