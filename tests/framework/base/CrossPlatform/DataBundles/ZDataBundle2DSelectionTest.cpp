/*
 * Exercises how a two-column bundle resolves selections to samples, and how it keeps a pair of
 * value ranges, one per column, together. Tests take a selection from the ZSelectionManager
 * singleton, change the local copy, hand it to the bundle and read the stored one back by id.
 * Point results arrive through the bundle's SelectionUpdated event. The runs of a pair come from a
 * scan that may finish later, so they are awaited with WaitUntil, and a message queue is attached
 * to the test's thread for the whole test. That queue has to be released after the base fixture's
 * teardown.
 */
#include "Bundle2DFixture.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Selections/ZSelectionSetKey.h"
#include "DataStore/Selections/ZSelectionUpdatedEventArgs.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "support/MessageCapture.h"
#include "support/WaitUntil.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

using ZData::DataError;

// An adapter whose reads of single values fail from an index on.
class FailsFromIndex : public ZDataAdapter
{
public:
    // The value passed is the first index that fails: with 5, indices 0 to 4 are read by the base
    // class and 5 and above return StorageBufferError.
    explicit FailsFromIndex(uint32_t from) : ZDataAdapter(60), m_from(from) {}
    // No copy can be made of this adapter; the bundle is handed the single instance through a
    // unique_ptr.
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return 1099; }
    void GetDescriptor(ZDataAdapterDescriptor&) const override {}
    DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override
    {
        return index >= m_from ? DataError::StorageBufferError : ZDataAdapter::GetDataAtIndex(index, value);
    }

private:
    uint32_t m_from;
};

// ---- the selection pair --------------------------------------------------------------------------

class Bundle2DSelectionTest : public Bundle2DEditTest
{
protected:
    // The base fixture is set up first, then the queue is bound to the thread that runs the test
    // body.
    void SetUp() override
    {
        Bundle2DEditTest::SetUp();
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
    }
    // The queue is released last, so it still exists while the base fixture takes its own objects
    // down.
    void TearDown() override
    {
        Bundle2DEditTest::TearDown();
        queue.reset();
    }
    // Remembers the points each selection update of the bundle carries.
    struct Updates : ZEventHandlerHost
    {
        // Results are stored by value, so they can be checked after the event's argument object is
        // gone.
        std::vector<ZSelectionResult> seen;
        void On(ZData::IDataBundle&, ZData::ZSelectionUpdatedEventArgs& args)
        {
            seen.push_back(args.GetResult());
        }
    };
    // Creates a selection for the column in the fixture's scope and sets the range on the local
    // copy only. The manager's stored selection keeps its type None until the bundle's
    // UpdateSelection writes it back. begin may be larger than end.
    ZSelection IndexSelection(int input, uint32_t begin, uint32_t end)
    {
        ZSelectionManager& manager = ZSelectionManager::Instance();
        // The qualified GetInputToken calls ZDataBundle's own version, whatever a derived class
        // declares under that name.
        ZSelection selection =
            manager.FindSelection(manager.CreateSelection(bundle->ZDataBundle::GetInputToken(input), scope));
        selection.SetIndexRange(begin, end);
        return selection;
    }
    // Runs allows for a null result, but tests that dereference it directly must first have made a
    // selection in that column.
    ZSelectionSet* SetOf(int input) const
    {
        return ZSelectionManager::Instance().FindSelectionSet(
            scope, ZSelectionSetKey(bundle->ZDataBundle::GetInputToken(input)));
    }
    // The index ranges of the internal selections of the input's column.
    std::vector<std::pair<uint32_t, uint32_t>> Runs(int input) const
    {
        std::vector<std::pair<uint32_t, uint32_t>> runs;
        std::vector<ZSelection> selections;
        // A column without a set gives an empty list, so a wait for certain runs simply goes on.
        if (ZSelectionSet* set = SetOf(input))
            set->CopySelections(selections);
        for (const ZSelection& selection : selections) {
            // The set also holds the selections that were put there by id, such as the value range
            // behind a scan. Without this filter they would appear among the runs and the exact
            // comparisons would fail.
            if (selection.IsInternal())
                runs.emplace_back(selection.GetLowIndex(), selection.GetHighIndex());
        }
        return runs;
    }

    // Has to outlive the objects of the base fixture; see TearDown.
    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
};

