/*
 * Checks how a measurement owns, announces, parks, saves and loads its data sets, and how
 * recording, preview and colours act on them. Data sets are handed over through AddDataSet; a
 * deletion either parks the object for undo or removes it for good. Events go out at once, or are
 * queued from DeferDataSetEvents until FlushDataSetEvents or the destruction of the measurement.
 * DataSetEventLog puts announcements and actual destructions into one list, so the tests can check
 * their order.
 */
#include "framework/base/CrossPlatform/DataSources/TestKinds.h"

#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

#include <QDomDocument>

using namespace datasettest;

namespace {

// Records a measurement's data-set events, and the destruction of every data
// set it announced, in one list: "added <name>", "deleted <name> <undo>",
// "undeleted <name>", "destroyed <name>".
class DataSetEventLog : public ZEventHandlerHost
{
public:
    explicit DataSetEventLog(ZData::IDataMeasurement& measurement)
    {
        measurement.DataSetAdded.AddHandler(MakeDelegate(this, &DataSetEventLog::OnAdded));
        measurement.DataSetDeleted.AddHandler(MakeDelegate(this, &DataSetEventLog::OnDeleted));
        measurement.DataSetUndeleted.AddHandler(MakeDelegate(this, &DataSetEventLog::OnUndeleted));
        // Data sets already present raise no added event for this log, so they are watched here.
        // Without this their "destroyed" lines would be missing.
        QList<ZData::IDataInfo*> present;
        measurement.GetDataSets(present, ZData::IDataMeasurement::AllDataSets);
        for (ZData::IDataInfo* dataSet : present)
            Watch(static_cast<ZDataSet*>(dataSet));
    }

    QStringList lines;
    // Kept as pointers so a test can check that undeletion brings back the same object and not a
    // copy.
    QList<ZDataSet*> undeleted;

private:
    // Listens to the data set's own Deleted event, which is separate from the measurement's
    // DataSetDeleted. A parked data set has had the second but not the first.
    void Watch(ZDataSet* dataSet)
    {
        dataSet->Deleted.AddHandler(MakeDelegate(this, &DataSetEventLog::OnDestroyed));
    }
    void OnAdded(ZData::IDataMeasurement&, ZData::ZDataSetAddedEventArgs& args)
    {
        auto* dataSet = static_cast<ZDataSet*>(args.GetDataSet());
        lines << QStringLiteral("added ") + dataSet->GetName();
        // Watching begins when the addition is announced. For a queued addition that is during the
        // flush, which still comes before the destruction.
        Watch(dataSet);
    }
    void OnDeleted(ZData::IDataMeasurement&, ZData::ZDataSetDeletedEventArgs& args)
    {
        // The undo flag is printed as a number, so "deleted A 1" can be undone and "deleted A 0"
        // is final.
        lines << QStringLiteral("deleted %1 %2").arg(args.GetDataSet()->GetName()).arg(args.GetCanUndelete());
    }
    void OnUndeleted(ZData::IDataMeasurement&, ZData::ZDataSetUndeletedEventArgs& args)
    {
        lines << QStringLiteral("undeleted ") + args.GetDataSet()->GetName();
        undeleted << args.GetDataSet();
    }
    void OnDestroyed(ZDataSet& dataSet, ZData::ZDataSetDeletedEventArgs&)
    {
        lines << QStringLiteral("destroyed ") + dataSet.GetName();
    }
};

} // namespace

class DataMeasurementTest : public StagingFolderTest
{
protected:
    // A data set of the measurement: group, run number, name and id (a data
    // set of the run group shows its run's name instead of its own).
    QUuid Make(int32_t group, int32_t number, const QString& name, const QUuid& id = QUuid::createUuid())
    {
        // The number goes through uint32_t, so -4 wraps to 4294967292 on the way in. The selection
        // test uses this to get a data set whose run number reads as negative.
        auto dataSet = std::make_unique<ZDataSet>(id, uint32_t(number), group, false, ZDataSet::TimeVariable,
                                                  Numbers(Times(0, 3)), Numbers(Values(0, 3)), &measurement);
        dataSet->SetName(name);
        EXPECT_TRUE(measurement.AddDataSet(std::move(dataSet)));
        return id;
    }

    TestMeasurementKind measurement;
};

