// One whole game on the test program under a real X server: the sensor is
// plugged, a player typed in, a profile clicked, a run recorded against the
// emulated cart and scored, the screen photographed at every step.
#include "GameRoadFixture.h"

#include "support/WaitUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>

#include <csignal>
#include <sys/types.h>

// Start, plug, a player typed with X key events, a profile clicked; the
// program ends cleanly when asked.
TEST_F(GameRoadTest, APlayerSetsUpAGameOnTheRealProgram)
{
    auto road = MakeRoad(QStringLiteral("game"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    QJsonObject state = road->State();
    const QRect window = GameRoad::ToRect(Object(Object(state, "window"), "geometry"));
    EXPECT_EQ(window.size(), QSize(1024, 768));
    EXPECT_EQ(Object(state, "indicator").value(QStringLiteral("sensorIcon")).toString().toStdString(),
              ":/Resources/Images/Rollerkit.ico");
    road->Shot(QStringLiteral("1-plugged"));

    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    road->Shot(QStringLiteral("2-player"));

    ASSERT_NO_FATAL_FAILURE(PickProfile(*road, QStringLiteral("3")));
    state = road->State();
    // The cart's profile set draws some of its pictures as PNG: the profile is
    // known by the picture's name.
    EXPECT_EQ(QFileInfo(Object(state, "profile").value(QStringLiteral("icon")).toString())
                  .completeBaseName()
                  .toStdString(),
              "P3");
    EXPECT_EQ(state.value(QStringLiteral("user")).toString().toStdString(), "Ann");
    road->Shot(QStringLiteral("3-profile"));
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// Ann records profile 3 walking 0.10 m behind the target: the run counts
// down, records the profile's 10 s, is named after her and scores 90; the
// score is kept in the settings and shown in the high-score table.
TEST_F(GameRoadTest, ARecordedRunIsScoredKeptAndShown)
{
    auto road = MakeRoad(QStringLiteral("run"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    ASSERT_NO_FATAL_FAILURE(PickProfile(*road, QStringLiteral("3")));
    const QJsonObject profile = Object(road->State(), "profile");
    const QString measurement = profile.value(QStringLiteral("measurement")).toString();
    const QString target = profile.value(QStringLiteral("target")).toString();
    ASSERT_FALSE(measurement.isEmpty());
    ASSERT_FALSE(target.isEmpty());

    ASSERT_NO_FATAL_FAILURE(Record(*road, QStringLiteral("0.10"), -1, true));
    EXPECT_EQ(Object(road->State(), "record").value(QStringLiteral("toolTip")).toString().toStdString(),
              "Record");
    const QJsonArray runs = road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray();
    ASSERT_EQ(runs.size(), 1);
    const QJsonObject run = runs.first().toObject();
    EXPECT_EQ(run.value(QStringLiteral("name")).toString().toStdString(), "Ann - Position 3");
    const QJsonArray times = run.value(QStringLiteral("times")).toArray();
    ASSERT_FALSE(times.isEmpty());
    EXPECT_NEAR(times.first().toDouble(), 0.0, 1e-9);
    EXPECT_NEAR(times.last().toDouble(), 10.0, 1e-9);
    EXPECT_EQ(times.size(), 201) << "20 samples a second from 0 s to 10 s, both ends included";
    road->Shot(QStringLiteral("3-scored"));

    // The table in the settings, once the score is final.
    QVector<QPair<QString, double>> table;
    ASSERT_TRUE(road->WaitFor(
        [&](const QJsonObject&) {
            table = IniScores(*road, profile);
            return !table.isEmpty();
        },
        kScoreWaitMs))
        << road->GetIniPath().toStdString();
    ASSERT_EQ(table.size(), 1);
    EXPECT_EQ(table[0].first.toStdString(), "Ann");
    const double score = table[0].second;
    EXPECT_NEAR(score, 90.0, 0.05);
    {
        const std::unique_ptr<QSettings> ini = ReadSettings(road->GetIniPath());
        ini->beginGroup(measurement);
        const QString id = ini->value(target + QStringLiteral("/Scores/1/ID")).toString();
        EXPECT_TRUE(id.startsWith(QLatin1Char('{')) && id.endsWith(QLatin1Char('}')) && !QUuid(id).isNull())
            << id.toStdString();
    }

    // The high-score table, opened with a click on its button.
    const QJsonObject button = road->Command(QStringLiteral("button highscores"));
    ASSERT_TRUE(button.value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(
        road->Click(button.value(QStringLiteral("x")).toInt(), button.value(QStringLiteral("y")).toInt()));
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNHighScores"), 20000));
    const QJsonObject dialog = road->Dialog(QStringLiteral("KNHighScores"));
    const QJsonArray data = dialog.value(QStringLiteral("data")).toArray();
    ASSERT_FALSE(data.isEmpty());
    const QJsonObject shown = data.first().toObject();
    EXPECT_EQ(shown.value(QStringLiteral("GetNames")).toArray().first().toString().toStdString(), "Ann");
    EXPECT_EQ(shown.value(QStringLiteral("GetScores")).toArray().first().toString(),
              QLocale::c().toString(score, 'f', 2));
    road->Shot(QStringLiteral("4-highscores"));
    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
    road->WaitForNoDialog(5000);

    // A line fitted to the graph's curves from the graph's menu (a right
    // click on the graph, then its first entry): each fit labelled with its
    // equation in the program's texts and its values; a double click on a
    // label opens the fit's editor.
    const QRect dataArea =
        GameRoad::ToRect(Object(road->State(), "plot").value(QStringLiteral("data")).toObject());
    ASSERT_FALSE(dataArea.isEmpty());
    const QPoint middle = dataArea.center();
    ASSERT_TRUE(
        road->XDo({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y())}));
    ASSERT_TRUE(road->XDo({QStringLiteral("click"), QStringLiteral("3")}));
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            return s.value(QStringLiteral("popup")).toString() == QLatin1String("QMenu");
        },
        10000));
    ASSERT_TRUE(road->Click(middle.x() + 30, middle.y() + 12));
    QJsonObject label;
    ASSERT_TRUE(road->WaitFor(
        [&](const QJsonObject& s) {
            const QJsonArray fits = Object(s, "plot").value(QStringLiteral("fits")).toArray();
            for (const QJsonValue& fit : fits)
                if (fit.toObject().value(QStringLiteral("visible")).toBool())
                    label = fit.toObject();
            return !label.isEmpty();
        },
        10000))
        << "no fit after the menu's linear fit";
    // The fit named with its equation, then its values.
    const QStringList labelLines = label.value(QStringLiteral("label")).toString().split(QLatin1Char('\n'));
    ASSERT_GE(labelLines.size(), 3);
    EXPECT_EQ(labelLines[0].toStdString(), "Linear: mt + b");
    EXPECT_TRUE(labelLines[1].startsWith(QStringLiteral("m = "))) << labelLines[1].toStdString();
    EXPECT_TRUE(labelLines[2].startsWith(QStringLiteral("b = "))) << labelLines[2].toStdString();
    ASSERT_TRUE(road->WaitForRepaint());
    road->Shot(QStringLiteral("5-fit"));
    const QPoint onLabel = GameRoad::ToRect(label.value(QStringLiteral("screen")).toObject()).center();
    ASSERT_TRUE(
        road->XDo({QStringLiteral("mousemove"), QString::number(onLabel.x()), QString::number(onLabel.y())}));
    ASSERT_TRUE(road->XDo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                           QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")}));
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNCurveFitEditor"), 20000));
    road->Shot(QStringLiteral("6-fit-editor"));
    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
    road->WaitForNoDialog(5000);
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
    // Record made the run current before the control left Stopped: the log
    // of the whole game holds no error of the experiment control.
    const QString log = road->Log();
    ASSERT_TRUE(log.contains(QStringLiteral("Shutdown done"))) << log.right(4000).toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Experiment control error"))) << log.right(20000).toStdString();
}

// The game on an interface whose digital inputs cannot detect the
// digital-plug motion sensor: the game places one on the first of them and
// takes it; Ann's run of profile 3, 0.10 m behind the target, is scored from
// the interface's echo times as on the cart's own sensor, the run's times
// every 0.05 s over its 10 s. Gives the program's log after it quit.
class DigitalPlugRoadTest : public GameRoadTest
{
protected:
    void PlayScoredRunOn(const QString& name, const QString& product, QString& log)
    {
        auto road = MakeRoad(name);
        road->SetEnvironment(QStringLiteral("KINETRA_EMULATED_PRODUCT"), product);
        ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
        ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
        ASSERT_NO_FATAL_FAILURE(PickProfile(*road, QStringLiteral("3")));
        const QJsonObject profile = Object(road->State(), "profile");
        ASSERT_NO_FATAL_FAILURE(RecordScored(*road, QStringLiteral("0.10"), profile, 1));
        const QVector<QPair<QString, double>> table = IniScores(*road, profile);
        ASSERT_EQ(table.size(), 1);
        EXPECT_EQ(table[0].first.toStdString(), "Ann");
        EXPECT_NEAR(table[0].second, 90.0, 0.5);
        const QJsonArray runs = road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray();
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs.first().toObject().value(QStringLiteral("times")).toArray().size(), 201);
        road->Shot(name + QStringLiteral("-scored"));
        EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
        log = road->Log();
    }
};

// The Quartz's first digital input.
TEST_F(DigitalPlugRoadTest, AQuartzInterfaceRunsTheMotionSensorTheGamePlaces)
{
    QString log;
    ASSERT_NO_FATAL_FAILURE(PlayScoredRunOn(QStringLiteral("quartz"), QStringLiteral("12"), log));
}

// A Basalt behind the maker's USB-to-serial bridge: the program finds it by
// probing the bridge's port; the motion sensor takes its first digital
// channel with the second, and the interface makes echo times of the
// device's ping and echo edges.
TEST_F(DigitalPlugRoadTest, ABasaltInterfaceRunsTheMotionSensorTheGamePlaces)
{
    QString log;
    ASSERT_NO_FATAL_FAILURE(PlayScoredRunOn(QStringLiteral("basalt"), QStringLiteral("256"), log));
    EXPECT_TRUE(log.contains(QStringLiteral("Detected Basalt on serial port")))
        << log.right(4000).toStdString();
}

// A played game kept in a file: Ann's run and a snapshot, Save As through
// the documents menu and the file dialog, a new game, and the file opened
// again holds the run, the player and the snapshot; the high score stays.
TEST_F(GameRoadTest, APlayedGameIsSavedAndOpenedAgain)
{
    auto road = MakeRoad(QStringLiteral("document"));
    StatusMonitor status;
    ASSERT_TRUE(status.IsStarted());
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    const QJsonObject profile = Object(road->State(), "profile");
    ASSERT_NO_FATAL_FAILURE(RecordScored(*road, QStringLiteral("0.10"), profile, 1));
    const QVector<QPair<QString, double>> scores = IniScores(*road, profile);

    // The snapshot opens the journal with it.
    ASSERT_TRUE(
        road->Command(QStringLiteral("press %1").arg(kSnapshotKey)).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSnapshotDialog"), 20000));
    const QStringList pictures = Snapshots(*road);
    ASSERT_EQ(pictures.size(), 1);
    const QImage picture(pictures.first());
    EXPECT_EQ(picture.size(), QSize(1024, 768));
    EXPECT_EQ(QColor(picture.pixel(2, 2)), QColor(Qt::white)) << "printer-friendly colours";
    const QString text = ReadText(pictures.first());
    EXPECT_TRUE(text.contains(QStringLiteral("Name: Ann"))) << "the picture reads: " << text.toStdString();
    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(road->WaitForNoDialog(10000));

    // The title names the game's file and marks unsaved changes.
    const auto shownTitle = [&road] {
        return Object(road->State(), "window").value(QStringLiteral("shownTitle")).toString().toStdString();
    };
    EXPECT_EQ(shownTitle(), "Untitled.kn* - Kinetra");
    const QString file = road->GetHome() + QStringLiteral("/game");
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kSaveAsItem));
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*road, file));
    ASSERT_TRUE(road->WaitFor(
        [&](const QJsonObject&) { return QFileInfo::exists(file + QStringLiteral(".kn")); }, 30000));
    EXPECT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            return Object(s, "window").value(QStringLiteral("shownTitle")).toString() ==
                   QLatin1String("game.kn - Kinetra");
        },
        10000))
        << shownTitle();
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kNewItem));
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            return s.value(QStringLiteral("player")).toString() == QLatin1String("Unknown") &&
                   Object(s, "record").value(QStringLiteral("enabled")).toBool();
        },
        20000))
        << "a new game plays on the plugged sensor";
    EXPECT_TRUE(road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray().isEmpty());
    EXPECT_EQ(shownTitle(), "Untitled.kn - Kinetra");

    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kOpenItem));
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*road, file + QStringLiteral(".kn")));
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            return s.value(QStringLiteral("player")).toString() == QLatin1String("Ann");
        },
        20000));
    EXPECT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            return Object(s, "window").value(QStringLiteral("shownTitle")).toString() ==
                   QLatin1String("game.kn - Kinetra");
        },
        10000))
        << shownTitle();
    const QJsonArray runs = road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().toObject().value(QStringLiteral("name")).toString().toStdString(),
              "Ann - Position 1");
    // The run keeps who played it, what was measured and against which target.
    const QJsonObject parameters = runs.first().toObject().value(QStringLiteral("parameters")).toObject();
    EXPECT_EQ(parameters.value(QStringLiteral("KNUserName")).toString().toStdString(), "Ann");
    EXPECT_EQ(QUuid(parameters.value(QStringLiteral("KNMeasurement")).toString()),
              QUuid(profile.value(QStringLiteral("measurement")).toString()));
    EXPECT_EQ(QUuid(parameters.value(QStringLiteral("KNProfile")).toString()),
              QUuid(profile.value(QStringLiteral("target")).toString()));
    EXPECT_EQ(Snapshots(*road).size(), 1);
    EXPECT_EQ(IniScores(*road, profile), scores);
    EXPECT_TRUE(Object(road->State(), "record").value(QStringLiteral("enabled")).toBool());
    road->Shot(QStringLiteral("opened"));
    // Quit from the menu: nothing changed since the opening, so no question.
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kQuitItem));
    EXPECT_EQ(road->WaitForExit(), 0) << road->Output().toStdString();
    // Running, then ended, on the session bus.
    QVector<int> statuses;
    for (int i = 0; i < 25 && statuses.size() < 2; ++i)
        statuses = status.Statuses();
    EXPECT_EQ(statuses, QVector<int>({1, 0}));
}