TEST_F(Bundle2DSelectionTest, IndexSelectionsGetTheirStartStopAndMiddlePoints)
{
    MakeBundle();
    Updates updates;
    bundle->SelectionUpdated.AddHandler(MakeDelegate(&updates, &Updates::On));
    struct Case
    {
        const char* name;
        uint32_t begin;
        uint32_t end;
        // start and stop are the ordered bounds: 9 and 1 given backwards are expected as 1 and 9.
        uint32_t start;
        uint32_t stop;
        // Half the sum of start and stop, rounded down: 2 and 7 give 9 / 2 = 4, while 1 and 9 give
        // 5.
        uint32_t middle;
    };
    const Case cases[] = {
        {"one sample", 4, 4, 4, 4, 4},
        {"a range", 2, 7, 2, 7, 4},
        {"given backwards", 9, 1, 1, 9, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Results of the previous case are dropped, so an update that raises no event cannot pass
        // on old points.
        updates.seen.clear();
        ZSelection selection = IndexSelection(1, c.begin, c.end);
        bundle->UpdateSelection(1, selection, true);
        // Stops the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(updates.seen.empty());
        const ZSelectionResult& points = updates.seen.back();
        EXPECT_EQ(1u, points.count) << "the points are valid";
        EXPECT_EQ(c.start, points.firstIndex);
        EXPECT_EQ(c.stop, points.lastIndex);
        EXPECT_EQ(c.middle, points.middleIndex);
        // Both columns hold 100 + i: the points are read from the rows.
        EXPECT_DOUBLE_EQ(100.0 + c.start, points.firstValue1.ToDouble());
        EXPECT_DOUBLE_EQ(100.0 + c.start, points.firstValue2.ToDouble());
        EXPECT_DOUBLE_EQ(100.0 + c.stop, points.lastValue2.ToDouble());
        EXPECT_DOUBLE_EQ(100.0 + c.middle, points.middleValue1.ToDouble());
        // Read back from the manager: the update has stored the ordered range, so the backwards
        // case has 1 as its low index there too.
        EXPECT_EQ(c.start, ZSelectionManager::Instance().FindSelection(selection.GetID()).GetLowIndex());
    }

    // A value range carries no points; it is stored as it is.
    updates.seen.clear();
    // The index range 0 to 0 is a placeholder; SetValueRange turns the selection into a value
    // range before the bundle sees it.
    ZSelection range = IndexSelection(1, 0, 0);
    range.SetValueRange(ZDataValue(101.0), ZDataValue(103.0));
    bundle->UpdateSelection(1, range, true);
    // The event is raised for a value range as well; a count of 0 is what tells the listener that
    // there are no points.
    ASSERT_FALSE(updates.seen.empty());
    EXPECT_EQ(0u, updates.seen.back().count);
    EXPECT_EQ(ZSelection::ValueRange, ZSelectionManager::Instance().FindSelection(range.GetID()).GetType());

    // A bad input index does nothing.
    updates.seen.clear();
    ZSelection other = IndexSelection(1, 1, 2);
    // The bundle has inputs 0 and 1, so 2 is the first index out of range.
    bundle->UpdateSelection(2, other, true);
    EXPECT_TRUE(updates.seen.empty());
    EXPECT_EQ(ZSelection::IndexRange, other.GetType()) << "left as it was";
}

TEST_F(Bundle2DSelectionTest, AFailedPointReadIsLoggedAndEmptiesTheSelection)
{
    MakeBundle();
    // Put on the Y input: rows 0 to 4 stay readable, rows from 5 on fail.
    bundle->AddInputAdapter(1, std::make_unique<FailsFromIndex>(5));
    struct Case
    {
        const char* name;
        uint32_t begin;
        uint32_t end;
        // The words naming the point whose read failed; they are filled into the expected log
        // line.
        const char* logged;
    };
    // For 6 to 8 the very first read fails. For 2 to 7 row 2 is read and row 7 fails, which
    // reaches the error path of the second point.
    const Case cases[] = {
        {"the start fails", 6, 8, "start point"},
        {"the stop fails", 2, 7, "stop point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZSelection selection = IndexSelection(1, c.begin, c.end);
        // Kept before the call, because the failed update clears the id of the local selection and
        // the stored one could not be looked up any more.
        const QUuid id = selection.GetID();
        MessageCapture capture;
        bundle->UpdateSelection(1, selection, true);
        EXPECT_TRUE(selection.GetID().isNull()) << "handed over as the empty selection";
        EXPECT_TRUE(selection.IsEmpty());
        // The line is compared in full, so a change to the logged wording or to the number of the
        // error code has to be made here as well.
        const QString expected =
            QStringLiteral("ZDataBundle2D::UpdateSelection: Error getting data values for "
                           "index type selection %1: errorr = StorageBufferError(4)")
                .arg(QLatin1String(c.logged));
        EXPECT_TRUE(capture.GetLines().contains(expected)) << capture.GetLines().join('\n').toStdString();
        // The stored selection is left as it was.
        EXPECT_EQ(ZSelection::None, ZSelectionManager::Instance().FindSelection(id).GetType());
    }
}

TEST_F(Bundle2DSelectionTest, RowsAlignedByTimeAreSelectedAsTheColumnsOwnSamples)
{
    // X every 0.1 s, Y every 0.2 s: odd rows of Y are interpolated.
    TestMeasurementKind* x = AddMeasurement();
    y = AddMeasurement();
    bundle = std::make_unique<ZDataBundle2D>(nullptr);
    bundle->SetInputSource(0, x, AddSeries(x, 1, 10), true, false, false, false);
    bundle->SetInputSource(1, y, AddHalfRateSeries(y), true, false, false, false);
    // Must be the scope IndexSelection uses, so that the bundle and the test work on the same
    // selections.
    bundle->SetSelectionScope(scope);
    bundle->FlushAlignment();
    // The row numbers used below hold only for alignment by time with interpolation, and only if
    // at least nine rows exist.
    ASSERT_EQ(3u, bundle->GetEffectiveAlignmentMode());
    ASSERT_GE(bundle->GetAlignedCount(), 9);

    Updates updates;
    bundle->SelectionUpdated.AddHandler(MakeDelegate(&updates, &Updates::On));
    // Rows 1..5: the first sample of Y at or after row 1 is sample 1 (row 2),
    // the last at or before row 5 is sample 2 (row 4).
    ZSelection selection = IndexSelection(1, 1, 5);
    bundle->UpdateSelection(1, selection, true);
    // From here the selection counts samples of Y and no longer aligned rows, which the mapped
    // mark records.
    EXPECT_EQ(1u, selection.GetLowIndex());
    EXPECT_EQ(2u, selection.GetHighIndex());
    EXPECT_TRUE(selection.AreIndicesMapped());
    ASSERT_FALSE(updates.seen.empty());
    const ZSelectionResult& points = updates.seen.back();
    EXPECT_EQ(2u, points.firstIndex) << "the points are read at the samples' rows";
    EXPECT_EQ(4u, points.lastIndex);
    // The middle is taken between the rows 2 and 4, not between the samples 1 and 2. Row 3 is an
    // interpolated one.
    EXPECT_EQ(3u, points.middleIndex);
    EXPECT_DOUBLE_EQ(201.0, points.firstValue2.ToDouble());
    EXPECT_DOUBLE_EQ(202.0, points.lastValue2.ToDouble());

    // Mapped once: a second update keeps the samples.
    bundle->UpdateSelection(1, selection, true);
    // If the mark were ignored, samples 1 to 2 would be taken for rows 1 to 2 and mapped again,
    // leaving sample 1 to sample 1.
    EXPECT_EQ(1u, selection.GetLowIndex());
    EXPECT_EQ(2u, selection.GetHighIndex());
}

TEST_F(Bundle2DSelectionTest, AValueRangePairIsScannedIntoRunsOfBothColumns)
{
    MakeBundle();
    ZSelection a;
    ZSelection b;
    // The first range covers rows 2 to 5. The second is given backwards and covers rows 4 to 8
    // once its bounds are ordered, which is why its low value is 104.
    bundle->SelectValueRanges(0, ZDataValue(102.0), ZDataValue(105.0), a, 1, ZDataValue(108.0),
                              ZDataValue(104.0), b);
    ASSERT_FALSE(a.GetID().isNull());
    ASSERT_FALSE(b.GetID().isNull());
    EXPECT_EQ(bundle.get(), a.GetOwningBundle());
    EXPECT_EQ(ZSelection::ValueRange, ZSelectionManager::Instance().FindSelection(b.GetID()).GetType());
    EXPECT_DOUBLE_EQ(104.0, ZSelectionManager::Instance().FindSelection(b.GetID()).GetLowValue().ToDouble());
    // Rows 4 and 5 lie in both ranges.
    const std::vector<std::pair<uint32_t, uint32_t>> expected{{4u, 5u}};
    // The call returns before the runs need to exist, so both columns are polled.
    EXPECT_TRUE(WaitUntil([&] { return Runs(1) == expected; }));
    EXPECT_TRUE(WaitUntil([&] { return Runs(0) == expected; }));

    // A second call moves the same selections.
    ZSelection a2;
    ZSelection b2;
    // Rows 0 to 1 meet rows 0 to 9. a2 and b2 come in without ids and are given those of the
    // selections the columns already have.
    bundle->SelectValueRanges(0, ZDataValue(100.0), ZDataValue(101.0), a2, 1, ZDataValue(100.0),
                              ZDataValue(109.0), b2);
    EXPECT_EQ(a.GetID(), a2.GetID());
    EXPECT_EQ(b.GetID(), b2.GetID());
    const std::vector<std::pair<uint32_t, uint32_t>> moved{{0u, 1u}};
    EXPECT_TRUE(WaitUntil([&] { return Runs(1) == moved; }));

    // Taken away the runs come back when the pair is linked again.
    SetOf(1)->RemoveRunSelections(b.GetID());
    SetOf(1)->RemoveRunSelections(a.GetID());
    // The Y column has to be empty here, or the wait below would succeed on the old runs.
    ASSERT_TRUE(Runs(1).empty());
    // Takes no arguments: the bundle finds the pair again from the selections already in place.
    bundle->RelinkSelectionPair();
    EXPECT_TRUE(WaitUntil([&] { return Runs(1) == moved; }));

    // One input out of range: nothing is scanned, the other is still made.
    ZSelection none;
    ZSelection made;
    // Input 2 does not exist, so its selection stays without an id, while the Y range is still
    // handed out under the id it had before.
    bundle->SelectValueRanges(2, ZDataValue(0.0), ZDataValue(1.0), none, 1, ZDataValue(100.0),
                              ZDataValue(101.0), made);
    EXPECT_TRUE(none.GetID().isNull());
    EXPECT_EQ(b.GetID(), made.GetID());
}

TEST_F(Bundle2DSelectionTest, APairIsPutInPlaceOrRemovedAsAWhole)
{
    MakeBundle();
    // Two ranges that are not stored yet are made in their columns' sets.
    ZSelection a = ActiveRange(100.0, 102.0);
    ZSelection b = ActiveRange(101.0, 109.0);
    // Stores both ranges and writes the new ids into a and b. Rows 0 to 2 and rows 1 to 9 share
    // rows 1 to 2.
    bundle->SetSelectionPair(0, a, 1, b, false);
    ASSERT_FALSE(a.GetID().isNull());
    ASSERT_FALSE(b.GetID().isNull());
    EXPECT_DOUBLE_EQ(109.0, ZSelectionManager::Instance().FindSelection(b.GetID()).GetHighValue().ToDouble());
    const std::vector<std::pair<uint32_t, uint32_t>> expected{{1u, 2u}};
    EXPECT_TRUE(WaitUntil([&] { return Runs(1) == expected; }));
    EXPECT_NE(nullptr, bundle->FindInputSelectionSet(1)) << "the Y column marks what is selected";

    // Switched off: both go.
    ZSelection off = ZSelectionManager::Instance().FindSelection(a.GetID());
    off.SetActive(false);
    // Passed on as it was stored. Only the first selection was switched off, and its flag decides
    // for both.
    ZSelection second = ZSelectionManager::Instance().FindSelection(b.GetID());
    bundle->SetSelectionPair(0, off, 1, second, false);
    // For an id it does not hold the manager returns a selection with a null id, which is how a
    // removal is recognised.
    EXPECT_TRUE(ZSelectionManager::Instance().FindSelection(a.GetID()).GetID().isNull());
    EXPECT_TRUE(ZSelectionManager::Instance().FindSelection(b.GetID()).GetID().isNull());

    // An index selection as the first of an active pair changes nothing.
    ZSelection index = IndexSelection(0, 1, 2);
    ZSelection range = ActiveRange(100.0, 101.0);
    bundle->SetSelectionPair(0, index, 1, range, true);
    // Still without an id: the range was not stored either, so the pair is refused as a whole.
    EXPECT_TRUE(range.GetID().isNull());

    // Bad input indices: only the owning bundle is set.
    ZSelection c;
    ZSelection d;
    // The first input is valid and only the second is not, yet no selection is made for either.
    bundle->SetSelectionPair(0, c, 5, d, true);
    EXPECT_EQ(bundle.get(), d.GetOwningBundle());
    EXPECT_TRUE(c.GetID().isNull());
}

TEST_F(Bundle2DSelectionTest, TheRangeOfATimeColumnIsKeptAsTheWorkingSelection)
{
    TestMeasurementKind* time = AddMeasurement(1002);
    y = AddMeasurement();
    bundle = std::make_unique<ZDataBundle2D>(nullptr);
    const QUuid run = AddSeries(time, 1, 10);
    bundle->SetInputSource(0, time, run, true, false, false, false);
    bundle->SetInputSource(1, y, AddSeries(y, 1, 10), true, false, false, false);
    bundle->SetSelectionScope(scope);
    bundle->FlushAlignment();
    // Given backwards; the working selection below has the ordered low value 101.
    ZSelection a = ActiveRange(103.0, 101.0);
    ZSelection b = ActiveRange(100.0, 109.0);
    bundle->SetSelectionPair(0, a, 1, b, false);
    ASSERT_FALSE(a.GetID().isNull());
    EXPECT_EQ(a.GetID(), bundle->GetWorkingSelection().GetID());
    EXPECT_DOUBLE_EQ(101.0, bundle->GetWorkingSelection().GetLowValue().ToDouble());

    // Removing the pair forgets it.
    ZSelection off = a;
    off.SetActive(false);
    // The selection switched off has the id of the working selection, and that is cleared together
    // with the stored pair.
    bundle->SetSelectionPair(0, off, 1, b, false);
    EXPECT_TRUE(bundle->GetWorkingSelection().GetID().isNull());

    // The X column lists the working selection while its set holds none.
    ZSelection kept = a;
    // A fresh id is in no selection set, so finding it in the X column's list proves that it came
    // from the working selection.
    kept.SetID(QUuid::createUuid());
    bundle->SetWorkingSelection(kept);
    ASSERT_EQ(1u, bundle->GetInputSelections(0).size());
    EXPECT_EQ(kept.GetID(), bundle->GetInputSelections(0)[0].GetID());
    EXPECT_TRUE(bundle->GetInputSelections(1).empty()) << "only the X column keeps one";
    // The input index matters as well as the id: the same id is ignored for Y and clears the
    // working selection for X.
    bundle->RemoveSelection(1, kept.GetID());
    EXPECT_FALSE(bundle->GetWorkingSelection().GetID().isNull()) << "removing from Y leaves it";
    bundle->RemoveSelection(0, kept.GetID());
    EXPECT_TRUE(bundle->GetWorkingSelection().GetID().isNull());
    EXPECT_TRUE(bundle->GetInputSelections(0).empty());
}

TEST_F(Bundle2DSelectionTest, SelectAllWidensTheXColumnsOwnSelection)
{
    MakeBundle();
    ZSelection a;
    ZSelection b;
    // Without a selection in the X column a stays empty, though b is still given its owning
    // bundle.
    bundle->SelectAll(a, b);
    EXPECT_TRUE(a.GetID().isNull()) << "no selection of the X column: nothing to widen";
    EXPECT_EQ(bundle.get(), b.GetOwningBundle());

    ZSelection range = IndexSelection(0, 2, 3);
    // Stores the range first, since SelectAll looks for a selection the X column already has.
    bundle->UpdateSelection(0, range, true);
    bundle->SelectAll(a, b);
    // The existing selection is changed in place: the id stays and the type becomes Everything.
    EXPECT_EQ(range.GetID(), a.GetID());
    const ZSelection stored = ZSelectionManager::Instance().FindSelection(a.GetID());
    EXPECT_EQ(ZSelection::Everything, stored.GetType());
    EXPECT_FALSE(stored.IsEmpty());
}

TEST_F(Bundle2DSelectionTest, UndoingADeletionLinksThePairAgain)
{
    MakeBundle();
    ZSelection a;
    ZSelection b;
    // Rows 2 to 3 meet the whole column, so the runs, and then the deleted rows, are 2 to 3.
    bundle->SelectValueRanges(0, ZDataValue(102.0), ZDataValue(103.0), a, 1, ZDataValue(100.0),
                              ZDataValue(109.0), b);
    const std::vector<std::pair<uint32_t, uint32_t>> expected{{2u, 3u}};
    ASSERT_TRUE(WaitUntil([&] { return Runs(1) == expected; }));
    ASSERT_EQ(DataError::NoError, bundle->DeleteSelectedData());
    EXPECT_EQ(Without(2, 3), Values(1));
    EXPECT_EQ(DataError::NoError, bundle->UndoLastDeletion());
    // The undo puts the saved selections back; only a new scan of the pair
    // brings runs taken away now back again.
    for (int input : {0, 1}) {
        // Both ids are removed from both columns, so no saved run is left that could satisfy the
        // final wait.
        SetOf(input)->RemoveRunSelections(a.GetID());
        SetOf(input)->RemoveRunSelections(b.GetID());
    }
    ASSERT_TRUE(Runs(1).empty());
    // Brings the rows up to date after the undo, so that the pair is scanned against the restored
    // values.
    bundle->FlushAlignment();
    EXPECT_EQ(Without(-1, -1), Values(1));
    EXPECT_TRUE(WaitUntil([&] { return Runs(1) == expected; }));
}

} // namespace
