/*
 * Checks a sample store that keeps records of 12 bytes each in a mapped file: how the file grows,
 * survives failing system calls, is saved, loaded, cloned and removed. Hooks in m_files make
 * resizing, opening or mapping fail, and its lists record the sizes and ranges the store asked
 * for. Save describes a store in a DOM element from which another store loads. The writer must
 * first be told to leave its file behind and then go, since a file belongs to one store at a time.
 * Inner blocks therefore matter: their closing brace runs the destructor whose effect is checked
 * next.
 */
#include "StagingFolderFixture.h"

#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZStringCache.h"
#include "DataStore/Values/ZDataValue.h"
#include "support/MessageCapture.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

using DataError = ZData::DataError;

// A store of 1000 records 0 ... 999 filling its reserved room exactly.
std::unique_ptr<ZDataCache> FullStore()
{
    // 1000 records of 12 bytes take 12000 bytes, so the next append has to grow the file. The
    // checks are EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    auto store = std::make_unique<ZDataCache>();
    EXPECT_TRUE(store->Reserve(1000));
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(store->AppendValue(ZDataValue(double(i))), DataError::NoError);
    return store;
}

// A store of 250 records 0 ... 249, read ahead in windows of 100 records
// (the test puts the default back).
std::unique_ptr<ZDataCache> ReadAheadStore()
{
    // The window is a static setting shared by all stores, so it outlives this helper. With 100
    // records to a window, 250 records are enough to show a first window, a follow-up and one cut
    // short at the end.
    ZStorageCacheBase::SetReadAheadWindow(100);
    auto store = std::make_unique<ZDataCache>();
    std::vector<ZDataValue> values;
    for (int i = 0; i < 250; ++i)
        values.push_back(ZDataValue(double(i)));
    EXPECT_EQ(store->AppendValueArray(values.data(), uint32_t(values.size())), DataError::NoError);
    return store;
}

using ZStorageCacheBaseTest = StagingFolderTest;

