#pragma once

#include <QByteArray>
#include <QUuid>
#include <QtGlobal>

struct CalcSymbol;

namespace ZData {
class IDataInfo;
class IDataSource;
class IRepository;
} // namespace ZData

// What the calculator asks the repository about the source behind a
// bracketed name: the source itself, its units, its data sets by name and
// their data group, and the conversion of a constant into its unit. Every
// question answers null, -1, 0, false or the null QUuid without repository
// or without a source of that EUID. GUI thread.
class ZCalcSourceLookups
{
public:
    // The repository may be null (then nothing is found).
    explicit ZCalcSourceLookups(ZData::IRepository* repository) : m_repository(repository) {}

    // The live source of the symbol's EUID.
    ZData::IDataSource* SourceOf(const CalcSymbol* symbol) const;
    ZData::IDataSource* FindSource(const QUuid& euid) const;
    // A live source of the EUID, else a deleted one.
    ZData::IDataSource* FindAnySource(const QUuid& euid) const;
    // The data set of a measurement.
    ZData::IDataInfo* FindDataSet(const QUuid& sourceId, const QUuid& dataSetId) const;

    // The code of the unit of that name among the units the source offers.
    qint32 FindUnitCode(const CalcSymbol* symbol, const QByteArray& unitName) const;
    // The data set of that name of the source.
    QUuid FindDataSetIdentity(const CalcSymbol* symbol, const QByteArray& dataSetName) const;
    qint32 GetDefaultUnit(const CalcSymbol* symbol) const;
    // The source's type code; 0 without source.
    qint32 GetSourceType(const CalcSymbol* symbol) const;
    // The data group and number of a data set of the source.
    bool FindColumn(const QUuid& sourceId, const QUuid& dataSetId, qint32& group, qint32& number) const;
    // Converts the value from the unit of the source into the unit; false
    // (value untouched) without source or converter.
    bool ConvertToUnit(const QUuid& euid, qint32 unit, double& value) const;

private:
    ZData::IRepository* m_repository;
};
