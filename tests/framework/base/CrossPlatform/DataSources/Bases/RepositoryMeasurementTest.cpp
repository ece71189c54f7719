/*
 * Runs test measurements through the process-wide ZDataRepository and checks what it finds,
 * announces, keeps for undo and saves. The fixture creates the repository before a test body and
 * destroys it afterwards, inside the lifetime of the staging folder that holds the sample files. A
 * test adds measurements through the repository, which owns them, and works on with raw pointers.
 * Lookups by id or name then show whether a source is present, parked or gone, and
 * RepositoryEvents records the announcements in order.
 */
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceEventArgs.h"
#include "framework/base/CrossPlatform/DataSources/TestKinds.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

#include <QDomDocument>

using namespace datasettest;

namespace {

// The repository's own source events as lines: "added|deleted|undeleted <name>[ kept]".
class RepositoryEvents : public ZEventHandlerHost
{
public:
    // Records only what is raised after construction, so a test that expects an "added" line has
    // to build the log before it adds the source.
    explicit RepositoryEvents(ZDataRepository& repository)
    {
        repository.DataSourceAdded.AddHandler(MakeDelegate(this, &RepositoryEvents::OnAdded));
        repository.DataSourceDeleted.AddHandler(MakeDelegate(this, &RepositoryEvents::OnDeleted));
        repository.DataSourceUndeleted.AddHandler(MakeDelegate(this, &RepositoryEvents::OnUndeleted));
    }

    QStringList lines;

private:
    void OnAdded(ZData::IRepository&, ZData::ZDataSourceEventArgs& args)
    {
        lines << QStringLiteral("added ") + args.GetSource().GetLongName();
    }
    void OnDeleted(ZData::IRepository&, ZData::ZDataSourceDeletedEventArgs& args)
    {
        lines << QStringLiteral("deleted ") + args.GetSource().GetLongName() +
                     (args.GetCanUndelete() ? QStringLiteral(" kept") : QString());
    }
    void OnUndeleted(ZData::IRepository&, ZData::ZDataSourceUndeletedEventArgs& args)
    {
        lines << QStringLiteral("undeleted ") + args.GetSource().GetLongName();
    }
};

} // namespace

// The process's repository with measurements of the real bases as its
// calculated columns, and their data sets in a staging folder.
class RepositoryMeasurementTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        // The staging folder comes first and goes last, so the repository and the data sets it
        // owns live only while their folder is set up.
        StagingFolderTest::SetUp();
        ZDataRepository::CreateInstance();
    }
    void TearDown() override
    {
        ZDataRepository::DestroyInstance();
        StagingFolderTest::TearDown();
    }

    // Looks the instance up on each call instead of caching it, so it also follows a test that
    // destroys the repository and creates another. Calling it between the two would dereference no
    // valid instance.
    static ZDataRepository& Repository() { return *ZDataRepository::Instance(); }

    TestMeasurementKind* Add(const QString& name)
    {
        std::unique_ptr<ZData::IDataSource> created = Repository().CreateCalculation(name);
        // The raw pointer is taken before ownership moves into the repository below. It stays
        // usable only as long as the repository keeps the source, so it must not be touched after
        // a deletion without undo.
        auto* measurement = dynamic_cast<TestMeasurementKind*>(created.get());
        EXPECT_NE(measurement, nullptr);
        Repository().AddDataSource(std::move(created));
        return measurement;
    }
    // A run's data set of the measurement, under the run's id.
    static void AddRun(TestMeasurementKind& measurement, const QUuid& runId, int run, int samples)
    {
        // The data set goes into group 1 and holds as many samples as asked for. Measurements
        // given the same run id are later deleted and restored together through that one id.
        auto dataSet =
            std::make_unique<ZDataSet>(runId, uint32_t(run), 1, false, ZDataSet::TimeVariable,
                                       Numbers(Times(0, samples)), Numbers(Values(0, samples)), &measurement);
        EXPECT_TRUE(measurement.AddDataSet(std::move(dataSet)));
    }

    // As a fixture member it exists before SetUp and until after TearDown. Its created list
    // collects the measurements made, including those a repository makes while loading.
    ScopedTestMeasurementKinds kinds;
};

