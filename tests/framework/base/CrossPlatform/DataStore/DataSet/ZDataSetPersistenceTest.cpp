/*
 * Saves data sets to XML elements and loads them back, comparing samples, segments, names, symbols
 * and the records that undo deletions and exclusions. The samples themselves lie in data files
 * outside the XML, so the round trips follow a fixed order: save, pack the files, drop the old
 * data set or its records, unpack, load. Other tests feed hand-written records to
 * LoadTransactions, to show that those which cannot be applied are dropped while the ones after
 * them are still read.
 */
#include "DataSetFixture.h"

#include "Foundation/Process/ZDataSymbol.h"
#include "support/MessageCapture.h"

#include <QDomDocument>
#include <cstring>

using namespace datasettest;

namespace {

class DataSetPersistenceTest : public StagingFolderTest
{
protected:
    // The returned element is a handle to the node in m_document, so what Save writes into it is
    // what Load later reads.
    QDomElement Element(const QString& name = QStringLiteral("DataSet"))
    {
        QDomElement element = m_document.createElement(name);
        m_document.appendChild(element);
        return element;
    }
};

// Every stored value with its flags, as raw bytes.
std::vector<char> RawSamples(const ZDataSet& dataSet, bool independent)
{
    // Each sample adds 12 bytes, 4 of flags and 8 of number, appended one after the other so that
    // no padding gets into the comparison. Comparing bytes is stricter than comparing doubles: it
    // tells -0.0 from 0.0, and a NaN equals its own copy.
    std::vector<char> out;
    for (uint32_t i = 0; i < dataSet.GetFullDataCount(); ++i) {
        ZDataValue v;
        EXPECT_EQ(independent ? dataSet.GetFullIndependentAtIndex(i, v) : dataSet.GetFullDataAtIndex(i, v),
                  DataError::NoError);
        const uint32_t flags = v.GetFlags();
        const double number = v.ToDouble();
        const char* f = reinterpret_cast<const char*>(&flags);
        const char* n = reinterpret_cast<const char*>(&number);
        out.insert(out.end(), f, f + sizeof flags);
        out.insert(out.end(), n, n + sizeof number);
    }
    return out;
}

TEST_F(DataSetPersistenceTest, ThreeSegmentsSaveAndLoadIdentically)
{
    // Twelve samples in segments that start at 0, 4 and 7, since 4 + 3 = 7.
    auto dataSet = MakeTimeColumn({4, 3, 5});
    QUuid excluded;
    // Samples 5 and 6 lie in the middle segment, so the saved flags differ from sample to sample.
    ASSERT_EQ(dataSet->ExcludeDataRangeAtIndex(excluded, 5, 6), DataError::NoError);
    dataSet->SetName(QStringLiteral("Position"));
    QDomElement element = Element();
    dataSet->Save(element);
    // Taken while the first data set still exists; the loaded one is compared with these bytes.
    const std::vector<char> dependent = RawSamples(*dataSet, false);
    const std::vector<char> independent = RawSamples(*dataSet, true);
    const QUuid id = dataSet->GetDataSetID();
    const auto files = PackDataFiles();
    // The old data set goes before the files are put back, so the loaded one can draw only on the
    // element and the unpacked files.
    dataSet.reset();
    UnpackDataFiles(files);

    ZDataSet loaded(nullptr);
    loaded.Load(element);
    ASSERT_EQ(loaded.GetSegmentCount(), 3);
    // Guards the front() calls below, which need a list that is not empty.
    ASSERT_EQ(loaded.SegmentsInRange(4, 4).size(), 1);
    EXPECT_EQ(loaded.SegmentsInRange(4, 4).front()->GetBaseIndex(), 4u);
    EXPECT_EQ(loaded.SegmentsInRange(7, 7).front()->GetBaseIndex(), 7u);
    EXPECT_EQ(RawSamples(loaded, false), dependent);
    EXPECT_EQ(RawSamples(loaded, true), independent);
    EXPECT_EQ(loaded.GetDataSetID(), id);
    EXPECT_EQ(loaded.GetName(), QStringLiteral("Position"));
    EXPECT_EQ(loaded.GetIndependentVariableType(), ZDataSet::TimeVariable);
    EXPECT_FALSE(loaded.IsReadOnly());
    // The loaded data set receives further samples in its last segment.
    ASSERT_EQ(loaded.AppendData(ZDataValue(1.2), ZDataValue(112.0)), DataError::NoError);
    // Index 12 is the sample just added. Its segment starts at 7, so it joined the last loaded
    // segment and opened no new one.
    EXPECT_EQ(loaded.SegmentsInRange(12, 12).front()->GetBaseIndex(), 7u);
}

TEST_F(DataSetPersistenceTest, ElementWithoutSegmentsLoadsOneEmptyStringSegment)
{
    QDomElement element = Element();
    element.setAttribute(QStringLiteral("DataSetReadOnly"), QStringLiteral("1"));
    // Not a number, so the type falls back to 0.
    element.setAttribute(QStringLiteral("DataSetIndVarType"), QStringLiteral("x"));
    ZDataSet loaded(nullptr);
    loaded.Load(element);
    ASSERT_EQ(loaded.GetSegmentCount(), 1);
    EXPECT_EQ(loaded.GetFullDataCount(), 0u);
    EXPECT_TRUE(loaded.IsReadOnly());
    EXPECT_EQ(loaded.GetIndependentVariableType(), 0);
    // The text is accepted because the one segment made by Load stores strings. The data set is
    // read-only, yet this call with true as its last argument succeeds.
    EXPECT_EQ(loaded.AppendPair(ZDataValue(1.0), ZStringValue(QStringLiteral("a")), true),
              DataError::NoError);
    ZStringValue text;
    ASSERT_EQ(loaded.GetStringAtIndex(0, text), DataError::NoError);
    EXPECT_EQ(text.Text(), QStringLiteral("a"));
}

TEST_F(DataSetPersistenceTest, TransactionRecordsSaveAndLoadWithTheirSavedColumns)
{
    auto dataSet = MakeTimeColumn({10});
    QUuid deletion;
    // Takes out samples 2 to 4, leaving seven. The exclusion after it therefore works on the
    // shortened column and becomes the top record.
    ASSERT_EQ(dataSet->DeleteDataRangeAtIndex(deletion, 2, 4, true), DataError::NoError);
    QUuid exclusion;
    ASSERT_EQ(dataSet->ExcludeDataRangeAtIndex(exclusion, 0, 1), DataError::NoError);
    QDomElement holder = Element(QStringLiteral("DataSetTransactions"));
    dataSet->SaveTransactions(holder);
    EXPECT_EQ(holder.elementsByTagName(QStringLiteral("TransactionRecord")).size(), 2);

    QDomElement saved = Element();
    dataSet->Save(saved);
    // A copy, because the data set it comes from is destroyed two steps later.
    const auto runs = dataSet->GetTopTransaction()->runs;
    const auto files = PackDataFiles();
    dataSet.reset();
    UnpackDataFiles(files);
    auto other = std::make_unique<ZDataSet>(nullptr);
    other->Load(saved);
    // Known from the saved data set alone, before its records are loaded.
    EXPECT_TRUE(other->HasDataBeenDeleted());
    // Comes after Load, because the records refer to positions in the loaded column.
    other->LoadTransactions(holder);
    ASSERT_EQ(other->GetTransactionCount(), 2);
    EXPECT_EQ(other->GetTopTransaction()->id, exclusion);
    EXPECT_EQ(other->GetTopTransaction()->runs, runs);
    // Undone in reverse order, newest first: the exclusion was made on seven samples, and only
    // then do the three deleted ones return to make ten.
    ASSERT_EQ(other->RecoverExcludedDataBlock(exclusion), DataError::NoError);
    ASSERT_EQ(other->RecoverDeletedDataBlock(deletion), DataError::NoError);
    EXPECT_EQ(DependentValues(*other), Values(0, 10));
    EXPECT_EQ(IndependentValues(*other), Times(0, 10));
}

TEST_F(DataSetPersistenceTest, DeletedTextsSurviveSaveAndLoad)
{
    auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, 0, Numbers({}),
                                              std::make_unique<ZStringCache>(), nullptr);
    for (const char* word : {"red", "green", "blue", "cyan"})
        ASSERT_EQ(dataSet->AppendData(ZDataValue(1.0), ZStringValue(QString::fromLatin1(word))),
                  DataError::NoError);
    QUuid id;
    // Removes "green" and "blue", which the recovery must put back at indices 1 and 2.
    ASSERT_EQ(dataSet->DeleteDataRangeAtIndex(id, 1, 2, true), DataError::NoError);
    QDomElement holder = Element(QStringLiteral("DataSetTransactions"));
    dataSet->SaveTransactions(holder);
    // Only the loaded record is left to bring the texts back; its saved column
    // comes from the document's files.
    const auto files = PackDataFiles();
    {
        // Takes the live records over and destroys them when the block ends. The files were packed
        // before this.
        ZDataSetTransactionList discarded;
        dataSet->TakeTransactions(discarded);
    }
    UnpackDataFiles(files);
    dataSet->LoadTransactions(holder);
    ASSERT_EQ(dataSet->RecoverDeletedDataBlock(id), DataError::NoError);
    QVector<ZStringValue> texts;
    uint32_t count = 4;
    ASSERT_EQ(dataSet->GetStringsAtIndex(0, count, texts), DataError::NoError);
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[1].Text(), QStringLiteral("green"));
    EXPECT_EQ(texts[2].Text(), QStringLiteral("blue"));
}

