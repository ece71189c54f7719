/*
 * Checks a sparse list that holds a record only for indexes with attribute bits set. The first
 * tests pin down single operations on small lists, mostly built by ListWith, and compare records,
 * bounds, preview count and reported change runs. The last test applies thousands of random edits
 * both to the list and to DenseModel, a plain vector with one entry per index. ExpectSameAs
 * compares the two after each step, so a new list operation needs a matching one in the model.
 */
#include "DataStore/Storage/ZAttributeExceptionList.h"
#include "DataStoreTestValues.h"

#include <QDomDocument>
#include <gtest/gtest.h>
#include <random>

namespace {

using Record = ZAttributeExceptionList::Record;
using storagetest::kExcluded;
using storagetest::kNone;
constexpr uint32_t kPreview = ZAttributeExceptionList::PreviewBit;

// Goes through SetBitsAtIndex, so bounds and preview count are kept up as in normal use, and bits
// in the low byte do not reach the list.
ZAttributeExceptionList ListWith(std::initializer_list<Record> records)
{
    ZAttributeExceptionList list;
    for (const Record& r : records)
        list.SetBitsAtIndex(r.index, r.bits);
    return list;
}

TEST(ZAttributeExceptionList, EmptyListAnswersNeutrally)
{
    ZAttributeExceptionList list;
    EXPECT_EQ(list.GetBitsAtIndex(0), 0u);
    EXPECT_FALSE(list.HasAttributeInRange(0, 10));
    // An index without a record counts as not excluded, so an empty list is all non-excluded.
    EXPECT_TRUE(list.HasNonExcludedInRange(0, 10));
    // Starting from 0 shows that ClearPreviewRun writes kNone itself when there is no run.
    uint32_t first = 0, last = 0;
    list.ClearPreviewRun(first, last);
    EXPECT_EQ(first, kNone);
    EXPECT_EQ(last, kNone);
    QVector<AttributeRangeChange> changes;
    list.ClearExclusion(0, 5, changes);
    EXPECT_TRUE(changes.isEmpty());
}

TEST(ZAttributeExceptionList, SettingBitsKeepsBoundsAndPreviewCount)
{
    ZAttributeExceptionList list;
    list.SetBitsAtIndex(7, 0x401); // the state byte is never recorded
    ASSERT_EQ(list.GetRecords(), (std::vector<Record>{{7, 0x400}}));
    EXPECT_EQ(list.GetFirstIndex(), 7u);
    EXPECT_EQ(list.GetLastIndex(), 7u);
    EXPECT_EQ(list.GetPreviewCount(), 1u);

    // Only the low byte is set, so nothing is left to record. The record must disappear rather
    // than stay with zero bits, and both bounds go back to kNone.
    list.SetBitsAtIndex(7, 1);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetFirstIndex(), kNone);
    EXPECT_EQ(list.GetLastIndex(), kNone);
    EXPECT_EQ(list.GetPreviewCount(), 0u);
}

TEST(ZAttributeExceptionList, ExclusionReportsOnlyTheRunsThatChanged)
{
    auto list = ListWith({{5, kExcluded}});
    QVector<AttributeRangeChange> changes;
    list.SetExclusion(3, 8, changes);
    // Index 5 was excluded already and splits the report into 3 to 4 and 6 to 8. The first number
    // of a change is 1 for exclusion set and 2 for exclusion cleared; both ends are inclusive.
    EXPECT_EQ(changes, (QVector<AttributeRangeChange>{{1, 3, 4}, {1, 6, 8}}));
    for (uint32_t i = 3; i <= 8; ++i)
        EXPECT_EQ(list.GetBitsAtIndex(i), kExcluded) << i;
    EXPECT_FALSE(list.HasNonExcludedInRange(3, 8));

    changes.clear();
    list.ClearExclusion(3, 8, changes);
    // This time all six indexes change, so they come back as a single run.
    EXPECT_EQ(changes, (QVector<AttributeRangeChange>{{2, 3, 8}}));
    EXPECT_TRUE(list.IsEmpty());
}

TEST(ZAttributeExceptionList, ClearingExclusionKeepsOtherBits)
{
    auto list = ListWith({{2, kExcluded | kPreview}, {3, kExcluded}, {6, kExcluded}});
    QVector<AttributeRangeChange> changes;
    list.ClearExclusion(0, 10, changes);
    // Indexes 2 and 3 are neighbours and join into one run, 6 stands alone. Index 2 keeps its
    // record for the preview bit, while 3 and 6 have no bits left and lose theirs.
    EXPECT_EQ(changes, (QVector<AttributeRangeChange>{{2, 2, 3}, {2, 6, 6}}));
    EXPECT_EQ(list.GetRecords(), (std::vector<Record>{{2, kPreview}}));
    EXPECT_EQ(list.GetPreviewCount(), 1u);
}

