#include "DataStore/Repository/ZDataSourceKinds.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Contracts/IVideoDataSource.h"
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
    return source.GetType() == ToCode(DataSourceType::SensorMeasurement);
}

ZData::IDataMeasurement* ZDataSourceKinds::Measurement(ZData::IDataSource* source)
{
    if (!source || !IsRunTrackingType(source->GetType()))
        return nullptr;
    return dynamic_cast<ZData::IDataMeasurement*>(source);
}

ZData::IDataMeasurement* ZDataSourceKinds::RunTracking(ZData::IDataSource* source)
{
    ZData::IDataMeasurement* measurement = Measurement(source);
    return measurement && measurement->TracksRuns() ? measurement : nullptr;
}

ZData::ISensorMeasurement* ZDataSourceKinds::Sensor(ZData::IDataSource* source)
{
    if (!source || !IsSensor(*source))
        return nullptr;
    return dynamic_cast<ZData::ISensorMeasurement*>(source);
}

ZData::ISingleValueDataSource* ZDataSourceKinds::SingleValue(ZData::IDataSource* source)
{
    if (!source || !ZData::IsSingleValueSourceType(source->GetType()))
        return nullptr;
    return dynamic_cast<ZData::ISingleValueDataSource*>(source);
}

ZData::IVideoDataSource* ZDataSourceKinds::Video(ZData::IDataSource* source)
{
    if (!source || source->GetType() != ToCode(DataSourceType::Video))
        return nullptr;
    return dynamic_cast<ZData::IVideoDataSource*>(source);
}
