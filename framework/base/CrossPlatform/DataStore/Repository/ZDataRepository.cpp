/*
 * Owns the data sources in one list, m_sources, which it shares by reference with helpers for run
 * control, hardware, names, constants and persistence. CreateInstance builds the object and Start
 * adds the built-in columns; Shutdown undoes this in a fixed order, and ResetForNewExperiment
 * empties and refills the list without a restart. A deleted source is first marked and stays in
 * the list, so it can be undeleted until it is purged. RemoveDataSource takes another path: it
 * moves the source to a queue that a timer or the next flush empties.
 */
#include "DataStore/Repository/ZDataRepository.h"

#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IDataTimer.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/IRepositoryMeasurement.h"
#include "DataStore/Contracts/IRepositorySource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Contracts/ZDatasheetLookup.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/IRefreshItem.h"
#include "DataStore/Repository/IRefreshItemList.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Repository/ZDataSourceKinds.h"
#include "DataStore/Repository/ZRepositoryTokenServices.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionTokenServices.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"

#include <algorithm>
#include <cmath>

using ZData::DataSourceType;
using ZData::IDataSource;
using ZData::ToCode;

const QUuid ZDataRepository::PlaceholderEUID{QStringLiteral("{5c6e25b5-d97c-4272-a606-6f0d90ed0b9e}")};
// CreateBuiltInSources asks for the index and wavelength columns under these fixed ids, so the
// same ids are used again after a reset. The time columns and the data timer are created with a
// null id instead.
const QUuid ZDataRepository::IndexMeasurementEUID{QStringLiteral("{da3ad186-f6ed-4e83-bd4e-51e095f10e7a}")};
const QUuid ZDataRepository::WavelengthMeasurementEUID{
    QStringLiteral("{e84ffdb8-b59b-4345-a43f-f3e60defb16a}")};

namespace {

ZDataRepository* g_repository = nullptr;

} // namespace

// ---- singleton ----

void ZDataRepository::CreateInstance()
{
    // A repository that exists but is not started is kept and started again, so pointers to it
    // stay valid.
    if (g_repository && g_repository->m_started)
        return;
    // The pointer is set before Start runs, so code reached while the built-in sources are made
    // can already use Instance().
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
    // The global is cleared after the delete, so Instance() still answers for code that runs
    // inside the destructor. The parameter manager goes afterwards and is therefore still there
    // while the sources are torn down.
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
    // Null until CreateInstance has run and again after DestroyInstance.
    return g_repository;
}

// Members are initialised in the order the class declares them, not in the order written here.
// m_constants must therefore be declared before m_persistence, which dereferences it.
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
      m_predictionSetNameFormat(QStringLiteral("!Prediction Set #%1!")),
      m_runControl(std::make_unique<ZRepositoryRunControl>(*this, m_sources)),
      m_hardwareFollower(std::make_unique<ZRepositoryHardwareFollower>(*this, m_sources)),
      m_tokens(std::make_unique<ZRepositoryTokens>(m_sources)),
      m_constants(std::make_unique<ZPredefinedConstants>(*this, m_sources)),
      m_persistence(std::make_unique<ZRepositoryPersistence>(*this, m_sources, *m_constants)),
      m_summaryBuilder(std::make_unique<ZDataSummaryBuilder>(*this, m_sources)),
      m_transportMaker(std::make_unique<ZRunTransportMaker>(*this, m_sources)),
      m_names(std::make_unique<ZRepositoryNames>(*this, m_sources)),
      m_sourceMaker(std::make_unique<ZRepositorySourceMaker>(
          m_sources, ZRepositorySourceMaker::Adders{
                         [this](std::unique_ptr<IDataSource> source) { AddDataSource(std::move(source)); },
                         [this](std::unique_ptr<IDataSource> source, bool raiseAdded) {
                             // Unlike the first adder, this one skips the check for a live
                             // duplicate, the qualifier update and the registration with the
                             // independent columns, and it lets the caller suppress
                             // DataSourceAdded.
                             AppendSource(std::move(source), raiseAdded);
                         }}))
{
    // A new repository starts its data sets from its own default pattern,
    // not from what an earlier repository was given.
    ZDataSet::SetCalibrationRunName(m_calibrationRunName);
}

