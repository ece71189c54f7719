/*
 * Turns a general data source into the specific interface its kind implements. Most lookups test
 * the type code first and cast afterwards, so an object that happens to implement an interface is
 * still refused when its kind is wrong. The run-tracking lookups build on each other: Measurement
 * gives the run side, Recorder and RunTracking narrow it, and DataSetsOf and HoldsData read the
 * data sets through it. Null passes through the whole chain, so callers need to check only the
 * final result.
 */
#include "DataStore/Repository/ZDataSourceKinds.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IRepositoryMeasurement.h"
#include "DataStore/Contracts/IRepositorySource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Contracts/IVideoDataSource.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Values/ZDataCodes.h"

using ZData::DataSourceType;
using ZData::ToCode;

bool ZDataSourceKinds::IsRunTrackingType(int32_t type)
{
    return ZData::IsMeasurementType(type) && type != ToCode(DataSourceType::Index) &&
           type != ToCode(DataSourceType::Frequency);
}

bool ZDataSourceKinds::IsSensor(const ZData::IDataSource& source)
{
    return source.GetDataSourceType() == ToCode(DataSourceType::SensorMeasurement);
}

// Takes a const source but returns a side that can be changed, so the constness is dropped here.
// There is no type test; the cast alone decides.
ZData::IRepositorySource* ZDataSourceKinds::RepositorySide(const ZData::IDataSource* source)
{
    return source ? dynamic_cast<ZData::IRepositorySource*>(const_cast<ZData::IDataSource*>(source))
                  : nullptr;
}

ZData::IRepositorySource* ZDataSourceKinds::RepositorySide(const ZData::IRepositoryMeasurement* measurement)
{
    return measurement ? dynamic_cast<ZData::IRepositorySource*>(
                             const_cast<ZData::IRepositoryMeasurement*>(measurement))
                       : nullptr;
}

bool ZDataSourceKinds::IsDeleted(const ZData::IDataSource& source)
{
    const ZData::IRepositorySource* side = RepositorySide(&source);
    return side && side->IsDeleted();
}

ZData::IDataMeasurement* ZDataSourceKinds::Measurement(ZData::IDataSource* source)
{
    // Index and frequency columns stop here even if they implement IDataMeasurement, and so they
    // have no recorder or data sets in this class either.
    if (!source || !IsRunTrackingType(source->GetDataSourceType()))
        return nullptr;
    return dynamic_cast<ZData::IDataMeasurement*>(source);
}

ZData::IRepositoryMeasurement* ZDataSourceKinds::Recorder(ZData::IDataSource* source)
{
    return Recorder(Measurement(source));
}

ZData::IRepositoryMeasurement* ZDataSourceKinds::Recorder(ZData::IDataMeasurement* measurement)
{
    return measurement ? dynamic_cast<ZData::IRepositoryMeasurement*>(measurement) : nullptr;
}

ZData::IDataMeasurement* ZDataSourceKinds::RunTracking(ZData::IDataSource* source)
{
    ZData::IDataMeasurement* measurement = Measurement(source);
    // The kind alone is not enough: a column of a run-tracking kind can still report that its data
    // sets do not follow the runs, and then gives null.
    return measurement && measurement->GetDataSetsTrackRuns() ? measurement : nullptr;
}

ZData::ISensorMeasurement* ZDataSourceKinds::Sensor(ZData::IDataSource* source)
{
    if (!source || !IsSensor(*source))
        return nullptr;
    return dynamic_cast<ZData::ISensorMeasurement*>(source);
}

ZData::ISingleValueDataSource* ZDataSourceKinds::SingleValue(ZData::IDataSource* source)
{
    if (!source || !ZData::IsSingleValueSourceType(source->GetDataSourceType()))
        return nullptr;
    return dynamic_cast<ZData::ISingleValueDataSource*>(source);
}

ZData::IVideoDataSource* ZDataSourceKinds::Video(ZData::IDataSource* source)
{
    if (!source || source->GetDataSourceType() != ToCode(DataSourceType::Video))
        return nullptr;
    return dynamic_cast<ZData::IVideoDataSource*>(source);
}

QList<ZDataSet*> ZDataSourceKinds::DataSetsOf(ZData::IDataSource* source)
{
    QList<ZDataSet*> dataSets;
    ZData::IDataMeasurement* measurement = Measurement(source);
    ZData::IRepositoryMeasurement* recorder = Recorder(measurement);
    // A recorder exists only if the measurement does, so this one test also covers the use of
    // measurement below.
    if (!recorder)
        return dataSets;
    QList<QUuid> ids;
    measurement->GetDataSetIDs(ids, ZData::IDataMeasurement::AllDataSets);
    for (const QUuid& id : ids) {
        // The ids come from the run side and the data sets from the recording side. An id the
        // recorder does not know is skipped, so the list can be shorter than the ids.
        if (ZDataSet* dataSet = recorder->GetDataSet(id))
            dataSets.append(dataSet);
    }
    return dataSets;
}

// Stops at the first data set with data. Sources that keep no data sets give false, the same
// answer as a column whose data sets are all empty.
bool ZDataSourceKinds::HoldsData(ZData::IDataSource* source)
{
    for (ZDataSet* dataSet : DataSetsOf(source)) {
        if (dataSet->HasData())
            return true;
    }
    return false;
}