struct RecordCase
{
    // Also the suffix of the test's name, so it must be unique and use only letters, digits and
    // underscores, as GoogleTest demands.
    const char* name;
    const char* xml; // the records, inside <DataSetTransactions>
    // Records left after loading, not the number in the XML.
    int loaded;
};

// The column they are loaded into has five samples. In 32 bits 4294967295 + 2 wraps round to 1,
// which would look like a valid end, so the first case fails a range check that adds carelessly. A
// count of -3 would turn into 4294967293 if read as unsigned. In the third case the incomplete
// deletion is dropped and the offset record after it still loads.
const RecordCase kRecords[] = {
    {"HugeRestoreIndex",
     "<TransactionRecord TransactionRecordType='0' "
     "TransactionRecordID='{00000000-0000-0000-0000-000000000001}'>"
     "<DeletionTransaction RestoreIndex='4294967295' RestoreCount='2'>"
     "<IndependentStorageElement StorageType='-1'/><DependentStorageElement StorageType='-1'/>"
     "</DeletionTransaction></TransactionRecord>",
     0},
    {"NegativeRestoreCount",
     "<TransactionRecord TransactionRecordType='0'><DeletionTransaction RestoreIndex='1' RestoreCount='-3'>"
     "<IndependentStorageElement StorageType='-1'/><DependentStorageElement StorageType='-1'/>"
     "</DeletionTransaction></TransactionRecord>",
     0},
    {"MissingDependentColumnIsSkippedAndTheNextRead",
     "<TransactionRecord TransactionRecordType='0'><DeletionTransaction RestoreIndex='1' RestoreCount='1'>"
     "<IndependentStorageElement StorageType='-1'/></DeletionTransaction></TransactionRecord>"
     "<TransactionRecord TransactionRecordType='2'><OffsetTransaction CurrentDependentDataOffset='1.5'/>"
     "</TransactionRecord>",
     1},
    {"ExclusionKeepsOnlyKnownActions",
     "<TransactionRecord TransactionRecordType='1'><ExclusionTransaction>"
     "<ExclusionRecoveryRecord RecoveryAction='1' RecoveryBeginIndex='1' RecoveryEndIndex='2'/>"
     "<ExclusionRecoveryRecord RecoveryAction='5' RecoveryBeginIndex='1' RecoveryEndIndex='2'/>"
     "<ExclusionRecoveryRecord RecoveryAction='2' RecoveryBeginIndex='4' RecoveryEndIndex='4'/>"
     "</ExclusionTransaction></TransactionRecord>",
     1},
    {"UnknownTypeAndOffsetWithoutValue",
     "<TransactionRecord TransactionRecordType='9'/><TransactionRecord TransactionRecordType='2'>"
     "<OffsetTransaction/></TransactionRecord><TransactionRecord TransactionRecordType='x'/>",
     0},
};

