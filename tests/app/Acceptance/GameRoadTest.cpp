// One whole game on the test program under a real X server: the sensor is
// plugged, a player typed in, a profile clicked, a run recorded against the
// emulated cart and scored, the screen photographed at every step.
#include "GameRoad.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QJsonDocument>
#include <QJsonArray>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <QLocale>
#include <QUuid>

#include <cmath>
#include <iostream>
#include <vector>

namespace {

constexpr int kRecordKey = 0;
// The controller waits 30 s at most for a score; a loaded machine may take
// most of it, so the road waits as long.
constexpr int kScoreWaitMs = 30000;
constexpr int kMeasurementKey = 2;
constexpr int kProfileKey = 3;
constexpr int kNewUserKey = 4;
constexpr int kSnapshotKey = 6;
// The documents menu: New, Open, Save, Save As, Quit.
constexpr int kNewItem = 0;
constexpr int kOpenItem = 1;
constexpr int kSaveAsItem = 3;
constexpr int kQuitItem = 4;
// The players' menu: Edit User Name, then the players. The info menu:
// Select Language, About.
constexpr int kEditUserItem = 0;
constexpr int kAboutItem = 1;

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

// The program's running status as it is sent on the session bus, heard by
// dbus-monitor from before the program starts.
class StatusMonitor
{
public:
    StatusMonitor()
    {
        m_monitor.setProcessChannelMode(QProcess::MergedChannels);
        m_monitor.start(QStringLiteral("dbus-monitor"),
                        {QStringLiteral("--session"),
                         QStringLiteral("type='signal',interface='com.norvavozadivovo.Vellum',"
                                        "member='NorvaVellumStatus'")});
        m_started = m_monitor.waitForStarted(10000);
        // The monitor registers its match rule before anything is sent.
        QThread::msleep(500);
    }
    ~StatusMonitor()
    {
        m_monitor.kill();
        m_monitor.waitForFinished(5000);
    }

    bool IsStarted() const { return m_started; }

    // The statuses heard so far, in order.
    QVector<int> Statuses()
    {
        m_monitor.waitForReadyRead(200);
        m_output += m_monitor.readAll();
        QVector<int> statuses;
        bool inSignal = false;
        for (const QByteArray& line : m_output.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.startsWith("signal "))
                inSignal = trimmed.contains("member=NorvaVellumStatus");
            else if (inSignal && trimmed.startsWith("int32 ")) {
                statuses.append(trimmed.mid(6).toInt());
                inSignal = false;
            }
        }
        return statuses;
    }

private:
    QProcess m_monitor;
    QByteArray m_output;
    bool m_started = false;
};

