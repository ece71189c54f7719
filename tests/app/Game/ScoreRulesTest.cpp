// The score's rules over a run's data in the repository: when a run counts
// (within one value of its target) and when it is cut short, when the score
// has caught up with the run, which runs enter the high scores with which
// score; and the poll that waits for the score after a run and hands the run
// over once, or gives up.
#include "GameFixture.h"

#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataSources/UserColumns/ZUserEnteredDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Game/KNHighScoreBook.h"
#include "Game/KNPlayers.h"
#include "Game/KNScorePoll.h"
#include "Game/KNScoreRules.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"
#include "support/WaitUntil.h"
#include "fakes/ScopedSettingsHome.h"

#include <QSettings>
#include <QTemporaryDir>

#include <cmath>

namespace {

const QUuid kRulesMeasured("{5c0e1a00-0d0c-4000-8000-000000000001}");
const QUuid kRulesScore("{5c0e1a00-0d0c-4000-8000-000000000002}");
const QUuid kRulesTarget("{5c0e1a00-0d0c-4000-8000-000000000003}");
// Gets a column in SetUp but no rows, unlike kRulesTarget.
const QUuid kRulesBareTarget("{5c0e1a00-0d0c-4000-8000-000000000004}");
// Rows in the target's profile; with 200, a run needs at least 199 rows to be complete.
constexpr int kRulesTargetCount = 200;

// A data set of count rows, the last one holding last, in the group.
std::unique_ptr<ZDataSet> ScoreRows(ZDataMeasurement* column, int group, int number, int count, double last)
{
    std::vector<double> times;
    std::vector<double> values;
    // Rows lie 0.05 apart from time 0, and all but the last hold 0. A count of 3 with last 87.5
    // gives times 0, 0.05, 0.1 and values 0, 0, 87.5; a count of 0 gives an empty set and last
    // goes unused.
    for (int i = 0; i < count; ++i) {
        times.push_back(0.05 * i);
        values.push_back(i + 1 == count ? last : 0.0);
    }
    // Every set gets a fresh id, so the measured and the score rows of one run have only their
    // group and number in common.
    return std::make_unique<ZDataSet>(QUuid::createUuid(), uint32_t(number), group, false,
                                      ZDataSet::TimeVariable, datasettest::Numbers(times),
                                      datasettest::Numbers(values), column);
}

} // namespace

// A run exists here only as data sets in the repository's columns: Rows adds them under the run's
// number, and the rules then find them by column id and number.
class ScoreRules : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(settingsHome.IsValid());
        // The columns must be in the repository before any rows, because Column looks them up
        // there.
        for (const QUuid& id : {kRulesMeasured, kRulesScore, kRulesTarget, kRulesBareTarget})
            repository->AddDataSource(ZUserEnteredDataMeasurement::ForStorageType(id, 1, 0, false, false));
        // The target's profile, as the user entered it.
        ASSERT_TRUE(
            Column(kRulesTarget)->AddDataSet(ScoreRows(Column(kRulesTarget), 2, 1, kRulesTargetCount, 0)));
    }
    void TearDown() override
    {
        GameTest::TearDown();
    }
    // Gives null for an id that is not there or is no data measurement. The helpers use the result
    // unchecked, so pass only ids added in SetUp.
    ZDataMeasurement* Column(const QUuid& id) const
    {
        return dynamic_cast<ZDataMeasurement*>(repository->FindMeasurement(id));
    }
    // count rows of the run in the column (none for a negative count).
    void Rows(const QUuid& id, int run, int count, double last = 0.0)
    {
        // Zero and negative differ: 0 adds a data set without rows, -1 adds no data set at all. A
        // failed ASSERT here leaves only this helper, and the test goes on.
        if (count >= 0)
            ASSERT_TRUE(Column(id)->AddDataSet(ScoreRows(Column(id), 1, run, count, last)));
    }
    // Describes a run by Ann without adding any data; call Rows for the same number first. The
    // user id is new on each call.
    KNScoreRules::FinishedRun Finished(int run, bool endedByStop = true) const
    {
        KNScoreRules::FinishedRun finished;
        finished.run = run;
        finished.userName = QStringLiteral("Ann");
        finished.userId = QUuid::createUuid();
        finished.profile.DependentAxisId = kRulesMeasured;
        finished.profile.UedId = kRulesTarget;
        finished.scoreId = kRulesScore;
        finished.endedByStop = endedByStop;
        return finished;
    }

    // As a member it is set up before SetUp runs and outlives TearDown.
    ScopedSettingsHome settingsHome{QStringLiteral("KinetraScoreRulesTest")};
};

