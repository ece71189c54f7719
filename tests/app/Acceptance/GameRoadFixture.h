#pragma once

// What every real-window game test shares: the program started with the
// emulated sensor plugged, its keys and menus, the players and profiles
// picked by clicks, and the photographs of each step.
#include "GameRoad.h"
#include "ScreenText.h"
#include "support/TestTimeScale.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QTemporaryFile>
#include <QThread>
#include <QUuid>

#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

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
// Select Language, Firmware Update, About.
constexpr int kEditUserItem = 0;
constexpr int kAboutItem = 2;

inline QString Artefacts()
{
    return QStringLiteral(KINETRA_ROAD_ARTEFACTS);
}

inline std::unique_ptr<GameRoad> MakeRoad(const QString& prefix)
{
    return std::make_unique<GameRoad>(QStringLiteral(KINETRA_EMULATED_PATH),
                                      QStringLiteral(KINETRA_PRODUCT_RESOURCES_DIR), Artefacts(), prefix);
}

// The program's settings as they stand on disk. QSettings keeps what it has
// read of a file for the whole process, and the road once saw it answer
// from an older reading of the program's settings for a whole minute after
// the program had written its score; a copy under a new name is read afresh.
inline std::unique_ptr<QSettings> ReadSettings(const QString& path)
{
    QFile file(path);
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/KinetraSettingsXXXXXX.ini"));
    if (copy.open() && file.open(QIODevice::ReadOnly)) {
        copy.write(file.readAll());
        copy.flush();
    }
    return std::make_unique<QSettings>(copy.fileName(), QSettings::IniFormat);
}

inline QJsonObject Object(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toObject();
}

// What the game's message box says once it shows; empty when none showed
// within timeoutMs.
inline QString WaitForMessageBox(GameRoad& road, int timeoutMs)
{
    QString message;
    road.WaitFor(
        [&](const QJsonObject&) {
            message = road.Dialog(QStringLiteral("KNWarningBox")).value(QStringLiteral("message")).toString();
            return !message.isEmpty();
        },
        timeoutMs);
    return message;
}

