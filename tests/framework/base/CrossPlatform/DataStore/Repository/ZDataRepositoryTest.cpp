/*
 * Tests the repository from outside: adding, finding, deleting and restoring sources, creating
 * sources, storage and bundles, the data timer, use counts and refreshing. The sources are fakes
 * that note what is done to them in a text log, and EventRecorder turns repository events into
 * lines, so many tests compare texts, in order where the order matters. A source passes to the
 * repository when it is added, and the plain pointers kept by the tests are good only until it is
 * destroyed. RemoveDataSource takes a source off the list at once, while its destruction waits for
 * the timer or for FlushPendingDeletions.
 */
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/IRefreshItem.h"
#include "DataStore/Repository/IRefreshItemList.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "DataStore/Storage/ZModelRangeCache.h"
#include "DataStore/Storage/ZStringCache.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "RepositoryFixture.h"
#include "StagingFolderFixture.h"
#include "fakes/FakeDataBundle.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <cfloat>
#include <cmath>
#include <functional>

namespace {

// Records the repository events it receives as lines of text.
class EventRecorder : public ZEventHandlerHost
{
public:
    // Registers one handler for each of the four events. The text is built while the event is
    // handled, so a line stays readable after the source it names has been destroyed.
    explicit EventRecorder(ZData::IRepository& repository)
    {
        repository.DataSourceAdded.AddHandler(MakeDelegate(this, &EventRecorder::OnAdded));
        repository.DataSourceDeleted.AddHandler(MakeDelegate(this, &EventRecorder::OnDeleted));
        repository.DataSourceUndeleted.AddHandler(MakeDelegate(this, &EventRecorder::OnUndeleted));
        repository.DataSourceReplaced.AddHandler(MakeDelegate(this, &EventRecorder::OnReplaced));
    }
    void OnAdded(ZData::IRepository&, ZData::ZDataSourceEventArgs& args)
    {
        lines << QStringLiteral("added ") + args.GetSource().GetLongName();
    }
    void OnDeleted(ZData::IRepository&, ZData::ZDataSourceDeletedEventArgs& args)
    {
        // The suffix tells a soft deletion, which can be undone, from a purge: deleting Speed
        // softly and then for good gives "deleted Speed kept" and "deleted Speed purged".
        lines << QStringLiteral("deleted ") + args.GetSource().GetLongName() +
                     (args.GetCanUndelete() ? QStringLiteral(" kept") : QStringLiteral(" purged"));
    }
    void OnUndeleted(ZData::IRepository&, ZData::ZDataSourceUndeletedEventArgs& args)
    {
        lines << QStringLiteral("undeleted ") + args.GetSource().GetLongName();
    }
    void OnReplaced(ZData::IRepository&, ZData::ZDataSourceReplacedEventArgs& args)
    {
        lines << QStringLiteral("replaced ") + args.GetOldEUID().toString();
    }
    QStringList lines;
};

} // namespace

// ---- the process-wide repository ----