void ZDataRepository::SetCalibrationRunName(const QString& text)
{
    // The name is held twice, here and statically in ZDataSet; both are set together so that they
    // cannot differ.
    m_calibrationRunName = text;
    ZDataSet::SetCalibrationRunName(text);
}

ZDataRepository::~ZDataRepository()
{
    // Returns at once if Shutdown has already run or the repository was never started; the steps
    // below cover what is left in either case.
    Shutdown();
    // A stand-in time source still registered leaves while the repository
    // can still pass its unregistration on.
    m_runControl->DiscardTimeSync();
    // Whatever is still queued (a repository that never started) goes too.
    FlushPendingDeletions();
    // Bundles go before the sources they refer to, in line with RemoveAllSources, which detaches
    // them first.
    m_bundles.Clear();
    m_sources.Clear();
}

void ZDataRepository::Start()
{
    // A second Start would attach the timer handler twice and add a second set of built-in
    // columns.
    if (m_started)
        return;
    m_deletionTimer.Elapsed.AddHandler(MakeDelegate(this, &ZDataRepository::OnDeletionTimer));
    m_deletionTimer.Stop();
    m_deletionTimer.SetInterval(1);
    m_runControl->Start();
    CreateBuiltInSources();
    // The services refer to m_tokens and m_sources, so they are installed once the built-in
    // columns exist and taken out again in Shutdown before the sources go.
    m_tokenServices = std::make_unique<ZRepositoryTokenServices>(m_sources, *m_tokens);
    ZSelectionTokenServices::Install(m_tokenServices.get());
    // The follower starts last, when the built-in columns and the token services are already in
    // place.
    m_hardwareFollower->Start();
    m_started = true;
}

void ZDataRepository::Shutdown()
{
    if (!m_started)
        return;
    // Cleared first, so that a nested or later call, such as the one from the destructor, does
    // nothing.
    m_started = false;
    m_runControl->Shutdown();
    BeginTeardown();
    m_hardwareFollower->Shutdown();
    // Uninstalls the services only if they are still this repository's own; a set that someone
    // else has installed since then stays.
    if (&ZSelectionTokenServices::Current() == m_tokenServices.get())
        ZSelectionTokenServices::Install(nullptr);
    m_deletionTimer.Stop();
    m_deletionTimer.Elapsed.RemoveHandler(MakeDelegate(this, &ZDataRepository::OnDeletionTimer));
    // With the timer stopped and its handler removed, nothing else would empty the queue, so it is
    // emptied here before the remaining sources are removed.
    FlushPendingDeletions();
    RemoveAllSources();
    ZSelectionManager::DeleteInstance();
    // Lowered again so that a later Start finds the repository in its normal state.
    m_stopping = false;
}

void ZDataRepository::BeginTeardown()
{
    // While this is set, NotifySensorMeasurements ignores its calls. Both callers, Shutdown and
    // ResetForNewExperiment, clear it once the sources are gone or rebuilt.
    m_stopping = true;
    m_runControl->Teardown();
}

void ZDataRepository::OnDeletionTimer(ZTimer&, ZTimerElapsedEventArgs&)
{
    FlushPendingDeletions();
}

ZData::IDataSource* ZDataRepository::AddBuiltIn(int32_t type, const QUuid& euid, const QVariantList& settings)
{
    std::unique_ptr<IDataSource> source = ZDataSourceFactory::CreateSource(type, euid, settings);
    if (!source)
        return nullptr;
    // The repository counts as a user of its built-in sources, so their use count does not start
    // at zero.
    source->AddReference();
    IDataSource* raw = source.get();
    // The raw pointer is taken before the move and returned only if the list accepted the source;
    // otherwise the source is already destroyed. Built-in sources raise no DataSourceAdded,
    // because this goes around AppendSource.
    return m_sources.Append(std::move(source)) ? raw : nullptr;
}

