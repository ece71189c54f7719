#include "DataStore/Repository/ZDataRepository.h"

#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Contracts/IDataTimer.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "Hardware/Zuzer/IMeasurement.h"
#include "Hardware/Zuzer/ISensor.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Contracts/IUserEnteredDataMeasurement.h"
#include "Hardware/Zuzer/IZuzer.h"
#include "DataStore/Repository/SurrogateTimeSync.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "DataStore/Repository/ZRepositoryTokenServices.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionTokenServices.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "DataStore/Contracts/ZDatasheetLookup.h"
#include "Foundation/ZDataSymbol.h"
#include "Foundation/ZExperimentUIDManager.h"
#include "Foundation/ZResourceManager.h"
#include "Foundation/ZXmlHelpers.h"

#include <QDebug>
#include <QDomDocument>
#include <QReadLocker>
#include <QSet>
#include <QWriteLocker>
#include <algorithm>
#include <cfloat>
#include <cmath>

using ZData::DataSourceType;
using ZData::IDataSource;
using ZData::ToCode;

const QUuid ZDataRepository::PlaceholderEUID{QStringLiteral("{5c6e25b5-d97c-4272-a606-6f0d90ed0b9e}")};
const QUuid ZDataRepository::IndexMeasurementEUID{QStringLiteral("{da3ad186-f6ed-4e83-bd4e-51e095f10e7a}")};
const QUuid ZDataRepository::WavelengthMeasurementEUID{
    QStringLiteral("{e84ffdb8-b59b-4345-a43f-f3e60defb16a}")};

namespace {

ZDataRepository* g_repository = nullptr;
int g_clockTimerCounter = 0;

// Drawn once per run of the program; CompareTokens matches it with any source.
const QUuid& AnySourceEUID()
{
    static const QUuid euid = ZExperimentUIDManager::Instance().CreateUID();
    return euid;
}

const QString DataSourceElement = QStringLiteral("DataSource");
const QString SourceTypeAttribute = QStringLiteral("DataMeasSourceType");
const QString VirtualAttribute = QStringLiteral("MeasurementIsVirtual");

bool IsType(const IDataSource& source, DataSourceType type)
{
    return source.GetType() == ToCode(type);
}

bool IsSensor(const IDataSource& source)
{
    return IsType(source, DataSourceType::SensorMeasurement);
}

bool IsMeasurementKind(int32_t type)
{
    return type >= 1000 && type <= 1012;
}

// Every measurement kind except index and frequency keeps one data set per run.
bool IsRunTrackingKind(int32_t type)
{
    return IsMeasurementKind(type) && type != ToCode(DataSourceType::Index) &&
           type != ToCode(DataSourceType::Frequency);
}

ZData::IDataMeasurement* AsMeasurement(IDataSource* source)
{
    if (!source || !IsRunTrackingKind(source->GetType()))
        return nullptr;
    return dynamic_cast<ZData::IDataMeasurement*>(source);
}

// A run-tracking column that keeps one data set per run.
ZData::IDataMeasurement* AsRunTracking(IDataSource* source)
{
    ZData::IDataMeasurement* measurement = AsMeasurement(source);
    return measurement && measurement->TracksRuns() ? measurement : nullptr;
}

ZData::ISensorMeasurement* AsSensor(IDataSource* source)
{
    if (!source || !IsSensor(*source))
        return nullptr;
    return dynamic_cast<ZData::ISensorMeasurement*>(source);
}

ZData::ISingleValueDataSource* AsSingleValue(IDataSource* source)
{
    if (!source || !ZData::IsSingleValueSourceType(source->GetType()))
        return nullptr;
    return dynamic_cast<ZData::ISingleValueDataSource*>(source);
}

bool IsPredefinedConstant(IDataSource& source)
{
    if (!IsType(source, DataSourceType::ExperimentalConstant))
        return false;
    ZData::ISingleValueDataSource* constant = AsSingleValue(&source);
    return constant && !constant->IsUserDefined();
}

QString NameOfKind(const IDataSource& source, int nameKind)
{
    switch (nameKind) {
    case ZData::IRepository::DisplayName:
        return source.GetDisplayName();
    case ZData::IRepository::ShortName:
        return source.GetShortName();
    case ZData::IRepository::SymbolName:
        return source.GetSymbolName();
    default:
        return source.GetLongName();
    }
}

bool ReadDecimal(const QDomElement& element, const QString& name, int& value)
{
    qint32 read = 0;
    if (!ReadIntAttribute(element, name, read))
        return false;
    value = read;
    return true;
}

} // namespace

// ---- singleton ----

void ZDataRepository::CreateInstance()
{
    if (g_repository && g_repository->m_started)
        return;
    if (!g_repository)
        g_repository = new ZDataRepository();
    ZUnitRegistry::Load();
    if (!ZDataParameterManager::Instance())
        ZDataParameterManager::CreateInstance();
    ZSelectionManager::CreateInstance();
    g_repository->Start();
}

void ZDataRepository::DestroyInstance()
{
    ZDataRepository* repository = g_repository;
    delete repository;
    g_repository = nullptr;
    ZDataParameterManager::DestroyInstance();
}

ZDataRepository* ZDataRepository::Instance()
{
    return g_repository;
}

ZData::IRepositoryRunControl* ZDataRepository::RunControl()
{
    return g_repository;
}

ZDataRepository::ZDataRepository()
    : m_indexName(QStringLiteral("!Index!")), m_frequencyName(QStringLiteral("!Frequency!")),
      m_clockName(QStringLiteral("!Clock")), m_userEnteredDataName(QStringLiteral("!User Entered Data!")),
      m_calculationsName(QStringLiteral("!Calculations!")),
      m_experimentConstantsName(QStringLiteral("!Experiment Constants!")),
      m_videoName(QStringLiteral("!Video!")), m_previewDataSetName(QStringLiteral("!PreviewDataSet!")),
      m_calibrationRunName(QStringLiteral("!CalibrationRun!")),
      m_videoAnalysisName(QStringLiteral("!Video Analysis!")), m_histogramName(QStringLiteral("!Histogram!")),
      m_binsNameFormat(QStringLiteral("!%1 Bins!")), m_countsNameFormat(QStringLiteral("!%1 Counts!")),
      m_fftNameFormat(QStringLiteral("!FFT %1!")), m_frequencyNameFormat(QStringLiteral("!%1 Frequency!")),
      m_userClockTimeNameFormat(QStringLiteral("!UserClockTime %1!")),
      m_predictionSetNameFormat(QStringLiteral("!Prediction Set #%1!"))
{
    // A new repository starts its data sets from its own default pattern,
    // not from what an earlier repository was given.
    ZDataSet::SetCalibrationRunName(m_calibrationRunName);
}

void ZDataRepository::SetCalibrationRunName(const QString& text)
{
    m_calibrationRunName = text;
    ZDataSet::SetCalibrationRunName(text);
}

ZDataRepository::~ZDataRepository()
{
    Shutdown();
    // A stand-in time source still registered leaves while the repository
    // can still pass its unregistration on.
    m_timeSync.reset();
    // Whatever is still queued (a repository that never started) goes too.
    FlushPendingDeletions();
    m_bundles.clear();
    ClearSourceList();
}

void ZDataRepository::ClearSourceList()
{
    std::vector<std::unique_ptr<IDataSource>> gone;
    QWriteLocker locker(&m_sourcesLock);
    gone.swap(m_sources);
    locker.unlock();
}

void ZDataRepository::Start()
{
    if (m_started)
        return;
    m_deletionTimer.Elapsed.AddHandler(MakeDelegate(this, &ZDataRepository::OnDeletionTimer));
    m_deletionTimer.Stop();
    m_deletionTimer.SetInterval(1);
    m_errorTimer.Stop();
    m_errorTimer.SetInterval(1);
    m_errorTimer.Elapsed.AddHandler(MakeDelegate(this, &ZDataRepository::OnErrorTimer));
    CreateBuiltInSources();
    m_tokenServices = std::make_unique<ZRepositoryTokenServices>(*this);
    ZSelectionTokenServices::Install(m_tokenServices.get());
    m_hardware = Zuzer::IZuzer::GetCurrent();
    if (m_hardware)
        SubscribeHardware(*m_hardware);
    m_started = true;
}

