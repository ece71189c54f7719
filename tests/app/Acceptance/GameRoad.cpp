/*
 * Runs the program as a child process and drives it over a local socket, one numbered text line
 * out and one JSON line back. Start must come first: it sets the environment, launches the process
 * and connects, and until then a command returns an empty object. The waits poll through Command,
 * blocking the calling thread, with their time limits stretched by ScaledMs. Mouse and keyboard
 * input and screenshots go through external tools instead of the socket. Output gathers in
 * m_output as it is read, and WaitForExit adds the end of the log after a failed run.
 */
#include "GameRoad.h"
#include "support/TestTimeScale.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QThread>

namespace {

// Safety nets, stretched by the machine's time scale where they are waited for.
constexpr int kAnswerMs = 30000;
constexpr int kStartMs = 90000;

} // namespace

GameRoad::GameRoad(const QString& program, const QString& resources, const QString& artefacts,
                   const QString& prefix)
    : m_program(program), m_resources(resources), m_artefacts(artefacts), m_prefix(prefix)
{
    // Process id and prefix together keep the channel apart from that of another test process, or
    // of another road in this one with a different prefix.
    m_channel = QStringLiteral("kinetra-road-%1-%2").arg(QCoreApplication::applicationPid()).arg(prefix);
    QDir().mkpath(m_artefacts);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

GameRoad::~GameRoad()
{
    // A program still running gets ten seconds to end when asked before it is killed, so it does
    // not outlive the test or its temporary home.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QString GameRoad::GetIniPath() const
{
    return m_home.path() + QStringLiteral("/config/Norva Vozadivovo/Kinetra.ini");
}

bool GameRoad::Start(const QStringList& arguments, qint64* shownMs)
{
    QDir(m_home.path()).mkpath(QStringLiteral("data"));
    QDir(m_home.path()).mkpath(QStringLiteral("config"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so that a platform plugin chosen for the test process is not inherited by the
    // program.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("KINETRA_COMMON_RESOURCE_PATH"), m_resources);
    environment.insert(QStringLiteral("KINETRA_EMULATED_CONTROL"), m_channel);
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    // Inserted last, so a variable from SetEnvironment replaces one of the same name set above.
    for (auto it = m_environment.cbegin(); it != m_environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    m_process.setProcessEnvironment(environment);
    // Started again after a quit: the channel of the ended program is gone.
    m_socket.abort();
    QElapsedTimer clock;
    clock.start();
    m_process.start(m_program, arguments);
    if (!m_process.waitForStarted(ScaledMs(kStartMs)))
        return false;
    // One clock covers the launch, the connection and the first visible window, so a slow launch
    // leaves less time for the rest. A failed connection is expected while the program is still
    // coming up and is simply tried again.
    while (clock.elapsed() < ScaledMs(kStartMs)) {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        if (m_socket.state() != QLocalSocket::ConnectedState) {
            m_socket.connectToServer(m_channel);
            if (!m_socket.waitForConnected(100)) {
                m_socket.abort();
                QThread::msleep(5);
                continue;
            }
        }
        const QJsonObject window = State().value(QStringLiteral("window")).toObject();
        if (window.value(QStringLiteral("visible")).toBool()) {
            if (shownMs)
                *shownMs = clock.elapsed();
            return true;
        }
        QThread::msleep(5);
    }
    return false;
}

int GameRoad::Quit()
{
    // The answer is ignored, since the program may end before sending it; the exit code decides.
    Command(QStringLiteral("quit"));
    return WaitForExit();
}

int GameRoad::WaitForExit()
{
    if (!m_process.waitForFinished(ScaledMs(30000)))
        return -1;
    Output();
    // A crash gives -1, as a time-out does, but only here, once the process has ended, is the
    // log's tail added to m_output.
    const int code = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    if (code != 0) {
        // The program's log (sanitizer reports included) for the failure message.
        QFile log(m_home.path() + QStringLiteral("/data/Norva Vozadivovo/Kinetra.log"));
        if (log.open(QIODevice::ReadOnly))
            m_output += log.readAll().right(20000);
    }
    return code;
}

QString GameRoad::Log() const
{
    QFile log(m_home.path() + QStringLiteral("/data/Norva Vozadivovo/Kinetra.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QString GameRoad::Output()
{
    m_output += m_process.readAll();
    return QString::fromUtf8(m_output);
}

QJsonObject GameRoad::Command(const QString& line)
{
    if (m_socket.state() != QLocalSocket::ConnectedState)
        return {};
    // Each command is numbered; answers to earlier commands that came after
    // their driver stopped waiting are skipped.
    const QString sequence = QString::number(++m_sequence);
    m_socket.write(QStringLiteral("#%1 %2\n").arg(sequence, line).toUtf8());
    m_socket.flush();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ScaledMs(kAnswerMs)) {
        // Buffered lines are used up before waiting again: if command 6 timed out and its answer
        // arrives during command 7, it is dropped and the loop goes on to the line with seq 7.
        while (m_socket.canReadLine()) {
            const QJsonObject answer = QJsonDocument::fromJson(m_socket.readLine()).object();
            if (answer.value(QStringLiteral("seq")).toString() == sequence) {
                m_slowestAnswerMs = std::max(m_slowestAnswerMs, clock.elapsed());
                m_sinceAnswer.start();
                return answer;
            }
        }
        // A quiet 100 ms is no failure; only a lost connection ends the wait early, and it too
        // counts as unanswered.
        if (!m_socket.waitForReadyRead(100) && m_socket.state() != QLocalSocket::ConnectedState)
            break;
    }
    ++m_unanswered;
    return {};
}

QString GameRoad::AnswerReport() const
{
    return QStringLiteral("the program last answered %1 ms ago; its slowest answer took %2 ms; %3 commands "
                          "went unanswered")
        .arg(m_sinceAnswer.isValid() ? m_sinceAnswer.elapsed() : -1)
        .arg(m_slowestAnswerMs)
        .arg(m_unanswered);
}

bool GameRoad::WaitFor(const std::function<bool(const QJsonObject&)>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition runs at least twice before a false result, the last time after the deadline.
    // It gets an empty object when the program does not answer, so it must cope with missing keys.
    do {
        if (condition(State()))
            return true;
        QThread::msleep(20);
    } while (clock.elapsed() < ScaledMs(timeoutMs));
    return condition(State());
}

QJsonObject GameRoad::Dialog(const QString& className)
{
    for (const QJsonValue& dialog :
         Command(QStringLiteral("dialogs")).value(QStringLiteral("dialogs")).toArray()) {
        if (dialog.toObject().value(QStringLiteral("class")).toString() == className)
            return dialog.toObject();
    }
    return {};
}

bool GameRoad::WaitForDialog(const QString& className, int timeoutMs)
{
    // Open, settled, and at the same place twice running a few frames apart:
    // a click or a key then reaches what a person would see.
    QElapsedTimer clock;
    clock.start();
    QJsonValue lastGeometry;
    for (;;) {
        const QJsonObject dialog = Dialog(className);
        const bool settled = dialog.value(QStringLiteral("settled")).toBool() &&
                             dialog.value(QStringLiteral("drawn")).toBool();
        // lastGeometry starts null and goes back to null after an unsettled look, so the earliest
        // success is the second settled look in a row, about 100 ms after the first.
        if (settled && dialog.value(QStringLiteral("geometry")) == lastGeometry)
            return true;
        lastGeometry = settled ? dialog.value(QStringLiteral("geometry")) : QJsonValue();
        if (clock.elapsed() > ScaledMs(timeoutMs))
            return false;
        QThread::msleep(settled ? 100 : 20);
    }
}

bool GameRoad::WaitForRedrawn(const QString& className, int timeoutMs)
{
    // Read before the redraw is asked for: with 41 frames now, the wait ends at 42 or more. A
    // closed dialog reads as 0 frames, so it runs into the time-out instead of passing.
    const int before = Dialog(className).value(QStringLiteral("frames")).toInt();
    if (!Command(QStringLiteral("redraw")).value(QStringLiteral("ok")).toBool())
        return false;
    QElapsedTimer clock;
    clock.start();
    while (Dialog(className).value(QStringLiteral("frames")).toInt() <= before) {
        if (clock.elapsed() > ScaledMs(timeoutMs))
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool GameRoad::WaitForText(const QString& text, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // With no dialog listed the loop below changes nothing and the find answer alone decides.
        bool drawn = Command(QStringLiteral("find ") + text).value(QStringLiteral("ok")).toBool();
        for (const QJsonValue& dialog :
             Command(QStringLiteral("dialogs")).value(QStringLiteral("dialogs")).toArray())
            drawn = drawn && dialog.toObject().value(QStringLiteral("drawn")).toBool();
        if (drawn)
            return true;
        if (clock.elapsed() > ScaledMs(timeoutMs))
            return false;
        QThread::msleep(20);
    }
}

bool GameRoad::WaitForRepaint(int timeoutMs)
{
    // A paint asked for after the call shows what the view holds now, even
    // when nothing else would draw it again.
    const int before = State().value(QStringLiteral("viewPaints")).toInt();
    if (!Command(QStringLiteral("redraw")).value(QStringLiteral("ok")).toBool())
        return false;
    return WaitFor(
        [before](const QJsonObject& s) { return s.value(QStringLiteral("viewPaints")).toInt() > before; },
        timeoutMs);
}

bool GameRoad::WaitForNoDialog(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!Command(QStringLiteral("dialogs")).value(QStringLiteral("dialogs")).toArray().isEmpty()) {
        if (clock.elapsed() > ScaledMs(timeoutMs))
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool GameRoad::XDo(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    return xdotool.waitForFinished(ScaledMs(10000)) && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

bool GameRoad::Click(int x, int y)
{
    // The button is not pressed when the pointer could not be moved, since the click would land
    // elsewhere.
    return XDo({QStringLiteral("mousemove"), QString::number(x), QString::number(y)}) &&
           XDo({QStringLiteral("click"), QStringLiteral("1")});
}

QImage GameRoad::Shot(const QString& name)
{
    const QString path =
        m_artefacts + QLatin1Char('/') + m_prefix + QLatin1Char('-') + name + QStringLiteral(".png");
    QProcess import;
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    // A null image marks failure; on success the fixed 32-bit format lets callers read pixels
    // without caring how the PNG was stored.
    if (!import.waitForFinished(ScaledMs(20000)) || import.exitCode() != 0)
        return {};
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

QRect GameRoad::ToRect(const QJsonObject& object)
{
    // A missing key reads as 0, and fractions are rounded to the nearest pixel: 10.6 becomes 11.
    const auto at = [&](const char* key) { return qRound(object.value(QLatin1String(key)).toDouble()); };
    return QRect(at("x"), at("y"), at("w"), at("h"));
}