TEST_F(DataMeasurementTest, CreateDataSetFillsInTheIdAndTheRunNumber)
{
    QUuid id;
    // The null id is replaced by a new one, handed back through the argument, and the %1 in the
    // name becomes the run number, giving "Run 3".
    measurement.CreateDataSet(id, QStringLiteral("Run %1"), 3, 1);
    ASSERT_FALSE(id.isNull());
    ZDataSet* dataSet = measurement.GetDataSet(id);
    ASSERT_NE(dataSet, nullptr);
    EXPECT_EQ(dataSet->GetName(), QStringLiteral("Run 3"));
    EXPECT_EQ(dataSet->GetDataGroup(), ZDataMeasurement::CreatedDataGroup);
    EXPECT_EQ(dataSet->GetDataGroupNumber(), 3u);
    EXPECT_EQ(dataSet->GetOwner(), static_cast<IDataSetContainer*>(&measurement));

    QUuid given = QUuid::createUuid();
    // An id that is already set is kept, and a name without a placeholder is taken as it is.
    measurement.CreateDataSet(given, QStringLiteral("Plain"), 4, 1);
    ASSERT_NE(measurement.GetDataSet(given), nullptr);
    EXPECT_EQ(measurement.GetDataSet(given)->GetName(), QStringLiteral("Plain"));
}

TEST_F(DataMeasurementTest, DeferredEventsAreQueuedOnceAndFlushedInOrder)
{
    DataSetEventLog log(measurement);
    measurement.DeferDataSetEvents();
    const QUuid id = Make(3, 1, QStringLiteral("A"));
    // A second data set with a taken id is refused outright, the first kept.
    auto twin = std::make_unique<ZDataSet>(id, 2, 1, false, 1, Numbers({}), Numbers({}), &measurement);
    EXPECT_FALSE(measurement.AddDataSet(std::move(twin)));
    // The addition of A is still queued, so A has to stay alive after this final deletion until
    // both events have been announced.
    measurement.DeleteDataSet(id, false);
    // One addition and one deletion; the refused twin has queued nothing.
    EXPECT_EQ(measurement.GetQueuedEventCount(), 2);
    EXPECT_TRUE(log.lines.isEmpty());

    // Flushing announces the queue in order, destroys A only after its deletion has been
    // announced, and ends the deferral as well.
    measurement.FlushDataSetEvents();
    EXPECT_EQ(log.lines, (QStringList{"added A", "deleted A 0", "destroyed A"}));
    EXPECT_FALSE(measurement.AreDataSetEventsDeferred());
}

TEST_F(DataMeasurementTest, UndoableDeletionParksTheSameObjectUntilDeletedForGood)
{
    const QUuid id = Make(3, 1, QStringLiteral("A"));
    // Taken before the deletion, so the later comparisons prove that the object itself is parked
    // and restored.
    ZDataSet* original = measurement.GetDataSet(id);
    DataSetEventLog log(measurement);

    measurement.DeleteDataSet(id, true);
    EXPECT_EQ(measurement.GetDataSet(id), nullptr);
    EXPECT_EQ(measurement.GetDeletedDataSet(id), original);
    measurement.UndeleteDataSet(id);
    EXPECT_EQ(measurement.GetDataSet(id), original);
    ASSERT_EQ(log.undeleted.size(), 1);
    EXPECT_EQ(log.undeleted.front(), original);

    measurement.DeleteDataSet(id, true);
    // The data set is already parked here. Deleting it again without undo is announced a second
    // time with 0, and only then is the object destroyed.
    measurement.DeleteDataSet(id, false);
    EXPECT_EQ(measurement.GetDeletedDataSet(id), nullptr);
    EXPECT_EQ(log.lines,
              (QStringList{"deleted A 1", "undeleted A", "deleted A 1", "deleted A 0", "destroyed A"}));
}

TEST_F(DataMeasurementTest, DeferredUndoableDeletionAndUndeletionLeaveNothingToAnnounce)
{
    const QUuid id = Make(3, 1, QStringLiteral("A"));
    DataSetEventLog log(measurement);
    measurement.DeferDataSetEvents();
    measurement.DeleteDataSet(id, true);
    // The undeletion cancels the deletion still waiting in the queue, so the flush has neither of
    // the two to report and the data set is simply present.
    measurement.UndeleteDataSet(id);
    measurement.FlushDataSetEvents();
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_NE(measurement.GetDataSet(id), nullptr);
    EXPECT_EQ(measurement.GetDeletedDataSet(id), nullptr);
}