TEST_F(ZStorageCacheBaseTest, ReserveZeroCreatesANamedFileInTheDataFolderThatGoesWithTheStore)
{
    // The path is kept outside the block so the file can still be looked up once the store is
    // gone.
    QString path;
    {
        ZDataCache store;
        ASSERT_TRUE(store.Reserve(0));
        EXPECT_EQ(store.GetCount(), 0u);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^data/Z_[0-9a-f]{8,}_[0-9]+\\.tmp$"))
                        .match(store.GetFileName())
                        .hasMatch())
            << store.GetFileName().toStdString();
        path = StagingPath(store.GetFileName());
        // Asking for no records still gives a file with room for 1000 of them: 1000 * 12 = 12000
        // bytes.
        EXPECT_EQ(QFileInfo(path).size(), 12000);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(ZStorageCacheBaseTest, DestructionKeepsTheFileOnlyWhenBothFlagsAreClear)
{
    // Either flag alone is enough to have the file removed. The flags are set before Reserve
    // creates the file, and what counts is their state when the store is destroyed.
    struct Case
    {
        bool deleteOnDestroy, temporary, fileStays;
    };
    for (const Case c : {Case{true, false, false}, Case{false, true, false}, Case{false, false, true}}) {
        QString path;
        {
            ZDataCache store;
            store.SetDeleteFileOnDestroy(c.deleteOnDestroy);
            store.SetTemporary(c.temporary);
            ASSERT_TRUE(store.Reserve(0));
            path = StagingPath(store.GetFileName());
        }
        // The block above has ended, so the destructor has already decided about the file. The two
        // flags are printed to tell which case failed.
        EXPECT_EQ(QFileInfo::exists(path), c.fileStays) << c.deleteOnDestroy << c.temporary;
    }
}

TEST_F(ZStorageCacheBaseTest, AFullStoreAsksForTwiceItsRoom)
{
    auto store = FullStore();
    // Creating the store may have resized the file too; clearing the list leaves just the request
    // made by the next append.
    m_files.resizeRequests.clear();
    ASSERT_EQ(store->AppendValue(ZDataValue(1000.0)), DataError::NoError);
    // Record 1001 needs 12012 bytes, yet the request is for 2 * 12000 = 24000, made once. Doubling
    // keeps the number of remaps small as a store fills.
    EXPECT_EQ(m_files.resizeRequests, (std::vector<qint64>{24000}));
    EXPECT_EQ(store->GetCapacityBytes(), 24000u);
    ZDataValue value;
    // A record from the middle is read after the growth to show that the old contents are still
    // reachable through the new mapping.
    ASSERT_EQ(store->GetValue(500, value), DataError::NoError);
    EXPECT_EQ(value.GetRawValue(), 500.0);
}

TEST_F(ZStorageCacheBaseTest, FailedGrowthBacksOffThenKeepsEveryValue)
{
    auto store = FullStore();
    m_files.resizeRequests.clear();
    // The old size of 12000 stays allowed, so all larger sizes fail while the way back works. The
    // next test covers the case where the way back fails as well.
    m_files.failResize = [](qint64 bytes) { return bytes > 12000; };

    EXPECT_EQ(store->AppendValue(ZDataValue(1000.0)), DataError::FileSystemError);
    // The added room is halved after each refusal: 12000, 6000, 3000 and 1500 bytes on top of the
    // old 12000. The last entry is no attempt to grow but the return to the old size, which keeps
    // the existing records mapped.
    EXPECT_EQ(m_files.resizeRequests, (std::vector<qint64>{24000, 18000, 15000, 13500, 12000}));
    EXPECT_TRUE(store->HasGrowthFailed());
    EXPECT_EQ(store->GetCount(), 1000u);
    EXPECT_EQ(store->GetCapacityBytes(), 12000u);
    // The first and the last record stand for the whole range that must have survived the failed
    // attempts.
    for (uint32_t i : {0u, 999u}) {
        ZDataValue value;
        ASSERT_EQ(store->GetValue(i, value), DataError::NoError);
        EXPECT_EQ(value.GetRawValue(), double(i));
    }
    // While growth failed is set, further growth is refused without touching the file.
    m_files.resizeRequests.clear();
    // The failure is remembered, so a full store does not repeat the whole series of resizes for
    // every sample that arrives afterwards.
    EXPECT_EQ(store->AppendValue(ZDataValue(1.0)), DataError::FileSystemError);
    EXPECT_TRUE(m_files.resizeRequests.empty());
    // Clearing lifts the refusal.
    m_files.failResize = nullptr;
    store->Clear();
    EXPECT_EQ(store->AppendValue(ZDataValue(1.0)), DataError::NoError);
}

TEST_F(ZStorageCacheBaseTest, GrowthThatCannotRestoreTheOldMappingLeavesAConsistentEmptyStore)
{
    // The growth fails and so does the way back to the old size: the store
    // must not keep its count over a mapping it no longer has.
    struct Case
    {
        const char* name;
        bool failAllResizes;
        bool failReopen;
    };
    // In the first case no resize works, not even the one back to 12000. In the second the file
    // cannot be opened again. Both end without a mapping, so the count has to drop to zero.
    for (const Case& c : {Case{"resize back fails", true, false}, Case{"reopen fails", false, true}}) {
        auto store = FullStore();
        if (c.failAllResizes)
            m_files.failResize = [](qint64) { return true; };
        else
            m_files.failOpen = true;
        // Just the fact of an error is checked, not its kind, because the two cases fail at
        // different steps.
        EXPECT_NE(store->AppendValue(ZDataValue(1000.0)), DataError::NoError) << c.name;
        EXPECT_TRUE(store->HasGrowthFailed()) << c.name;
        EXPECT_EQ(store->GetCount(), 0u) << c.name;
        ZDataValue value;
        EXPECT_NE(store->GetValue(0, value), DataError::NoError) << c.name;
        QVector<ZDataValue> values;
        // Ten records are asked for although none are left; the block read must hand back nothing
        // instead of reading at the old addresses.
        uint32_t count = 10;
        store->GetValues(0, count, values);
        EXPECT_TRUE(values.isEmpty()) << c.name;
        // The hooks are taken back before the next round, whose FullStore needs working resizes
        // and opens.
        m_files.failResize = nullptr;
        m_files.failOpen = false;
    }
}

TEST_F(ZStorageCacheBaseTest, GrowthSettlesOnTheLargestSizeThatWorks)
{
    auto store = FullStore();
    // 24000 and 18000 are refused and 15000 is accepted. That holds 1250 records, enough for the
    // 1001 now needed, so the append succeeds and no failure is remembered.
    m_files.failResize = [](qint64 bytes) { return bytes > 15000; };
    ASSERT_EQ(store->AppendValue(ZDataValue(1000.0)), DataError::NoError);
    EXPECT_EQ(store->GetCapacityBytes(), 15000u);
    EXPECT_FALSE(store->HasGrowthFailed());
    EXPECT_EQ(store->GetCount(), 1001u);
}

TEST_F(ZStorageCacheBaseTest, RequestsWithinTheCurrentRoomDoNotTouchTheFile)
{
    ZDataCache store;
    ASSERT_TRUE(store.Reserve(0));
    m_files.resizeRequests.clear();
    EXPECT_TRUE(store.IncreaseStorageBytes(0, 0));
    // Twice 6000 comes to exactly the 12000 bytes present. The edge still counts as fitting, so no
    // resize may be seen.
    EXPECT_TRUE(store.IncreaseStorageBytes(6000, 6000));
    EXPECT_TRUE(m_files.resizeRequests.empty());
    EXPECT_EQ(store.GetCapacityBytes(), 12000u);
}

TEST_F(ZStorageCacheBaseTest, GrowthSizesAreComputedIn64BitsAndCapped)
{
    ZDataCache store;
    ASSERT_TRUE(store.Reserve(0));
    m_files.resizeRequests.clear();
    // With every resize failing, no large file is made; the list still shows which size was asked
    // for first.
    m_files.failResize = [](qint64) { return true; };
    // 30 million records: twice their bytes overflow 32 bits; the request is capped.
    EXPECT_FALSE(store.Grow(30000000));
    ASSERT_FALSE(m_files.resizeRequests.empty());
    EXPECT_EQ(m_files.resizeRequests.front(), qint64(ZStorageCacheBase::MaxStorageBytes));

    // Beyond the largest store nothing is tried and the store stays as it was.
    m_files.failResize = nullptr;
    ZDataCache other;
    ASSERT_TRUE(other.Reserve(0));
    m_files.resizeRequests.clear();
    // Index 4000000000 needs about 48 billion bytes. In 32 bits that product would wrap to roughly
    // 755 million and look like a possible size, so it has to be computed in 64 bits to be
    // refused.
    EXPECT_EQ(other.InsertValue(4000000000u, ZDataValue(1.0)), DataError::FileSystemError);
    EXPECT_FALSE(other.EnsureCapacity(0xFFFFFFF0u));
    EXPECT_TRUE(m_files.resizeRequests.empty());
    EXPECT_EQ(other.GetCount(), 0u);
    // A request beyond the limit is refused before any resize, so it must not set the mark that
    // blocks later, ordinary growth.
    EXPECT_FALSE(other.HasGrowthFailed());
}

TEST_F(ZStorageCacheBaseTest, SaveAndLoadFindTheSameRecords)
{
    // The element outlives the block and is all that the second store learns about the first one.
    QDomElement element = NewElement();
    {
        ZDataCache store;
        store.SetEpsilon(1e-6);
        store.SetOffset(10.0);
        ASSERT_TRUE(store.Reserve(0));
        for (double v : {1.0, 2.0, 3.0})
            ASSERT_EQ(store.AppendValue(ZDataValue(v)), DataError::NoError);
        store.Save(element);
        // The document keeps the file; the store that wrote it leaves it there.
        store.SetDeleteFileOnDestroy(false);
    }
    // The size attribute counts records, not bytes: three appended values give 3, not 36.
    EXPECT_EQ(element.attribute("DataCacheDataSize"), "3");
    EXPECT_EQ(element.attribute("DataOffsetValue"), "10");

    // Files written by older documents name the folder with a backslash.
    element.setAttribute("FileName", element.attribute("FileName").replace('/', '\\'));
    ZDataCache loaded;
    loaded.Load(element);
    EXPECT_FALSE(loaded.IsLoadFailed());
    EXPECT_EQ(loaded.GetCount(), 3u);
    EXPECT_EQ(loaded.GetAcceptedCount(), 3u);
    EXPECT_EQ(loaded.GetEpsilon(), 1e-6);
    ZDataValue value;
    ASSERT_EQ(loaded.GetValue(2, value), DataError::NoError);
    // The third record holds 3 and the saved offset of 10 is added on reading, which gives 13. A
    // loaded store that lost its offset would return 3 here.
    EXPECT_EQ(value.GetRawValue(), 13.0);
    // A loaded store can be written to as well as read.
    EXPECT_EQ(loaded.AppendValue(ZDataValue(4.0)), DataError::NoError);
}

TEST_F(ZStorageCacheBaseTest, LoadCountsTheProvisionalRecordsApart)
{
    QDomElement element = NewElement();
    // Provisional records in whole steps of eight and in the tail.
    const std::vector<uint32_t> provisional = {0, 5, 8, 9, 15, 16, 30, 36};
    // 37 records are four steps of eight and a tail of five. Index 36 lies in that tail, 0, 8 and
    // 16 start a step, and 15 ends one, so a count that mishandles either edge comes out wrong.
    const uint32_t count = 37;
    {
        ZDataCache store;
        ASSERT_TRUE(store.Reserve(0));
        for (uint32_t i = 0; i < count; ++i) {
            ZDataValue value(0.5 * i);
            if (std::find(provisional.begin(), provisional.end(), i) != provisional.end())
                value.AddAttributes(ZDataValue::ProvisionalBit);
            ASSERT_EQ(store.AppendValue(value), DataError::NoError);
        }
        // Eight of the 37 are provisional, which leaves 29 accepted. This is checked before saving
        // so that a wrong number after loading can be blamed on the load.
        ASSERT_EQ(store.GetAcceptedCount(), count - provisional.size());
        store.Save(element);
        store.SetDeleteFileOnDestroy(false);
    }
    ZDataCache loaded;
    loaded.Load(element);
    ASSERT_FALSE(loaded.IsLoadFailed());
    EXPECT_EQ(loaded.GetCount(), count);
    EXPECT_EQ(loaded.GetAcceptedCount(), count - provisional.size());
}

TEST_F(ZStorageCacheBaseTest, LoadingAnotherFileLetsGoOfTheStoresOwnFileAsItsEndWould)
{
    // This file plays the part of one that belongs to a document; both rounds below load it.
    QDomElement element = NewElement();
    {
        ZDataCache document;
        ASSERT_TRUE(document.Reserve(0));
        for (double v : {1.0, 2.0})
            ASSERT_EQ(document.AppendValue(ZDataValue(v)), DataError::NoError);
        document.Save(element);
        document.SetDeleteFileOnDestroy(false);
    }
    const QString documentPath = StagingPath(element.attribute("FileName"));
    for (const bool documentKeepsIt : {false, true}) {
        ZDataCache store;
        // The flag is set before loading because it decides what happens to the store's own file
        // at the moment Load replaces it, not just at destruction.
        store.SetDeleteFileOnDestroy(!documentKeepsIt);
        ASSERT_TRUE(store.Reserve(0));
        ASSERT_EQ(store.AppendValue(ZDataValue(9.0)), DataError::NoError);
        const QString ownPath = StagingPath(store.GetFileName());
        ASSERT_NE(ownPath, documentPath);

        store.Load(element);
        // The own file is gone when the store was to delete it and still there when it was not.
        // The document's file must exist in either round.
        EXPECT_EQ(QFileInfo::exists(ownPath), documentKeepsIt);
        EXPECT_TRUE(QFileInfo::exists(documentPath));
        EXPECT_EQ(store.GetCount(), 2u);
        ZDataValue value;
        ASSERT_EQ(store.GetValue(1, value), DataError::NoError);
        EXPECT_EQ(value.ToDouble(), 2.0);
        // The store now holds the document's file, so the flag is cleared to keep that file for
        // the next round. Removing ownPath matters just for the round that kept it; otherwise the
        // call finds nothing.
        store.SetDeleteFileOnDestroy(false);
        QFile::remove(ownPath);
    }
}

TEST_F(ZStorageCacheBaseTest, LoadWithoutEpsilonUsesOneNano)
{
    QDomElement element = NewElement();
    // A size of 0 without a file name describes an empty store, which counts as a successful load.
    element.setAttribute("DataCacheDataSize", "0");
    ZDataCache store;
    store.Load(element);
    EXPECT_EQ(store.GetEpsilon(), 1e-9);
    EXPECT_FALSE(store.IsLoadFailed());
}

// Writes through the mapping fault a page each on first touch unless the
// room was populated; a block written through the file needs no populating.
TEST_F(ZStorageCacheBaseTest, EachMappingPopulatesItsRoomOnceForWritesThroughTheMapping)
{
    ZDataCache store;
    ASSERT_TRUE(store.Reserve(1000));
    ASSERT_EQ(m_files.populateRequests.size(), 1u);
    // Each pair is a byte offset and a length. Reserving 1000 records populates all 12000 bytes in
    // one call, before any record is written.
    EXPECT_EQ(m_files.populateRequests[0], std::make_pair(qint64(0), qint64(12000)));
    for (int i = 0; i < 1001; ++i)
        ASSERT_EQ(store.AppendValue(ZDataValue(double(i))), DataError::NoError);
    // The growth for value 1000 maps the file anew: its room after the
    // records, once; the records themselves are not populated again.
    ASSERT_EQ(m_files.populateRequests.size(), 2u);
    // The second request starts at 12000, right behind the 1000 records already there, and runs to
    // the end of the new room. The end is taken from the store, so no growth factor is assumed.
    EXPECT_EQ(m_files.populateRequests[1].first, 12000);
    EXPECT_EQ(m_files.populateRequests[1].first + m_files.populateRequests[1].second,
              qint64(store.GetCapacityBytes()));
    ZDataValue value;
    ASSERT_EQ(store.GetValue(1000, value), DataError::NoError);
    EXPECT_EQ(value.ToDouble(), 1000.0);
}

TEST_F(ZStorageCacheBaseTest, ABlockWrittenThroughTheFileIsNotPopulatedAndTheRoomAfterItIsOnceWritten)
{
    ZDataCache store;
    std::vector<ZDataValue> block;
    for (int i = 0; i < 10000; ++i)
        block.push_back(ZDataValue(0.5 * i));
    // 10000 records of 12 bytes are 120000 bytes. The next check makes sure this is large enough
    // to be written through the file; a smaller block could take the other path and prove nothing.
    const qint64 blockBytes = qint64(block.size()) * 12;
    ASSERT_TRUE(ZStorageCacheBase::GoesThroughFile(uint64_t(blockBytes)));
    ASSERT_EQ(store.AppendValueArray(block.data(), uint32_t(block.size())), DataError::NoError);
    EXPECT_EQ(m_files.writeRequests, 1);
    EXPECT_TRUE(m_files.populateRequests.empty())
        << "the block's pages were populated before the file wrote them";

    // A value written through the mapping: the room after the block, in one call.
    ASSERT_EQ(store.AppendValue(ZDataValue(-1.0)), DataError::NoError);
    // The second value lies in room already populated by the first, so the list must still have
    // one entry.
    ASSERT_EQ(store.AppendValue(ZDataValue(-2.0)), DataError::NoError);
    ASSERT_EQ(m_files.populateRequests.size(), 1u);
    EXPECT_EQ(m_files.populateRequests[0].first, blockBytes);
    EXPECT_EQ(m_files.populateRequests[0].first + m_files.populateRequests[0].second,
              qint64(store.GetCapacityBytes()));
    // The samples lie on both sides of the seam between the two ways of writing: index 9999 is the
    // last one written through the file and 10000 the first through the mapping.
    const std::vector<std::pair<uint32_t, double>> expected = {
        {0, 0.0}, {9999, 4999.5}, {10000, -1.0}, {10001, -2.0}};
    for (const auto& [index, number] : expected) {
        ZDataValue value;
        ASSERT_EQ(store.GetValue(index, value), DataError::NoError) << index;
        EXPECT_EQ(value.ToDouble(), number) << index;
    }
}

// A reader going through the store block by block gets the next window of
// records read ahead once it is half way through the last one; the window
// stops at the store's count, and a read that jumps elsewhere starts a new
// window there. Every block read does it, whichever form it takes.
TEST_F(ZStorageCacheBaseTest, BlockReadsReadTheNextWindowAheadOfTheReader)
{
    const auto owned = ReadAheadStore();
    ZDataCache& store = *owned;
    m_files.readAheadRequests.clear();

    using Range = std::pair<qint64, qint64>;
    // Requests are recorded in bytes, so the ranges are written in records and multiplied by 12
    // here.
    const auto records = [](qint64 first, qint64 count) { return Range(first * 12, count * 12); };
    QVector<ZDataValue> block;
    std::vector<double> doubles(50);
    std::vector<uint32_t> flags(50);
    std::vector<ZDataValue> into(50);
    // The lists are cumulative: each step names all requests since the start, so an unchanged list
    // means the read asked for nothing. The first window covers records 20 to 119 with its middle
    // at 70. The read at 40 ends at 60 and stays before it; the read at 60 ends at 80 and extends
    // the window to 180, of which 120 to 179 are new.
    const struct
    {
        uint32_t first;
        int form; // 0 GetValues, 1 ReadValuesInto, 2 ReadSplitInto
        std::vector<Range> advised;
    } steps[] = {
        {0, 0, {records(20, 100)}},  // the first read: the window after it
        {20, 1, {records(20, 100)}}, // still in the window's first half
        {40, 2, {records(20, 100)}},
        {60, 0, {records(20, 100), records(120, 60)}},                    // half way: the rest up to 80 + 100
        {200, 1, {records(20, 100), records(120, 60), records(220, 30)}}, // a jump, cut at the count
        {230, 0, {records(20, 100), records(120, 60), records(220, 30)}}, // the read reaches the end
    };
    for (const auto& step : steps) {
        uint32_t count = 20;
        bool plain = false;
        DataError error = DataError::NoError;
        if (step.form == 0)
            error = store.GetValues(step.first, count, block);
        else if (step.form == 1)
            error = store.ReadValuesInto(step.first, count, into.data());
        else
            error = store.ReadSplitInto(step.first, count, doubles.data(), flags.data(), plain);
        ASSERT_EQ(error, DataError::NoError) << step.first;
        EXPECT_EQ(m_files.readAheadRequests, step.advised) << "after the read at " << step.first;
    }
    // Zero restores the default, checked on the next line. Without this the small static window
    // would carry over to stores made by later tests.
    ZStorageCacheBase::SetReadAheadWindow(0);
    EXPECT_EQ(ZStorageCacheBase::GetReadAheadWindow(), 65536u);
}

// A second reader going through the same records (a redraw of a run) asks
// nothing more of the system: each record is advised once while the store
// keeps its file, whatever jumps the readers made.
TEST_F(ZStorageCacheBaseTest, RecordsAreReadAheadOnceHoweverOftenTheyAreRead)
{
    const auto owned = ReadAheadStore();
    ZDataCache& store = *owned;
    m_files.readAheadRequests.clear();

    std::vector<double> doubles(20);
    std::vector<uint32_t> flags(20);
    const auto pass = [&](uint32_t from) {
        // The last read starts at 240 and asks for 20 records where 10 are left. It must still
        // succeed, with the count of 250 as the limit.
        for (uint32_t first = from; first < 250; first += 20) {
            uint32_t count = 20;
            bool plain = false;
            ASSERT_EQ(store.ReadSplitInto(first, count, doubles.data(), flags.data(), plain),
                      DataError::NoError);
        }
    };
    pass(0);
    // A copy is taken because the later passes are compared with the same list, which would grow
    // if they asked for more.
    const auto afterFirstPass = m_files.readAheadRequests;
    // Each record from 20 on advised, none twice.
    qint64 next = 20 * 12;
    // Each range has to start where the one before ended, so a gap or an overlap fails at once.
    // The first 20 records are left out because the first read had already fetched them itself.
    for (const auto& [offset, bytes] : afterFirstPass) {
        EXPECT_EQ(offset, next);
        next = offset + bytes;
    }
    EXPECT_EQ(next, 250 * 12);
    pass(0);
    // Starting at 120 is a jump, which would normally open a new window; here all the records have
    // been advised already.
    pass(120);
    EXPECT_EQ(m_files.readAheadRequests, afterFirstPass);
    ZStorageCacheBase::SetReadAheadWindow(0);
}

TEST_F(ZStorageCacheBaseTest, ACountBeyondTheFileIsCutToTheFile)
{
    QDomElement element = NewElement();
    {
        auto store = FullStore();
        store->Save(element);
        store->SetDeleteFileOnDestroy(false);
    }
    // 5000 records would need 60000 bytes but the file has 12000, which hold 1000. The load keeps
    // what is there and reports truncation instead of failing.
    element.setAttribute("DataCacheDataSize", "5000");
    ZDataCache loaded;
    loaded.Load(element);
    EXPECT_TRUE(loaded.IsLoadTruncated());
    EXPECT_EQ(loaded.GetCount(), 1000u);
    ZDataValue value;
    EXPECT_EQ(loaded.GetValue(999, value), DataError::NoError);
    EXPECT_EQ(loaded.GetValue(1000, value), DataError::InvalidIndex);
}

TEST_F(ZStorageCacheBaseTest, NamesOutsideTheDataFolderAreNeitherReadNorDeleted)
{
    // A file outside the data folder and a link inside it that points there.
    const QString victim = StagingPath("victim.bin");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The victim is a plausible store of 24000 bytes. The loads below announce ten records,
        // 120 bytes, so a refusal cannot come from the file being too short.
        f.write(QByteArray(24000, 'v'));
    }
    // The subfolder must exist for the name that climbs out through data/sub to lead to the victim
    // on disk.
    ASSERT_TRUE(QDir().mkpath(StagingPath("data/sub")));
    ASSERT_TRUE(QFile::link(victim, StagingPath("data/link.tmp")));

    // The names climb out with either slash, are absolute, go through a link, or stand for a
    // folder. Others lie in no data folder at all or name a file that does not exist.
    const char* names[] = {"../victim.bin",
                           "victim.bin",
                           "data/../victim.bin",
                           "data\\..\\victim.bin",
                           "data/sub/../../victim.bin",
                           "/etc/hostname",
                           "data/link.tmp",
                           "data/",
                           "data/..",
                           "data/missing.tmp",
                           "videos/x.tmp"};
    for (const char* name : names) {
        {
            QDomElement element = NewElement();
            element.setAttribute("FileName", QString::fromLatin1(name));
            element.setAttribute("DataCacheDataSize", "10");
            ZDataCache store;
            store.Load(element);
            EXPECT_TRUE(store.IsLoadFailed()) << name;
            EXPECT_EQ(store.GetCount(), 0u) << name;
            // The store stays usable on a file of its own.
            EXPECT_EQ(store.AppendValue(ZDataValue(1.0)), DataError::NoError) << name;
            EXPECT_NE(store.GetFileName(), QString::fromLatin1(name));
        }
        // Checked after the store is gone, since its destructor could delete as well. The size
        // would differ if the file had been removed, cut or resized.
        EXPECT_EQ(QFileInfo(victim).size(), 24000) << name;
        // Deleting through the name of the link would remove the link and leave the victim, so the
        // link is checked separately.
        EXPECT_TRUE(QFileInfo(StagingPath("data/link.tmp")).isSymLink()) << name;
    }
}

