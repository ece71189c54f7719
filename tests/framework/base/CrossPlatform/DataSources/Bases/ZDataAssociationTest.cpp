/*
 * Checks how a ZDataAssociation listens to one source and its data sets and passes their events on
 * to its owner. The fixture's source starts with Run1, Run2 and Run3, and the tests change it or
 * raise its events directly. RecordingContainer turns the resulting calls into lines that are
 * compared in order. It can also destroy the association from inside a call, which shows that the
 * association does not need to outlive the call it makes. Handler counts on the source and its
 * data sets show that no subscription stays behind.
 */
#include "DataSources/Bases/ZDataAssociation.h"
#include "DataSources/Bases/ZDataAssociationContainer.h"
#include "framework/base/CrossPlatform/DataSources/TestKinds.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

#include <functional>
#include <memory>

using namespace datasettest;

namespace {

// An owner that records every call as "<call> <data set name or run>" and
// deletes the association in the call it is told to.
class RecordingContainer : public ZDataAssociationContainer
{
public:
    void OnSourceBaseUnitChanged(ZDataAssociation& a, ZData::IDataSource&,
                                 ZData::ZUnitChangedEventArgs&) override
    {
        Seen(a, QStringLiteral("base unit"));
    }
    void OnSourceUnitChanged(ZDataAssociation& a, ZData::IDataSource&, ZData::ZUnitChangedEventArgs&) override
    {
        Seen(a, QStringLiteral("unit"));
    }
    void OnAssociatedDataSetAdded(ZDataAssociation& a, ZData::IDataMeasurement&,
                                  ZData::ZDataSetAddedEventArgs& args) override
    {
        Seen(a, QStringLiteral("added %1").arg(args.GetDataGroupNumber()));
    }
    void OnAssociatedDataSetDeleted(ZDataAssociation& a, ZData::IDataMeasurement&,
                                    ZData::ZDataSetDeletedEventArgs& args) override
    {
        Seen(a, QStringLiteral("deleted ") + args.GetDataSet()->GetName());
    }
    void OnAssociatedDataSetUndeleted(ZDataAssociation& a, ZData::IDataMeasurement&,
                                      ZData::ZDataSetUndeletedEventArgs& args) override
    {
        Seen(a, QStringLiteral("undeleted ") + args.GetDataSet()->GetName());
    }
    void OnAssociatedDataSetReplaced(ZDataAssociation& a, ZData::IDataMeasurement&,
                                     ZData::ZDataSetAddedEventArgs& args) override
    {
        Seen(a, QStringLiteral("replaced %1").arg(args.GetDataGroupNumber()));
    }
    void OnSourceDataSetsTrackRunsChanged(ZDataAssociation& a, ZData::IDataMeasurement&,
                                          ZData::ZDataSetsTrackRunsChangedEventArgs&) override
    {
        Seen(a, QStringLiteral("tracks runs"));
    }
    void OnSourceDeleted(ZDataAssociation& a, ZData::IDataSource&,
                         ZData::ZDataSourceDeletedEventArgs&) override
    {
        Seen(a, QStringLiteral("source deleted"));
    }
    void OnSourceUndeleted(ZDataAssociation& a, ZData::IDataSource&,
                           ZData::ZDataSourceUndeletedEventArgs&) override
    {
        Seen(a, QStringLiteral("source undeleted"));
    }
    void OnAssociatedDataChanged(ZDataAssociation& a, ZDataSet& dataSet,
                                 ZData::ZDataChangedEventArgs&) override
    {
        Seen(a, QStringLiteral("changed ") + dataSet.GetName());
    }
    void OnAssociatedDataSetRefreshed(ZDataAssociation& a, ZDataSet& dataSet,
                                      ZData::ZDataChangedEventArgs&) override
    {
        Seen(a, QStringLiteral("refreshed ") + dataSet.GetName());
    }
    void OnAssociatedCollectionStarted(ZDataAssociation& a, ZDataSet& dataSet) override
    {
        Seen(a, QStringLiteral("started ") + dataSet.GetName());
    }
    void OnAssociatedCollectionEnded(ZDataAssociation& a, ZDataSet& dataSet) override
    {
        Seen(a, QStringLiteral("ended ") + dataSet.GetName());
    }

