/*
 * Keeps the experiment constants that are not user-defined in step with a list of definitions.
 * CreateMissing compares definition ids with the sources present and creates the absent ones,
 * Purge deletes them all, and RestoreNames copies the defined texts back to a source. Definitions
 * have to be added before CreateMissing or RestoreNames can use them. The source list is only read
 * here; additions and deletions go through the repository.
 */
#include "DataStore/Repository/ZPredefinedConstants.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IRepositorySource.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Repository/ZDataSourceKinds.h"
#include "DataStore/Repository/ZRepositorySourceList.h"
#include "DataStore/Values/ZDataCodes.h"

#include <QSet>

using ZData::IDataSource;

namespace {

constexpr int32_t kConstantType = ZData::ToCode(ZData::DataSourceType::ExperimentalConstant);

bool IsPredefinedConstant(IDataSource& source)
{
    if (source.GetDataSourceType() != kConstantType)
        return false;
    ZData::ISingleValueDataSource* constant = ZDataSourceKinds::SingleValue(&source);
    return constant && !constant->IsUserDefined();
}

} // namespace

ZPredefinedConstants::ZPredefinedConstants(ZDataRepository& repository, const ZRepositorySourceList& sources)
    : m_repository(repository), m_sources(sources)
{
}

void ZPredefinedConstants::AddDefinition(const ZData::ZConstantDefinition& definition)
{
    m_definitions.append(definition);
}

void ZPredefinedConstants::CreateFrom(const ZData::ZConstantDefinition& definition)
{
    std::unique_ptr<IDataSource> source = ZDataSourceFactory::CreateSource(kConstantType, QUuid(), {false});
    ZData::ISingleValueDataSource* constant = ZDataSourceKinds::SingleValue(source.get());
    // The source is still owned locally, so an early return discards it and the repository never
    // sees it.
    if (!constant)
        return;
    constant->SetDefinitionId(definition.id);
    if (!definition.symbol.isEmpty())
        source->SetSymbolName(definition.symbol);
    ZData::IRepositorySource* side = ZDataSourceKinds::RepositorySide(source.get());
    if (!side)
        return;
    if (definition.unitCode == ZData::ZConstantDefinition::UnitByName) {
        // UnitByName is a marker and not a usable unit code, so the type is first set with the
        // source's base unit and the named unit is then put on top.
        side->SetGenericTypeAndUnit(definition.genericType, source->GetBaseUnit(), false, false, 0);
        side->SetCustomUnit(definition.unitName, false, 0);
    } else {
        side->SetGenericTypeAndUnit(definition.genericType, definition.unitCode, true, false, 0);
    }
    m_repository.AddSingleValueSource(std::move(source), definition.name, definition.value);
}

void ZPredefinedConstants::CreateMissing()
{
    // Ids are gathered before anything is created, so the source list is not being walked while
    // the repository adds to it. The set is not updated afterwards, so definition ids must be
    // unique.
    QSet<int> present;
    for (const auto& source : m_sources) {
        if (IsPredefinedConstant(*source))
            present.insert(ZDataSourceKinds::SingleValue(source.get())->GetDefinitionId());
    }
    for (const ZData::ZConstantDefinition& definition : m_definitions) {
        if (!present.contains(definition.id))
            CreateFrom(definition);
    }
}

void ZPredefinedConstants::Purge()
{
    // EUIDs are copied out first, because deleting entries while walking the source list could
    // invalidate the loop.
    QList<QUuid> predefined;
    for (const auto& source : m_sources) {
        if (IsPredefinedConstant(*source))
            predefined.append(source->GetEUID());
    }
    for (const QUuid& euid : predefined)
        m_repository.DeleteSourceEntry(euid, false);
}

void ZPredefinedConstants::RestoreNames(IDataSource& source) const
{
    ZData::ISingleValueDataSource* constant = ZDataSourceKinds::SingleValue(&source);
    if (!constant)
        return;
    // The first definition with the source's id wins; a source whose id matches none keeps its
    // names.
    for (const ZData::ZConstantDefinition& definition : m_definitions) {
        if (definition.id != constant->GetDefinitionId())
            continue;
        source.SetLongName(definition.name);
        source.SetShortName(definition.name);
        source.SetSymbolName(definition.symbol);
        return;
    }
}