TEST_F(ZStorageCacheBaseTest, TwoStoresNeverShareOneSampleFile)
{
    // A file the document brought, and the file of a store that lives on.
    QDomElement brought = NewElement();
    {
        ZDataCache document;
        ASSERT_TRUE(document.Reserve(0));
        for (double v : {1.0, 2.0, 3.0})
            ASSERT_EQ(document.AppendValue(ZDataValue(v)), DataError::NoError);
        document.Save(brought);
        document.SetDeleteFileOnDestroy(false);
    }
    // Both owners stay alive to the end of the test: one got its file by loading, the other
    // created it. A second claim has to be refused either way.
    ZDataCache first;
    first.Load(brought);
    ASSERT_FALSE(first.IsLoadFailed());
    ZDataCache living;
    ASSERT_TRUE(living.Reserve(0));
    ASSERT_EQ(living.AppendValue(ZDataValue(7.0)), DataError::NoError);
    QDomElement lives = NewElement();
    living.Save(lives);

    for (const QDomElement& element : {brought, lives}) {
        const QString path = StagingPath(element.attribute("FileName"));
        {
            // The capture is made before the load so that it sees the message which explains the
            // refusal.
            MessageCapture capture;
            ZDataCache second;
            second.Load(element);
            EXPECT_TRUE(second.IsLoadFailed());
            EXPECT_EQ(second.GetCount(), 0u);
            EXPECT_TRUE(capture.GetLines().join('\n').contains("another sample store"))
                << capture.GetLines().join('\n').toStdString();
            // The refused store writes into a file of its own.
            EXPECT_EQ(second.AppendValue(ZDataValue(42.0)), DataError::NoError);
            EXPECT_NE(StagingPath(second.GetFileName()), path);
        }
        // The refused store has been destroyed by now. It must not have taken the path along as a
        // file of its own to delete.
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    // Both owners still read their own values, so neither the refused load nor the 42 written
    // afterwards reached their files.
    ZDataValue value;
    ASSERT_EQ(first.GetValue(0, value), DataError::NoError);
    EXPECT_EQ(value.GetRawValue(), 1.0);
    EXPECT_EQ(first.GetCount(), 3u);
    ASSERT_EQ(living.GetValue(0, value), DataError::NoError);
    EXPECT_EQ(value.GetRawValue(), 7.0);
    EXPECT_EQ(living.GetCount(), 1u);
}

TEST_F(ZStorageCacheBaseTest, AStoreNeverDeletesThroughADataFolderLinkedSinceItOpened)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QString name;
    {
        ZDataCache store;
        ASSERT_TRUE(store.Reserve(0));
        // The bare name is taken while the real folder still exists, because the file outside must
        // have exactly the name the store will try to delete.
        name = QFileInfo(StagingPath(store.GetFileName())).fileName();
        QFile victim(outside.filePath(name));
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write("keep");
        victim.close();
        // The folder is swapped for a link while the store is open. At the end of this block the
        // stored path leads to the file outside, and the destructor has to notice that.
        ASSERT_TRUE(QDir(StagingPath("data")).removeRecursively());
        ASSERT_TRUE(QFile::link(outside.path(), StagingPath("data")));
    }
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(name)));
}