TEST_F(RepositoryMeasurementTest, AMeasurementIsAddedDeletedUndeletedAndPurged)
{
    RepositoryEvents events(Repository());
    TestMeasurementKind* speed = Add(QStringLiteral("Speed"));
    ASSERT_NE(speed, nullptr);
    // Copied while the measurement is alive, because the lookups after the final deletion still
    // need the id when the object is gone.
    const QUuid euid = speed->GetEUID();
    EXPECT_EQ(Repository().FindMeasurement(euid), speed);
    EXPECT_EQ(Repository().FindSourceByName(QStringLiteral("Speed"), ZData::IRepository::LongName), speed);
    SourceEventLog own(*speed);

    // With undo possible the same object moves from the live sources to the deleted ones:
    // FindDataSource stops returning it and FindDeletedDataSource starts to.
    EXPECT_TRUE(Repository().DeleteDataSource(euid, true));
    EXPECT_TRUE(speed->IsDeleted());
    EXPECT_EQ(Repository().FindDataSource(euid), nullptr);
    EXPECT_EQ(Repository().FindDeletedDataSource(euid), speed);
    EXPECT_TRUE(Repository().UndeleteDataSource(euid));
    EXPECT_FALSE(speed->IsDeleted());
    EXPECT_EQ(Repository().FindDataSource(euid), speed);

    // Without undo neither lookup finds the source, and speed is a dangling pointer from here on;
    // only the copied id is used.
    EXPECT_TRUE(Repository().DeleteDataSource(euid, false));
    EXPECT_EQ(Repository().FindDataSource(euid), nullptr);
    EXPECT_EQ(Repository().FindDeletedDataSource(euid), nullptr);
    EXPECT_EQ(events.lines,
              (QStringList{"added Speed", "deleted Speed kept", "undeleted Speed", "deleted Speed"}));
    // The source's own event: kept by the repository, then destroyed with it.
    EXPECT_EQ(own.lines, (QStringList{"deleted 1", "deleted 0"}));
}

TEST_F(RepositoryMeasurementTest, DependantsFollowTheirSourceThroughItsRelationships)
{
    TestMeasurementKind* velocity = Add(QStringLiteral("Velocity"));
    TestMeasurementKind* acceleration = Add(QStringLiteral("Acceleration"));
    // Acceleration is made a dependant of Velocity, so the calls below name Velocity alone and
    // Acceleration has to follow.
    velocity->AddRelationship(ZData::IDataSource::DependantRelationship, 1007, acceleration->GetEUID());

    EXPECT_TRUE(Repository().DeleteDataSource(velocity->GetEUID(), true));
    EXPECT_TRUE(acceleration->IsDeleted());
    // The relationship of a source deleted with undo possible is suspended, not saved.
    EXPECT_TRUE(
        velocity->GetRelationshipIDsByType(ZData::IDataSource::DependantRelationship, false).isEmpty());
    EXPECT_TRUE(Repository().UndeleteDataSource(velocity->GetEUID()));
    EXPECT_FALSE(acceleration->IsDeleted());
    EXPECT_EQ(velocity->GetRelationshipIDsByType(ZData::IDataSource::DependantRelationship, false),
              QList<QUuid>{acceleration->GetEUID()});
}

