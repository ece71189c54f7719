/*
 * Checks how a data set answers with its owner's help and what it falls back to when built without
 * one. The fixture's Make builds small columns over the shared fake container, whose fields a test
 * sets before it reads from the data set. Most cases run in tables that pair an owned data set
 * with an orphan. The last tests turn to names, which for one group come from the repository's
 * pattern and not from the owner.
 */
#include "DataSetFixture.h"

#include "DataStore/DataSet/ZDataStats.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "fakes/FakeDataSetContainer.h"
#include "fakes/FakeDataSource.h"

#include <thread>

using namespace datasettest;

namespace {

const QUuid kSetId{QStringLiteral("{00000000-0000-0000-0000-0000000000b7}")};

// What a data set answers from its owner, and what it answers without one.
class DataSetOwnerTest : public StagingFolderTest
{
protected:
    // A time column of the group with the given samples (times i / 10).
    std::unique_ptr<ZDataSet> Make(IDataSetContainer* owner, std::vector<double> values = {101.0, 102.5},
                                   int32_t group = 0xFFF, uint32_t groupNumber = 0)
    {
        // One time is made for each value, so both columns have equal length: the two default
        // values get the times 0.0 and 0.1.
        std::vector<double> times;
        for (size_t i = 0; i < values.size(); ++i)
            times.push_back(double(i) / 10.0);
        // The constructor takes the group number before the group, the reverse of this helper's
        // parameters. Both are integers, so a swap would still compile.
        return std::make_unique<ZDataSet>(kSetId, groupNumber, group, false, ZDataSet::TimeVariable,
                                          Numbers(times), Numbers(values), owner);
    }

