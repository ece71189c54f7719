// Grouped deletions and exclusions of a bundle's inputs with their undo
// stacks, and the search for the sample nearest to a value, over the
// many-input bundle.
#include "BundleFixture.h"
#include "DataBundles/ZDataBundlenD.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Selections/ZSelectionSetKey.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Range = ZDataBundle::RangeRecord;

} // namespace

// Gives each test a selection scope of its own and one bundle, which MakeBundle builds from the
// runs it is given. The helpers below reach the inputs through that bundle, so MakeBundle has to
// run before Select or Values.
class BundleEditingTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        scope = QUuid::createUuid();
        ZSelectionManager::Instance().AddScope(scope);
    }
    void TearDown() override
    {
        // The bundle is destroyed first, while the selection scopes and what the base fixture
        // holds are still there.
        bundle.reset();
        ZSelectionManager::Instance().RemoveAllScopes();
        BundleTest::TearDown();
    }
    // A bundle over the runs, one input each, lined up by index.
    ZDataBundlenD& MakeBundle(const std::vector<std::pair<TestMeasurementKind*, QUuid>>& runs)
    {
        // A second call destroys the bundle of the first, so a reference returned earlier must not
        // be used after it. The table tests rely on this to start each case with an empty undo
        // stack.
        bundle = std::make_unique<ZDataBundlenD>(nullptr);
        bundle->StopUpdates();
        for (const auto& run : runs)
            bundle->AddInput(repository->MakeToken(run.first->GetEUID(), run.second));
        // The inputs are added between StopUpdates and EndInputs, and the alignment is flushed
        // last, so the caller gets a bundle with no alignment work left over from the binding.
        bundle->EndInputs();
        bundle->SetSelectionScope(scope);
        bundle->FlushAlignment();
        return *bundle;
    }
    // Adds a run holding the given values at the times 0, 1, 2 and so on, and returns its id for
    // MakeBundle. The sample index therefore equals the position in the vector, which the search
    // cases use for their expected indexes.
    QUuid AddValues(TestMeasurementKind* sensor, const std::vector<double>& values)
    {
        std::vector<double> times;
        for (size_t i = 0; i < values.size(); ++i)
            times.push_back(double(i));
        const QUuid id = QUuid::createUuid();
        EXPECT_TRUE(sensor->AddDataSet(std::make_unique<ZDataSet>(id, 1u, 1, false, ZDataSet::TimeVariable,
                                                                  datasettest::Numbers(times),
                                                                  datasettest::Numbers(values), sensor)));
        return id;
    }
    // An index selection of the input's column in the bundle's scope.
    QUuid Select(int input, uint32_t low, uint32_t high)
    {
        ZSelectionManager& manager = ZSelectionManager::Instance();
        // The qualified name calls ZDataBundle's own GetInputToken, whatever ZDataBundlenD may
        // declare under that name.
        const QUuid id = manager.CreateSelection(bundle->ZDataBundle::GetInputToken(input), scope);
        ZSelection selection = manager.FindSelection(id);
        // The range is set on a local object, so it has to be handed to the manager again with
        // UpdateOrAddSelection before the bundle can find it.
        selection.SetIndexRange(low, high);
        manager.UpdateOrAddSelection(selection, true, false, ZSelectionResult());
        return id;
    }
    // Reads the input back through the bundle sample by sample. A failed read marks the test as
    // failed but the loop goes on, so the vector keeps one entry per reported sample.
    std::vector<double> Values(int input) const
    {
        std::vector<double> out;
        for (uint32_t i = 0; i < bundle->GetInputValueCount(input); ++i) {
            ZDataValue value;
            EXPECT_EQ(bundle->ReadInputValueAt(input, i, value), ZData::DataError::NoError);
            out.push_back(value.GetRawValue());
        }
        return out;
    }
    // 100 + i for every i of 0..n-1 not in the removed ranges.
    static std::vector<double> Without(int n, const std::vector<std::pair<int, int>>& removed)
    {
        // The removed ranges include both ends. Without(12, {{2, 3}, {9, 11}}) leaves 100, 101 and
        // 104 to 108, seven values, to be compared with what a run still holds after a deletion.
        std::vector<double> out;
        for (int i = 0; i < n; ++i) {
            bool gone = false;
            for (const auto& range : removed)
                gone = gone || (i >= range.first && i <= range.second);
            if (!gone)
                out.push_back(100.0 + i);
        }
        return out;
    }

    QUuid scope;
    std::unique_ptr<ZDataBundlenD> bundle;
};

// ---- deletion ---------------------------------------------------------------------------------