    QStringList lines;
    // The call (its line's first word) in which the association is deleted.
    QString deleteIn;
    // Points at the fixture's own smart pointer without owning it, so that resetting it here also
    // leaves the fixture's pointer null.
    std::unique_ptr<ZDataAssociation>* owned = nullptr;

private:
    void Seen(ZDataAssociation& association, const QString& line)
    {
        // The line is stored first, so the call is on record even when it ends the association.
        // After the reset the association reference is dangling and must not be used.
        lines << line;
        // The match is on the start of the line, which keeps "unit" apart from "base unit" and
        // "deleted" apart from "undeleted Run2" and "source deleted". An empty deleteIn needs its
        // own check, since any line starts with an empty string.
        if (owned && owned->get() == &association && line.startsWith(deleteIn) && !deleteIn.isEmpty())
            owned->reset();
    }
};

} // namespace

// The members are public because the triggers in the deletion table reach them through a plain
// DataAssociationTest reference, and C++ refuses a derived test class protected access by that
// route.
class DataAssociationTest : public StagingFolderTest
{
public:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        for (int run = 1; run <= 3; ++run)
            ids << Add(run, QStringLiteral("Run%1").arg(run));
        // Made after the three data sets are in place and left unattached, so each test chooses
        // its settings before or after AttachToSource.
        association = std::make_unique<ZDataAssociation>(&owner);
        owner.owned = &association;
    }
    void TearDown() override
    {
        // The association goes while its source and owner are still there to be unsubscribed from
        // and referred to.
        association.reset();
        StagingFolderTest::TearDown();
    }

    // A data set of the source in the model group (whose names are their own).
    QUuid Add(int run, const QString& name)
    {
        auto dataSet =
            std::make_unique<ZDataSet>(QUuid::createUuid(), uint32_t(run), 3, false, ZDataSet::TimeVariable,
                                       Numbers(Times(0, 2)), Numbers(Values(0, 2)), &source);
        dataSet->SetName(name);
        // The id is read before the move, which leaves dataSet empty.
        const QUuid id = dataSet->GetDataSetID();
        source.AddDataSet(std::move(dataSet));
        return id;
    }
    void Append(const QUuid& id)
    {
        ZDataSet* dataSet = source.GetDataSet(id);
        ASSERT_NE(dataSet, nullptr);
        // The time grows with the sample count: a data set of 2 samples gets 3.0, and the next
        // append gets 4.0.
        ASSERT_EQ(dataSet->AppendData(ZDataValue(1.0 + dataSet->GetDataCount()), ZDataValue(7.0)),
                  DataError::NoError);
    }
    // Keeps the lines containing "changed", so a test can ignore additions, deletions and
    // collection calls.
    QStringList Changes() const { return owner.lines.filter(QStringLiteral("changed")); }

    // Members are destroyed in reverse order, so the association declared last goes before the
    // owner and the source it refers to.
    TestMeasurementKind source;
    QList<QUuid> ids;
    RecordingContainer owner;
    std::unique_ptr<ZDataAssociation> association;
};

TEST_F(DataAssociationTest, TheNullIdFollowsEveryDataSetAndAnIdOnlyItsOwn)
{
    // No id has been set, so all three data sets are followed and GetDataSet has no single one to
    // return.
    association->AttachToSource(&source);
    for (const QUuid& id : ids)
        Append(id);
    EXPECT_EQ(Changes(), (QStringList{"changed Run1", "changed Run2", "changed Run3"}));
    EXPECT_EQ(association->GetDataSetIds(13), ids);
    EXPECT_EQ(association->GetDataSet(), nullptr);

    owner.lines.clear();
    // Choosing an id while attached moves the subscriptions at once: of the three appends that
    // follow, only the one to Run2 is heard.
    association->SetDataSetId(ids[1]);
    for (const QUuid& id : ids)
        Append(id);
    // Run1 starts collecting and is not stopped, yet the association is idle again as soon as Run2
    // ends. Idleness depends on the followed data set alone.
    source.GetDataSet(ids[0])->BeginDataCollection();
    source.GetDataSet(ids[1])->BeginDataCollection();
    EXPECT_FALSE(association->IsIdle());
    source.GetDataSet(ids[1])->EndDataCollection();
    EXPECT_TRUE(association->IsIdle());
    EXPECT_EQ(owner.lines, (QStringList{"changed Run2", "started Run2", "ended Run2"}));
    EXPECT_EQ(association->GetDataSet(), source.GetDataSet(ids[1]));
}