    // Data sets receive this as a plain pointer. As a fixture member it outlives the ones a test
    // body creates.
    FakeDataSetContainer m_owner;
};

TEST_F(DataSetOwnerTest, TokenIsTheOwnersColumnTokenWithTheDataSetId)
{
    auto dataSet = Make(&m_owner);
    // Starts with foreign ids, source type and unit, so each field compared below must have been
    // written by the call.
    ZDataToken token(QUuid::createUuid(), QUuid::createUuid(), 5, 2);
    ZDataToken& result = dataSet->GetDataToken(token);
    // The result is the caller's own token, not a copy.
    EXPECT_EQ(&result, &token);
    EXPECT_EQ(token.GetEUID(), m_owner.euid);
    EXPECT_EQ(token.GetDataSetID(), kSetId);
    EXPECT_EQ(token.GetSourceType(), m_owner.sourceType);
    EXPECT_EQ(token.GetUnitType(), m_owner.unitType);
    // Read before MatchesToken is called, so the count covers GetDataToken alone.
    EXPECT_EQ(m_owner.tokenFills.load(), 1);
    EXPECT_TRUE(dataSet->MatchesToken(token));

    // Without owner the token names no source, only the data set.
    auto orphan = Make(nullptr);
    ZDataToken stale(QUuid::createUuid(), QUuid::createUuid(), 5, 2);
    orphan->GetDataToken(stale);
    EXPECT_TRUE(stale.GetEUID().isNull());
    EXPECT_EQ(stale.GetDataSetID(), kSetId);
    // The unit 2 it came with is replaced by the default token's unit, not left standing.
    EXPECT_EQ(stale.GetUnitType(), ZDataToken::DefaultToken().GetUnitType());
}

TEST_F(DataSetOwnerTest, TokenMatchesOnlyTheOwnersSourceAndThisDataSet)
{
    const QUuid other = QUuid::createUuid();
    struct Case
    {
        const char* what;
        bool withOwner;
        QUuid euid;
        QUuid dataSetId;
        bool matches;
    };
    // Both ids must agree. A token with the right source but a null data set id does not match,
    // and neither does a null source against a data set without owner, although that is just the
    // token such a data set fills in.
    const Case cases[] = {
        {"source and data set", true, m_owner.euid, kSetId, true},
        {"another data set", true, m_owner.euid, other, false},
        {"the source's own token", true, m_owner.euid, QUuid(), false},
        {"another source", true, other, kSetId, false},
        {"no owner to compare with", false, QUuid(), kSetId, false},
    };
    for (const Case& c : cases) {
        auto dataSet = Make(c.withOwner ? &m_owner : nullptr);
        // Source type and unit take no part.
        EXPECT_EQ(dataSet->MatchesToken(ZDataToken(c.euid, c.dataSetId, 42, 99)), c.matches) << c.what;
    }
}

TEST_F(DataSetOwnerTest, OwnerAnswersArePassedThroughAndNeutralWithoutOwner)
{
    ZDataSourceFactory::Args args;
    args.euid = QUuid::createUuid();
    FakeDataSource measurement(1000, args, nullptr);
    m_owner.measurement = &measurement;
    m_owner.sensorless = true;
    m_owner.runParameter = 2.75;

    auto owned = Make(&m_owner);
    // The cast compares the pointers as the interface type in which GetMeasurement answers.
    EXPECT_EQ(owned->GetMeasurement(), static_cast<ZData::IDataMeasurement*>(&measurement));
    EXPECT_TRUE(owned->GetOwnerOption());
    EXPECT_EQ(owned->GetOwnerValue(), 2.75);
    EXPECT_EQ(m_owner.askedForRunParameterOf, kSetId);

    auto orphan = Make(nullptr);
    EXPECT_EQ(orphan->GetMeasurement(), nullptr);
    EXPECT_FALSE(orphan->GetOwnerOption());
    EXPECT_EQ(orphan->GetOwnerValue(), 0.0);
}

TEST_F(DataSetOwnerTest, UniformSpacingNeedsEvenTimesAndTheOwnersConsent)
{
    auto evenTimes = [](IDataSetContainer* owner) {
        auto times = std::make_unique<ZIntervalCache>(0.5);
        // Gives the time column three entries, as many as the value column has.
        times->SetCount(3);
        return std::make_unique<ZDataSet>(kSetId, 0, 0xFFF, false, ZDataSet::TimeVariable, std::move(times),
                                          Numbers(Values(0, 3)), owner);
    };
    // The first row meets all three conditions and each later row drops exactly one, so a
    // condition that was ignored would turn one row true.
    struct Case
    {
        bool evenlySpaced;
        bool withOwner;
        bool ownerAccepts;
        bool expected;
    } const cases[] = {
        {true, true, true, true},
        {true, true, false, false},
        {false, true, true, false},
        {true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "even " << c.evenlySpaced << " owner " << c.withOwner
                                        << " accepts " << c.ownerAccepts);
        m_owner.hardwareFlag = c.ownerAccepts;
        // Cleared on each pass; otherwise the id left by an earlier row would satisfy the check
        // below without a new question.
        m_owner.askedForHardwareFlagOf = QUuid();
        IDataSetContainer* owner = c.withOwner ? &m_owner : nullptr;
        // Make's times 0.0 and 0.1 have an even step too, but lie in an ordinary number column.
        // What counts as evenly spaced is the interval store, not the values in it.
        auto dataSet = c.evenlySpaced ? evenTimes(owner) : Make(owner);
        EXPECT_EQ(dataSet->OwnerAcceptsUniformSpacing(), c.expected);
        if (c.evenlySpaced && c.withOwner) {
            EXPECT_EQ(m_owner.askedForHardwareFlagOf, kSetId);
        }
    }
}

TEST_F(DataSetOwnerTest, LiveAndStreamingNeedsOwnerStreamAndLiveFlag)
{
    struct Case
    {
        bool withOwner;
        bool streaming;
        bool live;
        bool expected;
    };
    // The first row has owner, stream and live flag. The next three lack one of them each, and the
    // last has the owner alone.
    const Case cases[] = {
        {true, true, true, true},   {true, true, false, false},  {true, false, true, false},
        {false, true, true, false}, {true, false, false, false},
    };
    for (const Case& c : cases) {
        m_owner.streaming = c.streaming;
        auto dataSet = Make(c.withOwner ? &m_owner : nullptr);
        // The live flag belongs to the data set, the stream to the owner, so they are set in two
        // places.
        dataSet->SetLive(c.live);
        EXPECT_EQ(dataSet->IsLiveAndOwnerStreaming(), c.expected) << c.withOwner << c.streaming << c.live;
    }
}

TEST_F(DataSetOwnerTest, NumericSamplesReadAsTextInTheOwnersNumberFormat)
{
    // With two fixed decimals 101.0 reads "101.00" and -2.3125 reads "-2.31".
    m_owner.formatter.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    m_owner.formatter.SetFixedDecimals(2);
    auto times = Numbers({0.0, 0.1, 0.2});
    auto values = std::make_unique<ZDataCache>();
    ASSERT_EQ(values->AppendValue(ZDataValue(101.0)), DataError::NoError);
    ASSERT_EQ(values->AppendValue(ZDataValue()), DataError::NoError); // a cleared sample
    // Carries a mark in its flags as well as a number. Its text must keep 0x20000 and gain the
    // String flag.
    ASSERT_EQ(values->AppendValue(ZDataValue(0x20000u, -2.3125)), DataError::NoError);
    ZDataSet owned(kSetId, 0, 0xFFF, false, ZDataSet::TimeVariable, std::move(times), std::move(values),
                   &m_owner);
    auto orphan = Make(nullptr);

    struct Case
    {
        const ZDataSet* dataSet;
        uint32_t index;
        DataError error;
        const char* text;
        uint32_t flags;
    };
    // The owned column has three samples and the orphan two, so indices 3 and 2 are the first past
    // their ends. A missing format is no error: the orphan's sample 0 reads with NoError and an
    // empty text, while a bad index gives InvalidIndex.
    const Case cases[] = {
        {&owned, 0, DataError::NoError, "101.00", ZDataValue::String},
        {&owned, 1, DataError::NoError, "", ZDataValue::Empty},                  // not "0.00"
        {&owned, 2, DataError::NoError, "-2.31", 0x20000u | ZDataValue::String}, // the marks stay
        {&owned, 3, DataError::InvalidIndex, "", ZDataValue::Empty},
        {orphan.get(), 0, DataError::NoError, "", ZDataValue::Empty},
        {orphan.get(), 2, DataError::InvalidIndex, "", ZDataValue::Empty},
    };
    for (const Case& c : cases) {
        // Prefilled, so that the rows expecting an empty text prove it was cleared, on the failing
        // reads too.
        ZStringValue text(QStringLiteral("stale"));
        EXPECT_EQ(c.dataSet->GetStringAtIndex(c.index, text), c.error) << c.index;
        EXPECT_EQ(text.Text(), QString::fromLatin1(c.text)) << c.index;
        EXPECT_EQ(text.GetFlags(), c.flags) << c.index;
    }

    // The last sample and the search by value read through the same format,
    // which the owner may change at any time.
    m_owner.formatter.SetFixedDecimals(1);
    ZStringValue last;
    EXPECT_EQ(owned.GetLastString(last), DataError::NoError);
    // The same -2.3125 now has one decimal, so the format is applied at each read and no text is
    // kept from the loop above.
    EXPECT_EQ(last.Text(), QStringLiteral("-2.3"));
    uint32_t index = kNone;
    ZStringValue found;
    // The search goes by time: 0.0 is the first sample's time, and its value 101 reads "101.0".
    EXPECT_EQ(owned.GetStringAtValue(ZDataValue(0.0), index, found), DataError::NoError);
    EXPECT_EQ(found.Text(), QStringLiteral("101.0"));
}

TEST_F(DataSetOwnerTest, TextReadsFromWorkerThreadsUseTheOwnersFormat)
{
    m_owner.formatter.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    m_owner.formatter.SetFixedDecimals(1);
    // Each value equals its index, so a reader knows the right text without shared data: index 17
    // must read "17.0".
    std::vector<double> values;
    for (int i = 0; i < 200; ++i)
        values.push_back(i);
    auto dataSet = Make(&m_owner, values);
    // Shared by four threads, hence atomic. The readers only count mismatches, and the one
    // expectation runs after they have ended.
    std::atomic<int> faults{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            for (uint32_t i = 0; i < 200; ++i) {
                ZStringValue text;
                if (dataSet->GetStringAtIndex(i, text) != DataError::NoError ||
                    text.Text() != QString::number(i) + QStringLiteral(".0"))
                    ++faults;
            }
        });
    // The readers hold references to the data set and the counter, so they must be joined before
    // the count is read and before either goes out of scope. Destroying a thread that is still
    // joinable would end the program.
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(faults.load(), 0);
}