TEST_F(BundleEditingTest, RangesOfOneColumnAreJoinedAndDeletedFromTheLastDown)
{
    // A case gives the ranges as the caller passes them, by input, and the sample ranges that
    // should be missing afterwards. The two differ where ranges are joined, turned round or cut
    // off.
    struct Case
    {
        const char* name;
        std::vector<Range> ranges;
        std::vector<std::pair<int, int>> removed;
    };
    // In the touching case 14 to 10 is read as 10 to 14, and 15 to 16 follows without a gap, so 10
    // to 16 goes as one piece. In the last case the column has 40 samples, so 35 to 90 stops at
    // 39.
    const Case cases[] = {
        {"overlapping", {{0, 10, 20, false}, {0, 15, 30, false}}, {{10, 30}}},
        {"two inputs on one column", {{0, 10, 20, false}, {1, 15, 30, false}}, {{10, 30}}},
        {"apart", {{0, 10, 12, false}, {0, 20, 22, false}}, {{10, 12}, {20, 22}}},
        {"apart, given last first", {{0, 20, 22, false}, {0, 10, 12, false}}, {{10, 12}, {20, 22}}},
        {"touching and reversed", {{0, 14, 10, false}, {1, 15, 16, false}}, {{10, 16}}},
        {"reaching past the end", {{0, 35, 90, false}}, {{35, 39}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMeasurementKind* sensor = AddMeasurement();
        const QUuid run = AddRun(sensor, 1, 40);
        // Both inputs read the same run, so ranges given for input 0 and input 1 fall on one
        // column and have to be joined across the inputs. Deleting them one after the other would
        // shift the samples under the second range.
        MakeBundle({{sensor, run}, {sensor, run}});
        EXPECT_EQ(bundle->DeleteRanges(c.ranges), ZData::DataError::NoError);
        EXPECT_EQ(Values(0), Without(40, c.removed));
        // One call makes one undo group, even where two separate ranges are deleted, so a single
        // undo brings the whole column back.
        EXPECT_EQ(bundle->GetDeletionStackDepth(), 1);
        EXPECT_EQ(bundle->UndoLastDeletion(), ZData::DataError::NoError);
        EXPECT_EQ(Values(0), Without(40, {}));
        EXPECT_EQ(bundle->GetDeletionStackDepth(), 0);
        // Undoing a deletion with an empty stack counts as success. The exclusion stack differs:
        // its undo answers TransactionIDNotFound when it is empty.
        EXPECT_EQ(bundle->UndoLastDeletion(), ZData::DataError::NoError) << "nothing left to undo";
    }
}

// The deletion works from the selections of the bundle's scope, and its undo has to restore two
// things: the samples, and the index ranges of the selections that the deletion changed.
TEST_F(BundleEditingTest, DeletingSelectedDataIsUndoneWithItsSelections)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 40);
    MakeBundle({{sensor, run}});
    // The first two selections overlap and are deleted as 10 to 30, which is 21 samples. The third
    // adds 35 to 37, so 16 of the 40 samples stay.
    const QUuid first = Select(0, 10, 20);
    const QUuid second = Select(0, 15, 30);
    const QUuid later = Select(0, 35, 37);

    EXPECT_EQ(bundle->DeleteSelectedData({0, 5}), ZData::DataError::NoError) << "a bad input is skipped";
    EXPECT_EQ(Values(0), Without(40, {{10, 30}, {35, 37}}));
    ZSelectionManager& manager = ZSelectionManager::Instance();
    EXPECT_EQ(bundle->GetDeletionStackDepth(), 1);

    // Two ranges, two selection changes: undone newest first.
    EXPECT_EQ(bundle->UndoLastDeletion(), ZData::DataError::NoError);
    EXPECT_EQ(Values(0), Without(40, {}));
    // The first two selections were joined for the deletion, yet each must come back under its own
    // id with its own bounds, not with the joined range 10 to 30.
    const std::pair<QUuid, std::pair<uint32_t, uint32_t>> expected[] = {
        {first, {10, 20}}, {second, {15, 30}}, {later, {35, 37}}};
    for (const auto& e : expected) {
        const ZSelection selection = manager.FindSelection(e.first);
        EXPECT_EQ(selection.GetLowIndex(), e.second.first);
        EXPECT_EQ(selection.GetHighIndex(), e.second.second);
    }
}

// ---- exclusion -------------------------------------------------------------------------------

