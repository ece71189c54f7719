/*
 * Checks a data segment, which keeps a dependent and an independent store at the same length and
 * addresses both by absolute indexes that start at a base index. Changes go through the segment,
 * and the tests then compare the contents of the two stores. To see what happens when half of a
 * change fails, a numeric store that can be told to refuse sits in the independent slot; the
 * dependent store must then look as it did before. The last tests save a segment to XML, restore
 * its data files and load it again, or load elements that must be turned down.
 */
#include "StagingFolderFixture.h"

#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZIndexCache.h"
#include "DataStore/Storage/ZStringCache.h"

#include <QStringList>
#include <functional>

namespace {

using DataError = ZData::DataError;

// A numeric store that refuses every change once told to, as a store whose
// file cannot grow does.
class RefusingCache : public ZDataCache
{
public:
    // Starts false so that a test can fill the store first; once true, the changing calls
    // overridden here fail before touching the data, while reads go on working.
    bool refuse = false;
    DataError AppendValue(const ZDataValue& v) override
    {
        return refuse ? Fail() : ZDataCache::AppendValue(v);
    }
    DataError AppendValues(const QVector<ZDataValue>& v) override
    {
        return refuse ? Fail() : ZDataCache::AppendValues(v);
    }
    DataError AppendDoubles(const double* f, const double* l, uint32_t c, int s, uint32_t a) override
    {
        return refuse ? Fail() : ZDataCache::AppendDoubles(f, l, c, s, a);
    }
    DataError InsertValue(uint32_t i, const ZDataValue& v) override
    {
        return refuse ? Fail() : ZDataCache::InsertValue(i, v);
    }
    DataError InsertValues(uint32_t i, const QVector<ZDataValue>& v) override
    {
        return refuse ? Fail() : ZDataCache::InsertValues(i, v);
    }
    DataError SetValue(uint32_t i, const ZDataValue& v) override
    {
        return refuse ? Fail() : ZDataCache::SetValue(i, v);
    }
    DataError SetValues(uint32_t i, const QVector<ZDataValue>& v) override
    {
        return refuse ? Fail() : ZDataCache::SetValues(i, v);
    }
    DataError DeleteValue(uint32_t i) override { return refuse ? Fail() : ZDataCache::DeleteValue(i); }
    DataError DeleteRange(uint32_t f, uint32_t l) override
    {
        return refuse ? Fail() : ZDataCache::DeleteRange(f, l);
    }

private:
    static DataError Fail() { return DataError::FileSystemError; }
};

// A store as the storage factory hands it out: its file reserved.
template <class Store> std::unique_ptr<Store> NewStore()
{
    auto store = std::make_unique<Store>();
    EXPECT_TRUE(store->Reserve(16));
    return store;
}

QVector<ZDataValue> ToDataValues(std::initializer_list<double> list)
{
    QVector<ZDataValue> values;
    for (double v : list)
        values.append(ZDataValue(v));
    return values;
}

QVector<double> Contents(IDataStorage* store)
{
    QVector<double> contents;
    for (uint32_t i = 0; i < store->GetCount(); ++i) {
        ZDataValue value;
        store->GetValue(i, value);
        // An empty value shows up as -1, so an expected list can contain it; a stored -1 looks the
        // same and has to be told apart by its place.
        contents.append(value.IsEmpty() ? -1.0 : value.ToDouble());
    }
    return contents;
}

class DataSegmentTest : public StagingFolderTest
{
protected:
    // A segment at `base` holding dependent 10, 11, ... and independent 0, 1, ...
    std::unique_ptr<ZDataSegment> MakeSegment(uint32_t base, int count)
    {
        auto dependent = NewStore<ZDataCache>();
        auto independent = NewStore<RefusingCache>();
        // The raw pointer is taken before the segment takes over the store, so a test can switch
        // refusal on later.
        m_independent = independent.get();
        for (int i = 0; i < count; ++i) {
            dependent->AppendValue(ZDataValue(10.0 + i));
            independent->AppendValue(ZDataValue(double(i)));
        }
        auto segment = std::make_unique<ZDataSegment>(std::move(dependent), std::move(independent));
        segment->SetBaseIndex(base);
        return segment;
    }