TEST(DataRepositoryLifetime, CreateOnceThenDestroyEndsCollectionAndDeletesInOrder)
{
    ScopedFakeSourceKinds kinds;
    // The instance is shared by the whole process, so the test needs a start without one and must
    // destroy its own before it ends.
    ASSERT_EQ(ZDataRepository::Instance(), nullptr);
    ASSERT_EQ(ZDataRepository::RunControl(), nullptr);
    ZDataRepository::CreateInstance();
    ZDataRepository* repository = ZDataRepository::Instance();
    ASSERT_NE(repository, nullptr);
    EXPECT_EQ(ZDataRepository::RunControl(), static_cast<ZData::IRepositoryRunControl*>(repository));
    EXPECT_TRUE(repository->IsStarted());
    EXPECT_NE(ZDataParameterManager::Instance(), nullptr);
    // The five are there before the test adds a source. The same number after the second
    // CreateInstance below shows that no second set was built.
    EXPECT_EQ(repository->GetSourceCount(), 5);
    ASSERT_NE(repository->GetMasterTimeMeasurement(), nullptr);
    EXPECT_EQ(repository->GetIndexMeasurement()->GetEUID(), ZDataRepository::IndexMeasurementEUID);
    EXPECT_EQ(repository->GetWavelengthMeasurement()->GetEUID(), ZDataRepository::WavelengthMeasurementEUID);
    const QUuid scope = QUuid::createUuid();
    ZSelectionManager::Instance().AddScope(scope);

    // A second call keeps the existing instance: the pointer, the source count and the scope added
    // above are all unchanged.
    ZDataRepository::CreateInstance();
    EXPECT_EQ(ZDataRepository::Instance(), repository);
    EXPECT_EQ(repository->GetSourceCount(), 5);
    EXPECT_TRUE(ZSelectionManager::Instance().HasScope(scope));

    // With this state set, a collection counts as running, so the repository is destroyed in the
    // middle of one and has to end it first.
    ZData::ZDataCollectionState live;
    live.samplingMode = 1;
    live.collectionKind = 1;
    repository->SetCollectionState(live);
    QStringList order;
    ZDataSourceFactory::Args args;
    args.euid = QUuid::createUuid();
    auto sensor = std::make_unique<FakeDataSource>(1000, args, &order);
    sensor->m_name = QStringLiteral("Position");
    // The sources go first, while the selections and the run parameters remain.
    sensor->onDestroyed = [&] {
        order << QStringLiteral("selections %1").arg(ZSelectionManager::Instance().HasScope(scope));
        order << QStringLiteral("run parameters %1").arg(ZDataParameterManager::Instance() != nullptr);
    };
    repository->AddDataSource(std::move(sensor));

    ZDataRepository::DestroyInstance();
    EXPECT_EQ(ZDataRepository::Instance(), nullptr);
    EXPECT_EQ(ZDataRepository::RunControl(), nullptr);
    EXPECT_EQ(ZDataParameterManager::Instance(), nullptr);
    // The recording is cleared and flushed before the source is destroyed. Each 1 says that the
    // scope or the run parameters still existed at that moment; had they been destroyed before the
    // sources, the line would end in 0.
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("defer Position"), QStringLiteral("clear recording Position"),
                           QStringLiteral("flush Position"), QStringLiteral("selections 1"),
                           QStringLiteral("run parameters 1"), QStringLiteral("destroyed Position")}));
    // The selection manager went with the repository: a new one is empty.
    EXPECT_FALSE(ZSelectionManager::Instance().HasScope(scope));
    ZSelectionManager::DeleteInstance();
}

// ---- the source list ----

TEST_F(RepositoryTest, AddAndFindByEuidAndName)
{
    EventRecorder events(repository);
    FakeDataSource* calc = Add(1007, QStringLiteral("Speed"));
    EXPECT_EQ(events.lines, QStringList{QStringLiteral("added Speed")});
    EXPECT_EQ(repository.FindDataSource(calc->GetEUID()), calc);
    EXPECT_EQ(repository.FindMeasurement(calc->GetEUID()), calc);
    // A type 1007 source is a measurement but not a sensor measurement, so this look-up gives null
    // although the EUID is known.
    EXPECT_EQ(repository.FindSensorMeasurement(calc->GetEUID()), nullptr);
    EXPECT_EQ(repository.FindSourceByName(QStringLiteral("Speed"), ZData::IRepository::LongName), calc);
    EXPECT_EQ(repository.FindDataSource(QUuid::createUuid()), nullptr);
    // Every built-in independent column learns of the new column.
    auto* time = static_cast<FakeDataSource*>(repository.GetMasterTimeMeasurement());
    EXPECT_TRUE(time->m_registered.contains(calc->GetEUID()));
}

TEST_F(RepositoryTest, DuplicateLiveEuidIsIgnoredButSoftDeletedTwinIsNot)
{
    FakeDataSource* first = Add(1007, QStringLiteral("First"));
    EventRecorder events(repository);
    // The repository takes ownership even of a source it turns away and destroys it at once, so
    // the pointer that Add returns here must not be used.
    Add(1007, QStringLiteral("Second"), first->GetEUID());
    EXPECT_TRUE(events.lines.isEmpty());
    EXPECT_EQ(UserSourceCount(), 1);
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("destroyed Second")));

    repository.DeleteSourceEntry(first->GetEUID(), true);
    // A soft-deleted source no longer blocks its EUID. Both now stay in the list under the same
    // EUID, and the live and deleted look-ups tell them apart.
    FakeDataSource* third = Add(1007, QStringLiteral("Third"), first->GetEUID());
    EXPECT_EQ(UserSourceCount(), 2);
    // The live twin behind the soft-deleted one is found.
    EXPECT_EQ(repository.FindLiveSource(first->GetEUID()), third);
    EXPECT_EQ(repository.FindDeletedSource(first->GetEUID()), first);
}