TEST_F(BundleEditingTest, ExcludedRunsAreCollectedUpToTheLastSampleAndDeleted)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 12);
    MakeBundle({{sensor, run}});
    // The run has 12 samples, so the second range ends on the last index, 11. No included sample
    // follows it to close the run when the exclusions are collected.
    EXPECT_EQ(bundle->ExcludeRanges({{0, 2, 3, false}, {0, 9, 11, false}}), ZData::DataError::NoError);
    std::vector<Range> collected;
    bundle->CollectExcludedRanges(0, collected);
    ASSERT_EQ(collected.size(), 2u);
    EXPECT_EQ(collected[0].first, 2u);
    EXPECT_EQ(collected[0].last, 3u);
    EXPECT_EQ(collected[1].first, 9u);
    EXPECT_EQ(collected[1].last, 11u) << "a run reaching the last sample ends at count - 1";

    // Deleting the excluded samples takes their marks with them: seven samples remain and none of
    // them is excluded.
    EXPECT_EQ(bundle->DeleteExcludedData({0}), ZData::DataError::NoError);
    EXPECT_EQ(Values(0), Without(12, {{2, 3}, {9, 11}}));
    EXPECT_FALSE(bundle->HasExcludedData());
}

// Follows one stack through an exclusion, an inclusion and both undos. Including everything does
// not empty the stack but is pushed onto it as a change of its own.
TEST_F(BundleEditingTest, ExcludingSelectionsMarksThemAppliedAndIncludeAllIsUndoneAsOneGroup)
{
    TestMeasurementKind* a = AddMeasurement();
    TestMeasurementKind* b = AddMeasurement();
    MakeBundle({{a, AddRun(a, 1, 10)}, {b, AddRun(b, 1, 10)}});
    const QUuid selection = Select(0, 1, 2);
    Select(1, 5, 6);
    // Excluding the selections of both inputs is one group, although it touches two columns. That
    // is why the depth is 2, not 3, after the inclusion.
    EXPECT_EQ(bundle->ExcludeSelectedData({0, 1}), ZData::DataError::NoError);
    // The selection object itself has to carry the mark as well as the samples it covers.
    EXPECT_TRUE(ZSelectionManager::Instance().FindSelection(selection).HasExcludedPoint());
    EXPECT_TRUE(bundle->HasInputExcludedData(0));
    EXPECT_TRUE(bundle->AnyExcludedInRange(1, 5, 6));

    EXPECT_EQ(bundle->IncludeAllData(), ZData::DataError::NoError);
    EXPECT_FALSE(bundle->HasExcludedData());
    EXPECT_EQ(bundle->GetInclusionStackDepth(), 2);
    EXPECT_EQ(bundle->UndoLastExclusion(), ZData::DataError::NoError);
    EXPECT_TRUE(bundle->AnyExcludedInRange(0, 1, 2)) << "undoing the inclusion excludes again";
    EXPECT_TRUE(bundle->AnyExcludedInRange(1, 5, 6));
    // The second undo takes back the exclusion itself, for both columns at once. After it the
    // stack is empty, so the third undo has nothing to find.
    EXPECT_EQ(bundle->UndoLastExclusion(), ZData::DataError::NoError);
    EXPECT_FALSE(bundle->HasExcludedData());
    EXPECT_EQ(bundle->UndoLastExclusion(), ZData::DataError::TransactionIDNotFound);
}

// An undo whose column went keeps its group and reports why.
TEST_F(BundleEditingTest, AnUndoAfterTheDataSetWentFailsAndKeepsTheGroup)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 10);
    MakeBundle({{sensor, run}});
    // The exclusion and the deletion go onto separate stacks, so each is undone by its own call
    // and each stack has a depth of 1.
    EXPECT_EQ(bundle->ExcludeRanges({{0, 1, 2, false}}), ZData::DataError::NoError);
    EXPECT_EQ(bundle->DeleteRanges({{0, 5, 6, false}}), ZData::DataError::NoError);
    // With the run gone neither undo can reach its column. A failed undo must leave its group on
    // the stack, so both depths stay at 1.
    sensor->DeleteDataSet(run, false);
    EXPECT_EQ(bundle->UndoLastExclusion(), ZData::DataError::NoDataConnection);
    EXPECT_EQ(bundle->GetInclusionStackDepth(), 1);
    EXPECT_NE(bundle->UndoLastDeletion(), ZData::DataError::NoError);
    EXPECT_EQ(bundle->GetDeletionStackDepth(), 1);
}

// ---- value search -------------------------------------------------------------------------------

