/*
 * Tells whether a name is taken among the live sources, and decides which sensor columns need a
 * qualifier to keep their names apart. Sensors are settled by a full pass through
 * UpdateQualifiers, which compares them with one another. Other sources take a shorter path:
 * SetSensorQualifierWhereUsed touches only the sensors bearing the one name that is released or
 * claimed. ReleaseNameOf and ClaimNameOf choose between these paths by the kind of source. No
 * qualifier is updated through either path while the repository is stopping.
 */
#include "DataStore/Repository/ZRepositoryNames.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IRepositorySource.h"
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
        return source.GetDisplayName(source.GetNamingConvention(), 0);
    case IRepository::ShortName:
        return source.GetShortName();
    case IRepository::SymbolName:
        return source.GetSymbolName();
    // LongName ends here, as does a kind not listed. IsNameInUse differs: it answers false for an
    // unlisted kind.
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
    // When several live sources share the name, the first in list order is returned.
    for (const auto& source : m_sources) {
        if (!ZDataSourceKinds::IsDeleted(*source) && NameOfKind(*source, nameKind) == name)
            return source.get();
    }
    return nullptr;
}

bool ZRepositoryNames::IsNameInUse(const QString& name, int nameKind) const
{
    if (name.isEmpty())
        return false;
    for (const auto& source : m_sources) {
        if (ZDataSourceKinds::IsDeleted(*source))
            continue;
        switch (nameKind) {
        case IRepository::DisplayName:
            if (source->GetDisplayName(source->GetNamingConvention(), 0) == name)
                return true;
            break;
        case IRepository::ShortName:
            if (ZDataSourceKinds::RepositorySide(source.get())->IsShortName(name))
                return true;
            break;
        case IRepository::LongName:
            if (ZDataSourceKinds::RepositorySide(source.get())->IsLongName(name))
                return true;
            break;
        case IRepository::SymbolName:
            // Experimental constants are passed over, so a symbol borne only by a constant counts
            // as free.
            if (source->GetDataSourceType() != ZData::ToCode(ZData::DataSourceType::ExperimentalConstant) &&
                ZDataSourceKinds::RepositorySide(source.get())->IsSymbolName(name))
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
    // Only long names have a rule of their own below; the other kinds get the general test.
    if (nameKind != IRepository::LongName)
        return IsNameInUse(name, nameKind);
    if (name.isEmpty())
        return false;
    const bool givenIsSensor = ZDataSourceKinds::IsSensor(*given);
    for (const auto& source : m_sources) {
        // For a given source that is not a sensor, sensors do not count as a clash, since
        // OnSourceNameClaimed makes them carry a qualifier instead. A given sensor is checked
        // against every live source.
        if (ZDataSourceKinds::IsDeleted(*source) || (!givenIsSensor && ZDataSourceKinds::IsSensor(*source)))
            continue;
        if (ZDataSourceKinds::RepositorySide(source.get())->IsLongName(name))
            return true;
    }
    return false;
}

QString ZRepositoryNames::GetNameByConvention(const IDataSource& source)
{
    return source.GetDisplayName(source.GetNamingConvention(), 0);
}

void ZRepositoryNames::UpdateSensorQualifiers()
{
    if (m_repository.IsStopping())
        return;
    QList<IDataSource*> sensors, others;
    for (const auto& source : m_sources) {
        if (ZDataSourceKinds::IsSensor(*source)) {
            if (!ZDataSourceKinds::IsDeleted(*source) && ZDataSourceKinds::Sensor(source.get()))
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
        // A rival has the same generic type but a different sensor name. With sensors A and B of
        // type 1 and another A of type 2, both columns of type 1 are qualified and that of type 2
        // has no rival.
        const bool rival = std::any_of(sensors.begin(), sensors.end(), [&](IDataSource* other) {
            return ZDataSourceKinds::Sensor(other)->GetSensorName() != sensorName &&
                   other->GetGenericType() == x->GetGenericType();
        });
        // The answer found for x holds for its whole type: once two sensor names occur there, each
        // column has one that differs. The group is therefore settled in one go and marked as
        // handled.
        for (IDataSource* z : sensors) {
            if (handled.contains(z) || z->GetGenericType() != x->GetGenericType())
                continue;
            bool qualify = rival;
            // Without a rival, a column still needs its qualifier when a source that is not a
            // sensor has its long name.
            if (!qualify) {
                qualify = std::any_of(others.begin(), others.end(), [z](IDataSource* other) {
                    return ZDataSourceKinds::RepositorySide(z)->IsLongName(other->GetLongName());
                });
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
        if (!ZDataSourceKinds::IsDeleted(*source) && ZDataSourceKinds::Sensor(source.get()))
            sensors.append(source.get());
    }
    for (IDataSource* x : sensors) {
        const QString sensorName = ZDataSourceKinds::Sensor(x)->GetSensorName();
        // Columns with equal symbols clash only under different sensor names. Symbol T on sensors
        // A and B qualifies both; T twice on sensors named A qualifies neither.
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
            ZDataSourceKinds::IsDeleted(*source) ? nullptr : ZDataSourceKinds::Sensor(source.get());
        if (sensor && ZDataSourceKinds::RepositorySide(source.get())->IsLongName(name))
            users.append(sensor);
    }
    // All users are gathered before the first is set, as the total decides. Unforced, a single
    // user loses its qualifier and two users both get one.
    for (ZData::ISensorMeasurement* sensor : users)
        sensor->SetSensorQualifier(forceTrue || users.size() > 1);
}

void ZRepositoryNames::OnSourceNameReleased(IDataSource& source)
{
    if (m_repository.IsStopping() || ZDataSourceKinds::IsSensor(source))
        return;
    // The name is being given up, so a sensor bearing it needs a qualifier only if another sensor
    // bears it too.
    SetSensorQualifierWhereUsed(source.GetLongName(), false);
}

void ZRepositoryNames::OnSourceNameClaimed(IDataSource& source)
{
    if (m_repository.IsStopping() || ZDataSourceKinds::IsSensor(source))
        return;
    // Forced, because even a lone sensor now shares its name with this source.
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
    // The old name is released before the new one is claimed, so for a sensor that answers to
    // both, the claim has the last word.
    SetSensorQualifierWhereUsed(oldName, false);
    SetSensorQualifierWhereUsed(newName, true);
}

void ZRepositoryNames::ReleaseNameOf(IDataSource& source)
{
    // A sensor can affect any column of its type or symbol, so it takes the full pass instead of
    // the one for a single name.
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
