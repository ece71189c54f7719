// The high-score book: a replacing sensor's columns keep the tables of the
// set's first sensor, through any number of replacements.
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Game/KNHighScoreBook.h"
#include "fakes/ScopedSettingsHome.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QUuid kBookFirst("{7d2e7a00-0d0c-4000-8000-000000000001}");
const QUuid kBookSecond("{7d2e7a00-0d0c-4000-8000-000000000002}");
const QUuid kBookThird("{7d2e7a00-0d0c-4000-8000-000000000003}");
const QUuid kBookTarget("{7d2e7a00-0d0c-4000-8000-000000000025}");

} // namespace

// settingsHome is declared before the book, so it is set up before the book is constructed and
// outlives it.
class HighScoreBook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsHome.IsValid());
    }

    ScopedSettingsHome settingsHome{QStringLiteral("KinetraHighScoreBookTest")};
    KNHighScoreBook book;
};

TEST_F(HighScoreBook, AReplacingSensorsColumnKeepsTheFirstSensorsTable)
{
    const QUuid ann = QUuid::createUuid();
    ASSERT_TRUE(
        book.Add(kBookFirst, kBookTarget, QStringLiteral("Ann"), ann, 80.0, QStringLiteral("Unknown")));
    // The two moves form a chain: the second column stands for the first, and the third for the
    // second. A lookup by the third therefore has to follow both steps to reach the table that
    // holds Ann's 80.
    book.NoteMovedColumn(kBookFirst, kBookSecond);
    book.NoteMovedColumn(kBookSecond, kBookThird);
    // Nothing to stand for: ignored.
    book.NoteMovedColumn(QUuid(), kBookFirst);
    book.NoteMovedColumn(kBookFirst, QUuid());

    // Added under the third column and read under the first, so both scores must be in one table.
    // The multimap sorts by rising score, which puts 80 before 90.
    ASSERT_TRUE(
        book.Add(kBookThird, kBookTarget, QStringLiteral("Ann"), ann, 90.0, QStringLiteral("Unknown")));
    std::multimap<double, QString> read;
    book.Read(read, kBookFirst, kBookTarget);
    EXPECT_EQ(read,
              (std::multimap<double, QString>{{80.0, QStringLiteral("Ann")}, {90.0, QStringLiteral("Ann")}}));

    // Goes in through the middle of the chain and must change both rows, since they carry the same
    // player id.
    book.Rename(kBookSecond, kBookTarget, ann, QStringLiteral("Anna"));
    read.clear();
    book.Read(read, kBookThird, kBookTarget);
    // The size is checked first because the loop below would pass on an empty result.
    EXPECT_EQ(read.size(), 2u);
    for (const auto& entry : read)
        EXPECT_EQ(entry.second, QStringLiteral("Anna"));

    book.Clear(kBookThird, kBookTarget);
    EXPECT_TRUE(book.Table(kBookFirst, kBookTarget).Read().isEmpty());
    // Clearing removes scores but not the moves. Two remain, which also shows that the calls with
    // a null id recorded nothing.
    EXPECT_EQ(book.MovedColumns().size(), 2);
}