TEST_F(RepositoryMeasurementTest, ADeletedRunParksItsDataSetsUntilUndoneOrDeletedForGood)
{
    TestMeasurementKind* speed = Add(QStringLiteral("Speed"));
    TestMeasurementKind* force = Add(QStringLiteral("Force"));
    const QUuid runId = QUuid::createUuid();
    // Both measurements get a data set under one run id, with 4 and 2 samples, so a single
    // repository call by run has to reach both.
    AddRun(*speed, runId, 1, 4);
    AddRun(*force, runId, 1, 2);
    ZDataSet* speedRun = speed->GetDataSet(runId);

    // The deleted data set is parked as the same object, not copied, and the measurement is no
    // longer deferring its events when the call returns.
    Repository().DeleteRunByIdKeep(runId, true, 0);
    EXPECT_EQ(speed->GetDataSet(runId), nullptr);
    EXPECT_EQ(speed->GetDeletedDataSet(runId), speedRun);
    EXPECT_FALSE(speed->AreDataSetEventsDeferred());
    EXPECT_EQ(speed->GetDeletedDataSetIDs(), QList<QUuid>{runId});

    Repository().UndeleteRun(runId);
    EXPECT_EQ(speed->GetDataSet(runId), speedRun);
    EXPECT_EQ(speedRun->GetDataCount(), 4u);
    EXPECT_NE(force->GetDataSet(runId), nullptr);

    // This time nothing is parked, so the run cannot be brought back. The count with 13 covers the
    // reserved data set as well as ordinary ones, so 0 means that Force is empty.
    Repository().DeleteRunById(runId, 0);
    EXPECT_EQ(speed->GetDataSet(runId), nullptr);
    EXPECT_EQ(speed->GetDeletedDataSet(runId), nullptr);
    EXPECT_EQ(force->CountDataSets(13), 0);
}

TEST_F(RepositoryMeasurementTest, SavedMeasurementsLoadWithTheirDataSetsIntoAFreshRepository)
{
    TestMeasurementKind* speed = Add(QStringLiteral("Speed"));
    speed->SetSymbolName(QStringLiteral("v"));
    speed->SetGenericTypeAndUnit(5, 1280, true, false, 0);
    const QUuid euid = speed->GetEUID();
    const QUuid runId = QUuid::createUuid();
    AddRun(*speed, runId, 2, 3);
    TestMeasurementKind* gone = Add(QStringLiteral("Gone"));
    // A source that is only parked for undo must not reach the document, which the last check of
    // the test confirms.
    Repository().DeleteDataSource(gone->GetEUID(), true);

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataRepository"));
    document.appendChild(element);
    Repository().Save(element);
    // The files are packed while the repository still exists, because they go when its data sets
    // are destroyed. They are unpacked before the load, which needs them for the samples.
    const QMap<QString, QByteArray> files = PackDataFiles();
    ZDataRepository::DestroyInstance();
    UnpackDataFiles(files);

    ZDataRepository::CreateInstance();
    // The list still points at the measurements of the destroyed repository. Once it is cleared, a
    // size of 1 after the load proves that Speed alone was created again.
    kinds.created.clear();
    Repository().Load(element);
    ASSERT_EQ(kinds.created.size(), 1);
    TestMeasurementKind* loaded = kinds.created.front();
    EXPECT_EQ(Repository().FindMeasurement(euid), loaded);
    EXPECT_EQ(loaded->GetLongName(), QStringLiteral("Speed"));
    EXPECT_EQ(loaded->GetSymbolName(), QStringLiteral("v"));
    EXPECT_EQ(loaded->GetBaseUnit(), 1280);
    ZDataSet* run = loaded->GetDataSet(runId);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetDataGroupNumber(), 2u);
    std::vector<double> values;
    // Reading the samples back one by one shows that the stored data came along and not just the
    // description: 3 samples, equal to those AddRun put in.
    for (uint32_t i = 0; i < run->GetDataCount(); ++i) {
        ZDataValue value;
        ASSERT_EQ(run->GetDataAtIndex(i, value), DataError::NoError);
        values.push_back(value.GetRawValue());
    }
    EXPECT_EQ(values, Values(0, 3));
    EXPECT_EQ(Repository().FindSourceByName(QStringLiteral("Gone"), ZData::IRepository::LongName), nullptr);
}
