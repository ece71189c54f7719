#pragma once

#include "DataStore/Values/ZUnitType.h"

#include <QUuid>

namespace ZData {
class IDataSource;
class IRepository;
} // namespace ZData

namespace Zuzer {
class IMeasurement;
} // namespace Zuzer

// What the conditions and triggers ask of the data sources they watch, in
// one place: the repository they are found in, a source's kind and units,
// the hardware measurement behind a sensor column and the data timer.
namespace ConditionSourceAccess {

// The repository the experiment control works with (null before it exists).
ZData::IRepository* Repository();
ZData::IDataSource* FindSource(const QUuid& sourceId);
ZData::IDataSource* FindDeletedSource(const QUuid& sourceId);
// The DataSourceType code.
int SourceType(const ZData::IDataSource& source);
// The unit the source's values are shown in, and the unit they are stored in.
ZData::UnitType DefaultUnit(const ZData::IDataSource& source);
ZData::UnitType BaseUnit(const ZData::IDataSource& source);
// The hardware measurement behind a sensor column; null for other sources
// and unbound columns.
Zuzer::IMeasurement* HardwareChannel(const ZData::IDataSource* source);
// The EUID of the repository's data timer; null without one.
QUuid DataTimerId();

} // namespace ConditionSourceAccess
