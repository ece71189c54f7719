/*
 * Drives the editing calls of ZDataSet and checks the error returned, the samples left and the
 * change events raised. The table kEdits pairs an edit with its expected outcome and is used
 * twice: on writable data sets, and on a read-only one that has to refuse the edits that would
 * otherwise succeed. Further tests cover single appends, stores that trim empty ends or fail to
 * grow, raw text, and timer columns computed from a step. Where events matter, a ChangeLog is
 * attached after the data set is filled and before the edit, so it hears the edit alone.
 * FakeDataSetContainer plays the owner and counts the notices it gets.
 */
#include "DataSetFixture.h"

#include "DataStore/Storage/ZIntervalCache.h"
#include "fakes/FakeDataSetContainer.h"

#include <functional>

using namespace datasettest;

namespace {

class DataSetEditTest : public StagingFolderTest
{
};

struct EditCase
{
    const char* name;
    // Gets a fresh data set in the parameterized test, but shares one read-only data set with the
    // other rows in the test after it, so it must not depend on an earlier edit.
    std::function<DataError(ZDataSet&)> edit;
    DataError result;
    // Compared whole and in order; empty for an edit that is refused or changes nothing. A range
    // may name samples that are gone afterwards: the truncating write of one sample at 2 announces
    // 2 to 9.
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
         // The two samples are announced as one range, 10 to 11, not as two events.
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
         // Both ends are included, and the far one is cut to the last sample: 7 to 20 becomes 7 to
         // 9, so three samples go.
         return d.DeleteDataRangeAtIndex(id, 7, 20, false);
     },
     DataError::NoError,
     {{7, 9, Kind::Deleted}},
     {100, 101, 102, 103, 104, 105, 106}},
    {"DeleteReversedRangeIsRefused",
     [](ZDataSet& d) {
         QUuid id;
         // A first index above the last is an error; the two are not swapped, and the range is not
         // taken as empty.
         return d.DeleteDataRangeAtIndex(id, 5, 4, true);
     },
     DataError::InvalidIndex,
     {},
     {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
    {"SetAtValueReplacesAnExistingTime",
     [](ZDataSet& d) { return d.SetDataAtValue(ZDataValue(0.3), ZDataValue(7.0)); },
     DataError::NoError,
     {{3, 3, Kind::Modified}},
     {100, 101, 102, 7, 104, 105, 106, 107, 108, 109}},
    {"SetAtValueInsertsANewTime",
     [](ZDataSet& d) { return d.SetDataAtValue(ZDataValue(0.35), ZDataValue(7.0)); },
     DataError::NoError,
     {{4, 4, Kind::Inserted}},
     {100, 101, 102, 103, 7, 104, 105, 106, 107, 108, 109}},
    {"InsertBlockInside",
     [](ZDataSet& d) {
         // Unlike the insertion of one sample, a block put inside is announced as Modified, and
         // over the new samples only. The nine samples behind them move up by two without being
         // named.
         return d.InsertDataBlockAtIndex(1, {ZDataValue(0.05), ZDataValue(0.06)},
                                         {ZDataValue(7.0), ZDataValue(8.0)});
     },
     DataError::NoError,
     {{1, 2, Kind::Modified}},
     {100, 7, 8, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
    {"WriteBlockOverAndPastTheEnd",
     [](ZDataSet& d) {
         // Samples 8 and 9 are overwritten and 10 is new; the mixed write still gives a single
         // Modified event.
         return d.SetDataBlockAtIndex(8, {ZDataValue(0.8), ZDataValue(0.9), ZDataValue(1.0)},
                                      {ZDataValue(7.0), ZDataValue(8.0), ZDataValue(9.0)});
     },
     DataError::NoError,
     {{8, 10, Kind::Modified}},
     {100, 101, 102, 103, 104, 105, 106, 107, 7, 8, 9}},
    {"WriteDependentBlockOnly",
     [](ZDataSet& d) { return d.SetDependentBlockAtIndex(0, {ZDataValue(7.0)}); },
     DataError::NoError,
     {{0, 0, Kind::Modified}},
     {7, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
    {"WriteBlockWithTruncateDropsTheRest",
     [](ZDataSet& d) { return d.WriteBlock(2, {ZDataValue(0.2)}, {ZDataValue(7.0)}, true, false); },
     DataError::NoError,
     {{2, 9, Kind::Modified}},
     {100, 101, 7}},
    {"WriteBlockLeavingAGapIsRefused",
     [](ZDataSet& d) { return d.SetDataBlockAtIndex(12, {ZDataValue(1.2)}, {ZDataValue(7.0)}); },
     DataError::InvalidIndex,
     {},
     {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
    {"ExcludeMarksTheRange",
     [](ZDataSet& d) {
         QUuid id;
         // Samples 1 to 3 keep their values. The event names the attribute that changed, so a
         // listener can tell an exclusion from new readings.
         return d.ExcludeDataRangeAtIndex(id, 1, 3);
     },
     DataError::NoError,
     {{1, 3, Kind::Attribute_Exclusion}},
     {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
};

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
    // The second event has to come once for each change event, and not at all for a silent or
    // refused edit.
    EXPECT_EQ(log.readEvents, int(c.events.size()));
    // A listener may read the data set from its handler, so an event raised with the lock held
    // could block it.
    EXPECT_EQ(log.raisedUnderLock, 0);
    EXPECT_EQ(DependentValues(*dataSet), c.values);
    // Both columns must end up equally long, also after an edit that hands over values for one of
    // them only.
    EXPECT_EQ(IndependentValues(*dataSet).size(), c.values.size());
}

INSTANTIATE_TEST_SUITE_P(Edits, DataSetEditCases, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataSetEditTest, ReadOnlyDataSetRefusesEveryEditUnlessForced)
{
    auto dataSet = MakeTimeColumn({10}, true);
    ChangeLog log(*dataSet);
    for (const EditCase& c : kEdits) {
        // Rows that fail anyway would not show which check refused them. The replacement by equal
        // values stays in: on a read-only data set even an edit without effect is refused.
        if (c.result != DataError::NoError)
            continue;
        EXPECT_EQ(c.edit(*dataSet), DataError::DataIsReadOnly) << c.name;
    }
    EXPECT_EQ(dataSet->ClearAllData(), DataError::DataIsReadOnly);
    EXPECT_EQ(dataSet->ClearDataAtIndex(0), DataError::DataIsReadOnly);
    EXPECT_TRUE(log.changes.empty());
    EXPECT_EQ(dataSet->GetFullDataCount(), 10u);

    // The forced calls add one sample and delete one, so the count is back at ten and the two
    // results are what shows that they ran.
    EXPECT_EQ(dataSet->AppendPair(ZDataValue(1.0), ZDataValue(7.0), true), DataError::NoError);
    EXPECT_EQ(dataSet->DeleteDataAtIndex(0, true), DataError::NoError);
    EXPECT_EQ(dataSet->GetFullDataCount(), 10u);
}

TEST_F(DataSetEditTest, ClearingOneSampleModifiesItOrDeletesTheShrunkTail)
{
    std::vector<double> times = Times(0, 5);
    // The `false` makes stores that drop their trailing empty values, which is why clearing the
    // last sample can shorten this data set.
    auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable,
                                              Numbers(times, false), Numbers(Values(0, 5), false), nullptr);
    ChangeLog log(*dataSet);
    // Sample 2 has others behind it, so it stays in place as an empty one and counts as modified.
    EXPECT_EQ(dataSet->ClearDataAtIndex(2), DataError::NoError);
    EXPECT_EQ(dataSet->ClearDataAtIndex(2), DataError::NoError); // already empty: silent
    // Sample 4 is the last. With both sides empty the stores shrink from five to four, and the
    // event says Deleted instead of Modified.
    EXPECT_EQ(dataSet->ClearDataAtIndex(4), DataError::NoError);
    EXPECT_EQ(log.changes, (std::vector<Change>{{2, 2, Kind::Modified}, {4, 4, Kind::Deleted}}));
    EXPECT_EQ(dataSet->GetFullDataCount(), 4u);
}

// Stores that drop their trailing empty values (a sensor's columns) must
// still hold every sample whose other side has a value: emptying one side of
// the last samples keeps them, emptying both drops them.
TEST_F(DataSetEditTest, EmptyingOneSideOfTheLastSamplesKeepsThemWhereTheStoresTrim)
{
    struct Case
    {
        const char* name;
        std::function<DataError(ZDataSet&)> edit;
        // The samples left: the last one with a value on either side decides, not the shorter
        // column.
        uint32_t count;
    };
    const ZDataValue empty;
    const std::vector<Case> cases = {
        {"EmptyLastTime", [&](ZDataSet& d) { return d.ReplaceDataAtIndex(4, empty, ZDataValue(104.0)); }, 5},
        {"EmptyLastValue", [&](ZDataSet& d) { return d.ReplaceDataAtIndex(4, ZDataValue(0.4), empty); }, 5},
        {"ClearLastAfterAnEmptyTimeBeforeIt",
         [&](ZDataSet& d) {
             // Sample 3 loses its time but keeps the value 103. Clearing sample 4 must therefore
             // stop the trimming at four samples, although the time column by itself has nothing
             // beyond the third.
             const DataError first = d.ReplaceDataAtIndex(3, empty, ZDataValue(103.0));
             return first != DataError::NoError ? first : d.ClearDataAtIndex(4);
         },
         4},
        {"ClearLastDropsIt", [&](ZDataSet& d) { return d.ClearDataAtIndex(4); }, 4},
        {"RawTextEndingWithAnEmptyTime",
         [&](ZDataSet& d) {
             // The text covers samples 3 and 4, the last with a value but no time. Written over
             // the same two samples, it must not let the time column fall short of five.
             auto source = MakeTimeColumn({5});
             QByteArray text;
             if (source->ReplaceDataAtIndex(4, empty, ZDataValue(7.0)) != DataError::NoError ||
                 source->GetRawDataText(3, 2, 0, true, text) != DataError::NoError)
                 return DataError::InvalidOperation;
             return d.SetRawDataText(3, 2, true, text);
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable,
                                                  Numbers(Times(0, 5), false), Numbers(Values(0, 5), false),
                                                  nullptr);
        ASSERT_EQ(c.edit(*dataSet), DataError::NoError);
        ASSERT_EQ(dataSet->GetFullDataCount(), c.count);
        // Both sides of every sample read, one by one and as a block.
        uint32_t times = c.count;
        uint32_t values = c.count;
        QVector<ZDataValue> read;
        // The count comes back as the number read, so a column trimmed too far shows as an error
        // or as a lower count.
        EXPECT_EQ(dataSet->GetFullIndependentAtIndices(0, times, read), DataError::NoError);
        EXPECT_EQ(times, c.count);
        EXPECT_EQ(dataSet->GetFullDataAtIndices(0, values, read), DataError::NoError);
        EXPECT_EQ(values, c.count);
        QByteArray text;
        EXPECT_EQ(dataSet->GetRawDataText(0, c.count, c.count, true, text), DataError::NoError);
        EXPECT_EQ(IndependentValues(*dataSet).size(), c.count);
    }
}

TEST_F(DataSetEditTest, ClearAllAnnouncesOnlyOnTheClearedEvent)
{
    auto dataSet = MakeTimeColumn({4, 3});
    ChangeLog log(*dataSet);
    EXPECT_EQ(dataSet->ClearAllData(), DataError::NoError);
    EXPECT_TRUE(log.changes.empty());
    // Both segments, 4 + 3 samples, go out as one range on the cleared event. A listener on the
    // change event alone hears nothing of it.
    EXPECT_EQ(log.cleared, (std::vector<Change>{{0, 6, Kind::Deleted}}));
    EXPECT_EQ(dataSet->GetFullDataCount(), 0u);
    // One empty segment remains to receive samples, so the next append works and starts again at
    // index 0.
    EXPECT_EQ(dataSet->GetSegmentCount(), 1);
    EXPECT_EQ(dataSet->AppendData(ZDataValue(0.0), ZDataValue(1.0)), DataError::NoError);
    EXPECT_EQ(log.changes, (std::vector<Change>{{0, 0, Kind::Appended}}));
}

TEST_F(DataSetEditTest, StreamOffsetShiftsAppendedTimes)
{
    auto dataSet = MakeTimeColumn({0});
    // The offset is taken off when a time is read: 10.0 - 2.5 = 7.5. The raw read gives the time
    // back as it was appended.
    dataSet->SetStreamOffset(2.5);
    ASSERT_EQ(dataSet->AppendData(ZDataValue(10.0), ZDataValue(1.0)), DataError::NoError);
    ZDataValue time;
    ASSERT_EQ(dataSet->GetIndependentAtIndex(0, time), DataError::NoError);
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
    // The same time and text as stored, so nothing is announced; that is why five edits leave four
    // events.
    EXPECT_EQ(dataSet->ReplaceStringAtIndex(0, ZDataValue(1.0), ZStringValue(QStringLiteral("red"))),
              DataError::NoError);
    EXPECT_EQ(dataSet->ReplaceStringAtIndex(0, ZDataValue(1.0), ZStringValue(QStringLiteral("green"))),
              DataError::NoError);
    // The text "blue" still follows at index 1, so emptying sample 0 modifies it and does not
    // delete it.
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
    // The segments meet at index 5: samples 3 and 4 go from the first, 5 and 6 from the second,
    // and one event covers them. Although a record is asked for, a deletion across segments keeps
    // none, and the id stays as it was passed in.
    ASSERT_EQ(dataSet->DeleteDataRangeAtIndex(id, 3, 6, true), DataError::NoError);
    EXPECT_EQ(id, before);
    EXPECT_EQ(dataSet->GetTransactionCount(), 0);
    EXPECT_EQ(DependentValues(*dataSet), (std::vector<double>{100, 101, 102, 107, 108, 109}));
    EXPECT_EQ(log.changes, (std::vector<Change>{{3, 6, Kind::Deleted}}));
    EXPECT_TRUE(dataSet->HasDataBeenDeleted());
}

// A numeric store of another kind than the plain one: the data set reaches
// it through its virtual calls only.
class DerivedNumbers : public ZDataCache
{
};

// Builds a store of the given kind with the same samples, so that a test can vary the type and
// nothing else. The checks are EXPECT because the function returns the store.
template <class Store> std::unique_ptr<Store> StoreOf(const std::vector<double>& values)
{
    auto store = std::make_unique<Store>();
    EXPECT_TRUE(store->Reserve(uint32_t(values.size())));
    for (double v : values)
        EXPECT_EQ(store->AppendValue(ZDataValue(v)), DataError::NoError);
    return store;
}

struct SampleAppendCase
{
    const char* name;
    // Takes the owner from the test, which goes on to change the owner's flag while the data set
    // is in use.
    std::function<std::unique_ptr<ZDataSet>(IDataSetContainer*)> make;
    std::vector<double> times; // independent values afterwards
    std::vector<double> values;
};

// One column gets the derived store and the other the plain one, never both. An append that looked
// at the type of a single column would go wrong in one of the two variants.
std::unique_ptr<ZDataSet> DerivedStoreColumn(bool derivedDependent, IDataSetContainer* owner)
{
    std::unique_ptr<IDataStorage> times;
    std::unique_ptr<IDataStorage> values;
    if (derivedDependent) {
        times = StoreOf<ZDataCache>({0.0, 0.1});
        values = StoreOf<DerivedNumbers>({100.0, 101.0});
    } else {
        times = StoreOf<DerivedNumbers>({0.0, 0.1});
        values = StoreOf<ZDataCache>({100.0, 101.0});
    }
    return std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable,
                                      std::move(times), std::move(values), owner);
}

// Data sets whose receiving segment is preceded by others, is empty, or has a
// store of another kind: each takes one sample at time 9.0, value 7.
const std::vector<SampleAppendCase> kSampleAppends = {
    {"OneSegment",
     [](IDataSetContainer* o) { return MakeTimeColumn({2}, false, o); },
     {0.0, 0.1, 9.0},
     {100, 101, 7}},
    {"AfterTwoSegments",
     [](IDataSetContainer* o) {
         // Three samples in two segments come before the receiving one, which holds two, so the
         // new sample must be announced as 3 + 2 = 5 and not as 2, its place within the segment.
         return MakeTimeColumn({2, 1, 2}, false, o);
     },
     {0.0, 0.1, 0.2, 0.3, 0.4, 9.0},
     {100, 101, 102, 103, 104, 7}},
    {"IntoAnEmptySegment",
     [](IDataSetContainer* o) {
         // The receiving segment is empty, so the index 2 has to come entirely from the segment
         // before it.
         return MakeTimeColumn({2, 0}, false, o);
     },
     {0.0, 0.1, 9.0},
     {100, 101, 7}},
    {"DerivedDependentStore",
     [](IDataSetContainer* o) { return DerivedStoreColumn(true, o); },
     {0.0, 0.1, 9.0},
     {100, 101, 7}},
    {"DerivedIndependentStore",
     [](IDataSetContainer* o) { return DerivedStoreColumn(false, o); },
     {0.0, 0.1, 9.0},
     {100, 101, 7}},
};

class DataSetSampleAppendCases : public DataSetEditTest,
                                 public ::testing::WithParamInterface<SampleAppendCase>
{
};

TEST_P(DataSetSampleAppendCases, AnnouncesTheNewLastIndexWithTheOwnerFlag)
{
    const SampleAppendCase& c = GetParam();
    FakeDataSetContainer owner;
    owner.containerFlag = true;
    std::unique_ptr<ZDataSet> dataSet = c.make(&owner);
    // The expected values include the new sample, so its index is their count less one: 2 for
    // {100, 101, 7}.
    const uint32_t last = uint32_t(c.values.size() - 1);
    {
        // The log lives in this inner block only. Its end leaves the data set without a listener
        // for the append that follows.
        ChangeLog log(*dataSet);
        ASSERT_EQ(dataSet->AppendData(ZDataValue(9.0), ZDataValue(7.0)), DataError::NoError);
        ASSERT_EQ(log.changes, (std::vector<Change>{{last, last, Kind::Appended}}));
        EXPECT_TRUE(log.changes[0].ownerFlag);
        EXPECT_EQ(log.readEvents, 1);
    }
    EXPECT_EQ(dataSet->GetFullDataCount(), last + 1);
    EXPECT_EQ(DependentValues(*dataSet), c.values);
    EXPECT_EQ(IndependentValues(*dataSet), c.times);
    // Appends that nobody hears still count, and the next listener hears the right index.
    ASSERT_EQ(dataSet->AppendData(ZDataValue(9.5), ZDataValue(8.0)), DataError::NoError);
    ChangeLog later(*dataSet);
    // Changed after the data set has already sent an event with the flag set. The next event must
    // show the owner's flag as it is now, not one remembered from before.
    owner.containerFlag = false;
    ASSERT_EQ(dataSet->AppendData(ZDataValue(10.0), ZDataValue(9.0)), DataError::NoError);
    // With `last` = 2, the first append was announced as 2, the unheard one took 3, and this one
    // is 4, which makes five samples.
    ASSERT_EQ(later.changes, (std::vector<Change>{{last + 2, last + 2, Kind::Appended}}));
    EXPECT_FALSE(later.changes[0].ownerFlag);
    EXPECT_EQ(dataSet->GetFullDataCount(), last + 3);
}

INSTANTIATE_TEST_SUITE_P(Appends, DataSetSampleAppendCases, ::testing::ValuesIn(kSampleAppends),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataSetEditTest, RefusedTimeTakesBackTheValueAndAnnouncesNothing)
{
    FakeDataSetContainer owner;
    // The value store has room for 2000 samples, the time store for fewer.
    auto values = std::make_unique<ZDataCache>();
    // Reserved before the resize failure is switched on below, so the values keep their room while
    // the times run out of theirs.
    ASSERT_TRUE(values->Reserve(2000));
    auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable,
                                              Numbers({}), std::move(values), &owner);
    m_files.failResize = [](qint64 bytes) { return bytes > 12000; };
    DataError error = DataError::NoError;
    uint32_t appended = 0;
    while (appended < 2000 && error == DataError::NoError) {
        error = dataSet->AppendData(ZDataValue(double(appended)), ZDataValue(1.0));
        if (error == DataError::NoError)
            ++appended;
    }
    ASSERT_NE(error, DataError::NoError);
    // The value store has room for 2000 samples, so a refusal before that number comes from the
    // time store.
    ASSERT_LT(appended, 2000u);
    EXPECT_EQ(owner.storageFailures, 1);
    // There was room for the value of the refused sample. It has to be taken out again, or the
    // value column would be one longer than the time column and end in a value without a time.
    EXPECT_EQ(dataSet->GetFullDataCount(), appended);
    EXPECT_EQ(DependentValues(*dataSet).size(), appended);
    EXPECT_EQ(IndependentValues(*dataSet).size(), appended);
    // Refused again, heard by nobody.
    ChangeLog log(*dataSet);
    EXPECT_NE(dataSet->AppendData(ZDataValue(1e6), ZDataValue(1.0)), DataError::NoError);
    EXPECT_TRUE(log.changes.empty());
    EXPECT_EQ(dataSet->GetFullDataCount(), appended);
}

TEST_F(DataSetEditTest, FailedStoreGrowthReachesTheOwner)
{
    FakeDataSetContainer owner;
    auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable,
                                              Numbers({0.0}), Numbers({1.0}), &owner);
    // Growth past the first reservation fails; shrinking back to it works.
    m_files.failResize = [](qint64 bytes) { return bytes > 12000; };
    DataError error = DataError::NoError;
    // The upper bound only ends the loop if no growth is ever refused; the check below then fails.
    for (int i = 1; i < 200000 && error == DataError::NoError; ++i)
        error = dataSet->AppendData(ZDataValue(double(i)), ZDataValue(1.0));
    EXPECT_NE(error, DataError::NoError);
    EXPECT_EQ(owner.storageFailures, 1);
    // Whichever of the two stores could not grow, the columns must be equally long afterwards.
    EXPECT_EQ(IndependentValues(*dataSet).size(), DependentValues(*dataSet).size());
}

} // namespace

namespace {

TEST_F(DataSetEditTest, RawTextCarriesSamplesOverAndAfterTheExistingOnes)
{
    auto source = MakeTimeColumn({10});
    QByteArray text;
    ASSERT_EQ(source->GetRawDataText(6, 4, 0, true, text), DataError::NoError);
    // Each column is a Base64 text of its own. Four samples of 12 bytes are 48 bytes and take 64
    // characters, (4 * 12 * 4 + 2) / 3 = 194 / 3 = 64, so two columns take 128.
    EXPECT_EQ(text.size(), 2 * ((4 * 12 * 4 + 2) / 3));

    auto target = MakeTimeColumn({8});
    ChangeLog log(*target);
    // Writes over samples 6 and 7 and appends 8 and 9. The whole range goes out as one Modified
    // event, although half of it is new.
    ASSERT_EQ(target->SetRawDataText(6, 4, true, text), DataError::NoError);
    EXPECT_EQ(DependentValues(*target), Values(0, 10));
    EXPECT_EQ(IndependentValues(*target), Times(0, 10));
    EXPECT_EQ(log.changes, (std::vector<Change>{{6, 9, Kind::Modified}}));

    QByteArray dependentOnly;
    ASSERT_EQ(source->GetRawDataText(0, 2, 0, false, dependentOnly), DataError::NoError);
    // The target now has ten samples, so 10 and 11 would be new and need times that this text does
    // not carry.
    ASSERT_EQ(target->SetRawDataText(10, 2, false, dependentOnly), DataError::InvalidOperation); // no times
    // Samples 3 and 4 exist and have their times, so values alone are enough. The text says
    // nothing of where its samples came from: the values of 0 and 1 land at 3 and 4.
    ASSERT_EQ(target->SetRawDataText(3, 2, false, dependentOnly), DataError::NoError);
    EXPECT_EQ(DependentValues(*target)[3], 100.0);
    EXPECT_EQ(DependentValues(*target)[4], 101.0);
}

TEST_F(DataSetEditTest, RawTextAndBlocksKeepEmptyAndImaginarySamples)
{
    // Samples that are not plain readings must arrive as what they were, not
    // as real numbers.
    auto source = MakeTimeColumn({4});
    ZDataValue time;
    ASSERT_EQ(source->GetIndependentAtIndex(1, time), DataError::NoError);
    // Passing the sample's own time back makes this a change of the value alone.
    ASSERT_EQ(source->ReplaceDataAtIndex(1, time, ZDataValue()), DataError::NoError);
    ASSERT_EQ(source->GetIndependentAtIndex(2, time), DataError::NoError);
    ASSERT_EQ(source->ReplaceDataAtIndex(2, time, ZDataValue::MakeImaginary(5.0)), DataError::NoError);
    // Returns nothing, so ASSERT may be used inside. A failed ASSERT leaves only this lambda, and
    // the test goes on to the next way of transfer.
    auto expectStates = [](const ZDataSet& dataSet, const char* how) {
        ZDataValue value;
        ASSERT_EQ(dataSet.GetDataAtIndex(1, value), DataError::NoError) << how;
        EXPECT_TRUE(value.IsEmpty()) << how;
        ASSERT_EQ(dataSet.GetDataAtIndex(2, value), DataError::NoError) << how;
        EXPECT_TRUE(value.IsImaginary()) << how;
        ASSERT_EQ(dataSet.GetDataAtIndex(3, value), DataError::NoError) << how;
        EXPECT_EQ(value.ToDouble(), 103.0) << how;
    };
    expectStates(*source, "source");

    QByteArray text;
    ASSERT_EQ(source->GetRawDataText(0, 4, 0, true, text), DataError::NoError);
    // The target starts with four plain readings, so an empty or imaginary sample found later must
    // have come with the text.
    auto byText = MakeTimeColumn({4});
    ASSERT_EQ(byText->SetRawDataText(0, 4, true, text), DataError::NoError);
    expectStates(*byText, "raw text");

    QByteArray block;
    ASSERT_EQ(source->SerializeBlock(0, 4, true, block), DataError::NoError);
    // This target is empty, so the block's samples are appended here, where the text above
    // overwrote existing ones.
    auto byBlock = MakeTimeColumn({0});
    ASSERT_EQ(byBlock->ReadSerializedBlock(block.constData(), block.size(), true, 0), DataError::NoError);
    expectStates(*byBlock, "block");
}

TEST_F(DataSetEditTest, BadRawTextChangesNothing)
{
    auto source = MakeTimeColumn({4});
    QByteArray good;
    // Two samples are 24 bytes per column, which take 32 characters, so the good text has 64.
    ASSERT_EQ(source->GetRawDataText(0, 2, 0, true, good), DataError::NoError);
    QByteArray badState = good;
    {
        // A record whose state byte is 9.
        QByteArray bytes(24, '\0');
        bytes[0] = 9;
        // The first half of the text is replaced by a column of the same 32 characters and the
        // second half stays good. Length and alphabet are right, so the state byte alone can cause
        // the refusal.
        badState = bytes.toBase64() + good.mid(good.size() / 2);
    }
    QByteArray badCharacter = good;
    // The length stays the same, but '*' is not in the Base64 alphabet.
    badCharacter[5] = '*';
    const struct
    {
        const char* name;
        uint32_t first;
        // Fixes how long the text must be: three samples need 2 * 48 = 96 characters and the good
        // text has 64. The huge count would overflow 32 bits when multiplied by 12 bytes, and is
        // refused as an index error.
        uint32_t count;
        QByteArray text;
        DataError result;
    } cases[] = {
        {"short", 0, 2, good.left(good.size() - 4), DataError::InvalidValue},
        {"empty", 0, 2, QByteArray(), DataError::InvalidValue},
        {"count too large", 0, 3, good, DataError::InvalidValue},
        {"foreign character", 0, 2, badCharacter, DataError::InvalidValue},
        {"unknown state", 0, 2, badState, DataError::InvalidValue},
        {"gap after the end", 6, 2, good, DataError::InvalidIndex},
        {"huge count", 0, 0xFFFFFFF0u, good, DataError::InvalidIndex},
    };
    for (const auto& c : cases) {
        // Four samples end at index 3, so the case that starts at 6 would leave 4 and 5 without
        // samples.
        auto target = MakeTimeColumn({4});
        ChangeLog log(*target);
        EXPECT_EQ(target->SetRawDataText(c.first, c.count, true, c.text), c.result) << c.name;
        // The text has to be checked as a whole before the first write; otherwise a fault late in
        // it would leave some samples changed.
        EXPECT_EQ(DependentValues(*target), Values(0, 4)) << c.name;
        EXPECT_TRUE(log.changes.empty()) << c.name;
    }
    auto split = MakeTimeColumn({1, 3});
    // Samples 0 and 1 lie in different segments. Raw text works within one segment only, for
    // writing as well as for reading.
    EXPECT_EQ(split->SetRawDataText(0, 2, true, good), DataError::InvalidOperation);
    EXPECT_EQ(split->GetRawDataText(0, 2, 0, true, good), DataError::InvalidOperation);
}

} // namespace

namespace {

// A timer column: times and values both computed every 0.5 from 0.0 to 2.0.
std::unique_ptr<ZDataSet> MakeTimer(IDataSetContainer* owner)
{
    auto times = std::make_unique<ZIntervalCache>(0.5);
    // The count is enough to give the column its samples, since they follow from the step; no
    // value is appended.
    times->SetCount(5);
    auto values = std::make_unique<ZIntervalCache>(0.5);
    values->SetCount(5);
    return std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable,
                                      std::move(times), std::move(values), owner);
}

TEST_F(DataSetEditTest, TimerColumnsExtendShrinkAndStopAtTheStopValue)
{
    FakeDataSetContainer owner;
    auto timer = MakeTimer(&owner);
    ChangeLog log(*timer);
    // The column already ends at 2.0, so this call changes and announces nothing.
    EXPECT_EQ(timer->ExtendDataToValue(ZDataValue(2.0), false, false), DataError::NoError);
    // A value before the end shortens the column: sample 4, at 2.0, is removed.
    EXPECT_EQ(timer->ExtendDataToValue(ZDataValue(1.5), false, false), DataError::NoError);
    EXPECT_EQ(timer->GetFullDataCount(), 4u);
    // Brings back 2.0 and adds 2.5, at indexes 4 and 5.
    EXPECT_EQ(timer->ExtendDataToValue(ZDataValue(2.5), false, false), DataError::NoError);
    timer->SetStopValue(3.0);
    // The stop value cuts the extension: from 2.5 the column grows by one sample, 3.0 at index 6,
    // and not on to 9.0.
    EXPECT_EQ(timer->ExtendDataToValue(ZDataValue(9.0), false, false), DataError::NoError);
    // The column already stands at its stop value, so no sample is added, and the owner has had
    // one notice from both calls together.
    EXPECT_EQ(timer->ExtendDataToValue(ZDataValue(9.5), false, false), DataError::NoError);
    EXPECT_EQ(IndependentValues(*timer).back(), 3.0);
    EXPECT_EQ(log.changes,
              (std::vector<Change>{{4, 4, Kind::Deleted}, {4, 5, Kind::Appended}, {6, 6, Kind::Appended}}));
    EXPECT_EQ(owner.stopNotices, 1);
}

TEST_F(DataSetEditTest, ResetRangeRefusesAReversedRangeAndStartsAgain)
{
    auto timer = MakeTimer(nullptr);
    ChangeLog log(*timer);
    // A start after the end is refused before the column is touched, so the five samples are still
    // there.
    EXPECT_EQ(timer->ResetDataRange(ZDataValue(3.0), ZDataValue(1.0), false, false),
              DataError::InvalidOperation);
    EXPECT_EQ(timer->GetFullDataCount(), 5u);
    // The column is computed anew from 1.0 instead of being cut down: (2.0 - 1.0) / 0.5 + 1 = 3
    // samples, at indexes 0 to 2.
    EXPECT_EQ(timer->ResetDataRange(ZDataValue(1.0), ZDataValue(2.0), false, false), DataError::NoError);
    EXPECT_EQ(IndependentValues(*timer), (std::vector<double>{1.0, 1.5, 2.0}));
    EXPECT_EQ(log.changes, (std::vector<Change>{{0, 2, Kind::Modified}}));
}

TEST_F(DataSetEditTest, ClearingALargeRangeEmptiesEverySampleInChunks)
{
    auto dataSet = MakeTimeColumn({250010});
    ChangeLog log(*dataSet);
    // Both ends are included, so 250001 samples are emptied. However the work is divided,
    // listeners hear of it once, as one range.
    ASSERT_EQ(dataSet->ClearDataRangeAtIndex(3, 250003), DataError::NoError);
    EXPECT_EQ(log.changes, (std::vector<Change>{{3, 250003, Kind::Modified}}));
    // Samples 2 and 250004 lie just outside the range and must keep their readings. The others are
    // its two ends and points between them, where a part that began late or stopped early would
    // leave a sample standing.
    for (uint32_t i : {2u, 3u, 100002u, 100003u, 200003u, 250003u, 250004u}) {
        ZDataValue value;
        ASSERT_EQ(dataSet->GetDataAtIndex(i, value), DataError::NoError);
        EXPECT_EQ(value.IsEmpty(), i >= 3 && i <= 250003) << i;
    }
    // The index equals the sample count, so it is one past the last sample, and the range has
    // nothing to clip to.
    EXPECT_EQ(dataSet->ClearDataRangeAtIndex(250010, 250020), DataError::InvalidIndex);
    EXPECT_EQ(dataSet->ClearDataRangeAtIndex(5, 4), DataError::InvalidIndex);
}

} // namespace
