// One whole game on the test program under a real X server: the sensor is
// plugged, a player typed in, a profile clicked, a run recorded against the
// emulated cart and scored, the screen photographed at every step.
#include "GameRoad.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QJsonDocument>
#include <QJsonArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <QLocale>
#include <QUuid>

#include <cmath>
#include <iostream>

namespace {

constexpr int kRecordKey = 0;
constexpr int kProfileKey = 3;
constexpr int kNewUserKey = 4;

QString Artefacts()
{
    return QStringLiteral(KINETRA_ROAD_ARTEFACTS);
}

std::unique_ptr<GameRoad> MakeRoad(const QString& prefix)
{
    return std::make_unique<GameRoad>(QStringLiteral(KINETRA_EMULATED_PATH),
                                      QStringLiteral(KINETRA_PRODUCT_RESOURCES_DIR), Artefacts(), prefix);
}

QJsonObject Object(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toObject();
}

} // namespace

class GameRoadTest : public ::testing::Test
{
protected:
    // Starts the program and plugs the sensor: the indicator shows it and
    // the warning that no sensor was found closes by itself.
    void StartAndPlug(GameRoad& road)
    {
        ASSERT_TRUE(road.Start()) << road.Output().toStdString();
        ASSERT_TRUE(road.Command(QStringLiteral("plug")).value(QStringLiteral("ok")).toBool());
        ASSERT_TRUE(road.WaitFor(
            [](const QJsonObject& s) {
                const QJsonObject indicator = Object(s, "indicator");
                return indicator.value(QStringLiteral("showingSensor")).toBool() &&
                       !indicator.value(QStringLiteral("animating")).toBool() &&
                       Object(s, "record").value(QStringLiteral("enabled")).toBool();
            },
            20000))
            << road.Output().toStdString();
        ASSERT_TRUE(road.WaitForNoDialog(10000));
    }

