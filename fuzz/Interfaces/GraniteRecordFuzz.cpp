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
#include "support/QuartzFixtureHardware.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

using FuzzSupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DatasheetManager& datasheets = FuzzSupport::QuartzFixtureHardware();
    NorvaHardware* hardware = NorvaHardware::Instance();
    FuzzSupport::ByteScript script{data, size};
    const int setup = std::max(0, script.Byte());
    FuzzSupport::HardwareErrorCount errors;
    hardware->HardwareError.AddHandler(MakeDelegate(&errors, &FuzzSupport::HardwareErrorCount::On));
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
            Require(stops <= errors.count);
            granite.StopSampling();
        }
    }
    hardware->HardwareError.RemoveHandler(MakeDelegate(&errors, &FuzzSupport::HardwareErrorCount::On));
    hardware->RemoveAllInterfaces();
    return 0;
}