TEST_F(RepositoryTest, ASourceWhoseEuidChangedAfterAddingIsFoundByItsNewEuidOnly)
{
    FakeDataSource* source = Add(1007, QStringLiteral("Speed"));
    const QUuid added = source->GetEUID();
    const QUuid changed = QUuid::createUuid();
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    element.setAttribute(QStringLiteral("EUID"), changed.toString());
    element.setAttribute(QStringLiteral("LongName"), QStringLiteral("Speed"));
    // Loading changes the EUID of a source that is already in the list. An index that still held
    // the EUID from the time of adding would be stale now, so the look-ups have to go by the
    // present one.
    source->Load(element);
    ASSERT_EQ(source->GetEUID(), changed);
    EXPECT_EQ(repository.FindDataSource(changed), source);
    EXPECT_EQ(repository.FindDataSource(added), nullptr);

    // Gone from the list, it is found under neither EUID (a look-up that
    // still reached it would read a deleted source).
    repository.RemoveDataSource(source);
    // The source is destroyed here, so from now on the test uses only the two EUIDs it copied.
    repository.FlushPendingDeletions();
    EXPECT_EQ(repository.FindDataSource(added), nullptr);
    EXPECT_EQ(repository.FindDataSource(changed), nullptr);
    FakeDataSource* again = Add(1007, QStringLiteral("Again"), added);
    EXPECT_EQ(repository.FindDataSource(added), again);
}

TEST_F(RepositoryTest, SoftDeleteThenPurgeRaisesDeletedTwice)
{
    FakeDataSource* calc = Add(1007, QStringLiteral("Speed"));
    const QUuid euid = calc->GetEUID();
    EventRecorder events(repository);

    // True keeps the source in the list, marked as deleted: FindDataSource no longer returns it,
    // FindDeletedDataSource does, and the count stays 1.
    EXPECT_TRUE(repository.DeleteDataSource(euid, true));
    EXPECT_TRUE(calc->IsDeleted());
    EXPECT_EQ(UserSourceCount(), 1);
    EXPECT_EQ(repository.FindDataSource(euid), nullptr);
    EXPECT_EQ(repository.FindDeletedDataSource(euid), calc);
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("own deleted Speed kept")));

    // The same call with false purges the source that is already soft-deleted, so the deleted
    // event comes a second time. After that the EUID is unknown and PurgeDataSource answers false.
    EXPECT_TRUE(repository.DeleteDataSource(euid, false));
    EXPECT_EQ(repository.FindDeletedSource(euid), nullptr);
    EXPECT_EQ(events.lines,
              (QStringList{QStringLiteral("deleted Speed kept"), QStringLiteral("deleted Speed purged")}));
    EXPECT_EQ(UserSourceCount(), 0);
    EXPECT_FALSE(repository.PurgeDataSource(euid));
}

TEST_F(RepositoryTest, DependentCalculationIsDeletedAndUndeletedWithItsSource)
{
    FakeDataSource* base = Add(1007, QStringLiteral("Velocity"));
    FakeDataSource* dependant = Add(1007, QStringLiteral("Acceleration"));
    base->m_dependants = {dependant->GetEUID()};
    EventRecorder events(repository);

    EXPECT_TRUE(repository.DeleteDataSource(base->GetEUID(), true));
    EXPECT_TRUE(dependant->IsDeleted());
    EXPECT_EQ(events.lines, (QStringList{QStringLiteral("deleted Velocity kept"),
                                         QStringLiteral("deleted Acceleration kept")}));

    events.lines.clear();
    EXPECT_TRUE(repository.UndeleteDataSource(base->GetEUID()));
    EXPECT_FALSE(base->IsDeleted());
    EXPECT_FALSE(dependant->IsDeleted());
    EXPECT_EQ(events.lines,
              (QStringList{QStringLiteral("undeleted Velocity"), QStringLiteral("undeleted Acceleration")}));
    EXPECT_FALSE(repository.UndeleteDataSource(base->GetEUID()));
}

TEST_F(RepositoryTest, OnlyDeletableKindsAreDeleted)
{
    struct Case
    {
        int32_t type;
        bool userDefined;
        bool deleted;
    };
    // Types 1000, 1002, 1003 and 1006 are refused even when marked as user defined. For type 100
    // the flag decides: the row with false is refused, the row with true is deleted.
    const Case cases[] = {{1000, true, false}, {1002, true, false}, {1003, true, false}, {1006, true, false},
                          {100, false, false}, {100, true, true},   {1001, true, true},  {200, true, true}};
    for (const Case& c : cases) {
        FakeDataSource* source = Add(c.type, QStringLiteral("S"));
        source->m_userDefined = c.userDefined;
        EXPECT_EQ(repository.DeleteDataSource(source->GetEUID(), true), c.deleted) << c.type;
        EXPECT_EQ(source->IsDeleted(), c.deleted) << c.type;
    }
}

