#pragma once

#include <cstdint>

namespace ZData {
class IDataMeasurement;
class IDataSource;
class ISensorMeasurement;
class ISingleValueDataSource;
class IVideoDataSource;
} // namespace ZData

// The kinds of data source the repository and its collaborators tell apart by
// their type code, and the side each kind implements. A side is null for a
// null source, a source of another kind, or one that does not implement it.
class ZDataSourceKinds
{
public:
    ZDataSourceKinds() = delete;

    // Every measurement kind except index and frequency keeps one data set per run.
    static bool IsRunTrackingType(int32_t type);
    static bool IsSensor(const ZData::IDataSource& source);

    // The run side of a run-tracking kind.
    static ZData::IDataMeasurement* Measurement(ZData::IDataSource* source);
    // The run side of a run-tracking column that keeps one data set per run.
    static ZData::IDataMeasurement* RunTracking(ZData::IDataSource* source);
    static ZData::ISensorMeasurement* Sensor(ZData::IDataSource* source);
    static ZData::ISingleValueDataSource* SingleValue(ZData::IDataSource* source);
    static ZData::IVideoDataSource* Video(ZData::IDataSource* source);
};
