/*
 * Checks the store for texts, which keeps its strings in memory and writes each to a file as a
 * record of flags, byte length and UTF-16 characters. As records differ in length, each one is
 * found only by walking over those before it, which is why edits, corrupt lengths and byte totals
 * get tests of their own. The fixture owns one store, and a file saved by it can be loaded into
 * another store only after LetGoKeepingTheFile has released it. The last test feeds random bytes
 * to both the text and the number store.
 */
#include "DataStoreTestValues.h"
#include "StagingFolderFixture.h"

#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZStringCache.h"
#include "DataStore/Values/ZDataValue.h"

#include <cstring>
#include <random>

namespace {

using DataError = ZData::DataError;
using storagetest::kNone;

class ZStringCacheTest : public StagingFolderTest
{
protected:
    static ZStringValue Text(const char* text) { return ZStringValue(QString::fromUtf8(text)); }
    // Empty entries are shown as <e> so that a gap left by an insert differs from a text without
    // characters.
    QStringList Texts(ZStringCache& store)
    {
        QStringList out;
        for (uint32_t i = 0; i < store.GetCount(); ++i) {
            ZStringValue s;
            EXPECT_EQ(store.GetStringValue(i, s), DataError::NoError);
            out << (s.GetState() == ZDataValue::Empty ? QStringLiteral("<e>") : s.Text());
        }
        return out;
    }
    // The store forgets its file and starts again empty; the file stays, as a
    // document that saved it keeps it.
    void LetGoKeepingTheFile()
    {
        // The flag has to be off during Load, which otherwise deletes the file being released.
        // Afterwards it is set again for whatever file the store creates next.
        m_store.SetDeleteFileOnDestroy(false);
        m_store.Load(NewElement());
        m_store.SetDeleteFileOnDestroy(true);
    }
    ZStringCache m_store;
};

TEST_F(ZStringCacheTest, AThreeLetterTextIsOneFourteenByteRecord)
{
    ASSERT_EQ(m_store.AppendStringValue(Text("abc")), DataError::NoError);
    // The file is read while the store is still open and before any save, so the append itself
    // must have put the bytes there.
    QFile file(StagingPath(m_store.GetFileName()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.read(14);
    uint32_t flags = 0, length = 0;
    std::memcpy(&flags, bytes.constData(), 4);
    std::memcpy(&length, bytes.constData() + 4, 4);
    EXPECT_EQ(flags, uint32_t(ZDataValue::String));
    // The length counts bytes, not characters: three UTF-16 units are 6, and with the 8 bytes of
    // flags and length the record takes 14.
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 8), 3), "abc");
    EXPECT_EQ(m_store.GetWrittenBytes(), 14u);
    QDomElement element = NewElement();
    m_store.Save(element);
    EXPECT_EQ(element.attribute("DataCacheDataSize"), "1");
}

TEST_F(ZStringCacheTest, EditsKeepTheListAndTheFileInStep)
{
    for (const char* t : {"a", "bb", "ccc"})
        ASSERT_EQ(m_store.AppendStringValue(Text(t)), DataError::NoError);
    ASSERT_EQ(m_store.InsertStringValue(1, Text("x")), DataError::NoError);
    // The list has four entries, so inserting at 6 first fills 4 and 5 with empty ones.
    ASSERT_EQ(m_store.InsertStringValue(6, Text("end")), DataError::NoError);
    EXPECT_EQ(Texts(m_store), (QStringList{"a", "x", "bb", "ccc", "<e>", "<e>", "end"}));
    ASSERT_EQ(m_store.SetStringValue(2, Text("yyyy")), DataError::NoError);
    // Unlike an insert, setting a value does not extend the list: with seven entries, index 7 is
    // already out of range.
    EXPECT_EQ(m_store.SetStringValue(7, Text("z")), DataError::InvalidIndex);
    ASSERT_EQ(m_store.DeleteValue(0), DataError::NoError);
    // Deleting beyond the end succeeds and changes nothing, whereas DeleteRange below reports an
    // invalid index when it starts at the end.
    EXPECT_EQ(m_store.DeleteValue(40), DataError::NoError);
    // Emptying the last string trims it and the empty ones before it.
    ASSERT_EQ(m_store.SetStringValue(5, ZStringValue()), DataError::NoError);
    EXPECT_EQ(Texts(m_store), (QStringList{"x", "yyyy", "ccc"}));
    EXPECT_EQ(m_store.FindString(Text("ccc")), 2u);
    // Just a whole text matches; the beginning of "ccc" is not enough.
    EXPECT_EQ(m_store.FindString(Text("cc")), kNone);
    EXPECT_EQ(m_store.DeleteRange(3, 4), DataError::InvalidIndex);
    // Three headers of 8 bytes and 2 bytes for each of the 8 characters make 40, so the trimmed
    // and replaced records no longer count.
    EXPECT_EQ(m_store.GetWrittenBytes(), 8u * 3 + 2 * (1 + 4 + 3));

    // What the file holds reads back as the same strings, once the store that
    // wrote it has let go of it.
    QDomElement element = NewElement();
    m_store.Save(element);
    const QStringList texts = Texts(m_store);
    LetGoKeepingTheFile();
    ZStringCache loaded;
    loaded.Load(element);
    EXPECT_FALSE(loaded.IsLoadFailed());
    EXPECT_EQ(Texts(loaded), texts);
}

