#include "DataSetFixture.h"

#include "DataStore/DataSet/ZDataSetAnnouncer.h"
#include "DataStore/DataSet/ZDataSetOwnerLink.h"
#include "fakes/FakeDataSetContainer.h"

#include <memory>

using namespace datasettest;

namespace {

// Deletes the data set from inside its own DataSetChanged, as a purged
// column's owner does, and counts what reached it.
class DeletingSubscriber : public ZEventHandlerHost
{
public:
    explicit DeletingSubscriber(std::unique_ptr<ZDataSet> dataSet) : m_dataSet(std::move(dataSet))
    {
        m_dataSet->DataSetChanged.AddHandler(MakeDelegate(this, &DeletingSubscriber::OnChanged));
        m_dataSet->DataChanged.AddHandler(MakeDelegate(this, &DeletingSubscriber::OnReadChanged));
    }
    ZDataSet& GetDataSet() { return *m_dataSet; }
    void OnChanged(ZDataSet&, ZData::ZDataChangedEventArgs&)
    {
        ++changes;
        m_dataSet.reset();
    }
    void OnReadChanged(ZData::IDataRead&, ZData::ZDataChangedEventArgs&) { ++readChanges; }

    int changes = 0;
    int readChanges = 0;

private:
    std::unique_ptr<ZDataSet> m_dataSet;
};

class DataSetAnnouncerTest : public StagingFolderTest
{
protected:
    static ZDataSetEditor::Change Appended(uint32_t first, uint32_t last)
    {
        ZDataSetEditor::Change change;
        change.first = first;
        change.last = last;
        change.kind = Kind::Appended;
        return change;
    }

    FakeDataSetContainer m_owner;
};

// A failed change is answered with its error and announces nothing; only
// when asked is it the owner's storage failure.
TEST_F(DataSetAnnouncerTest, FailedChangeIsReportedWhenAskedAndNeverAnnounced)
{
    auto dataSet = MakeTimeColumn({3});
    ChangeLog log(*dataSet);
    ZDataSetOwnerLink owner(&m_owner);
    ZDataSetAnnouncer announcer(*dataSet, owner);
    ZDataSetEditor::Change failed = Appended(0, 2);
    failed.error = DataError::FileSystemError;

    EXPECT_EQ(announcer.Publish(failed, false), DataError::FileSystemError);
    EXPECT_EQ(m_owner.storageFailures, 0);
    EXPECT_EQ(announcer.Publish(failed, true), DataError::FileSystemError);
    EXPECT_EQ(m_owner.storageFailures, 1);
    EXPECT_TRUE(log.changes.empty());
    EXPECT_EQ(log.readEvents, 0);
}

// A change goes out on both events with the owner's state when it carries
// it; a change of no kind goes out on neither.
TEST_F(DataSetAnnouncerTest, ChangeGoesOutOnBothEventsWithTheOwnersStateWhenItCarriesIt)
{
    auto dataSet = MakeTimeColumn({3});
    ChangeLog log(*dataSet);
    m_owner.containerFlag = true;
    ZDataSetOwnerLink owner(&m_owner);
    ZDataSetAnnouncer announcer(*dataSet, owner);
    EXPECT_TRUE(announcer.HasListeners());

    ZDataSetEditor::Change withState = Appended(1, 2);
    ASSERT_EQ(announcer.Publish(withState, false), DataError::NoError);
    ZDataSetEditor::Change withoutState = Appended(0, 0);
    withoutState.withOwnerState = false;
    ASSERT_EQ(announcer.Publish(withoutState, false), DataError::NoError);
    ASSERT_EQ(announcer.Publish(ZDataSetEditor::Change(), false), DataError::NoError);

    ASSERT_EQ(log.changes.size(), 2u);
    EXPECT_EQ(log.changes[0], (Change{1, 2, Kind::Appended}));
    EXPECT_TRUE(log.changes[0].ownerFlag);
    EXPECT_FALSE(log.changes[1].ownerFlag);
    EXPECT_EQ(log.readEvents, 2);
    EXPECT_EQ(log.raisedUnderLock, 0);
}

// The data set's own announcer: a subscriber that deletes it while its first
// event is raised ends the announcement there (the address checker would
// see the second event reach the freed data set).
TEST_F(DataSetAnnouncerTest, DataSetDeletedByASubscriberIsNotAnnouncedToAgain)
{
    DeletingSubscriber subscriber(MakeTimeColumn({3}));
    ASSERT_EQ(subscriber.GetDataSet().AppendData(ZDataValue(0.3), ZDataValue(103.0)), DataError::NoError);
    EXPECT_EQ(subscriber.changes, 1);
    EXPECT_EQ(subscriber.readChanges, 0);
}

} // namespace