void ZDataRepository::Shutdown()
{
    if (!m_started)
        return;
    m_started = false;
    m_errorTimer.Elapsed.RemoveHandler(MakeDelegate(this, &ZDataRepository::OnErrorTimer));
    BeginTeardown();
    // A hardware manager that has gone took its subscriptions with it.
    if (Zuzer::IZuzer* hardware = GetHardwareManager())
        UnsubscribeHardware(*hardware);
    m_hardware = nullptr;
    if (&ZSelectionTokenServices::Current() == m_tokenServices.get())
        ZSelectionTokenServices::Install(nullptr);
    m_deletionTimer.Stop();
    m_deletionTimer.Elapsed.RemoveHandler(MakeDelegate(this, &ZDataRepository::OnDeletionTimer));
    FlushPendingDeletions();
    RemoveAllSources();
    ZSelectionManager::DeleteInstance();
    m_stopping = false;
}

void ZDataRepository::BeginTeardown()
{
    m_stopping = true;
    m_errorTimer.Stop();
    EndCollectionInProgress();
}

void ZDataRepository::OnDeletionTimer(ZTimer&, ZTimerElapsedEventArgs&)
{
    FlushPendingDeletions();
}

ZData::IDataSource* ZDataRepository::AddBuiltIn(int32_t type, const QUuid& euid, const QVariantList& settings)
{
    std::unique_ptr<IDataSource> source = NewSource(type, euid, settings);
    if (!source)
        return nullptr;
    source->AddUse();
    IDataSource* raw = source.get();
    QWriteLocker locker(&m_sourcesLock);
    m_sources.push_back(std::move(source));
    return raw;
}

void ZDataRepository::CreateBuiltInSources()
{
    const int32_t time = ToCode(DataSourceType::Time);
    IDataSource* wavelength = AddBuiltIn(ToCode(DataSourceType::Wavelength), WavelengthMeasurementEUID, {});
    IDataSource* index = AddBuiltIn(ToCode(DataSourceType::Index), IndexMeasurementEUID, {});
    IDataSource* masterTime = AddBuiltIn(time, QUuid(), {false, true});
    IDataSource* masterDateTime = AddBuiltIn(time, QUuid(), {true, true});
    IDataSource* dataTimer = AddBuiltIn(ToCode(DataSourceType::DataTimer), QUuid(), {});
    {
        QWriteLocker locker(&m_sourcesLock);
        m_wavelengthMeasurement = wavelength;
        m_indexMeasurement = index;
        m_masterTimeMeasurement = masterTime;
        m_masterDateTimeMeasurement = masterDateTime;
        m_dataTimer = dataTimer;
    }
    m_predictionSetCounter = 0;
    m_collection = ZData::ZDataCollectionState();
}

void ZDataRepository::RemoveAllSources()
{
    for (auto& entry : m_bundles)
        entry.second->SetDetached(true);

    QList<QUuid> calculations, bundled, others;
    for (const auto& source : m_sources) {
        source->SetRemovingWithRepository(true);
        const int32_t type = source->GetType();
        if (type == ToCode(DataSourceType::DataTimer))
            continue;
        if (type == ToCode(DataSourceType::Calculation)) {
            calculations.append(source->GetEUID());
        } else if (ZSelectionTokenServices::IsIndependentType(type)) {
            auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(source.get());
            if (independent)
                independent->DeferAssociationUpdates();
            if (independent && independent->HasOwnerBundle())
                bundled.append(source->GetEUID());
            else if (type != ToCode(DataSourceType::Time))
                others.append(source->GetEUID());
        } else {
            others.append(source->GetEUID());
        }
    }
    auto removeAll = [this](const QList<QUuid>& list) {
        for (const QUuid& euid : list)
            DeleteSourceEntry(euid, false);
        FlushPendingDeletions();
    };
    removeAll(calculations);
    for (IDataSource** builtIn : {&m_dataTimer, &m_masterTimeMeasurement, &m_masterDateTimeMeasurement}) {
        IDataSource* source = *builtIn;
        {
            QWriteLocker locker(&m_sourcesLock);
            *builtIn = nullptr;
        }
        if (source)
            DeleteSourceEntry(source->GetEUID(), false);
    }
    removeAll(bundled);
    {
        QWriteLocker locker(&m_sourcesLock);
        m_indexMeasurement = nullptr;
        m_wavelengthMeasurement = nullptr;
    }
    removeAll(others);
    // Sources a removal could not reach (a second entry of one EUID, a time
    // column of a bundle already gone) still belong to the repository.
    ClearSourceList();
}

// Ends whatever collection is open: every column that takes part stops as
// it would when it leaves the collection, and the record is cleared.
void ZDataRepository::EndCollectionInProgress()
{
    // Ends whatever is open, by the kind of collection.
    switch (m_collection.collectionKind) {
    case 1:
    case 3:
        EndDataCollection();
        break;
    case 2:
        EndManualSampling();
        break;
    case 4:
        EndReplay();
        break;
    default:
        break;
    }
    // A manual sampling whose record was replaced (a replay begun over it)
    // still has its stand-in time source registered with the data timer.
    m_timeSync.reset();
    m_collection = ZData::ZDataCollectionState();
}

void ZDataRepository::StopSourceCollecting(IDataSource& source)
{
    ZData::IDataMeasurement* measurement = AsMeasurement(&source);
    if (!measurement)
        return;
    switch (m_collection.collectionKind) {
    case 2:
        measurement->EndManualSample();
        break;
    case 4:
        measurement->EndRunReplay();
        break;
    default:
        measurement->EndCurrentDataSet(ZDataSet::NoIndex, DBL_MAX);
        break;
    }
}

// ---- the source list ----

ZData::IDataSource* ZDataRepository::GetSourceAt(int index) const
{
    if (index < 0 || index >= GetSourceCount())
        return nullptr;
    return m_sources[size_t(index)].get();
}

// A soft-deleted entry with the same EUID may sit before the live one (a
// source deleted and then created again from the hardware): the first live
// match is the answer.
ZData::IDataSource* ZDataRepository::FindLiveSource(const QUuid& euid) const
{
    for (const auto& source : m_sources) {
        if (!source->IsDeleted() && source->GetEUID() == euid)
            return source.get();
    }
    return nullptr;
}

ZData::IDataSource* ZDataRepository::FindDeletedSource(const QUuid& euid) const
{
    for (const auto& source : m_sources) {
        if (source->IsDeleted() && source->GetEUID() == euid)
            return source.get();
    }
    return nullptr;
}

void ZDataRepository::AppendSource(std::unique_ptr<IDataSource> source, bool raiseAdded)
{
    IDataSource& added = *source;
    {
        QWriteLocker locker(&m_sourcesLock);
        m_sources.push_back(std::move(source));
    }
    if (raiseAdded && DataSourceAdded.GetHandlerCount() > 0) {
        ZData::ZDataSourceEventArgs args(added);
        DataSourceAdded.Raise(*this, args);
    }
}

void ZDataRepository::AddDataSource(std::unique_ptr<IDataSource> source)
{
    if (!source || FindLiveSource(source->GetEUID()))
        return;
    IDataSource& added = *source;
    AppendSource(std::move(source), true);
    if (IsSensor(added)) {
        UpdateSensorQualifiers();
        UpdateSymbolQualifiers();
    }
    NotifyIndependentMeasurements(added.GetToken());
}

void ZDataRepository::NotifyIndependentMeasurements(const ZDataToken& token)
{
    for (IDataSource* source : {m_masterTimeMeasurement, m_masterDateTimeMeasurement, m_indexMeasurement,
                                m_wavelengthMeasurement}) {
        if (auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(source))
            independent->RegisterColumn(token);
    }
}

void ZDataRepository::ReleaseNameOf(IDataSource& source)
{
    if (IsSensor(source)) {
        UpdateSensorQualifiers();
        UpdateSymbolQualifiers();
    } else {
        OnSourceNameReleased(source);
    }
}

void ZDataRepository::ClaimNameOf(IDataSource& source)
{
    if (IsSensor(source)) {
        UpdateSensorQualifiers();
        UpdateSymbolQualifiers();
    } else {
        OnSourceNameClaimed(source);
    }
}

