/*
 * Checks how a ZSelectionSet stores selections, which events it raises through its scope, and
 * which points, blocks and lanes of values it reports or marks as selected. The fixture puts one
 * heap-allocated set into a scope with a recorder attached, so a test drives the set and then
 * reads the recorded events in order. Helpers build user selections with fresh ids and internal
 * runs tied to a user selection by parent id; the runs take part in storage but not in the event
 * list. Tests interested in a late step clear the recorder after their setup, because setup raises
 * events too.
 */
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Selections/ZSelectionScope.h"

#include "SelectionColumnToken.h"
#include "SelectionEventRecorder.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QDomElement>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Each call draws a new random id, so two selections with equal bounds are still different records
// to the set. To change a stored selection, a test must edit and resend its own copy.
ZSelection ValueSelection(double low, double high)
{
    ZSelection selection(QUuid::createUuid(), kColumn);
    selection.SetValueRange(ZDataValue(low), ZDataValue(high));
    return selection;
}

// Both bounds are inclusive, as the row checks further down rely on: 10 to 20 selects rows 10 and
// 20 but not 9 or 21.
ZSelection IndexSelection(uint32_t low, uint32_t high)
{
    ZSelection selection(QUuid::createUuid(), kColumn);
    selection.SetIndexRange(low, high);
    return selection;
}

// Only the parent's id is used, so the parent need not be stored in the set, or even outlive this
// call. The internal flag keeps the run out of events and user counts, and the parent id lets
// removal of the parent find it.
ZSelection RunOf(const ZSelection& parent, uint32_t low, uint32_t high)
{
    ZSelection run = IndexSelection(low, high);
    run.SetInternal(true);
    run.SetParentID(parent.GetID());
    return run;
}

// A set placed in a scope whose events are recorded.
class SelectionSetTest : public ::testing::Test
{
protected:
    // The recorder is attached before the set joins the scope, so it is already listening when a
    // test makes its first change.
    SelectionSetTest() : scope(QUuid::createUuid()), recorder(scope)
    {
        // The fixture never deletes this set itself; it hands it to the scope, which can destroy
        // it by key.
        set = new ZSelectionSet(ZSelectionSetKey(kColumn));
        scope.AddSelectionSet(set);
    }

    // Must stay declared before the recorder: members are built in declaration order, and the
    // recorder's constructor takes the scope. Destruction runs in reverse, so the recorder goes
    // first.
    ZSelectionScope scope;
    SelectionEventRecorder recorder;
    // Raw pointer to the set in the scope; it must not be used after the scope deletes that set.
    ZSelectionSet* set;
};

} // namespace

// Tokens that differ only in their last two numbers give one key, while another data set id gives
// a different one. The hash is pinned to the two id texts joined in this order with seed 0, so
// changing the order, the text form or the seed breaks the last check.
TEST(SelectionSetKey, EqualityAndHashIgnoreSourceTypeAndUnit)
{
    const ZSelectionSetKey a(ZDataToken(kColumn.GetEUID(), kColumn.GetDataSetID(), 1001, 3));
    const ZSelectionSetKey b(ZDataToken(kColumn.GetEUID(), kColumn.GetDataSetID(), 1002, 9));
    const ZSelectionSetKey otherRun(ZDataToken(kColumn.GetEUID(), QUuid::createUuid(), 1001, 3));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    EXPECT_NE(a, otherRun);
    EXPECT_EQ(a.Hash(), qHash(kColumn.GetEUID().toString() + kColumn.GetDataSetID().toString(), 0));
}

TEST_F(SelectionSetTest, NewIdIsAnnouncedAsAddedEvenWithoutNotify)
{
    const ZSelection selection = ValueSelection(1, 2);
    // The third argument asks for notification. It is false here and the event still comes,
    // because an id the set has not seen is announced regardless.
    set->UpdateSelection(selection, false, false, ZSelectionResult());
    ASSERT_EQ(recorder.Kinds(), std::vector<QString>({"added"}));
    EXPECT_EQ(recorder.entries[0].selection.GetID(), selection.GetID());
    EXPECT_EQ(set->UserSelectionCount(), 1);

    ZSelection internal = RunOf(selection, 0, 3);
    // The opposite case: notification is requested, but the run is internal, so neither the event
    // list nor the user count moves from 1.
    set->UpdateSelection(internal, false, true, ZSelectionResult());
    EXPECT_EQ(recorder.entries.size(), 1u) << "internal selections are not announced";
    EXPECT_EQ(set->UserSelectionCount(), 1);
}

