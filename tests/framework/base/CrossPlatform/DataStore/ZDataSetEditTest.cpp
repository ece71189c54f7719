/*
 * Edits data sets and compares three things afterwards: the returned error, the samples left, and
 * the change events a ChangeLog collected. The log has to be attached after the set is built and
 * before the edit, so that it sees the edit's events alone. One table of edits serves two tests,
 * once on a writable set and once on a read-only one. The remaining tests build special sets by
 * hand for clearing, stream offsets, texts, several segments and a store that cannot grow.
 */
#include "DataSetFixture.h"

#include "DataStore/ZIntervalCache.h"
#include "fakes/FakeDataSetContainer.h"

#include <functional>

using namespace datasettest;

namespace {

class DataSetEditTest : public StagingFolderTest
{
};

// One edit and its whole expected outcome. The same entries also run against a read-only set, so
// an edit must not rely on state left by another entry.
struct EditCase
{
    const char* name;
    std::function<DataError(ZDataSet&)> edit;
    DataError result;
    // First index, last index and kind, both indexes inclusive: two appended values after ten
    // samples give {10, 11}. Deleted samples are named by their indexes before the deletion. An
    // empty list means the edit must stay silent.
    std::vector<Change> events;
    std::vector<double> values; // dependent values afterwards
};

// Ten samples 100 ... 109 at times 0.0 ... 0.9 in one segment.
const std::vector<EditCase> kEdits = {
    {"AppendAddsAtTheEnd",
     [](ZDataSet& d) { return d.AppendData(ZDataValue(1.0), ZDataValue(7.0)); },
     DataError::NoError,
     {{10, 10, Kind::Appended}},
     {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 7}},
    {"AppendBlockAddsEveryValue",
     [](ZDataSet& d) {
         // The block is announced as one event over both new samples, not as one event for each
         // value.
         return d.AppendDataBlock({ZDataValue(1.0), ZDataValue(1.1)}, {ZDataValue(7.0), ZDataValue(8.0)});
     },
     DataError::NoError,
     {{10, 11, Kind::Appended}},
     {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 7, 8}},
    {"InsertInsideShiftsTheRest",
     [](ZDataSet& d) { return d.InsertDataAtIndex(3, ZDataValue(0.25), ZDataValue(7.0)); },
     DataError::NoError,
     {{3, 3, Kind::Inserted}},
     {100, 101, 102, 7, 103, 104, 105, 106, 107, 108, 109}},
    {"InsertAtTheEndIsAnAppend",
     [](ZDataSet& d) { return d.InsertDataAtIndex(10, ZDataValue(1.0), ZDataValue(7.0)); },
     DataError::NoError,
     {{10, 10, Kind::Appended}},
     {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 7}},
    {"ReplaceChangesOneSample",
     [](ZDataSet& d) { return d.ReplaceDataAtIndex(2, ZDataValue(0.2), ZDataValue(7.0)); },
     DataError::NoError,
     {{2, 2, Kind::Modified}},
     {100, 101, 7, 103, 104, 105, 106, 107, 108, 109}},
    {"ReplaceWithTheStoredValuesIsSilent",
     [](ZDataSet& d) { return d.ReplaceDataAtIndex(2, ZDataValue(0.2), ZDataValue(102.0)); },
     DataError::NoError,
     {},
     {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
    {"ReplaceOutsideIsRefused",
     [](ZDataSet& d) { return d.ReplaceDataAtIndex(10, ZDataValue(0.2), ZDataValue(7.0)); },
     DataError::InvalidIndex,
     {},
     {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
    {"SetAtIndexPastTheEndInserts",
     [](ZDataSet& d) { return d.SetDataAtIndex(10, ZDataValue(1.0), ZDataValue(7.0)); },
     DataError::NoError,
     {{10, 10, Kind::Appended}},
     {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 7}},
    {"DeleteOneSample",
     [](ZDataSet& d) { return d.DeleteDataAtIndex(5); },
     DataError::NoError,
     {{5, 5, Kind::Deleted}},
     {100, 101, 102, 103, 104, 106, 107, 108, 109}},
    {"DeleteOutsideIsRefused",
     [](ZDataSet& d) { return d.DeleteDataAtIndex(10); },
     DataError::InvalidIndex,
     {},
     {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
    {"DeleteRangeClipsToTheData",
     [](ZDataSet& d) {
         QUuid id;
         // The end 20 lies past the last index 9, so the range is cut to 7 ... 9 and seven samples
         // stay. Only a range reaching beyond the end is clipped; a single index outside is
         // refused, as in the case before.
         return d.DeleteDataRangeAtIndex(id, 7, 20, false);
     },
     DataError::NoError,
     {{7, 9, Kind::Deleted}},
     {100, 101, 102, 103, 104, 105, 106}},
    {"DeleteReversedRangeIsRefused",
     [](ZDataSet& d) {
         QUuid id;
         // A start behind the end is an error: the two are not swapped, and nothing is deleted.
         return d.DeleteDataRangeAtIndex(id, 5, 4, true);
     },
     DataError::InvalidIndex,
     {},
     {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
    {"ExcludeMarksTheRange",
     [](ZDataSet& d) {
         QUuid id;
         // Exclusion is an attribute of the samples, so all ten values stay readable and only the
         // attribute event for 1 ... 3 is raised.
         return d.ExcludeDataRangeAtIndex(id, 1, 3);
     },
     DataError::NoError,
     {{1, 3, Kind::Attribute_Exclusion}},
     {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
};

// Kept apart from the base fixture so that only the table test carries a parameter; the plain
// tests below run without one.
class DataSetEditCases : public DataSetEditTest, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(DataSetEditCases, ChangesTheSamplesAndAnnouncesOnBothEventsWithTheLockFree)
{
    const EditCase& c = GetParam();
    auto dataSet = MakeTimeColumn({10});
    ChangeLog log(*dataSet);
    EXPECT_EQ(c.edit(*dataSet), c.result);
    EXPECT_EQ(log.changes, c.events);
    // The second event has to fire as often as the first, including not at all for refused and
    // silent edits.
    EXPECT_EQ(log.readEvents, int(c.events.size()));
    // Handlers may read the data set from inside an event, so an edit must have released the lock
    // before it announces anything.
    EXPECT_EQ(log.raisedUnderLock, 0);
    EXPECT_EQ(DependentValues(*dataSet), c.values);
    // Times and values must stay equally long, whether the edit added, removed or refused samples.
    EXPECT_EQ(IndependentValues(*dataSet).size(), c.values.size());
}

INSTANTIATE_TEST_SUITE_P(Edits, DataSetEditCases, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataSetEditTest, ReadOnlyDataSetRefusesEveryEditUnlessForced)
{
    auto dataSet = MakeTimeColumn({10}, true);
    ChangeLog log(*dataSet);
    for (const EditCase& c : kEdits) {
        // Entries that fail on a writable set too would mix two reasons for refusal, so only the
        // edits that normally succeed are tried. The replacement with equal values is among them:
        // it is refused here although it would change nothing.
        if (c.result != DataError::NoError)
            continue;
        EXPECT_EQ(c.edit(*dataSet), DataError::DataIsReadOnly) << c.name;
    }
    EXPECT_EQ(dataSet->ClearAllData(), DataError::DataIsReadOnly);
    EXPECT_EQ(dataSet->ClearDataAtIndex(0), DataError::DataIsReadOnly);
    EXPECT_TRUE(log.changes.empty());
    EXPECT_EQ(dataSet->GetFullDataCount(), 10u);

    // The last argument of the two forced calls overrides the read-only state. One sample is added
    // and one removed, which brings the count back to 10.
    EXPECT_EQ(dataSet->AppendPair(ZDataValue(1.0), ZDataValue(7.0), true), DataError::NoError);
    EXPECT_EQ(dataSet->DeleteDataAtIndex(0, true), DataError::NoError);
    EXPECT_EQ(dataSet->GetFullDataCount(), 10u);
}

TEST_F(DataSetEditTest, ClearingOneSampleModifiesItOrDeletesTheShrunkTail)
{
    std::vector<double> times = Times(0, 5);
    auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable,
                                              Numbers(times, false), Numbers(Values(0, 5), false), nullptr);
    ChangeLog log(*dataSet);
    EXPECT_EQ(dataSet->ClearDataAtIndex(2), DataError::NoError);
    EXPECT_EQ(dataSet->ClearDataAtIndex(2), DataError::NoError); // already empty: silent
    // Index 4 is the last sample. Clearing it leaves nothing at the end, so the set shrinks from 5
    // to 4 and reports a deletion, while the cleared sample 2 in the middle keeps its place and
    // counts as modified.
    EXPECT_EQ(dataSet->ClearDataAtIndex(4), DataError::NoError);
    EXPECT_EQ(log.changes, (std::vector<Change>{{2, 2, Kind::Modified}, {4, 4, Kind::Deleted}}));
    EXPECT_EQ(dataSet->GetFullDataCount(), 4u);
}

TEST_F(DataSetEditTest, ClearAllAnnouncesOnlyOnTheClearedEvent)
{
    auto dataSet = MakeTimeColumn({4, 3});
    ChangeLog log(*dataSet);
    EXPECT_EQ(dataSet->ClearAllData(), DataError::NoError);
    EXPECT_TRUE(log.changes.empty());
    // Segments of 4 and 3 samples make seven in all, announced as one range 0 ... 6 on the
    // separate event. A listener to the change event alone hears nothing of it.
    EXPECT_EQ(log.cleared, (std::vector<Change>{{0, 6, Kind::Deleted}}));
    EXPECT_EQ(dataSet->GetFullDataCount(), 0u);
    // Clearing leaves one empty segment and not none, so the next append has a place to go and
    // starts again at index 0.
    EXPECT_EQ(dataSet->GetSegmentCount(), 1);
    EXPECT_EQ(dataSet->AppendData(ZDataValue(0.0), ZDataValue(1.0)), DataError::NoError);
    EXPECT_EQ(log.changes, (std::vector<Change>{{0, 0, Kind::Appended}}));
}

TEST_F(DataSetEditTest, StreamOffsetShiftsAppendedTimes)
{
    auto dataSet = MakeTimeColumn({0});
    dataSet->SetStreamOffset(2.5);
    ASSERT_EQ(dataSet->AppendData(ZDataValue(10.0), ZDataValue(1.0)), DataError::NoError);
    ZDataValue time;
    ASSERT_EQ(dataSet->GetIndependentAtIndex(0, time), DataError::NoError);
    // The offset is subtracted: 10.0 - 2.5 = 7.5. The raw getter below still gives the 10.0 that
    // was passed in.
    EXPECT_EQ(time.ToDouble(), 7.5);
    ASSERT_EQ(dataSet->GetRawIndependentAtIndex(0, time), DataError::NoError);
    EXPECT_EQ(time.ToDouble(), 10.0);
}

TEST_F(DataSetEditTest, StringColumnsAppendReplaceAndClearTexts)
{
    auto texts = std::make_unique<ZStringCache>();
    auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, 0, Numbers({}),
                                              std::move(texts), nullptr);
    ChangeLog log(*dataSet);
    ASSERT_EQ(dataSet->AppendData(ZDataValue(1.0), ZStringValue(QStringLiteral("red"))), DataError::NoError);
    ASSERT_EQ(dataSet->AppendData(ZDataValue(2.0), ZStringValue(QStringLiteral("blue"))), DataError::NoError);
    // The text is already "red", so this call succeeds without an event. That is why five
    // successful edits after the log starts give only four changes... the two appends, the
    // replacement by "green" and the clearing.
    EXPECT_EQ(dataSet->ReplaceStringAtIndex(0, ZDataValue(1.0), ZStringValue(QStringLiteral("red"))),
              DataError::NoError);
    EXPECT_EQ(dataSet->ReplaceStringAtIndex(0, ZDataValue(1.0), ZStringValue(QStringLiteral("green"))),
              DataError::NoError);
    // Another text follows, so the row stays and the event is a modification; "blue" is still
    // found at index 1.
    EXPECT_EQ(dataSet->ClearDataAtIndex(0), DataError::NoError);
    EXPECT_EQ(
        log.changes,
        (std::vector<Change>{
            {0, 0, Kind::Appended}, {1, 1, Kind::Appended}, {0, 0, Kind::Modified}, {0, 0, Kind::Modified}}));
    ZStringValue text;
    ASSERT_EQ(dataSet->GetStringAtIndex(1, text), DataError::NoError);
    EXPECT_EQ(text.Text(), QStringLiteral("blue"));
}

TEST_F(DataSetEditTest, DeletionSpanningSegmentsDeletesInBothAndRecordsNothing)
{
    auto dataSet = MakeTimeColumn({5, 5});
    ChangeLog log(*dataSet);
    QUuid id = QUuid::createUuid();
    const QUuid before = id;
    // The segments cover 0 ... 4 and 5 ... 9, so the range takes two samples from each: 103 and
    // 104, then 105 and 106. Listeners still get a single event for 3 ... 6.
    ASSERT_EQ(dataSet->DeleteDataRangeAtIndex(id, 3, 6, true), DataError::NoError);
    // The id is passed by reference. With no transaction recorded for a deletion across segments,
    // the caller's value has to come back untouched.
    EXPECT_EQ(id, before);
    EXPECT_EQ(dataSet->GetTransactionCount(), 0);
    EXPECT_EQ(DependentValues(*dataSet), (std::vector<double>{100, 101, 102, 107, 108, 109}));
    EXPECT_EQ(log.changes, (std::vector<Change>{{3, 6, Kind::Deleted}}));
    EXPECT_TRUE(dataSet->HasDataBeenDeleted());
}

TEST_F(DataSetEditTest, FailedStoreGrowthReachesTheOwner)
{
    FakeDataSetContainer owner;
    auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable,
                                              Numbers({0.0}), Numbers({1.0}), &owner);
    // Growth past the first reservation fails; shrinking back to it works.
    m_files.failResize = [](qint64 bytes) { return bytes > 12000; };
    DataError error = DataError::NoError;
    // The limit ends the loop even if no append ever fails; the check below then reports the
    // missing error.
    for (int i = 1; i < 200000 && error == DataError::NoError; ++i)
        error = dataSet->AppendData(ZDataValue(double(i)), ZDataValue(1.0));
    EXPECT_NE(error, DataError::NoError);
    EXPECT_EQ(owner.storageFailures, 1);
    // The append that failed must not leave a time without its value or a value without its time.
    EXPECT_EQ(IndependentValues(*dataSet).size(), DependentValues(*dataSet).size());
}

} // namespace