TEST_F(ZStringCacheTest, NumbersAreFormattedAndParsed)
{
    ASSERT_EQ(m_store.AppendValue(ZDataValue(0.5)), DataError::NoError);
    ASSERT_EQ(m_store.AppendStringValue(Text("word")), DataError::NoError);
    ZDataValue v;
    ASSERT_EQ(m_store.GetValue(0, v), DataError::NoError);
    EXPECT_EQ(v.GetRawValue(), 0.5);
    ASSERT_EQ(m_store.GetValue(1, v), DataError::NoError);
    // A text that is no number reads as an empty value without an error; the error is kept for an
    // index past the end.
    EXPECT_TRUE(v.IsEmpty());
    // Searching by number finds nothing, although the first entry is the text of 0.5.
    EXPECT_EQ(m_store.FindValue(ZDataValue(0.5)), kNone);
    EXPECT_EQ(m_store.GetValue(2, v), DataError::InvalidIndex);
}

TEST_F(ZStringCacheTest, ExclusionOnTheStringsFlags)
{
    for (const char* t : {"a", "b", "c"})
        ASSERT_EQ(m_store.AppendStringValue(Text(t)), DataError::NoError);
    QVector<AttributeRangeChange> runs;
    ASSERT_EQ(m_store.ExcludeRange(1, 10, runs), DataError::NoError);
    // Ten strings from index 1 are asked for but the list ends at 2, so the reported run goes from
    // 1 to 2.
    EXPECT_EQ(runs, (QVector<AttributeRangeChange>{{1, 1, 2}}));
    // Past the end the two calls differ: excluding there succeeds without effect, including there
    // is an invalid index.
    EXPECT_EQ(m_store.ExcludeRange(9, 1, runs), DataError::NoError);
    EXPECT_EQ(m_store.IncludeRange(9, 1, runs), DataError::InvalidIndex);
    EXPECT_TRUE(m_store.HasExcludedValues());
    EXPECT_FALSE(m_store.HasExcludedValuesIn(0, 0));
    EXPECT_TRUE(m_store.HasIncludedValuesIn(0, 2));
}

TEST_F(ZStringCacheTest, CorruptLengthsStopTheLoadAtTheLastWholeRecord)
{
    for (const char* t : {"one", "two", "three"})
        ASSERT_EQ(m_store.AppendStringValue(Text(t)), DataError::NoError);
    QDomElement element = NewElement();
    m_store.Save(element);
    const QString path = StagingPath(m_store.GetFileName());
    LetGoKeepingTheFile();
    {
        // The second record claims far more bytes than the file has.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const uint32_t huge = 0x7FFFFFF0u;
        // The first record takes 8 + 6 = 14 bytes, so the second starts at 14 and its length field
        // lies 4 bytes further, behind the flags.
        file.seek(14 + 4);
        file.write(reinterpret_cast<const char*>(&huge), 4);
    }
    ZStringCache loaded;
    loaded.Load(element);
    EXPECT_TRUE(loaded.IsLoadTruncated());
    // "three" is intact in the file but lost too, because its position follows from the length of
    // the record before it.
    EXPECT_EQ(Texts(loaded), (QStringList{"one"}));
    // The store stays usable after the bad record.
    ASSERT_EQ(loaded.AppendStringValue(Text("four")), DataError::NoError);
    EXPECT_EQ(Texts(loaded), (QStringList{"one", "four"}));
}