TEST_F(SelectionSetTest, UnchangedSelectionIsNeitherAnnouncedNorReplaced)
{
    ZSelection selection = ValueSelection(1, 2);
    set->UpdateSelection(selection, false, true, ZSelectionResult());
    ZSelection same = selection;
    // The copy keeps the id and the value bounds, so it compares equal to the stored record. The
    // stored low index staying at NoIndex then proves that the update was dropped, not merely kept
    // quiet.
    same.SetOrderedIndexRange(4, 9); // takes no part in a value range's comparison
    set->UpdateSelection(same, false, true, ZSelectionResult());
    EXPECT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(set->GetSelection(selection.GetID()).GetLowIndex(), ZSelection::NoIndex);
}

TEST_F(SelectionSetTest, ActiveFlagAloneIsAnActivationChangeOnly)
{
    ZSelection selection = ValueSelection(1, 2);
    set->UpdateSelection(selection, false, true, ZSelectionResult());
    // The range is untouched, so the set must tell a flag change from a range change: one
    // activation event and no update. The new flag is stored all the same, which leaves the set
    // without an active selection.
    selection.SetActive(false);
    set->UpdateSelection(selection, false, true, ZSelectionResult());
    EXPECT_EQ(recorder.Kinds(), std::vector<QString>({"added", "activation"}));
    EXPECT_FALSE(set->GetSelection(selection.GetID()).IsActive());
    EXPECT_FALSE(set->HasActiveSelection());
}

// One call that changes both the range and the flag raises two events, the update first. The
// result passed in travels with the update, which is why entry 1 carries the count 42.
TEST_F(SelectionSetTest, RangeAndActivationChangeAnnounceUpdateThenActivation)
{
    ZSelection selection = ValueSelection(1, 2);
    set->UpdateSelection(selection, false, true, ZSelectionResult());
    selection.SetValueRange(ZDataValue(1.0), ZDataValue(5.0));
    selection.SetActive(false);
    ZSelectionResult result;
    result.count = 42;
    set->UpdateSelection(selection, false, true, result);
    ASSERT_EQ(recorder.Kinds(), std::vector<QString>({"added", "updated", "activation"}));
    EXPECT_EQ(recorder.entries[1].result.count, 42u);

    // Without notify the range change is stored silently.
    selection.SetValueRange(ZDataValue(0.0), ZDataValue(5.0));
    // The copy is already inactive in the set, so only the range differs here and no activation
    // event can arise. The count of 3 events stays while the low bound moves from 1 to 0.
    set->UpdateSelection(selection, false, false, ZSelectionResult());
    EXPECT_EQ(recorder.entries.size(), 3u);
    EXPECT_DOUBLE_EQ(set->GetSelection(selection.GetID()).GetLowValue().GetRawValue(), 0.0);
}

TEST_F(SelectionSetTest, SecondRecordOfAnUpdateIsTheLastClearedSelection)
{
    ZSelection cleared = ValueSelection(7, 8);
    set->UpdateSelection(cleared, false, true, ZSelectionResult());
    // The run is stored after the user selection, so taking simply the last record on clearing
    // would pick the run and fail the check below.
    set->AddSelection(RunOf(cleared, 1, 2), false);
    set->ClearSelections();
    EXPECT_EQ(set->GetLastClearedSelection().GetID(), cleared.GetID()) << "the last user record, not the run";

    ZSelection selection = ValueSelection(1, 2);
    set->UpdateSelection(selection, false, true, ZSelectionResult());
    selection.SetValueRange(ZDataValue(1.0), ZDataValue(3.0));
    set->UpdateSelection(selection, false, true, ZSelectionResult());
    ASSERT_EQ(recorder.entries.back().kind, "updated");
    // An update event has two records: the changed selection and, as the second, the one
    // remembered from the last clear. The remembered one survives later additions to the set.
    EXPECT_EQ(recorder.entries.back().second.GetID(), cleared.GetID());
}