TEST_F(RepositoryTest, DeletingDuringCollectionStopsTheColumnByCollectionKind)
{
    struct Case
    {
        int kind;
        const char* line;
    };
    const Case cases[] = {{1, "end recording C"}, {2, "end recording C"}, {4, "end preview C"}};
    for (const Case& c : cases) {
        ZData::ZDataCollectionState state;
        state.samplingMode = 1;
        state.collectionKind = c.kind;
        repository.SetCollectionState(state);
        FakeDataSource* calc = Add(1007, QStringLiteral("C"));
        // Cleared for each case, since kinds 1 and 2 expect the same line and a leftover from the
        // first would satisfy the second.
        kinds.log.clear();
        repository.DeleteDataSource(calc->GetEUID(), true);
        EXPECT_TRUE(kinds.log.contains(QString::fromLatin1(c.line))) << c.kind;
    }
}

TEST_F(RepositoryTest, CountDataSourcesSkipsDeletedAndHidden)
{
    // Of the three 1007 sources B is hidden and C is soft-deleted, which leaves A: the count is 1.
    Add(1007, QStringLiteral("A"));
    Add(1007, QStringLiteral("B"))->m_visible = false;
    FakeDataSource* deleted = Add(1007, QStringLiteral("C"));
    repository.DeleteDataSource(deleted->GetEUID(), true);
    Add(1001, QStringLiteral("D"));
    EXPECT_EQ(repository.CountDataSources(1007), 1);
    EXPECT_EQ(repository.CountDataSources(1001), 1);
}

TEST_F(RepositoryTest, RemovedSourceIsDeletedLaterFromTheTimer)
{
    FakeDataSource* calc = Add(1007, QStringLiteral("Gone"));
    repository.RemoveDataSource(calc);
    EXPECT_EQ(UserSourceCount(), 0);
    EXPECT_FALSE(kinds.log.contains(QStringLiteral("destroyed Gone")));
    // The deletion is left to the timer: no flush is called, and the wait gives it time to run.
    // Until then the source is off the list but still alive.
    EXPECT_TRUE(WaitUntil([this] { return repository.GetPendingDeletionCount() == 0; }));
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("destroyed Gone")));
}

TEST_F(RepositoryTest, CreatedCalculationBelongsToTheCallerUntilAdded)
{
    EventRecorder events(repository);
    // The unique_ptr is the only owner until AddDataSource takes it; creating alone neither lists
    // the source nor raises an event.
    std::unique_ptr<ZData::IDataSource> calc = repository.CreateCalculation(QStringLiteral("Model"));
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(UserSourceCount(), 0);
    EXPECT_TRUE(events.lines.isEmpty());
    repository.AddDataSource(std::move(calc));
    EXPECT_EQ(events.lines, QStringList{QStringLiteral("added Model")});
}

TEST_F(RepositoryTest, ClockTimersAreNumberedInTurn)
{
    ZDataToken first = repository.CreateClockTimer(false, false);
    ZDataToken second = repository.CreateClockTimer(false, false);
    const QString firstName = repository.FindDataSource(first.GetEUID())->GetLongName();
    const QString secondName = repository.FindDataSource(second.GetEUID())->GetLongName();
    ASSERT_TRUE(firstName.startsWith(QStringLiteral("!UserClockTime ")));
    // Cuts the 15 characters of the prefix and the closing exclamation mark: "!UserClockTime 4!"
    // leaves 4, and the second name must then carry 5. Comparing with the first number keeps the
    // test independent of timers numbered earlier.
    const int n = firstName.mid(15).chopped(1).toInt();
    EXPECT_EQ(secondName, QStringLiteral("!UserClockTime %1!").arg(n + 1));
}