TEST_F(BundleEditingTest, FindIndexOfValuePassesOverEqualAndExcludedSamples)
{
    // The search looks for the nearest sample strictly above or below the value, and index is -1
    // where there is none. In these cases more is true exactly where a second sample that is not
    // excluded lies on the asked side.
    struct Case
    {
        const char* name;
        std::vector<double> values;
        std::vector<std::pair<uint32_t, uint32_t>> excluded;
        double value;
        bool above;
        int index;
        bool more;
    };
    // Below 2.5 in 1, 2, 3 the nearest is index 1, and more is true because 1 lies below as well.
    // Below 2.0 the equal sample does not count, which leaves index 0 and nothing more. In the
    // unsorted 3, 1, 2.6, 0 the nearest above 2.5 is 2.6 at index 2, though 3 comes first.
    const Case cases[] = {
        {"sorted above", {1, 2, 3}, {}, 2.5, true, 2, false},
        {"sorted below", {1, 2, 3}, {}, 2.5, false, 1, true},
        {"equal above", {1, 2, 3}, {}, 2.0, true, 2, false},
        {"equal below", {1, 2, 3}, {}, 2.0, false, 0, false},
        {"excluded passed over", {1, 2, 3, 4}, {{2, 2}}, 2.5, true, 3, false},
        {"all below excluded", {1, 2, 3}, {{0, 1}}, 2.5, false, -1, false},
        {"nothing above", {1, 2, 3}, {}, 3.5, true, -1, false},
        {"unsorted above", {3, 1, 2.6, 0}, {}, 2.5, true, 2, true},
        {"unsorted below", {3, 1, 2.6, 0}, {}, 2.5, false, 1, true},
        {"unsorted, the last sample", {5, 1, 4, 2.7}, {}, 2.5, true, 3, true},
        {"one sample", {4}, {}, 2.5, true, 0, false},
        {"one sample on the other side", {4}, {}, 2.5, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMeasurementKind* sensor = AddMeasurement();
        MakeBundle({{sensor, AddValues(sensor, c.values)}});
        for (const auto& range : c.excluded)
            ASSERT_EQ(bundle->ExcludeRanges({{0, range.first, range.second, false}}),
                      ZData::DataError::NoError);
        ZDataValue found;
        ZStringValue text;
        // Index starts at a value that no case expects, so a search that leaves it unwritten
        // fails. Likewise more starts as true, which shows up in the cases expecting false.
        int index = 7;
        bool more = true;
        EXPECT_EQ(bundle->FindIndexOfValue(0, ZDataValue(c.value), c.above, found, text, index, more),
                  ZData::DataError::NoError);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(more, c.more);
        if (c.index >= 0) {
            EXPECT_DOUBLE_EQ(found.GetRawValue(), c.values[size_t(c.index)]);
        }
    }
}

TEST_F(BundleEditingTest, FindIndexOfValueRefusesWhatItCannotSearch)
{
    TestMeasurementKind* sensor = AddMeasurement();
    MakeBundle({{sensor, AddValues(sensor, {1, 2, 3})}});
    // The empty token adds an input without a column. Index 1 is therefore valid but has nothing
    // to search, which gives another error than the index -1.
    bundle->AddInput(ZDataToken());
    ZDataValue found;
    ZStringValue text;
    int index = 0;
    bool more = false;
    // Searching for NaN is not an error: the call succeeds and finds nothing, so index changes
    // from 0 to -1.
    EXPECT_EQ(bundle->FindIndexOfValue(0, ZDataValue(std::nan("")), true, found, text, index, more),
              ZData::DataError::NoError);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(bundle->FindIndexOfValue(-1, ZDataValue(1.0), true, found, text, index, more),
              ZData::DataError::InputIndexInvalid);
    EXPECT_EQ(bundle->FindIndexOfValue(1, ZDataValue(1.0), true, found, text, index, more),
              ZData::DataError::NoDataConnection);
}

// Two bundles edit one column in turn; each undo takes back only its own.
TEST_F(BundleEditingTest, TwoBundlesOnOneColumnUndoOnlyTheirOwnTransactions)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1, 10);
    ZDataBundlenD& first = MakeBundle({{sensor, run}});
    // The second bundle is built directly, because another call of MakeBundle would destroy the
    // first one.
    ZDataBundlenD second(nullptr);
    second.AddInput(repository->MakeToken(sensor->GetEUID(), run));
    EXPECT_EQ(first.ExcludeRanges({{0, 1, 2, false}}), ZData::DataError::NoError);
    EXPECT_EQ(second.ExcludeRanges({{0, 5, 6, false}}), ZData::DataError::NoError);
    EXPECT_EQ(first.ExcludeRanges({{0, 8, 8, false}}), ZData::DataError::NoError);

    // The exclusions alternate between the bundles on one column. The first bundle's undo takes
    // back 8, its newest, and the second's then takes back 5 to 6, although that was not the
    // column's latest change. Each result is checked through the other bundle, which reads the
    // same marks.
    EXPECT_EQ(first.UndoLastExclusion(), ZData::DataError::NoError);
    EXPECT_FALSE(second.AnyExcludedInRange(0, 8, 8));
    EXPECT_EQ(second.UndoLastExclusion(), ZData::DataError::NoError);
    EXPECT_FALSE(first.AnyExcludedInRange(0, 5, 6));
    EXPECT_TRUE(first.AnyExcludedInRange(0, 1, 2)) << "the first bundle's older exclusion stays";
    EXPECT_EQ(first.UndoLastExclusion(), ZData::DataError::NoError);
    EXPECT_FALSE(second.HasExcludedData());
}