// The text a picture shows, read by tesseract (lines as it finds them).
QString ReadText(const QString& picture)
{
    QProcess ocr;
    ocr.start(QStringLiteral(KINETRA_TESSERACT), {picture, QStringLiteral("-")});
    if (!ocr.waitForFinished(60000) || ocr.exitCode() != 0)
        return QString();
    return QString::fromUtf8(ocr.readAllStandardOutput());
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
        // xdotool maps a letter the keyboard lacks onto a spare key for its
        // press; a program still busy with earlier keys reads them with the
        // later mapping. Such names are typed slowly enough to keep up.
        bool plain = true;
        for (const QChar c : name)
            plain = plain && c.unicode() < 0x80;
        ASSERT_TRUE(road.XDo({QStringLiteral("type"), QStringLiteral("--delay"),
                              plain ? QStringLiteral("50") : QStringLiteral("300"), name}));
        ASSERT_TRUE(road.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
        ASSERT_TRUE(road.WaitForNoDialog(10000));
        ASSERT_TRUE(road.WaitFor([&](const QJsonObject& s) { return s.value(QStringLiteral("user")) == name; },
                                 5000))
            << "the player is " << road.State().value(QStringLiteral("user")).toString().toStdString();
    }

    // Chooses an entry of the documents menu as a user does: a click on its
    // button, the arrow keys, Return.
    void DocumentsMenu(GameRoad& road, int item) { Menu(road, QStringLiteral("documents"), item); }

    // The same with the menu of another tool bar button.
    void Menu(GameRoad& road, const QString& name, int item)
    {
        const QJsonObject button = road.Command(QStringLiteral("button ") + name);
        ASSERT_TRUE(button.value(QStringLiteral("ok")).toBool());
        ASSERT_TRUE(road.Click(button.value(QStringLiteral("x")).toInt(), button.value(QStringLiteral("y")).toInt()));
        ASSERT_TRUE(road.WaitFor(
            [](const QJsonObject& s) { return !s.value(QStringLiteral("popup")).toString().isEmpty(); },
            20000))
            << "the " << name.toStdString() << " menu did not open";
        QThread::msleep(300);
        QStringList keys{QStringLiteral("key")};
        for (int i = 0; i <= item; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("Return");
        ASSERT_TRUE(road.XDo(keys));
    }

    // Types a path into the file dialog that opens and confirms it.
    void TypeFileName(GameRoad& road, const QString& path)
    {
        const auto fileDialog = [](const QJsonObject& s) {
            return s.value(QStringLiteral("modal")).toString() == QLatin1String("QFileDialog");
        };
        ASSERT_TRUE(road.WaitFor(fileDialog, 20000)) << "no file dialog";
        QThread::msleep(1000);
        ASSERT_TRUE(road.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), path}));
        ASSERT_TRUE(road.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
    }

    // The journal's pictures in the program's staging folders.
    static QStringList Snapshots(const GameRoad& road)
    {
        QStringList found;
        QDirIterator it(road.GetHome() + QStringLiteral("/data"), {QStringLiteral("JournalSnapshot*.png")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    // Mid-run: the target in black across the data area and the run in red
    // as far as it has come (a few seconds of the profile's ten), none of it
    // beyond the present.
    static void ExpectTheRunDrawnSoFar(const QImage& shot, const QJsonObject& plot, double offsetMetres)
    {
        ASSERT_FALSE(shot.isNull());
        const QRect data = GameRoad::ToRect(Object(plot, "data")).intersected(shot.rect());
        ASSERT_FALSE(data.isEmpty());
        const double xMin = plot.value(QStringLiteral("xMin")).toDouble();
        const double xMax = plot.value(QStringLiteral("xMax")).toDouble();
        ASSERT_GT(xMax, xMin);
        const auto column = [&](double seconds) {
            return data.left() + int((seconds - xMin) / (xMax - xMin) * data.width());
        };
        int red = 0;
        int redBeyond = 0;
        int black = 0;
        for (int y = data.top(); y <= data.bottom(); ++y) {
            for (int x = data.left(); x <= data.right(); ++x) {
                const QRgb p = shot.pixel(x, y);
                if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) {
                    ++red;
                    redBeyond += x > column(8.0) ? 1 : 0;
                } else if (qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40 && x > column(0.5)) {
                    ++black;
                }
            }
        }
        EXPECT_GT(red, 200) << "the run is not drawn while it is recorded";
        EXPECT_EQ(redBeyond, 0) << "red beyond the present";
        EXPECT_GT(black, 200) << "the target is not drawn";
        if (offsetMetres != 0.0)
            ExpectTheRunOffTheTarget(shot, plot, offsetMetres);
    }

    // Column by column from 0 s to the present (the run's newest column): the
    // red run lies the offset above the black target within 2 px, wherever
    // the offset keeps it inside the data area. Grid lines (black from top
    // to bottom) are passed over.
    static void ExpectTheRunOffTheTarget(const QImage& shot, const QJsonObject& plot, double offsetMetres)
    {
        const QRect data = GameRoad::ToRect(Object(plot, "data")).intersected(shot.rect());
        const double xMin = plot.value(QStringLiteral("xMin")).toDouble();
        const double xMax = plot.value(QStringLiteral("xMax")).toDouble();
        const double yMin = plot.value(QStringLiteral("yMin")).toDouble();
        const double yMax = plot.value(QStringLiteral("yMax")).toDouble();
        ASSERT_GT(yMax, yMin);
        const double shift = offsetMetres / (yMax - yMin) * data.height();
        const int start = data.left() + int((0.0 - xMin) / (xMax - xMin) * data.width()) + 3;
        const auto isRed = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; };
        const auto isBlack = [](QRgb p) { return qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40; };
        int present = start;
        for (int x = start; x <= data.right(); ++x) {
            for (int y = data.top(); y <= data.bottom(); ++y)
                present = isRed(shot.pixel(x, y)) ? x : present;
        }
        int expected = 0;
        int drawn = 0;
        int placed = 0;
        for (int x = start; x <= present - 3; ++x) {
            double blackSum = 0;
            double redSum = 0;
            int blackCount = 0;
            int redCount = 0;
            for (int y = data.top(); y <= data.bottom(); ++y) {
                const QRgb p = shot.pixel(x, y);
                if (isBlack(p)) {
                    blackSum += y;
                    ++blackCount;
                } else if (isRed(p)) {
                    redSum += y;
                    ++redCount;
                }
            }
            if (blackCount == 0 || blackCount > data.height() / 2)
                continue;
            const double redExpected = blackSum / blackCount - shift;
            if (redExpected < data.top() + 4 || redExpected > data.bottom() - 4)
                continue;
            ++expected;
            if (redCount == 0)
                continue;
            ++drawn;
            placed += std::abs(redSum / redCount - redExpected) <= 2.0 ? 1 : 0;
        }
        ASSERT_GT(expected, 40) << "too few columns to judge";
        EXPECT_GE(drawn, expected * 9 / 10) << drawn << " of " << expected << " columns show the run";
        EXPECT_GE(placed, expected * 9 / 10)
            << placed << " of " << expected << " columns show the run " << offsetMetres << " m above the target";
    }

    // Records the current profile with the cart off the target by the offset
    // (metres); with releaseAfterMs not negative, Record is released that
    // long into the recording. Returns once the game is idle again.
    void Record(GameRoad& road, const QString& offset, int releaseAfterMs, bool shots = false)
    {
        ASSERT_TRUE(road.Command(QStringLiteral("offset ") + offset).value(QStringLiteral("ok")).toBool());
        ASSERT_TRUE(road.Command(QStringLiteral("press %1").arg(kRecordKey)).value(QStringLiteral("ok")).toBool());
        // The count-down over the graph, then the recording.
        EXPECT_TRUE(road.WaitFor(
            [](const QJsonObject& s) { return Object(s, "clock").value(QStringLiteral("visible")).toBool(); },
            5000));
        if (shots)
            road.Shot(QStringLiteral("1-countdown"));
        ASSERT_TRUE(road.WaitFor(
            [](const QJsonObject& s) { return s.value(QStringLiteral("experimentState")).toInt() == 2; }, 15000));
        if (releaseAfterMs >= 0) {
            QThread::msleep(ulong(releaseAfterMs));
            ASSERT_TRUE(
                road.Command(QStringLiteral("press %1").arg(kRecordKey)).value(QStringLiteral("ok")).toBool());
        } else if (shots) {
            QThread::msleep(4000);
            const QJsonObject plot = Object(road.State(), "plot");
            const QImage shot = road.Shot(QStringLiteral("2-recording"));
            ASSERT_NO_FATAL_FAILURE(ExpectTheRunDrawnSoFar(shot, plot, QLocale::c().toDouble(offset)));
        }
        // The stop: Record released and enabled again.
        ASSERT_TRUE(road.WaitFor(
            [](const QJsonObject& s) {
                const QJsonObject record = Object(s, "record");
                return s.value(QStringLiteral("experimentState")).toInt() == 0 &&
                       !record.value(QStringLiteral("checked")).toBool() &&
                       record.value(QStringLiteral("enabled")).toBool();
            },
            20000))
            << road.Output().toStdString();
    }

    // The high-score table of the current profile in the settings: names and
    // scores in rank order.
    static QVector<QPair<QString, double>> IniScores(const GameRoad& road, const QJsonObject& profile)
    {
        QSettings ini(road.GetIniPath(), QSettings::IniFormat);
        ini.beginGroup(profile.value(QStringLiteral("measurement")).toString());
        const QString scores = profile.value(QStringLiteral("target")).toString() + QStringLiteral("/Scores/");
        QVector<QPair<QString, double>> table;
        const int size = ini.value(scores + QStringLiteral("size")).toInt();
        for (int i = 1; i <= size; ++i) {
            const QString entry = scores + QString::number(i) + QLatin1Char('/');
            table.append({ini.value(entry + QStringLiteral("Name")).toString(),
                          ini.value(entry + QStringLiteral("Score")).toDouble()});
        }
        return table;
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

    ASSERT_NO_FATAL_FAILURE(Record(*road, QStringLiteral("0.10"), -1, true));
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
        QSettings ini(road->GetIniPath(), QSettings::IniFormat);
        ini.beginGroup(measurement);
        const QString id = ini.value(target + QStringLiteral("/Scores/1/ID")).toString();
        EXPECT_TRUE(id.startsWith(QLatin1Char('{')) && id.endsWith(QLatin1Char('}')) && !QUuid(id).isNull())
            << id.toStdString();
    }

    // The high-score table, opened with a click on its button.
    const QJsonObject button = road->Command(QStringLiteral("button highscores"));
    ASSERT_TRUE(button.value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->Click(button.value(QStringLiteral("x")).toInt(), button.value(QStringLiteral("y")).toInt()));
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
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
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
    ASSERT_NO_FATAL_FAILURE(Record(*road, QStringLiteral("0.10"), -1));
    ASSERT_TRUE(road->WaitFor([&](const QJsonObject&) { return IniScores(*road, profile).size() == 1; }, kScoreWaitMs));
    const QVector<QPair<QString, double>> scores = IniScores(*road, profile);

    // The snapshot opens the journal with it.
    ASSERT_TRUE(road->Command(QStringLiteral("press %1").arg(kSnapshotKey)).value(QStringLiteral("ok")).toBool());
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

    const QString file = road->GetHome() + QStringLiteral("/game");
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kSaveAsItem));
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*road, file));
    ASSERT_TRUE(road->WaitFor([&](const QJsonObject&) { return QFileInfo::exists(file + QStringLiteral(".kn")); },
                              30000));
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kNewItem));
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            return s.value(QStringLiteral("player")).toString() == QLatin1String("Unknown") &&
                   Object(s, "record").value(QStringLiteral("enabled")).toBool();
        },
        20000))
        << "a new game plays on the plugged sensor";
    EXPECT_TRUE(road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray().isEmpty());

    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kOpenItem));
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*road, file + QStringLiteral(".kn")));
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return s.value(QStringLiteral("player")).toString() == QLatin1String("Ann"); },
        20000));
    const QJsonArray runs = road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().toObject().value(QStringLiteral("name")).toString().toStdString(), "Ann - Position 1");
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
        ASSERT_TRUE(road->WaitFor([&](const QJsonObject&) { return !IniScores(*road, profile).isEmpty(); }, kScoreWaitMs));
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