TEST_F(DataMeasurementTest, AFinalDeletionAfterAQueuedUndoableOneIsCarriedOut)
{
    const QUuid id = Make(3, 1, QStringLiteral("A"));
    DataSetEventLog log(measurement);
    measurement.DeferDataSetEvents();
    measurement.DeleteDataSet(id, true);
    // The final deletion takes the place of the queued one, so the count stays at 1 and "deleted A
    // 1" is not announced. The data set stops being available for undo at once, before the flush.
    measurement.DeleteDataSet(id, false);
    EXPECT_EQ(measurement.GetQueuedEventCount(), 1);
    EXPECT_EQ(measurement.GetDeletedDataSet(id), nullptr);
    // Undeleting what is deleted for good brings nothing back.
    measurement.UndeleteDataSet(id);
    EXPECT_EQ(measurement.GetDataSet(id), nullptr);

    measurement.FlushDataSetEvents();
    EXPECT_EQ(log.lines, (QStringList{"deleted A 0", "destroyed A"}));
}

TEST_F(DataMeasurementTest, DestroyedWhileDeferringAnnouncesTheQueueAndDeletesEverything)
{
    // Held by pointer so the test can destroy it while both logs are still alive to record what
    // happens.
    auto doomed = std::make_unique<TestMeasurementKind>();
    DataSetEventLog log(*doomed);
    SourceEventLog sourceLog(*doomed);
    auto make = [&](const QString& name) {
        auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 3, false, 1, Numbers(Times(0, 2)),
                                                  Numbers(Values(0, 2)), doomed.get());
        dataSet->SetName(name);
        const QUuid id = dataSet->GetDataSetID();
        doomed->AddDataSet(std::move(dataSet));
        return id;
    };
    const QUuid a = make(QStringLiteral("A"));
    // A was added before the deferral and has been announced; B comes after it and is still queued
    // when the measurement is destroyed.
    doomed->DeferDataSetEvents();
    const QUuid b = make(QStringLiteral("B"));
    // The two deletions of A merge into a single final one, while B is only parked. The queue then
    // holds the addition of B, the final deletion of A and the undoable deletion of B.
    doomed->DeleteDataSet(a, true);
    doomed->DeleteDataSet(a, false);
    doomed->DeleteDataSet(b, true);
    EXPECT_EQ(log.lines, QStringList{"added A"});

    // The queue goes out first, which destroys A after "deleted A 0" and leaves B parked after
    // "deleted B 1". The parked B is then deleted for good, which adds "deleted B 0" and its
    // destruction.
    doomed.reset();
    // Every queued event is announced, every data set deleted for good and
    // destroyed (a leak would fail the sanitizer), then the source is deleted.
    EXPECT_EQ(log.lines, (QStringList{"added A", "added B", "deleted A 0", "destroyed A", "deleted B 1",
                                      "deleted B 0", "destroyed B"}));
    EXPECT_EQ(sourceLog.lines, QStringList{"deleted 0"});
}

TEST_F(DataMeasurementTest, SelectionFlagsTellTheReservedDataSetApart)
{
    Make(1, 1, QStringLiteral("R1"));
    Make(1, 2, QStringLiteral("R2"));
    const QUuid latest = Make(1, 5, QStringLiteral("R5"));
    Make(1, 9, QStringLiteral("Reserved"), ZData::ReservedDataSetID);
    // A negative run number counts as an ordinary data set below but is left out of the run map
    // and the run list.
    Make(1, -4, QStringLiteral("Pending"));
    // Selection 1 takes the four data sets under ordinary ids, 8 takes only the reserved one, and
    // 13 takes all five.
    EXPECT_EQ(measurement.CountDataSets(13), 5);
    EXPECT_EQ(measurement.CountDataSets(1), 4);
    EXPECT_EQ(measurement.CountDataSets(8), 1);
    // Run 5 is the latest because selection 1 passes over the reserved data set, although its run
    // number 9 is higher.
    EXPECT_EQ(measurement.GetLatestDataSetID(1), latest);
    QMap<int32_t, QUuid> map;
    // Selection 1 alone counts the data set of run -4; with 0x1000 added it is left out, so the
    // keys are 1, 2 and 5.
    measurement.GetDataSetIDMap(map, 1, 0x1001);
    EXPECT_EQ(map.keys(), (QList<int32_t>{1, 2, 5}));
    QList<int32_t> runs;
    // The 8 in 0x1009 brings the reserved data set in, which adds run 9 to the list, while -4
    // stays out.
    measurement.GetRunNumbers(runs, 0x1009);
    // The check is about which runs are listed and not about their order.
    std::sort(runs.begin(), runs.end());
    EXPECT_EQ(runs, (QList<int32_t>{1, 2, 5, 9}));
    QList<QUuid> ids;
    static_cast<ZData::IDataMeasurement&>(measurement).GetDataSetIDs(ids, 8);
    EXPECT_EQ(ids, QList<QUuid>{ZData::ReservedDataSetID});
}

