/*
 * Checks the CSV export at two levels: first the cell and file functions on small values and
 * tables made by hand, then the whole export from runs stored in the repository. The cell tests
 * call LabelCell and NumberCell directly, and CsvFile adds a temporary folder and a table for
 * Write. CsvGame loads the full default document into a controller; its tests store runs, export
 * them to one path and compare the rows read back. Runs live in shared singletons (experiment
 * control, repository, parameter manager), and a run is tied to its player and profile through its
 * run parameters.
 */
#include "GameFixture.h"

#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Game/KNController.h"
#include "Game/KNCsvExport.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"
#include "fakes/ScopedSettingsHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A file that cannot be opened reads as an empty string, so a missing export shows up as a failed
// comparison in the test that reads it.
QString Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Splits at CRLF alone, so a bare line feed inside a quoted cell would stay in its row. The CRLF
// that ends the last row gives one empty piece, which is dropped: "a\r\nb\r\n" gives two rows, not
// three. An empty or missing file gives no rows.
QStringList Rows(const QString& path)
{
    QStringList rows = Read(path).split(QStringLiteral("\r\n"));
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

} // namespace

// ---- cells and the file, without a game ----

TEST(CsvCells, LabelsAreQuotedWhereTheyWouldSplitAndNeverReadAsFormulas)
{
    // A comma, a double quote or a line break puts the cell in quotes, with inner quotes doubled.
    // A leading =, +, - or @ gets an apostrophe in front, while the = inside A=B is left alone.
    // Both rules can meet: =HYPERLINK("x") first becomes '=HYPERLINK("x") and is then quoted, so
    // the apostrophe stands inside the quotes.
    const struct
    {
        const char* label;
        const char* cell;
    } cases[] = {
        {"Ann - Position 2", "Ann - Position 2"},
        {"Smith, Ann - Position 1", "\"Smith, Ann - Position 1\""},
        {"Ann \"the fast\"-Velocity 1", "\"Ann \"\"the fast\"\"-Velocity 1\""},
        {"Two\nlines", "\"Two\nlines\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1 - Position 1", "'+1 - Position 1"},
        {"-Bob-Velocity 2", "'-Bob-Velocity 2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"A=B", "A=B"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(KNCsvExport::LabelCell(QString::fromUtf8(c.label)), QString::fromUtf8(c.cell));
    }
}

TEST(CsvCells, NumbersUseTheCLocaleAndReadBackExactly)
{
    // German writes a decimal comma, so a cell made with the default locale would turn 0.1 into
    // 0,1 and split it in two. The present default is kept first, because the default locale is
    // shared by the whole process.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Up to 15 significant digits, as many as a double holds reliably: read
    // back exactly. More (1/3): read back to within the 15th digit.
    const double values[] = {0.1, -2.5, 1e-7, 123456789.125, 0.0, 0.123456789012345, 1.0 / 3.0};
    for (double v : values) {
        const QString cell = KNCsvExport::NumberCell(v);
        EXPECT_FALSE(cell.contains(QLatin1Char(','))) << cell.toStdString();
        bool ok = false;
        const double read = QLocale::c().toDouble(cell, &ok);
        // 1/3 is cut to 0.333333333333333, about 3.3e-16 below the double, which is why this value
        // is compared with a tolerance and the others exactly.
        if (v == 1.0 / 3.0)
            EXPECT_NEAR(read, v, 1e-15) << cell.toStdString();
        else
            EXPECT_EQ(read, v) << cell.toStdString();
        EXPECT_TRUE(ok);
    }
    // Values that are not finite become an empty cell, the same as a time at which a run has no
    // sample.
    EXPECT_EQ(KNCsvExport::NumberCell(std::nan("")), QString());
    EXPECT_EQ(KNCsvExport::NumberCell(HUGE_VAL), QString());
    // The checks above do not return early when they fail, so this line is reached and later tests
    // get their locale back.
    QLocale::setDefault(previous);
}

// Times made as sample number x period and positions as counts x 0.5 mm
// carry binary noise in their 17th digit: the cell shows the value, not
// the noise.
TEST(CsvCells, NoiseInTheLastBinaryDigitsIsNotWritten)
{
    // 6 * 0.05 is the double 0.30000000000000004, and 15 significant digits bring it back to 0.3.
    // The value 123456.0005 guards the other side: its ten digits must not be rounded away.
    // 4.5e-09 fixes the form of small numbers, with an exponent of two digits.
    const struct
    {
        double value;
        const char* cell;
    } cases[] = {{6 * 0.05, "0.3"},      {3 * 0.05, "0.15"},      {12 * 0.05, "0.6"},
                 {26 * 0.0005, "0.013"}, {0.1 + 0.2, "0.3"},      {-7 * 0.05, "-0.35"},
                 {199 * 0.05, "9.95"},   {1.5e-9 * 3, "4.5e-09"}, {123456.0005, "123456.0005"}};
    for (const auto& c : cases)
        EXPECT_EQ(KNCsvExport::NumberCell(c.value).toStdString(), c.cell);
}

// Fixture for Write alone: a temporary folder and a table filled by hand, with no controller or
// runs.
class CsvFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes the test framework skip the test body, so the tests may
        // rely on the folder and the strings being there.
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(
            ZResourceManager::GetInstance().LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu")));
        // One label stands against two columns, because the first column holds the times and has
        // no run. The label carries a comma and a letter outside ASCII to exercise quoting and
        // encoding, and the NaN stands for a missing sample.
        table.labels << QStringLiteral("Zoë, the quick - Position 1");
        table.columns.push_back({QStringLiteral("Kinetra Time (s)"), {0.0, 0.05, 0.1}});
        table.columns.push_back({QStringLiteral("Position (m)"), {1.5, -0.25, std::nan("")}});
    }
    QString Path(const QString& name) const { return folder.path() + QLatin1Char('/') + name; }

    ScopedResourceFolder resources{QStringLiteral(":/Resources")};
    QTemporaryDir folder;
    KNCsvExport::Table table;
};