void ZDataRepository::DeleteSourceEntry(const QUuid& euid, bool keep)
{
    IDataSource* source = FindLiveSource(euid);
    if (source) {
        ZData::ZDataSourceDeletedEventArgs args(*source, keep);
        source->SetDeleted(true);
        if (m_collection.samplingMode != 0)
            StopSourceCollecting(*source);
        ReleaseNameOf(*source);
        if (keep) {
            if (DataSourceDeleted.GetHandlerCount() > 0)
                DataSourceDeleted.Raise(*this, args);
            source->RaiseDeleted(args);
            return;
        }
    }
    if (!keep)
        PurgeDataSource(euid);
}

std::unique_ptr<IDataSource> ZDataRepository::TakeSource(IDataSource* source)
{
    QWriteLocker locker(&m_sourcesLock);
    auto it =
        std::find_if(m_sources.begin(), m_sources.end(),
                     [source](const std::unique_ptr<IDataSource>& entry) { return entry.get() == source; });
    if (it == m_sources.end())
        return nullptr;
    std::unique_ptr<IDataSource> taken = std::move(*it);
    m_sources.erase(it);
    return taken;
}

bool ZDataRepository::PurgeDataSource(const QUuid& euid)
{
    IDataSource* source = FindDeletedSource(euid);
    if (!source)
        return false;
    if (DataSourceDeleted.GetHandlerCount() > 0) {
        ZData::ZDataSourceDeletedEventArgs args(*source, false);
        DataSourceDeleted.Raise(*this, args);
    }
    // A handler may have removed it already.
    std::unique_ptr<IDataSource> taken = TakeSource(source);
    return taken != nullptr;
}

void ZDataRepository::RemoveDataSource(IDataSource* source)
{
    if (!source)
        return;
    std::unique_ptr<IDataSource> taken = TakeSource(source);
    if (!taken)
        return;
    m_pendingSources.push_back(std::move(taken));
    m_deletionTimer.Start();
}

void ZDataRepository::FlushPendingDeletions()
{
    m_deletionTimer.Stop();
    while (!m_pendingBundles.empty()) {
        std::unique_ptr<ZData::IDataBundle> bundle = std::move(m_pendingBundles.front());
        m_pendingBundles.erase(m_pendingBundles.begin());
    }
    while (!m_pendingSources.empty()) {
        std::unique_ptr<IDataSource> source = std::move(m_pendingSources.front());
        m_pendingSources.erase(m_pendingSources.begin());
    }
}

int ZDataRepository::GetPendingDeletionCount() const
{
    return static_cast<int>(m_pendingBundles.size() + m_pendingSources.size());
}

// ---- storage factory ----

std::unique_ptr<IDataStorage> ZDataRepository::CreateDataCache(int kind, uint32_t capacity, double epsilon,
                                                               bool keepTrailingEmpty, bool temporary) const
{
    return ZDataStorageFactory::CreateDataCache(kind, capacity, epsilon, keepTrailingEmpty, temporary);
}

std::unique_ptr<IDataStorage> ZDataRepository::CreateIntervalCache(double interval) const
{
    return ZDataStorageFactory::CreateIntervalCache(interval);
}

std::unique_ptr<IDataStorage> ZDataRepository::CreateModelRangeCacheBySteps(double begin, double end,
                                                                            uint32_t steps) const
{
    return ZDataStorageFactory::CreateModelRangeCacheBySteps(begin, end, steps);
}

std::unique_ptr<IDataStorage> ZDataRepository::CreateModelRangeCacheByIncrement(double begin, double end,
                                                                                double increment) const
{
    return ZDataStorageFactory::CreateModelRangeCacheByIncrement(begin, end, increment);
}

std::unique_ptr<IDataStorage> ZDataRepository::CreateIndexCache() const
{
    return ZDataStorageFactory::CreateIndexCache();
}

std::unique_ptr<IDataStorage> ZDataRepository::CreateStorageLike(IDataStorage& existing) const
{
    return ZDataStorageFactory::CreateStorageLike(existing);
}

uint32_t ZDataRepository::InitialSampleCapacity(double period, bool burst) const
{
    // Manual samples come without a period. Otherwise a period of zero, below
    // zero or not a number is a caller's fault: no room is reserved for it.
    const bool manual = m_collection.samplingMode == 2;
    if (!manual && (!(period > 0.0) || !std::isfinite(period)))
        return 0;
    return ZDataStorageFactory::InitialSampleCapacity(period, burst, m_collection.samplingMode);
}

// ---- persistence ----

void ZDataRepository::Save(QDomElement& element)
{
    QDomElement selectionElement = CreateChildElement(element, QStringLiteral("SelectionManager"));
    ZSelectionManager::Instance().Save(selectionElement);

    const std::pair<const char*, IDataSource*> builtIns[] = {
        {"MasterTimeMeasurement", m_masterTimeMeasurement},
        {"MasterDateTimeMeasurement", m_masterDateTimeMeasurement},
        {"DataTimerMeasurement", m_dataTimer},
    };
    for (const auto& builtIn : builtIns) {
        if (!builtIn.second)
            continue;
        QDomElement child = CreateChildElement(element, QString::fromLatin1(builtIn.first));
        builtIn.second->Save(child);
        builtIn.second->SetWritten(true);
    }

    SaveDataSources(element);
    for (const auto& source : m_sources) {
        if (!source->IsDeleted())
            source->SetWritten(false);
    }

    QDomElement parameters = CreateChildElement(element, QStringLiteral("RunParameters"));
    if (ZDataParameterManager* manager = ZDataParameterManager::Instance())
        manager->Save(parameters);
}

void ZDataRepository::SaveDataSources(QDomElement& element)
{
    for (const auto& source : m_sources) {
        if (source->IsDeleted() || !source->IsPersistent() || source->IsWritten())
            continue;
        QDomElement child = element.ownerDocument().createElement(DataSourceElement);
        WriteIntAttribute(child, SourceTypeAttribute, source->GetType());
        ZData::ISensorMeasurement* sensor = AsSensor(source.get());
        WriteBoolAttribute(child, VirtualAttribute, sensor && !sensor->GetRealMeasurementEUID().isNull());
        source->Save(child);
        source->SetWritten(true);
        element.appendChild(child);
    }
}

void ZDataRepository::Load(const QDomElement& element)
{
    PurgePredefinedConstants();

    QDomElement parameters = element.firstChildElement(QStringLiteral("RunParameters"));
    if (!parameters.isNull()) {
        if (ZDataParameterManager* manager = ZDataParameterManager::Instance())
            manager->Load(parameters);
    }

    const std::pair<const char*, IDataSource*> builtIns[] = {
        {"MasterTimeMeasurement", m_masterTimeMeasurement},
        {"MasterDateTimeMeasurement", m_masterDateTimeMeasurement},
        {"DataTimerMeasurement", m_dataTimer},
    };
    for (const auto& builtIn : builtIns) {
        QDomElement child = element.firstChildElement(QString::fromLatin1(builtIn.first));
        if (!child.isNull() && builtIn.second)
            builtIn.second->Load(child);
    }

    auto independents = [this](std::initializer_list<IDataSource*> order, bool begin) {
        for (IDataSource* source : order) {
            if (auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(source))
                begin ? independent->BeginLoad() : independent->EndLoad();
        }
    };
    independents(
        {m_masterTimeMeasurement, m_masterDateTimeMeasurement, m_indexMeasurement, m_wavelengthMeasurement},
        true);
    OpenDataSources(element);
    independents(
        {m_masterDateTimeMeasurement, m_masterTimeMeasurement, m_indexMeasurement, m_wavelengthMeasurement},
        false);

    QDomElement selections = element.firstChildElement(QStringLiteral("SelectionManager"));
    if (!selections.isNull())
        ZSelectionManager::Instance().Load(selections);

    CreateMissingConstants();
}