TEST_F(RepositoryTest, CreatedSourcesGetTheirNameAndSettingsAndAreAdded)
{
    const QUuid given = QUuid::createUuid();
    struct Case
    {
        std::function<ZDataToken()> create;
        int32_t type;
        QVariantList settings;
    };
    // Each row calls one creation method and gives the type and the settings the source must end
    // up with. The settings need not follow the argument order: the video row calls with 2, 9,
    // true, 10, 11 and expects the 9 last. Lists are laid out flat, so 4 and {7, 8} become 4, 7,
    // 8.
    const Case cases[] = {
        {[&] { return repository.CreateUserEnteredData(QStringLiteral("N"), 3, 5, true); },
         1001,
         {3, 5, true, 1}},
        {[&] { return repository.CreateUserEnteredDataWithId(QStringLiteral("N"), 3, false, given); },
         1001,
         {3, 2, false}},
        {[&] {
             return repository.CreateConfigurableMeasurement(QStringLiteral("N"), {1, 2}, true);
         },
         1011,
         {1, 2, true}},
        {[&] {
             return repository.CreateSnapshotMeasurement(4, QStringLiteral("N"), {7, 8}, false);
         },
         1010,
         {4, 7, 8, false}},
        {[&] { return repository.CreateVideoAnalysisMeasurement(2, QStringLiteral("N"), 9, true, 10, 11); },
         1009,
         {2, true, 10, 11, 9}},
    };
    for (const Case& c : cases) {
        const ZDataToken token = c.create();
        auto* source = static_cast<FakeDataSource*>(repository.FindDataSource(token.GetEUID()));
        ASSERT_NE(source, nullptr) << c.type;
        EXPECT_EQ(source->GetDataSourceType(), c.type);
        EXPECT_EQ(source->GetLongName(), QStringLiteral("N"));
        EXPECT_EQ(source->m_settings, c.settings) << c.type;
    }
    // Only the second row passes this EUID, so finding it shows that the caller's id was used.
    EXPECT_NE(repository.FindDataSource(given), nullptr);

    const ZDataToken constant = repository.CreateExperimentalConstantWithUnit(
        QStringLiteral("k"), ZDataValue(2.0), true, QStringLiteral("N/m"));
    auto* k = static_cast<FakeDataSource*>(repository.FindDataSource(constant.GetEUID()));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->m_unitName, QStringLiteral("N/m"));
    EXPECT_EQ(k->m_shortName, QStringLiteral("k"));
    EXPECT_DOUBLE_EQ(k->m_value.GetRawValue(), 2.0);
}

TEST_F(RepositoryTest, VirtualSensorFollowsItsRealMeasurement)
{
    FakeDataSource* real = Add(1000, QStringLiteral("Position"));
    const ZDataToken token = repository.CreateVirtualSensorMeasurement(real, QStringLiteral("Copy"));
    auto* copy = static_cast<FakeDataSource*>(repository.FindSensorMeasurement(token.GetEUID()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetRealMeasurementEUID(), real->GetEUID());
    EXPECT_EQ(copy->m_attachedTo, static_cast<ZData::ISensorMeasurement*>(real));
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("relationship 0 2 ") + token.GetEUID().toString()));
    // Null and a source that is no sensor measurement, like the calculation below, both give the
    // default token.
    EXPECT_EQ(repository.CreateVirtualSensorMeasurement(nullptr, QStringLiteral("None")),
              ZDataToken::DefaultToken());
    FakeDataSource* calc = Add(1007, QStringLiteral("Calc"));
    EXPECT_EQ(repository.CreateVirtualSensorMeasurement(calc, QStringLiteral("None")),
              ZDataToken::DefaultToken());
}

TEST_F(RepositoryTest, CreatingAKindWithoutCreatorGivesTheDefaultToken)
{
    ZDataSourceFactory::Unregister(1003);
    EXPECT_EQ(repository.CreateClockTimer(false, false), ZDataToken::DefaultToken());
    EXPECT_EQ(UserSourceCount(), 0);
}

TEST_F(RepositoryTest, PredefinedConstantsAreCreatedOnceAfterReset)
{
    repository.AddConstantDefinition(7, QStringLiteral("g"), QStringLiteral("g"), ZDataValue(9.81), 0x300, 5);
    repository.AddConstantDefinitionByUnitName(8, QStringLiteral("c"), QStringLiteral("c"), ZDataValue(343.0),
                                               QStringLiteral("m/s"));
    Add(1007, QStringLiteral("Old"));
    // The definitions outlast the reset and are turned into sources by it: Old goes, g and c come,
    // which makes the count 2.
    repository.ResetForNewExperiment();
    EXPECT_EQ(UserSourceCount(), 2);
    EXPECT_EQ(repository.CountDataSources(100), 2);
    auto* g = static_cast<FakeDataSource*>(repository.FindSourceByName(QStringLiteral("g"), 2));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetDefinitionId(), 7);
    EXPECT_FALSE(g->IsUserDefined());
    EXPECT_DOUBLE_EQ(g->m_value.GetRawValue(), 9.81);
    EXPECT_EQ(g->GetDefaultUnit(), 0x300);
    // Predefined constants cannot be deleted by the user.
    EXPECT_FALSE(repository.DeleteDataSource(g->GetEUID(), false));
}