TEST_F(CsvFile, IsUtf8WithoutAByteOrderMarkAndOneRowPerTime)
{
    const QString path = Path(QStringLiteral("scores.csv"));
    ASSERT_TRUE(KNCsvExport::Write(table, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // The table holds no "Set" text: Write puts that cell above the time column. The last row ends
    // in a comma because the NaN leaves its cell empty but keeps its place, so the rows have the
    // same number of cells.
    EXPECT_EQ(QString::fromUtf8(bytes), QStringLiteral("Set,\"Zoë, the quick - Position 1\"\r\n"
                                                       "Kinetra Time (s),Position (m)\r\n"
                                                       "0,1.5\r\n"
                                                       "0.05,-0.25\r\n"
                                                       "0.1,\r\n"));
}

TEST_F(CsvFile, AFileThatCannotBeWrittenLeavesNothingBehind)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("a folder")));
    QFile plain(Path(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Four ways to fail: the target is a folder, its parent does not exist, its parent is a plain
    // file, and the path is empty. Write must return false and fill in the error text for each.
    const QString targets[] = {
        Path(QStringLiteral("a folder")),
        Path(QStringLiteral("missing/scores.csv")),
        Path(QStringLiteral("plain/scores.csv")),
        QString(),
    };
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        QString error;
        EXPECT_FALSE(KNCsvExport::Write(table, target, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // Failing must neither replace the folder that stood at the target nor create the parent that
    // was missing.
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("a folder"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("missing"))));
    // Hidden entries are listed too, so a leftover temporary file with a dot name would be
    // noticed. QDir sorts by name by default, which gives the order compared below.
    const QStringList left =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(left, (QStringList{QStringLiteral("a folder"), QStringLiteral("plain")}));
}

TEST_F(CsvFile, AnExistingFileIsReplacedWhole)
{
    const QString path = Path(QStringLiteral("scores.csv"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content is much longer than the new, so writing over its start without truncating
    // would leave x characters at the end. The table's own text has no x in it.
    old.write(QByteArray(10000, 'x'));
    old.close();
    ASSERT_TRUE(KNCsvExport::Write(table, path));
    // Two heading rows and one row for each of the three times.
    EXPECT_EQ(Rows(path).size(), 5);
    EXPECT_FALSE(Read(path).contains(QLatin1Char('x')));
}

// ---- the game's runs ----

class CsvGame : public GameTest
{
protected:
    // The base fixture is set up before the controller is made, and TearDown drops the controller
    // before the base is taken down, so the controller never outlives what the base provides.
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(settingsHome.IsValid());
        controller = std::make_unique<KNController>();
        // The document is applied to its owners first; the controller then reads ids that name
        // objects the owners hold.
        ASSERT_TRUE(KNDefaultDocument::LoadDefaultDocumentSettings(FullDocumentPath()));
        ASSERT_TRUE(controller->LoadGameConfigurationFrom(FullDocumentPath()));
        controller->DefineRunParameters();
        controller->Refresh();
        path = settingsHome.Path() + QStringLiteral("/game.csv");
    }
    void TearDown() override
    {
        controller.reset();
        GameTest::TearDown();
    }
    // A run of the player for the profile: count samples 0.05 s apart, value
    // first + i.
    void MakeRun(const QString& player, const KNProfile& profile, int count, double first,
                 int firstSample = 0)
    {
        std::vector<double> times;
        std::vector<double> values;
        for (int i = 0; i < count; ++i) {
            // Dividing by 20 gives the double nearest to the decimal time, so these runs carry no
            // noise: 3 / 20.0 is 0.15, while 3 * 0.05 is 0.15000000000000002. With count 3, first
            // 10 and firstSample 1 the times are 0.05, 0.1, 0.15 and the values 10, 11, 12.
            times.push_back((firstSample + i) / 20.0);
            values.push_back(first + i);
        }
        AddRun(player, profile, times, values);
    }
    // A run of the player for the profile with these samples.
    void AddRun(const QString& player, const KNProfile& profile, const std::vector<double>& times,
                const std::vector<double>& values)
    {
        // The new run's number ties the parts together: the data set is stored under it on the
        // measurement the profile names, and the run parameters are set for the same number.
        const int run = ZExperimentControl::Instance()->CreateRun();
        auto* column = dynamic_cast<ZDataMeasurement*>(
            ZDataRepository::Instance()->FindMeasurement(profile.DependentAxisId));
        // A failed ASSERT here leaves this helper only; the test that called it goes on and fails
        // at its own comparisons.
        ASSERT_NE(column, nullptr);
        ASSERT_TRUE(column->AddDataSet(
            std::make_unique<ZDataSet>(QUuid::createUuid(), uint32_t(run), 1, false, ZDataSet::TimeVariable,
                                       datasettest::Numbers(times), datasettest::Numbers(values), column)));
        // This is where the player's name is attached to the run; the data set itself does not
        // carry it.
        for (const auto& [id, value] :
             controller->BuildRunParameters(profile.DependentAxisId, profile.UedId, player))
            ZDataParameterManager::Instance()->SetRunParameterValue(uint32_t(run), id, value);
    }
    QStringList Export()
    {
        QString error;
        EXPECT_TRUE(KNCsvExport::Export(*controller, path, &error)) << error.toStdString();
        return Rows(path);
    }
    // Numbers count from 1, as in the labels, while the lists count from 0: Position(2) is the
    // profile at index 1.
    KNProfile Position(int number) const { return controller->GetCurrentSet().PositionProfileAt(number - 1); }
    KNProfile Velocity(int number) const { return controller->GetCurrentSet().VelocityProfileAt(number - 1); }

    ScopedSettingsHome settingsHome{QStringLiteral("KinetraCsvTest")};
    QString path;
    std::unique_ptr<KNController> controller;
};

TEST_F(CsvGame, AGameWithoutRunsHasTheSetCellAndTheTimeTitleOnly)
{
    // The window says there is nothing to export rather than write this.
    EXPECT_FALSE(KNCsvExport::HasRuns(*controller));
    // The time column keeps its two heading cells even when there are no times to list.
    EXPECT_EQ(Export(), (QStringList{QStringLiteral("Set"), QStringLiteral("Kinetra Time (s)")}));
}

// Whether there is anything to export follows what the export would write:
// a run of no one counts only while no one is named.
TEST_F(CsvGame, ThereAreRunsToExportExactlyWhenTheFileWouldHoldOne)
{
    // With Ann named, the Unknown run for position 3 does not count, so the label row is the bare
    // "Set". Ann's own run is then the single one in the file, although the repository holds two.
    controller->AddUser(QStringLiteral("Ann"));
    MakeRun(QStringLiteral("Unknown"), Position(3), 2, 0.0);
    EXPECT_FALSE(KNCsvExport::HasRuns(*controller));
    EXPECT_EQ(Export().value(0), QStringLiteral("Set"));
    MakeRun(QStringLiteral("Ann"), Position(2), 2, 0.0);
    EXPECT_TRUE(KNCsvExport::HasRuns(*controller));
    EXPECT_EQ(Export().value(0), QStringLiteral("Set,Ann - Position 2"));
}

TEST_F(CsvGame, PositionLabelsHaveSpacesAroundTheDashVelocityLabelsNone)
{
    controller->AddUser(QStringLiteral("Ann"));
    // The velocity run is made first, so the order of the labels cannot come from the order in
    // which the runs were made.
    MakeRun(QStringLiteral("Ann"), Velocity(5), 3, 10.0);
    MakeRun(QStringLiteral("Ann"), Position(2), 3, 1.0);
    const QStringList rows = Export();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], QStringLiteral("Set,Ann - Position 2,Ann-Velocity 5")) << "position before velocity";
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("Kinetra Time (s),"))) << rows[1].toStdString();
    EXPECT_EQ(rows[1].split(QLatin1Char(',')).size(), 3);
    // The values rise by one from sample to sample: position starts at 1 and velocity at 10, so
    // the third sample, at 0.1 s, reads 3 and 12.
    EXPECT_EQ(rows[2], QStringLiteral("0,1,10"));
    EXPECT_EQ(rows[4], QStringLiteral("0.1,3,12"));
}