TEST_F(DataSetPersistenceTest, ARestoredRangeOutOfRangeIsLoggedAsItIsDropped)
{
    // A wrapping range, a count of zero and a negative count: each must be dropped, and with a
    // trace in the log.
    for (const char* pair : {"RestoreIndex='4294967295' RestoreCount='2'",
                             "RestoreIndex='3' RestoreCount='0'", "RestoreIndex='1' RestoreCount='-3'"}) {
        SCOPED_TRACE(pair);
        QDomDocument document;
        ASSERT_TRUE(document.setContent(
            QStringLiteral("<DataSetTransactions><TransactionRecord TransactionRecordType='0'>"
                           "<DeletionTransaction %1><IndependentStorageElement StorageType='-1'/>"
                           "<DependentStorageElement StorageType='-1'/></DeletionTransaction>"
                           "</TransactionRecord></DataSetTransactions>")
                .arg(QString::fromLatin1(pair))));
        auto dataSet = MakeTimeColumn({5});
        // Starts after the data set is made, so only messages from loading are captured.
        MessageCapture capture;
        dataSet->LoadTransactions(document.documentElement());
        EXPECT_EQ(dataSet->GetTransactionCount(), 0);
        // Exactly one line per dropped record; the captured lines are printed if the count
        // differs.
        EXPECT_EQ(capture.GetLines().filter(QStringLiteral("RestoreIndex")).size(), 1)
            << capture.GetLines().join(QLatin1Char('\n')).toStdString();
    }
}