TEST_F(ScoreRules, ARunCountsWithinOneValueOfItsTargetAndIsCutShortBeyondThat)
{
    // The line runs between 199 and 198 rows against a target of 200. Extra rows do no harm.
    const struct
    {
        int measured;
        bool complete;
        bool cutShort;
    } cases[] = {
        {kRulesTargetCount + 1, true, false},
        {kRulesTargetCount, true, false},
        {kRulesTargetCount - 1, true, false},
        {kRulesTargetCount - 2, false, true},
        {1, false, true},
        // No rows of the run at all.
        {-1, false, true},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.measured);
        // Sets from earlier cases stay in the column, so each case takes a new run number.
        Rows(kRulesMeasured, ++run, c.measured);
        EXPECT_EQ(KNScoreRules::IsRunComplete(run, kRulesMeasured, kRulesTarget), c.complete);
        EXPECT_EQ(KNScoreRules::IsRunCutShort(run, kRulesMeasured, kRulesTarget), c.cutShort);
        EXPECT_EQ(KNScoreRules::CountsForHighScores(Finished(run)), c.complete);
        EXPECT_FALSE(KNScoreRules::CountsForHighScores(Finished(run, false)))
            << "a run ended by releasing Record never counts";
        // The log says why a run does not count, and with its counts.
        const QString why = KNScoreRules::WhyNotCounted(Finished(run));
        // The reason is empty exactly when the run counts, so the two answers must change
        // together.
        EXPECT_EQ(why.isEmpty(), c.complete) << why.toStdString();
        if (!c.complete)
            EXPECT_TRUE(why.contains(QStringLiteral("of the target's %1 points").arg(kRulesTargetCount)))
                << why.toStdString();
        EXPECT_TRUE(KNScoreRules::WhyNotCounted(Finished(run, false)).contains(QStringLiteral("stopped before")));
    }
    // A target the player never entered measures nothing against.
    EXPECT_FALSE(KNScoreRules::IsRunComplete(1, kRulesMeasured, kRulesBareTarget));
    // Run 1 has 201 rows, yet against an empty target it is neither complete nor cut short. One
    // answer is therefore not simply the opposite of the other.
    EXPECT_FALSE(KNScoreRules::IsRunCutShort(1, kRulesMeasured, kRulesBareTarget));
}

TEST_F(ScoreRules, TheScoreHasCaughtUpOnceItHasARowForEveryRowOfTheRunAndTheTarget)
{
    // The score needs as many rows as the smaller of the run and the target: with 201 measured,
    // 200 are enough and 199 are not; with 150 measured, 150 are enough.
    const struct
    {
        int scored;
        int measured;
        bool caughtUp;
    } cases[] = {
        {150, 201, false},
        {199, 201, false},
        // The target's count bounds what the score can hold.
        {200, 201, true},
        {150, 150, true},
        {0, 150, false},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scored << " of " << c.measured);
        Rows(kRulesMeasured, ++run, c.measured);
        Rows(kRulesScore, run, c.scored);
        EXPECT_EQ(KNScoreRules::IsScoreCaughtUp(Finished(run)), c.caughtUp);
    }
}

TEST_F(ScoreRules, OnlyAKnownPlayersCompleteRunEntersItsLastScore)
{
    KNHighScoreBook book;
    const QUuid ann = QUuid::createUuid();
    // Run 1 is good. Run 2 is two rows short but has the higher score, 99, so letting it in would
    // show. Run 3 is complete, but its last score is not a number.
    Rows(kRulesMeasured, 1, kRulesTargetCount, 0.5);
    Rows(kRulesScore, 1, kRulesTargetCount, 87.5);
    Rows(kRulesMeasured, 2, kRulesTargetCount - 2, 0.5);
    Rows(kRulesScore, 2, kRulesTargetCount - 2, 99.0);
    Rows(kRulesMeasured, 3, kRulesTargetCount, 0.5);
    Rows(kRulesScore, 3, kRulesTargetCount, std::nan(""));
    // All earlier rows hold 0, so 87.5 can only come from the last one. A missing score also reads
    // as 0, so the value alone does not tell it from a real 0.
    EXPECT_DOUBLE_EQ(KNScoreRules::ReadScore(1, kRulesScore), 87.5);
    EXPECT_DOUBLE_EQ(KNScoreRules::ReadScore(9, kRulesScore), 0.0) << "a run without a score";

    // The run itself is good, as the same call with Ann succeeds below; only the unknown player
    // keeps it out.
    EXPECT_FALSE(KNScoreRules::AddHighScore(book, 1, KNPlayers::UnknownName(), QUuid(), kRulesMeasured,
                                            kRulesTarget, kRulesScore));
    EXPECT_FALSE(KNScoreRules::AddHighScore(book, 2, QStringLiteral("Ann"), ann, kRulesMeasured, kRulesTarget,
                                            kRulesScore))
        << "cut short";
    EXPECT_FALSE(KNScoreRules::AddHighScore(book, 3, QStringLiteral("Ann"), ann, kRulesMeasured, kRulesTarget,
                                            kRulesScore))
        << "no number";
    // Read before the accepted call, so the single entry found later can only come from that one.
    EXPECT_TRUE(book.Table(kRulesMeasured, kRulesTarget).Read().isEmpty());

    EXPECT_TRUE(KNScoreRules::AddHighScore(book, 1, QStringLiteral("Ann"), ann, kRulesMeasured, kRulesTarget,
                                           kRulesScore));
    const QVector<KNHighScoreTable::Entry> entries = book.Table(kRulesMeasured, kRulesTarget).Read();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front(), (KNHighScoreTable::Entry{QStringLiteral("Ann"), ann, 87.5}));
}