    void AddPlayer(GameRoad& road, const QString& name)
    {
        ASSERT_TRUE(road.Command(QStringLiteral("press %1").arg(kNewUserKey)).value(QStringLiteral("ok")).toBool());
        ASSERT_TRUE(road.WaitForDialog(QStringLiteral("KNNameInput"), 20000));
        QThread::msleep(300);
        ASSERT_TRUE(road.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), name}));
        ASSERT_TRUE(road.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
        ASSERT_TRUE(road.WaitForNoDialog(10000));
        ASSERT_TRUE(road.WaitFor([&](const QJsonObject& s) { return s.value(QStringLiteral("user")) == name; },
                                 5000));
    }

    void PickProfile(GameRoad& road, const QString& number)
    {
        // A click that comes while the dialog still settles under load may
        // land on its backdrop, which closes it: the user opens it again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_TRUE(
                road.Command(QStringLiteral("press %1").arg(kProfileKey)).value(QStringLiteral("ok")).toBool());
            ASSERT_TRUE(road.WaitForDialog(QStringLiteral("KNProfilePicker"), 20000));
            QThread::msleep(1500);
            const QJsonObject button = road.Command(QStringLiteral("find ") + number);
            ASSERT_TRUE(button.value(QStringLiteral("ok")).toBool()) << "no button " << number.toStdString();
            road.Shot(QStringLiteral("profiles"));
            ASSERT_TRUE(
                road.Click(button.value(QStringLiteral("x")).toInt(), button.value(QStringLiteral("y")).toInt()));
            if (!road.WaitForNoDialog(10000)) {
                road.XDo({QStringLiteral("key"), QStringLiteral("Escape")});
                ASSERT_TRUE(road.WaitForNoDialog(10000));
                continue;
            }
            const QString icon = Object(road.State(), "profile").value(QStringLiteral("icon")).toString();
            if (QFileInfo(icon).completeBaseName() == QStringLiteral("P") + number)
                return;
        }
        FAIL() << "profile " << number.toStdString() << " was not chosen";
    }
};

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
    EXPECT_EQ(QFileInfo(Object(state, "profile").value(QStringLiteral("icon")).toString()).completeBaseName().toStdString(),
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

    ASSERT_TRUE(road->Command(QStringLiteral("offset 0.10")).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->Command(QStringLiteral("press %1").arg(kRecordKey)).value(QStringLiteral("ok")).toBool());
    // The count-down over the graph, then the recording.
    EXPECT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return Object(s, "clock").value(QStringLiteral("visible")).toBool(); }, 5000));
    road->Shot(QStringLiteral("1-countdown"));
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return s.value(QStringLiteral("experimentState")).toInt() == 2; }, 15000));
    QThread::msleep(4000);
    road->Shot(QStringLiteral("2-recording"));
    // The stop: Record released, the run named after the player.
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            const QJsonObject record = Object(s, "record");
            return s.value(QStringLiteral("experimentState")).toInt() == 0 &&
                   !record.value(QStringLiteral("checked")).toBool() &&
                   record.value(QStringLiteral("enabled")).toBool();
        },
        20000))
        << road->Output().toStdString();
    EXPECT_EQ(Object(road->State(), "record").value(QStringLiteral("toolTip")).toString().toStdString(), "Record");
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
    const QString scores = target + QStringLiteral("/Scores/");
    double score = -1.0;
    ASSERT_TRUE(road->WaitFor(
        [&](const QJsonObject&) {
            QSettings ini(road->GetIniPath(), QSettings::IniFormat);
            ini.beginGroup(measurement);
            bool valid = false;
            score = ini.value(scores + QStringLiteral("1/Score")).toDouble(&valid);
            return valid;
        },
        10000))
        << road->GetIniPath().toStdString();
    {
        QSettings ini(road->GetIniPath(), QSettings::IniFormat);
        ini.beginGroup(measurement);
        EXPECT_EQ(ini.value(scores + QStringLiteral("1/Name")).toString().toStdString(), "Ann");
        const QString id = ini.value(scores + QStringLiteral("1/ID")).toString();
        EXPECT_TRUE(id.startsWith(QLatin1Char('{')) && id.endsWith(QLatin1Char('}')) && !QUuid(id).isNull())
            << id.toStdString();
        EXPECT_EQ(ini.value(scores + QStringLiteral("size")).toInt(), 1);
    }
    EXPECT_NEAR(score, 90.0, 0.05);

    // The high-score table, opened with a click on its button.
    const QJsonObject button = road->Command(QStringLiteral("button highscores"));
    ASSERT_TRUE(button.value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->Click(button.value(QStringLiteral("x")).toInt(), button.value(QStringLiteral("y")).toInt()));
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNHighScores"), 20000));
    const QJsonObject dialog = road->Dialog(QStringLiteral("KNHighScores"));
    const QJsonArray data = dialog.value(QStringLiteral("data")).toArray();
    ASSERT_FALSE(data.isEmpty());
    const QJsonObject table = data.first().toObject();
    EXPECT_EQ(table.value(QStringLiteral("GetNames")).toArray().first().toString().toStdString(), "Ann");
    EXPECT_EQ(table.value(QStringLiteral("GetScores")).toArray().first().toString(),
              QLocale::c().toString(score, 'f', 2));
    road->Shot(QStringLiteral("4-highscores"));
    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
    road->WaitForNoDialog(5000);
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// The sensor pulled out: the lost-connection warning opens over the game and
// Record is released and disabled.
TEST_F(GameRoadTest, UnpluggingTheSensorStopsTheGameAndSaysSo)
{
    auto road = MakeRoad(QStringLiteral("unplug"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_TRUE(road->Command(QStringLiteral("unplug")).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSensorWarningDialog"), 10000));
    const QJsonObject record = Object(road->State(), "record");
    EXPECT_FALSE(record.value(QStringLiteral("checked")).toBool());
    EXPECT_FALSE(record.value(QStringLiteral("enabled")).toBool());
    EXPECT_EQ(road->Command(QStringLiteral("press %1").arg(kRecordKey)).value(QStringLiteral("error")).toString().toStdString(),
              "disabled");
    road->Shot(QStringLiteral("lost"));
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
        [](const QJsonObject& s) { return Object(s, "record").value(QStringLiteral("enabled")).toBool(); }, 20000));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Starts, GameRoadHostileStart,
    ::testing::Values(
        HostileStart{"garbage", {QStringLiteral("--no-such-option"), QStringLiteral("-"), QStringLiteral("\xff\xfe")}, {}},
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
