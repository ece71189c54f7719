// The universal interface's block stream from arbitrary bytes, on either
// model, with sensors on a port, two gain-selectable inputs, channel 11 (with
// its follower 14) and a digital input, over a fake device. The first byte
// picks the model, which sensors are placed and whether the port sensor arms
// a trigger of its own (its frame is then read around the trigger); the next
// two give the conversion time and the analog period in microseconds, and
// with a trigger the next three the port sensor's period and the trigger's
// window before and after it, in milliseconds. The rest is the stream, polled
// a few times, whose tail also answers the trigger's report and frame.
// Whatever the stream says (bad headers, payloads over 64 KiB, divisors of 0,
// channel indexes past the list, partial records, trigger windows past the
// frame's limit), nothing reads past a buffer (the sanitizers watch), no
// division traps, a run that stops has reported why, and the interface goes
// cleanly.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "HardwareInterfaces/ErrorEventArgs.h"
#include "Interfaces/QuartzInterface.h"
#include "Transports/QuartzDriver.h"
#include "Transports/UsbDriverMgrSet.h"
#include "emulators/QuartzEmulator.h"
#include "fakes/FakeKeyboardState.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeQuartzDevice.h"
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
    const bool quartzModel = (setup & 1) == 0;
    const int conversionUs = std::max(0, script.Byte());
    const int periodUs = std::max(0, script.Byte());
    const bool triggered = (setup & 64) != 0;
    const int portPeriodMs = triggered ? std::max(0, script.Byte()) : 0;
    const int preTriggerMs = triggered ? std::max(0, script.Byte()) : 0;
    const int postTriggerMs = triggered ? std::max(0, script.Byte()) : 0;
    const QByteArray stream = script.Take(int(size));

    QuartzEmulator emulator;
    FakeQuartzDevice device;
    device.Queue(stream);
    // A triggered readout's answers come from the stream's tail.
    device.spiReplies = {stream.right(12), stream.right(64)};
    FuzzSupport::HardwareErrorCount errors;
    hardware->HardwareError.AddHandler(MakeDelegate(&errors, &FuzzSupport::HardwareErrorCount::On));
    {
        QuartzInterface quartz(quartzModel ? QuartzInterface::kQuartzType : QuartzInterface::kShaleType,
                               &datasheets, &hardware->GetInterfaceHost(),
                               std::make_unique<QuartzDriver>(false));
        quartz.SetDriver(&emulator);
        quartz.SetSampleDevice(&device);
        quartz.SetClock(&FuzzSupport::FixtureClock());
        const QuartzChannelLayout& layout = quartz.GetRunState().layout;
        const int placed[][2] = {{layout.firstPort, 7002},
                                 {layout.firstGainInput, 7001},
                                 {layout.lastGainInput, 7001},
                                 {quartzModel ? 11 : 5, 7001},
                                 {layout.firstDigital, (setup & 32) ? 21131 : 21130}};
        NorvaSensor* portSensor = nullptr;
        for (int i = 0; i < 5; ++i) {
            if (!(setup & (2 << i)))
                continue;
            auto* sensor = dynamic_cast<NorvaSensor*>(
                quartz.AddSensorToChannel(quartz.GetChannel(placed[i][0]), placed[i][1], false));
            if (i == 0)
                portSensor = sensor;
        }
        NorvaTriggerState& trigger = hardware->GetNorvaTriggerState();
        if (triggered && portSensor && !portSensor->GetDataMeasurementList().empty()) {
            portSensor->SetSamplePeriod(portPeriodMs * 1e-3);
            trigger.SetTrigger(2, portSensor->GetDataMeasurementList().front(), true, 0.0,
                               preTriggerMs * 1e-3, postTriggerMs * 1e-3);
            trigger.SetInhibited(true);
        }
        quartz.OnSensorsChanged();
        quartz.RunState().conversionTime = conversionUs * 1e-6;
        quartz.RunState().analogPeriod = periodUs * 1e-6;
        if (quartz.StartSampling(0)) {
            for (int i = 0; i < 4 && quartz.IsSampling(); ++i) {
                NorvaPollContext poll(
                    &hardware->GetNorvaTriggerState(), hardware,
                    dynamic_cast<INorvaDigitalAdapter*>(hardware->Roster().GetDigitalAdapterInterface(false)),
                    dynamic_cast<INorvaDigitalInterface*>(hardware->GetDigitalEventInterface()));
                quartz.PollForData(poll);
                FuzzSupport::FixtureClock().AdvanceMs(50);
            }
            // A run that ended on its own said why.
            Require(quartz.IsSampling() || errors.count > 0 || trigger.IsFired());
            quartz.StopSampling();
        }
        trigger.Reset();
        trigger.SetInhibited(false);
        quartz.SetDriver(nullptr);
    }
    hardware->HardwareError.RemoveHandler(MakeDelegate(&errors, &FuzzSupport::HardwareErrorCount::On));
    hardware->RemoveAllInterfaces();
    return 0;
}
