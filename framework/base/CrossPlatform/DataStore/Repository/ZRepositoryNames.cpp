#include "DataStore/Repository/ZRepositoryNames.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceKinds.h"
#include "DataStore/Repository/ZRepositorySourceList.h"
#include "DataStore/Values/ZDataCodes.h"

#include <QList>
#include <QSet>
#include <algorithm>

using ZData::IDataSource;
using ZData::IRepository;

namespace {

QString NameOfKind(const IDataSource& source, int nameKind)
{
    switch (nameKind) {
    case IRepository::DisplayName:
        return source.GetDisplayName();
    case IRepository::ShortName:
        return source.GetShortName();
    case IRepository::SymbolName:
        return source.GetSymbolName();
    default:
        return source.GetLongName();
    }
}

} // namespace

ZRepositoryNames::ZRepositoryNames(const ZDataRepository& repository, const ZRepositorySourceList& sources)
    : m_repository(repository), m_sources(sources)
{
}

IDataSource* ZRepositoryNames::FindSourceByName(const QString& name, int nameKind) const
{
    for (const auto& source : m_sources) {
        if (!source->IsDeleted() && NameOfKind(*source, nameKind) == name)
            return source.get();
    }
    return nullptr;
}

bool ZRepositoryNames::IsNameInUse(const QString& name, int nameKind) const
{
    if (name.isEmpty())
        return false;
    for (const auto& source : m_sources) {
        if (source->IsDeleted())
            continue;
        switch (nameKind) {
        case IRepository::DisplayName:
            if (source->GetDisplayName() == name)
                return true;
            break;
        case IRepository::ShortName:
        case IRepository::LongName:
            if (source->UsesName(name))
                return true;
            break;
        case IRepository::SymbolName:
            if (source->GetType() != ZData::ToCode(ZData::DataSourceType::ExperimentalConstant) &&
                source->UsesName(name))
                return true;
            break;
        default:
            return false;
        }
    }
    return false;
}

bool ZRepositoryNames::IsNameInUseByOthers(const QString& name, int nameKind, const QUuid& sourceId) const
{
    IDataSource* given = m_sources.FindLive(sourceId);
    if (!given)
        return IsNameInUse(name, nameKind);
    const QString tested = given->BuildsNameFromPrefix() ? given->ComposeName(name) : name;
    if (nameKind != IRepository::LongName)
        return IsNameInUse(tested, nameKind);
    if (tested.isEmpty())
        return false;
    const bool givenIsSensor = ZDataSourceKinds::IsSensor(*given);
    for (const auto& source : m_sources) {
        if (source->IsDeleted() || (!givenIsSensor && ZDataSourceKinds::IsSensor(*source)))
            continue;
        if (source->UsesName(tested))
            return true;
    }
    return false;
}

QString ZRepositoryNames::GetNameByConvention(const IDataSource& source)
{
    switch (source.GetNamingConvention()) {
    case 1:
        return source.GetLongName();
    case 2:
        return source.GetShortName();
    case 3:
        return source.GetMeasurementName();
    case 4:
        return source.GetSymbolName();
    default:
        return source.GetDisplayName();
    }
}

void ZRepositoryNames::UpdateSensorQualifiers()
{
    if (m_repository.IsStopping())
        return;
    QList<IDataSource*> sensors, others;
    for (const auto& source : m_sources) {
        if (ZDataSourceKinds::IsSensor(*source)) {
            if (!source->IsDeleted() && ZDataSourceKinds::Sensor(source.get()))
                sensors.append(source.get());
        } else {
            others.append(source.get());
        }
    }
    QSet<IDataSource*> handled;
    for (IDataSource* x : sensors) {
        if (handled.contains(x))
            continue;
        const QString sensorName = ZDataSourceKinds::Sensor(x)->GetSensorName();
        const bool rival = std::any_of(sensors.begin(), sensors.end(), [&](IDataSource* other) {
            return ZDataSourceKinds::Sensor(other)->GetSensorName() != sensorName &&
                   other->GetGenericType() == x->GetGenericType();
        });
        for (IDataSource* z : sensors) {
            if (handled.contains(z) || z->GetGenericType() != x->GetGenericType())
                continue;
            bool qualify = rival;
            if (!qualify) {
                qualify = std::any_of(others.begin(), others.end(),
                                      [z](IDataSource* other) { return z->UsesName(other->GetLongName()); });
            }
            ZDataSourceKinds::Sensor(z)->SetSensorQualifier(qualify);
            handled.insert(z);
        }
    }
}

void ZRepositoryNames::UpdateSymbolQualifiers()
{
    if (m_repository.IsStopping())
        return;
    QList<IDataSource*> sensors;
    for (const auto& source : m_sources) {
        if (!source->IsDeleted() && ZDataSourceKinds::Sensor(source.get()))
            sensors.append(source.get());
    }
    for (IDataSource* x : sensors) {
        const QString sensorName = ZDataSourceKinds::Sensor(x)->GetSensorName();
        const bool clash = std::any_of(sensors.begin(), sensors.end(), [&](IDataSource* other) {
            return other != x && ZDataSourceKinds::Sensor(other)->GetSensorName() != sensorName &&
                   other->GetSymbolName() == x->GetSymbolName();
        });
        ZDataSourceKinds::Sensor(x)->SetSymbolQualifier(clash);
    }
}

void ZRepositoryNames::UpdateQualifiers()
{
    UpdateSensorQualifiers();
    UpdateSymbolQualifiers();
}

void ZRepositoryNames::SetSensorQualifierWhereUsed(const QString& name, bool forceTrue)
{
    if (name.isEmpty())
        return;
    QList<ZData::ISensorMeasurement*> users;
    for (const auto& source : m_sources) {
        ZData::ISensorMeasurement* sensor =
            source->IsDeleted() ? nullptr : ZDataSourceKinds::Sensor(source.get());
        if (sensor && source->UsesName(name))
            users.append(sensor);
    }
    for (ZData::ISensorMeasurement* sensor : users)
        sensor->SetSensorQualifier(forceTrue || users.size() > 1);
}

void ZRepositoryNames::OnSourceNameReleased(IDataSource& source)
{
    if (m_repository.IsStopping() || ZDataSourceKinds::IsSensor(source))
        return;
    SetSensorQualifierWhereUsed(source.GetLongName(), false);
}

void ZRepositoryNames::OnSourceNameClaimed(IDataSource& source)
{
    if (m_repository.IsStopping() || ZDataSourceKinds::IsSensor(source))
        return;
    SetSensorQualifierWhereUsed(source.GetLongName(), true);
}

void ZRepositoryNames::OnSourceRenamed(IDataSource& source, const QString& oldName, const QString& newName)
{
    if (m_repository.IsStopping())
        return;
    if (ZDataSourceKinds::IsSensor(source)) {
        UpdateQualifiers();
        return;
    }
    SetSensorQualifierWhereUsed(oldName, false);
    SetSensorQualifierWhereUsed(newName, true);
}

void ZRepositoryNames::ReleaseNameOf(IDataSource& source)
{
    if (ZDataSourceKinds::IsSensor(source))
        UpdateQualifiers();
    else
        OnSourceNameReleased(source);
}

void ZRepositoryNames::ClaimNameOf(IDataSource& source)
{
    if (ZDataSourceKinds::IsSensor(source))
        UpdateQualifiers();
    else
        OnSourceNameClaimed(source);
}
