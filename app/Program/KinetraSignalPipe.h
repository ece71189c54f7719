#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// Hands SIGTERM and SIGINT to the GUI thread so the program can end its event
// loop the orderly way: the signal handler only writes the signal number into
// a pipe of its own (all it may do safely), and the GUI thread, woken by the
// pipe, emits SignalReceived; the program quits its loop there, so its
// shutdown runs after the loop returns. One instance at a time;
// the handlers that were installed before come back when it goes. GUI thread.
class KinetraSignalPipe : public QObject
{
    Q_OBJECT
public:
    explicit KinetraSignalPipe(QObject* parent = nullptr);
    ~KinetraSignalPipe() override;
    KinetraSignalPipe(const KinetraSignalPipe&) = delete;
    KinetraSignalPipe& operator=(const KinetraSignalPipe&) = delete;

    // Installs the handlers of SIGTERM and SIGINT; false when the pipe or a
    // handler cannot be made (the signals then keep their old handling).
    bool Install();
    bool IsInstalled() const { return m_installed; }
    // The signal received last; 0 before any.
    int GetLastSignal() const { return m_lastSignal; }

signals:
    // A signal arrived (GUI thread).
    void SignalReceived(int signalNumber);

private:
    void ReadPipe();
    static void Handler(int signalNumber);

    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_oldTerm = {};
    struct sigaction m_oldInt = {};
    bool m_installed = false;
    int m_lastSignal = 0;
};