TEST_F(DataMeasurementTest, DataSetsSharingARunAreAllSavedAndAllDeleted)
{
    const QUuid first = Make(1, 2, QStringLiteral("First"));
    // The same run number under another id is accepted and does not replace the first data set.
    const QUuid second = Make(1, 2, QStringLiteral("Second"));
    Make(1, 3, QStringLiteral("Reserved"), ZData::ReservedDataSetID);
    Make(0x600, 1, QStringLiteral("Calibration"));
    const QUuid parked = Make(1, 4, QStringLiteral("Parked"));
    measurement.DeleteDataSet(parked, true);

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    document.appendChild(element);
    // Of the five data sets only First and Second are written. The reserved one, the one of group
    // 0x600 and the parked one stay out of the document.
    measurement.Save(element);
    QStringList saved;
    for (QDomElement child = element.firstChildElement(QStringLiteral("DataSet")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("DataSet")))
        saved << child.attribute(QStringLiteral("Name"));
    saved.sort();
    EXPECT_EQ(saved, (QStringList{"First", "Second"}));

    DataSetEventLog log(measurement);
    // This also removes what the save left out, including the parked data set. The five "deleted"
    // lines are First, Second, Reserved, Calibration and Parked; the "destroyed" lines do not
    // match the filter.
    measurement.DeleteAllDataSets();
    EXPECT_EQ(measurement.CountDataSets(13), 0);
    EXPECT_EQ(measurement.GetDeletedDataSet(parked), nullptr);
    EXPECT_EQ(log.lines.filter(QStringLiteral("deleted")).size(), 5);
    (void)first;
    (void)second;
}

TEST_F(DataMeasurementTest, LoadKeepsWhatIsValidOfADocument)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    document.appendChild(element);
    QMap<QString, QByteArray> files;
    {
        // The source lives only in this block, so the document and the packed files are all that
        // the load can draw on.
        TestMeasurementKind source;
        source.SetDataGroup(1);
        source.SetDataMeasNeverPreviews(true);
        auto add = [&](const QString& name, int number) {
            auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), uint32_t(number), 3, false, 1,
                                                      Numbers(Times(0, 2)), Numbers(Values(0, 2)), &source);
            dataSet->SetName(name);
            source.AddDataSet(std::move(dataSet));
        };
        add(QStringLiteral("One"), 1);
        add(QStringLiteral("Two"), 2);
        // The numbers count up separately for each last argument: 9 reaches 3 and 8 reaches 1,
        // while 7 gives 1 both times. The load has to restore the first two, so the next numbers
        // are 4 and 2.
        EXPECT_EQ(source.NextSnapshotNumber(1, 1, 9), 1);
        EXPECT_EQ(source.NextSnapshotNumber(1, 1, 9), 2);
        EXPECT_EQ(source.NextSnapshotNumber(1, 1, 9), 3);
        EXPECT_EQ(source.NextSnapshotNumber(1, 1, 8), 1);
        EXPECT_EQ(source.NextSnapshotNumber(1, 1, 7), 1);
        EXPECT_EQ(source.NextSnapshotNumber(1, 1, 7), 1);
        source.Save(element);
        // Packed while the source is alive, because its data sets take their sample files with
        // them.
        files = PackDataFiles();
    }
    // The sample files went with the source's data sets; the document brings them back.
    UnpackDataFiles(files);
    // A repeated data set and one under the reserved id are not taken.
    QDomElement first = element.firstChildElement(QStringLiteral("DataSet"));
    element.appendChild(first.cloneNode(true));
    // Cloned once more so that the changed id leaves the valid first element as it was.
    QDomElement reserved = first.cloneNode(true).toElement();
    reserved.setAttribute(QStringLiteral("DataSetID"), ZData::ReservedDataSetID.toString());
    element.appendChild(reserved);

    DataSetEventLog log(measurement);
    measurement.Load(element);
    // Selection 13 would include a data set under the reserved id, so a count of 2 shows that both
    // extra elements were turned away.
    EXPECT_EQ(measurement.CountDataSets(13), 2);
    EXPECT_EQ(log.lines.filter(QStringLiteral("added")), (QStringList{"added One", "added Two"}));
    EXPECT_EQ(measurement.GetDataGroup(), 1);
    EXPECT_TRUE(measurement.GetDataMeasNeverPreviews());
    EXPECT_EQ(measurement.NextSnapshotNumber(1, 1, 9), 4);
    EXPECT_EQ(measurement.NextSnapshotNumber(1, 1, 8), 2);
    const QUuid one = measurement.ListDataSetIDs(1).front();
    // The sample count shows that the loaded data set found its unpacked file.
    EXPECT_EQ(measurement.GetDataSet(one)->GetDataCount(), 2u);
}

