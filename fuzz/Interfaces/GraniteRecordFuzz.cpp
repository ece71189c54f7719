// The Granite interface's record stream from arbitrary bytes over a driver
// without a device. The first byte picks which sensors sit on the analog
// channels and lines (the doubled input, the output monitor, a motion
// sensor, a rotary sensor, a counter) and so the scan's size; the rest is
// the stream, handed over in reads whose sizes the next bytes choose. Whatever
// the stream says, no read goes past the 2048-byte buffer (the sanitizers
// watch), a record split across reads waits for its end, and the end-of-data
// byte without a trigger stops the run with an error.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/ErrorEventArgs.h"
#include "Interfaces/GraniteInterface.h"
#include "Transports/UsbDriverMgrSet.h"
#include "fakes/FakeGraniteDriver.h"
#include "fakes/FakeKeyboardState.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/ByteScript.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

namespace {

void QuietGraniteLog(QtMsgType, const QMessageLogContext&, const QString&) {}

void CheckGranite(bool condition)
{
    if (!condition)
        std::abort();
}

FakeMonotonicClock& GraniteClock()
{
    static FakeMonotonicClock clock;
    return clock;
}

DatasheetManager& GraniteDatasheets()
{
    static DatasheetManager* manager = [] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        qInstallMessageHandler(&QuietGraniteLog);
        auto* created = new DatasheetManager;
        created->SetKeyboardState(std::make_unique<FakeKeyboardState>());
        created->SetDatasheetFolder(QStringLiteral(KINETRA_FIXTURES_DIR "/Quartz"));
        created->GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
        if (created->SummarizeSensors() == 0)
            std::abort();
        NorvaSensor::RegisterCreator(created);
        static UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
        NorvaHardware::CreateInstance(true, &GraniteClock(), &noUsb);
        return created;
    }();
    return *manager;
}

struct GraniteErrorCount : ZEventHandlerHost
{
    void On(Zuzer::IZuzer&, Zuzer::ErrorEventArgs&) { ++count; }
    int count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DatasheetManager& datasheets = GraniteDatasheets();
    NorvaHardware* hardware = NorvaHardware::Instance();
    FuzzSupport::ByteScript script{data, size};
    const int setup = std::max(0, script.Byte());
    GraniteErrorCount errors;
    hardware->HardwareError.AddHandler(MakeDelegate(&errors, &GraniteErrorCount::On));
    {
        GraniteInterface granite(&datasheets, &hardware->GetInterfaceHost());
        auto owned = std::make_unique<FakeGraniteDriver>();
        FakeGraniteDriver* driver = owned.get();
        granite.SetGraniteDriver(std::move(owned));
        const int placed[][2] = {{0, 7001}, {1, 7001}, {3, 7001}, {5, 21130}, {7, 21131}, {8, 7002}};
        for (int i = 0; i < 6; ++i) {
            if (setup & (1 << i))
                granite.AddSensorToChannel(granite.GetChannel(placed[i][0]), placed[i][1], false);
        }
        if (granite.PrepareSampling() && granite.StartSampling(0)) {
            while (script.at < script.size) {
                const int chunk = 1 + std::max(0, script.Byte()) * 16;
                driver->chunks.append(script.Take(chunk));
            }
            int stops = 0;
            for (int i = 0; i < 64 && !driver->chunks.isEmpty(); ++i) {
                const int blocksBefore = driver->blocks.size();
                NorvaPollContext poll(&hardware->GetNorvaTriggerState(), hardware, nullptr,
                                      dynamic_cast<INorvaDigitalInterface*>(hardware->GetDigitalEventInterface()));
                granite.PollForData(poll);
                for (int k = blocksBefore; k < driver->blocks.size(); ++k)
                    stops += driver->blocks[k].at(0) == '\x05' ? 1 : 0;
            }
            // Every stop the stream caused was reported.
            CheckGranite(stops <= errors.count);
            granite.StopSampling();
        }
    }
    hardware->HardwareError.RemoveHandler(MakeDelegate(&errors, &GraniteErrorCount::On));
    hardware->RemoveAllInterfaces();
    return 0;
}