void ZDataRepository::OpenDataSources(const QDomElement& element)
{
    QList<QUuid> sensorRunIds;
    const QString euidAttribute = QStringLiteral("EUID");
    for (QDomElement child = element.firstChildElement(DataSourceElement); !child.isNull();
         child = child.nextSiblingElement(DataSourceElement)) {
        int type = 0;
        ReadDecimal(child, SourceTypeAttribute, type);
        switch (type) {
        case ToCode(DataSourceType::ExperimentalConstant): {
            std::unique_ptr<IDataSource> constant = NewSource(type, QUuid(), {}, true);
            if (!constant)
                break;
            constant->Load(child);
            if (constant->GetName().isEmpty() && !ZResourceManager::GetInstance().GetShowIds())
                RestoreConstantNames(*constant);
            AddDataSource(std::move(constant));
            break;
        }
        case ToCode(DataSourceType::Video): {
            const QUuid euid(child.attribute(euidAttribute));
            if (IDataSource* existing = FindLiveSource(euid)) {
                // Only into a video source: another kind under the same EUID
                // keeps what it has.
                if (IsType(*existing, DataSourceType::Video))
                    existing->Load(child);
                break;
            }
            if (std::unique_ptr<IDataSource> video = NewSource(type, euid, {}, true)) {
                video->Load(child);
                AddDataSource(std::move(video));
            }
            break;
        }
        case ToCode(DataSourceType::SensorMeasurement): {
            const QUuid euid(child.attribute(euidAttribute));
            if (IDataSource* existing = FindLiveSource(euid)) {
                if (ZData::ISensorMeasurement* sensor = AsSensor(existing)) {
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
            std::unique_ptr<IDataSource> created = NewSource(type, QUuid(), {}, true);
            ZData::ISensorMeasurement* sensor = AsSensor(created.get());
            if (!sensor)
                break;
            created->Load(child);
            sensor->CollectRunIds(sensorRunIds);
            ZData::ISensorMeasurement* real = AsSensor(FindLiveSource(sensor->GetRealMeasurementEUID()));
            if (real && real != sensor) {
                sensor->AttachHardwareOf(*real);
                AddDataSource(std::move(created));
            } else {
                qDebug().noquote()
                    << QStringLiteral(
                           "Unable to find real measurement in Repository sensor measurements list: ") +
                           created->GetName();
            }
            break;
        }
        case ToCode(DataSourceType::UserEntered): {
            std::unique_ptr<IDataSource> created = NewSource(type, QUuid(), {}, true);
            if (!created)
                break;
            created->Load(child);
            // A column whose EUID a live source has already is not taken.
            if (FindLiveSource(created->GetEUID()))
                break;
            auto* userEntered = dynamic_cast<ZData::IUserEnteredDataMeasurement*>(created.get());
            AddDataSource(std::move(created));
            if (userEntered)
                userEntered->FinishLoading();
            break;
        }
        case ToCode(DataSourceType::ImmediateCalculation):
        case ToCode(DataSourceType::ClockTimer):
        case ToCode(DataSourceType::ModelRange):
        case ToCode(DataSourceType::Calculation):
        case ToCode(DataSourceType::VideoAnalysis):
        case ToCode(DataSourceType::Snapshot):
        case ToCode(DataSourceType::Configurable): {
            if (std::unique_ptr<IDataSource> created = NewSource(type, QUuid(), {}, true)) {
                created->Load(child);
                AddDataSource(std::move(created));
            }
            break;
        }
        default:
            // Time, data timer, index, frequency and wavelength columns are
            // built-in or belong to bundles; unknown codes are skipped.
            break;
        }
    }

    for (const auto& source : m_sources) {
        if (source->IsDeleted() || !IsType(*source, DataSourceType::UserEntered))
            continue;
        auto* userEntered = dynamic_cast<ZData::IUserEnteredDataMeasurement*>(source.get());
        if (userEntered && AsRunTracking(source.get()))
            userEntered->CreateRunsFor(sensorRunIds);
    }
}

std::unique_ptr<IDataSource> ZDataRepository::NewSource(int32_t type, const QUuid& euid,
                                                        const QVariantList& settings, bool forLoading) const
{
    ZDataSourceFactory::Args args;
    args.euid = euid;
    args.forLoading = forLoading;
    args.settings = settings;
    if (args.euid.isNull() && !args.forLoading)
        args.euid = ZExperimentUIDManager::Instance().CreateUID();
    std::unique_ptr<IDataSource> source = ZDataSourceFactory::Create(type, args);
    if (source && source->GetType() != type) {
        qWarning() << "A data source creator for type" << type << "built a source of type"
                   << source->GetType();
        return nullptr;
    }
    return source;
}

std::unique_ptr<IDataSource> ZDataRepository::NewNamedSource(int32_t type, const QString& name,
                                                             const QUuid& euid,
                                                             const QVariantList& settings) const
{
    std::unique_ptr<IDataSource> source = NewSource(type, euid, settings);
    if (source)
        source->SetName(name);
    return source;
}

// ---- reset, counting, look-ups ----

void ZDataRepository::ResetForNewExperiment()
{
    m_runNumber = -1;
    // The hardware manager and the failure reports outlive experiments: a
    // reset keeps following them.
    BeginTeardown();
    FlushPendingDeletions();
    ZSelectionManager::Instance().Reset();
    RemoveAllSources();
    if (ZDataParameterManager* manager = ZDataParameterManager::Instance())
        manager->ResetGroup();
    // Subscribers of the repository events stay: the long-lived ones (the
    // calculator, conditions) would otherwise miss every later experiment,
    // and the short-lived ones leave by themselves when they are destroyed.
    CreateBuiltInSources();
    CreateMissingConstants();
    ResetDefaultDataSymbols();
    m_stopping = false;
}

int ZDataRepository::CountDataSources(int type) const
{
    return static_cast<int>(std::count_if(m_sources.begin(), m_sources.end(), [type](const auto& source) {
        return !source->IsDeleted() && source->GetType() == type && source->IsVisible();
    }));
}

QString ZDataRepository::GetNameByConvention(const IDataSource& source) const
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

ZData::IDataSource* ZDataRepository::FindVideoSource(const QUuid& euid) const
{
    IDataSource* source = FindLiveSource(euid);
    return source && IsType(*source, DataSourceType::Video) ? source : nullptr;
}

ZData::IDataSource* ZDataRepository::FindMeasurement(const QUuid& euid) const
{
    IDataSource* source = FindLiveSource(euid);
    return source && IsMeasurementKind(source->GetType()) ? source : nullptr;
}

ZData::IDataSource* ZDataRepository::FindSensorMeasurement(const QUuid& euid) const
{
    IDataSource* source = FindLiveSource(euid);
    return source && IsSensor(*source) ? source : nullptr;
}

ZData::IDataSource* ZDataRepository::FindSingleValueSource(const QUuid& euid) const
{
    IDataSource* source = FindLiveSource(euid);
    return source && ZData::IsSingleValueSourceType(source->GetType()) ? source : nullptr;
}

ZData::IDataSource* ZDataRepository::FindMeasurementById(const QUuid& euid) const
{
    IDataSource* source = FindLiveSource(euid);
    return source && IsRunTrackingKind(source->GetType()) ? source : nullptr;
}

ZData::IDataControl* ZDataRepository::FindDataControl(const QUuid& euid) const
{
    ZData::IDataMeasurement* measurement = AsMeasurement(FindLiveSource(euid));
    return measurement ? measurement->GetDataControl() : nullptr;
}

// ---- predefined constants ----

void ZDataRepository::AddConstantDefinitionByUnitName(int id, const QString& name, const QString& symbol,
                                                      const ZDataValue& value, const QString& unitName)
{
    m_constantDefinitions.append(
        {id, name, symbol, value, ZData::ZConstantDefinition::UnitByName, 1000, unitName});
}

void ZDataRepository::AddConstantDefinition(int id, const QString& name, const QString& symbol,
                                            const ZDataValue& value, int unitCode, int genericType)
{
    m_constantDefinitions.append({id, name, symbol, value, unitCode, genericType, QString()});
}

void ZDataRepository::CreateConstantFromDefinition(const ZData::ZConstantDefinition& definition)
{
    std::unique_ptr<IDataSource> source =
        NewSource(ToCode(DataSourceType::ExperimentalConstant), QUuid(), {false});
    ZData::ISingleValueDataSource* constant = AsSingleValue(source.get());
    if (!constant)
        return;
    constant->SetDefinitionId(definition.id);
    if (!definition.symbol.isEmpty())
        source->SetSymbol(definition.symbol);
    if (definition.unitCode == ZData::ZConstantDefinition::UnitByName)
        source->SetGenericTypeAndUnitName(definition.genericType, definition.unitName);
    else
        source->SetGenericTypeAndUnit(definition.genericType, definition.unitCode, true);
    AddSingleValueSource(std::move(source), definition.name, definition.value);
}

void ZDataRepository::CreateMissingConstants()
{
    QSet<int> present;
    for (const auto& source : m_sources) {
        if (IsPredefinedConstant(*source))
            present.insert(AsSingleValue(source.get())->GetDefinitionId());
    }
    for (const ZData::ZConstantDefinition& definition : m_constantDefinitions) {
        if (!present.contains(definition.id))
            CreateConstantFromDefinition(definition);
    }
}

void ZDataRepository::PurgePredefinedConstants()
{
    QList<QUuid> predefined;
    for (const auto& source : m_sources) {
        if (IsPredefinedConstant(*source))
            predefined.append(source->GetEUID());
    }
    for (const QUuid& euid : predefined)
        DeleteSourceEntry(euid, false);
}

void ZDataRepository::RestoreConstantNames(IDataSource& source)
{
    ZData::ISingleValueDataSource* constant = AsSingleValue(&source);
    if (!constant)
        return;
    for (const ZData::ZConstantDefinition& definition : m_constantDefinitions) {
        if (definition.id != constant->GetDefinitionId())
            continue;
        source.SetName(definition.name);
        source.SetSecondName(definition.name);
        source.SetSymbol(definition.symbol);
        return;
    }
}

// ---- creating sources ----

ZDataToken ZDataRepository::FinishNewSource(std::unique_ptr<IDataSource> source, const QString& name)
{
    if (!source)
        return ZDataToken::DefaultToken();
    ZDataToken token = source->GetToken();
    source->SetName(name);
    AddDataSource(std::move(source));
    return token;
}

ZDataToken ZDataRepository::AddSingleValueSource(std::unique_ptr<IDataSource> source, const QString& name,
                                                 const ZDataValue& value)
{
    ZData::ISingleValueDataSource* single = AsSingleValue(source.get());
    if (!single)
        return ZDataToken::DefaultToken();
    ZDataToken token = source->GetToken();
    source->SetName(name);
    source->SetSecondName(name);
    single->SetValue(value);
    AppendSource(std::move(source), true);
    return token;
}

ZDataToken ZDataRepository::CreateExperimentalConstantWithUnit(const QString& name, const ZDataValue& value,
                                                               bool userDefined, const QString& unitName)
{
    std::unique_ptr<IDataSource> source =
        NewSource(ToCode(DataSourceType::ExperimentalConstant), QUuid(), {userDefined});
    if (source)
        source->SetUnitByName(unitName);
    return AddSingleValueSource(std::move(source), name, value);
}

ZDataToken ZDataRepository::CreateExperimentalConstant(const QString& name, const ZDataValue& value,
                                                       bool userDefined)
{
    return AddSingleValueSource(
        NewSource(ToCode(DataSourceType::ExperimentalConstant), QUuid(), {userDefined}), name, value);
}

ZDataToken ZDataRepository::CreateUserEnteredDataWithId(const QString& name, int dataType, bool flag,
                                                        const QUuid& euid)
{
    return FinishNewSource(NewSource(ToCode(DataSourceType::UserEntered), euid, {dataType, 2, flag}), name);
}

ZDataToken ZDataRepository::CreateUserEnteredDataDefault(const QString& name, int dataType, bool flag)
{
    return CreateUserEnteredDataWithId(name, dataType, flag, QUuid());
}

ZDataToken ZDataRepository::CreateUserEnteredData(const QString& name, int dataType, int storage, bool flag)
{
    return FinishNewSource(
        NewSource(ToCode(DataSourceType::UserEntered), QUuid(), {dataType, storage, flag, 1}), name);
}

ZDataToken ZDataRepository::CreateClockTimer(bool flag1, bool flag2)
{
    std::unique_ptr<IDataSource> source =
        NewSource(ToCode(DataSourceType::ClockTimer), QUuid(), {flag1, flag2});
    if (!source)
        return ZDataToken::DefaultToken();
    ++g_clockTimerCounter;
    return FinishNewSource(std::move(source),
                           QString(m_userClockTimeNameFormat)
                               .replace(QStringLiteral("%1"), QString::number(g_clockTimerCounter)));
}

ZDataToken ZDataRepository::CreateConfigurableMeasurement(const QString& name,
                                                          const QVariantList& tenSettings, bool flag)
{
    QVariantList settings = tenSettings;
    settings.append(flag);
    return FinishNewSource(NewSource(ToCode(DataSourceType::Configurable), QUuid(), settings), name);
}

ZDataToken ZDataRepository::CreateSnapshotMeasurement(int kind, const QString& name,
                                                      const QVariantList& fiveSettings, bool flag)
{
    QVariantList settings{kind};
    settings.append(fiveSettings);
    settings.append(flag);
    return FinishNewSource(NewSource(ToCode(DataSourceType::Snapshot), QUuid(), settings), name);
}

ZDataToken ZDataRepository::CreateVideoAnalysisMeasurement(int kind, const QString& name,
                                                           const QVariant& setting, bool flag,
                                                           const QVariant& setting1, const QVariant& setting2)
{
    return FinishNewSource(
        NewSource(ToCode(DataSourceType::VideoAnalysis), QUuid(), {kind, flag, setting1, setting2, setting}),
        name);
}

ZData::IIndependentMeasurement* ZDataRepository::CreateIndependentMeasurement(int kind,
                                                                              ZData::IDataBundle* bundle)
{
    const QVariant owner = QVariant::fromValue(static_cast<void*>(bundle));
    const auto followed = [](IDataSource* source) { return source ? source->GetEUID() : QUuid(); };
    std::unique_ptr<IDataSource> source;
    switch (kind) {
    case 1:
        source = NewSource(ToCode(DataSourceType::Time), QUuid(),
                           {false, false, owner, followed(m_masterTimeMeasurement)});
        break;
    case 2:
        source = NewSource(ToCode(DataSourceType::Time), QUuid(),
                           {true, false, owner, followed(m_masterDateTimeMeasurement)});
        break;
    case 3:
        source = NewSource(ToCode(DataSourceType::Index), QUuid());
        break;
    case 4:
        source = NewSource(ToCode(DataSourceType::Wavelength), QUuid(),
                           {owner, followed(m_wavelengthMeasurement)});
        break;
    default:
        return nullptr;
    }
    auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(source.get());
    if (!independent)
        return nullptr;
    if (kind == 3 || kind == 4)
        independent->ResetIndependent();
    AppendSource(std::move(source), false);
    return independent;
}

ZData::IDataMeasurement* ZDataRepository::MeasurementFromSource(IDataSource* source)
{
    return AsMeasurement(source);
}

ZData::ISingleValueDataSource* ZDataRepository::SingleValueSourceFromSource(IDataSource* source)
{
    return AsSingleValue(source);
}

ZDataToken ZDataRepository::CreateVirtualSensorMeasurement(IDataSource* realMeasurement, const QString& name)
{
    ZData::ISensorMeasurement* real = AsSensor(realMeasurement);
    if (!real)
        return ZDataToken::DefaultToken();
    std::unique_ptr<IDataSource> source =
        NewSource(ToCode(DataSourceType::SensorMeasurement), QUuid(), {realMeasurement->GetEUID()});
    ZData::ISensorMeasurement* created = AsSensor(source.get());
    if (!created)
        return ZDataToken::DefaultToken();
    created->AttachHardwareOf(*real);
    const QUuid euid = source->GetEUID();
    ZDataToken token = FinishNewSource(std::move(source), name);
    realMeasurement->AddRelationship(0, 2, euid);
    return token;
}

std::unique_ptr<IDataSource> ZDataRepository::CreateCalculationWithId(const QString& name, const QUuid& euid)
{
    return NewNamedSource(ToCode(DataSourceType::Calculation), name, euid);
}

std::unique_ptr<IDataSource> ZDataRepository::CreateCalculation(const QString& name)
{
    return CreateCalculationWithId(name, ZExperimentUIDManager::Instance().CreateUID());
}

std::unique_ptr<IDataSource> ZDataRepository::CreateImmediateCalculationWithId(const QString& name,
                                                                               const QUuid& euid)
{
    return NewNamedSource(ToCode(DataSourceType::ImmediateCalculation), name, euid);
}

std::unique_ptr<IDataSource> ZDataRepository::CreateImmediateCalculation(const QString& name)
{
    return CreateImmediateCalculationWithId(name, ZExperimentUIDManager::Instance().CreateUID());
}

std::unique_ptr<IDataSource> ZDataRepository::CreateModelRangeMeasurement(const QString& name, double begin,
                                                                          double end, int steps)
{
    return NewNamedSource(ToCode(DataSourceType::ModelRange), name, QUuid(), {begin, end, steps});
}

std::unique_ptr<IDataSource> ZDataRepository::CreateVideoSource(const QString& name)
{
    return NewNamedSource(ToCode(DataSourceType::Video), name, QUuid());
}

// ---- deleting, undeleting, replacing ----

bool ZDataRepository::DeleteDataSource(const QUuid& euid, bool keep)
{
    QList<QUuid> dependants;
    bool result = false;
    if (IDataSource* source = FindLiveSource(euid)) {
        const int32_t type = source->GetType();
        bool deletable = false;
        if (type == ToCode(DataSourceType::ExperimentalConstant)) {
            ZData::ISingleValueDataSource* constant = AsSingleValue(source);
            deletable = constant && constant->IsUserDefined();
        } else {
            static const int32_t kinds[] = {1001, 101, 1007, 1005, 200, 1009, 1010, 1011};
            deletable = std::find(std::begin(kinds), std::end(kinds), type) != std::end(kinds);
        }
        if (!deletable)
            return false;
        dependants = source->ListRelated(IDataSource::DependantRelationship, false);
        DeleteSourceEntry(euid, keep);
        result = true;
    } else if (!keep) {
        if (IDataSource* deleted = FindDeletedSource(euid))
            dependants = deleted->ListRelated(IDataSource::DependantRelationship, false);
        result = PurgeDataSource(euid);
    }
    for (const QUuid& dependant : dependants) {
        if (dependant != euid)
            DeleteDataSource(dependant, keep);
    }
    return result;
}

bool ZDataRepository::UndeleteDataSource(const QUuid& euid)
{
    IDataSource* source = FindDeletedSource(euid);
    if (!source)
        return false;
    source->SetDeleted(false);
    ClaimNameOf(*source);
    if (ZData::IDataMeasurement* measurement = AsRunTracking(source)) {
        if (ZDataParameterManager* manager = ZDataParameterManager::Instance()) {
            for (const QUuid& dataSetId : measurement->GetKeptDataSetIds())
                manager->RecoverParameterSet(dataSetId);
        }
        // A column that returns during a replay joins it.
        if (m_collection.collectionKind == 4 && !m_collection.runId.isNull())
            measurement->BeginRunReplay(m_collection.runId, GetReplayControl());
    }
    ZData::ZDataSourceUndeletedEventArgs args(*source);
    if (DataSourceUndeleted.GetHandlerCount() > 0)
        DataSourceUndeleted.Raise(*this, args);
    source->RaiseUndeleted(args);
    NotifyIndependentMeasurements(source->GetToken());
    for (const QUuid& dependant : source->ListRelated(IDataSource::DependantRelationship, true)) {
        if (dependant != euid)
            UndeleteDataSource(dependant);
    }
    return true;
}

void ZDataRepository::ReplaceDataSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag)
{
    IDataSource* oldSource = FindLiveSource(oldEuid);
    IDataSource* newSource = FindLiveSource(newEuid);
    if (!oldSource || !newSource || oldSource == newSource)
        return;
    newSource->CopyDisplayPropertiesFrom(*oldSource);
    oldSource->SetReplacedBy(newEuid);
    newSource->SetReplaces(oldEuid);
    for (auto& entry : m_bundles)
        entry.second->ReplaceSource(oldEuid, newEuid, flag);
    ZData::ZDataSourceReplacedEventArgs args(oldEuid, newEuid, flag);
    DataSourceReplaced.Raise(*this, args);
}

bool ZDataRepository::IsRunDataSet(const QUuid& dataSetId) const
{
    for (const auto& source : m_sources) {
        ZData::IDataMeasurement* measurement = AsSensor(source.get()) ? AsMeasurement(source.get()) : nullptr;
        ZDataSet* dataSet = measurement ? measurement->DataSetById(dataSetId) : nullptr;
        if (dataSet && dataSet->GetDataGroup() == ToCode(ZData::DataGroup::Run))
            return true;
    }
    return false;
}

bool ZDataRepository::HasGroup24SensorData() const
{
    constexpr int kSensorGroup = 24;
    bool examinedAny = false;
    int previousId = 0;
    for (const auto& source : m_sources) {
        ZData::ISensorMeasurement* sensor = source->IsDeleted() ? nullptr : AsSensor(source.get());
        Zuzer::IMeasurement* hardware = sensor ? sensor->GetHardwareMeasurement() : nullptr;
        Zuzer::ISensor* device = hardware ? hardware->GetSensor() : nullptr;
        if (!device)
            continue;
        const int sensorId = device->GetSensorId();
        // Columns of one sensor follow each other: the first speaks for the rest.
        if (examinedAny && sensorId == previousId)
            continue;
        examinedAny = true;
        previousId = sensorId;
        ZData::IDataMeasurement* measurement = AsMeasurement(source.get());
        if (measurement && measurement->DataSetCount(ZData::IDataMeasurement::DataSetsWithData) > 0 &&
            ZDatasheetLookup::IsSensorInGroup(sensorId, kSensorGroup))
            return true;
    }
    return false;
}

// ---- bundles ----

ZData::IDataBundle* ZDataRepository::CreateBundle(ZDataBundleFactory::Kind kind,
                                                  ZData::IDataBundleOwner* owner)
{
    std::unique_ptr<ZData::IDataBundle> bundle = ZDataBundleFactory::Create(kind, owner);
    if (!bundle)
        return nullptr;
    ZData::IDataBundle* raw = bundle.get();
    const QUuid euid = raw->GetEUID();
    auto it = m_bundles.find(euid);
    if (it != m_bundles.end()) {
        // A second bundle under one EUID: the older one is retired, not leaked.
        it->second->Retire();
        m_pendingBundles.push_back(std::move(it->second));
        m_deletionTimer.Start();
        m_bundles.erase(it);
    }
    m_bundles.emplace(euid, std::move(bundle));
    return raw;
}

ZData::IDataBundle* ZDataRepository::CreateDataBundle1D(ZData::IDataBundleOwner* owner)
{
    return CreateBundle(ZDataBundleFactory::Bundle1D, owner);
}

ZData::IDataBundle* ZDataRepository::CreateDataBundle2D(ZData::IDataBundleOwner* owner)
{
    return CreateBundle(ZDataBundleFactory::Bundle2D, owner);
}

ZData::IDataBundle* ZDataRepository::CreateDataBundlenD(ZData::IDataBundleOwner* owner)
{
    return CreateBundle(ZDataBundleFactory::BundlenD, owner);
}

ZData::IDataBundle* ZDataRepository::CreateDataBundleFFT(ZData::IDataBundleOwner* owner)
{
    return CreateBundle(ZDataBundleFactory::BundleFFT, owner);
}

ZData::IDataBundle* ZDataRepository::CreateDataBundleHistogram(ZData::IDataBundleOwner* owner)
{
    return CreateBundle(ZDataBundleFactory::BundleHistogram, owner);
}

ZData::IDataBundle* ZDataRepository::CreateDataBundleCurveFit(ZData::IDataBundleOwner* owner)
{
    return CreateBundle(ZDataBundleFactory::BundleCurveFit, owner);
}

void ZDataRepository::DeleteDataBundle(ZData::IDataBundle* bundle)
{
    if (!bundle)
        return;
    auto it = m_bundles.find(bundle->GetEUID());
    if (it == m_bundles.end() || it->second.get() != bundle)
        return;
    std::unique_ptr<ZData::IDataBundle> taken = std::move(it->second);
    m_bundles.erase(it);
    taken->Retire();
    m_pendingBundles.push_back(std::move(taken));
    m_deletionTimer.Start();
}

ZData::IDataBundle* ZDataRepository::FindDataBundle(const QUuid& euid) const
{
    auto it = m_bundles.find(euid);
    return it == m_bundles.end() ? nullptr : it->second.get();
}

// ---- tokens ----

ZDataToken ZDataRepository::MakeToken(const QUuid& euid, const QUuid& dataSetId) const
{
    if (euid == PlaceholderEUID) {
        ZDataToken token;
        token.SetEUID(PlaceholderEUID);
        ZDataParameterManager* manager = ZDataParameterManager::Instance();
        if (manager && manager->HasParameterSet(dataSetId))
            token.SetDataSetID(dataSetId);
        return token;
    }
    IDataSource* source = FindLiveSource(euid);
    if (!source)
        return ZDataToken::DefaultToken();
    ZDataToken token = source->GetToken();
    if (ZData::IDataMeasurement* measurement = AsRunTracking(source)) {
        if (IsType(*source, DataSourceType::UserEntered)) {
            token.SetDataSetID(dataSetId);
        } else if (ZDataSet* dataSet = measurement->DataSetById(dataSetId)) {
            (void)dataSet;
            token.SetDataSetID(dataSetId);
        }
    }
    return token;
}

ZDataToken ZDataRepository::MakeRunToken(const QUuid& euid, const ZData::ZRunSelector& run,
                                         int unitType) const
{
    if (euid == PlaceholderEUID)
        return ZDataToken::DefaultToken();
    IDataSource* source = FindLiveSource(euid);
    ZData::IDataMeasurement* measurement = AsRunTracking(source);
    ZDataSet* dataSet = measurement ? measurement->FindRunDataSet(run.dataGroup, run.groupNumber) : nullptr;
    if (!dataSet)
        return ZDataToken::DefaultToken();
    ZDataToken token = source->GetToken();
    token.SetDataSetID(dataSet->GetDataSetID());
    return SetTokenUnit(token, unitType);
}

ZDataToken ZDataRepository::MakeTokenWithUnit(const QUuid& euid, const QUuid& dataSetId, int unitType) const
{
    return SetTokenUnit(MakeToken(euid, dataSetId), unitType);
}

ZDataToken ZDataRepository::SetTokenUnit(ZDataToken token, int unitType)
{
    return ZDataToken(token.GetEUID(), token.GetDataSetID(), token.GetSourceType(), unitType);
}

ZDataToken ZDataRepository::MakeDataToken(int kind) const
{
    IDataSource* source = nullptr;
    switch (kind) {
    case 1:
        source = m_masterTimeMeasurement;
        break;
    case 2:
        source = m_masterDateTimeMeasurement;
        break;
    case 3:
        source = m_indexMeasurement;
        break;
    case 4:
        source = m_wavelengthMeasurement;
        break;
    default:
        break;
    }
    return source ? source->GetToken() : ZDataToken::DefaultToken();
}

ZDataToken ZDataRepository::GetMasterTimeToken() const
{
    return MakeDataToken(1);
}

ZDataToken ZDataRepository::GetMasterDateTimeToken() const
{
    return MakeDataToken(2);
}

ZDataToken ZDataRepository::GetIndexToken() const
{
    return MakeDataToken(3);
}

ZDataToken ZDataRepository::GetWavelengthToken() const
{
    return MakeDataToken(4);
}

ZDataToken ZDataRepository::GetAnySourceToken() const
{
    return ZDataToken(AnySourceEUID(), QUuid(), 0, -1);
}

bool ZDataRepository::CompareTokens(const ZDataToken& a, const ZDataToken& b, int flags) const
{
    if (const std::optional<bool> verdict = ZSelectionTokenServices::CompareNullEUIDs(a, b))
        return *verdict;

    if (flags & CompareSource) {
        if (ZSelectionTokenServices::IsIndependentType(a.GetSourceType())) {
            if (!ZSelectionTokenServices::IsIndependentType(b.GetSourceType()))
                return false;
            auto* first = dynamic_cast<ZData::IIndependentMeasurement*>(FindDataSource(a.GetEUID()));
            auto* second = dynamic_cast<ZData::IIndependentMeasurement*>(FindDataSource(b.GetEUID()));
            if (!first || !second || first->GetIndependentKind() != second->GetIndependentKind())
                return false;
        } else {
            const bool any = a.GetEUID() == AnySourceEUID() || b.GetEUID() == AnySourceEUID();
            if (!any && a.GetEUID() != b.GetEUID())
                return false;
        }
    } else if (flags & CompareGenericType) {
        IDataSource* first = FindDataSource(a.GetEUID());
        IDataSource* second = FindDataSource(b.GetEUID());
        if (!first || !second || first->GetGenericType() != second->GetGenericType())
            return false;
    }

    if (flags & CompareDataSet) {
        if (a.GetDataSetID() != b.GetDataSetID())
            return false;
    } else if (flags & CompareRunNumber) {
        ZDataParameterManager* manager = ZDataParameterManager::Instance();
        if (!manager)
            return false;
        QVariant first, second;
        if (manager->GetParameterValue(first, a.GetDataSetID(), ZData::RunParameterIds::RunNumber) != 0 ||
            manager->GetParameterValue(second, b.GetDataSetID(), ZData::RunParameterIds::RunNumber) != 0 ||
            !first.isValid() || first != second)
            return false;
    }

    if ((flags & CompareUnit) && a.GetUnitType() != b.GetUnitType())
        return false;
    return true;
}

ZDataSet* ZDataRepository::RunDataSetOf(const QUuid& euid, const QUuid& dataSetId) const
{
    ZData::IDataMeasurement* measurement = AsRunTracking(FindLiveSource(euid));
    return measurement ? measurement->DataSetById(dataSetId) : nullptr;
}

QUuid ZDataRepository::GetDataSetIdOfRun(const QUuid& euid, int dataGroup, int groupNumber) const
{
    IDataSource* source = FindLiveSource(euid);
    ZData::IDataMeasurement* measurement = AsRunTracking(source);
    if (!measurement && source && IsType(*source, DataSourceType::Video))
        measurement = dynamic_cast<ZData::IDataMeasurement*>(source);
    ZDataSet* dataSet = measurement ? measurement->FindRunDataSet(dataGroup, groupNumber) : nullptr;
    return dataSet ? dataSet->GetDataSetID() : QUuid();
}

void ZDataRepository::GetRunOfToken(const ZDataToken& token, int& dataGroup, int& groupNumber) const
{
    dataGroup = ToCode(ZData::DataGroup::None);
    groupNumber = -1;
    IDataSource* source = FindLiveSource(token.GetEUID());
    if (!source)
        return;
    if (ZData::IDataMeasurement* measurement = AsRunTracking(source)) {
        if (ZDataSet* dataSet = measurement->DataSetById(token.GetDataSetID())) {
            dataGroup = dataSet->GetDataGroup();
            groupNumber = static_cast<int>(dataSet->GetDataGroupNumber());
        }
        return;
    }
    dataGroup = source->GetDataGroup();
}

ZDataSet* ZDataRepository::GetDataSetOfToken(const ZDataToken& token) const
{
    if (token.GetDataSetID().isNull())
        return nullptr;
    return RunDataSetOf(token.GetEUID(), token.GetDataSetID());
}

QUuid ZDataRepository::GetMonitoringRunId() const
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    return manager ? manager->GetParameterSetId(static_cast<uint32_t>(-4)) : QUuid();
}

