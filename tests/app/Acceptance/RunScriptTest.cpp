// The program as a user starts it: scripts/run.sh over a program already
// built, on a fresh home with no sensor, in the language its settings name.
// The window's picture must show the axis titles the program's own string
// tables give in that language, read by OCR; SIGTERM then ends it cleanly.
#include "ScreenText.h"

#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <optional>

namespace {

// Where the axis titles stand in a picture of the game's window.
struct TitleRegions
{
    QRect timeTitle;     // under the time axis, read left to right
    QRect quantityTitle; // left of the value axis, running upwards
};

int Luminance(QRgb pixel)
{
    return qGray(pixel);
}

// Finds the axis titles by the graph's layout: the graph's background lies
// between the tool bar and the meters; the lowest line of text above the
// meters is the time axis's title, the leftmost column of text is the value
// axis's. Ink is anything well darker than the background (under the dimming
// of a dialog as well). Nothing when the window is not drawn yet.
std::optional<TitleRegions> FindTitles(const QImage& window)
{
    const int width = window.width();
    const int height = window.height();
    if (width < 200 || height < 200)
        return std::nullopt;
    // The leftmost few pixels of the graph hold no text: a column there
    // runs from the tool bar through the background to the meters.
    const int probe = width / 50;
    const int background = Luminance(window.pixel(probe, height / 4));
    const auto near = [&](int x, int y) { return std::abs(Luminance(window.pixel(x, y)) - background) < 12; };
    int top = height / 4;
    while (top > 0 && near(probe, top - 1))
        --top;
    int bottom = height / 4;
    while (bottom + 1 < height && near(probe, bottom + 1))
        ++bottom;
    if (bottom - top < height / 3)
        return std::nullopt;
    const auto ink = [&](int x, int y) { return Luminance(window.pixel(x, y)) < background - 60; };

    // The time title: the lowest band of rows with ink.
    int titleBottom = bottom;
    while (titleBottom > top) {
        bool inked = false;
        for (int x = 0; x < width && !inked; ++x)
            inked = ink(x, titleBottom);
        if (inked)
            break;
        --titleBottom;
    }
    int titleTop = titleBottom;
    int left = width;
    int right = -1;
    for (;; --titleTop) {
        bool inked = false;
        for (int x = 0; x < width; ++x) {
            if (ink(x, titleTop)) {
                inked = true;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (!inked || titleTop <= top)
            break;
    }
    if (right < left || titleBottom - titleTop < 6)
        return std::nullopt;
    TitleRegions regions;
    regions.timeTitle = QRect(QPoint(left, titleTop + 1), QPoint(right, titleBottom)).adjusted(-6, -4, 6, 4);

    // The value title: the leftmost band of columns with ink above the time
    // title's band and its gap.
    const int rowsEnd = titleTop;
    int columnLeft = 0;
    const auto columnInked = [&](int x, int* first, int* last) {
        bool inked = false;
        for (int y = top; y < rowsEnd; ++y) {
            if (ink(x, y)) {
                inked = true;
                *first = std::min(*first, y);
                *last = std::max(*last, y);
            }
        }
        return inked;
    };
    int first = height;
    int last = -1;
    while (columnLeft < width / 4 && !columnInked(columnLeft, &first, &last))
        ++columnLeft;
    int columnRight = columnLeft;
    while (columnRight + 1 < width / 4 && columnInked(columnRight + 1, &first, &last))
        ++columnRight;
    if (columnLeft >= width / 4 || last < first || columnRight - columnLeft < 6)
        return std::nullopt;
    regions.quantityTitle =
        QRect(QPoint(columnLeft, first), QPoint(columnRight, last)).adjusted(-4, -6, 4, 6);
    regions.timeTitle &= window.rect();
    regions.quantityTitle &= window.rect();
    return regions;
}

// The program's log in the home it was given, for the failure messages.
QString ReadLog(const QDir& home)
{
    QFile log(home.filePath(QStringLiteral("data/Norva Vozadivovo/Kinetra.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(4000)) : QString();
}

// What a program prints, for the failure messages.
QString Output(QProcess& process)
{
    return QString::fromLocal8Bit(process.readAll());
}

class RunScriptTest : public ::testing::TestWithParam<const char*>
{
protected:
    // The axis titles as the program's own tables give them in the language:
    // the graph names its columns by their kind, in the datasheet strings of
    // the resource folder the build laid out. The game's own table must say
    // "time" with the same word, or the window mixes two languages.
    static void ExpectedTitles(const QString& language, QString* quantity, QString* time)
    {
        ZHWResourceInfo datasheetStrings;
        datasheetStrings.SetDatasheetFolder(QStringLiteral(KINETRA_BUILT_RESOURCES_DIR "/Sensors"));
        datasheetStrings.SetLanguageAbbreviation(language);
        datasheetStrings.LoadDatasheetStrings();
        const QString timeWord = datasheetStrings.GetGenericMeasurementString(QStringLiteral("Time"));
        *quantity = QStringLiteral("%1 (%2)").arg(
            datasheetStrings.GetGenericMeasurementString(QStringLiteral("Position")),
            datasheetStrings.GetUnitString(QStringLiteral("m")));
        *time = QStringLiteral("%1 (%2)").arg(timeWord, datasheetStrings.GetUnitString(QStringLiteral("s")));
        SetResourcePath(QDir(QStringLiteral(":/Resources")));
        ZResourceManager& strings = ZResourceManager::GetInstance();
        ASSERT_TRUE(strings.LoadStrings(QStringLiteral("Kinetra"), language));
        EXPECT_EQ(strings.GetString(10007), timeWord) << "the game and the graph name the time differently";
    }

    // The window of the program with that process id whose title names the
    // game; empty until it shows.
    static QString FindWindow(qint64 pid)
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                      QString::number(pid), QStringLiteral("--name"), QStringLiteral(" - Kinetra$")});
        if (!search.waitForFinished(ScaledMs(20000)))
            return QString();
        return QString::fromLatin1(search.readAllStandardOutput())
            .split(QLatin1Char('\n'))
            .value(0)
            .trimmed();
    }

    // The window as it shows on the screen: the screen's picture cut to the
    // window. (A picture of the window alone leaves out what its translucent
    // children draw, such as the dimming behind a dialog, and comes out black.)
    static QImage Photograph(const QString& window, const QString& path)
    {
        QProcess geometry;
        geometry.start(QStringLiteral("xdotool"),
                       {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
        if (!geometry.waitForFinished(ScaledMs(20000)) || geometry.exitCode() != 0)
            return QImage();
        QHash<QString, int> values;
        for (const QString& line :
             QString::fromLatin1(geometry.readAllStandardOutput()).split(QLatin1Char('\n')))
            values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
        const QRect placed(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                           values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
        QProcess import;
        import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
        if (placed.isEmpty() || !import.waitForFinished(ScaledMs(20000)) || import.exitCode() != 0)
            return QImage();
        const QImage screen(path);
        if (screen.isNull() || !screen.rect().contains(placed))
            return QImage();
        const QImage shown = screen.copy(placed);
        shown.save(path);
        return shown;
    }
};

TEST_P(RunScriptTest, ShowsTheAxisTitlesInTheChosenLanguageWithNoSensor)
{
    const QString language = QString::fromLatin1(GetParam());
    QString quantity;
    QString time;
    ASSERT_NO_FATAL_FAILURE(ExpectedTitles(language, &quantity, &time));
    // The tables give real words: a placeholder would be matched by nothing.
    ASSERT_FALSE(quantity.contains(QLatin1Char('?')) || time.contains(QLatin1Char('?')))
        << quantity.toStdString() << " / " << time.toStdString();

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir folder(home.path());
    for (const char* sub : {"config", "data", "cache", "system-config"})
        ASSERT_TRUE(folder.mkpath(QString::fromLatin1(sub)));
    {
        // The language as the program's language picker stores it.
        QSettings settings(folder.filePath(QStringLiteral("config/Norva Vozadivovo/Kinetra.ini")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("Language"), language);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Nothing of the user's and nothing but the build's own resources.
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), folder.filePath(QStringLiteral("system-config")));
    environment.remove(QStringLiteral("KINETRA_COMMON_RESOURCE_PATH"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("LANG"));
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    environment.insert(QStringLiteral("KINETRA_PROGRAM_DIR"), QStringLiteral(KINETRA_PROGRAM_DIR));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(home.path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral("bash"), {QStringLiteral(KINETRA_RUN_SCRIPT)});
    ASSERT_TRUE(program.waitForStarted(ScaledMs(10000)));
    // run.sh hands its process over to the program.
    const qint64 pid = program.processId();

    QString window;
    EXPECT_TRUE(WaitUntil(
        [&] {
            window = program.state() == QProcess::Running ? FindWindow(pid) : QString();
            return !window.isEmpty() || program.state() != QProcess::Running;
        },
        180000));
    ASSERT_FALSE(window.isEmpty()) << "no window; the program "
                                   << (program.state() == QProcess::Running
                                           ? std::string("runs")
                                           : "ended with " + std::to_string(program.exitCode()))
                                   << " and said:\n"
                                   << Output(program).toStdString() << "\nIts log:\n"
                                   << ReadLog(folder).toStdString();

    // Read until both titles read as expected: the window may still be
    // laying itself out, and the no-sensor warning dims it a moment later.
    const QString artefacts = QStringLiteral(KINETRA_RUN_ARTEFACTS);
    QDir().mkpath(artefacts);
    const QString prefix = artefacts + QStringLiteral("/run-") + language;
    QString readQuantity;
    QString readTime;
    const auto compact = [](QString text) { return text.remove(QLatin1Char(' ')); };
    const bool read = WaitUntil(
        [&] {
            const QImage picture = Photograph(window, prefix + QStringLiteral(".png"));
            const std::optional<TitleRegions> regions = picture.isNull() ? std::nullopt : FindTitles(picture);
            if (!regions)
                return false;
            readTime = ReadLine(picture, regions->timeTitle, 0, prefix + QStringLiteral("-time.png"));
            readQuantity =
                ReadLine(picture, regions->quantityTitle, 1, prefix + QStringLiteral("-quantity.png"));
            return compact(readTime) == compact(time) && compact(readQuantity) == compact(quantity);
        },
        120000);
    EXPECT_TRUE(read) << "expected \"" << quantity.toStdString() << "\" and \"" << time.toStdString()
                      << "\", read \"" << readQuantity.toStdString() << "\" and \"" << readTime.toStdString()
                      << "\" (pictures " << prefix.toStdString() << "*.png)";

    // SIGTERM ends the program through its shutdown.
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    const bool ended = program.waitForFinished(ScaledMs(60000));
    if (!ended) {
        program.kill();
        program.waitForFinished(ScaledMs(10000));
    }
    const QString said = Output(program);
    EXPECT_TRUE(ended) << "SIGTERM did not end the program";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
    EXPECT_FALSE(said.contains(QLatin1String("datasheets.xml file not found"))) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, RunScriptTest, ::testing::Values("enu", "dex", "frf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