TEST_F(RepositoryTest, ResetKeepsLongLivedSubscribers)
{
    EventRecorder events(repository);
    repository.ResetForNewExperiment();
    // The handler attached before the reset must still be called for this source. The check uses
    // contains, so that lines from the reset itself would not matter.
    Add(1007, QStringLiteral("After"));
    EXPECT_TRUE(events.lines.contains(QStringLiteral("added After")));
}

// ---- sample capacity and stores ----

TEST_F(RepositoryTest, InitialSampleCapacityByPeriodAndMode)
{
    struct Case
    {
        double period;
        bool burst;
        uint32_t expected;
    };
    // Capacity times period gives the time covered, in the unit of the period: 120 at 0.02 (6000
    // samples) and at 1.0 (120 samples), 60 at 0.004, 30 at 0.0005 and 0.001, 10 at 1e-5. The
    // burst row at 0.02 covers 30 instead (1500 samples). A period that is zero, negative or NaN
    // gives 0.
    const Case cases[] = {{0.02, false, 6000},     {0.004, false, 15000},  {0.0005, false, 60000},
                          {0.001, false, 30000},   {1e-5, false, 1000000}, {1.0, false, 120},
                          {0.02, true, 1500},      {0.0, false, 0},        {-0.5, false, 0},
                          {std::nan(""), false, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(repository.InitialSampleCapacity(c.period, c.burst), c.expected) << c.period;

    ZData::ZDataCollectionState manual;
    // In sampling mode 2 the period plays no part: 0.02 without burst and 0.0 with burst both give
    // 10.
    manual.samplingMode = 2;
    repository.SetCollectionState(manual);
    EXPECT_EQ(repository.InitialSampleCapacity(0.02, false), 10u);
    EXPECT_EQ(repository.InitialSampleCapacity(0.0, true), 10u);
}

// This repository is never started and gets no sources, which shows that building storage depends
// on neither.
class RepositoryStorageTest : public StagingFolderTest
{
protected:
    ZDataRepository repository;
};

TEST_F(RepositoryStorageTest, StorageFactoryBuildsTheKindAskedFor)
{
    // The first argument picks the kind: 1 gives a number store, -1 a string store, and 0 and 2
    // give null.
    std::unique_ptr<IDataStorage> numbers = repository.CreateDataCache(1, 5000, 1e-9, true, true);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->GetStorageType(), IDataStorage::DataCache);
    EXPECT_DOUBLE_EQ(numbers->GetEpsilon(), 1e-9);
    auto* base = static_cast<ZStorageCacheBase*>(numbers.get());
    EXPECT_TRUE(base->IsTemporary());
    EXPECT_TRUE(base->IsKeepTrailingEmpty());

    std::unique_ptr<IDataStorage> texts = repository.CreateDataCache(-1, 10, 0.5, false, false);
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->GetStorageType(), IDataStorage::StringCache);
    EXPECT_EQ(repository.CreateDataCache(0, 10, 0, false, false), nullptr);
    EXPECT_EQ(repository.CreateDataCache(2, 10, 0, false, false), nullptr);

    std::unique_ptr<IDataStorage> copy = repository.CreateStorageLike(*numbers);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetStorageType(), IDataStorage::DataCache);
    EXPECT_TRUE(static_cast<ZStorageCacheBase*>(copy.get())->IsTemporary());
    EXPECT_EQ(copy->GetCount(), 0u);

    // A range has its values by definition, so its copy is not empty: five steps from 0 to 10 have
    // six points, 0, 2, 4, 6, 8 and 10.
    std::unique_ptr<IDataStorage> range = repository.CreateModelRangeCacheBySteps(0, 10, 5);
    std::unique_ptr<IDataStorage> rangeCopy = repository.CreateStorageLike(*range);
    ASSERT_NE(rangeCopy, nullptr);
    EXPECT_EQ(rangeCopy->GetCount(), 6u);
    std::unique_ptr<IDataStorage> interval = repository.CreateIntervalCache(0.05);
    EXPECT_DOUBLE_EQ(repository.CreateStorageLike(*interval)->GetSpacing(), 0.05);
    EXPECT_EQ(repository.CreateStorageLike(*repository.CreateIndexCache())->GetStorageType(),
              IDataStorage::IndexCache);
}

// ---- bundles ----

