// A class's day with the real program beyond the single game: the journal
// printed to a PDF file, files that are not games chosen in the Open
// dialog, a full high-score table and its reset, and the window resized
// while a run records.
#include "GameRoadFixture.h"
#include "support/TestTimeScale.h"

#include <QUuid>

#include <algorithm>

namespace {

// The part of a picture that is not (nearly) white.
QRect InkBounds(const QImage& picture)
{
    QRect bounds;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        int left = -1;
        int right = -1;
        for (int x = 0; x < picture.width(); ++x) {
            if (qRed(line[x]) < 235 || qGreen(line[x]) < 235 || qBlue(line[x]) < 235) {
                left = left < 0 ? x : left;
                right = x;
            }
        }
        if (left >= 0)
            bounds |= QRect(left, y, right - left + 1, 1);
    }
    return bounds;
}

int CountPixels(const QImage& picture, const QRect& area, const std::function<bool(QRgb)>& wanted)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += wanted(picture.pixel(x, y)) ? 1 : 0;
    return count;
}

bool IsRed(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
}

bool IsBlack(QRgb p)
{
    return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60;
}

} // namespace

// "Print Snapshot" in the journal, the system's print dialog set to a PDF
// file by typing its name: the page holds the whole snapshot inside the
// page's 1 inch margins, as wide as they allow and undistorted, with the
// run, the target, the player's name and the score legible.
TEST_F(GameRoadTest, TheJournalPrintsTheSnapshotToAPdfFile)
{
    auto road = MakeRoad(QStringLiteral("print"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    const QJsonObject profile = Object(road->State(), "profile");
    ASSERT_NO_FATAL_FAILURE(RecordScored(*road, QStringLiteral("0.10"), profile, 1));
    const QString score =
        Object(Object(road->State(), "meters"), "score").value(QStringLiteral("value")).toString();
    ASSERT_TRUE(
        road->Command(QStringLiteral("press %1").arg(kSnapshotKey)).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSnapshotDialog"), 20000));
    ASSERT_TRUE(WaitForSnapshots(*road, 1));
    const QStringList pictures = Snapshots(*road);
    ASSERT_EQ(pictures.size(), 1);

    const QString pdf = road->GetHome() + QStringLiteral("/journal page.pdf");
    ASSERT_NO_FATAL_FAILURE(PrintSnapshotToPdf(*road, pdf));
    QThread::msleep(1000);
    EXPECT_FALSE(road->Dialog(QStringLiteral("KNSnapshotDialog")).isEmpty()) << "the journal closed";
    road->Shot(QStringLiteral("2-printed"));

    // The page as a picture at 100 dpi: the margins are 100 px.
    const QString page = RenderPage(pdf, 100, QStringLiteral("print-3-page"));
    ASSERT_FALSE(page.isEmpty());
    const QImage paper = QImage(page).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(paper.isNull());
    const QImage snapshot = QImage(pictures.first()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(snapshot.size(), QSize(1024, 768));
    // The snapshot fills the width between the margins; where it has ink,
    // the page has it at the same place scaled, so nothing is cut off or
    // stretched.
    const double scale = (paper.width() - 200) / 1024.0;
    const QRect inkShot = InkBounds(snapshot);
    const QRect inkPage = InkBounds(paper);
    ASSERT_FALSE(inkPage.isEmpty()) << "an empty page";
    const QRectF expected(100 + inkShot.x() * scale, 100 + inkShot.y() * scale, inkShot.width() * scale,
                          inkShot.height() * scale);
    EXPECT_NEAR(inkPage.left(), expected.left(), 3);
    EXPECT_NEAR(inkPage.top(), expected.top(), 3);
    EXPECT_NEAR(inkPage.width(), expected.width(), 4);
    EXPECT_NEAR(inkPage.height(), expected.height(), 4);
    EXPECT_GT(CountPixels(paper, inkPage, IsRed), 500) << "the run is not on the page";
    EXPECT_GT(CountPixels(paper, inkPage, IsBlack), 500) << "the target is not on the page";

    // Read as a person reads it (at 200 dpi for the reader).
    const QString sharp = RenderPage(pdf, 200, QStringLiteral("print-4-page-200dpi"));
    ASSERT_FALSE(sharp.isEmpty());
    const QString text = ReadText(sharp);
    EXPECT_TRUE(text.contains(QLatin1String("Name: Ann"))) << text.toStdString();
    ASSERT_FALSE(score.isEmpty());
    EXPECT_TRUE(text.contains(score))
        << "score " << score.toStdString() << " not read in: " << text.toStdString();

    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(road->WaitForNoDialog(10000)) << "the journal does not hear the keyboard after printing";
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// Files chosen in the Open dialog that are not Kinetra games: a game cut off
// halfway, a text file and an empty file named like games, and a zip of
// something else. Each is refused in a message that names the file and says
// nothing was changed; the game on screen keeps its player, run and title,
// and a run after them is recorded and scored.
TEST_F(GameRoadTest, FilesThatAreNotGamesAreRefusedAndTheGamePlaysOn)
{
    auto road = MakeRoad(QStringLiteral("foreign"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    const QJsonObject profile = Object(road->State(), "profile");
    ASSERT_NO_FATAL_FAILURE(RecordScored(*road, QStringLiteral("0.10"), profile, 1));
    const QString game = road->GetHome() + QStringLiteral("/class");
    ASSERT_NO_FATAL_FAILURE(SaveAs(*road, game));
    const QString title = Object(road->State(), "window").value(QStringLiteral("title")).toString();

    QFile saved(game + QStringLiteral(".kn"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray whole = saved.readAll();
    ASSERT_GT(whole.size(), 1000);
    const QString notes = road->GetHome() + QStringLiteral("/notes.txt");
    {
        QFile text(notes);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("Lab notes: the cart rolls 2 m in 5 s.\n");
    }
    const QString otherZip = road->GetHome() + QStringLiteral("/photos.kn");
    QProcess zip;
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-j"), otherZip, notes});
    ASSERT_TRUE(zip.waitForFinished(ScaledMs(20000)) && zip.exitCode() == 0)
        << zip.readAllStandardError().toStdString();
    struct Foreign
    {
        const char* name;
        QByteArray bytes;
    };
    const Foreign files[] = {
        {"truncated.kn", whole.left(whole.size() / 2)},
        {"notes.kn", QByteArray("Lab notes: the cart rolls 2 m in 5 s.\n")},
        {"empty.kn", QByteArray()},
        {"photos.kn", QByteArray()},
    };
    for (const Foreign& foreign : files) {
        SCOPED_TRACE(foreign.name);
        const QString path = road->GetHome() + QLatin1Char('/') + QLatin1String(foreign.name);
        if (path != otherZip) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(foreign.bytes);
        }
        ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kOpenItem));
        ASSERT_NO_FATAL_FAILURE(TypeFileName(*road, path));
        // Said in the game's own message box, as its other messages are.
        const QString message = WaitForMessageBox(*road, 30000);
        ASSERT_FALSE(message.isEmpty()) << "no message for " << foreign.name << "\n"
                                        << road->Output().toStdString();
        EXPECT_TRUE(road->State().value(QStringLiteral("modal")).toString().isEmpty())
            << "a plain message box among the game's dialogs";
        road->Shot(QStringLiteral("message-") + QFileInfo(path).completeBaseName());
        EXPECT_EQ(road->Dialog(QStringLiteral("KNWarningBox")).value(QStringLiteral("title")).toString(),
                  QStringLiteral("Kinetra Error"));
        EXPECT_TRUE(message.contains(QFileInfo(path).fileName())) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("could not be opened"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("Nothing was changed."))) << message.toStdString();
        ASSERT_TRUE(DismissMessageBox(*road));
        const QJsonObject state = road->State();
        EXPECT_EQ(state.value(QStringLiteral("player")).toString(), QStringLiteral("Ann"));
        EXPECT_EQ(Object(state, "window").value(QStringLiteral("title")).toString(), title);
        EXPECT_FALSE(state.value(QStringLiteral("modified")).toBool());
        EXPECT_EQ(road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray().size(), 1);
    }
    road->Shot(QStringLiteral("after"));
    ASSERT_NO_FATAL_FAILURE(RecordScored(*road, QStringLiteral("0.05"), profile, 2));
    road->Shot(QStringLiteral("played-on"));
    // Ann's new attempt at the profile takes the place of her first.
    EXPECT_EQ(road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray().size(), 1);
    // The saved game itself was not touched by the attempts.
    QFile again(game + QStringLiteral(".kn"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), whole);
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// A profile whose table already holds ten scores (from earlier lessons):
// Ann's run enters it in its place, the lowest score drops out, ten stay,
// best first, in the settings and in the dialog. Reset in the dialog, once
// confirmed, empties that table and leaves another profile's alone; the
// empty table's Reset is drawn faded.
TEST_F(GameRoadTest, AFullTableKeepsTheTenBestAndItsResetLeavesOtherTables)
{
    auto road = MakeRoad(QStringLiteral("table"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    const QJsonObject profile = Object(road->State(), "profile");
    const QString measurement = profile.value(QStringLiteral("measurement")).toString();
    const QString target = profile.value(QStringLiteral("target")).toString();
    const QString otherTarget = QUuid::createUuid().toString();
    const double earlier[] = {99, 96, 93, 84, 77, 71, 63, 58, 52, 45};
    {
        QSettings ini(road->GetIniPath(), QSettings::IniFormat);
        for (const QString& table : {target, otherTarget}) {
            ini.beginGroup(measurement);
            ini.beginGroup(table);
            ini.beginWriteArray(QStringLiteral("Scores"));
            for (int i = 0; i < 10; ++i) {
                ini.setArrayIndex(i);
                ini.setValue(QStringLiteral("Name"), QStringLiteral("Pupil %1").arg(i + 1));
                ini.setValue(QStringLiteral("ID"), QUuid::createUuid().toString());
                ini.setValue(QStringLiteral("Score"), earlier[i]);
            }
            ini.endArray();
            ini.endGroup();
            ini.endGroup();
        }
        ini.sync();
        ASSERT_EQ(ini.status(), QSettings::NoError);
    }
    // The Reset button as the player sees it in the last table shown.
    QImage resetLook;
    const auto showTable = [&](const char* shot) {
        const QJsonObject button = road->Command(QStringLiteral("button highscores"));
        EXPECT_TRUE(road->Click(button.value(QStringLiteral("x")).toInt(),
                                button.value(QStringLiteral("y")).toInt()));
        EXPECT_TRUE(road->WaitForDialog(QStringLiteral("KNHighScores"), 20000));
        const QImage picture = road->Shot(QString::fromLatin1(shot));
        const QJsonObject reset = road->Command(QStringLiteral("find Reset"));
        const int w = int(reset.value(QStringLiteral("w")).toDouble());
        const int h = int(reset.value(QStringLiteral("h")).toDouble());
        resetLook = picture.copy(reset.value(QStringLiteral("x")).toInt() - w / 2,
                                 reset.value(QStringLiteral("y")).toInt() - h / 2, w, h);
        const QJsonArray data =
            road->Dialog(QStringLiteral("KNHighScores")).value(QStringLiteral("data")).toArray();
        return data.isEmpty() ? QJsonObject() : data.first().toObject();
    };
    const auto close = [&] {
        EXPECT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
        EXPECT_TRUE(road->WaitForNoDialog(10000));
    };
    EXPECT_EQ(showTable("1-earlier").value(QStringLiteral("GetNames")).toArray().size(), 10);
    close();

    ASSERT_NO_FATAL_FAILURE(Record(*road, QStringLiteral("0.10"), -1));
    QVector<QPair<QString, double>> table;
    ASSERT_TRUE(road->WaitFor(
        [&](const QJsonObject&) {
            table = IniScores(*road, profile);
            return std::any_of(table.cbegin(), table.cend(),
                               [](const auto& e) { return e.first == QLatin1String("Ann"); });
        },
        kScoreWaitMs))
        << "Ann's score did not enter the table";
    ASSERT_EQ(table.size(), 10);
    EXPECT_EQ(table[3].first, QStringLiteral("Ann"));
    EXPECT_NEAR(table[3].second, 90.0, 0.05);
    for (int i = 1; i < table.size(); ++i)
        EXPECT_GE(table[i - 1].second, table[i].second) << "not best first at " << i;
    EXPECT_EQ(table.back().second, 52.0) << "the lowest score did not drop out";

    const QJsonObject shown = showTable("2-with-ann");
    const QImage resetEnabled = resetLook;
    const QJsonArray names = shown.value(QStringLiteral("GetNames")).toArray();
    const QJsonArray scores = shown.value(QStringLiteral("GetScores")).toArray();
    ASSERT_EQ(names.size(), 10);
    ASSERT_EQ(scores.size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(names[i].toString(), table[i].first) << i;
        EXPECT_EQ(scores[i].toString(), QLocale::c().toString(table[i].second, 'f', 2)) << i;
    }
    // Reset, then the confirmation above it.
    const QJsonObject reset = road->Command(QStringLiteral("find Reset"));
    ASSERT_TRUE(reset.value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(
        road->Click(reset.value(QStringLiteral("x")).toInt(), reset.value(QStringLiteral("y")).toInt()));
    EXPECT_TRUE(road->WaitForText(QStringLiteral("Reset High Scores")));
    road->Shot(QStringLiteral("3-confirm"));
    EXPECT_EQ(IniScores(*road, profile).size(), 10) << "reset before it was confirmed";
    const QJsonObject confirm = road->Command(QStringLiteral("find Reset High Scores"));
    ASSERT_TRUE(confirm.value(QStringLiteral("ok")).toBool()) << "no confirmation";
    ASSERT_TRUE(
        road->Click(confirm.value(QStringLiteral("x")).toInt(), confirm.value(QStringLiteral("y")).toInt()));
    ASSERT_TRUE(road->WaitForNoDialog(10000));
    EXPECT_TRUE(
        road->WaitFor([&](const QJsonObject&) { return IniScores(*road, profile).isEmpty(); }, 10000));
    QJsonObject other = profile;
    other.insert(QStringLiteral("target"), otherTarget);
    EXPECT_EQ(IniScores(*road, other).size(), 10) << "another profile's table went with the reset";
    EXPECT_TRUE(showTable("4-reset").value(QStringLiteral("GetNames")).toArray().isEmpty());
    // Nothing is left to reset: the button says so by its look.
    ASSERT_FALSE(resetEnabled.isNull());
    ASSERT_EQ(resetLook.size(), resetEnabled.size());
    EXPECT_NE(resetLook, resetEnabled) << "the disabled Reset looks like the enabled one";
    close();
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// The window made as small as the program allows and then large while a
// run records: the run goes on, drawn where it belongs at each size, every
// label keeps the height its text needs, and the graph takes no zoom or drag
// from the mouse (the game's axes are the profile's).
TEST_F(GameRoadTest, TheWindowResizedDuringARunKeepsDrawingTheRun)
{
    auto road = MakeRoad(QStringLiteral("resize"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    ASSERT_NO_FATAL_FAILURE(PickProfile(*road, QStringLiteral("3")));
    const QJsonObject profile = Object(road->State(), "profile");
    ASSERT_TRUE(road->Command(QStringLiteral("offset 0.10")).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(
        road->Command(QStringLiteral("press %1").arg(kRecordKey)).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return s.value(QStringLiteral("experimentState")).toInt() == 2; }, 15000));
    ASSERT_TRUE(WaitForSamples(*road, 30));
    const QJsonObject geometryBefore = Object(Object(road->State(), "window"), "geometry");
    ASSERT_TRUE(road->Command(QStringLiteral("resize 800 600")).value(QStringLiteral("ok")).toBool());
    road->WaitFor(
        [&](const QJsonObject& s) { return Object(Object(s, "window"), "geometry") != geometryBefore; },
        10000);
    ASSERT_TRUE(road->WaitForRepaint());
    QJsonObject state = road->State();
    const QJsonObject geometry = Object(Object(state, "window"), "geometry");
    EXPECT_EQ(geometry.value(QStringLiteral("w")).toInt(), 1024) << "narrower than the program allows";
    EXPECT_EQ(geometry.value(QStringLiteral("h")).toInt(), 695) << "lower than the program allows";
    EXPECT_EQ(state.value(QStringLiteral("experimentState")).toInt(), 2) << "the resize stopped the run";
    const QJsonObject smallPlot = Object(state, "plot");
    const QImage small = road->Shot(QStringLiteral("1-smallest"));
    ASSERT_NO_FATAL_FAILURE(ExpectTheRunDrawnSoFar(small, smallPlot, 0.10));
    for (const char* meter : {"measurement", "score"}) {
        const QJsonObject shown = Object(Object(state, "meters"), meter);
        EXPECT_GE(shown.value(QStringLiteral("labelHeight")).toDouble(),
                  shown.value(QStringLiteral("labelNeeds")).toDouble() - 0.5)
            << meter << " label squeezed";
    }

    // The wheel and a drag over the data area and along the y axis.
    const QRect data = GameRoad::ToRect(Object(smallPlot, "data"));
    const QPoint middle = data.center();
    ASSERT_TRUE(
        road->XDo({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y())}));
    ASSERT_TRUE(road->XDo(
        {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("4")}));
    ASSERT_TRUE(road->XDo({QStringLiteral("click"), QStringLiteral("5")}));
    const int axisX = data.left() - 15;
    ASSERT_TRUE(
        road->XDo({QStringLiteral("mousemove"), QString::number(axisX), QString::number(middle.y())}));
    ASSERT_TRUE(road->XDo({QStringLiteral("mousedown"), QStringLiteral("1")}));
    ASSERT_TRUE(
        road->XDo({QStringLiteral("mousemove"), QString::number(axisX), QString::number(middle.y() + 80)}));
    ASSERT_TRUE(road->XDo({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QThread::msleep(300);
    const QJsonObject afterMouse = Object(road->State(), "plot");
    for (const char* key : {"xMin", "xMax", "yMin", "yMax"})
        EXPECT_EQ(afterMouse.value(QLatin1String(key)).toDouble(),
                  smallPlot.value(QLatin1String(key)).toDouble())
            << key << " moved with the mouse";

    ASSERT_TRUE(road->Command(QStringLiteral("resize 1280 1000")).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            const QJsonObject record = Object(s, "record");
            return s.value(QStringLiteral("experimentState")).toInt() == 0 &&
                   record.value(QStringLiteral("enabled")).toBool();
        },
        20000));
    ASSERT_TRUE(road->WaitFor([&](const QJsonObject&) { return IniScores(*road, profile).size() == 1; },
                              kScoreWaitMs))
        << NoScoreReport(*road, profile);
    ASSERT_TRUE(road->WaitForRepaint());
    state = road->State();
    EXPECT_EQ(Object(Object(state, "window"), "geometry").value(QStringLiteral("w")).toInt(), 1280);
    const QImage large = road->Shot(QStringLiteral("2-large"));
    // The whole run, drawn again at the new size, from 0 s to its end.
    ASSERT_NO_FATAL_FAILURE(ExpectTheRunOffTheTarget(large, Object(state, "plot"), 0.10));
    EXPECT_NEAR(IniScores(*road, profile).first().second, 90.0, 0.05);
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}