TEST_F(DataAssociationTest, ANewDataSetOfTheFollowedRunReplacesTheOneFollowed)
{
    association->SetFollowedRunNumber(3);
    association->AttachToSource(&source);
    // Run1 is followed by id although the followed run number is 3. The Run3 already in the source
    // does not replace it; only a newly added data set of run 3 does.
    association->SetDataSetId(ids[0]);
    // Run 4 is not the followed run, so its arrival brings no line, not even "added 4".
    Add(4, QStringLiteral("Run4"));
    const QUuid newer = Add(3, QStringLiteral("Run3b"));
    EXPECT_EQ(owner.lines, QStringList{"replaced 3"});
    EXPECT_EQ(association->GetDataSetId(), newer);

    owner.lines.clear();
    Append(ids[0]);
    Append(newer);
    // The data set followed before is left.
    EXPECT_EQ(Changes(), QStringList{"changed Run3b"});
}

TEST_F(DataAssociationTest, PreviewChangesPassOnlyWhenEveryChangeIsForwarded)
{
    association->AttachToSource(&source);
    ZDataSet* dataSet = source.GetDataSet(ids[0]);
    // The event is raised by hand, with no sample added. The same arguments are raised twice, so
    // the setting changed in between is the only difference.
    ZData::ZDataChangedEventArgs accepted(0, 1, ZData::DataChangeType::Attribute_Preview, true);
    dataSet->DataSetChanged.Raise(*dataSet, accepted);
    EXPECT_TRUE(Changes().isEmpty());
    association->SetForwardEveryChange(true);
    dataSet->DataSetChanged.Raise(*dataSet, accepted);
    EXPECT_EQ(Changes(), QStringList{"changed Run1"});
}

TEST_F(DataAssociationTest, EveryDeletionOfTheSourceReachesTheOwnerAndUndeletedSetsAreFollowedAgain)
{
    association->AttachToSource(&source);
    association->SetDataSetId(ids[0]);
    // Run3 is not followed, yet its deletion is reported. Its undeletion is not, so the list stays
    // as it was.
    source.DeleteDataSet(ids[2], true);
    EXPECT_EQ(owner.lines, QStringList{"deleted Run3"});
    source.UndeleteDataSet(ids[2]);
    EXPECT_EQ(owner.lines, QStringList{"deleted Run3"});

    // The followed data set goes and comes back. One line for the append to Run1 shows that it is
    // heard again and not subscribed to twice, while Run3 stays unheard.
    source.DeleteDataSet(ids[0], true);
    source.UndeleteDataSet(ids[0]);
    owner.lines.clear();
    Append(ids[0]);
    EXPECT_EQ(Changes(), QStringList{"changed Run1"});
    Append(ids[2]);
    EXPECT_EQ(Changes(), QStringList{"changed Run1"});
}

TEST_F(DataAssociationTest, AttachingAndDetachingTwiceChangesNothing)
{
    TestMeasurementKind other;
    association->AttachToSource(&source);
    // An association that has a source ignores a second attach, so it must be detached before it
    // can move to another source.
    association->AttachToSource(&other);
    EXPECT_EQ(association->GetSource(), static_cast<ZData::IDataMeasurement*>(&source));
    association->DetachFromSource();
    association->DetachFromSource();
    EXPECT_EQ(association->GetSource(), nullptr);
    EXPECT_TRUE(association->GetDataSetIds(13).isEmpty());
    // The append would be reported by any subscription left behind. The handler counts confirm it
    // directly, for the source and for one of its data sets.
    Append(ids[0]);
    EXPECT_TRUE(owner.lines.isEmpty());
    EXPECT_EQ(source.DataSetAdded.GetHandlerCount(), 0);
    EXPECT_EQ(source.GetDataSet(ids[0])->DataSetChanged.GetHandlerCount(), 0);
}

TEST_F(DataAssociationTest, DestroyedWhileCollectingItLeavesNoSubscriptionAndCallsNothing)
{
    association->AttachToSource(&source);
    ZDataSet* dataSet = source.GetDataSet(ids[0]);
    dataSet->BeginDataCollection();
    // Drops the "started" line, so whatever is recorded from here would come from the destruction
    // or from a later event.
    owner.lines.clear();
    // Destruction during a collection must not report an end to the owner, and EndDataCollection
    // afterwards must find no handler to call.
    association.reset();
    dataSet->EndDataCollection();
    Append(ids[0]);
    EXPECT_TRUE(owner.lines.isEmpty());
    EXPECT_EQ(dataSet->CollectionEnded.GetHandlerCount(), 0);
    EXPECT_EQ(source.DataSetDeleted.GetHandlerCount(), 0);
}

