/*
 * Looks up each text at the moment it is asked for and keeps no cache, so a renamed run or a
 * changed language shows in the next text. A missing source, repository, resource table or
 * constructor argument gives an empty text rather than an error, which callers take as nothing to
 * add or as a cue for their own fallback.
 */
#include "Calculator/Texts/ZCalcTextEnvironment.h"

#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcLocalization.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZDataToken.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Settings/ZLocaleSettings.h"

ZCalcTextEnvironment::ZCalcTextEnvironment(const ZCalcLocalization* localization,
                                           const QMap<int, QString>* managerTexts)
    : m_localization(localization), m_managerTexts(managerTexts)
{
}

QString ZCalcTextEnvironment::GetUnitText(const CalcSymbol& symbol, qint32 unitCode)
{
    // -1 stands for no unit chosen and is answered before any lookup.
    if (unitCode == -1)
        return QString();
    if (const ZData::IDataSource* source = CalcSourceFind(symbol.euid)) {
        ZData::IDataSource::UnitList units;
        source->GetAvailableUnits(units);
        for (const auto& unit : units) {
            if (unit.first == unitCode)
                return unit.second;
        }
        // A source that exists decides alone: a code missing from its list gives an empty text,
        // and the hardware names are asked only when no source has the symbol's EUID.
        return QString();
    }
    const ZHWResourceInfo* resources = ZHWResourceInfo::Instance();
    return resources ? resources->GetUnitName(unitCode) : QString();
}

QString ZCalcTextEnvironment::GetRunText(const CalcSymbol& symbol, qint32 group, qint32 number)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    if (repository == nullptr || repository->FindMeasurement(symbol.euid) == nullptr)
        return QString();
    // Two steps: group and number give the data set's id, then a token made from that id leads to
    // the set that carries the name.
    const QUuid dataSet = repository->GetDataSetIdOfRun(symbol.euid, group, number);
    const ZDataSet* set = repository->GetDataSetOfToken(ZDataToken(symbol.euid, dataSet, 0, -1));
    return set ? set->GetName() : QString();
}

QString ZCalcTextEnvironment::GetManagerText(int key)
{
    // An unregistered key gives an empty text; value() does not insert it.
    return m_managerTexts ? m_managerTexts->value(key) : QString();
}

bool ZCalcTextEnvironment::FormatResult(const QUuid& euid, double value, QString& text)
{
    return CalcSourceFormatValue(euid, value, text);
}

QByteArray ZCalcTextEnvironment::GetOperatorName(qint32 functionId)
{
    return m_localization ? m_localization->GetDisplayName(functionId) : QByteArray();
}

bool ZCalcTextEnvironment::IsRightToLeft()
{
    return ZLocaleSettings::GetInstance().IsRightToLeft();
}
