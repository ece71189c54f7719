#pragma once

#include <QList>
#include <cstdint>

class ZDataSet;

namespace ZData {
class IDataMeasurement;
class IDataSource;
class IRepositoryMeasurement;
class IRepositorySource;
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

    // The implementation side the repository keeps its marks on; every
    // source in the repository's list has one.
    static ZData::IRepositorySource* RepositorySide(const ZData::IDataSource* source);
    static ZData::IRepositorySource* RepositorySide(const ZData::IRepositoryMeasurement* measurement);
    // The repository's deleted mark; false for a source without the side.
    static bool IsDeleted(const ZData::IDataSource& source);
    // The run side of a run-tracking kind.
    static ZData::IDataMeasurement* Measurement(ZData::IDataSource* source);
    // The recording side of a run-tracking kind.
    static ZData::IRepositoryMeasurement* Recorder(ZData::IDataSource* source);
    static ZData::IRepositoryMeasurement* Recorder(ZData::IDataMeasurement* measurement);
    // The run side of a run-tracking column that keeps one data set per run.
    static ZData::IDataMeasurement* RunTracking(ZData::IDataSource* source);
    static ZData::ISensorMeasurement* Sensor(ZData::IDataSource* source);
    static ZData::ISingleValueDataSource* SingleValue(ZData::IDataSource* source);
    static ZData::IVideoDataSource* Video(ZData::IDataSource* source);

    // Every data set of a run-tracking kind, in its listing order (data
    // group, then run number); empty for other sources.
    static QList<ZDataSet*> DataSetsOf(ZData::IDataSource* source);
    // Whether one of them holds a sample.
    static bool HoldsData(ZData::IDataSource* source);
};