TEST_F(CsvGame, PlayersComeInNameOrderAndShorterRunsGiveEmptyCells)
{
    // Players are added, and their runs made further down, in orders that are not alphabetical, so
    // neither order can pass for the name order.
    for (const char* name : {"Zed", "Ann", "Mia"})
        controller->AddUser(QString::fromLatin1(name));
    MakeRun(QStringLiteral("Zed"), Position(1), 2, 100.0);
    MakeRun(QStringLiteral("Mia"), Position(1), 4, 50.0);
    MakeRun(QStringLiteral("Ann"), Position(1), 3, 0.0);
    const QStringList rows = Export();
    // Mia's four samples set the number of time rows; with the two heading rows that makes six.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], QStringLiteral("Set,Ann - Position 1,Mia - Position 1,Zed - Position 1"));
    EXPECT_EQ(rows[2], QStringLiteral("0,0,50,100"));
    EXPECT_EQ(rows[3], QStringLiteral("0.05,1,51,101"));
    EXPECT_EQ(rows[4], QStringLiteral("0.1,2,52,"));
    // Ann and Zed have no sample at 0.15 s. Their empty cells keep the commas, so 53 stays in
    // Mia's column.
    EXPECT_EQ(rows[5], QStringLiteral("0.15,,53,"));
}