TEST(ZAttributeExceptionList, RangeQueries)
{
    struct Case
    {
        std::initializer_list<Record> records;
        uint32_t first, last;
        // The two answers are independent: a mixed range gives true for both, a range without any
        // index gives false for both. A preview bit alone does not make an index excluded.
        bool hasExcluded, hasNonExcluded;
    };
    // In the first case indexes 6 and 7 have no records, which is enough for a non-excluded index
    // in the range.
    const Case cases[] = {
        {{{8, kExcluded}, {9, kExcluded}, {10, kExcluded}}, 6, 10, true, true},
        {{{6, kExcluded}, {7, kExcluded}, {8, kExcluded}, {9, kExcluded}, {10, kExcluded}},
         6,
         10,
         true,
         false},
        {{{6, kPreview}, {7, kExcluded}}, 6, 7, true, true},
        {{{6, kExcluded}}, 7, 6, false, false},     // reversed range
        {{{6, kExcluded}}, 0, kNone, false, false}, // no last index
        {{{6, kExcluded}}, 20, 30, false, true},    // outside the records
    };
    for (const Case& c : cases) {
        const auto list = ListWith(c.records);
        EXPECT_EQ(list.HasAttributeInRange(c.first, c.last), c.hasExcluded) << c.first << ".." << c.last;
        EXPECT_EQ(list.HasNonExcludedInRange(c.first, c.last), c.hasNonExcluded) << c.first << ".." << c.last;
    }
}

TEST(ZAttributeExceptionList, DeleteRangeMovesLaterRecordsDown)
{
    auto list = ListWith({{1, kExcluded}, {3, kPreview}, {6, kExcluded}});
    // Three indexes go, both ends included. The record at 3 is lost with its preview count, and
    // the one at 6 moves to 6 - 3 = 3.
    list.DeleteRange(2, 4);
    EXPECT_EQ(list.GetRecords(), (std::vector<Record>{{1, kExcluded}, {3, kExcluded}}));
    EXPECT_EQ(list.GetPreviewCount(), 0u);
    EXPECT_EQ(list.GetLastIndex(), 3u);

    list.DeleteRange(0, kNone); // the whole index space
    EXPECT_TRUE(list.IsEmpty());
}

TEST(ZAttributeExceptionList, ShiftIndexesDropsRecordsPushedOutOfRange)
{
    auto list = ListWith({{1, kExcluded}, {0xFFFFFFF0u, kPreview}});
    // Index 1 is the shift point and moves too, to 0x21. 0xFFFFFFF0 + 0x20 does not fit in 32
    // bits; wrapped it would be 0x10, a false record near the start, so it is dropped and no
    // longer counted as a preview.
    list.ShiftIndexes(1, 0x20);
    EXPECT_EQ(list.GetRecords(), (std::vector<Record>{{0x21, kExcluded}}));
    EXPECT_EQ(list.GetPreviewCount(), 0u);
}

TEST(ZAttributeExceptionList, ClearPreviewRunStopsAtTheFirstGap)
{
    auto list = ListWith({{2, kPreview}, {3, kPreview | kExcluded}, {4, kPreview}, {6, kPreview}});
    uint32_t first = 0, last = 0;
    // The run is 2 to 4, as index 5 has no preview bit; 6 is left for another call. Index 3 keeps
    // its record because it is excluded as well.
    list.ClearPreviewRun(first, last);
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(last, 4u);
    EXPECT_EQ(list.GetRecords(), (std::vector<Record>{{3, kExcluded}, {6, kPreview}}));
    EXPECT_EQ(list.GetPreviewCount(), 1u);
}

TEST(ZAttributeExceptionList, SaveAndLoadRoundTripInAnyOrder)
{
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("AttributeExceptionList"));
    auto list = ListWith({{2, kPreview}, {9, kExcluded}});
    list.Save(element);
    ASSERT_EQ(element.childNodes().count(), 2);
    // Attributes are saved as decimal text, so the preview bit 0x400 reads 1024.
    EXPECT_EQ(element.firstChildElement().attribute(QStringLiteral("AttributeExceptionAttributes")), "1024");

    // Reverse the saved records: the reader sorts them.
    element.appendChild(element.firstChild());
    ZAttributeExceptionList loaded;
    // appendChild moves a node that is already in the tree, so there are still two records, now
    // with index 9 ahead of 2.
    loaded.Load(element);
    EXPECT_EQ(loaded.GetRecords(), list.GetRecords());
    EXPECT_EQ(loaded.GetFirstIndex(), 2u);
    EXPECT_EQ(loaded.GetLastIndex(), 9u);
    EXPECT_EQ(loaded.GetPreviewCount(), 1u);
}

