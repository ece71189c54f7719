// The game on a wireless motion sensor reached through the Bluetooth LE
// bridge: the test program plays the bridge itself, with a sensor emulator
// speaking for the device and streaming the scripted cart.
#include "GameRoadFixture.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QSettings>
#include <QTcpServer>

namespace {

const char kWirelessSensorName[] = "Motion 123-456";
const char kWirelessConnectedIcon[] = ":/Resources/Images/WirelessBLEConnected.ico";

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
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSensorWarningDialog"), 30000)) << road->Output().toStdString();
    const QJsonObject choose = road->Command(QStringLiteral("find Choose Wireless Interface"));
    ASSERT_TRUE(choose.value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->Click(choose.value(QStringLiteral("x")).toInt(), choose.value(QStringLiteral("y")).toInt()));
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSkytetherDialog"), 20000)) << road->Output().toStdString();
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
