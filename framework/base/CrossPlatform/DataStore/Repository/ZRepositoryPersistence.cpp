/*
 * Writes the repository into an XML element and rebuilds it from one. Saving marks each source
 * once it is written, so a built-in column stored under its own element name is not stored again
 * in the general list. Loading takes the run parameters first, then the built-in columns, the
 * general list, the selections and last the missing predefined constants. An element of the
 * general list is loaded into a live source with its EUID, skipped, or built by the factory,
 * loaded and moved into the repository, which owns it from then on.
 */
#include "DataStore/Repository/ZRepositoryPersistence.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/IRepositorySource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/IUserEnteredDataMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Repository/ZDataSourceKinds.h"
#include "DataStore/Repository/ZPredefinedConstants.h"
#include "DataStore/Repository/ZRepositorySourceList.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Values/ZDataCodes.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>
#include <QDomDocument>
#include <QUuid>
#include <utility>

using ZData::DataSourceType;
using ZData::IDataSource;
using ZData::ToCode;

namespace {

// Save and load share these names, so changing one leaves the matching parts of existing documents
// unread.
const QString DataSourceElement = QStringLiteral("DataSource");
const QString SourceTypeAttribute = QStringLiteral("DataMeasSourceType");
const QString VirtualAttribute = QStringLiteral("MeasurementIsVirtual");
// Read here before a source is built, to find a live source with the same EUID. SaveDataSources
// does not write it, so it has to come from the source's own Save.
const QString EuidAttribute = QStringLiteral("EUID");

// The built-in columns saved under their own element names, in this order.
const std::pair<const char*, ZRepositorySourceList::BuiltIn> SavedBuiltIns[] = {
    {"MasterTimeMeasurement", ZRepositorySourceList::MasterTime},
    {"MasterDateTimeMeasurement", ZRepositorySourceList::MasterDateTime},
    {"DataTimerMeasurement", ZRepositorySourceList::DataTimer},
};

// Leaves value untouched when the attribute cannot be read, so what the caller put there stands as
// the default.
bool ReadDecimal(const QDomElement& element, const QString& name, int& value)
{
    qint32 read = 0;
    if (!ReadIntAttribute(element, name, read))
        return false;
    value = read;
    return true;
}

// Callers check the result before they load into it. Only the video case passes an EUID; for the
// others it is still null when the source is created.
std::unique_ptr<IDataSource> NewSourceForLoading(int32_t type, const QUuid& euid = QUuid())
{
    return ZDataSourceFactory::CreateSource(type, euid, {}, true);
}

} // namespace

// Keeps references only, so all three objects must outlive this one.
ZRepositoryPersistence::ZRepositoryPersistence(ZDataRepository& repository,
                                               const ZRepositorySourceList& sources,
                                               ZPredefinedConstants& constants)
    : m_repository(repository), m_sources(sources), m_constants(constants)
{
}

// Selections come first in the element, although Load reads them after the sources.
void ZRepositoryPersistence::Save(QDomElement& element) const
{
    QDomElement selectionElement = CreateChildElement(element, QStringLiteral("SelectionManager"));
    ZSelectionManager::Instance().Save(selectionElement);

    for (const auto& builtIn : SavedBuiltIns) {
        IDataSource* source = m_sources.GetBuiltIn(builtIn.second);
        if (!source)
            continue;
        QDomElement child = CreateChildElement(element, QString::fromLatin1(builtIn.first));
        source->Save(child);
        // Keeps SaveDataSources from writing this column a second time, since the built-in columns
        // may also stand in the source list.
        ZDataSourceKinds::RepositorySide(source)->SetSavedMark(true);
    }

    SaveDataSources(element);
    // The marks count for one save only. Left set, they would make the next Save pass over these
    // sources and lose them from the document.
    for (const auto& source : m_sources) {
        if (!ZDataSourceKinds::IsDeleted(*source))
            ZDataSourceKinds::RepositorySide(source.get())->SetSavedMark(false);
    }

    // The element is written even when there is no parameter manager; it is then empty.
    QDomElement parameters = CreateChildElement(element, QStringLiteral("RunParameters"));
    if (ZDataParameterManager* manager = ZDataParameterManager::Instance())
        manager->Save(parameters);
}