TEST_F(DataSetOwnerTest, NewSymbolTakesTheOwnersPreferredColourAndKeepsTheDefaultSequence)
{
    // The expectations below count from palette entry 0 and shape 0, so the palette is built
    // before the first data set.
    BuildDefaultDataColorPalette();
    const quint32 firstDefault = DataColorPalette().value(0);
    m_owner.usePreferredColor = true;
    m_owner.preferredColor = 0xFF123456u;
    FakeDataSetContainer plainOwner;

    // The order matters, because default colours and shapes come from sequences the data sets
    // share. The preferred one takes shape 0 and no default colour, the plain one shape 1 and
    // palette entry 0, the orphan palette entry 1.
    auto preferred = Make(&m_owner);
    auto plain = Make(&plainOwner);
    auto orphan = Make(nullptr);
    EXPECT_EQ(preferred->GetSymbolColor(), 0xFF123456u);
    EXPECT_EQ(preferred->GetSymbol()->GetShape(), 0);
    // The preferred colour used no default colour; the shapes still advance.
    EXPECT_EQ(plain->GetSymbolColor(), firstDefault);
    EXPECT_EQ(plain->GetSymbol()->GetShape(), 1);
    EXPECT_EQ(orphan->GetSymbolColor(), DataColorPalette().value(1));

    // Once made, the symbol keeps its colour when the owner's preference changes.
    m_owner.preferredColor = 0xFF654321u;
    EXPECT_EQ(preferred->GetSymbolColor(), 0xFF123456u);
}

