// The Kinetra program over emulated hardware, for the tests that play whole
// games on it: the program's own start-up, with a USB manager whose one
// device a test plugs through the control channel named by
// KINETRA_EMULATED_CONTROL. KINETRA_EMULATED_PRODUCT and
// KINETRA_EMULATED_SENSOR choose the device and its motion sensor.
#include "EmulatedGameControl.h"
#include "EmulatedLoopProbe.h"
#include "EmulatedMotionRig.h"

#include "Foundation/ZMessageOutput.h"
#include "Game/KNDefaultDocument.h"
#include "Program/KinetraApp.h"
#include "Program/KinetraSignalPipe.h"

#include <QDebug>

#include <cstdlib>
#include <utility>

namespace {

constexpr int kPowerInterface = 5;
constexpr int kMotionSensor = 1130;

int EnvironmentInteger(const char* name, int fallback)
{
    bool valid = false;
    const int value = qEnvironmentVariableIntValue(name, &valid);
    return valid ? value : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    ZMessageOutput::Install(QStringLiteral("Kinetra"));

    EmulatedMotionRig rig(EnvironmentInteger("KINETRA_EMULATED_PRODUCT", kPowerInterface),
                          EnvironmentInteger("KINETRA_EMULATED_SENSOR", kMotionSensor));
    KinetraStartupSeams seams;
    seams.usbCreators = rig.MakeCreators();
    seams.applyDefaultDocument = [] {
        if (!KNDefaultDocument::LoadDefaultDocumentSettings())
            qWarning() << "The default document was not applied";
    };
    KinetraApp app(argc, argv, std::move(seams));

    EmulatedLoopProbe probe;
    EmulatedGameControl control(rig, probe);
    const QString name = qEnvironmentVariable("KINETRA_EMULATED_CONTROL");
    if (name.isEmpty() || !control.Listen(name)) {
        qCritical() << "No control channel" << name;
        return EXIT_FAILURE;
    }

    KinetraSignalPipe signalPipe;
    QObject::connect(&signalPipe, &KinetraSignalPipe::SignalReceived, &app, &QCoreApplication::quit);
    signalPipe.Install();

    rig.Start();
    app.Initialize();
    control.Attach(app.GetMainWindow());
    const int exitCode = app.exec();
    app.Shutdown();
    return exitCode;
}