TEST_F(ZStorageCacheBaseTest, AFileThatCannotBeMappedIsKept)
{
    QDomElement element = NewElement();
    QString path;
    {
        auto store = FullStore();
        store->Save(element);
        store->SetDeleteFileOnDestroy(false);
        path = StagingPath(store->GetFileName());
    }
    // Mapping fails just from here on, after the file was written normally. The loading store
    // keeps its default of deleting its file, so the file survives only if a failed load does not
    // claim it.
    m_files.failMap = true;
    {
        ZDataCache loaded;
        loaded.Load(element);
        EXPECT_TRUE(loaded.IsLoadFailed());
        EXPECT_EQ(loaded.GetCount(), 0u);
    }
    // The unchanged size shows that the file was neither deleted nor cut by the failed load.
    EXPECT_EQ(QFileInfo(path).size(), 12000);
}

TEST_F(ZStorageCacheBaseTest, ManyStoresStayOpenWithFewDescriptors)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. With 400
    // stores alive under a limit of 128, a store that held a descriptor would soon make a later
    // one fail.
    low.rlim_cur = 128;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<std::unique_ptr<ZDataCache>> stores;
    bool allGrew = true;
    for (int i = 0; i < 400; ++i) {
        stores.push_back(std::make_unique<ZDataCache>());
        // Results are gathered in a flag instead of an ASSERT, which would leave the test before
        // the limit is restored. A store is added in each round even after a failure, so index 399
        // exists below.
        allGrew = allGrew && stores.back()->Reserve(0) &&
                  stores.back()->AppendValue(ZDataValue(double(i))) == DataError::NoError;
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(allGrew);
    ZDataValue value;
    ASSERT_EQ(stores[399]->GetValue(0, value), DataError::NoError);
    EXPECT_EQ(value.GetRawValue(), 399.0);
}