TEST_F(RepositoryTest, BundlesAreRegisteredRetiredAndDeletedLater)
{
    // Only the 2D kind is given a creator here, which is why the FFT call below gives null.
    ScopedFakeBundleKind twoD(ZDataBundleFactory::Bundle2D);
    ZData::IDataBundle* bundle = repository.CreateDataBundle2D(nullptr);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(repository.FindDataBundle(bundle->GetEUID()), bundle);
    EXPECT_EQ(repository.CreateDataBundleFFT(nullptr), nullptr);

    FakeDataSource* oldSource = Add(1007, QStringLiteral("Old"));
    FakeDataSource* newSource = Add(1007, QStringLiteral("New"));
    EventRecorder events(repository);
    repository.ReplaceDataSource(oldSource->GetEUID(), newSource->GetEUID(), true);
    EXPECT_TRUE(twoD.log.contains(QStringLiteral("replace ") + oldSource->GetEUID().toString() +
                                  QStringLiteral(" ") + newSource->GetEUID().toString()));
    EXPECT_EQ(events.lines, QStringList{QStringLiteral("replaced ") + oldSource->GetEUID().toString()});
    EXPECT_EQ(newSource->m_predecessor, oldSource->GetEUID());
    EXPECT_EQ(oldSource->m_successor, newSource->GetEUID());
    // The new EUID belongs to no source, so nothing is replaced and the number of events stays at
    // 1.
    repository.ReplaceDataSource(oldSource->GetEUID(), QUuid::createUuid(), true);
    EXPECT_EQ(events.lines.size(), 1);

    // Copied first because deletion goes in two steps: DeleteDataBundle retires the bundle and
    // takes it off the list, and the flush below destroys it. The bundle pointer must not be used
    // after that.
    const QUuid euid = bundle->GetEUID();
    repository.DeleteDataBundle(bundle);
    EXPECT_EQ(repository.FindDataBundle(euid), nullptr);
    EXPECT_EQ(twoD.log.filter(QStringLiteral("bundle")), QStringList{QStringLiteral("bundle retired")});
    repository.DeleteDataBundle(nullptr);
    repository.FlushPendingDeletions();
    EXPECT_TRUE(twoD.log.contains(QStringLiteral("bundle destroyed")));
}

TEST_F(RepositoryTest, BundlesGetTheirOwnIndependentColumns)
{
    ScopedFakeBundleKind twoD(ZDataBundleFactory::Bundle2D);
    ZData::IDataBundle* bundle = repository.CreateDataBundle2D(nullptr);
    EventRecorder events(repository);

    // Kind 1 gives a time column of type 1002 that belongs to the bundle and holds the EUID of the
    // master time in its settings.
    auto* time = dynamic_cast<FakeDataSource*>(repository.CreateIndependentMeasurement(1, bundle));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetDataSourceType(), 1002);
    EXPECT_EQ(time->m_settings.value(0).toBool(), false);
    EXPECT_EQ(time->m_ownerBundle, static_cast<void*>(bundle));
    EXPECT_EQ(time->m_settings.value(3).toUuid(), repository.GetMasterTimeMeasurement()->GetEUID());
    // Kind 3 does not get the bundle as its owner, unlike kind 1; kind 5 below gives null.
    auto* index = dynamic_cast<FakeDataSource*>(repository.CreateIndependentMeasurement(3, bundle));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->m_ownerBundle, nullptr);
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("reset independent")));
    EXPECT_EQ(repository.CreateIndependentMeasurement(5, bundle), nullptr);
    // Both columns are in the list, yet neither raised an added event.
    EXPECT_TRUE(events.lines.isEmpty());
    EXPECT_EQ(UserSourceCount(), 2);

    repository.RemoveDataSource(time);
    EXPECT_EQ(UserSourceCount(), 1);
    repository.FlushPendingDeletions();
    EXPECT_EQ(repository.GetPendingDeletionCount(), 0);
}

TEST_F(RepositoryTest, ResetStartsTheDataSymbolsOver)
{
    // From a known place in the sequence, whatever earlier tests drew.
    ResetDefaultDataSymbols();
    // The first symbol is thrown away and the second kept, so that the sequence has visibly moved
    // on before the repository starts it over.
    ZDataSymbol::NextDefaultSymbol();
    const ZDataSymbol second = ZDataSymbol::NextDefaultSymbol();
    repository.ResetForNewExperiment();
    const ZDataSymbol first = ZDataSymbol::NextDefaultSymbol();
    EXPECT_EQ(first.GetShape(), 0);
    EXPECT_EQ(first.GetPaletteIndex(), 0);
    EXPECT_NE(second.GetPaletteIndex(), first.GetPaletteIndex());
}

