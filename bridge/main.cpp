// The Bluetooth LE bridge program: started by the main program beside its
// own executable, without arguments, and ended by it with SIGTERM.

#include "WinBLEServerApplication.h"

#include "Program/KinetraSignalPipe.h"

#ifdef KINETRA_BRIDGE_TEST_HOOKS
#include "BridgeProgramTestHooks.h"
#endif

#include <csignal>
#include <sys/prctl.h>

int main(int argc, char** argv)
{
    // A main program that dies without ending us must not leave us holding
    // the port the next one needs.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);

    WinBLEServerApplication app(argc, argv);
    KinetraSignalPipe signalPipe;
    QObject::connect(&signalPipe, &KinetraSignalPipe::SignalReceived, &app, [] { QCoreApplication::quit(); });
    signalPipe.Install();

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
    return code;
}
