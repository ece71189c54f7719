#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// One run of the test program on the X display the test runs under: a
// private home and data folders, the program started with its control
// channel, commands sent and answered, X input through xdotool and
// screenshots of the whole screen through ImageMagick's import, kept in the
// artefact folder.
class GameRoad
{
public:
    // artefacts: where screenshots are kept; prefix names them.
    GameRoad(const QString& program, const QString& resources, const QString& artefacts,
             const QString& prefix);
    ~GameRoad();
    GameRoad(const GameRoad&) = delete;
    GameRoad& operator=(const GameRoad&) = delete;

    // Starts the program; true once its channel answers. The milliseconds
    // from the start to the first shown main window go to *shownMs.
    bool Start(const QStringList& arguments = {}, qint64* shownMs = nullptr);
    // Asks the program to quit and waits; the exit code, or -1 on a time-out or crash.
    int Quit();
    // Waits for the program to end by itself; its exit code as Quit gives it.
    int WaitForExit();
    // The program's output so far (its log goes to standard error).
    QString Output();
    // The program's log file as it stands.
    QString Log() const;

    // One command and its answer (an empty object when the program did not answer).
    QJsonObject Command(const QString& line);
    QJsonObject State() { return Command(QStringLiteral("state")); }
    // How the program has been answering: how long ago its last answer came,
    // the slowest answer, and the commands it left unanswered (for a
    // failure's message).
    QString AnswerReport() const;
    // Polls the state until the condition holds; false after timeoutMs.
    bool WaitFor(const std::function<bool(const QJsonObject& state)>& condition, int timeoutMs);
    // The open dialog of the class, or an empty object.
    QJsonObject Dialog(const QString& className);
    // Until the dialog is open, shown whole at its size, drawn, and in the
    // same place a moment later: what a person would see and click.
    bool WaitForDialog(const QString& className, int timeoutMs);
    // Until the open dialog has drawn a frame asked for after the call (a
    // focus change made before it is then on screen).
    bool WaitForRedrawn(const QString& className, int timeoutMs = 10000);
    // Until a dialog item shows the text and every open dialog is drawn.
    bool WaitForText(const QString& text, int timeoutMs = 20000);
    bool WaitForNoDialog(int timeoutMs);
    // Until the game's view has been painted again since the call.
    bool WaitForRepaint(int timeoutMs = 10000);

    // xdotool with the arguments; true when it succeeded.
    bool XDo(const QStringList& arguments);
    bool Click(int x, int y);
    // A screenshot of the whole screen, kept as <prefix>-<name>.png.
    QImage Shot(const QString& name);

    // A variable for the program's environment; set before Start.
    void SetEnvironment(const QString& name, const QString& value) { m_environment.insert(name, value); }

    QString GetHome() const { return m_home.path(); }
    QString GetIniPath() const;
    qint64 GetPid() const { return m_process.processId(); }

    static QRect ToRect(const QJsonObject& object);

private:
    QString m_program;
    QString m_resources;
    QString m_artefacts;
    QString m_prefix;
    QTemporaryDir m_home;
    QString m_channel;
    QProcess m_process;
    QLocalSocket m_socket;
    int m_sequence = 0;
    QElapsedTimer m_sinceAnswer;
    qint64 m_slowestAnswerMs = -1;
    int m_unanswered = 0;
    QByteArray m_output;
    QHash<QString, QString> m_environment;
};