class ScorePoll : public ScoreRules
{
protected:
    // The callback touches handed only when a run is handed over, after a Start, so it may be
    // declared before that list.
    KNScorePoll poll{[this](const KNScoreRules::FinishedRun& finished) { handed.append(finished.run); }};
    QList<int> handed;
};

TEST_F(ScorePoll, HandsTheRunOverOnceWhenTheScoreHasCaughtUp)
{
    // With 201 measured rows and a target of 200 the score needs 200 rows, and it has 150.
    Rows(kRulesMeasured, 1, kRulesTargetCount + 1, 0.5);
    Rows(kRulesScore, 1, 150, 70.0);
    poll.Start(Finished(1));
    EXPECT_TRUE(poll.IsPolling());
    // Lets the poll look at the data; without a running event loop an empty list would prove
    // nothing.
    SpinEventLoop(50);
    EXPECT_TRUE(handed.isEmpty()) << "rows are still missing";
    EXPECT_TRUE(poll.IsPolling());

    ZDataSet* rows = Column(kRulesScore)->FindDataSet(1, 1);
    ASSERT_NE(rows, nullptr);
    // The 50 rows added next bring the score to 200, enough by count. The flag is up before the
    // event loop runs again, so it alone holds the run back.
    rows->SetCalculationPending(true);
    for (int i = 150; i < kRulesTargetCount; ++i)
        ASSERT_EQ(rows->AppendData(ZDataValue(0.05 * i), ZDataValue(82.5)), ZData::DataError::NoError);
    SpinEventLoop(50);
    EXPECT_TRUE(handed.isEmpty()) << "the calculation is still under way";

    rows->SetCalculationPending(false);
    ASSERT_TRUE(WaitUntil([&] { return !poll.IsPolling(); }));
    // Time for a second hand-over, which would make the list longer than the one run expected.
    SpinEventLoop(20);
    EXPECT_EQ(handed, QList<int>{1});
}

TEST_F(ScorePoll, GivesUpWithoutHandingOverAtItsLimitOrWithoutAScore)
{
    Rows(kRulesMeasured, 1, kRulesTargetCount, 0.5);
    Rows(kRulesScore, 1, kRulesTargetCount, 70.0);
    // The rows are all there, but the flag is never cleared during this poll, so only the limit of
    // 50 can end it.
    Column(kRulesScore)->FindDataSet(1, 1)->SetCalculationPending(true);
    poll.SetLimit(50);
    poll.Start(Finished(1));
    ASSERT_TRUE(WaitUntil([&] { return !poll.IsPolling(); }));

    // A run the score column has no rows of.
    Rows(kRulesMeasured, 2, kRulesTargetCount, 0.5);
    // Back to the default, so that the short limit is not what ends this poll. Run 2 has measured
    // rows but no score data set, and the poll must stop within the wait of 1000.
    poll.SetLimit(KNScorePoll::kDefaultLimitMs);
    poll.Start(Finished(2));
    ASSERT_TRUE(WaitUntil([&] { return !poll.IsPolling(); }, 1000));
    EXPECT_TRUE(handed.isEmpty());

    // A new run given up the one before it.
    Rows(kRulesMeasured, 3, kRulesTargetCount, 0.5);
    Rows(kRulesScore, 3, kRulesTargetCount, 70.0);
    // Run 1 could now be handed over as well, so its absence from the list shows that the second
    // Start dropped it.
    Column(kRulesScore)->FindDataSet(1, 1)->SetCalculationPending(false);
    poll.Start(Finished(1));
    poll.Start(Finished(3));
    ASSERT_TRUE(WaitUntil([&] { return !poll.IsPolling(); }));
    SpinEventLoop(20);
    EXPECT_EQ(handed, QList<int>{3});
}