TEST(ZAttributeExceptionList, LoadSurvivesMalformedAndDuplicateRecords)
{
    QDomDocument doc;
    // The first record gives index 4 the preview bit, and the second record for 4 adds exclusion
    // instead of replacing it. The element Other is skipped by its name. The index x does not
    // parse and is read as 0, so that record lands at index 0. The attributes -3 count as no bits,
    // so index 5 gets no record.
    doc.setContent(QStringLiteral(
        "<L>"
        "<AttributeExceptionRecord AttributeExceptionIndex='4' AttributeExceptionAttributes='1024'/>"
        "<Other AttributeExceptionIndex='1' AttributeExceptionAttributes='131072'/>"
        "<AttributeExceptionRecord AttributeExceptionIndex='x' AttributeExceptionAttributes='131072'/>"
        "<AttributeExceptionRecord AttributeExceptionIndex='4' AttributeExceptionAttributes='131072'/>"
        "<AttributeExceptionRecord AttributeExceptionIndex='5' AttributeExceptionAttributes='-3'/>"
        "</L>"));
    ZAttributeExceptionList list;
    list.Load(doc.documentElement());
    EXPECT_EQ(list.GetRecords(), (std::vector<Record>{{0, kExcluded}, {4, kExcluded | kPreview}}));
    EXPECT_EQ(list.GetPreviewCount(), 1u);
}

// A dense bit vector is the reference model: index i holds the attribute bits of value i.
class DenseModel
{
public:
    // Reading past the end gives 0, the same answer the list gives for an index without a record.
    // Callers rely on this when they walk beyond the last entry.
    uint32_t At(uint64_t i) const { return i < m_bits.size() ? m_bits[i] : 0; }
    void Set(uint64_t i, uint32_t bits)
    {
        if (i >= m_bits.size())
            m_bits.resize(i + 1, 0);
        // Drops the low byte as the list does; otherwise flags such as 1 would make the two
        // differ.
        m_bits[i] = bits & 0xFFFFFF00u;
    }
    bool Empty() const
    {
        return std::all_of(m_bits.begin(), m_bits.end(), [](uint32_t b) { return b == 0; });
    }
    // Needs first <= last, which the caller checks, since erase must not get a reversed range.
    void Delete(uint32_t first, uint32_t last)
    {
        if (first >= m_bits.size())
            return;
        // The last index is inclusive and cut to the end of the vector: with 10 entries, deleting
        // 8 to 20 erases 8 and 9.
        const uint64_t end = std::min<uint64_t>(last, m_bits.size() - 1);
        m_bits.erase(m_bits.begin() + first, m_bits.begin() + end + 1);
    }
    // Puts count zero entries in front of index. Beyond the end there is nothing to move.
    void Shift(uint32_t index, uint32_t count)
    {
        if (Empty() || index >= m_bits.size())
            return;
        m_bits.insert(m_bits.begin() + index, count, 0);
    }
    // Collects the indexes whose exclusion bit equals wantSet and joins neighbours into runs.
    // These are the indexes an edit is going to change, so it must be called before the model is
    // edited. With only 5 excluded, 3 to 8 and wantSet false give 3 to 4 and 6 to 8. The loop
    // needs last to be below the largest uint32_t, or it would not end.
    QVector<AttributeRangeChange> Runs(uint32_t first, uint32_t last, int type, bool wantSet) const
    {
        QVector<AttributeRangeChange> runs;
        for (uint32_t i = first; i <= last; ++i) {
            if (bool(At(i) & kExcluded) != wantSet)
                continue;
            if (!runs.isEmpty() && runs.back().last + 1 == i)
                runs.back().last = i;
            else
                runs.append({type, i, i});
        }
        return runs;
    }
    size_t Size() const { return m_bits.size(); }

private:
    std::vector<uint32_t> m_bits;
};

void ExpectSameAs(const ZAttributeExceptionList& list, const DenseModel& model, int step)
{
    uint32_t previews = 0, nonZero = 0, first = kNone, last = kNone;
    // Goes four indexes past the model to catch records the list should not have there.
    for (uint32_t i = 0; i < model.Size() + 4; ++i) {
        ASSERT_EQ(list.GetBitsAtIndex(i), model.At(i)) << "index " << i << " after step " << step;
        if (model.At(i)) {
            ++nonZero;
            previews += (model.At(i) & kPreview) ? 1 : 0;
            first = std::min(first, i);
            last = i;
        }
    }
    // Comparing the number of records catches a record kept with zero bits, which reading by index
    // cannot show.
    ASSERT_EQ(list.GetRecords().size(), nonZero) << "after step " << step;
    ASSERT_EQ(list.GetPreviewCount(), previews) << "after step " << step;
    ASSERT_EQ(list.GetFirstIndex(), first) << "after step " << step;
    ASSERT_EQ(list.GetLastIndex(), last) << "after step " << step;
}