INSTANTIATE_TEST_SUITE_P(Runs, GameRoadRunVariant,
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
    ASSERT_NO_FATAL_FAILURE(Record(*road, QStringLiteral("0.10"), -1));
    ASSERT_TRUE(road->WaitFor([&](const QJsonObject&) { return IniScores(*road, profile).size() == 1; },
                              kScoreWaitMs));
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
    EXPECT_TRUE(names.contains(QStringLiteral("Ann - Position 1")) && names.contains(QStringLiteral("Bob - Position 1")))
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
    ASSERT_TRUE(road->Command(QStringLiteral("press %1").arg(kMeasurementKey)).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            return s.value(QStringLiteral("measurement")).toString() == QLatin1String("Velocity") &&
                   Object(s, "record").value(QStringLiteral("enabled")).toBool();
        },
        20000));
    const QJsonObject profile = Object(road->State(), "profile");
    EXPECT_EQ(profile.value(QStringLiteral("targetName")).toString().toStdString(), "Velocity 1");
    EXPECT_NE(profile.value(QStringLiteral("measurement")), positionProfile.value(QStringLiteral("measurement")));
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
    EXPECT_EQ(runs.first().toObject().value(QStringLiteral("name")).toString().toStdString(), "Ann - Velocity 1");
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
    EXPECT_EQ(road->Command(QStringLiteral("press %1").arg(kRecordKey)).value(QStringLiteral("error")).toString().toStdString(),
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
    ASSERT_TRUE(road->Command(QStringLiteral("press %1").arg(kRecordKey)).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return s.value(QStringLiteral("experimentState")).toInt() == 2; }, 15000));
    QThread::msleep(3000);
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
        [](const QJsonObject& s) { return Object(s, "record").value(QStringLiteral("enabled")).toBool(); }, 10000));
    // The kept samples are drawn again once the sensor is back: red pixels
    // of the run in the data area.
    QThread::msleep(1500);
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
        [](const QJsonObject& s) { return Object(s, "record").value(QStringLiteral("enabled")).toBool(); }, 10000))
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

