#pragma once

// A process-wide hardware manager over a fixture folder's datasheets (the
// Quartz fixtures, tests/fixtures/Quartz, unless a target names another), for
// the fuzz targets of the serial, USB and built-in interfaces: the
// application, a quiet log, the sensor creator and the manager on a clock the
// target moves. Made once, on the first call.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/ErrorEventArgs.h"
#include "Transports/UsbDriverMgrSet.h"
#include "fakes/FakeKeyboardState.h"
#include "fakes/FakeMonotonicClock.h"

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

namespace FuzzSupport {

inline void QuietFixtureLog(QtMsgType, const QMessageLogContext&, const QString&) {}

// Aborts, so that the fuzzer reports the input, when a property fails.
inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

inline FakeMonotonicClock& FixtureClock()
{
    static FakeMonotonicClock clock;
    return clock;
}

// The manager over the datasheets of one fixture folder (tests/fixtures/...);
// a process takes the folder of its first call.
inline DatasheetManager& FixtureHardware(const QString& folder)
{
    static DatasheetManager* manager = [&folder] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        qInstallMessageHandler(&QuietFixtureLog);
        auto* created = new DatasheetManager;
        created->SetKeyboardState(std::make_unique<FakeKeyboardState>());
        created->SetDatasheetFolder(folder);
        created->GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
        if (created->SummarizeSensors() == 0)
            std::abort();
        NorvaSensor::RegisterCreator(created);
        static UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
        NorvaHardware::CreateInstance(true, &FixtureClock(), &noUsb);
        return created;
    }();
    return *manager;
}

inline DatasheetManager& QuartzFixtureHardware()
{
    return FixtureHardware(QStringLiteral(KINETRA_FIXTURES_DIR "/Quartz"));
}

// Counts the hardware errors the manager raises while it is subscribed.
struct HardwareErrorCount : ZEventHandlerHost
{
    void On(Zuzer::IZuzer&, Zuzer::ErrorEventArgs&) { ++count; }
    int count = 0;
};

} // namespace FuzzSupport