bool ZDataRepository::GetRunName(QString& name, const ZDataToken& token) const
{
    name.clear();
    if (token.GetDataSetID().isNull())
        return false;
    if (ZDataParameterManager* manager = ZDataParameterManager::Instance()) {
        QVariant value;
        if (manager->GetParameterValue(value, token.GetDataSetID(), ZData::RunParameterIds::RunName) == 0 &&
            value.isValid() && !value.isNull()) {
            name = value.toString();
            return true;
        }
    }
    if (token.GetEUID().isNull())
        return false;
    ZDataSet* dataSet = RunDataSetOf(token.GetEUID(), token.GetDataSetID());
    if (!dataSet)
        return false;
    name = dataSet->GetName();
    return true;
}

void ZDataRepository::AddSourceUse(const ZDataToken& token)
{
    if (IDataSource* source = FindLiveSource(token.GetEUID()))
        source->AddUse();
}

void ZDataRepository::ReleaseSourceUse(const ZDataToken& token)
{
    if (IDataSource* source = FindLiveSource(token.GetEUID()))
        source->ReleaseUse();
}

void ZDataRepository::SetKeepSensorMeasurementsInUse(bool keep)
{
    if (keep == m_keepSensorMeasurementsInUse)
        return;
    m_keepSensorMeasurementsInUse = keep;
    for (const auto& source : m_sources) {
        if (source->IsDeleted() || !IsSensor(*source))
            continue;
        keep ? source->AddUse() : source->ReleaseUse();
    }
}

