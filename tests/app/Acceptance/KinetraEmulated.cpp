// The Kinetra program over emulated hardware, for the tests that play whole
// games on it: the program's own start-up, with a USB manager whose one
// device a test plugs through the control channel named by
// KINETRA_EMULATED_CONTROL. KINETRA_EMULATED_PRODUCT and
// KINETRA_EMULATED_SENSOR choose the device and its motion sensor;
// documents cannot be written inside the folder KINETRA_EMULATED_READ_ONLY;
// KINETRA_BRIDGE_PROGRAM names the Bluetooth LE bridge program the wireless
// scanner starts (the built one lives beside the product, not beside this
// program), KINETRA_BRIDGE_LISTEN_PORT and KINETRA_BRIDGE_COMMAND_PORT the
// bridge's listener and ours (the bridge, a test build, reads the same two);
// with KINETRA_EMULATED_DEFERRED_RESCAN set, a plugged device is found by a
// rescan after the plug command has been answered. KINETRA_EMULATED_WIRELESS
// names a wireless motion sensor behind a bridge this program plays itself
// (no bridge program is started; KINETRA_BRIDGE_COMMAND_PORT is our
// listener), streaming the scripted cart as the USB devices do. With
// KINETRA_EMULATED_RADIOS set, a Bluetooth LE dongle with a wireless motion
// sensor and a classic-Bluetooth wireless link with the cart's sensor are
// around (the control channel's "switch-off" turns either off); the product
// 1042 is the wireless motion sensor on its USB cable.
#include "EmulatedGameControl.h"
#include "EmulatedLoopProbe.h"
#include "EmulatedLoopWatch.h"
#include "EmulatedMotionRig.h"
#include "EmulatedRadios.h"
#include "EmulatedReadOnlyFolder.h"
#include "EmulatedWirelessBridge.h"

#include "Document/KNDocumentManager.h"

#include "Foundation/Process/ZMessageOutput.h"
#include "Game/KNDefaultDocument.h"
#include "Program/KinetraApp.h"
#include "Program/KinetraSignalPipe.h"
#include "Transports/BLESocketScanner.h"
#include "Window/MainWindow.h"

#include <QDebug>

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

constexpr int kPowerInterface = 5;
// The cart's position sensor: the game takes it wherever it is found, and its
// wheel counts stream as plain 4-byte records. (A motion sensor 1130 on a
// port records nothing: it is timed from the edges a motion adapter reports;
// the digital-plug 21130 is taken only on two digital inputs that cannot
// detect it.)
constexpr int kCartPositionSensor = 2027;
// The wireless motion sensor's interface type.
constexpr int kWirelessMotion = 1042;

int EnvironmentInteger(const char* name, int fallback)
{
    bool valid = false;
    const int value = qEnvironmentVariableIntValue(name, &valid);
    return valid ? value : fallback;
}

// The wireless scanner's bridge program and ports, from the environment.
void ApplyBridgeEnvironment()
{
    const QString program = qEnvironmentVariable("KINETRA_BRIDGE_PROGRAM");
    if (program.isEmpty())
        return;
    BLESocketScanner::Settings settings;
    settings.programPath = program;
    settings.bridgePort = quint16(EnvironmentInteger("KINETRA_BRIDGE_LISTEN_PORT", settings.bridgePort));
    settings.listenPort = quint16(EnvironmentInteger("KINETRA_BRIDGE_COMMAND_PORT", settings.listenPort));
    BLESocketScanner::SetInstanceSettings(settings);
}

// The bridge this program plays, when the environment names its sensor; the
// wireless scanner is pointed at it instead of starting a bridge program.
std::unique_ptr<EmulatedWirelessBridge> MakeEmulatedBridge(EmulatedMotionScript& script)
{
    const QString name = qEnvironmentVariable("KINETRA_EMULATED_WIRELESS");
    if (name.isEmpty())
        return nullptr;
    BLESocketScanner::Settings settings;
    settings.startProgram = false;
    settings.listenPort = quint16(EnvironmentInteger("KINETRA_BRIDGE_COMMAND_PORT", settings.listenPort));
    auto bridge =
        std::make_unique<EmulatedWirelessBridge>(name, kWirelessMotion, settings.listenPort, script);
    settings.bridgePort = bridge->GetPort();
    BLESocketScanner::SetInstanceSettings(settings);
    return bridge;
}

} // namespace

int main(int argc, char** argv)
{
    ZMessageOutput::Install(QStringLiteral("Kinetra"));
    ApplyBridgeEnvironment();

    EmulatedMotionRig rig(EnvironmentInteger("KINETRA_EMULATED_PRODUCT", kPowerInterface),
                          EnvironmentInteger("KINETRA_EMULATED_SENSOR", kCartPositionSensor));
    rig.SetDeferredRescan(qEnvironmentVariableIsSet("KINETRA_EMULATED_DEFERRED_RESCAN"));
    KinetraStartupSeams seams;
    seams.usbCreators = std::make_shared<UsbDriverMgrCreators>(rig.MakeCreators());
    seams.applyDefaultDocument = [] {
        if (!KNDefaultDocument::LoadDefaultDocumentSettings())
            qWarning() << "The default document was not applied";
    };
    KinetraApp app(argc, argv, std::move(seams));
    const std::unique_ptr<EmulatedWirelessBridge> wirelessBridge = MakeEmulatedBridge(rig.GetScript());
    const std::unique_ptr<EmulatedRadios> radios = qEnvironmentVariableIsSet("KINETRA_EMULATED_RADIOS")
                                                       ? std::make_unique<EmulatedRadios>(rig.GetScript())
                                                       : nullptr;

    EmulatedLoopProbe probe;
    EmulatedGameControl control(rig, probe);
    control.SetRadios(radios.get());
    const QString name = qEnvironmentVariable("KINETRA_EMULATED_CONTROL");
    if (name.isEmpty() || !control.Listen(name)) {
        qCritical() << "No control channel" << name;
        return EXIT_FAILURE;
    }

    KinetraSignalPipe signalPipe;
    QObject::connect(&signalPipe, &KinetraSignalPipe::SignalReceived, &app, &QCoreApplication::quit);
    signalPipe.Install();

    app.Initialize();
    control.Attach(app.GetMainWindow());
    std::unique_ptr<EmulatedReadOnlyFolder> readOnly;
    const QString readOnlyFolder = qEnvironmentVariable("KINETRA_EMULATED_READ_ONLY");
    KNDocumentManager* documents = app.GetMainWindow() ? app.GetMainWindow()->GetDocumentManager() : nullptr;
    if (!readOnlyFolder.isEmpty() && documents) {
        readOnly = std::make_unique<EmulatedReadOnlyFolder>(readOnlyFolder);
        documents->SetFileSystem(readOnly.get());
    }
    // A stalled program shows where it stands in its log.
    EmulatedLoopWatch watch;
    const int exitCode = app.exec();
    if (documents)
        documents->SetFileSystem(nullptr);
    app.Shutdown();
    return exitCode;
}