    // Owned by the segment made last; it dangles once that segment is destroyed and is replaced by
    // the next MakeSegment.
    RefusingCache* m_independent = nullptr;
};

TEST_F(DataSegmentTest, UnplacedSegmentHoldsNoIndexUntilPlaced)
{
    ZDataSegment segment(NewStore<ZDataCache>(), NewStore<ZDataCache>());
    EXPECT_EQ(segment.GetEndIndex(), ZDataSegment::NoIndex);
    ZDataValue value;
    EXPECT_EQ(segment.GetDependentValue(0, value), DataError::InvalidIndex);
    ASSERT_EQ(segment.AppendValuePair(ZDataValue(0.0), ZDataValue(5.0)), DataError::NoError);
    // The pair is stored, but index 0 stays invalid until SetBaseIndex places the segment. The end
    // index is then 0, as it names the last value and not the position after it.
    EXPECT_EQ(segment.GetDependentValue(0, value), DataError::InvalidIndex);
    segment.SetBaseIndex(0);
    EXPECT_EQ(segment.GetEndIndex(), 0u);
    ASSERT_EQ(segment.GetDependentValue(0, value), DataError::NoError);
    EXPECT_EQ(value.ToDouble(), 5.0);
}

TEST_F(DataSegmentTest, AbsoluteIndexesMapOntoStorePositions)
{
    auto segment = MakeSegment(100, 5);
    // Base 100 with five values covers 100 to 104; index 104 is store position 4, which holds 10 +
    // 4 = 14.
    EXPECT_EQ(segment->GetEndIndex(), 104u);
    ZDataValue value;
    ASSERT_EQ(segment->GetDependentValue(104, value), DataError::NoError);
    EXPECT_EQ(value.ToDouble(), 14.0);
    ASSERT_EQ(segment->GetIndependentValue(101, value), DataError::NoError);
    EXPECT_EQ(value.ToDouble(), 1.0);
    EXPECT_EQ(segment->GetDependentValue(105, value), DataError::InvalidIndex);
    EXPECT_EQ(segment->GetDependentValue(99, value), DataError::InvalidIndex);

    uint32_t count = 10;
    QVector<ZDataValue> block;
    // count is asked as 10 and returned as 3, because a read that starts inside is cut at the end:
    // 102, 103 and 104.
    ASSERT_EQ(segment->GetDependentValues(102, count, block), DataError::NoError);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(block.size(), 3);
    EXPECT_EQ(block[0].ToDouble(), 12.0);

    // Unlike a block read, a removal that reaches past the end is refused whole, here by one
    // index, as is a range whose ends are reversed; the count of 5 shows that nothing was removed.
    EXPECT_EQ(segment->RemoveDataRange(102, 105), DataError::InvalidIndex);
    EXPECT_EQ(segment->RemoveDataRange(103, 102), DataError::InvalidIndex);
    EXPECT_EQ(segment->GetCount(), 5u);
    EXPECT_EQ(segment->InsertValuePair(99, ZDataValue(0.0), ZDataValue(0.0)), DataError::InvalidIndex);
}

TEST_F(DataSegmentTest, PairedChangesKeepBothStoresInStep)
{
    auto segment = MakeSegment(10, 3); // dependent 10 11 12, independent 0 1 2
    ASSERT_EQ(segment->AppendValuePair(ZDataValue(3.0), ZDataValue(13.0)), DataError::NoError);
    // Three past the end: three empty fillers, then the value.
    ASSERT_EQ(segment->InsertValuePair(17, ZDataValue(7.0), ZDataValue(17.0)), DataError::NoError);
    // The block goes in before index 11, which moves the old 11 to index 13 and the 17 to index
    // 19.
    ASSERT_EQ(segment->InsertValueBlock(11, ToDataValues({0.5, 0.7}), ToDataValues({10.5, 10.7})),
              DataError::NoError);
    ASSERT_EQ(segment->SetValuePair(10, ZDataValue(-1.0), ZDataValue(9.0)), DataError::NoError);
    // Index 13 now holds the old 11. Its removal shifts the three fillers to 15 through 17, which
    // the next call deletes, leaving the 17 at index 15.
    ASSERT_EQ(segment->RemoveValuePair(13), DataError::NoError);
    ASSERT_EQ(segment->RemoveDataRange(15, 17), DataError::NoError);
    // Each pair is the independent value first, then the dependent one, so 8 and 9 go to one store
    // and 18 and 19 to the other.
    const double interleaved[] = {8.0, 18.0, 9.0, 19.0};
    ASSERT_EQ(segment->AppendInterleavedPairs(interleaved, interleaved + 4, 2, 2, 0), DataError::NoError);
    // Index 17 holds 19, the last value: 19.5 overwrites it and 20 is appended at 18, so a
    // replacement may extend the segment.
    ASSERT_EQ(segment->ReplaceValueBlock(17, ToDataValues({9.5, 10.0}), ToDataValues({19.5, 20.0})),
              DataError::NoError);

    EXPECT_EQ(Contents(segment->GetDependentStorage()),
              (QVector<double>{9, 10.5, 10.7, 12, 13, 17, 18, 19.5, 20}));
    EXPECT_EQ(Contents(segment->GetIndependentStorage()),
              (QVector<double>{-1, 0.5, 0.7, 2, 3, 7, 8, 9.5, 10}));
    EXPECT_EQ(segment->GetEndIndex(), 18u);
}

TEST_F(DataSegmentTest, RefusedIndependentChangeIsUndoneInTheDependentStore)
{
    struct Case
    {
        const char* what;
        std::function<DataError(ZDataSegment&)> change;
    };
    // The cases differ in what has to be undone: appended and inserted values must vanish,
    // overwritten and removed ones must return. The insert at 7 into four values also needs its
    // fillers at 4, 5 and 6 to go, and the block at 6 those at 4 and 5.
    const Case cases[] = {
        {"append pair", [](ZDataSegment& s) { return s.AppendValuePair(ZDataValue(9.0), ZDataValue(9.0)); }},
        {"append block",
         [](ZDataSegment& s) {
             return s.AppendValueBlock(ToDataValues({1, 2, 3}), ToDataValues({1, 2, 3}));
         }},
        {"append interleaved",
         [](ZDataSegment& s) {
             static const double pairs[] = {1, 2, 3, 4};
             return s.AppendInterleavedPairs(pairs, pairs + 4, 2, 2, 0);
         }},
        {"insert inside",
         [](ZDataSegment& s) { return s.InsertValuePair(1, ZDataValue(9.0), ZDataValue(9.0)); }},
        {"insert past end",
         [](ZDataSegment& s) { return s.InsertValuePair(7, ZDataValue(9.0), ZDataValue(9.0)); }},
        {"insert block inside",
         [](ZDataSegment& s) {
             return s.InsertValueBlock(1, ToDataValues({1, 2}), ToDataValues({1, 2}));
         }},
        {"insert block past end",
         [](ZDataSegment& s) {
             return s.InsertValueBlock(6, ToDataValues({1, 2}), ToDataValues({1, 2}));
         }},
        {"set pair", [](ZDataSegment& s) { return s.SetValuePair(2, ZDataValue(9.0), ZDataValue(9.0)); }},
        {"replace block past end",
         [](ZDataSegment& s) {
             // Starts at index 2 of four values, so it overwrites two and appends two; undoing it
             // takes both restoring 12 and 13 and cutting the store back to four.
             return s.ReplaceValueBlock(2, ToDataValues({1, 2, 3, 4}), ToDataValues({1, 2, 3, 4}));
         }},
        {"remove pair", [](ZDataSegment& s) { return s.RemoveValuePair(1); }},
        {"remove range", [](ZDataSegment& s) { return s.RemoveDataRange(0, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh segment for each case keeps one failure from affecting the next, and refusal is
        // turned on after filling, since MakeSegment itself appends.
        auto segment = MakeSegment(0, 4);
        m_independent->refuse = true;
        EXPECT_EQ(c.change(*segment), DataError::FileSystemError);
        EXPECT_EQ(Contents(segment->GetDependentStorage()), (QVector<double>{10, 11, 12, 13}));
        EXPECT_EQ(Contents(segment->GetIndependentStorage()), (QVector<double>{0, 1, 2, 3}));
    }
}

// The undo has to bring back texts and not just numbers, so the dependent store here is a string
// store and its contents are read with GetDependentStringValue.
TEST_F(DataSegmentTest, RefusedIndependentChangeGivesAStringSegmentItsTextsBack)
{
    struct Case
    {
        const char* what;
        std::function<DataError(ZDataSegment&)> change;
    };
    // The value pair case writes a number over a text, and the text must still come back.
    const Case cases[] = {
        {"set text pair",
         [](ZDataSegment& s) {
             return s.SetStringValuePair(1, ZDataValue(9.0), ZStringValue(QStringLiteral("new")));
         }},
        {"set value pair",
         [](ZDataSegment& s) { return s.SetValuePair(1, ZDataValue(9.0), ZDataValue(9.0)); }},
        {"remove pair", [](ZDataSegment& s) { return s.RemoveValuePair(1); }},
        {"remove range", [](ZDataSegment& s) { return s.RemoveDataRange(0, 1); }},
    };
    const QStringList texts{QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dependent = NewStore<ZStringCache>();
        auto independent = NewStore<RefusingCache>();
        RefusingCache* refusing = independent.get();
        for (int i = 0; i < texts.size(); ++i) {
            dependent->AppendStringValue(ZStringValue(texts[i]));
            independent->AppendValue(ZDataValue(double(i)));
        }
        ZDataSegment segment(std::move(dependent), std::move(independent));
        segment.SetBaseIndex(0);
        refusing->refuse = true;
        EXPECT_EQ(c.change(segment), DataError::FileSystemError);
        QStringList kept;
        for (uint32_t i = 0; i < segment.GetCount(); ++i) {
            ZStringValue text;
            segment.GetDependentStringValue(i, text);
            kept.append(text.Text());
        }
        EXPECT_EQ(kept, texts);
        EXPECT_EQ(Contents(segment.GetIndependentStorage()), (QVector<double>{0, 1, 2}));
    }
}

TEST_F(DataSegmentTest, DependentOnlyWriteThatWouldUnbalanceTheStoresIsTakenBack)
{
    auto segment = MakeSegment(0, 3);
    ASSERT_EQ(segment->ReplaceDependentValues(1, ToDataValues({21, 22})), DataError::NoError);
    EXPECT_EQ(Contents(segment->GetDependentStorage()), (QVector<double>{10, 21, 22}));

    // Two values from index 1 fitted in the three rows, but two from index 2 would make four
    // dependent values beside three independent ones. The write fails, and index 2 still holds 22,
    // not 32.
    EXPECT_EQ(segment->ReplaceDependentValues(2, ToDataValues({32, 33})), DataError::InvalidOperation);
    EXPECT_EQ(Contents(segment->GetDependentStorage()), (QVector<double>{10, 21, 22}));
    EXPECT_EQ(segment->GetIndependentStorage()->GetCount(), 3u);

    // An index column only counts, so it follows the longer dependent column.
    ZDataSegment counted(NewStore<ZDataCache>(), std::make_unique<ZIndexCache>());
    counted.SetBaseIndex(0);
    ASSERT_EQ(counted.ReplaceDependentValues(0, ToDataValues({1, 2, 3})), DataError::NoError);
    EXPECT_EQ(counted.GetIndependentStorage()->GetCount(), 3u);

    EXPECT_EQ(segment->InsertValueBlock(1, {}, {}), DataError::NoError);
    EXPECT_EQ(segment->ReplaceValueBlock(1, {}, {}), DataError::NoError);
    EXPECT_EQ(segment->GetCount(), 3u);
}

TEST_F(DataSegmentTest, SegmentNearTheLastIndexRefusesToGrowPastIt)
{
    // The two values sit at 0xFFFFFFFC and 0xFFFFFFFD, which leaves room for one more before
    // 0xFFFFFFFF, an index no value may take.
    auto segment = MakeSegment(0xFFFFFFFCu, 2);
    EXPECT_EQ(segment->GetEndIndex(), 0xFFFFFFFDu);
    EXPECT_TRUE(segment->Contains(0xFFFFFFFDu));
    EXPECT_FALSE(segment->Contains(0xFFFFFFFEu));
    ASSERT_EQ(segment->AppendValuePair(ZDataValue(2.0), ZDataValue(12.0)), DataError::NoError);
    EXPECT_EQ(segment->GetEndIndex(), 0xFFFFFFFEu);
    EXPECT_EQ(segment->AppendValuePair(ZDataValue(3.0), ZDataValue(13.0)), DataError::StorageBufferOverflow);
    // An insert inside the segment overflows as well: it would push the last value from 0xFFFFFFFE
    // to 0xFFFFFFFF.
    EXPECT_EQ(segment->InsertValuePair(0xFFFFFFFEu, ZDataValue(3.0), ZDataValue(13.0)),
              DataError::StorageBufferOverflow);
    EXPECT_EQ(segment->GetCount(), 3u);
    ZDataValue value;
    EXPECT_EQ(segment->GetDependentValue(0xFFFFFFFFu, value), DataError::InvalidIndex);
}

TEST_F(DataSegmentTest, ExclusionWorksInAbsoluteIndexes)
{
    auto segment = MakeSegment(10, 5);
    QVector<AttributeRangeChange> changes;
    // The second argument is a count, so 8 and 5 mean 8 to 12, of which 10 to 12 exist. The range
    // queries below take a first and a last index instead.
    ASSERT_EQ(segment->SetExcluded(8, 5, changes), DataError::NoError); // clipped to 10..12
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], (AttributeRangeChange{AttributeRangeChange::BecameExcluded, 10, 12}));
    EXPECT_TRUE(segment->HasExcluded());
    EXPECT_TRUE(segment->HasExcludedInRange(12, 14));
    EXPECT_FALSE(segment->HasExcludedInRange(13, 14));
    EXPECT_TRUE(segment->HasIncludedInRange(0, 20));
    EXPECT_FALSE(segment->HasIncludedInRange(10, 12));
    // A range with no overlap at all is an error, while a partial one is clipped.
    EXPECT_EQ(segment->SetExcluded(20, 2, changes), DataError::InvalidIndex);
}

TEST_F(DataSegmentTest, PreviewValuesAreAcceptedOrDiscardedInBothStores)
{
    auto segment = MakeSegment(10, 2);
    const double pairs[] = {2.0, 12.0, 3.0, 13.0};
    // The provisional bit marks the two pairs as preview data at indexes 12 and 13, the range that
    // DiscardPreviewData reports as it removes them from both stores.
    ASSERT_EQ(segment->AppendInterleavedPairs(pairs, pairs + 4, 2, 2, ZDataValue::ProvisionalBit),
              DataError::NoError);
    uint32_t first = 0;
    uint32_t last = 0;
    segment->DiscardPreviewData(first, last);
    EXPECT_EQ(first, 12u);
    EXPECT_EQ(last, 13u);
    EXPECT_EQ(Contents(segment->GetIndependentStorage()), (QVector<double>{0, 1}));
    EXPECT_EQ(segment->GetCount(), 2u);

    ASSERT_EQ(segment->AppendInterleavedPairs(pairs, pairs + 4, 2, 2, ZDataValue::ProvisionalBit),
              DataError::NoError);
    // Accepting keeps the pairs, so all four values then count as accepted. With nothing
    // provisional left, the second call reports NoIndex as the first index.
    segment->AcceptPreviewData(first, last);
    EXPECT_EQ(first, 12u);
    EXPECT_EQ(last, 13u);
    EXPECT_EQ(segment->GetDependentStorage()->GetAcceptedCount(), 4u);
    segment->AcceptPreviewData(first, last);
    EXPECT_EQ(first, ZDataSegment::NoIndex);

    segment->SetDependentDataOffset(0.5);
    ZDataValue value;
    ASSERT_EQ(segment->GetDependentValue(10, value), DataError::NoError);
    EXPECT_EQ(value.ToDouble(), 10.5);
}

TEST_F(DataSegmentTest, SaveAndLoadRecreateTheStoreKinds)
{
    auto strings = std::make_unique<ZDataSegment>(NewStore<ZStringCache>(), std::make_unique<ZIndexCache>());
    strings->SetBaseIndex(0);
    // The independent numbers passed here, 1.0 and 2.0, are not kept: the index store answers with
    // positions, so the read of index 1 after loading gives 1 and not 2.
    ASSERT_EQ(strings->AppendStringValuePair(ZDataValue(1.0), ZStringValue(QStringLiteral("red"))),
              DataError::NoError);
    ASSERT_EQ(strings->AppendStringValuePair(ZDataValue(2.0), ZStringValue(QStringLiteral("blue"))),
              DataError::NoError);

    QDomElement element = m_document.createElement(QStringLiteral("DataSegmentElement"));
    strings->Save(element);
    const QDomElement dependentElement = element.firstChildElement(QStringLiteral("DependentStorageElement"));
    EXPECT_EQ(dependentElement.attribute(QStringLiteral("StorageType")), QStringLiteral("7"));
    EXPECT_EQ(element.firstChildElement(QStringLiteral("IndependentStorageElement"))
                  .attribute(QStringLiteral("StorageType")),
              QStringLiteral("4"));
    // The data files are packed while the segment still exists and put back after its reset, so
    // the load has to work from the files and the XML.
    const auto files = PackDataFiles();
    strings.reset();
    UnpackDataFiles(files);

    {
        // The inner scope ends the first loaded segment before the files are unpacked again for
        // the legacy load.
        ZDataSegment loaded;
        ASSERT_TRUE(loaded.LoadStores(element));
        loaded.SetBaseIndex(0);
        ASSERT_TRUE(loaded.IsStringSegment());
        ZStringValue text;
        ASSERT_EQ(loaded.GetDependentStringValue(1, text), DataError::NoError);
        EXPECT_EQ(text.Text(), QStringLiteral("blue"));
        ZDataValue value;
        ASSERT_EQ(loaded.GetIndependentValue(1, value), DataError::NoError);
        EXPECT_EQ(value.ToDouble(), 1.0);
        EXPECT_EQ(loaded.GetIndependentStorage()->GetStorageType(), int(IDataStorage::IndexCache));
    }
    UnpackDataFiles(files);

    // An old document marks a string store as a numeric kind with a string flag.
    QDomElement legacy = element.cloneNode(true).toElement();
    // QDomElement is a handle that shares its node, so attributes set through legacyDependent
    // change legacy, while the deep clone keeps element untouched.
    QDomElement legacyDependent = legacy.firstChildElement(QStringLiteral("DependentStorageElement"));
    legacyDependent.setAttribute(QStringLiteral("StorageType"), QStringLiteral("0"));
    legacyDependent.setAttribute(QStringLiteral("DataCacheStorageType"), QStringLiteral("-1"));
    ZDataSegment fromLegacy;
    ASSERT_TRUE(fromLegacy.LoadStores(legacy));
    EXPECT_TRUE(fromLegacy.IsStringSegment());
}

TEST_F(DataSegmentTest, LoadRefusesUnknownKindsAndUnequalCounts)
{
    auto segment = MakeSegment(0, 3);
    QDomElement element = m_document.createElement(QStringLiteral("DataSegmentElement"));
    segment->Save(element);
    const auto files = PackDataFiles();
    segment.reset();
    UnpackDataFiles(files);

    QDomElement unknown = element.cloneNode(true).toElement();
    unknown.firstChildElement(QStringLiteral("DependentStorageElement"))
        .setAttribute(QStringLiteral("StorageType"), QStringLiteral("3"));
    {
        // Starts with a string store, although the saved one was numeric, so that a replaced slot
        // would be noticed.
        ZDataSegment target(NewStore<ZStringCache>(), NewStore<ZDataCache>());
        EXPECT_FALSE(target.LoadStores(unknown));
        ASSERT_NE(target.GetDependentStorage(), nullptr);
        EXPECT_TRUE(target.IsStringSegment()); // the slot keeps what it held
    }
    UnpackDataFiles(files);

    QDomElement unequal = element.cloneNode(true).toElement();
    // One store now claims two values and the other three, which is refused since the two stores
    // of a segment must have equal counts.
    unequal.firstChildElement(QStringLiteral("IndependentStorageElement"))
        .setAttribute(QStringLiteral("DataCacheDataSize"), QStringLiteral("2"));
    ZDataSegment uneven;
    EXPECT_FALSE(uneven.LoadStores(unequal));

    // An empty time store without a usable period could only take times that
    // no later load accepts.
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral(
        "<DataSegmentElement><DependentStorageElement StorageType='4' CacheDataCount='0'/>"
        "<IndependentStorageElement StorageType='1' IntervalCacheInterval='0.5=' CacheDataCount='0'/>"
        "</DataSegmentElement>")));
    ZDataSegment periodless;
    EXPECT_FALSE(periodless.LoadStores(document.documentElement()));
    // A refused store is not left in the slot, which stays null in a segment that began without
    // stores.
    EXPECT_EQ(periodless.GetIndependentStorage(), nullptr);

    // A 100-byte element that asks for a model range of 43 million values:
    // one text read of it once took 1.5 GB.
    ASSERT_TRUE(document.setContent(
        QStringLiteral("<DataSegmentElement>\n"
                       " <IndependentStorageElement StorageType=\"2\" ModelRangeCacheSteps=\"42967296\"/>\n"
                       "</DataSegmentElement>\n")));
    ZDataSegment endless;
    EXPECT_FALSE(endless.LoadStores(document.documentElement()));
    EXPECT_EQ(endless.GetIndependentStorage(), nullptr);
}

} // namespace