TEST_F(ZStorageCacheBaseTest, ExcludedValuesAreSeenUpToTheLastSampleOfNumbersAndTexts)
{
    // The same steps run on numbers and on texts through the common base class, so both kinds must
    // report exclusion alike.
    const std::function<std::unique_ptr<ZStorageCacheBase>()> makers[] = {
        [] { return std::unique_ptr<ZStorageCacheBase>(new ZDataCache); },
        [] { return std::unique_ptr<ZStorageCacheBase>(new ZStringCache); },
    };
    for (const auto& make : makers) {
        auto store = make();
        SCOPED_TRACE(store->GetStorageType());
        ASSERT_TRUE(store->Reserve(0));
        EXPECT_FALSE(store->HasExcludedValues());
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(store->AppendValue(ZDataValue(double(i))), DataError::NoError);
        QVector<AttributeRangeChange> runs;
        ASSERT_EQ(store->ExcludeRange(2, 1, runs), DataError::NoError);
        // ExcludeRange takes a first index and a count, while a run names its first and last
        // index. One sample from index 2 therefore gives 2 and 2.
        EXPECT_EQ(runs, (QVector<AttributeRangeChange>{{AttributeRangeChange::BecameExcluded, 2, 2}}));
        EXPECT_TRUE(store->HasExcludedValues());
        EXPECT_TRUE(store->HasExcludedValuesIn(1, 2));
        // The range reaches past the three samples. The positions after the last one must not
        // count as included values.
        EXPECT_FALSE(store->HasIncludedValuesIn(2, 5));
        ASSERT_EQ(store->IncludeRange(0, 3, runs), DataError::NoError);
        EXPECT_FALSE(store->HasExcludedValues());
    }
}