// Writes the live, persistent sources that carry no mark yet, in list order. Save must have
// handled the built-in columns before this runs.
void ZRepositoryPersistence::SaveDataSources(QDomElement& element) const
{
    for (const auto& source : m_sources) {
        ZData::IRepositorySource* side = ZDataSourceKinds::RepositorySide(source.get());
        if (side->IsDeleted() || !side->IsPersistent() || side->GetSavedMark())
            continue;
        QDomElement child = element.ownerDocument().createElement(DataSourceElement);
        // The type code is what OpenDataSources switches on, so it is written here for each kind
        // of source rather than left to the source's Save.
        WriteIntAttribute(child, SourceTypeAttribute, source->GetDataSourceType());
        ZData::ISensorMeasurement* sensor = ZDataSourceKinds::Sensor(source.get());
        // A sensor column counts as virtual when it names a real measurement. On loading, only
        // such a column may be created anew; other sensor columns must be live already.
        WriteBoolAttribute(child, VirtualAttribute, sensor && !sensor->GetRealMeasurementEUID().isNull());
        source->Save(child);
        side->SetSavedMark(true);
        element.appendChild(child);
    }
}

// Load calls this with true before the sources are opened and with false afterwards, so the two
// calls must stay paired. Index and wavelength come last in both directions. A built-in column
// that is absent or lacks the interface is passed over.
void ZRepositoryPersistence::LoadIndependents(bool begin) const
{
    // Loading begins with the master time column and ends with the master
    // date-time column.
    const ZRepositorySourceList::BuiltIn order[] = {
        begin ? ZRepositorySourceList::MasterTime : ZRepositorySourceList::MasterDateTime,
        begin ? ZRepositorySourceList::MasterDateTime : ZRepositorySourceList::MasterTime,
        ZRepositorySourceList::Index, ZRepositorySourceList::Wavelength};
    for (ZRepositorySourceList::BuiltIn which : order) {
        if (auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(m_sources.GetBuiltIn(which)))
            begin ? independent->BeginLoad() : independent->EndLoad();
    }
}

// Loads into a repository whose built-in columns exist already. A part absent from the element is
// skipped and leaves its target as it was.
void ZRepositoryPersistence::Load(const QDomElement& element)
{
    // Done before anything is read, so that the constants in the document replace the experiment's
    // own instead of joining them.
    m_constants.Purge();

    QDomElement parameters = element.firstChildElement(QStringLiteral("RunParameters"));
    if (!parameters.isNull()) {
        if (ZDataParameterManager* manager = ZDataParameterManager::Instance())
            manager->Load(parameters);
    }

    // Built-in columns are loaded in place and never created here.
    for (const auto& builtIn : SavedBuiltIns) {
        QDomElement child = element.firstChildElement(QString::fromLatin1(builtIn.first));
        IDataSource* source = m_sources.GetBuiltIn(builtIn.second);
        if (!child.isNull() && source)
            source->Load(child);
    }

    LoadIndependents(true);
    OpenDataSources(element);
    LoadIndependents(false);

    // By now the sources of the document have been opened, so selections are loaded against the
    // finished list.
    QDomElement selections = element.firstChildElement(QStringLiteral("SelectionManager"));
    if (!selections.isNull())
        ZSelectionManager::Instance().Load(selections);

    // Has to follow OpenDataSources: until then the constants from the document would still look
    // missing.
    m_constants.CreateMissing();
}

bool ZRepositoryPersistence::IsRepeated(const QDomElement& child) const
{
    // Decided before the column is built: its data sets would otherwise load
    // (and, refused, delete) the sample files of the live column.
    const QUuid euid(child.attribute(EuidAttribute));
    // A missing or malformed EUID gives a null QUuid and is not treated as a repeat, so such an
    // element still gets loaded.
    if (euid.isNull() || !m_sources.FindLive(euid))
        return false;
    qWarning().noquote() << QStringLiteral(
                                "Ignoring a repeated \"DataSource\" element: a column with EUID %1 is loaded "
                                "already")
                                .arg(euid.toString());
    return true;
}