namespace {

// -1 for "no index", and for an index the data set does not hold: an
// index is never a failure code, since 12 is a valid index too.
int IndexOrMinusOne(const ZDataSet* dataSet, double value, bool after)
{
    if (!dataSet)
        return -1;
    const uint32_t index = dataSet->FindIndependentIndex(ZDataValue(value), after, false);
    if (index == ZDataSet::NoIndex || index >= dataSet->GetDataCount() || index > uint32_t(INT32_MAX))
        return -1;
    return static_cast<int>(index);
}

} // namespace

int ZDataRepository::IndexAtValueInDataSet(const QUuid& euid, const QUuid& dataSetId, double value) const
{
    return IndexOrMinusOne(RunDataSetOf(euid, dataSetId), value, false);
}

int ZDataRepository::IndexAfterValueInDataSet(const QUuid& euid, const QUuid& dataSetId, double value) const
{
    return IndexOrMinusOne(RunDataSetOf(euid, dataSetId), value, true);
}

// ---- data timer ----

void ZDataRepository::AddTimeSync(ZData::IDataTimeSyncAndControl* timeSync)
{
    auto* timer = dynamic_cast<ZData::IDataTimer*>(m_dataTimer);
    if (timeSync && timer)
        timer->AddTimeSync(timeSync);
}

