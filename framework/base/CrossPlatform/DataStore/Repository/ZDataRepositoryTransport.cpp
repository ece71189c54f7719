/*
 * Packs the data of one run from the repository's sensor columns into a transport, and refreshes
 * lists of items. Both run-transport methods go through BuildRunTransport, which asks
 * ZDataTransportFactory for the transport and adds one measurement for each live sensor column
 * that has a data set for the run. The presence of a start-index table selects between the two
 * ways of adding.
 */
#include "DataStore/Repository/ZDataRepository.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IMultiMeasurementDataTransport.h"
#include "DataStore/Repository/IRefreshItem.h"
#include "DataStore/Repository/IRefreshItemList.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataTransportFactory.h"

namespace {

// A live sensor column's run side, or null.
ZData::IDataMeasurement* LiveSensorMeasurement(ZData::IDataSource& source)
{
    if (source.IsDeleted() || source.GetType() != ZData::ToCode(ZData::DataSourceType::SensorMeasurement))
        return nullptr;
    return dynamic_cast<ZData::IDataMeasurement*>(&source);
}

} // namespace

std::unique_ptr<ZData::IMultiMeasurementDataTransport>
ZDataRepository::BuildRunTransport(int runNumber, bool unlimited, uint32_t extraLimit,
                                   const QHash<QUuid, uint32_t>* startIndexes)
{
    // The factory may give no transport; the null is passed on, so callers have to check for it.
    std::unique_ptr<ZData::IMultiMeasurementDataTransport> transport =
        ZDataTransportFactory::Create(unlimited, *this);
    if (!transport)
        return nullptr;
    // Packing reads the data sets only; the columns are listed first all the same.
    std::vector<std::pair<ZData::IDataSource*, ZData::IDataMeasurement*>> columns;
    for (const auto& source : m_sources) {
        if (ZData::IDataMeasurement* measurement = LiveSensorMeasurement(*source))
            columns.emplace_back(source.get(), measurement);
    }
    for (const auto& column : columns) {
        ZDataSet* dataSet = column.second->FindRunDataSet(ZData::ToCode(ZData::DataGroup::Run), runNumber);
        // Columns that took no part in the run are skipped, so the transport can come back without
        // measurements.
        if (!dataSet)
            continue;
        // With start indexes, empty data sets are left out and each column begins at its own
        // index, or at 0 when the table lacks it: given only A at 120, A starts at 120 and B at 0.
        // Without them, empty data sets are included, everything starts at 0 and extraLimit
        // applies.
        if (startIndexes) {
            if (!dataSet->HasData())
                continue;
            transport->AddMeasurement(*column.second, *dataSet,
                                      startIndexes->value(column.first->GetEUID(), 0), 0);
        } else {
            transport->AddMeasurement(*column.second, *dataSet, 0, extraLimit);
        }
    }
    return transport;
}

std::unique_ptr<ZData::IMultiMeasurementDataTransport>
ZDataRepository::CreateRunTransport(int runNumber, bool unlimited, uint32_t extraLimit)
{
    return BuildRunTransport(runNumber, unlimited, extraLimit, nullptr);
}

std::unique_ptr<ZData::IMultiMeasurementDataTransport>
ZDataRepository::CreateRunTransportWithData(int runNumber, bool unlimited,
                                            const QHash<QUuid, uint32_t>& startIndexes)
{
    return BuildRunTransport(runNumber, unlimited, 0, &startIndexes);
}

std::unique_ptr<ZData::IMultiMeasurementDataTransport> ZDataRepository::CreateEmptyTransport()
{
    return ZDataTransportFactory::Create(false, *this);
}

// The count is read once before the loop, and null entries are passed over. The first argument has
// no effect, and the result is false whatever was refreshed.
bool ZDataRepository::RefreshItems(int, ZData::IRefreshItemList& items)
{
    const int count = items.GetItemCount();
    for (int i = 0; i < count; ++i) {
        if (ZData::IRefreshItem* item = items.GetItem(i))
            item->Refresh();
    }
    return false;
}