// The fixture already has a test base, so the parameter comes in through WithParamInterface and
// not through TestWithParam, which would bring a second one.
class DataSetRecordLoading : public DataSetPersistenceTest, public ::testing::WithParamInterface<RecordCase>
{
};

TEST_P(DataSetRecordLoading, SkipsRecordsThatCannotBeApplied)
{
    QDomDocument document;
    // XML allows a single root element, while a case may hold several records, so they are wrapped
    // here.
    ASSERT_TRUE(document.setContent(QStringLiteral("<DataSetTransactions>%1</DataSetTransactions>")
                                        .arg(QString::fromLatin1(GetParam().xml))));
    auto dataSet = MakeTimeColumn({5});
    dataSet->LoadTransactions(document.documentElement());
    EXPECT_EQ(dataSet->GetTransactionCount(), GetParam().loaded);
    // Two cases leave one record, an offset and an exclusion. Only the exclusion has runs to
    // count: of its three, the one with action 5 is dropped and two stay.
    if (GetParam().loaded == 1 && dataSet->GetTopTransaction()->type == ZDataSetTransaction::Exclusion) {
        EXPECT_EQ(dataSet->GetTopTransaction()->runs.size(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Records, DataSetRecordLoading, ::testing::ValuesIn(kRecords),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST_F(DataSetPersistenceTest, ShortFormKeepsGroupNumberAndSymbol)
{
    // No samples, and group number 7 so that a number lost on the way would show.
    auto dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 7, 0xFFF, false, ZDataSet::TimeVariable,
                                              Numbers({}), Numbers({}), nullptr);
    ZDataSymbol symbol(3);
    symbol.SetColor(0x123456);
    dataSet->SetSymbol(symbol);
    QDomElement element = Element();
    // No files are packed here: the short form is read back from the element alone, while the
    // first data set still exists.
    dataSet->SaveShort(element);
    ZDataSet loaded(nullptr);
    loaded.LoadShort(element);
    EXPECT_EQ(loaded.GetDataGroupNumber(), 7u);
    // Compares the whole symbol by value, not just the colour set above.
    EXPECT_EQ(*loaded.GetSymbol(), symbol);
}

} // namespace
