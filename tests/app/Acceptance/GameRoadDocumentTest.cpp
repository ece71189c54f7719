// The game's documents on the real program: a run stopped by closing the
// window, a save that cannot be written, a game opened, played on and saved
// again, two copies on one file, long names across a save and open, and a
// game played from the keyboard alone.
#include "GameRoadFixture.h"

#include <QImageReader>

// The window closed while a run records: the run stops before the save
// question, so nothing records behind it; Cancel leaves the game playable
// with the run kept.
TEST_F(GameRoadTest, ClosingDuringARunStopsItBeforeTheSaveQuestion)
{
    auto road = MakeRoad(QStringLiteral("closerun"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    ASSERT_TRUE(road->Command(QStringLiteral("press %1").arg(kRecordKey)).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return s.value(QStringLiteral("experimentState")).toInt() == 2; }, 15000));
    ASSERT_TRUE(WaitForSamples(*road, 40));
    ASSERT_TRUE(road->Command(QStringLiteral("close")).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSaveWarningBox"), 20000));
    const QJsonArray before = road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray();
    QThread::msleep(1500);
    const QJsonObject asking = road->State();
    road->Shot(QStringLiteral("question"));
    EXPECT_EQ(asking.value(QStringLiteral("experimentState")).toInt(), 0) << "the run records behind the question";
    EXPECT_FALSE(asking.value(QStringLiteral("sampling")).toBool());
    const QJsonArray during = road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray();
    ASSERT_EQ(during.size(), 1);
    ASSERT_EQ(before.size(), 1);
    const int samples = during.first().toObject().value(QStringLiteral("times")).toArray().size();
    EXPECT_GE(samples, 20) << "the samples up to the close are kept";
    EXPECT_EQ(samples, before.first().toObject().value(QStringLiteral("times")).toArray().size())
        << "samples were added while the question was open";

    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(road->WaitForNoDialog(10000));
    const QJsonObject after = road->State();
    EXPECT_TRUE(Object(after, "window").value(QStringLiteral("visible")).toBool());
    EXPECT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            const QJsonObject record = Object(s, "record");
            return !record.value(QStringLiteral("checked")).toBool() &&
                   record.value(QStringLiteral("enabled")).toBool() &&
                   s.value(QStringLiteral("highScoresEnabled")).toBool();
        },
        10000))
        << "the game is not playable after Cancel";
    EXPECT_EQ(road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray().size(), 1);
    road->Shot(QStringLiteral("cancelled"));
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// Save As into a folder that cannot be written: the error is shown, no file
// is left there, and the game's changes still count as unsaved, so closing
// the window asks for them instead of losing the run.
TEST_F(GameRoadTest, ASaveThatCannotBeWrittenKeepsTheChangesToAskFor)
{
    auto road = MakeRoad(QStringLiteral("readonly"));
    const QString folder = road->GetHome() + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    road->SetEnvironment(QStringLiteral("KINETRA_EMULATED_READ_ONLY"), folder);
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(Record(*road, QStringLiteral("0.05"), -1));
    ASSERT_TRUE(road->State().value(QStringLiteral("modified")).toBool());

    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kSaveAsItem));
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*road, folder + QStringLiteral("/game")));
    const QString said = WaitForMessageBox(*road, 20000);
    ASSERT_FALSE(said.isEmpty()) << "no error shown";
    road->Shot(QStringLiteral("error"));
    // The system's reason and the file it concerns.
    EXPECT_TRUE(said.contains(QStringLiteral("\u201cgame.kn\u201d")) && said.contains(QStringLiteral("Permission denied")))
        << said.toStdString();
    ASSERT_TRUE(DismissMessageBox(*road));
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(road->State().value(QStringLiteral("modified")).toBool())
        << "the unsaved run counts as saved";

    ASSERT_TRUE(road->Command(QStringLiteral("close")).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSaveWarningBox"), 20000)) << "closing did not ask";
    road->Shot(QStringLiteral("asked"));
    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(road->WaitForNoDialog(10000));
    EXPECT_EQ(road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray().size(), 1);
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// A saved game opened again, played on and saved with Save (no question,
// same file), then opened once more: both players' runs and the table are
// there.
TEST_F(GameRoadTest, AGameOpenedPlayedOnAndSavedAgainKeepsEveryRun)
{
    constexpr int kSaveItem = 2;
    auto road = MakeRoad(QStringLiteral("resave"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    const QJsonObject profile = Object(road->State(), "profile");
    ASSERT_NO_FATAL_FAILURE(RecordScored(*road, QStringLiteral("0.10"), profile, 1));
    const QString file = road->GetHome() + QStringLiteral("/game");
    ASSERT_NO_FATAL_FAILURE(SaveAs(*road, file));

    // Opened, the game's current player is the last one played.
    ASSERT_NO_FATAL_FAILURE(OpenAfterNew(*road, file, QStringLiteral("Ann")));
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return Object(s, "record").value(QStringLiteral("enabled")).toBool(); }, 20000));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Bob")));
    ASSERT_NO_FATAL_FAILURE(RecordScored(*road, QStringLiteral("0"), profile, 2));
    const QVector<QPair<QString, double>> scores = IniScores(*road, profile);
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kSaveItem));
    // Saved without a file dialog: the progress closes and the game is no longer changed.
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            return !s.value(QStringLiteral("modified")).toBool() && s.value(QStringLiteral("modal")).toString().isEmpty();
        },
        30000))
        << "Save did not save to the opened file: " << road->State().value(QStringLiteral("modal")).toString().toStdString();

    ASSERT_NO_FATAL_FAILURE(OpenAfterNew(*road, file, QStringLiteral("Bob")));
    QStringList names;
    for (const QJsonValue run : road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray()) {
        names << run.toObject().value(QStringLiteral("name")).toString();
        // The first profile lasts 5 s: 20 samples a second, both ends included.
        EXPECT_EQ(run.toObject().value(QStringLiteral("times")).toArray().size(), 101)
            << run.toObject().value(QStringLiteral("name")).toString().toStdString();
    }
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("Ann - Position 1"), QStringLiteral("Bob - Position 1")}));
    EXPECT_EQ(IniScores(*road, profile), scores);
    road->Shot(QStringLiteral("reopened"));
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// Two copies of the program on one game file: while the first has it open,
// the second is told so when it opens it or saves over it, and the first
// copy's file keeps its runs.
TEST_F(GameRoadTest, ASecondCopyIsToldTheGameIsInUseAndLeavesItAlone)
{
    auto first = MakeRoad(QStringLiteral("copy1"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*first));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*first, QStringLiteral("Ann")));
    const QString file = first->GetHome() + QStringLiteral("/game");
    ASSERT_NO_FATAL_FAILURE(SaveAs(*first, file));
    QFile saved(file + QStringLiteral(".kn"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    saved.close();

    auto second = MakeRoad(QStringLiteral("copy2"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*second));
    const auto expectRefused = [&](const char* shot, const QString& words) {
        const QString said = WaitForMessageBox(*second, 20000);
        ASSERT_FALSE(said.isEmpty()) << "no error shown";
        second->Shot(QString::fromLatin1(shot));
        EXPECT_TRUE(said.contains(QStringLiteral("\u201cgame.kn\u201d")) && said.contains(words) &&
                    said.contains(QStringLiteral("another copy of Kinetra")))
            << said.toStdString();
        ASSERT_TRUE(DismissMessageBox(*second));
    };
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*second, kOpenItem));
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*second, file + QStringLiteral(".kn")));
    ASSERT_NO_FATAL_FAILURE(expectRefused("open-refused", QStringLiteral("could not be opened")));
    EXPECT_EQ(second->State().value(QStringLiteral("user")).toString().toStdString(), "Unknown");

    ASSERT_NO_FATAL_FAILURE(AddPlayer(*second, QStringLiteral("Bob")));
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*second, kSaveAsItem));
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*second, file));
    // The file dialog may first ask whether to replace the file (its own
    // question box) before the game refuses in its message box.
    ASSERT_TRUE(second->WaitFor(
        [&](const QJsonObject& s) {
            return s.value(QStringLiteral("modal")).toString() == QLatin1String("QMessageBox") ||
                   !second->Dialog(QStringLiteral("KNWarningBox")).isEmpty();
        },
        20000));
    if (second->State().value(QStringLiteral("modal")).toString() == QLatin1String("QMessageBox")) {
        ASSERT_TRUE(second->XDo({QStringLiteral("key"), QStringLiteral("alt+y")}));
        // The refusal takes the question's place.
        second->WaitFor(
            [](const QJsonObject& s) {
                return s.value(QStringLiteral("modalText")).toString().contains(QStringLiteral("another copy"));
            },
            20000);
    }
    ASSERT_NO_FATAL_FAILURE(expectRefused("save-refused", QStringLiteral("could not be saved")));
    EXPECT_TRUE(second->State().value(QStringLiteral("modified")).toBool());
    QFile after(file + QStringLiteral(".kn"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes) << "the second copy wrote over the first one's game";

    EXPECT_EQ(second->Quit(), 0) << second->Output().toStdString();
    EXPECT_EQ(first->Quit(), 0) << first->Output().toStdString();
}

