#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class EmulatedLoopProbe;
class EmulatedMotionRig;
class EmulatedRadios;
class MainWindow;
class QLocalServer;
class QLocalSocket;

// The test program's control channel: a local server that takes one command
// per line and answers each with one line of JSON. Commands:
//   plug | unplug | switch-off dongle|link | offset <metres> | press <action key> | state |
//   dialogs | find <text> | widget <object name> | runs | target | probe start |
//   probe stop | redraw | close | quit
// "switch-off" turns a radio device off (with the radios only);
// "close" is the window's close button (the window may ask first); "press" triggers the game's toolbar action
// after the answer is sent (an action may open a modal dialog); "find" gives the screen centre of the visible
// dialog item whose text is <text>, "widget" the centre and contents of a visible widget of the modal dialog
// (a print dialog's). "dialogs" says of each dialog whether it is settled (shown whole at its size) and drawn
// since; "state" counts the game view's paints. GUI thread; the answers are given from nested event loops
// too, so a test can read an open dialog.
class EmulatedGameControl : public QObject
{
    Q_OBJECT

public:
    EmulatedGameControl(EmulatedMotionRig& rig, EmulatedLoopProbe& probe, QObject* parent = nullptr);
    ~EmulatedGameControl() override;

    // Listens under the name; false when the server could not start.
    bool Listen(const QString& name);
    // Joins the game of the started program: the script takes the current
    // profile as its target whenever Record is pressed.
    void Attach(MainWindow* window);
    // The radios "switch-off" reaches (null: none); they outlive it.
    void SetRadios(EmulatedRadios* radios) { m_radios = radios; }

    // One command's answer.
    QJsonObject Execute(const QString& line);

protected:
    // Counts the paints of the game's view, so a test can wait for the
    // window to be drawn again rather than for a fixed time.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchViewPaints() const;
    void NewConnection();
    void ReadCommands(QLocalSocket* socket);
    void ArmScript();
    QJsonObject State() const;
    QJsonObject Dialogs() const;
    QJsonObject Find(const QString& text) const;
    QJsonObject Widget(const QString& name) const;
    // A tool bar button's centre on the screen, for a real click.
    QJsonObject Button(const QString& name) const;
    QJsonObject Runs() const;
    // The current profile's target: its id and values.
    QJsonObject Target() const;

    EmulatedMotionRig& m_rig;
    EmulatedLoopProbe& m_probe;
    EmulatedRadios* m_radios = nullptr;
    QLocalServer* m_server = nullptr;
    MainWindow* m_window = nullptr;
    mutable QPointer<QWidget> m_watchedViewport;
    int m_viewPaints = 0;
};