TEST_F(ZStorageCacheBaseTest, ACloneCarriesRecordsAndCountWithRoomToSpare)
{
    ZDataCache store;
    ASSERT_TRUE(store.Reserve(0));
    // Odd indices get the provisional bit, so 750 of the 1500 records count as accepted.
    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ(store.AppendValue(ZDataValue(ZDataValue::ProvisionalBit * (i % 2), double(i))),
                  DataError::NoError);
    store.SetOffset(5.0);
    std::unique_ptr<IDataStorage> clone(store.Clone());
    ASSERT_TRUE(clone);
    auto* copy = static_cast<ZDataCache*>(clone.get());
    EXPECT_EQ(copy->GetCount(), 1500u);
    EXPECT_EQ(copy->GetAcceptedCount(), 750u);
    // 1650 is the 1500 records and a tenth more, so the clone can take further samples before it
    // has to grow.
    EXPECT_GE(copy->GetCapacityBytes(), 1650u * 12);
    // The offset is not carried over. The records are copied as stored, so the last one reads 1499
    // and not 1504.
    EXPECT_EQ(copy->GetOffset(), 0.0);
    ZDataValue value;
    ASSERT_EQ(copy->GetValue(1499, value), DataError::NoError);
    EXPECT_EQ(value.GetRawValue(), 1499.0);
    EXPECT_NE(copy->GetFileName(), store.GetFileName());
}

} // namespace