TEST_F(SelectionSetTest, RemovingAValueSelectionTakesItsRunsSilently)
{
    const ZSelection parent = ValueSelection(1, 2);
    const ZSelection other = ValueSelection(5, 6);
    set->UpdateSelection(parent, false, true, ZSelectionResult());
    set->UpdateSelection(other, false, true, ZSelectionResult());
    // The runs are interleaved on purpose: parent, other, parent. Removal has to check the parent
    // id of each record and cannot stop at the first run or drop a contiguous tail.
    set->AddSelection(RunOf(parent, 0, 4), true);
    set->AddSelection(RunOf(other, 8, 9), true);
    set->AddSelection(RunOf(parent, 10, 12), true);
    recorder.entries.clear();

    // Three of the five records go, the parent and its two runs, but a single event reports it,
    // with the parent as both records. The other selection and its run keep their relative order.
    set->RemoveSelection(parent.GetID());
    ASSERT_EQ(recorder.Kinds(), std::vector<QString>({"removed"}));
    EXPECT_EQ(recorder.entries[0].selection.GetID(), parent.GetID());
    EXPECT_EQ(recorder.entries[0].second.GetID(), parent.GetID());
    std::vector<ZSelection> left;
    set->CopySelections(left);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].GetID(), other.GetID());
    EXPECT_EQ(left[1].GetParentID(), other.GetID());

    set->RemoveSelection(QUuid::createUuid());
    EXPECT_EQ(recorder.entries.size(), 1u) << "an unknown id changes nothing";
}

TEST_F(SelectionSetTest, UnusableValuesAreNeverSelected)
{
    ZSelection all(QUuid::createUuid(), kColumn);
    all.SelectAll();
    set->UpdateSelection(all, false, true, ZSelectionResult());
    set->UpdateSelection(IndexSelection(0, 100), false, true, ZSelectionResult());
    // Establishes that row 5 is selected for an ordinary number, so the refusals below come from
    // the value and not from the row or the ranges.
    ASSERT_TRUE(set->IsPointSelected(5, ZDataValue(1.0)));
    // NaN, a default value, an imaginary one, one with the excluded bit, and one whose flags word
    // has 0x10000000 added to Real. Even a selection of everything does not take them in.
    const ZDataValue unusable[] = {ZDataValue(std::nan("")), ZDataValue(), ZDataValue::MakeImaginary(1.0),
                                   ZDataValue(ZDataValue::ExcludedBit, 1.0),
                                   ZDataValue::FromRaw(0x10000000u | ZDataValue::Real, 1.0)};
    for (const ZDataValue& value : unusable)
        EXPECT_FALSE(set->IsPointSelected(5, value)) << value.GetFlags();
}

TEST_F(SelectionSetTest, PointTestsByIndexAndValue)
{
    ZSelection inactive = IndexSelection(50, 60);
    inactive.SetActive(false);
    // This range holds the 50.0 used in every case below, so the row alone decides. Row 9 is
    // refused although its value fits, because an active index range is present.
    set->UpdateSelection(ValueSelection(0, 100), false, true, ZSelectionResult());
    set->UpdateSelection(IndexSelection(10, 20), false, true, ZSelectionResult());
    set->UpdateSelection(inactive, false, true, ZSelectionResult());

    struct Case
    {
        uint32_t index;
        bool selected;
    } cases[] = {{9, false}, {10, true}, {20, true}, {21, false}, {55, false}};
    for (const Case& c : cases)
        EXPECT_EQ(set->IsPointSelected(c.index, ZDataValue(50.0)), c.selected) << c.index;
    // IsIndexInIndexRange differs from the point test here: row 55 lies in the inactive range 50
    // to 60, which the point test ignored.
    EXPECT_TRUE(set->IsIndexInIndexRange(55)) << "inactive index ranges count here";
}