TEST_F(CsvGame, UnknownRunsAreExportedOnlyWhileNoOneIsNamed)
{
    MakeRun(QStringLiteral("Unknown"), Position(1), 2, 0.0);
    EXPECT_EQ(Export().value(0), QStringLiteral("Set,Unknown - Position 1"));
    // The first player takes that run; a later run of no one stays Unknown.
    controller->AddUser(QStringLiteral("Ann"));
    MakeRun(QStringLiteral("Unknown"), Position(3), 2, 0.0);
    EXPECT_EQ(Export().value(0), QStringLiteral("Set,Ann - Position 1"));
}

TEST_F(CsvGame, ANameThatLooksLikeAFormulaOrHoldsACommaStaysOneInertCell)
{
    controller->AddUser(QStringLiteral("=cmd|' /C calc'!A0"));
    controller->AddUser(QStringLiteral("Smith, Ann"));
    MakeRun(QStringLiteral("=cmd|' /C calc'!A0"), Position(1), 1, 1.0);
    MakeRun(QStringLiteral("Smith, Ann"), Position(1), 1, 2.0);
    const QStringList rows = Export();
    ASSERT_EQ(rows.size(), 3);
    // The first label gets an apostrophe but no quotes, since it holds no comma, double quote or
    // line break; the second needs quotes for its comma alone.
    EXPECT_EQ(rows[0], QStringLiteral("Set,'=cmd|' /C calc'!A0 - Position 1,\"Smith, Ann - Position 1\""));
    EXPECT_EQ(rows[2], QStringLiteral("0,1,2"));
}

// A run as the sensor records it: times made as sample number x 0.05 s,
// positions as wheel counts x 0.5 mm.
TEST_F(CsvGame, APlayedRunIsWrittenAsItsDigitsNotItsBinaryNoise)
{
    controller->AddUser(QStringLiteral("Ann"));
    std::vector<double> times;
    std::vector<double> values;
    for (int i = 0; i < 8; ++i) {
        // Multiplying, where MakeRun divides, brings in the noise: sample 3 is 0.15000000000000002
        // and must still be written as 0.15.
        times.push_back(i * 0.05);
        values.push_back((26 + i) * 0.0005);
    }
    AddRun(QStringLiteral("Ann"), Position(1), times, values);
    const QStringList rows = Export();
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows.mid(2), (QStringList{QStringLiteral("0,0.013"), QStringLiteral("0.05,0.0135"),
                                        QStringLiteral("0.1,0.014"), QStringLiteral("0.15,0.0145"),
                                        QStringLiteral("0.2,0.015"), QStringLiteral("0.25,0.0155"),
                                        QStringLiteral("0.3,0.016"), QStringLiteral("0.35,0.0165")}));
}

TEST_F(CsvGame, RunsAreLinedUpOnTheirTimesNotOnTheirSampleNumbers)
{
    controller->AddUser(QStringLiteral("Ann"));
    controller->AddUser(QStringLiteral("Bob"));
    MakeRun(QStringLiteral("Ann"), Position(1), 3, 0.0);
    // Bob's first sample came one period later.
    MakeRun(QStringLiteral("Bob"), Position(1), 3, 10.0, 1);
    const QStringList rows = Export();
    // The rows are the union of both runs' times: 0, 0.05, 0.1 and 0.15 s. Lining up by sample
    // number would give three rows and put Bob's first value, 10, beside Ann's 0.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows.mid(2), (QStringList{QStringLiteral("0,0,"), QStringLiteral("0.05,1,10"),
                                        QStringLiteral("0.1,2,11"), QStringLiteral("0.15,,12")}));
}