TEST_F(DataMeasurementTest, PreferredColourRecoloursTheDataSetsAndStoredSymbolsComeBack)
{
    const QUuid a = Make(1, 1, QStringLiteral("A"));
    const QUuid b = Make(1, 2, QStringLiteral("B"));
    // A copy of the symbol and not a pointer, so the recolouring that follows cannot change what
    // is restored at the end.
    const ZDataSymbol stored = *measurement.GetDataSet(a)->GetSymbol();
    measurement.SetPreferredColor(0xFF0000FFu);
    measurement.SetUsePreferredColor(true);
    EXPECT_EQ(measurement.GetDataSet(a)->GetSymbolColor(), 0xFF0000FFu);
    EXPECT_EQ(measurement.GetDataSet(b)->GetSymbolColor(), 0xFF0000FFu);
    EXPECT_EQ(measurement.GetContainerColor(), 0xFF0000FFu);
    // While the preferred colour is in use, setting a new one recolours the data sets straight
    // away.
    measurement.SetPreferredColor(0xFF00FF00u);
    EXPECT_EQ(measurement.GetDataSet(b)->GetSymbolColor(), 0xFF00FF00u);
    // Switching it off sets the data sets and the container to NoColor; it does not bring back the
    // colours they had before.
    measurement.SetUsePreferredColor(false);
    EXPECT_EQ(measurement.GetDataSet(a)->GetSymbolColor(), ZDataSource::NoColor);
    EXPECT_EQ(measurement.GetContainerColor(), ZDataSource::NoColor);

    measurement.ApplyPreferredColor(0xFF123456u);
    // Only A is named in the map, so it gets its stored colour back while B keeps 0xFF123456. The
    // preferred colour is no longer in use afterwards.
    measurement.RestoreDataSetSymbols({{a, stored}});
    EXPECT_FALSE(measurement.GetUsePreferredColor());
    EXPECT_EQ(measurement.GetDataSet(a)->GetSymbolColor(), stored.GetColor());
    EXPECT_EQ(measurement.GetDataSet(b)->GetSymbolColor(), 0xFF123456u);
}

TEST_F(DataMeasurementTest, RecordingStateAndPreviewFollowTheRecordingOperations)
{
    const QUuid id = Make(1, 1, QStringLiteral("A"));
    EXPECT_EQ(measurement.BeginRecording(id, 1, 1, 2, 0.0, false, 5.0, true), 2);
    measurement.SetRecordingDataSet(id, 4);
    EXPECT_EQ(measurement.GetRecordingDataSet(), measurement.GetDataSet(id));
    EXPECT_TRUE(measurement.IsTakingPart());
    measurement.NotifyContainerDataSetChanged();
    EXPECT_TRUE(measurement.GetDataSetChangedFlag());
    // Ending the recording sets the state back to 0 and clears the changed flag raised by the
    // notification above.
    measurement.EndRecording();
    EXPECT_EQ(measurement.GetRecordingState(), 0);
    EXPECT_FALSE(measurement.GetDataSetChangedFlag());

    // Deleting the recording data set leaves nothing dangling.
    measurement.SetRecordingDataSet(id, 2);
    measurement.DeleteDataSet(id, false);
    EXPECT_EQ(measurement.GetRecordingDataSet(), nullptr);

    // A preview shows a time column of a run; data sets of group 12 are not previewed.
    const QUuid run = Make(1, 2, QStringLiteral("Run"));
    QUuid made;
    measurement.CreateDataSet(made, QStringLiteral("Made"), 1, 1);
    // The preview is refused as active for this data set, yet its id is remembered, so
    // IsPreviewActive and GetPreviewDataSetID have to be asked separately.
    measurement.BeginPreview(made, nullptr);
    EXPECT_FALSE(measurement.IsPreviewActive());
    EXPECT_EQ(measurement.GetPreviewDataSetID(), made);
    // A second preview may begin without ending the first. An active preview also makes its data
    // set the recording one.
    measurement.BeginPreview(run, nullptr);
    EXPECT_TRUE(measurement.IsPreviewActive());
    EXPECT_EQ(measurement.GetRecordingDataSet(), measurement.GetDataSet(run));
    // Ending the preview clears the active state, the remembered id and the recording data set
    // together.
    measurement.EndPreview();
    EXPECT_FALSE(measurement.IsPreviewActive());
    EXPECT_TRUE(measurement.GetPreviewDataSetID().isNull());
    EXPECT_EQ(measurement.GetRecordingDataSet(), nullptr);
}