// Runs of the short first profile that end in different tables: on the
// target, far off it, released before the end after a complete run, and a
// player who finds the target halfway through (0.10 m off until 2.525 s of
// 5: the score counts the error over the whole run).
struct RunVariant
{
    const char* name;
    // A complete run at 0.10 m off comes first (it scores 90).
    bool completeRunFirst;
    // The control's offset: metres, or metres, later metres, from run second.
    const char* offset;
    int releaseAfterMs;
    // The expected table, best first.
    std::vector<double> scores;
};

class GameRoadRunVariant : public GameRoadTest, public ::testing::WithParamInterface<RunVariant>
{
};

TEST_P(GameRoadRunVariant, TheTableHoldsWhatTheRunsEarned)
{
    const RunVariant& variant = GetParam();
    auto road = MakeRoad(QString::fromLatin1(variant.name));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    const QJsonObject profile = Object(road->State(), "profile");
    if (variant.completeRunFirst) {
        ASSERT_NO_FATAL_FAILURE(Record(*road, QStringLiteral("0.10"), -1));
        ASSERT_TRUE(road->WaitFor([&](const QJsonObject&) { return !IniScores(*road, profile).isEmpty(); },
                                  kScoreWaitMs));
    }
    ASSERT_NO_FATAL_FAILURE(Record(*road, QString::fromLatin1(variant.offset), variant.releaseAfterMs));
    // The score poll ends within moments of the stop.
    QVector<QPair<QString, double>> table;
    road->WaitFor(
        [&](const QJsonObject&) {
            table = IniScores(*road, profile);
            return table.size() == int(variant.scores.size());
        },
        kScoreWaitMs);
    QThread::msleep(1000);
    table = IniScores(*road, profile);
    ASSERT_EQ(table.size(), int(variant.scores.size()));
    {
        // A score of nothing is written "0", never "-0".
        QFile ini(road->GetIniPath());
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_FALSE(ini.readAll().contains("Score=-0")) << road->GetIniPath().toStdString();
    }
    for (int i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].first.toStdString(), "Ann");
        if (variant.scores[size_t(i)] == 0.0)
            EXPECT_EQ(table[i].second, 0.0) << "far off the target scores exactly nothing";
        else
            EXPECT_NEAR(table[i].second, variant.scores[size_t(i)], 0.05);
    }
    road->Shot(QStringLiteral("end"));
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, GameRoadRunVariant,
    ::testing::Values(RunVariant{"on-target", false, "0", -1, {100.0}},
                      RunVariant{"far-off", false, "1.5", -1, {0.0}},
                      RunVariant{"released", true, "0", 2000, {90.0}},
                      RunVariant{"found-halfway", false, "0.10 0 2.525", -1, {94.95}}),
    [](const ::testing::TestParamInfo<RunVariant>& info) {
        return QString::fromLatin1(info.param.name).remove(QLatin1Char('-')).toStdString();
    });

