// The game on wireless devices: a wireless motion sensor reached through the
// Bluetooth LE bridge (the test program plays the bridge itself, with a
// sensor emulator speaking for the device and streaming the scripted cart),
// and, in one program, the sensor behind the Bluetooth LE dongle, the
// classic-Bluetooth wireless link and the sensor on its USB cable.
#include "GameRoadFixture.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>

namespace {

const char kWirelessSensorName[] = "Motion 123-456";
const char kWirelessConnectedIcon[] = ":/Resources/Images/WirelessBLEConnected.ico";
// The test program's radios (EmulatedRadios).
const char kDongleSensorName[] = "Motion 654-321";
const char kLinkName[] = "Skytether A12345";
// The wireless motion sensor's product id: on its cable.
const char kCableProduct[] = "1042";

// A loopback port nothing listens on at the moment.
quint16 FreeWirelessCommandPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The settings file as it stands, for a failure's message.
std::string ReadWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(no file)");
}

// The high-score table of a target in the settings, under whichever
// measurement holds it: names and scores in rank order.
QVector<QPair<QString, double>> ScoresOfTarget(const GameRoad& road, const QString& target)
{
    const std::unique_ptr<QSettings> settings = ReadSettings(road.GetIniPath());
    QSettings& ini = *settings;
    QVector<QPair<QString, double>> table;
    const QString scores = target + QStringLiteral("/Scores/");
    for (const QString& measurement : ini.childGroups()) {
        ini.beginGroup(measurement);
        const int size = ini.value(scores + QStringLiteral("size")).toInt();
        for (int i = 1; i <= size; ++i) {
            const QString entry = scores + QString::number(i) + QLatin1Char('/');
            table.append({ini.value(entry + QStringLiteral("Name")).toString(),
                          ini.value(entry + QStringLiteral("Score")).toDouble()});
        }
        ini.endGroup();
    }
    return table;
}

// Every high score the settings hold, under any measurement and profile:
// names and scores.
QVector<QPair<QString, double>> AllScores(const GameRoad& road)
{
    const std::unique_ptr<QSettings> settings = ReadSettings(road.GetIniPath());
    QVector<QPair<QString, double>> scores;
    const QRegularExpression score(QStringLiteral("/Scores/\\d+/Score$"));
    for (const QString& key : settings->allKeys()) {
        if (!score.match(key).hasMatch())
            continue;
        const QString entry = key.left(key.size() - int(qstrlen("Score")));
        scores.append(
            {settings->value(entry + QStringLiteral("Name")).toString(), settings->value(key).toDouble()});
    }
    return scores;
}

class RadioRoadTest : public GameRoadTest
{
protected:
    // From the open sensor warning: the wireless chooser lists the device
    // (and the others given), a click connects it.
    void ChooseWireless(GameRoad& road, const QString& device, const QStringList& alsoListed,
                        const QString& shot)
    {
        const QJsonObject choose = road.Command(QStringLiteral("find Choose Wireless Interface"));
        ASSERT_TRUE(choose.value(QStringLiteral("ok")).toBool()) << road.Output().toStdString();
        ASSERT_TRUE(
            road.Click(choose.value(QStringLiteral("x")).toInt(), choose.value(QStringLiteral("y")).toInt()));
        ASSERT_TRUE(road.WaitForDialog(QStringLiteral("KNSkytetherDialog"), 20000))
            << road.Output().toStdString();
        const QStringList listed = QStringList(alsoListed) << device;
        for (const QString& name : listed)
            ASSERT_TRUE(road.WaitForText(name, 30000))
                << name.toStdString() << road.Log().right(8000).toStdString();
        road.Shot(shot);
        const QJsonObject row = road.Command(QStringLiteral("find ") + device);
        ASSERT_TRUE(row.value(QStringLiteral("ok")).toBool());
        ASSERT_TRUE(
            road.Click(row.value(QStringLiteral("x")).toInt(), row.value(QStringLiteral("y")).toInt()));
    }