// Answers the game's message box with Return; true once it has gone.
inline bool DismissMessageBox(GameRoad& road)
{
    return road.XDo({QStringLiteral("key"), QStringLiteral("Return")}) && road.WaitForNoDialog(10000);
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
        m_started = m_monitor.waitForStarted(ScaledMs(10000));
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

class GameRoadTest : public ::testing::Test
{
protected:
    // Starts the program and plugs the sensor: the indicator shows it and
    // the warning that no sensor was found closes by itself.
    void StartAndPlug(GameRoad& road)
    {
        ASSERT_TRUE(road.Start()) << road.Output().toStdString();
        ASSERT_TRUE(road.Command(QStringLiteral("plug")).value(QStringLiteral("ok")).toBool());
        ASSERT_NO_FATAL_FAILURE(WaitForMotionSensor(road, 20000));
    }

    // Until the game has taken a motion sensor, shows it and lets Record go,
    // with no dialog left open. Until the game has taken the sensor it shows
    // the document's first profile set; once it has, the profile read after
    // this is the one the runs are scored under.
    void WaitForMotionSensor(GameRoad& road, int timeoutMs)
    {
        ASSERT_TRUE(road.WaitFor(
            [](const QJsonObject& s) {
                const QJsonObject indicator = Object(s, "indicator");
                return indicator.value(QStringLiteral("showingSensor")).toBool() &&
                       !indicator.value(QStringLiteral("animating")).toBool() &&
                       Object(s, "record").value(QStringLiteral("enabled")).toBool() &&
                       Object(s, "motionSensor").value(QStringLiteral("taken")).toBool();
            },
            timeoutMs))
            << QJsonDocument(road.State()).toJson().toStdString() << road.Output().toStdString();
        ASSERT_TRUE(road.WaitForNoDialog(10000));
    }

    void AddPlayer(GameRoad& road, const QString& name)
    {
        ASSERT_TRUE(
            road.Command(QStringLiteral("press %1").arg(kNewUserKey)).value(QStringLiteral("ok")).toBool());
        ASSERT_TRUE(road.WaitForDialog(QStringLiteral("KNNameInput"), 20000));
        ASSERT_TRUE(road.WaitFor(
            [&](const QJsonObject&) {
                return road.Dialog(QStringLiteral("KNNameInput")).value(QStringLiteral("active")).toBool();
            },
            10000))
            << "the name dialog never took the keyboard";
        bool plain = true;
        for (const QChar c : name)
            plain = plain && c.unicode() < 0x80;
        if (plain) {
            ASSERT_TRUE(
                road.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), name}));
        } else {
            // xdotool types a letter the keyboard lacks by mapping it onto a
            // spare key for its press; a program still busy with earlier keys
            // reads them with a later mapping, whatever the delay. Such a name
            // is pasted, as a user with another keyboard would bring it.
            ASSERT_TRUE(
                road.Command(QStringLiteral("clipboard ") + name).value(QStringLiteral("ok")).toBool());
            ASSERT_TRUE(road.XDo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
            ASSERT_TRUE(road.XDo({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
        }
        // Every key is taken before Return confirms the name.
        EXPECT_TRUE(road.WaitFor(
            [&](const QJsonObject&) {
                return road.Dialog(QStringLiteral("KNNameInput")).value(QStringLiteral("focus")).toString() ==
                       name;
            },
            10000))
            << "the name field shows "
            << road.Dialog(QStringLiteral("KNNameInput"))
                   .value(QStringLiteral("focus"))
                   .toString()
                   .toStdString();
        ASSERT_TRUE(road.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
        ASSERT_TRUE(road.WaitForNoDialog(10000));
        ASSERT_TRUE(
            road.WaitFor([&](const QJsonObject& s) { return s.value(QStringLiteral("user")) == name; }, 5000))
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
        ASSERT_TRUE(
            road.Click(button.value(QStringLiteral("x")).toInt(), button.value(QStringLiteral("y")).toInt()));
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

    // Types the text in place of what the dialog's name field holds, once
    // the field has the keyboard.
    static void TypeIntoNameField(GameRoad& road, const QString& text)
    {
        ASSERT_TRUE(road.WaitFor(
            [](const QJsonObject& s) {
                return Object(s, "focus").value(QStringLiteral("class")).toString() ==
                       QLatin1String("QLineEdit");
            },
            20000))
            << "the name field never took the keyboard";
        ASSERT_TRUE(road.XDo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        ASSERT_TRUE(
            road.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}));
    }

    // Types a path into the file dialog that opens and confirms it.
    void TypeFileName(GameRoad& road, const QString& path)
    {
        const auto fileDialog = [](const QJsonObject& s) {
            return s.value(QStringLiteral("modal")).toString() == QLatin1String("QFileDialog");
        };
        ASSERT_TRUE(road.WaitFor(fileDialog, 20000)) << "no file dialog";
        ASSERT_NO_FATAL_FAILURE(TypeIntoNameField(road, path));
        EXPECT_TRUE(road.WaitFor(
            [&](const QJsonObject& s) {
                return Object(s, "focus").value(QStringLiteral("text")).toString() == path;
            },
            20000))
            << "the file name field shows "
            << Object(road.State(), "focus").value(QStringLiteral("text")).toString().toStdString();
        ASSERT_TRUE(road.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
    }

    // Saves the game as the path (without ".kn") through the documents menu
    // and waits until the file is written and the game no longer modified.
    void SaveAs(GameRoad& road, const QString& path)
    {
        ASSERT_NO_FATAL_FAILURE(DocumentsMenu(road, kSaveAsItem));
        ASSERT_NO_FATAL_FAILURE(TypeFileName(road, path));
        ASSERT_TRUE(road.WaitFor(
            [&](const QJsonObject& s) {
                return QFileInfo::exists(path + QStringLiteral(".kn")) &&
                       !s.value(QStringLiteral("modified")).toBool();
            },
            30000));
    }

    // Empties the game (New), opens the saved path (without ".kn") and waits
    // until the player named is current again.
    void OpenAfterNew(GameRoad& road, const QString& path, const QString& player)
    {
        ASSERT_NO_FATAL_FAILURE(DocumentsMenu(road, kNewItem));
        ASSERT_TRUE(road.WaitFor(
            [](const QJsonObject& s) {
                return s.value(QStringLiteral("player")).toString() == QLatin1String("Unknown");
            },
            20000));
        ASSERT_NO_FATAL_FAILURE(DocumentsMenu(road, kOpenItem));
        ASSERT_NO_FATAL_FAILURE(TypeFileName(road, path + QStringLiteral(".kn")));
        ASSERT_TRUE(road.WaitFor(
            [&](const QJsonObject& s) { return s.value(QStringLiteral("player")).toString() == player; },
            20000))
            << road.Output().toStdString();
    }

    // The journal's pictures in the program's staging folders.
    // Until the journal's snapshot pictures are written.
    static bool WaitForSnapshots(GameRoad& road, int count)
    {
        return road.WaitFor(
            [&](const QJsonObject&) {
                const QStringList found = Snapshots(road);
                return found.size() >= count && QFileInfo(found.last()).size() > 0;
            },
            20000);
    }

    // "Print Snapshot" in the open journal, the system's print dialog set to
    // the PDF file by typing its name; returns once the file is written and
    // the dialog gone.
    static void PrintSnapshotToPdf(GameRoad& road, const QString& pdf)
    {
        const QJsonObject print = road.Command(QStringLiteral("find Print Snapshot"));
        ASSERT_TRUE(print.value(QStringLiteral("ok")).toBool()) << "no print button in the journal";
        ASSERT_TRUE(
            road.Click(print.value(QStringLiteral("x")).toInt(), print.value(QStringLiteral("y")).toInt()));
        ASSERT_TRUE(road.WaitFor(
            [](const QJsonObject& s) {
                return s.value(QStringLiteral("modal")).toString() == QLatin1String("QPrintDialog");
            },
            20000))
            << "no print dialog";
        ASSERT_TRUE(road.WaitFor(
            [&](const QJsonObject&) {
                const QJsonObject field = road.Command(QStringLiteral("widget filename"));
                return field.value(QStringLiteral("ok")).toBool() &&
                       field.value(QStringLiteral("enabled")).toBool();
            },
            20000))
            << "the dialog offers no file to print to";
        road.Shot(QStringLiteral("print-dialog"));
        // With no printer set up the dialog offers the PDF file; its name is typed.
        const QJsonObject printers = road.Command(QStringLiteral("widget printers"));
        ASSERT_TRUE(printers.value(QStringLiteral("ok")).toBool());
        EXPECT_TRUE(printers.value(QStringLiteral("text")).toString().contains(QLatin1String("PDF")))
            << printers.value(QStringLiteral("text")).toString().toStdString();
        const QJsonObject fileName = road.Command(QStringLiteral("widget filename"));
        ASSERT_TRUE(fileName.value(QStringLiteral("ok")).toBool() &&
                    fileName.value(QStringLiteral("enabled")).toBool())
            << "the dialog offers no file to print to";
        ASSERT_TRUE(road.Click(fileName.value(QStringLiteral("x")).toInt(),
                               fileName.value(QStringLiteral("y")).toInt()));
        // The name is confirmed once the field shows all of it.
        ASSERT_NO_FATAL_FAILURE(TypeIntoNameField(road, pdf));
        EXPECT_TRUE(road.WaitFor(
            [&](const QJsonObject&) {
                return road.Command(QStringLiteral("widget filename"))
                           .value(QStringLiteral("text"))
                           .toString() == pdf;
            },
            20000))
            << "the field shows "
            << road.Command(QStringLiteral("widget filename"))
                   .value(QStringLiteral("text"))
                   .toString()
                   .toStdString();
        ASSERT_TRUE(road.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
        ASSERT_TRUE(road.WaitFor(
            [&](const QJsonObject& s) {
                return QFileInfo(pdf).size() > 0 &&
                       s.value(QStringLiteral("modal")).toString() != QLatin1String("QPrintDialog");
            },
            30000))
            << "nothing printed to " << pdf.toStdString();
    }

    // The page of a PDF file as a PNG picture at the resolution, kept in the
    // artefact folder under the name; its path, empty when it could not be
    // made.
    static QString RenderPage(const QString& pdf, int dpi, const QString& name)
    {
        const QString page = Artefacts() + QLatin1Char('/') + name;
        QFile::remove(page + QStringLiteral(".png"));
        QProcess render;
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                      QStringLiteral("-singlefile"), pdf, page});
        if (!render.waitForFinished(ScaledMs(60000)) || render.exitCode() != 0)
            return QString();
        return page + QStringLiteral(".png");
    }

    // Until the newest run holds that many samples.
    static bool WaitForSamples(GameRoad& road, int count)
    {
        return road.WaitFor(
            [&](const QJsonObject&) {
                const QJsonArray runs =
                    road.Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray();
                return !runs.isEmpty() &&
                       runs.last().toObject().value(QStringLiteral("times")).toArray().size() >= count;
            },
            20000);
    }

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
        EXPECT_GE(placed, expected * 9 / 10) << placed << " of " << expected << " columns show the run "
                                             << offsetMetres << " m above the target";
    }

    // Records the current profile with the cart off the target by the offset
    // (metres); with releaseAfterMs not negative, Record is released that
    // long into the recording. Returns once the game is idle again.
    void Record(GameRoad& road, const QString& offset, int releaseAfterMs, bool shots = false)
    {
        ASSERT_TRUE(road.Command(QStringLiteral("offset ") + offset).value(QStringLiteral("ok")).toBool());
        ASSERT_TRUE(
            road.Command(QStringLiteral("press %1").arg(kRecordKey)).value(QStringLiteral("ok")).toBool());
        // The count-down over the graph, then the recording.
        EXPECT_TRUE(road.WaitFor(
            [](const QJsonObject& s) { return Object(s, "clock").value(QStringLiteral("visible")).toBool(); },
            5000));
        if (shots)
            road.Shot(QStringLiteral("1-countdown"));
        ASSERT_TRUE(road.WaitFor(
            [](const QJsonObject& s) { return s.value(QStringLiteral("experimentState")).toInt() == 2; },
            15000));
        if (releaseAfterMs >= 0) {
            QThread::msleep(ulong(releaseAfterMs));
            ASSERT_TRUE(road.Command(QStringLiteral("press %1").arg(kRecordKey))
                            .value(QStringLiteral("ok"))
                            .toBool());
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

    // Records the current profile (as Record, to its end) and waits until the
    // profile's table in the scores file holds the given number of scores.
    void RecordScored(GameRoad& road, const QString& offset, const QJsonObject& profile, int scores)
    {
        ASSERT_NO_FATAL_FAILURE(Record(road, offset, -1));
        ASSERT_TRUE(road.WaitFor(
            [&](const QJsonObject&) { return IniScores(road, profile).size() == scores; }, kScoreWaitMs))
            << NoScoreReport(road, profile);
    }

    // What the program said and what its settings hold, for a score that did
    // not reach its table.
    static std::string NoScoreReport(GameRoad& road, const QJsonObject& profile)
    {
        QFile ini(road.GetIniPath());
        const QByteArray settings = ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray("(none)");
        const qint64 writtenAgoMs = QFileInfo(ini).lastModified().msecsTo(QDateTime::currentDateTime());
        const QString answers = road.AnswerReport();
        const auto ids = [](const QJsonObject& p) {
            return p.value(QStringLiteral("measurement")).toString() + QLatin1Char('/') +
                   p.value(QStringLiteral("target")).toString();
        };
        return (QStringLiteral("the table looked in: ") + ids(profile) +
                QStringLiteral("; the game's profile now: ") + ids(Object(road.State(), "profile")) +
                QStringLiteral("\nthe settings were written %1 ms ago; ").arg(writtenAgoMs) + answers +
                QStringLiteral("\nthe program's log:\n") + road.Log().right(20000) +
                QStringLiteral("\nits settings:\n") + QString::fromUtf8(settings) +
                QStringLiteral("\nits output:\n") + road.Output())
            .toStdString();
    }

    // The high-score table of the current profile in the settings: names and
    // scores in rank order.
    static QVector<QPair<QString, double>> IniScores(const GameRoad& road, const QJsonObject& profile)
    {
        const std::unique_ptr<QSettings> settings = ReadSettings(road.GetIniPath());
        QSettings& ini = *settings;
        ini.beginGroup(profile.value(QStringLiteral("measurement")).toString());
        const QString scores =
            profile.value(QStringLiteral("target")).toString() + QStringLiteral("/Scores/");
        QVector<QPair<QString, double>> table;
        const int size = ini.value(scores + QStringLiteral("size")).toInt();
        for (int i = 1; i <= size; ++i) {
            const QString entry = scores + QString::number(i) + QLatin1Char('/');
            table.append({ini.value(entry + QStringLiteral("Name")).toString(),
                          ini.value(entry + QStringLiteral("Score")).toDouble()});
        }
        return table;
    }

    // kind: "P" for a position profile, "V" for a velocity profile (the
    // measurement chosen already).
    void PickProfile(GameRoad& road, const QString& number, const QString& kind = QStringLiteral("P"))
    {
        // A click that comes while the dialog still settles under load may
        // land on its backdrop, which closes it: the user opens it again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_TRUE(road.Command(QStringLiteral("press %1").arg(kProfileKey))
                            .value(QStringLiteral("ok"))
                            .toBool());
            ASSERT_TRUE(road.WaitForDialog(QStringLiteral("KNProfilePicker"), 20000));
            const QJsonObject button = road.Command(QStringLiteral("find ") + number);
            ASSERT_TRUE(button.value(QStringLiteral("ok")).toBool()) << "no button " << number.toStdString();
            road.Shot(QStringLiteral("profiles"));
            ASSERT_TRUE(road.Click(button.value(QStringLiteral("x")).toInt(),
                                   button.value(QStringLiteral("y")).toInt()));
            if (!road.WaitForNoDialog(10000)) {
                road.XDo({QStringLiteral("key"), QStringLiteral("Escape")});
                ASSERT_TRUE(road.WaitForNoDialog(10000));
                continue;
            }
            const QString icon = Object(road.State(), "profile").value(QStringLiteral("icon")).toString();
            if (QFileInfo(icon).completeBaseName() == kind + number)
                return;
        }
        FAIL() << "profile " << number.toStdString() << " was not chosen";
    }
};