TEST(ZAttributeExceptionList, BehavesLikeADenseBitVectorUnderRandomEdits)
{
    // The fixed seed makes each run repeat the same edits, so a step number in a failure message
    // can be reproduced. Taking the remainder of the raw output avoids the standard distributions,
    // whose results differ between libraries.
    std::mt19937 rng(20261212);
    // Includes 0 and values with low-byte bits, so that clearing an index and masking the state
    // byte both occur often.
    const uint32_t flagChoices[] = {0, 1, kPreview, kExcluded, kExcluded | kPreview, 0x10000, 0x10401};
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    auto flags = [&] { return flagChoices[pick(std::size(flagChoices))]; };

    ZAttributeExceptionList list;
    DenseModel model;
    for (int step = 0; step < 4000; ++step) {
        const uint32_t a = 3 + pick(120);
        // About one range in eight is reversed, ending 1 to 3 below a. As a is at least 3, b
        // cannot wrap below 0. The other ranges end 0 to 24 above a.
        const uint32_t b = pick(8) == 0 ? a - 1 - pick(3) : a + pick(25);
        QVector<AttributeRangeChange> changes;
        switch (pick(9)) {
        case 0: {
            const uint32_t f = flags();
            list.SetBitsAtIndex(a, f);
            model.Set(a, f);
            break;
        }
        case 1: {
            const uint32_t f = flags();
            list.SetAttributesInRange(a, b, f);
            for (uint32_t i = a; b >= a && i <= b; ++i)
                model.Set(i, f);
            break;
        }
        case 2: {
            std::vector<uint32_t> block(pick(12));
            // The block may be empty, and a zero flag in it clears its index, as the model's Set
            // does.
            for (uint32_t& f : block)
                f = flags();
            list.UpdateFromFlags(a, block.data(), static_cast<uint32_t>(block.size()));
            for (uint32_t k = 0; k < block.size(); ++k)
                model.Set(a + k, block[k]);
            break;
        }
        case 3: {
            // Worked out before the model changes below. A reversed range is expected to report
            // nothing.
            const auto expected = b >= a ? model.Runs(a, b, 1, false) : QVector<AttributeRangeChange>{};
            list.SetExclusion(a, b, changes);
            ASSERT_EQ(changes, expected) << "step " << step;
            for (uint32_t i = a; b >= a && i <= b; ++i)
                model.Set(i, model.At(i) | kExcluded);
            break;
        }
        case 4: {
            const auto expected = b >= a ? model.Runs(a, b, 2, true) : QVector<AttributeRangeChange>{};
            list.ClearExclusion(a, b, changes);
            ASSERT_EQ(changes, expected) << "step " << step;
            for (uint32_t i = a; b >= a && i <= b; ++i)
                model.Set(i, model.At(i) & ~kExcluded);
            break;
        }
        case 5:
            list.DeleteRange(a, b);
            if (b >= a)
                model.Delete(a, b);
            break;
        case 6: {
            const uint32_t n = 1 + pick(6);
            list.ShiftIndexes(a, n);
            model.Shift(a, n);
            break;
        }
        case 7: {
            uint32_t first = 0, last = 0;
            list.ClearPreviewRun(first, last);
            uint32_t expectFirst = kNone, expectLast = kNone;
            for (uint32_t i = 0; i < model.Size(); ++i) {
                if (model.At(i) & kPreview) {
                    expectFirst = expectLast = i;
                    // Clears the run in the model while walking it and ends on the first index
                    // without the preview bit. For a run of 5 to 7 that is 8, so one step back
                    // gives the inclusive end.
                    while (model.At(expectLast) & kPreview)
                        model.Set(expectLast, model.At(expectLast) & ~kPreview), ++expectLast;
                    --expectLast;
                    break;
                }
            }
            ASSERT_EQ(first, expectFirst) << "step " << step;
            ASSERT_EQ(last, expectLast) << "step " << step;
            break;
        }
        default: {
            bool anyExcluded = false, anyPlain = false;
            // The conditional picks which of the two flags to set. A reversed range skips the loop
            // and leaves both false.
            for (uint32_t i = a; b >= a && i <= b; ++i)
                (model.At(i) & kExcluded ? anyExcluded : anyPlain) = true;
            ASSERT_EQ(list.HasAttributeInRange(a, b), anyExcluded) << "step " << step;
            ASSERT_EQ(list.HasNonExcludedInRange(a, b), anyPlain) << "step " << step;
        }
        }
        ExpectSameAs(list, model, step);
        // A failed ASSERT in ExpectSameAs leaves only that function, so the test has to stop here
        // itself; the later steps would fail as well.
        if (HasFatalFailure())
            return;
    }
}

} // namespace