// The value 5 lies within 0 to 10 both times. With an active index range stored ahead of the value
// range the answer is no; with an inactive one in the same place the value range is reached and
// decides, so 5 passes and 11 does not.
TEST_F(SelectionSetTest, ValueRangeTestStopsAtAnActiveIndexRange)
{
    set->UpdateSelection(IndexSelection(0, 5), false, true, ZSelectionResult());
    set->UpdateSelection(ValueSelection(0, 10), false, true, ZSelectionResult());
    EXPECT_FALSE(set->IsValueInValueRange(ZDataValue(5.0)));

    ZSelectionSet plain{ZSelectionSetKey(kColumn)};
    ZSelection inactive = IndexSelection(0, 5);
    inactive.SetActive(false);
    plain.UpdateSelection(inactive, false, true, ZSelectionResult());
    plain.UpdateSelection(ValueSelection(0, 10), false, true, ZSelectionResult());
    EXPECT_TRUE(plain.IsValueInValueRange(ZDataValue(5.0)));
    EXPECT_FALSE(plain.IsValueInValueRange(ZDataValue(11.0)));
}

TEST_F(SelectionSetTest, MarkSelectedValuesByIndexRanges)
{
    // Marking rewrites the block in place, so each step needs a fresh copy. The first value
    // arrives with the selected bit already set, to show that marking also clears stale marks.
    auto values = [] {
        return std::vector<ZDataValue>{ZDataValue(ZDataValue::SelectedBit, 1.0), ZDataValue(2.0),
                                       ZDataValue(3.0), ZDataValue(std::nan(""))};
    };
    std::vector<ZDataValue> empty = values();
    set->MarkSelectedValues(10, empty);
    EXPECT_FALSE(empty[0].HasAttributes(ZDataValue::SelectedBit)) << "an empty set clears the bit";

    set->UpdateSelection(ValueSelection(0, 10), false, true, ZSelectionResult());
    std::vector<ZDataValue> onlyValueRange = values();
    set->MarkSelectedValues(10, onlyValueRange);
    EXPECT_FALSE(onlyValueRange[0].HasAttributes(ZDataValue::SelectedBit))
        << "a lone value range selects no row by index, as the point test answers";
    EXPECT_FALSE(set->IsPointSelected(10, values()[0]));
    // The lane form takes numbers and flags as two parallel arrays plus a length. One element is
    // enough here: its stale bit must go and the Real bit must stay.
    double number = 1.0;
    uint32_t flags = ZDataValue::SelectedBit | ZDataValue::Real;
    set->MarkSelectedLanes(10, &number, &flags, 1);
    EXPECT_EQ(flags, uint32_t(ZDataValue::Real)) << "lanes read as the block does";

    set->UpdateSelection(IndexSelection(11, 12), false, true, ZSelectionResult());
    std::vector<ZDataValue> marked = values();
    // The first argument is the row of element 0, so the elements stand for rows 10 to 13. The
    // range 11 to 12 marks elements 1 and 2, and element 0 loses the mark it came with.
    set->MarkSelectedValues(10, marked);
    EXPECT_FALSE(marked[0].HasAttributes(ZDataValue::SelectedBit));
    EXPECT_TRUE(marked[1].HasAttributes(ZDataValue::SelectedBit));
    EXPECT_TRUE(marked[2].HasAttributes(ZDataValue::SelectedBit));
    EXPECT_FALSE(marked[3].HasAttributes(ZDataValue::SelectedBit)) << "unusable values are never marked";
}

