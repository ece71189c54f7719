/*
 * Answers questions about data sources by going through the experiment control's current
 * repository, fetched anew on each call and never kept here. A missing repository, source or timer
 * gives null or a null id instead of an error, so callers must test what they get. The functions
 * that take a reference need a source that was found.
 */
#include "ExperimentControl/ConditionSourceAccess.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IDataTimer.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Repository/IRepository.h"
#include "DataStore/Repository/IRepositoryRunControl.h"
#include "DataStore/Values/ZDataCodes.h"
#include "ExperimentControl/ZExperimentControl.h"

namespace ConditionSourceAccess {

ZData::IRepository* Repository()
{
    return ZExperimentControl::CurrentRepository();
}

ZData::IDataSource* FindSource(const QUuid& sourceId)
{
    ZData::IRepository* repository = Repository();
    // A null id is not looked up at all.
    return repository && !sourceId.isNull() ? repository->FindDataSource(sourceId) : nullptr;
}

ZData::IDataSource* FindDeletedSource(const QUuid& sourceId)
{
    ZData::IRepository* repository = Repository();
    return repository && !sourceId.isNull() ? repository->FindDeletedDataSource(sourceId) : nullptr;
}

int SourceType(const ZData::IDataSource& source)
{
    return source.GetDataSourceType();
}

ZData::UnitType DefaultUnit(const ZData::IDataSource& source)
{
    return source.GetDefaultUnit();
}

ZData::UnitType BaseUnit(const ZData::IDataSource& source)
{
    return source.GetBaseUnit();
}

Zuzer::IMeasurement* HardwareChannel(const ZData::IDataSource* source)
{
    // The type code is compared before the costlier cast; a source that has the code but not the
    // sensor interface still gives null.
    if (!source || SourceType(*source) != ZData::ToCode(ZData::DataSourceType::SensorMeasurement))
        return nullptr;
    const auto* sensorColumn = dynamic_cast<const ZData::ISensorMeasurement*>(source);
    return sensorColumn ? sensorColumn->GetHardwareMeasurement() : nullptr;
}

QUuid DataTimerId()
{
    ZData::IRepositoryRunControl* runControl = ZExperimentControl::CurrentRunControl();
    ZData::IDataTimer* timer = runControl ? runControl->GetDataTimer() : nullptr;
    // The timer interface is cast across to the data source interface to reach its id; a null
    // timer stays null through the cast.
    const auto* source = dynamic_cast<const ZData::IDataSource*>(timer);
    return source ? source->GetEUID() : QUuid();
}

} // namespace ConditionSourceAccess