    // The device goes (the command given) and the game says it lost the
    // sensor; the player closes the warning and starts a new game
    // (Documents, New, Discard): the players and runs go, and without a
    // sensor the warning comes back.
    void LoseSensorAndStartAgain(GameRoad& road, const QString& command)
    {
        ASSERT_TRUE(road.Command(command).value(QStringLiteral("ok")).toBool());
        ASSERT_TRUE(road.WaitForDialog(QStringLiteral("KNSensorWarningDialog"), 30000))
            << QJsonDocument(road.State()).toJson().toStdString() << road.Log().right(8000).toStdString();
        ASSERT_TRUE(road.XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(road.WaitForNoDialog(10000));
        ASSERT_NO_FATAL_FAILURE(DocumentsMenu(road, kNewItem));
        ASSERT_TRUE(road.WaitForDialog(QStringLiteral("KNSaveWarningBox"), 20000));
        const QJsonObject discard = road.Command(QStringLiteral("find Discard"));
        ASSERT_TRUE(discard.value(QStringLiteral("ok")).toBool());
        ASSERT_TRUE(road.Click(discard.value(QStringLiteral("x")).toInt(),
                               discard.value(QStringLiteral("y")).toInt()));
        ASSERT_TRUE(road.WaitFor(
            [](const QJsonObject& s) {
                return s.value(QStringLiteral("player")).toString() == QLatin1String("Unknown");
            },
            20000));
        ASSERT_TRUE(road.WaitForDialog(QStringLiteral("KNSensorWarningDialog"), 30000))
            << road.Log().right(8000).toStdString();
    }

    // Ann records profile 3 with the cart the offset behind its target: a
    // new high score of about the expected, 201 samples.
    void PlayScored(GameRoad& road, const QString& offset, double expected, const QString& shot)
    {
        ASSERT_NO_FATAL_FAILURE(PickProfile(road, QStringLiteral("3")));
        const QVector<QPair<QString, double>> before = AllScores(road);
        ASSERT_NO_FATAL_FAILURE(Record(road, offset, -1)) << road.Log().right(20000).toStdString();
        QVector<QPair<QString, double>> after;
        ASSERT_TRUE(road.WaitFor(
            [&](const QJsonObject&) {
                after = AllScores(road);
                return after.size() > before.size();
            },
            kScoreWaitMs))
            << road.Log().right(12000).toStdString();
        for (const auto& kept : before)
            after.removeOne(kept);
        ASSERT_EQ(after.size(), 1);
        EXPECT_EQ(after[0].first.toStdString(), "Ann");
        EXPECT_NEAR(after[0].second, expected, 0.5) << shot.toStdString();
        const QJsonArray runs = road.Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray();
        ASSERT_FALSE(runs.isEmpty());
        EXPECT_EQ(runs.last().toObject().value(QStringLiteral("times")).toArray().size(), 201)
            << shot.toStdString();
        road.Shot(shot);
    }
};

} // namespace

