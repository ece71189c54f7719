/*
 * Answers questions about data sources by turning an EUID or a symbol into a repository lookup.
 * The symbol-based methods go through SourceOf, which takes the symbol's EUID to FindSource, so
 * the checks for a null symbol, repository or EUID sit in those two places. FindDataSet and
 * FindAnySource ask the repository directly and repeat the check. Nothing is cached: each call
 * asks the repository again.
 */
#include "Calculator/Expressions/ZCalcSourceLookups.h"

#include "Calculator/Tree/CalcSymbol.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/IRepository.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZUnitConversion.h"

ZData::IDataSource* ZCalcSourceLookups::SourceOf(const CalcSymbol* symbol) const
{
    return symbol ? FindSource(symbol->euid) : nullptr;
}

ZData::IDataSource* ZCalcSourceLookups::FindSource(const QUuid& euid) const
{
    return m_repository && !euid.isNull() ? m_repository->FindDataSource(euid) : nullptr;
}

ZData::IDataSource* ZCalcSourceLookups::FindAnySource(const QUuid& euid) const
{
    // The live source wins; the deleted ones are searched only after the live lookup found
    // nothing.
    if (m_repository == nullptr || euid.isNull())
        return nullptr;
    if (ZData::IDataSource* source = m_repository->FindDataSource(euid))
        return source;
    return m_repository->FindDeletedDataSource(euid);
}

ZData::IDataInfo* ZCalcSourceLookups::FindDataSet(const QUuid& sourceId, const QUuid& dataSetId) const
{
    // A dynamic_cast of null yields null, so the single test below covers a missing repository, a
    // null id, an unknown id and an object that is no measurement.
    auto* measurement = dynamic_cast<ZData::IDataMeasurement*>(
        m_repository && !sourceId.isNull() ? m_repository->FindMeasurement(sourceId) : nullptr);
    return measurement ? measurement->GetDataSetInfo(dataSetId) : nullptr;
}

qint32 ZCalcSourceLookups::FindUnitCode(const CalcSymbol* symbol, const QByteArray& unitName) const
{
    const ZData::IDataSource* source = SourceOf(symbol);
    if (source == nullptr)
        return -1;
    ZData::IDataSource::UnitList units;
    source->GetAvailableUnits(units);
    // The name arrives as UTF-8 bytes and is decoded once before the loop. The comparison is
    // exact, including case, and the first match wins.
    const QString name = QString::fromUtf8(unitName);
    for (const auto& unit : units) {
        if (unit.second == name)
            return unit.first;
    }
    return -1;
}

QUuid ZCalcSourceLookups::FindDataSetIdentity(const CalcSymbol* symbol, const QByteArray& dataSetName) const
{
    auto* measurement = dynamic_cast<ZData::IDataMeasurement*>(SourceOf(symbol));
    if (measurement == nullptr)
        return QUuid();
    QList<ZData::IDataInfo*> dataSets;
    measurement->GetDataSets(dataSets, ZData::IDataMeasurement::AllDataSets);
    const QString name = QString::fromUtf8(dataSetName);
    for (ZData::IDataInfo* dataSet : dataSets) {
        // Null entries in the list are skipped; of two data sets with the same name, the first one
        // listed is returned.
        if (dataSet && dataSet->GetName() == name)
            return dataSet->GetDataSetID();
    }
    return QUuid();
}

qint32 ZCalcSourceLookups::GetDefaultUnit(const CalcSymbol* symbol) const
{
    const ZData::IDataSource* source = SourceOf(symbol);
    return source ? source->GetDefaultUnit() : -1;
}

qint32 ZCalcSourceLookups::GetSourceType(const CalcSymbol* symbol) const
{
    const ZData::IDataSource* source = SourceOf(symbol);
    return source ? source->GetDataSourceType() : 0;
}

bool ZCalcSourceLookups::FindColumn(const QUuid& sourceId, const QUuid& dataSetId, qint32& group,
                                    qint32& number) const
{
    ZData::IDataInfo* dataSet = FindDataSet(sourceId, dataSetId);
    if (dataSet == nullptr)
        return false;
    // Both outputs are written only once the data set is known, so a false return leaves the
    // caller's values as they were.
    group = dataSet->GetDataGroup();
    number = qint32(dataSet->GetDataGroupNumber());
    return true;
}

bool ZCalcSourceLookups::ConvertToUnit(const QUuid& euid, qint32 unit, double& value) const
{
    const ZData::IDataSource* source = FindSource(euid);
    if (source == nullptr)
        return false;
    ZUnitConversion conversion;
    // The value is taken to be in the source's base unit, not in its default unit.
    conversion.SetSourceUnit(source->GetBaseUnit());
    conversion.SetTargetUnit(unit);
    if (conversion.Recompute() != ZUnitConversion::Ready)
        return false;
    ZDataValue converted(value);
    conversion.Convert(converted);
    value = converted.GetRawValue();
    return true;
}