// A class's game in a small window: two players with long names, one in
// German and one in Cyrillic, each scored, the table shown, the game saved
// and opened again with the table and the names as they were.
TEST_F(GameRoadTest, LongNamesInASmallWindowSurviveASaveAndOpen)
{
    const QString german = QStringLiteral("Hans-J\u00fcrgen M\u00fcller-L\u00fcdenscheidt");
    const QString cyrillic = QStringLiteral("\u0410\u043b\u0435\u043a\u0441\u0430\u043d\u0434\u0440\u0430 "
                                            "\u041a\u043e\u043d\u0441\u0442\u0430\u043d\u0442\u0438\u043d\u043e"
                                            "\u043f\u043e\u043b\u044c\u0441\u043a\u0430\u044f");
    auto road = MakeRoad(QStringLiteral("names"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_TRUE(road->Command(QStringLiteral("resize 800 600")).value(QStringLiteral("ok")).toBool());
    // The window keeps the smallest size the program allows.
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            const QJsonObject geometry = Object(Object(s, "window"), "geometry");
            return geometry.value(QStringLiteral("h")).toInt() < 768 && geometry.value(QStringLiteral("w")).toInt() <= 1024;
        },
        10000))
        << QJsonDocument(Object(road->State(), "window")).toJson().toStdString();
    const QJsonObject profile = Object(road->State(), "profile");
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, german));
    ASSERT_NO_FATAL_FAILURE(RecordScored(*road, QStringLiteral("0.10"), profile, 1));
    road->Shot(QStringLiteral("1-german"));
    // The meters' run labels, cut to the small window, keep the profile and
    // its number; the player's name is what gets cut.
    const auto expectRunLabels = [&](const QString& player) {
        const QJsonObject meters = Object(road->State(), "meters");
        for (const char* meter : {"measurement", "score"}) {
            const QString run = Object(meters, meter).value(QStringLiteral("run")).toString();
            EXPECT_TRUE(run.endsWith(QStringLiteral(" - Position 1"))) << meter << ": " << run.toStdString();
            EXPECT_TRUE(run.startsWith(player.left(3))) << meter << ": " << run.toStdString();
        }
    };
    expectRunLabels(german);
    // Velocity has no run of the player: the meters name no run.
    ASSERT_TRUE(road->Command(QStringLiteral("press %1").arg(kMeasurementKey)).value(QStringLiteral("ok")).toBool());
    road->WaitFor(
        [](const QJsonObject& s) {
            const QJsonObject meter = Object(Object(s, "meters"), "measurement");
            return meter.value(QStringLiteral("value")).toString() == QLatin1String("-.--") &&
                   meter.value(QStringLiteral("run")).toString().isEmpty();
        },
        10000);
    ASSERT_TRUE(road->WaitForRepaint());
    road->Shot(QStringLiteral("1-velocity"));
    // Velocity was not measured in the German player's run and nothing
    // streams: the meter shows no value rather than another run's.
    {
        const QJsonObject meter = Object(Object(road->State(), "meters"), "measurement");
        EXPECT_EQ(meter.value(QStringLiteral("value")).toString().toStdString(), "-.--");
        EXPECT_TRUE(meter.value(QStringLiteral("run")).toString().isEmpty());
    }
    ASSERT_TRUE(road->Command(QStringLiteral("press %1").arg(kMeasurementKey)).value(QStringLiteral("ok")).toBool());
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, cyrillic));
    ASSERT_NO_FATAL_FAILURE(RecordScored(*road, QStringLiteral("0.05"), profile, 2));
    road->Shot(QStringLiteral("2-cyrillic"));
    expectRunLabels(cyrillic);
    // The journal's picture names the player in full.
    ASSERT_TRUE(road->Command(QStringLiteral("press %1").arg(kSnapshotKey)).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSnapshotDialog"), 20000));
    ASSERT_TRUE(WaitForSnapshots(*road, 1));
    road->Shot(QStringLiteral("2-journal"));
    const QStringList pictures = Snapshots(*road);
    ASSERT_EQ(pictures.size(), 1);
    QFile::remove(Artefacts() + QStringLiteral("/names-2-snapshot.png"));
    EXPECT_TRUE(QFile::copy(pictures.first(), Artefacts() + QStringLiteral("/names-2-snapshot.png")));
    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(road->WaitForNoDialog(10000));
    const QVector<QPair<QString, double>> scores = IniScores(*road, profile);
    ASSERT_EQ(scores.size(), 2);
    EXPECT_EQ(scores[0].first, cyrillic);
    EXPECT_EQ(scores[1].first, german);

    const auto showTable = [&](const char* shot) {
        const QJsonObject button = road->Command(QStringLiteral("button highscores"));
        ASSERT_TRUE(button.value(QStringLiteral("ok")).toBool());
        ASSERT_TRUE(road->Click(button.value(QStringLiteral("x")).toInt(), button.value(QStringLiteral("y")).toInt()));
        ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNHighScores"), 20000));
        const QJsonArray data = road->Dialog(QStringLiteral("KNHighScores")).value(QStringLiteral("data")).toArray();
        road->Shot(QString::fromLatin1(shot));
        ASSERT_FALSE(data.isEmpty());
        const QJsonArray names = data.first().toObject().value(QStringLiteral("GetNames")).toArray();
        ASSERT_EQ(names.size(), 2);
        EXPECT_EQ(names[0].toString(), cyrillic);
        EXPECT_EQ(names[1].toString(), german);
        ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(road->WaitForNoDialog(10000));
    };
    ASSERT_NO_FATAL_FAILURE(showTable("3-table"));

    const QString file = road->GetHome() + QStringLiteral("/Klasse 7b");
    ASSERT_NO_FATAL_FAILURE(SaveAs(*road, file));
    ASSERT_NO_FATAL_FAILURE(OpenAfterNew(*road, file, cyrillic));
    road->Shot(QStringLiteral("4-opened"));
    EXPECT_EQ(road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray().size(), 2);
    EXPECT_EQ(IniScores(*road, profile), scores);
    ASSERT_NO_FATAL_FAILURE(showTable("5-table-reopened"));
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// A game played from the keyboard alone: Tab walks the tool bar, Space
// presses the button that has the focus; the run is recorded and scored and
// the table opens and closes with keys.
TEST_F(GameRoadTest, AGameIsPlayedFromTheKeyboardAlone)
{
    auto road = MakeRoad(QStringLiteral("keys"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    const QJsonObject profile = Object(road->State(), "profile");
    // Tabs until the button whose tooltip is the text reaches the focus.
    const auto focusOn = [&](const QString& toolTip) {
        QStringList seen;
        for (int i = 0; i < 30; ++i) {
            const QJsonObject focus = Object(road->State(), "focus");
            seen << focus.value(QStringLiteral("class")).toString() + QLatin1Char(':') +
                        focus.value(QStringLiteral("toolTip")).toString();
            if (focus.value(QStringLiteral("toolTip")).toString() == toolTip)
                return true;
            road->XDo({QStringLiteral("key"), QStringLiteral("Tab")});
            // The next look is at where this Tab took the focus.
            road->WaitFor(
                [&](const QJsonObject& s) { return Object(s, "focus") != focus; }, 5000);
        }
        ADD_FAILURE() << "no focus on " << toolTip.toStdString() << " in the active window "
                      << road->State().value(QStringLiteral("activeWindow")).toString().toStdString() << "; went "
                      << seen.join(QStringLiteral(", ")).toStdString();
        return false;
    };
    // The window takes the keyboard, as a window manager gives it.
    ASSERT_TRUE(road->Command(QStringLiteral("activate")).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return !s.value(QStringLiteral("activeWindow")).toString().isEmpty(); }, 5000));
    ASSERT_TRUE(focusOn(QStringLiteral("Record")));
    road->Shot(QStringLiteral("1-record-focused"));
    ASSERT_TRUE(road->Command(QStringLiteral("offset 0.10")).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("space")}));
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return s.value(QStringLiteral("experimentState")).toInt() == 2; }, 15000))
        << "Space on Record started no run";
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            const QJsonObject record = Object(s, "record");
            return s.value(QStringLiteral("experimentState")).toInt() == 0 &&
                   !record.value(QStringLiteral("checked")).toBool() && record.value(QStringLiteral("enabled")).toBool();
        },
        30000));
    ASSERT_TRUE(road->WaitFor([&](const QJsonObject&) { return IniScores(*road, profile).size() == 1; }, kScoreWaitMs))
        << NoScoreReport(*road, profile);
    road->Shot(QStringLiteral("2-scored"));
    const QString tableTip = road->Command(QStringLiteral("button highscores")).value(QStringLiteral("toolTip")).toString();
    ASSERT_FALSE(tableTip.isEmpty());
    {
        ASSERT_TRUE(focusOn(tableTip));
        ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("space")}));
        ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNHighScores"), 20000)) << "Space opened no table";
        road->Shot(QStringLiteral("3-table"));
        ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(road->WaitForNoDialog(10000));
    }
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// The graph's picture leaves the program through the journal: a snapshot
// after a run, "Save Snapshot to File", a name typed into the file dialog.
// The file is a PNG of the snapshot (1024 x 768) with the target and the run
// drawn in it; the journal stays open. (Printing goes to the system's print
// dialog, which this test leaves closed.)
TEST_F(GameRoadTest, ASnapshotIsSavedAsAPictureFromTheJournal)
{
    auto road = MakeRoad(QStringLiteral("export"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    const QJsonObject profile = Object(road->State(), "profile");
    ASSERT_NO_FATAL_FAILURE(RecordScored(*road, QStringLiteral("0.10"), profile, 1));
    ASSERT_TRUE(
        road->Command(QStringLiteral("press %1").arg(kSnapshotKey)).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSnapshotDialog"), 20000));
    ASSERT_TRUE(WaitForSnapshots(*road, 1));
    road->Shot(QStringLiteral("1-journal"));
    const QStringList pictures = Snapshots(*road);
    ASSERT_EQ(pictures.size(), 1);

    const QJsonObject save = road->Command(QStringLiteral("find Save Snapshot to File"));
    ASSERT_TRUE(save.value(QStringLiteral("ok")).toBool()) << "no save button in the journal";
    ASSERT_TRUE(
        road->Click(save.value(QStringLiteral("x")).toInt(), save.value(QStringLiteral("y")).toInt()));
    // A bare name: the dialog gives it the picture's ending.
    const QString file = road->GetHome() + QStringLiteral("/Ann run");
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*road, file));
    const QString written = file + QStringLiteral(".png");
    ASSERT_TRUE(road->WaitFor(
        [&](const QJsonObject& s) {
            return QFileInfo::exists(written) &&
                   s.value(QStringLiteral("modal")).toString() != QLatin1String("QFileDialog");
        },
        20000))
        << "no picture written at " << written.toStdString();
    EXPECT_FALSE(road->Dialog(QStringLiteral("KNSnapshotDialog")).isEmpty()) << "the journal closed";
    road->Shot(QStringLiteral("2-saved"));

    QFile::remove(Artefacts() + QStringLiteral("/export-3-picture.png"));
    EXPECT_TRUE(QFile::copy(written, Artefacts() + QStringLiteral("/export-3-picture.png")));
    QImageReader reader(written);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    const QImage exported = reader.read();
    ASSERT_FALSE(exported.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(exported.size(), QSize(1024, 768));
    EXPECT_EQ(exported.convertToFormat(QImage::Format_ARGB32),
              QImage(pictures.first()).convertToFormat(QImage::Format_ARGB32))
        << "the file is not the journal's picture";
    // The run in red over the five seconds of the target, and below it, in
    // every one of those columns, the target in black (the script plays
    // 0.1 m above it).
    int redColumns = 0;
    int targetBelow = 0;
    for (int x = 0; x < exported.width(); x += 4) {
        int redAt = -1;
        for (int y = 0; y < exported.height() * 4 / 5 && redAt < 0; ++y) {
            const QColor c = exported.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                redAt = y;
        }
        if (redAt < 0)
            continue;
        ++redColumns;
        bool black = false;
        for (int y = redAt + 10; y < std::min(exported.height(), redAt + 150) && !black; ++y) {
            const QColor c = exported.pixelColor(x, y);
            black = c.red() < 40 && c.green() < 40 && c.blue() < 40;
        }
        targetBelow += black ? 1 : 0;
    }
    EXPECT_GT(redColumns, exported.width() / 4 / 2) << "the run is not drawn across the graph";
    EXPECT_GE(targetBelow, redColumns * 9 / 10) << "the target is not drawn under the run";

    // The keyboard is back in the journal: Escape closes it.
    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(road->WaitForNoDialog(10000)) << "the journal does not hear the keyboard after the save";
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// The journal from the keyboard: Tab walks its buttons, and the button that
// has the keyboard is drawn so that a player sees it; the others keep their
// look. Space on "Save Snapshot to File" opens the file dialog.
TEST_F(GameRoadTest, TheJournalsButtonsShowWhichHasTheKeyboard)
{
    auto road = MakeRoad(QStringLiteral("journalkeys"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_TRUE(
        road->Command(QStringLiteral("press %1").arg(kSnapshotKey)).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSnapshotDialog"), 20000));
    const auto region = [&](const char* text) {
        const QJsonObject found = road->Command(QStringLiteral("find ") + QLatin1String(text));
        EXPECT_TRUE(found.value(QStringLiteral("ok")).toBool()) << text;
        const int w = int(found.value(QStringLiteral("w")).toDouble());
        const int h = int(found.value(QStringLiteral("h")).toDouble());
        return QRect(found.value(QStringLiteral("x")).toInt() - w / 2,
                     found.value(QStringLiteral("y")).toInt() - h / 2, w, h);
    };
    const QRect save = region("Save Snapshot to File");
    const QRect print = region("Print Snapshot");
    ASSERT_FALSE(save.isEmpty());
    const QImage before = road->Shot(QStringLiteral("1-before"));
    bool reached = false;
    for (int i = 0; i < 12 && !reached; ++i) {
        const QString focus =
            road->Dialog(QStringLiteral("KNSnapshotDialog")).value(QStringLiteral("focus")).toString();
        ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Tab")}));
        road->WaitFor(
            [&](const QJsonObject&) {
                return road->Dialog(QStringLiteral("KNSnapshotDialog")).value(QStringLiteral("focus")).toString() !=
                       focus;
            },
            5000);
        reached =
            road->Dialog(QStringLiteral("KNSnapshotDialog")).value(QStringLiteral("focus")).toString() ==
            QLatin1String("Save Snapshot to File");
    }
    ASSERT_TRUE(reached) << "Tab never reached the save button";
    ASSERT_TRUE(road->WaitForRedrawn(QStringLiteral("KNSnapshotDialog")));
    const QImage after = road->Shot(QStringLiteral("2-save-focused"));
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());
    EXPECT_NE(before.copy(save), after.copy(save)) << "the button with the keyboard looks like the others";
    EXPECT_EQ(before.copy(print), after.copy(print)) << "a button without the keyboard changed";

    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("space")}));
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            return s.value(QStringLiteral("modal")).toString() == QLatin1String("QFileDialog");
        },
        20000))
        << "Space on the save button opened no file dialog";
    // Escape reaches the file dialog once it has the keyboard: on a loaded
    // machine a first press may come before the window was given it, and a
    // person presses again.
    bool fileDialogClosed = false;
    for (int attempt = 0; attempt < 3 && !fileDialogClosed; ++attempt) {
        ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
        fileDialogClosed = road->WaitFor(
            [](const QJsonObject& s) {
                return s.value(QStringLiteral("modal")).toString() != QLatin1String("QFileDialog");
            },
            5000);
    }
    ASSERT_TRUE(fileDialogClosed) << "Escape did not close the file dialog";
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSnapshotDialog"), 10000));
    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(road->WaitForNoDialog(10000));
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