// No sensor is plugged: the player opens the wireless chooser, which lists
// the sensor behind the bridge; a click connects it, the game takes its
// motion sensor with the wireless icon on the indicator, and Ann's run of
// profile 3, 0.10 m behind the target, is recorded from the sensor's stream
// and scored.
TEST_F(GameRoadTest, AWirelessMotionSensorIsChosenConnectedAndARunOnItScored)
{
    auto road = MakeRoad(QStringLiteral("wirelessrun"));
    const quint16 programPort = FreeWirelessCommandPort();
    ASSERT_NE(programPort, 0);
    road->SetEnvironment(QStringLiteral("KINETRA_EMULATED_WIRELESS"), QLatin1String(kWirelessSensorName));
    road->SetEnvironment(QStringLiteral("KINETRA_BRIDGE_COMMAND_PORT"), QString::number(programPort));
    ASSERT_TRUE(road->Start()) << road->Output().toStdString();
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSensorWarningDialog"), 30000))
        << road->Output().toStdString();
    const QJsonObject choose = road->Command(QStringLiteral("find Choose Wireless Interface"));
    ASSERT_TRUE(choose.value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(
        road->Click(choose.value(QStringLiteral("x")).toInt(), choose.value(QStringLiteral("y")).toInt()));
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSkytetherDialog"), 20000))
        << road->Output().toStdString();
    ASSERT_TRUE(road->WaitForText(QLatin1String(kWirelessSensorName), 30000)) << road->Output().toStdString();
    road->Shot(QStringLiteral("wireless-chooser"));

    const QJsonObject row = road->Command(QStringLiteral("find ") + QLatin1String(kWirelessSensorName));
    ASSERT_TRUE(row.value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->Click(row.value(QStringLiteral("x")).toInt(), row.value(QStringLiteral("y")).toInt()));
    QJsonObject indicator;
    EXPECT_TRUE(road->WaitFor(
        [&](const QJsonObject& s) {
            indicator = Object(s, "indicator");
            return indicator.value(QStringLiteral("showingSensor")).toBool() &&
                   !indicator.value(QStringLiteral("animating")).toBool() &&
                   indicator.value(QStringLiteral("sensorIcon")).toString() ==
                       QLatin1String(kWirelessConnectedIcon) &&
                   Object(s, "record").value(QStringLiteral("enabled")).toBool();
        },
        30000))
        << QJsonDocument(indicator).toJson().toStdString() << road->Output().toStdString();
    road->Shot(QStringLiteral("wireless-connected"));
    ASSERT_EQ(indicator.value(QStringLiteral("sensorIcon")).toString().toStdString(), kWirelessConnectedIcon);
    ASSERT_TRUE(road->WaitForNoDialog(10000));

    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    ASSERT_NO_FATAL_FAILURE(PickProfile(*road, QStringLiteral("3")));
    const QJsonObject profile = Object(road->State(), "profile");
    ASSERT_NO_FATAL_FAILURE(Record(*road, QStringLiteral("0.10"), -1));
    // The table is kept under the column of the first sensor of the
    // sensor's kind (the game's own), whichever sensor of that kind played.
    QVector<QPair<QString, double>> table;
    ASSERT_TRUE(road->WaitFor(
        [&](const QJsonObject&) {
            table = ScoresOfTarget(*road, profile.value(QStringLiteral("target")).toString());
            return !table.isEmpty();
        },
        kScoreWaitMs))
        << ReadWholeFile(road->GetIniPath()) << road->Log().right(12000).toStdString();
    ASSERT_EQ(table.size(), 1);
    EXPECT_EQ(table[0].first.toStdString(), "Ann");
    EXPECT_NEAR(table[0].second, 90.0, 0.5);
    const QJsonArray runs = road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().toObject().value(QStringLiteral("times")).toArray().size(), 201);
    road->Shot(QStringLiteral("wireless-scored"));
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

// Three wireless devices in one program, one after another, as a class
// that swaps devices plays them: each device is switched off (or unplugged)
// once played, the game says it lost the sensor, and the next is played in a
// new game (Documents, New, Discard), since a game keeps the motion sensor it
// took first. The chooser lists the sensor behind the Bluetooth LE dongle
// (found through the serial port with the dongle's ids) and the wireless
// link the computer's Bluetooth knows; the player connects the sensor and
// Ann's run, 0.10 m behind the target, scores 90. Then the sensor is plugged
// in by its cable: 0.20 m behind, 80. Last the player connects the link,
// whose first port holds the cart's sensor: 0.30 m behind, 70.
TEST_F(RadioRoadTest, TheDongleTheCableAndTheLinkEachPlayAScoredRun)
{
    auto road = MakeRoad(QStringLiteral("radios"));
    road->SetEnvironment(QStringLiteral("KINETRA_EMULATED_RADIOS"), QStringLiteral("1"));
    road->SetEnvironment(QStringLiteral("KINETRA_EMULATED_PRODUCT"), QLatin1String(kCableProduct));
    ASSERT_TRUE(road->Start()) << road->Output().toStdString();
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSensorWarningDialog"), 30000))
        << road->Output().toStdString();

    ASSERT_NO_FATAL_FAILURE(ChooseWireless(*road, QLatin1String(kDongleSensorName),
                                           {QLatin1String(kLinkName)}, QStringLiteral("1-chooser")));
    ASSERT_NO_FATAL_FAILURE(WaitForMotionSensor(*road, 30000));
    EXPECT_EQ(Object(road->State(), "indicator").value(QStringLiteral("sensorIcon")).toString().toStdString(),
              kWirelessConnectedIcon);
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    ASSERT_NO_FATAL_FAILURE(
        PlayScored(*road, QStringLiteral("0.10"), 90.0, QStringLiteral("2-dongle-scored")));

    ASSERT_NO_FATAL_FAILURE(LoseSensorAndStartAgain(*road, QStringLiteral("switch-off dongle")));
    ASSERT_TRUE(road->Command(QStringLiteral("plug")).value(QStringLiteral("ok")).toBool());
    ASSERT_NO_FATAL_FAILURE(WaitForMotionSensor(*road, 30000));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    ASSERT_NO_FATAL_FAILURE(
        PlayScored(*road, QStringLiteral("0.20"), 80.0, QStringLiteral("3-cable-scored")));

    ASSERT_NO_FATAL_FAILURE(LoseSensorAndStartAgain(*road, QStringLiteral("unplug")));
    ASSERT_NO_FATAL_FAILURE(ChooseWireless(*road, QLatin1String(kLinkName), {}, QStringLiteral("4-chooser")));
    ASSERT_NO_FATAL_FAILURE(WaitForMotionSensor(*road, 30000));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));
    ASSERT_NO_FATAL_FAILURE(PlayScored(*road, QStringLiteral("0.30"), 70.0, QStringLiteral("5-link-scored")));
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}