TEST_F(ZStringCacheTest, AFileThatCannotGrowKeepsTheStringsInMemory)
{
    ASSERT_EQ(m_store.AppendStringValue(Text("kept")), DataError::NoError);
    // The store keeps accepting strings here, unlike the number store, which refuses an append it
    // has no room for. Only HasGrowthFailed tells that the file has fallen behind.
    m_files.failResize = [](qint64) { return true; };
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(m_store.AppendStringValue(Text("more text")), DataError::NoError);
    EXPECT_EQ(m_store.GetCount(), 301u);
    EXPECT_TRUE(m_store.HasGrowthFailed());
    ZStringValue s;
    ASSERT_EQ(m_store.GetStringValue(300, s), DataError::NoError);
    EXPECT_EQ(s.Text(), "more text");
}

TEST_F(ZStringCacheTest, AppendsGrowTheFileGeometrically)
{
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(m_store.AppendStringValue(Text("sample text")), DataError::NoError);
    // A remap per append would make n appends cost O(n^2).
    EXPECT_LE(m_files.resizeRequests.size(), 20u);
    EXPECT_EQ(m_store.GetWrittenBytes(), 5000u * (8 + 2 * 11));
    ZStringValue s;
    ASSERT_EQ(m_store.GetStringValue(4999, s), DataError::NoError);
    EXPECT_EQ(s.Text(), "sample text");
}

TEST_F(ZStringCacheTest, ACloneHasItsOwnFileWithTheSameStrings)
{
    for (const char* t : {"a", "b"})
        ASSERT_EQ(m_store.AppendStringValue(Text(t)), DataError::NoError);
    std::unique_ptr<IDataStorage> clone(m_store.Clone());
    auto* copy = static_cast<ZStringCache*>(clone.get());
    EXPECT_EQ(Texts(*copy), (QStringList{"a", "b"}));
    EXPECT_NE(copy->GetFileName(), m_store.GetFileName());
    // Equal byte totals show that the strings were also written to the new file, not just copied
    // in memory.
    EXPECT_EQ(copy->GetWrittenBytes(), m_store.GetWrittenBytes());
}

} // namespace

namespace {

// Random bytes as a document's cache file with a random announced count: loading
// never reads past the file and leaves a usable store.
TEST_F(StagingFolderTest, RandomCacheFilesLoadSafely)
{
    // The fixed seed gives the same sequence in every run, so the round printed by a failure can
    // be repeated.
    std::mt19937 rng(1212);
    // The input is written before any store exists that could create the folder.
    ASSERT_TRUE(QDir(m_staging.path()).mkpath("data"));
    for (int round = 0; round < 200; ++round) {
        // Three bytes in four are below 8, which makes small, believable lengths common enough for
        // some records to parse. The rest take any value and produce wild ones.
        QByteArray bytes(int(rng() % 200), '\0');
        for (char& b : bytes)
            b = char(rng() % 4 == 0 ? rng() % 256 : rng() % 8);
        const uint32_t announced = rng() % 3 == 0 ? rng() : rng() % 40;
        for (bool strings : {true, false}) {
            {
                // The input is written anew for each kind of store, because the store that loads
                // it also appends to it. The block closes the file before the load.
                QFile file(StagingPath("data/input.tmp"));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(bytes);
            }
            QDomElement element = NewElement();
            element.setAttribute("FileName", "data\\input.tmp");
            element.setAttribute("DataCacheDataSize", QString::number(announced));
            std::unique_ptr<ZStorageCacheBase> store;
            if (strings)
                store = std::make_unique<ZStringCache>();
            else
                store = std::make_unique<ZDataCache>();
            store->Load(element);
            // Bad contents may shorten the load but not make it fail; even a file of no bytes
            // loads as an empty store.
            ASSERT_FALSE(store->IsLoadFailed()) << round;
            // A number takes 12 bytes and a text at least its 8 bytes of header. From 199 bytes at
            // most 16 numbers or 24 texts can come, whatever count was announced.
            ASSERT_LE(uint64_t(store->GetCount()) * (strings ? 8 : 12), uint64_t(bytes.size())) << round;
            QVector<ZDataValue> values;
            uint32_t count = store->GetCount();
            // An empty store is left out, since there is no record 0 to read from.
            if (count > 0) {
                ASSERT_EQ(store->GetValues(0, count, values), DataError::NoError);
            }
            ASSERT_EQ(store->AppendValue(ZDataValue(1.0)), DataError::NoError) << round;
        }
    }
}

} // namespace
