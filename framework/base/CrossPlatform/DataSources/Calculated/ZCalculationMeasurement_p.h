#pragma once

// What the calculated column's own files share: the data-set groups it tells
// apart, the tolerance of stored values, and small lookups in the repository.

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include <QList>
#include <QUuid>
#include <cstdint>

namespace ZCalcMeasurementDetail {

inline constexpr int32_t RunGroup = 1;
inline constexpr int32_t UserGroup = 2;
inline constexpr int32_t ModelGroup = 3;
inline constexpr int32_t SingleGroup = 10;
inline constexpr double StorageTolerance = 1e-9;

inline ZDataRepository* Repository()
{
    return ZDataRepository::Instance();
}

inline ZData::IDataMeasurement* MeasurementOf(ZData::IDataSource* source)
{
    return dynamic_cast<ZData::IDataMeasurement*>(source);
}

inline bool IsSnapshotGroup(int32_t group)
{
    return group == 8 || group == 9 || group == 11;
}

inline QList<QUuid> VisibleIds(const ZData::IDataMeasurement& measurement)
{
    QList<QUuid> ids;
    measurement.GetDataSetIDs(ids, ZData::IDataMeasurement::OrdinaryDataSets);
    return ids;
}

} // namespace ZCalcMeasurementDetail