// The sensor pulled out: the lost-connection warning opens over the game and
// Record is released and disabled.
// Two players take turns on one profile: each run is named after its player,
// both scores stand in the profile's table, best first, and the graph of the
// player shown is that player's own run.
TEST_F(GameRoadTest, TwoPlayersShareTheTableBestFirst)
{
    auto road = MakeRoad(QStringLiteral("players"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    const QJsonObject profile = Object(road->State(), "profile");
    ASSERT_NO_FATAL_FAILURE(RecordScored(*road, QStringLiteral("0.10"), profile, 1));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Bob")));
    ASSERT_NO_FATAL_FAILURE(Record(*road, QStringLiteral("0"), -1));
    QVector<QPair<QString, double>> table;
    ASSERT_TRUE(road->WaitFor(
        [&](const QJsonObject&) {
            table = IniScores(*road, profile);
            return table.size() == 2;
        },
        kScoreWaitMs));
    EXPECT_EQ(table[0].first.toStdString(), "Bob");
    EXPECT_NEAR(table[0].second, 100.0, 0.05);
    EXPECT_EQ(table[1].first.toStdString(), "Ann");
    EXPECT_NEAR(table[1].second, 90.0, 0.05);
    QStringList names;
    for (const QJsonValue run : road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray())
        names << run.toObject().value(QStringLiteral("name")).toString();
    EXPECT_TRUE(names.contains(QStringLiteral("Ann - Position 1")) &&
                names.contains(QStringLiteral("Bob - Position 1")))
        << names.join(QStringLiteral(", ")).toStdString();
    road->Shot(QStringLiteral("two-players"));
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// A velocity profile: the cart moves at the target's constant speeds (its
// path is their integral), standing 0.25 m further off than the profile
// starts, which leaves every speed as it is. The run is scored against the
// velocity target, in the velocity measurement's own table.
TEST_F(GameRoadTest, AVelocityProfileIsPlayedAtItsConstantSpeeds)
{
    auto road = MakeRoad(QStringLiteral("velocity"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    const QJsonObject positionProfile = Object(road->State(), "profile");
    ASSERT_TRUE(
        road->Command(QStringLiteral("press %1").arg(kMeasurementKey)).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            return s.value(QStringLiteral("measurement")).toString() == QLatin1String("Velocity") &&
                   Object(s, "record").value(QStringLiteral("enabled")).toBool();
        },
        20000));
    const QJsonObject profile = Object(road->State(), "profile");
    EXPECT_EQ(profile.value(QStringLiteral("targetName")).toString().toStdString(), "Velocity 1");
    EXPECT_NE(profile.value(QStringLiteral("measurement")),
              positionProfile.value(QStringLiteral("measurement")));
    road->Shot(QStringLiteral("1-velocity"));

    ASSERT_NO_FATAL_FAILURE(Record(*road, QStringLiteral("0.25"), -1));
    QVector<QPair<QString, double>> table;
    ASSERT_TRUE(road->WaitFor(
        [&](const QJsonObject&) {
            table = IniScores(*road, profile);
            return !table.isEmpty();
        },
        kScoreWaitMs));
    ASSERT_EQ(table.size(), 1);
    EXPECT_EQ(table[0].first.toStdString(), "Ann");
    // The cart follows the target's speeds exactly; the measured velocity
    // only takes a few samples to turn at each of the target's steps, which
    // the score, counting every row, takes off.
    EXPECT_GE(table[0].second, 98.5);
    EXPECT_LT(table[0].second, 100.0);
    EXPECT_TRUE(IniScores(*road, positionProfile).isEmpty()) << "scored into the position table";
    const QJsonArray runs = road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().toObject().value(QStringLiteral("name")).toString().toStdString(),
              "Ann - Velocity 1");
    road->Shot(QStringLiteral("2-scored"));
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

TEST_F(GameRoadTest, UnpluggingTheSensorStopsTheGameAndSaysSo)
{
    auto road = MakeRoad(QStringLiteral("unplug"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_TRUE(road->Command(QStringLiteral("unplug")).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSensorWarningDialog"), 10000));
    const QJsonObject record = Object(road->State(), "record");
    EXPECT_FALSE(record.value(QStringLiteral("checked")).toBool());
    EXPECT_FALSE(record.value(QStringLiteral("enabled")).toBool());
    EXPECT_EQ(road->Command(QStringLiteral("press %1").arg(kRecordKey))
                  .value(QStringLiteral("error"))
                  .toString()
                  .toStdString(),
              "disabled");
    road->Shot(QStringLiteral("lost"));
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// The sensor pulled out 3 s into a recording: the run ends with what was
// recorded, the loss is shown, no score is kept; plugged in again, the
// warning closes by itself and Record comes back.
TEST_F(GameRoadTest, UnpluggingMidRunKeepsTheSamplesAndThePlugBringsTheGameBack)
{
    auto road = MakeRoad(QStringLiteral("midrun"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    const QJsonObject profile = Object(road->State(), "profile");
    ASSERT_TRUE(
        road->Command(QStringLiteral("press %1").arg(kRecordKey)).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return s.value(QStringLiteral("experimentState")).toInt() == 2; }, 15000));
    ASSERT_TRUE(WaitForSamples(*road, 60));
    ASSERT_TRUE(road->Command(QStringLiteral("unplug")).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSensorWarningDialog"), 10000));
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            const QJsonObject record = Object(s, "record");
            return s.value(QStringLiteral("experimentState")).toInt() == 0 &&
                   !record.value(QStringLiteral("checked")).toBool() &&
                   !record.value(QStringLiteral("enabled")).toBool();
        },
        10000));
    road->Shot(QStringLiteral("lost"));
    const QJsonArray runs = road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray();
    ASSERT_EQ(runs.size(), 1);
    const int samples = runs.first().toObject().value(QStringLiteral("times")).toArray().size();
    EXPECT_GE(samples, 40) << "the samples up to the unplug are kept";
    EXPECT_LT(samples, 101) << "the run ended at the unplug";
    QThread::msleep(1000);
    EXPECT_TRUE(IniScores(*road, profile).isEmpty()) << "a run cut short earns no score";

    ASSERT_TRUE(road->Command(QStringLiteral("plug")).value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(road->WaitForNoDialog(15000));
    EXPECT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return Object(s, "record").value(QStringLiteral("enabled")).toBool(); },
        10000));
    // The kept samples are drawn again once the sensor is back: red pixels
    // of the run in the data area.
    ASSERT_TRUE(road->WaitForRepaint());
    const QJsonObject plot = Object(road->State(), "plot");
    const QImage shot = road->Shot(QStringLiteral("back"));
    const QRect data = GameRoad::ToRect(Object(plot, "data")).intersected(shot.rect());
    int red = 0;
    for (int y = data.top(); y <= data.bottom(); ++y)
        for (int x = data.left(); x <= data.right(); ++x)
            red +=
                qRed(shot.pixel(x, y)) > 200 && qGreen(shot.pixel(x, y)) < 60 && qBlue(shot.pixel(x, y)) < 60;
    EXPECT_GT(red, 200) << "the run recorded before the unplug is not drawn";
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// The sensor pulled out before anything was recorded and plugged in again:
// the hardware makes a new sensor of it, which the game takes as the first;
// a run on it is recorded and scored into the profile's table.
TEST_F(GameRoadTest, ASensorPluggedAgainBeforeAnyRunPlaysAndScores)
{
    auto road = MakeRoad(QStringLiteral("replug"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    const QJsonObject profile = Object(road->State(), "profile");
    ASSERT_TRUE(road->Command(QStringLiteral("unplug")).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSensorWarningDialog"), 10000));
    ASSERT_FALSE(Object(road->State(), "record").value(QStringLiteral("enabled")).toBool());

    ASSERT_TRUE(road->Command(QStringLiteral("plug")).value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(road->WaitForNoDialog(15000)) << "the warning closes on the new sensor";
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return Object(s, "record").value(QStringLiteral("enabled")).toBool(); },
        10000))
        << road->Output().toStdString();
    road->Shot(QStringLiteral("replugged"));
    ASSERT_NO_FATAL_FAILURE(Record(*road, QStringLiteral("0"), -1));
    QVector<QPair<QString, double>> table;
    road->WaitFor(
        [&](const QJsonObject&) {
            table = IniScores(*road, profile);
            return !table.isEmpty();
        },
        5000);
    ASSERT_EQ(table.size(), 1) << "scored into the profile's table as before the unplug";
    EXPECT_EQ(table[0].first.toStdString(), "Ann");
    EXPECT_NEAR(table[0].second, 100.0, 0.05);
    EXPECT_EQ(road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray().size(), 1);
    road->Shot(QStringLiteral("scored"));
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// Starts the program cannot make sense of: the game plays all the same.
struct HostileStart
{
    const char* name;
    QStringList arguments;
    // Written as the settings file before the start.
    QByteArray settings;
};

class GameRoadHostileStart : public GameRoadTest, public ::testing::WithParamInterface<HostileStart>
{
};

TEST_P(GameRoadHostileStart, TheGameStillPlays)
{
    auto road = MakeRoad(QString::fromLatin1(GetParam().name));
    if (!GetParam().settings.isEmpty()) {
        QDir().mkpath(QFileInfo(road->GetIniPath()).path());
        QFile ini(road->GetIniPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(GetParam().settings);
    }
    ASSERT_TRUE(road->Start(GetParam().arguments)) << road->Output().toStdString();
    ASSERT_TRUE(road->Command(QStringLiteral("plug")).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return Object(s, "record").value(QStringLiteral("enabled")).toBool(); },
        20000));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Starts, GameRoadHostileStart,
    ::testing::Values(HostileStart{"garbage",
                                   {QStringLiteral("--no-such-option"), QStringLiteral("-"),
                                    QStringLiteral("\xff\xfe")},
                                   {}},
                      HostileStart{"hostile-ini",
                                   {},
                                   "[%7B6b1e7a00-0d0c-4000-8000-000000000008%7D]\n"
                                   "%7B6b1e7a00-0d0c-4000-8000-000000000026%7D\\Scores\\size=2147483647\n"
                                   "%7B6b1e7a00-0d0c-4000-8000-000000000026%7D\\Scores\\1\\Score=nan\n"
                                   "%7B6b1e7a00-0d0c-4000-8000-000000000026%7D\\Scores\\1\\Name=@Invalid(\n"
                                   "%7B6b1e7a00-0d0c-4000-8000-000000000026%7D\\Scores\\2\\Score=-1e308\n"
                                   "[General\n"
                                   "Language=../../../../etc/passwd\n"}),
    [](const ::testing::TestParamInfo<HostileStart>& info) {
        return QString::fromLatin1(info.param.name).remove(QLatin1Char('-')).toStdString();
    });

// Dialogs opened from a tool bar menu take the keyboard like those opened
// by a button: a player renamed by typing, About closed with Escape.
namespace {

// A loopback port nothing listens on at the moment.
quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The processes of the bridge program started with this listener port.
QList<qint64> BridgeProcesses(quint16 listenPort)
{
    QList<qint64> found;
    const QString program = QFileInfo(QStringLiteral(KINETRA_BRIDGE_PROGRAM)).canonicalFilePath();
    const QByteArray marker = "KINETRA_BRIDGE_LISTEN_PORT=" + QByteArray::number(listenPort);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != program)
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(marker))
            found.append(pid);
    }
    return found;
}

} // namespace

// No sensor is plugged: the player chooses a wireless interface, the program
// starts the built bridge program beside it (with a scripted device, as a
// test build of the bridge offers), the chooser lists the device; the
// device answers no command of a sensor, so choosing it is told as a failed
// connection; and when the program ends on SIGTERM no bridge is left
// running.
TEST_F(GameRoadTest, TheWirelessChooserListsTheBridgesDeviceAndTheBridgeEndsWithTheProgram)
{
    auto road = MakeRoad(QStringLiteral("wireless"));
    const quint16 bridgePort = FreeLoopbackPort();
    const quint16 programPort = FreeLoopbackPort();
    ASSERT_TRUE(bridgePort && programPort && bridgePort != programPort);
    road->SetEnvironment(QStringLiteral("KINETRA_BRIDGE_PROGRAM"), QStringLiteral(KINETRA_BRIDGE_PROGRAM));
    road->SetEnvironment(QStringLiteral("KINETRA_BRIDGE_LISTEN_PORT"), QString::number(bridgePort));
    road->SetEnvironment(QStringLiteral("KINETRA_BRIDGE_COMMAND_PORT"), QString::number(programPort));
    road->SetEnvironment(QStringLiteral("KINETRA_BRIDGE_SCAN_INTERVAL_MS"), QStringLiteral("200"));
    road->SetEnvironment(QStringLiteral("KINETRA_BRIDGE_FAKE_DEVICE"), QStringLiteral("Motion 123-456>0"));
    ASSERT_TRUE(road->Start()) << road->Output().toStdString();
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSensorWarningDialog"), 30000))
        << road->Output().toStdString();
    const QJsonObject choose = road->Command(QStringLiteral("find Choose Wireless Interface"));
    ASSERT_TRUE(choose.value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(
        road->Click(choose.value(QStringLiteral("x")).toInt(), choose.value(QStringLiteral("y")).toInt()));
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSkytetherDialog"), 20000))
        << road->Output().toStdString();
    EXPECT_TRUE(road->WaitForText(QStringLiteral("Motion 123-456"), 30000)) << road->Output().toStdString();
    road->Shot(QStringLiteral("chooser"));
    EXPECT_EQ(BridgeProcesses(bridgePort).size(), 1) << "one bridge beside the program";

    const QJsonObject row = road->Command(QStringLiteral("find Motion 123-456"));
    ASSERT_TRUE(row.value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->Click(row.value(QStringLiteral("x")).toInt(), row.value(QStringLiteral("y")).toInt()));
    const QString told = WaitForMessageBox(*road, 30000);
    road->WaitForDialog(QStringLiteral("KNWarningBox"), 10000);
    road->Shot(QStringLiteral("not-a-sensor"));
    EXPECT_EQ(told.toStdString(), "Unable to connect via Bluetooth.")
        << road->Log().right(8000).toStdString();
    EXPECT_TRUE(DismissMessageBox(*road));

    ASSERT_EQ(::kill(pid_t(road->GetPid()), SIGTERM), 0);
    EXPECT_EQ(road->WaitForExit(), 0) << road->Output().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return BridgeProcesses(bridgePort).isEmpty(); }, ScaledMs(10000)))
        << "a bridge outlived the program";
}

TEST_F(GameRoadTest, DialogsOpenedFromMenusTakeTheKeyboard)
{
    auto road = MakeRoad(QStringLiteral("menukeys"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));

    ASSERT_NO_FATAL_FAILURE(Menu(*road, QStringLiteral("names"), kEditUserItem));
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNNameInput"), 20000));
    // The field holds the name, all of it selected: typing replaces it.
    ASSERT_TRUE(road->XDo(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("Bea")}));
    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Return")}));
    const bool closed = road->WaitForNoDialog(10000);
    road->Shot(QStringLiteral("renamed"));
    EXPECT_TRUE(closed) << "the rename dialog took no keys";
    EXPECT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return s.value(QStringLiteral("player")) == QStringLiteral("Bea"); },
        5000));
    if (!closed) {
        road->Command(QStringLiteral("quit"));
        return;
    }

    ASSERT_NO_FATAL_FAILURE(Menu(*road, QStringLiteral("info"), kAboutItem));
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNAboutDialog"), 20000));
    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(road->WaitForNoDialog(10000)) << "About took no Escape";
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}