// Dialogs opened from a tool bar menu take the keyboard like those opened
// by a button: a player renamed by typing, About closed with Escape.
TEST_F(GameRoadTest, DialogsOpenedFromMenusTakeTheKeyboard)
{
    auto road = MakeRoad(QStringLiteral("menukeys"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ann")));

    ASSERT_NO_FATAL_FAILURE(Menu(*road, QStringLiteral("names"), kEditUserItem));
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNNameInput"), 20000));
    QThread::msleep(500);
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
    QThread::msleep(500);
    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(road->WaitForNoDialog(10000)) << "About took no Escape";
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}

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
    QThread::msleep(2000);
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
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            return s.value(QStringLiteral("modal")).toString() == QLatin1String("QMessageBox");
        },
        20000))
        << "no error shown";
    road->Shot(QStringLiteral("error"));
    // The system's reason and the file it concerns.
    const QString said = road->State().value(QStringLiteral("modalText")).toString();
    EXPECT_TRUE(said.contains(QStringLiteral("\u201cgame.kn\u201d")) && said.contains(QStringLiteral("Permission denied")))
        << said.toStdString();
    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return s.value(QStringLiteral("modal")).toString().isEmpty(); }, 10000));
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
    ASSERT_NO_FATAL_FAILURE(Record(*road, QStringLiteral("0.10"), -1));
    ASSERT_TRUE(road->WaitFor([&](const QJsonObject&) { return IniScores(*road, profile).size() == 1; }, kScoreWaitMs));
    const QString file = road->GetHome() + QStringLiteral("/game");
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kSaveAsItem));
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*road, file));
    ASSERT_TRUE(road->WaitFor([&](const QJsonObject& s) {
        return QFileInfo::exists(file + QStringLiteral(".kn")) && !s.value(QStringLiteral("modified")).toBool();
    }, 30000));

    const auto openGame = [&](const QStringList& players) {
        ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kNewItem));
        ASSERT_TRUE(road->WaitFor(
            [](const QJsonObject& s) { return s.value(QStringLiteral("player")).toString() == QLatin1String("Unknown"); },
            20000));
        ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kOpenItem));
        ASSERT_NO_FATAL_FAILURE(TypeFileName(*road, file + QStringLiteral(".kn")));
        ASSERT_TRUE(road->WaitFor(
            [&](const QJsonObject& s) { return s.value(QStringLiteral("player")).toString() == players.last(); }, 20000))
            << road->Output().toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(openGame({QStringLiteral("Ann")}));
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return Object(s, "record").value(QStringLiteral("enabled")).toBool(); }, 20000));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Bob")));
    ASSERT_NO_FATAL_FAILURE(Record(*road, QStringLiteral("0"), -1));
    ASSERT_TRUE(road->WaitFor([&](const QJsonObject&) { return IniScores(*road, profile).size() == 2; }, kScoreWaitMs));
    const QVector<QPair<QString, double>> scores = IniScores(*road, profile);
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kSaveItem));
    // Saved without a file dialog: the progress closes and the game is no longer changed.
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) {
            return !s.value(QStringLiteral("modified")).toBool() && s.value(QStringLiteral("modal")).toString().isEmpty();
        },
        30000))
        << "Save did not save to the opened file: " << road->State().value(QStringLiteral("modal")).toString().toStdString();

    ASSERT_NO_FATAL_FAILURE(openGame({QStringLiteral("Ann"), QStringLiteral("Bob")}));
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
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*first, kSaveAsItem));
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*first, file));
    ASSERT_TRUE(first->WaitFor([&](const QJsonObject& s) {
        return QFileInfo::exists(file + QStringLiteral(".kn")) && !s.value(QStringLiteral("modified")).toBool();
    }, 30000));
    QFile saved(file + QStringLiteral(".kn"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    saved.close();

    auto second = MakeRoad(QStringLiteral("copy2"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*second));
    const auto expectRefused = [&](const char* shot, const QString& words) {
        ASSERT_TRUE(second->WaitFor(
            [](const QJsonObject& s) { return s.value(QStringLiteral("modal")).toString() == QLatin1String("QMessageBox"); },
            20000))
            << "no error shown";
        const QString said = second->State().value(QStringLiteral("modalText")).toString();
        second->Shot(QString::fromLatin1(shot));
        EXPECT_TRUE(said.contains(QStringLiteral("\u201cgame.kn\u201d")) && said.contains(words) &&
                    said.contains(QStringLiteral("another copy of Kinetra")))
            << said.toStdString();
        ASSERT_TRUE(second->XDo({QStringLiteral("key"), QStringLiteral("Return")}));
        ASSERT_TRUE(second->WaitFor(
            [](const QJsonObject& s) { return s.value(QStringLiteral("modal")).toString().isEmpty(); }, 10000));
    };
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*second, kOpenItem));
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*second, file + QStringLiteral(".kn")));
    ASSERT_NO_FATAL_FAILURE(expectRefused("open-refused", QStringLiteral("could not be opened")));
    EXPECT_EQ(second->State().value(QStringLiteral("user")).toString().toStdString(), "Unknown");

    ASSERT_NO_FATAL_FAILURE(AddPlayer(*second, QStringLiteral("Bob")));
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*second, kSaveAsItem));
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*second, file));
    // The file dialog may first ask whether to replace the file.
    ASSERT_TRUE(second->WaitFor(
        [](const QJsonObject& s) { return s.value(QStringLiteral("modal")).toString() == QLatin1String("QMessageBox"); },
        20000));
    if (!second->State().value(QStringLiteral("modalText")).toString().contains(QStringLiteral("another copy"))) {
        ASSERT_TRUE(second->XDo({QStringLiteral("key"), QStringLiteral("alt+y")}));
        QThread::msleep(500);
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
    ASSERT_NO_FATAL_FAILURE(Record(*road, QStringLiteral("0.10"), -1));
    ASSERT_TRUE(road->WaitFor([&](const QJsonObject&) { return IniScores(*road, profile).size() == 1; }, kScoreWaitMs));
    road->Shot(QStringLiteral("1-german"));
    // Velocity has no run of the player: the meters name no run.
    ASSERT_TRUE(road->Command(QStringLiteral("press %1").arg(kMeasurementKey)).value(QStringLiteral("ok")).toBool());
    QThread::msleep(1500);
    road->Shot(QStringLiteral("1-velocity"));
    ASSERT_TRUE(road->Command(QStringLiteral("press %1").arg(kMeasurementKey)).value(QStringLiteral("ok")).toBool());
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, cyrillic));
    ASSERT_NO_FATAL_FAILURE(Record(*road, QStringLiteral("0.05"), -1));
    ASSERT_TRUE(road->WaitFor([&](const QJsonObject&) { return IniScores(*road, profile).size() == 2; }, kScoreWaitMs));
    road->Shot(QStringLiteral("2-cyrillic"));
    // The journal's picture names the player in full.
    ASSERT_TRUE(road->Command(QStringLiteral("press %1").arg(kSnapshotKey)).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSnapshotDialog"), 20000));
    QThread::msleep(1000);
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
        QThread::msleep(1000);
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
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kSaveAsItem));
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*road, file));
    ASSERT_TRUE(road->WaitFor([&](const QJsonObject& s) {
        return QFileInfo::exists(file + QStringLiteral(".kn")) && !s.value(QStringLiteral("modified")).toBool();
    }, 30000));
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kNewItem));
    ASSERT_TRUE(road->WaitFor(
        [](const QJsonObject& s) { return s.value(QStringLiteral("player")).toString() == QLatin1String("Unknown"); },
        20000));
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kOpenItem));
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*road, file + QStringLiteral(".kn")));
    ASSERT_TRUE(road->WaitFor([&](const QJsonObject& s) { return s.value(QStringLiteral("player")).toString() == cyrillic; },
                              20000))
        << road->Output().toStdString();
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
            QThread::msleep(200);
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
    ASSERT_TRUE(road->WaitFor([&](const QJsonObject&) { return IniScores(*road, profile).size() == 1; }, kScoreWaitMs));
    road->Shot(QStringLiteral("2-scored"));
    const QString tableTip = road->Command(QStringLiteral("button highscores")).value(QStringLiteral("toolTip")).toString();
    ASSERT_FALSE(tableTip.isEmpty());
    {
        ASSERT_TRUE(focusOn(tableTip));
        ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("space")}));
        ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNHighScores"), 20000)) << "Space opened no table";
        QThread::msleep(800);
        road->Shot(QStringLiteral("3-table"));
        ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(road->WaitForNoDialog(10000));
    }
    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
}
