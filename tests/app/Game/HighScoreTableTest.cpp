// One profile's high-score table in the user settings: the ten best kept
// highest first, ties in the order they were made, no entry for the unknown
// player or for a score that is no number, renames that keep ids and
// order, clearing one table only, and a hand-edited settings file read for
// what is sane in it.
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZSettings.h"
#include "Game/KNHighScoreTable.h"
#include "fakes/ScopedSettingsHome.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QUuid kPosition("{6b1e7a00-0d0c-4000-8000-000000000008}");
const QUuid kTarget("{6b1e7a00-0d0c-4000-8000-000000000025}");
const QUuid kOtherTarget("{6b1e7a00-0d0c-4000-8000-000000000026}");
const QUuid kAnn("{aaaaaaaa-0000-4000-8000-000000000001}");
const QUuid kBob("{bbbbbbbb-0000-4000-8000-000000000002}");
// Passed to Add as the name whose scores are not kept.
const QString kUnknown = QStringLiteral("Unknown");

using Entry = KNHighScoreTable::Entry;

// The settings home comes before the table in declaration order, so the table is built with it in
// place.
class HighScoreTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsHome.IsValid());
    }

    static QVector<double> Scores(const QVector<Entry>& entries)
    {
        QVector<double> scores;
        for (const Entry& entry : entries)
            scores << entry.score;
        return scores;
    }
    // The raw text on disk, for checks on how a value is written and not just how it reads back.
    // An unreadable file gives an empty string.
    QString IniText() const
    {
        QFile file(ZSettings().fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    ScopedSettingsHome settingsHome{QStringLiteral("KinetraHighScoreTest")};
    KNHighScoreTable table{kPosition, kTarget};
};

} // namespace