// A value marks the same by a point test, in a block of values and in a block
// of lanes: same flags word and same number, bit for bit, whatever mark it
// carried in. Unusable values lose a stored mark on every path.
TEST_F(SelectionSetTest, PointBlockAndLaneMarksAgreeBitForBit)
{
    const double nan = std::nan("");
    const ZDataValue kinds[] = {
        ZDataValue(2.5),
        ZDataValue(-7.0),
        ZDataValue(nan),
        ZDataValue(),
        ZDataValue::MakeImaginary(3.0),
        ZDataValue(ZDataValue::ExcludedBit, 1.0),
        ZDataValue::FromRaw(0x10000000u | ZDataValue::Real, 1.0),
        ZDataValue(ZDataValue::ProvisionalBit, 4.0),
    };
    // Each kind goes in twice, first as it is and then with the selected bit added, so kind i sits
    // at positions 2i and 2i + 1. Eight kinds give sixteen values; the check on usable positions
    // below depends on this layout.
    std::vector<ZDataValue> values;
    for (const ZDataValue& kind : kinds) {
        values.push_back(kind);
        values.push_back(ZDataValue::FromRaw(kind.GetFlags() | ZDataValue::SelectedBit, kind.GetRawValue()));
    }
    constexpr uint32_t kFirst = 20;
    const uint32_t count = uint32_t(values.size());
    // Rows 20 to 27 lie in the selection, 28 to 35 do not; a value range
    // beside an index range does not mark blocks.
    set->UpdateSelection(IndexSelection(kFirst, kFirst + count / 2 - 1), false, true, ZSelectionResult());
    set->UpdateSelection(ValueSelection(-100, 100), false, true, ZSelectionResult());
    ZSelectionSet byIndex{ZSelectionSetKey(kColumn)};
    byIndex.UpdateSelection(IndexSelection(kFirst, kFirst + count / 2 - 1), false, true, ZSelectionResult());

    for (const ZSelectionSet* marking :
         {static_cast<const ZSelectionSet*>(&byIndex), static_cast<const ZSelectionSet*>(set)}) {
        std::vector<ZDataValue> block = values;
        marking->MarkSelectedValues(kFirst, block);
        std::vector<double> numbers;
        std::vector<uint32_t> flags;
        for (const ZDataValue& value : values) {
            numbers.push_back(value.GetRawValue());
            flags.push_back(value.GetFlags());
        }
        marking->MarkSelectedLanes(kFirst, numbers.data(), flags.data(), values.size());
        for (uint32_t k = 0; k < count; ++k) {
            const ZDataValue& in = values[k];
            const uint32_t index = kFirst + k;
            // Positions 0 to 3 are 2.5 and -7.0, and 14 and 15 are the provisional 4.0. Positions
            // 4 to 7, NaN and the default value, fall inside the selected rows, so only their kind
            // can keep them unmarked. The provisional pair is usable but lies in rows 34 and 35,
            // outside the selection, so it must end unmarked. Reordering the kinds means changing
            // these limits.
            const bool usable = k < 4 || k >= 14; // real, negative, provisional
            EXPECT_EQ(block[k].HasAttributes(ZDataValue::SelectedBit), usable && k < count / 2)
                << "row " << index << " flags " << in.GetFlags();
            EXPECT_EQ(flags[k], block[k].GetFlags()) << "lanes, row " << index;
            // The lane number must match both the input and the block result. Bytes are compared
            // because NaN is unequal to itself, and == would also miss a change between 0.0 and
            // -0.0.
            const double kept[] = {in.GetRawValue(), block[k].GetRawValue()};
            EXPECT_EQ(0, std::memcmp(&numbers[k], &kept[0], sizeof(double))) << "lanes, row " << index;
            EXPECT_EQ(0, std::memcmp(&numbers[k], &kept[1], sizeof(double))) << "block, row " << index;
            // The point test only answers yes or no, so the flags word it implies is built here by
            // setting or clearing the selected bit and keeping every other bit.
            if (marking == &byIndex) {
                const bool point = byIndex.IsPointSelected(index, in);
                const uint32_t single = point ? in.GetFlags() | ZDataValue::SelectedBit
                                              : in.GetFlags() & ~ZDataValue::SelectedBit;
                EXPECT_EQ(single, block[k].GetFlags()) << "point test, row " << index;
            }
        }
    }
}

TEST_F(SelectionSetTest, SameValueSelectionNeedsEqualBoundsAndActiveFlag)
{
    const ZSelection stored = ValueSelection(1, 2);
    set->UpdateSelection(stored, false, true, ZSelectionResult());
    // The argument has a new id, so the match rests on type, bounds and active flag and not on
    // identity. An index range with the same numbers 1 and 2 does not match.
    EXPECT_TRUE(set->HasSameValueSelection(ValueSelection(1, 2)));
    EXPECT_FALSE(set->HasSameValueSelection(ValueSelection(1, 3)));
    ZSelection inactive = ValueSelection(1, 2);
    inactive.SetActive(false);
    EXPECT_FALSE(set->HasSameValueSelection(inactive));
    EXPECT_FALSE(set->HasSameValueSelection(IndexSelection(1, 2)));
}