// Handles the elements in document order, one case for each way of loading. A refused or unknown
// element is skipped and the loop goes on. The run ids gathered from sensor columns are used only
// after the loop.
void ZRepositoryPersistence::OpenDataSources(const QDomElement& element)
{
    QList<QUuid> sensorRunIds;
    for (QDomElement child = element.firstChildElement(DataSourceElement); !child.isNull();
         child = child.nextSiblingElement(DataSourceElement)) {
        int type = 0;
        ReadDecimal(child, SourceTypeAttribute, type);
        switch (type) {
        case ToCode(DataSourceType::ExperimentalConstant): {
            if (IsRepeated(child))
                break;
            std::unique_ptr<IDataSource> constant = NewSourceForLoading(type);
            if (!constant)
                break;
            constant->Load(child);
            // A constant that comes without a long name gets its names back from the predefined
            // ones, except while the resource manager shows ids; then it stays as loaded.
            if (constant->GetLongName().isEmpty() && !ZResourceManager::GetInstance().GetShowIds())
                m_constants.RestoreNames(*constant);
            m_repository.AddDataSource(std::move(constant));
            break;
        }
        case ToCode(DataSourceType::Video): {
            const QUuid euid(child.attribute(EuidAttribute));
            // Unlike the kinds that go through IsRepeated, a video that is live already is loaded
            // again in place.
            if (IDataSource* existing = m_sources.FindLive(euid)) {
                // Only into a video source: another kind under the same EUID
                // keeps what it has.
                if (existing->GetDataSourceType() == ToCode(DataSourceType::Video))
                    existing->Load(child);
                break;
            }
            if (std::unique_ptr<IDataSource> video = NewSourceForLoading(type, euid)) {
                video->Load(child);
                m_repository.AddDataSource(std::move(video));
            }
            break;
        }
        // A live sensor column takes its saved state in place. Otherwise only a virtual column is
        // created, and it is kept only if its real measurement is live, so the real column has to
        // come before the virtual ones that refer to it.
        case ToCode(DataSourceType::SensorMeasurement): {
            const QUuid euid(child.attribute(EuidAttribute));
            if (IDataSource* existing = m_sources.FindLive(euid)) {
                if (ZData::ISensorMeasurement* sensor = ZDataSourceKinds::Sensor(existing)) {
                    existing->Load(child);
                    sensor->CollectRunIds(sensorRunIds);
                }
                break;
            }
            bool isVirtual = false;
            ReadBoolAttribute(child, VirtualAttribute, isVirtual);
            if (!isVirtual) {
                qDebug().noquote() << QStringLiteral("Unable to find opened Repository sensor measurement ") +
                                          child.attribute(QStringLiteral("LongName")) +
                                          QStringLiteral(" in the ZUZER!");
                break;
            }
            std::unique_ptr<IDataSource> created = NewSourceForLoading(type);
            ZData::ISensorMeasurement* sensor = ZDataSourceKinds::Sensor(created.get());
            if (!sensor)
                break;
            created->Load(child);
            sensor->CollectRunIds(sensorRunIds);
            ZData::ISensorMeasurement* real =
                ZDataSourceKinds::Sensor(m_sources.FindLive(sensor->GetRealMeasurementEUID()));
            if (real && real != sensor) {
                // The hardware is attached before the column is handed over, so the repository
                // receives it already connected. Without a real column, created is destroyed at
                // the end of this case.
                sensor->AttachHardwareOf(*real);
                m_repository.AddDataSource(std::move(created));
            } else {
                qDebug().noquote()
                    << QStringLiteral(
                           "Unable to find real measurement in Repository sensor measurements list: ") +
                           created->GetLongName();
            }
            break;
        }
        case ToCode(DataSourceType::UserEntered): {
            if (IsRepeated(child))
                break;
            std::unique_ptr<IDataSource> created = NewSourceForLoading(type);
            if (!created)
                break;
            created->Load(child);
            // A column whose EUID a live source has already is not taken.
            if (m_sources.FindLive(created->GetEUID()))
                break;
            // Taken before the move, because created is empty afterwards. FinishLoading runs once
            // the column is in the repository and needs it to be still alive there.
            auto* userEntered = dynamic_cast<ZData::IUserEnteredDataMeasurement*>(created.get());
            m_repository.AddDataSource(std::move(created));
            if (userEntered)
                userEntered->FinishLoading();
            break;
        }
        // These kinds need no work beyond a repeat check, creation, loading and handing over.
        case ToCode(DataSourceType::ImmediateCalculation):
        case ToCode(DataSourceType::ClockTimer):
        case ToCode(DataSourceType::ModelRange):
        case ToCode(DataSourceType::Calculation):
        case ToCode(DataSourceType::VideoAnalysis):
        case ToCode(DataSourceType::Snapshot):
        case ToCode(DataSourceType::Configurable): {
            if (IsRepeated(child))
                break;
            if (std::unique_ptr<IDataSource> created = NewSourceForLoading(type)) {
                created->Load(child);
                m_repository.AddDataSource(std::move(created));
            }
            break;
        }
        default:
            // Time, data timer, index, frequency and wavelength columns are
            // built-in or belong to bundles; unknown codes are skipped.
            break;
        }
    }

    // A second pass, because the run ids are complete only after the last element. A user-entered
    // column stored ahead of a sensor column thus still gets that sensor's runs.
    for (const auto& source : m_sources) {
        if (ZDataSourceKinds::IsDeleted(*source) ||
            source->GetDataSourceType() != ToCode(DataSourceType::UserEntered))
            continue;
        auto* userEntered = dynamic_cast<ZData::IUserEnteredDataMeasurement*>(source.get());
        if (userEntered && ZDataSourceKinds::RunTracking(source.get()))
            userEntered->CreateRunsFor(sensorRunIds);
    }
}