void ZDataRepository::CreateBuiltInSources()
{
    const int32_t time = ToCode(DataSourceType::Time);
    IDataSource* wavelength = AddBuiltIn(ToCode(DataSourceType::Wavelength), WavelengthMeasurementEUID, {});
    IDataSource* index = AddBuiltIn(ToCode(DataSourceType::Index), IndexMeasurementEUID, {});
    // The two master columns share one type and differ in the first setting alone: false for the
    // time column, true for the date-time column.
    IDataSource* masterTime = AddBuiltIn(time, QUuid(), {false, true});
    IDataSource* masterDateTime = AddBuiltIn(time, QUuid(), {true, true});
    IDataSource* dataTimer = AddBuiltIn(ToCode(DataSourceType::DataTimer), QUuid(), {});
    // A source the factory could not make is stored as null, which the users of these slots have
    // to check for.
    m_sources.SetBuiltIn(ZRepositorySourceList::Wavelength, wavelength);
    m_sources.SetBuiltIn(ZRepositorySourceList::Index, index);
    m_sources.SetBuiltIn(ZRepositorySourceList::MasterTime, masterTime);
    m_sources.SetBuiltIn(ZRepositorySourceList::MasterDateTime, masterDateTime);
    m_sources.SetBuiltIn(ZRepositorySourceList::DataTimer, dataTimer);
    m_predictionSetCounter = 0;
    // A default state means no collection: sampling mode 0, kind 0 and no manual targets.
    m_runControl->SetCollectionState(ZData::ZDataCollectionState());
}

