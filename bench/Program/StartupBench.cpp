// Start-up to the first shown window, cold, on the X server named by
// DISPLAY (run it under xvfb-run): the program beside an empty QMainWindow
// program started the same way in the same run. The window counts as shown
// once xdotool finds it visible under its title.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

// Measures how long a program takes from launch until its window is on screen, then collects what
// it used and logged. RunToWindow gives the child process a fresh home, starts it and polls
// WindowIsVisible for the title. When the polling ends it stops the clock, takes the memory figure
// through ResidentMiB and the step times from the child's log, and only then ends the process.
// Both benchmarks take this one path, so the cost of polling with xdotool weighs on both alike.
bool WindowIsVisible(const QString& title)
{
    QProcess search;
    // xdotool reads the name as a regular expression. The anchors make it match the whole title,
    // so "Kinetra" does not find a window called "Kinetra 2".
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)});
    search.waitForFinished(5000);
    // The exit code of a QProcess that failed to start is still 0, so the printed window id is
    // required as well.
    return search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
}

// Resident set size of the process in MiB, from /proc.
double ResidentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // Once the process is gone its /proc entry is gone too, and the figure becomes 0.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(status.readAll());
    // A line such as "VmRSS:   51200 kB" captures 51200, which the division by 1024 turns into 50
    // MiB.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(text);
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;
}

// The title must be the window's full title. Time is reported by hand through SetIterationTime, so
// the benchmarks that call this need UseManualTime.
void RunToWindow(benchmark::State& state, const char* program, const char* title)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X server: run under xvfb-run");
        return;
    }
    for (auto _ : state) {
        // A new directory for each iteration keeps settings and logs of an earlier run from
        // affecting this one.
        QTemporaryDir home;
        QDir(home.path()).mkpath(QStringLiteral("data"));
        QDir(home.path()).mkpath(QStringLiteral("config"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An inherited platform such as "offscreen" would keep the window off the X server, where
        // xdotool could not find it.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("KINETRA_COMMON_RESOURCE_PATH"),
                           QStringLiteral(KINETRA_PRODUCT_RESOURCES_DIR));

        QProcess process;
        process.setProcessEnvironment(environment);
        QElapsedTimer timer;
        // Started before the process, so that creating it counts as part of the start-up.
        timer.start();
        process.start(QString::fromLocal8Bit(program), QStringList());
        bool shown = false;
        // There is no sleep here: each pass waits for one xdotool run, and the measured time
        // therefore includes the search that found the window.
        while (timer.elapsed() < 30000 && process.state() != QProcess::NotRunning) {
            if (WindowIsVisible(QLatin1String(title))) {
                shown = true;
                break;
            }
        }
        // Taken before the memory and the log are read, which keeps that work out of the result.
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        state.counters["rss_MiB"] = ResidentMiB(process.processId());

        // The program's own step times, from its log.
        QFile log(home.filePath(QStringLiteral("data/Norva Vozadivovo/Kinetra.log")));
        if (log.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(log.readAll());
            const QRegularExpressionMatch times =
                QRegularExpression(QStringLiteral("Start-up step times \\(ms\\) ([0-9: ]+)")).match(text);
            if (times.hasMatch()) {
                // The entries are step:milliseconds pairs. From "5:12 9:30" the first gives step 5
                // and 12 ms, the second step 9 and 30 ms; steps not named below are ignored.
                for (const QString& entry : times.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    const int step = entry.section(QLatin1Char(':'), 0, 0).toInt();
                    const double ms = entry.section(QLatin1Char(':'), 1, 1).toDouble();
                    if (step == 5)
                        state.counters["languages_ms"] = ms;
                    else if (step == 9)
                        state.counters["datasheets_ms"] = ms;
                    else if (step == 14)
                        state.counters["language_ms"] = ms;
                    else if (step == 16)
                        state.counters["window_ms"] = ms;
                    else if (step == 17)
                        state.counters["default_document_ms"] = ms;
                    else if (step == 18)
                        state.counters["show_ms"] = ms;
                }
            }
        }
        ::kill(pid_t(process.processId()), SIGTERM);
        // Gives the process time to exit before its home directory is deleted at the end of the
        // iteration.
        process.waitForFinished(30000);
        if (!shown)
            state.SkipWithError("the window did not appear");
    }
}

void BM_StartupToShownWindow_Kinetra(benchmark::State& state)
{
    RunToWindow(state, KINETRA_PROGRAM_PATH, "Kinetra");
}
BENCHMARK(BM_StartupToShownWindow_Kinetra)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartupToShownWindow_EmptyQMainWindow(benchmark::State& state)
{
    RunToWindow(state, KINETRA_EMPTY_WINDOW_PATH, "EmptyReference");
}
BENCHMARK(BM_StartupToShownWindow_EmptyQMainWindow)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