void ZDataRepository::RemoveTimeSync(ZData::IDataTimeSyncAndControl* timeSync)
{
    auto* timer = dynamic_cast<ZData::IDataTimer*>(m_dataTimer);
    if (timeSync && timer)
        timer->RemoveTimeSync(timeSync);
}

void ZDataRepository::NotifyColumnReachedStop()
{
    for (const auto& source : m_sources) {
        ZData::IDataMeasurement* measurement = AsMeasurement(source.get());
        if (measurement && measurement->IsTakingPart() && !measurement->HasReachedStop())
            return;
    }
    if (auto* timer = dynamic_cast<ZData::IDataTimer*>(m_dataTimer))
        timer->SetStopReached(true);
}

// ---- names and data groups ----

void ZDataRepository::DataGroupsOfSource(const QUuid& sourceId, QList<int>& groups) const
{
    IDataSource* source = FindLiveSource(sourceId);
    if (!source)
        return;
    ZData::IDataMeasurement* measurement = AsMeasurement(source);
    if (measurement && measurement->DataSetCount(ZData::IDataMeasurement::DataSetsWithData) > 0) {
        QList<int> distinct;
        for (ZDataSet* dataSet : measurement->GetDataSets()) {
            if (dataSet && !distinct.contains(dataSet->GetDataGroup()))
                distinct.append(dataSet->GetDataGroup());
        }
        groups.append(distinct);
        return;
    }
    if (source->GetDataGroup() != ToCode(ZData::DataGroup::None))
        groups.append(source->GetDataGroup());
}