// Deleting the set through its scope reports the user selections one by one in stored order. The
// run between them is destroyed without an event.
TEST_F(SelectionSetTest, DestroyingTheSetAnnouncesEachRemoval)
{
    const ZSelection a = ValueSelection(1, 2);
    const ZSelection b = IndexSelection(3, 4);
    set->UpdateSelection(a, false, true, ZSelectionResult());
    set->AddSelection(RunOf(a, 0, 1), false);
    set->UpdateSelection(b, false, true, ZSelectionResult());
    recorder.entries.clear();
    scope.DeleteSelectionSet(ZSelectionSetKey(kColumn));
    ASSERT_EQ(recorder.Kinds(), std::vector<QString>({"removed", "removed"}));
    EXPECT_EQ(recorder.entries[0].selection.GetID(), a.GetID());
    EXPECT_EQ(recorder.entries[1].selection.GetID(), b.GetID());
}

TEST_F(SelectionSetTest, SavesSelectionsInOrderAndLoadsThemSilently)
{
    const ZSelection a = ValueSelection(1, 2);
    const ZSelection b = IndexSelection(3, 4);
    set->UpdateSelection(a, false, true, ZSelectionResult());
    set->UpdateSelection(b, false, true, ZSelectionResult());
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("SelectionSet"));
    set->Save(element);
    ASSERT_EQ(element.elementsByTagName(QStringLiteral("Selection")).size(), 2);

    ZSelectionSet loaded{ZSelectionSetKey(kColumn)};
    // Attached to the recorded scope before loading, so that an event raised by the load would
    // show up; without this the empty list would prove nothing.
    loaded.SetContainer(&scope);
    recorder.entries.clear();
    loaded.Load(element);
    EXPECT_TRUE(recorder.entries.empty());
    std::vector<ZSelection> selections;
    loaded.CopySelections(selections);
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[0].GetID(), a.GetID());
    EXPECT_EQ(selections[1].GetLowIndex(), 3u);
    // Cuts the link to the scope before the local set is destroyed with two selections still in
    // it.
    loaded.SetContainer(nullptr);

    ZSelectionSet emptySet{ZSelectionSetKey(kColumn)};
    QDomElement emptyElement = document.createElement(QStringLiteral("SelectionSet"));
    emptySet.Save(emptyElement);
    EXPECT_FALSE(emptyElement.hasChildNodes());
}

TEST_F(SelectionSetTest, FindsTheFirstUserSelectionOfAColumn)
{
    ZSelection run = RunOf(ValueSelection(0, 1), 0, 1);
    // The run is stored first and has the same column token, so the search must skip internal
    // records to reach the user selection. A second user selection added later checks that the
    // earliest one wins.
    set->AddSelection(run, false);
    const ZSelection user = ValueSelection(1, 2);
    set->UpdateSelection(user, false, true, ZSelectionResult());
    set->UpdateSelection(ValueSelection(3, 4), false, true, ZSelectionResult());

    const ZDataToken otherUnit(kColumn.GetEUID(), kColumn.GetDataSetID(), 1001, 9);
    EXPECT_EQ(set->FindUserSelectionForColumn(otherUnit).GetID(), user.GetID()) << "the unit takes no part";
    const ZDataToken otherRun(kColumn.GetEUID(), QUuid::createUuid(), 1001, 3);
    // No match is reported as a selection with a null id, so callers have to test the id before
    // using the result.
    EXPECT_TRUE(set->FindUserSelectionForColumn(otherRun).GetID().isNull());
    const ZDataToken otherSource(QUuid::createUuid(), kColumn.GetDataSetID(), 1001, 3);
    EXPECT_TRUE(set->FindUserSelectionForColumn(otherSource).GetID().isNull());
}