TEST_F(HighScoreTable, KeepsTheTenHighestHighestFirst)
{
    // Eleven unsorted scores for ten places. The first ten all fit, then 75 pushes out 12, the
    // lowest, so every Add still returns true.
    const double runs[] = {55, 80, 12, 99.5, 70, 61, 87.5, 40, 93, 20, 75};
    for (double score : runs)
        ASSERT_TRUE(table.Add(QStringLiteral("Ann"), kAnn, score, kUnknown));
    EXPECT_EQ(Scores(table.Read()), (QVector<double>{99.5, 93, 87.5, 80, 75, 70, 61, 55, 40, 20}));
    // Stored as the settings layout the game's other readers expect.
    ZSettings settings;
    settings.beginGroup(kPosition.toString());
    settings.beginGroup(kTarget.toString());
    ASSERT_EQ(settings.beginReadArray(QStringLiteral("Scores")), 10);
    // Index 0 here is key 1 in the file, since QSettings counts array entries from one.
    settings.setArrayIndex(0);
    EXPECT_EQ(settings.value(QStringLiteral("Name")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(settings.value(QStringLiteral("ID")).toString(), kAnn.toString());
    EXPECT_EQ(settings.value(QStringLiteral("Score")).toString(), QStringLiteral("99.5"));
    settings.endArray();
    EXPECT_FALSE(IniText().contains(QStringLiteral("@Variant"))) << "ids are braced text";
}

TEST_F(HighScoreTable, EqualScoresKeepTheOrderTheyWereMadeIn)
{
    // Each row has the same valid id, so only the name or the score can cause a refusal.
    const struct
    {
        const char* name;
        double score;
        bool added;
    } runs[] = {{"Ann", 50, true},
                {"Bob", 50, true},
                {"Unknown", 90, false},
                {"", 90, false},
                {"Cy", std::numeric_limits<double>::quiet_NaN(), false},
                {"Cy", std::numeric_limits<double>::infinity(), false},
                {"Dee", 60, true}};
    for (const auto& run : runs)
        EXPECT_EQ(table.Add(QString::fromLatin1(run.name), kBob, run.score, kUnknown), run.added) << run.name;
    QStringList names;
    for (const Entry& entry : table.Read())
        names << entry.name;
    // 60 goes above both 50s although it was added last, and Ann stays ahead of Bob because her 50
    // came first.
    EXPECT_EQ(names, (QStringList{"Dee", "Ann", "Bob"}));

    // A full table: a new score equal to the tenth changes nothing, a higher
    // one pushes the tenth out.
    for (int i = 0; i < 7; ++i)
        table.Add(QStringLiteral("Eve"), kAnn, 70 + i, kUnknown);
    // The three entries kept so far and seven from 70 to 76 fill the table: 76 down to 70, then
    // 60, 50, 50.
    const QVector<Entry> full = table.Read();
    ASSERT_EQ(full.size(), 10);
    ASSERT_EQ(full.back().score, 50);
    // Ranks behind the two older 50s, which would make it eleventh, so it falls off.
    table.Add(QStringLiteral("Fay"), kAnn, 50, kUnknown);
    EXPECT_EQ(table.Read(), full);
    // 51 lands between 60 and the first 50, at index 8. Ann moves to index 9 and Bob's later 50
    // drops out.
    table.Add(QStringLiteral("Fay"), kAnn, 51, kUnknown);
    const QVector<Entry> pushed = table.Read();
    ASSERT_EQ(pushed.size(), 10);
    EXPECT_EQ(pushed[8].name, QStringLiteral("Fay"));
    EXPECT_EQ(pushed[9].name, QStringLiteral("Ann")) << "the earlier of the two 50s stays, the later goes";
}

// The score formula gives -0 for a run with nothing matched (a zero factor
// times a negative one): the table holds a score of 0 as "0", and a "-0"
// written before is read and written back as 0.
TEST_F(HighScoreTable, AScoreOfNothingIsStoredAsZeroNeverAsMinusZero)
{
    ASSERT_TRUE(table.Add(QStringLiteral("Ann"), kAnn, -0.0, kUnknown));
    // The newline in the pattern pins the end of the value. This match also proves the file was
    // written, without which the next check would pass on empty text.
    EXPECT_TRUE(IniText().contains(QStringLiteral("1\\Score=0\n"))) << IniText().toStdString();
    EXPECT_FALSE(IniText().contains(QStringLiteral("Score=-0"))) << IniText().toStdString();
    ASSERT_EQ(table.Read().size(), 1);
    // -0.0 == 0.0 is true, so only the sign bit can tell them apart.
    EXPECT_FALSE(std::signbit(table.Read().first().score));

    ZSettings settings;
    settings.beginGroup(kPosition.toString());
    settings.beginGroup(kTarget.toString());
    // Writes past the table, straight to its first entry, to plant a value that Add would not
    // store.
    settings.setValue(QStringLiteral("Scores/1/Score"), QStringLiteral("-0"));
    settings.endGroup();
    settings.endGroup();
    // Pushes the planted value to the file before the table reads it.
    settings.sync();
    ASSERT_EQ(table.Read().size(), 1);
    EXPECT_FALSE(std::signbit(table.Read().first().score)) << "a stored -0 reads as 0";
    // Adding Bob writes the table again, so the planted entry must come out as 0 in second place,
    // below 12.5.
    ASSERT_TRUE(table.Add(QStringLiteral("Bob"), kBob, 12.5, kUnknown));
    EXPECT_FALSE(IniText().contains(QStringLiteral("Score=-0"))) << IniText().toStdString();
}

TEST_F(HighScoreTable, RenamingChangesNamesNotIdsOrOrderAndClearingLeavesOtherTables)
{
    table.Add(QStringLiteral("Ann"), kAnn, 90, kUnknown);
    table.Add(QStringLiteral("Bob"), kBob, 80, kUnknown);
    table.Add(QStringLiteral("Ann"), kAnn, 70, kUnknown);
    // Shares the position and differs only in the target, so it catches a rename or a clear that
    // works on the whole position group.
    KNHighScoreTable other(kPosition, kOtherTarget);
    other.Add(QStringLiteral("Ann"), kAnn, 10, kUnknown);

    table.Rename(kAnn, QStringLiteral("Annie"));
    const QVector<Entry> renamed = table.Read();
    ASSERT_EQ(renamed.size(), 3);
    EXPECT_EQ(renamed[0], (Entry{QStringLiteral("Annie"), kAnn, 90}));
    EXPECT_EQ(renamed[1], (Entry{QStringLiteral("Bob"), kBob, 80}));
    EXPECT_EQ(renamed[2], (Entry{QStringLiteral("Annie"), kAnn, 70}));
    // A null id matches no player here, so the call must leave the table as it was.
    table.Rename(QUuid(), QStringLiteral("Nobody"));
    EXPECT_EQ(table.Read(), renamed);

    table.Clear();
    EXPECT_TRUE(table.Read().isEmpty());
    ASSERT_EQ(other.Read().size(), 1);
    EXPECT_EQ(other.Read()[0].name, QStringLiteral("Ann")) << "renames reach only the table asked";
}

TEST_F(HighScoreTable, AHandEditedTableIsReadForWhatIsSaneAndWrittenBackSane)
{
    // The read column is how many entries the declared size and the values allow. The test never
    // writes more than 12 rows, so the expected count is capped at 12 further down.
    const struct
    {
        const char* size;
        const char* score;
        const char* id;
        int read;
    } cases[] = {
        {"12", "50", "{aaaaaaaa-0000-4000-8000-000000000001}", 12},
        {"-1", "50", "{aaaaaaaa-0000-4000-8000-000000000001}", 0},
        {"abc", "50", "{aaaaaaaa-0000-4000-8000-000000000001}", 0},
        {"3", "abc", "{aaaaaaaa-0000-4000-8000-000000000001}", 0},
        {"3", "nan", "{aaaaaaaa-0000-4000-8000-000000000001}", 0},
        {"3", "-inf", "{aaaaaaaa-0000-4000-8000-000000000001}", 0},
        {"3", "1e308", "junk", 3},
        {"2147483647", "50", "", KNHighScoreTable::kMaxReadEntries},
    };
    // The equals sign and the newline both have meaning in an INI file, so this name must survive
    // escaping as well as its length.
    const QString longName = QString(10000, QLatin1Char('x')) + QStringLiteral("=\nname");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size + std::string(" ") + c.score + " " + c.id);
        // The cases share one table, so each starts without the rows of the one before.
        table.Clear();
        {
            // The block ends the life of this object, which flushes its writes before the table
            // reads.
            ZSettings settings;
            settings.beginGroup(kPosition.toString());
            settings.beginGroup(kTarget.toString());
            // A size of -1 writes no rows, "abc" converts to 0 and also writes none, and
            // 2147483647 is held to 12.
            const int written = std::min(QString::fromLatin1(c.size).toInt(), 12);
            for (int i = 0; i < written; ++i) {
                const QString entry = QStringLiteral("Scores/%1/").arg(i + 1);
                settings.setValue(entry + QStringLiteral("Name"), longName);
                settings.setValue(entry + QStringLiteral("ID"), QString::fromLatin1(c.id));
                settings.setValue(entry + QStringLiteral("Score"), QString::fromLatin1(c.score));
            }
            // Set by hand after the rows, so the declared size can disagree with how many there
            // are.
            settings.setValue(QStringLiteral("Scores/size"), QString::fromLatin1(c.size));
        }
        const QVector<Entry> read = table.Read();
        // For the largest size this is the smaller of kMaxReadEntries and the 12 rows present:
        // entries that are declared but absent must not appear.
        const int sane = std::min(c.read, 12);
        ASSERT_EQ(read.size(), sane);
        if (sane > 0) {
            EXPECT_EQ(read[0].name, longName);
            // "junk" and the empty text both parse to a null id, and the row is still kept. Only a
            // bad score loses an entry.
            EXPECT_EQ(read[0].id, QUuid(QString::fromLatin1(c.id)));
        }
        // 60 finds a place in each case: it beats the rows of 50, and below the three of 1e308
        // there is still room.
        ASSERT_TRUE(table.Add(QStringLiteral("Ann"), kAnn, 60, kUnknown));
        const QVector<Entry> written = table.Read();
        // Reading may return more than kMaxEntries, but Add trims what it writes back. Three sane
        // rows become four, none becomes one, and twelve are cut to the limit.
        EXPECT_EQ(written.size(), std::min(sane + 1, KNHighScoreTable::kMaxEntries));
        for (const Entry& entry : written)
            EXPECT_TRUE(std::isfinite(entry.score));
    }
}