TEST_F(DataSetOwnerTest, StatisticsAreNotTheDataSetsToCompute)
{
    auto dataSet = Make(&m_owner);
    ZDataStats statistics;
    // Refused although there are samples and an owner, and the statistics passed in stay empty.
    EXPECT_EQ(dataSet->GetStatistics(statistics, 0), DataError::InvalidOperation);
    EXPECT_TRUE(statistics.IsEmpty());
}

TEST_F(DataSetOwnerTest, CalibrationRunNameIsTheRepositorysPatternWithTheGroupNumber)
{
    // The data sets are not handed this repository, yet their names follow its pattern.
    ZDataRepository repository;
    struct Case
    {
        const char* pattern;
        uint32_t groupNumber;
        const char* name;
    };
    // 4000000000 is above 2147483647, the largest signed 32-bit number, so a group number treated
    // as signed would come out negative. The bare percent sign in that pattern is plain text, and
    // a pattern without %1 is used as it stands.
    const Case cases[] = {
        {"Calibration %1", 7, "Calibration 7"},
        {"%1 of %1", 12, "12 of %1"}, // only the first placeholder
        {"Cal %2 %1", 3, "Cal %2 3"}, // other placeholders stay
        {"50% done %1", 4000000000u, "50% done 4000000000"},
        {"No number", 5, "No number"},
    };
    for (const Case& c : cases) {
        repository.SetCalibrationRunName(QString::fromLatin1(c.pattern));
        auto calibration = Make(&m_owner, {1.0}, 0x600, c.groupNumber);
        // For group 0x600 the pattern wins over a name of its own, which the expectation below
        // would otherwise show.
        calibration->SetName(QStringLiteral("ignored"));
        EXPECT_EQ(calibration->GetName(), QString::fromLatin1(c.name)) << c.pattern;
    }
    // Other groups keep their own name.
    auto other = Make(&m_owner, {1.0}, 0xFFE, 7);
    other->SetName(QStringLiteral("Own"));
    EXPECT_EQ(other->GetName(), QStringLiteral("Own"));
}

TEST_F(DataSetOwnerTest, NewRepositoryRestoresTheDefaultCalibrationRunName)
{
    // One data set is read under two repositories in turn, so its name must be built at each
    // GetName and not kept.
    auto calibration = Make(&m_owner, {1.0}, 0x600, 2);
    {
        ZDataRepository first;
        first.SetCalibrationRunName(QStringLiteral("Old %1"));
        EXPECT_EQ(calibration->GetName(), QStringLiteral("Old 2"));
    }
    // Creating the second repository is what brings the default back; the "Old %1" pattern must
    // not outlive the first.
    ZDataRepository second;
    EXPECT_EQ(calibration->GetName(), second.GetCalibrationRunName());
    // The default has no %1, so the group number 2 does not show.
    EXPECT_EQ(calibration->GetName(), QStringLiteral("!CalibrationRun!"));
}

} // namespace