TEST_F(RepositoryTest, ShutdownDetachesBundlesAndRemovesEverySource)
{
    ScopedFakeBundleKind oneD(ZDataBundleFactory::Bundle1D);
    auto* bundle = static_cast<FakeDataBundle*>(repository.CreateDataBundle1D(nullptr));
    // The bundle outlives Shutdown, which detaches it but leaves the object to be read here. The
    // sources, the built-in ones too, are all off the list.
    repository.Shutdown();
    EXPECT_TRUE(bundle->m_detached);
    EXPECT_EQ(repository.GetSourceCount(), 0);
}

// ---- data timer and uses ----

TEST_F(RepositoryTest, DataTimerStopsOnceEveryTakingColumnReachedTheStop)
{
    FakeDataSource* first = Add(1000, QStringLiteral("A"));
    FakeDataSource* second = Add(1007, QStringLiteral("B"));
    // Not marked as taking part, so this column must not hold back the stop although it is never
    // marked as having reached it.
    Add(1007, QStringLiteral("Idle"));
    first->m_takingPart = second->m_takingPart = true;
    first->m_reachedStop = true;
    repository.NotifyColumnReachedStop();
    EXPECT_FALSE(kinds.log.contains(QStringLiteral("stop reached 1")));
    second->m_reachedStop = true;
    repository.NotifyColumnReachedStop();
    EXPECT_TRUE(kinds.log.contains(QStringLiteral("stop reached 1")));
}

TEST_F(RepositoryTest, TimeSyncsGoToTheDataTimer)
{
    int place = 0;
    auto* sync = reinterpret_cast<ZData::IDataTimeSyncAndControl*>(&place);
    repository.AddTimeSync(sync);
    // Adding or removing null must not reach the timer: the log below holds just the two lines for
    // sync.
    repository.AddTimeSync(nullptr);
    repository.RemoveTimeSync(sync);
    repository.RemoveTimeSync(nullptr);
    const QString address = QString::number(quintptr(sync));
    EXPECT_EQ(kinds.log.filter(QStringLiteral("time sync")),
              (QStringList{QStringLiteral("add time sync ") + address,
                           QStringLiteral("remove time sync ") + address}));
}

TEST_F(RepositoryTest, UseCountsFollowTokensAndTheKeepFlag)
{
    FakeDataSource* sensor = Add(1000, QStringLiteral("Position"));
    repository.AddSourceUse(sensor->GetDataToken());
    EXPECT_EQ(sensor->GetReferenceCount(), 1);
    repository.ReleaseSourceUse(sensor->GetDataToken());
    // One release too many: the count goes from 1 to 0 and stays there instead of turning
    // negative.
    repository.ReleaseSourceUse(sensor->GetDataToken());
    EXPECT_EQ(sensor->GetReferenceCount(), 0);
    repository.SetKeepSensorMeasurementsInUse(true);
    // Setting the flag twice adds one use, not two, so that clearing it once brings the count back
    // to 0.
    repository.SetKeepSensorMeasurementsInUse(true);
    EXPECT_EQ(sensor->GetReferenceCount(), 1);
    repository.SetKeepSensorMeasurementsInUse(false);
    EXPECT_EQ(sensor->GetReferenceCount(), 0);
}

// ---- refreshing ----

namespace {

class RecordingItem : public ZData::IRefreshItem
{
public:
    RecordingItem(QStringList& log, const QString& name) : m_log(log), m_name(name) {}
    void Refresh() override { m_log.append(m_name); }

private:
    QStringList& m_log;
    QString m_name;
};

class ItemList : public ZData::IRefreshItemList
{
public:
    int GetItemCount() const override { return int(items.size()); }
    ZData::IRefreshItem* GetItem(int index) const override
    {
        // The lower bound is tested first because the cast to size_t would turn a negative index
        // into a huge one.
        return index >= 0 && index < GetItemCount() ? items[size_t(index)] : nullptr;
    }
    std::vector<ZData::IRefreshItem*> items;
};

} // namespace

TEST_F(RepositoryTest, RefreshItemsRefreshesEachItemInIndexOrderAndAnswersFalse)
{
    QStringList log;
    RecordingItem first(log, QStringLiteral("first")), second(log, QStringLiteral("second"));
    ItemList list;
    // The null entry is skipped and the repeated entry is refreshed twice, so the log reads first,
    // second, first. The answer is false for a filled list as well as for an empty one.
    list.items = {&first, nullptr, &second, &first};
    EXPECT_FALSE(repository.RefreshItems(7, list));
    EXPECT_EQ(log, QStringList({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("first")}));

    ItemList none;
    EXPECT_FALSE(repository.RefreshItems(0, none));
}