void ZDataRepository::RemoveAllSources()
{
    // Bundles let go of their columns first, so that none of them reacts to the removals below.
    m_bundles.DetachAll();

    QList<QUuid> calculations, bundled, others;
    // This pass only sorts ids into groups and deletes nothing, since removing entries would upset
    // the iteration. With a calculation C, a bundle column B and a sensor column S, the order of
    // removal becomes C, the data timer, the master times, B and then S.
    for (const auto& source : m_sources) {
        ZDataSourceKinds::RepositorySide(source.get())->BeginTeardown();
        const int32_t type = source->GetDataSourceType();
        // The data timer is removed through its built-in slot below and belongs to none of the
        // groups.
        if (type == ToCode(DataSourceType::DataTimer))
            continue;
        if (type == ToCode(DataSourceType::Calculation)) {
            calculations.append(source->GetEUID());
        } else if (ZSelectionTokenServices::IsIndependentType(type)) {
            auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(source.get());
            // Called on the independent columns before anything is removed, so that they need not
            // follow the mass removal source by source.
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
    // Each group is deleted for good, without keeping anything for undo, and the queue is flushed
    // before the next group starts, so leftovers of one group do not outlast it.
    auto removeAll = [this](const QList<QUuid>& list) {
        for (const QUuid& euid : list)
            DeleteSourceEntry(euid, false);
        FlushPendingDeletions();
    };
    // Calculations go first, while the columns they are computed from still exist.
    removeAll(calculations);
    for (auto builtIn : {ZRepositorySourceList::DataTimer, ZRepositorySourceList::MasterTime,
                         ZRepositorySourceList::MasterDateTime}) {
        IDataSource* source = m_sources.GetBuiltIn(builtIn);
        // The slot is emptied before the source is destroyed, so a handler that asks for the
        // built-in column during the removal gets null, not a dying object.
        m_sources.SetBuiltIn(builtIn, nullptr);
        if (source)
            DeleteSourceEntry(source->GetEUID(), false);
    }
    removeAll(bundled);
    m_sources.SetBuiltIn(ZRepositorySourceList::Index, nullptr);
    m_sources.SetBuiltIn(ZRepositorySourceList::Wavelength, nullptr);
    removeAll(others);
    // Sources a removal could not reach (a second entry of one EUID, a time
    // column of a bundle already gone) still belong to the repository.
    m_sources.Clear();
}

// ---- the source list ----

void ZDataRepository::AppendSource(std::unique_ptr<IDataSource> source, bool raiseAdded)
{
    // Moving the unique_ptr does not move the object, so this reference stays good as long as the
    // list accepts the source.
    IDataSource& added = *source;
    if (!m_sources.Append(std::move(source)))
        return;
    // The count check saves building the arguments when nobody listens.
    if (raiseAdded && DataSourceAdded.GetHandlerCount() > 0) {
        ZData::ZDataSourceEventArgs args(added);
        DataSourceAdded.Raise(*this, args);
    }
}

void ZDataRepository::AddDataSource(std::unique_ptr<IDataSource> source)
{
    // A second source with the id of a live one is dropped and destroyed with the pointer. An
    // entry that is merely marked deleted does not block the id.
    if (!source || m_sources.FindLive(source->GetEUID()))
        return;
    IDataSource& added = *source;
    // Deletion, undeletion and teardown call through this side without a check, so a source
    // lacking it is kept out of the list.
    if (!ZDataSourceKinds::RepositorySide(&added))
        return;
    AppendSource(std::move(source), true);
    if (ZDataSourceKinds::IsSensor(added))
        m_names->UpdateQualifiers();
    NotifyIndependentMeasurements(added.GetDataToken());
}

void ZDataRepository::NotifyIndependentMeasurements(const ZDataToken& token)
{
    // Tells the four built-in independent columns about a new or returned column. A missing one is
    // skipped, because dynamic_cast of null gives null.
    for (auto builtIn : {ZRepositorySourceList::MasterTime, ZRepositorySourceList::MasterDateTime,
                         ZRepositorySourceList::Index, ZRepositorySourceList::Wavelength}) {
        if (auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(m_sources.GetBuiltIn(builtIn)))
            independent->RegisterColumn(token);
    }
}

// Works in two stages. A live source is marked deleted; with keep it stays in the list and the
// events are raised here, without keep PurgeDataSource raises the repository event and destroys
// it. An entry already marked is purged when keep is false and left alone when keep is true.
void ZDataRepository::DeleteSourceEntry(const QUuid& euid, bool keep)
{
    IDataSource* source = m_sources.FindLive(euid);
    if (source) {
        ZData::ZDataSourceDeletedEventArgs args(*source, keep);
        ZData::IRepositorySource* side = ZDataSourceKinds::RepositorySide(source);
        // Marked before any handler runs, so FindLive no longer returns it to them.
        side->SetDeleted(true);
        ZData::IRepositoryMeasurement* column = ZDataSourceKinds::Recorder(source);
        // A column that is still recording is stopped before its name is released and the events
        // go out.
        if (column && IsCollecting())
            m_runControl->StopColumn(*column);
        m_names->ReleaseNameOf(*source);
        if (keep) {
            if (DataSourceDeleted.GetHandlerCount() > 0)
                DataSourceDeleted.Raise(*this, args);
            // The repository's subscribers hear of it first, the source's own afterwards;
            // UndeleteDataSource keeps the same order.
            side->RaiseDataSourceDeleted(args);
            return;
        }
    }
    if (!keep)
        PurgeDataSource(euid);
}

bool ZDataRepository::PurgeDataSource(const QUuid& euid)
{
    // Finds only entries already marked deleted; a live source has to pass through
    // DeleteSourceEntry first.
    IDataSource* source = m_sources.FindDeleted(euid);
    if (!source)
        return false;
    // Raised while the source is still in the list, so handlers can read it. For a source kept
    // earlier this is a second DataSourceDeleted, now with keep false.
    if (DataSourceDeleted.GetHandlerCount() > 0) {
        ZData::ZDataSourceDeletedEventArgs args(*source, false);
        DataSourceDeleted.Raise(*this, args);
    }
    // A handler may have removed it already.
    std::unique_ptr<IDataSource> taken = m_sources.Take(source);
    // True if this call took the entry out. The source is destroyed on leaving the function.
    return taken != nullptr;
}

void ZDataRepository::RemoveDataSource(IDataSource* source)
{
    if (!source)
        return;
    std::unique_ptr<IDataSource> taken = m_sources.Take(source);
    if (!taken)
        return;
    // The source is out of the list at once but lives on until the timer fires or something
    // flushes the queue, so a caller still working with it can finish. No event is raised on this
    // path.
    m_pendingSources.push_back(std::move(taken));
    m_deletionTimer.Start();
}

void ZDataRepository::FlushPendingDeletions()
{
    // The flush does the timer's work, so a pending tick is not needed. A removal queued during
    // the flush starts it again, and that tick may find nothing to do.
    m_deletionTimer.Stop();
    m_bundles.DeleteRetired();
    while (!m_pendingSources.empty()) {
        // Taken out of the queue before it is destroyed at the end of the pass. A destructor that
        // queues another source then finds the vector intact, and the loop goes on to that source
        // too.
        std::unique_ptr<IDataSource> source = std::move(m_pendingSources.front());
        m_pendingSources.erase(m_pendingSources.begin());
    }
}

int ZDataRepository::GetPendingDeletionCount() const
{
    return m_bundles.GetRetiredCount() + static_cast<int>(m_pendingSources.size());
}

// ---- storage factory ----

std::unique_ptr<IDataStorage> ZDataRepository::CreateDataCache(int kind, uint32_t capacity, double epsilon,
                                                               bool keepTrailingEmpty, bool temporary) const
{
    // This and the creators below only forward to ZDataStorageFactory. The caller owns the
    // storage, and the repository keeps no record of it.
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
    const bool manual = GetSamplingMode() == 2;
    // Written as a negated comparison because NaN fails every comparison and would slip past
    // period <= 0.0; isfinite then stops plus infinity. In manual mode the period goes to the
    // factory unchecked.
    if (!manual && (!(period > 0.0) || !std::isfinite(period)))
        return 0;
    return ZDataStorageFactory::InitialSampleCapacity(period, burst, GetSamplingMode());
}

// ---- reset, counting, look-ups ----

void ZDataRepository::ResetForNewExperiment()
{
    m_runNumber = -1;
    // The hardware manager and the failure reports outlive experiments: a
    // reset keeps following them.
    BeginTeardown();
    // Sources already queued are destroyed before the selections are reset and the listed sources
    // removed.
    FlushPendingDeletions();
    ZSelectionManager::Instance().Reset();
    RemoveAllSources();
    if (ZDataParameterManager* manager = ZDataParameterManager::Instance())
        manager->ResetGroup();
    // Subscribers of the repository events stay: the long-lived ones (the
    // calculator, conditions) would otherwise miss every later experiment,
    // and the short-lived ones leave by themselves when they are destroyed.
    CreateBuiltInSources();
    m_constants->CreateMissing();
    ResetDefaultDataSymbols();
    // Stays set through the whole rebuild, so sensor columns are not notified while the list is
    // half filled.
    m_stopping = false;
}

int ZDataRepository::CountDataSources(int type) const
{
    return static_cast<int>(std::count_if(m_sources.begin(), m_sources.end(), [type](const auto& source) {
        // Deleted sources are still in the list and must be left out by hand. Of three sources of
        // a type, one deleted and one hidden, the result is 1.
        return !ZDataSourceKinds::IsDeleted(*source) && source->GetDataSourceType() == type &&
               source->IsVisible();
    }));
}

ZData::IDataSource* ZDataRepository::FindVideoSource(const QUuid& euid) const
{
    // This and the look-ups below start from FindLive, so an unknown id, a deleted source and a
    // source of the wrong type all give null.
    IDataSource* source = m_sources.FindLive(euid);
    return source && source->GetDataSourceType() == ToCode(DataSourceType::Video) ? source : nullptr;
}

ZData::IDataSource* ZDataRepository::FindMeasurement(const QUuid& euid) const
{
    IDataSource* source = m_sources.FindLive(euid);
    return source && ZData::IsMeasurementType(source->GetDataSourceType()) ? source : nullptr;
}

ZData::IDataSource* ZDataRepository::FindSensorMeasurement(const QUuid& euid) const
{
    IDataSource* source = m_sources.FindLive(euid);
    return source && ZDataSourceKinds::IsSensor(*source) ? source : nullptr;
}

ZData::IDataSource* ZDataRepository::FindSingleValueSource(const QUuid& euid) const
{
    IDataSource* source = m_sources.FindLive(euid);
    return source && ZData::IsSingleValueSourceType(source->GetDataSourceType()) ? source : nullptr;
}

ZData::IDataSource* ZDataRepository::FindMeasurementById(const QUuid& euid) const
{
    IDataSource* source = m_sources.FindLive(euid);
    // Accepts the types that track runs, a different test from the one in FindMeasurement, so the
    // two can disagree about the same id.
    return source && ZDataSourceKinds::IsRunTrackingType(source->GetDataSourceType()) ? source : nullptr;
}

ZData::IDataControl* ZDataRepository::FindDataControl(const QUuid& euid) const
{
    ZData::IRepositoryMeasurement* measurement = ZDataSourceKinds::Recorder(m_sources.FindLive(euid));
    // Null also when the source is live but does not record.
    return measurement ? measurement->GetDataControl() : nullptr;
}

// ---- creating sources ----

ZData::IDataMeasurement* ZDataRepository::MeasurementFromSource(IDataSource* source)
{
    return ZDataSourceKinds::Measurement(source);
}

ZData::ISingleValueDataSource* ZDataRepository::SingleValueSourceFromSource(IDataSource* source)
{
    return ZDataSourceKinds::SingleValue(source);
}

std::unique_ptr<IDataSource> ZDataRepository::CreateCalculationWithId(const QString& name, const QUuid& euid)
{
    return m_sourceMaker->CreateCalculation(name, euid);
}

std::unique_ptr<IDataSource> ZDataRepository::CreateImmediateCalculationWithId(const QString& name,
                                                                               const QUuid& euid)
{
    return m_sourceMaker->CreateImmediateCalculation(name, euid);
}

std::unique_ptr<IDataSource> ZDataRepository::CreateModelRangeMeasurement(const QString& name, double begin,
                                                                          double end, int steps)
{
    return m_sourceMaker->CreateModelRangeMeasurement(name, begin, end, steps);
}

std::unique_ptr<IDataSource> ZDataRepository::CreateVideoSource(const QString& name)
{
    return m_sourceMaker->CreateVideoSource(name);
}

ZDataToken ZDataRepository::AddSingleValueSource(std::unique_ptr<IDataSource> source, const QString& name,
                                                 const ZDataValue& value)
{
    return m_sourceMaker->AddSingleValueSource(std::move(source), name, value);
}

std::unique_ptr<IDataSource> ZDataRepository::CreateCalculation(const QString& name)
{
    // Draws a new id for the experiment; the variants ending in WithId serve callers that already
    // have one.
    return m_sourceMaker->CreateCalculation(name, ZExperimentUIDManager::Instance().CreateUID());
}

std::unique_ptr<IDataSource> ZDataRepository::CreateImmediateCalculation(const QString& name)
{
    return m_sourceMaker->CreateImmediateCalculation(name, ZExperimentUIDManager::Instance().CreateUID());
}

// ---- deleting, undeleting, replacing ----

bool ZDataRepository::DeleteDataSource(const QUuid& euid, bool keep)
{
    // Collected before the deletion, because without keep the source is destroyed and can no
    // longer be asked.
    QList<QUuid> dependants;
    bool result = false;
    if (IDataSource* source = m_sources.FindLive(euid)) {
        const int32_t type = source->GetDataSourceType();
        bool deletable = false;
        if (type == ToCode(DataSourceType::ExperimentalConstant)) {
            ZData::ISingleValueDataSource* constant = ZDataSourceKinds::SingleValue(source);
            // Constants can be deleted only when the user defined them.
            deletable = constant && constant->IsUserDefined();
        } else {
            // Other types can be deleted only if listed here. A refused source is left unchanged,
            // and its dependants are not touched either.
            static const int32_t kinds[] = {1001, 101, 1007, 1005, 200, 1009, 1010, 1011};
            deletable = std::find(std::begin(kinds), std::end(kinds), type) != std::end(kinds);
        }
        if (!deletable)
            return false;
        dependants = ZDataSourceKinds::RepositorySide(source)->GetRelationshipIDsByType(
            IDataSource::DependantRelationship, false);
        DeleteSourceEntry(euid, keep);
        result = true;
    } else if (!keep) {
        // The source was deleted earlier and kept for undo; asking again without keep removes it
        // for good, together with its dependants.
        if (IDataSource* deleted = m_sources.FindDeleted(euid))
            dependants = ZDataSourceKinds::RepositorySide(deleted)->GetRelationshipIDsByType(
                IDataSource::DependantRelationship, false);
        result = PurgeDataSource(euid);
    }
    // Dependants are deleted by the same rules, and one that refuses does not change the result.
    // If A and B depend on each other, A is already marked or gone when B's turn comes back to it,
    // so the recursion ends.
    for (const QUuid& dependant : dependants) {
        if (dependant != euid)
            DeleteDataSource(dependant, keep);
    }
    return result;
}

bool ZDataRepository::UndeleteDataSource(const QUuid& euid)
{
    IDataSource* source = m_sources.FindDeleted(euid);
    if (!source)
        return false;
    ZData::IRepositorySource* side = ZDataSourceKinds::RepositorySide(source);
    // Cleared first, so that the naming step and the event handlers find the source among the live
    // ones.
    side->SetDeleted(false);
    // Takes back the name that DeleteSourceEntry released.
    m_names->ClaimNameOf(*source);
    ZData::IRepositoryMeasurement* measurement =
        ZDataSourceKinds::Recorder(ZDataSourceKinds::RunTracking(source));
    if (measurement) {
        if (ZDataParameterManager* manager = ZDataParameterManager::Instance()) {
            // The parameter sets of the column's deleted data sets come back with it.
            for (const QUuid& dataSetId : measurement->GetDeletedDataSetIDs())
                manager->RecoverParameterSet(dataSetId);
        }
        // A column that returns during a replay joins it.
        m_runControl->JoinReplay(*measurement);
    }
    ZData::ZDataSourceUndeletedEventArgs args(*source);
    if (DataSourceUndeleted.GetHandlerCount() > 0)
        DataSourceUndeleted.Raise(*this, args);
    side->RaiseDataSourceUndeleted(args);
    // Registers the column with the built-in independent columns again, as AddDataSource does for
    // a new one.
    NotifyIndependentMeasurements(source->GetDataToken());
    // A dependant that is already live is not found by FindDeleted and returns false at once,
    // which also ends circular dependencies.
    for (const QUuid& dependant : side->GetRelationshipIDsByType(IDataSource::DependantRelationship, true)) {
        if (dependant != euid)
            UndeleteDataSource(dependant);
    }
    return true;
}

void ZDataRepository::ReplaceDataSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag)
{
    IDataSource* oldSource = m_sources.FindLive(oldEuid);
    IDataSource* newSource = m_sources.FindLive(newEuid);
    // Both sources must be live and different; otherwise nothing changes and no event is raised.
    if (!oldSource || !newSource || oldSource == newSource)
        return;
    // Settings are copied before the bundles switch over, so they and the event handlers see the
    // new source under its final name and units. The old source is not deleted here.
    CopySourceSettings(*oldSource, *newSource);
    m_bundles.ReplaceSource(oldEuid, newEuid, flag);
    ZData::ZDataSourceReplacedEventArgs args(oldEuid, newEuid, flag);
    DataSourceReplaced.Raise(*this, args);
}

void ZDataRepository::CopySourceSettings(IDataSource& from, IDataSource& to)
{
    // Copies names, units and display settings but no measured data.
    to.SetLongName(from.GetLongName());
    to.SetShortName(from.GetShortName());
    to.SetSymbolName(from.GetSymbolName());
    to.SetNamingConvention(from.GetNamingConvention());
    to.SetShowUnits(from.GetShowUnits());
    to.SetShowMeasurementSymbol(from.GetShowMeasurementSymbol());
    to.SetNumberFormatter(from.GetNumberFormatter());
    ZData::IRepositorySource* fromSide = ZDataSourceKinds::RepositorySide(&from);
    ZData::IRepositorySource* toSide = ZDataSourceKinds::RepositorySide(&to);
    // Type and base unit go in before the default unit, accuracy and display limits, so those are
    // set against the copied type and not the previous one.
    toSide->SetGenericTypeAndUnit(from.GetGenericType(), from.GetBaseUnit(), false, true, 0);
    to.SetDefaultUnit(from.GetDefaultUnit());
    to.SetDefaultAccuracy(from.GetDefaultAccuracy());
    to.SetDefaultMinimumDisplayValue(from.GetDefaultMinimumDisplayValue());
    to.SetDefaultMaximumDisplayValue(from.GetDefaultMaximumDisplayValue());
    to.SetUsePreferredColor(from.GetUsePreferredColor());
    to.SetPreferredColor(from.GetPreferredColor());
    // Links the pair in both directions: the old source names its successor, the new one its
    // predecessor.
    fromSide->SetSuccessorID(to.GetEUID());
    toSide->SetPredecessorID(from.GetEUID());
}

bool ZDataRepository::IsRunDataSet(const QUuid& dataSetId) const
{
    for (const auto& source : m_sources) {
        // Only sensor columns are searched, and there is no test for deleted ones. A match in a
        // group other than Run does not end the search.
        ZData::IRepositoryMeasurement* measurement =
            ZDataSourceKinds::Sensor(source.get()) ? ZDataSourceKinds::Recorder(source.get()) : nullptr;
        ZDataSet* dataSet = measurement ? measurement->GetDataSet(dataSetId) : nullptr;
        if (dataSet && dataSet->GetDataGroup() == ToCode(ZData::DataGroup::Run))
            return true;
    }
    return false;
}

bool ZDataRepository::HasGroup24SensorData() const
{
    constexpr int kSensorGroup = 24;
    // Needed because previousId starts at 0: without it a first sensor with id 0 would be taken
    // for a repeat and skipped.
    bool examinedAny = false;
    int previousId = 0;
    for (const auto& source : m_sources) {
        ZData::ISensorMeasurement* sensor =
            ZDataSourceKinds::IsDeleted(*source) ? nullptr : ZDataSourceKinds::Sensor(source.get());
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
        if (ZDataSourceKinds::HoldsData(source.get()) &&
            ZDatasheetLookup::IsSensorInGroup(sensorId, kSensorGroup))
            return true;
    }
    return false;
}

// ---- refreshing ----

bool ZDataRepository::RefreshItems(int, ZData::IRefreshItemList& items)
{
    // The count is read once, so items that a refresh appends are not visited in this pass. The
    // result is false whatever was refreshed.
    const int count = items.GetItemCount();
    for (int i = 0; i < count; ++i) {
        if (ZData::IRefreshItem* item = items.GetItem(i))
            item->Refresh();
    }
    return false;
}

// ---- uses ----

void ZDataRepository::AddSourceUse(const ZDataToken& token)
{
    // Uses are counted on live sources alone: adding or releasing a use while the source is
    // deleted leaves its count as it was.
    if (IDataSource* source = m_sources.FindLive(token.GetEUID()))
        source->AddReference();
}

void ZDataRepository::ReleaseSourceUse(const ZDataToken& token)
{
    if (IDataSource* source = m_sources.FindLive(token.GetEUID()))
        source->ReleaseReference();
}

// ---- data timer ----

void ZDataRepository::AddTimeSync(ZData::IDataTimeSyncAndControl* timeSync)
{
    // Without a data timer the call has no effect, so a participant that is created then is not
    // registered later by itself.
    ZData::IDataTimer* timer = GetDataTimer();
    if (timeSync && timer)
        timer->AddTimeSync(timeSync);
}

void ZDataRepository::RemoveTimeSync(ZData::IDataTimeSyncAndControl* timeSync)
{
    ZData::IDataTimer* timer = GetDataTimer();
    if (timeSync && timer)
        timer->RemoveTimeSync(timeSync);
}

// ---- data groups, sensor columns ----

void ZDataRepository::DataGroupsOfSource(const QUuid& sourceId, QList<int>& groups) const
{
    IDataSource* source = m_sources.FindLive(sourceId);
    if (!source)
        return;
    // Results are added to what the caller's list already holds, and duplicates are removed within
    // this source only. Data sets in groups 1, 1 and 3 add 1 and 3, even if 1 was there before. A
    // source that holds data but has no data sets adds nothing.
    if (ZDataSourceKinds::HoldsData(source)) {
        QList<int> distinct;
        for (ZDataSet* dataSet : ZDataSourceKinds::DataSetsOf(source)) {
            if (!distinct.contains(dataSet->GetDataGroup()))
                distinct.append(dataSet->GetDataGroup());
        }
        groups.append(distinct);
        return;
    }
    // A source without data sets of its own counts with its single group, unless that is None.
    if (source->GetDataGroup() != ToCode(ZData::DataGroup::None))
        groups.append(source->GetDataGroup());
}

void ZDataRepository::OnSymbolNameChanged(IDataSource& source)
{
    // Qualifiers are worked out for sensor columns, so a new symbol on another kind of source
    // needs no update.
    if (ZDataSourceKinds::IsSensor(source))
        m_names->UpdateSymbolQualifiers();
}

void ZDataRepository::NotifySensorMeasurements(QObject* object)
{
    // During teardown or a reset the sensor columns are on their way out, so they are not given
    // new objects.
    if (m_stopping || !object)
        return;
    // Listed first: a column may react by changing the source list.
    QList<ZData::ISensorMeasurement*> sensors;
    for (const auto& source : m_sources) {
        if (ZData::ISensorMeasurement* sensor =
                ZDataSourceKinds::IsDeleted(*source) ? nullptr : ZDataSourceKinds::Sensor(source.get()))
            sensors.append(sensor);
    }
    for (ZData::ISensorMeasurement* sensor : sensors)
        sensor->RegisterObject(object, true);
}