namespace {

// The score of a run as the game's formula defines it, computed here from
// the run's values and its target's, row by row: 100 x (1 - mean |target -
// measured|) while that factor lies in 0..1, else 0.
double IndependentScore(const QJsonArray& measured, const QJsonArray& target)
{
    const int rows = std::min(measured.size(), target.size());
    if (rows == 0)
        return std::nan("");
    double sum = 0.0;
    for (int i = 0; i < rows; ++i)
        sum += std::abs(target[i].toDouble() - measured[i].toDouble());
    const double factor = 1.0 - sum / rows;
    return factor >= 0.0 && factor <= 1.0 ? factor * 100.0 : 0.0;
}

} // namespace

// A class's game over two sessions: two players play two profiles of each
// measurement, the game is saved while the second velocity profile is chosen,
// the program quits and starts again, the game is opened and played on.
// Every score shown, of the old runs and the new ones, is the score of the
// player's run against its own target, and the high-score table holds the
// same figures.
TEST_F(GameRoadTest, AReopenedGameScoresEveryRunAgainstItsOwnTarget)
{
    auto road = MakeRoad(QStringLiteral("rescore"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ben")));

    const auto pickPlayer = [&](const QString& name) {
        // The players' menu: Edit User Name, then the players in order.
        ASSERT_NO_FATAL_FAILURE(Menu(*road, QStringLiteral("names"), name == QLatin1String("Ann") ? 1 : 2));
        ASSERT_TRUE(road->WaitFor(
            [&](const QJsonObject& s) { return s.value(QStringLiteral("player")) == name; }, 10000))
            << name.toStdString() << " was not chosen";
    };
    const auto toggleTo = [&](const QString& measurement) {
        if (road->State().value(QStringLiteral("measurement")).toString() == measurement)
            return;
        ASSERT_TRUE(road->Command(QStringLiteral("press %1").arg(kMeasurementKey))
                        .value(QStringLiteral("ok"))
                        .toBool());
        ASSERT_TRUE(road->WaitFor(
            [&](const QJsonObject& s) {
                return s.value(QStringLiteral("measurement")).toString() == measurement;
            },
            10000));
    };
    // Records the current profile for the current player and waits for its
    // score to enter the profile's table.
    const auto play = [&](const QString& offset) {
        const QJsonObject profile = Object(road->State(), "profile");
        const int before = IniScores(*road, profile).size();
        ASSERT_NO_FATAL_FAILURE(RecordScored(*road, offset, profile, before + 1));
    };
    // The score shown for the current player and profile, the independent
    // score of that player's run of the profile, and the table's entry.
    const auto expectShownScore = [&](const char* step) {
        SCOPED_TRACE(step);
        const QJsonObject state = road->State();
        const QString player = state.value(QStringLiteral("player")).toString();
        const QJsonObject profile = Object(state, "profile");
        const QString targetId = profile.value(QStringLiteral("target")).toString();
        const QJsonObject target = road->Command(QStringLiteral("target"));
        ASSERT_EQ(target.value(QStringLiteral("id")).toString(), targetId);
        QJsonArray measured;
        int found = 0;
        for (const QJsonValue run :
             road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray()) {
            const QJsonObject parameters = run.toObject().value(QStringLiteral("parameters")).toObject();
            if (parameters.value(QStringLiteral("KNUserName")).toString() == player &&
                QUuid(parameters.value(QStringLiteral("KNProfile")).toString()) == QUuid(targetId)) {
                measured = run.toObject().value(QStringLiteral("values")).toArray();
                ++found;
            }
        }
        ASSERT_EQ(found, 1) << player.toStdString() << " has no single run of " << targetId.toStdString();
        const double expected = IndependentScore(measured, target.value(QStringLiteral("values")).toArray());
        ASSERT_TRUE(std::isfinite(expected));
        QString shown;
        double value = std::nan("");
        road->WaitFor(
            [&](const QJsonObject& s) {
                shown = Object(Object(s, "meters"), "score").value(QStringLiteral("value")).toString();
                bool number = false;
                value = QLocale::c().toDouble(shown, &number);
                return number && std::abs(value - expected) < 0.01;
            },
            10000);
        const int decimals =
            shown.contains(QLatin1Char('.')) ? int(shown.size() - shown.indexOf(QLatin1Char('.')) - 1) : 0;
        EXPECT_NEAR(value, expected, 0.5 * std::pow(10.0, -decimals) + 1e-9)
            << player.toStdString() << " " << profile.value(QStringLiteral("icon")).toString().toStdString()
            << " shows " << shown.toStdString();
        bool inTable = false;
        for (const auto& [name, score] : IniScores(*road, profile))
            inTable = inTable || (name == player && std::abs(score - expected) < 1e-9);
        EXPECT_TRUE(inTable) << player.toStdString() << " "
                             << profile.value(QStringLiteral("icon")).toString().toStdString()
                             << ": no table entry of " << expected;
        road->Shot(QString::fromLatin1(step));
    };

    // Ben: the first two position profiles, then the first two velocity profiles.
    ASSERT_NO_FATAL_FAILURE(play(QStringLiteral("0.10")));
    ASSERT_NO_FATAL_FAILURE(PickProfile(*road, QStringLiteral("2")));
    ASSERT_NO_FATAL_FAILURE(play(QStringLiteral("0.05")));
    ASSERT_NO_FATAL_FAILURE(toggleTo(QStringLiteral("Velocity")));
    ASSERT_NO_FATAL_FAILURE(PickProfile(*road, QStringLiteral("1"), QStringLiteral("V")));
    ASSERT_NO_FATAL_FAILURE(play(QStringLiteral("0")));
    ASSERT_NO_FATAL_FAILURE(PickProfile(*road, QStringLiteral("2"), QStringLiteral("V")));
    ASSERT_NO_FATAL_FAILURE(play(QStringLiteral("0.02")));
    ASSERT_NO_FATAL_FAILURE(expectShownScore("1-ben-v2"));
    // Ann: the second velocity profile and the first position profile.
    ASSERT_NO_FATAL_FAILURE(pickPlayer(QStringLiteral("Ann")));
    ASSERT_NO_FATAL_FAILURE(play(QStringLiteral("0.08")));
    ASSERT_NO_FATAL_FAILURE(toggleTo(QStringLiteral("Position")));
    ASSERT_NO_FATAL_FAILURE(PickProfile(*road, QStringLiteral("1")));
    ASSERT_NO_FATAL_FAILURE(play(QStringLiteral("0.20")));
    ASSERT_NO_FATAL_FAILURE(expectShownScore("2-ann-p1"));

    // Saved while the second velocity profile is chosen.
    ASSERT_NO_FATAL_FAILURE(toggleTo(QStringLiteral("Velocity")));
    ASSERT_NO_FATAL_FAILURE(PickProfile(*road, QStringLiteral("2"), QStringLiteral("V")));
    ASSERT_NO_FATAL_FAILURE(expectShownScore("3-ann-v2-saved"));
    const QString file = road->GetHome() + QStringLiteral("/class");
    ASSERT_NO_FATAL_FAILURE(SaveAs(*road, file));
    ASSERT_EQ(road->Quit(), 0) << road->Output().toStdString();

    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kOpenItem));
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*road, file + QStringLiteral(".kn")));
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            return s.value(QStringLiteral("player")).toString() == QLatin1String("Ann") &&
                   s.value(QStringLiteral("modal")).toString().isEmpty();
        },
        30000))
        << road->Output().toStdString();
    ASSERT_NO_FATAL_FAILURE(road->WaitForNoDialog(10000));
    // The profile shown at once, and a run played on it at once, before any
    // choice could bind the formulas again.
    ASSERT_NO_FATAL_FAILURE(expectShownScore("4-reopened"));
    ASSERT_NO_FATAL_FAILURE(play(QStringLiteral("0")));
    ASSERT_NO_FATAL_FAILURE(expectShownScore("5-played-on-at-once"));
    EXPECT_EQ(QFileInfo(Object(road->State(), "profile").value(QStringLiteral("icon")).toString())
                  .completeBaseName(),
              QStringLiteral("V2"))
        << "the profile saved is not the one shown";

    // Every other old run, shown again, and one more new run.
    ASSERT_NO_FATAL_FAILURE(pickPlayer(QStringLiteral("Ben")));
    ASSERT_NO_FATAL_FAILURE(expectShownScore("6-ben-reopened"));
    ASSERT_NO_FATAL_FAILURE(toggleTo(QStringLiteral("Velocity")));
    ASSERT_NO_FATAL_FAILURE(PickProfile(*road, QStringLiteral("1"), QStringLiteral("V")));
    ASSERT_NO_FATAL_FAILURE(expectShownScore("7-ben-v1-reopened"));
    ASSERT_NO_FATAL_FAILURE(toggleTo(QStringLiteral("Position")));
    ASSERT_NO_FATAL_FAILURE(expectShownScore("8-ben-p1-reopened"));
    ASSERT_NO_FATAL_FAILURE(PickProfile(*road, QStringLiteral("2")));
    ASSERT_NO_FATAL_FAILURE(expectShownScore("9-ben-p2-reopened"));
    ASSERT_NO_FATAL_FAILURE(pickPlayer(QStringLiteral("Ann")));
    ASSERT_NO_FATAL_FAILURE(PickProfile(*road, QStringLiteral("1")));
    ASSERT_NO_FATAL_FAILURE(expectShownScore("10-ann-p1-reopened"));
    ASSERT_NO_FATAL_FAILURE(play(QStringLiteral("0.15")));
    ASSERT_NO_FATAL_FAILURE(expectShownScore("11-ann-p1-again"));
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}