ZData::IDataSource* ZDataRepository::FindSourceByName(const QString& name, int nameKind) const
{
    for (const auto& source : m_sources) {
        if (!source->IsDeleted() && NameOfKind(*source, nameKind) == name)
            return source.get();
    }
    return nullptr;
}

bool ZDataRepository::IsNameInUse(const QString& name, int nameKind) const
{
    if (name.isEmpty())
        return false;
    for (const auto& source : m_sources) {
        if (source->IsDeleted())
            continue;
        switch (nameKind) {
        case DisplayName:
            if (source->GetDisplayName() == name)
                return true;
            break;
        case ShortName:
        case LongName:
            if (source->UsesName(name))
                return true;
            break;
        case SymbolName:
            if (!IsType(*source, DataSourceType::ExperimentalConstant) && source->UsesName(name))
                return true;
            break;
        default:
            return false;
        }
    }
    return false;
}

bool ZDataRepository::IsNameInUseByOthers(const QString& name, int nameKind, const QUuid& sourceId) const
{
    IDataSource* given = FindDataSource(sourceId);
    if (!given)
        return IsNameInUse(name, nameKind);
    const QString tested = given->BuildsNameFromPrefix() ? given->ComposeName(name) : name;
    if (nameKind != LongName)
        return IsNameInUse(tested, nameKind);
    if (tested.isEmpty())
        return false;
    const bool givenIsSensor = IsSensor(*given);
    for (const auto& source : m_sources) {
        if (source->IsDeleted() || (!givenIsSensor && IsSensor(*source)))
            continue;
        if (source->UsesName(tested))
            return true;
    }
    return false;
}

void ZDataRepository::UpdateSensorQualifiers()
{
    if (m_stopping)
        return;
    QList<IDataSource*> sensors, others;
    for (const auto& source : m_sources) {
        if (IsSensor(*source)) {
            if (!source->IsDeleted() && AsSensor(source.get()))
                sensors.append(source.get());
        } else {
            others.append(source.get());
        }
    }
    QSet<IDataSource*> handled;
    for (IDataSource* x : sensors) {
        if (handled.contains(x))
            continue;
        const QString sensorName = AsSensor(x)->GetSensorName();
        const bool rival = std::any_of(sensors.begin(), sensors.end(), [&](IDataSource* other) {
            return AsSensor(other)->GetSensorName() != sensorName &&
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
            AsSensor(z)->SetSensorQualifier(qualify);
            handled.insert(z);
        }
    }
}

void ZDataRepository::UpdateSymbolQualifiers()
{
    if (m_stopping)
        return;
    QList<IDataSource*> sensors;
    for (const auto& source : m_sources) {
        if (!source->IsDeleted() && AsSensor(source.get()))
            sensors.append(source.get());
    }
    for (IDataSource* x : sensors) {
        const QString sensorName = AsSensor(x)->GetSensorName();
        const bool clash = std::any_of(sensors.begin(), sensors.end(), [&](IDataSource* other) {
            return other != x && AsSensor(other)->GetSensorName() != sensorName &&
                   other->GetSymbolName() == x->GetSymbolName();
        });
        AsSensor(x)->SetSymbolQualifier(clash);
    }
}

// Sets the sensor-name qualifier of the live sensor columns that use the
// name: true when forced, else true only when more than one uses it.
void ZDataRepository::SetSensorQualifierWhereUsed(const QString& name, bool forceTrue)
{
    if (name.isEmpty())
        return;
    QList<ZData::ISensorMeasurement*> users;
    for (const auto& source : m_sources) {
        ZData::ISensorMeasurement* sensor = source->IsDeleted() ? nullptr : AsSensor(source.get());
        if (sensor && source->UsesName(name))
            users.append(sensor);
    }
    for (ZData::ISensorMeasurement* sensor : users)
        sensor->SetSensorQualifier(forceTrue || users.size() > 1);
}

void ZDataRepository::OnSourceNameReleased(IDataSource& source)
{
    if (m_stopping || IsSensor(source))
        return;
    SetSensorQualifierWhereUsed(source.GetLongName(), false);
}

void ZDataRepository::OnSourceNameClaimed(IDataSource& source)
{
    if (m_stopping || IsSensor(source))
        return;
    SetSensorQualifierWhereUsed(source.GetLongName(), true);
}

void ZDataRepository::OnSourceRenamed(IDataSource& source, const QString& oldName, const QString& newName)
{
    if (m_stopping)
        return;
    if (IsSensor(source)) {
        UpdateSensorQualifiers();
        UpdateSymbolQualifiers();
        return;
    }
    SetSensorQualifierWhereUsed(oldName, false);
    SetSensorQualifierWhereUsed(newName, true);
}

void ZDataRepository::NotifySensorMeasurements(QObject* object)
{
    if (m_stopping || !object)
        return;
    // Listed first: a column may react by changing the source list.
    QList<ZData::ISensorMeasurement*> sensors;
    for (const auto& source : m_sources) {
        if (ZData::ISensorMeasurement* sensor = source->IsDeleted() ? nullptr : AsSensor(source.get()))
            sensors.append(sensor);
    }
    for (ZData::ISensorMeasurement* sensor : sensors)
        sensor->RegisterObject(object, true);
}