TEST_F(DataAssociationTest, TheOwnerMayDeleteTheAssociationInAnyOfItsCalls)
{
    // One owner call with the action that causes it. The text serves both as the word that
    // triggers the deletion and as the filter for the recorded lines.
    struct Case
    {
        const char* call;
        std::function<void(DataAssociationTest&)> trigger;
    };
    // The cases share one source and run in order. The "deleted" case removes Run1 for good, so
    // the ones after it use Run2 and Run3.
    const QList<Case> cases{
        {"base unit",
         [](DataAssociationTest& t) { t.source.SetGenericTypeAndUnit(3, 1280, false, true, 0); }},
        {"unit", [](DataAssociationTest& t) { t.source.SetDefaultUnit(1281); }},
        {"added", [](DataAssociationTest& t) { t.Add(7, QStringLiteral("Run7")); }},
        {"deleted", [](DataAssociationTest& t) { t.source.DeleteDataSet(t.ids[0], false); }},
        {"undeleted",
         [](DataAssociationTest& t) {
             // The first step records "deleted Run2", which does not start with "undeleted", so
             // the association lives on to hear the second.
             t.source.DeleteDataSet(t.ids[1], true);
             t.source.UndeleteDataSet(t.ids[1]);
         }},
        {"tracks runs",
         [](DataAssociationTest& t) {
             ZData::ZDataSetsTrackRunsChangedEventArgs args(false);
             t.source.RaiseDataSetsTrackRunsChanged(args);
         }},
        {"source deleted",
         [](DataAssociationTest& t) {
             // Only the event is raised and the source itself stays, so the following cases can
             // attach to it.
             ZData::ZDataSourceDeletedEventArgs args(t.source, true);
             t.source.RaiseDataSourceDeleted(args);
         }},
        {"source undeleted",
         [](DataAssociationTest& t) {
             ZData::ZDataSourceUndeletedEventArgs args(t.source);
             t.source.RaiseDataSourceUndeleted(args);
         }},
        {"changed", [](DataAssociationTest& t) { t.Append(t.ids[2]); }},
        {"refreshed", [](DataAssociationTest& t) { t.source.GetDataSet(t.ids[2])->ClearAllData(); }},
        {"started", [](DataAssociationTest& t) { t.source.GetDataSet(t.ids[2])->BeginDataCollection(); }},
        {"ended",
         [](DataAssociationTest& t) {
             ZDataSet* dataSet = t.source.GetDataSet(t.ids[2]);
             // Nothing is armed while the collection starts, so the association is still attached
             // when the end is announced.
             t.owner.deleteIn.clear();
             dataSet->BeginDataCollection();
             t.owner.deleteIn = QStringLiteral("ended");
             dataSet->EndDataCollection();
         }},
    };
    for (const Case& c : cases) {
        // Each case needs a new association, because the one before was destroyed in its callback.
        association = std::make_unique<ZDataAssociation>(&owner);
        association->AttachToSource(&source);
        owner.deleteIn = QString::fromLatin1(c.call);
        owner.lines.clear();
        c.trigger(*this);
        EXPECT_EQ(association, nullptr) << c.call;
        // Exactly one matching line means that the call was made and was not repeated after the
        // association had gone.
        EXPECT_TRUE(owner.lines.filter(QString::fromLatin1(c.call)).size() == 1) << c.call;
        owner.deleteIn.clear();
    }
}

TEST_F(DataAssociationTest, AFollowedRunReplacementMayDeleteTheAssociationToo)
{
    // This path needs a followed run and a chosen id, which the associations in the table do not
    // have. The new data set of run 2 takes the place of Run1, and the owner deletes the
    // association during that switch.
    association->SetFollowedRunNumber(2);
    association->AttachToSource(&source);
    association->SetDataSetId(ids[0]);
    owner.deleteIn = QStringLiteral("replaced");
    Add(2, QStringLiteral("Run2b"));
    EXPECT_EQ(association, nullptr);
}

TEST_F(DataAssociationTest, ASourceDestroyedForGoodIsLetGo)
{
    auto doomed = std::make_unique<TestMeasurementKind>();
    association->AttachToSource(doomed.get());
    // Destroying the source announces its deletion, and the association must drop its pointer
    // then. The detach at the end would otherwise reach into a destroyed object.
    doomed.reset();
    EXPECT_EQ(owner.lines, QStringList{"source deleted"});
    EXPECT_EQ(association->GetSource(), nullptr);
    association->DetachFromSource();
}
