// The Bluetooth LE bridge program: started by the main program beside its
// own executable, without arguments, and ended by it with SIGTERM.

#include "WinBLEServerApplication.h"

#ifdef KINETRA_BRIDGE_TEST_HOOKS
#include "BridgeProgramTestHooks.h"
#endif

#include <QDebug>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A main program that dies without ending us must not leave us holding
    // the port the next one needs.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);

    // SIGTERM and SIGINT are taken as readable events on the main thread:
    // blocked here, before any thread exists, so no thread takes them.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    const int signalFd = ::signalfd(-1, &endSignals, SFD_CLOEXEC | SFD_NONBLOCK);

    WinBLEServerApplication app(argc, argv);
    std::unique_ptr<QSocketNotifier> endNotifier;
    if (signalFd >= 0) {
        endNotifier = std::make_unique<QSocketNotifier>(signalFd, QSocketNotifier::Read);
        QObject::connect(endNotifier.get(), &QSocketNotifier::activated, &app, [signalFd] {
            signalfd_siginfo info{};
            while (::read(signalFd, &info, sizeof info) == ssize_t(sizeof info))
                qDebug() << "OrreryWinBLEServer: signal" << info.ssi_signo << "received; ending";
            QCoreApplication::quit();
        });
    } else {
        qWarning() << "OrreryWinBLEServer: no signal descriptor; SIGTERM ends the program at once";
        pthread_sigmask(SIG_UNBLOCK, &endSignals, nullptr);
    }

    WinBLEServer::Settings settings;
#ifdef KINETRA_BRIDGE_TEST_HOOKS
    // Test builds: ports and a scripted device from the environment.
    BridgeProgramTestHooks hooks;
    hooks.Apply(settings);
#endif
    if (!app.StartServer(settings))
        return 1;
    const int code = app.exec();
    // The devices are let go while everything they use is still there.
    app.StopServer();
    endNotifier.reset();
    if (signalFd >= 0)
        ::close(signalFd);
    return code;
}
