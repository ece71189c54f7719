// The hardware manager's thread while a USB-to-serial bridge arrives with one
// of the older serial interfaces behind it: the time the arriving rescan
// (which runs one CheckForSerialDevices) holds the thread, beside the
// manager's 1000 ms rescan period, and the time until the interface is
// listed. Cases: a Granite; a Basalt that needs its patch and its 16 KiB RAM
// firmware, with the device's start-up pauses at zero (as the tests run it)
// and at the driver's defaults (100 ms after the patch, 1000 ms after the
// firmware). The emulators answer at once, so the wire time of the firmware
// at 19200 baud (16384 bytes x 10 bits / 19200 = 8.5 s on a real device) is
// not in these numbers. Counters: hold_ms (the rescan's own time, also the
// measured time) and listed_ms (arrival to the interface being listed).
// probe_only:1 times the probe alone on the calling thread, which is what the
// arrival held while the probe ran inside it.
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Transports/BasaltDriver.h"
#include "Transports/USBToSerialDriver.h"
#include "Transports/UsbDriverMgrSet.h"
#include "emulators/BasaltEmulator.h"
#include "emulators/EmulatedUsbDriverMgr.h"
#include "emulators/GraniteEmulator.h"
#include "emulators/UsbSerialBridgeEmulator.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeNorvaInterface.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

enum class Device
{
    Granite,
    BasaltQuickStart,
    BasaltDeviceStart
};

QByteArray ProbeBenchSRecord(char type, quint32 address, const QByteArray& data)
{
    QByteArray bytes(1, char(3 + data.size() + 1));
    for (int i = 2; i >= 0; --i)
        bytes.append(char((address >> (8 * i)) & 0xFF));
    bytes.append(data);
    int sum = 0;
    for (char b : bytes)
        sum += uchar(b);
    bytes.append(char(~sum & 0xFF));
    return QByteArray("S") + type + bytes.toHex().toUpper() + "\r\n";
}

// A full-size RAM image and a patch, in a folder of their own.
bool WriteBasaltCode(const QTemporaryDir& dir, BasaltDriver::Setup* setup)
{
    QByteArray image;
    for (int at = 0; at < BasaltDriver::kImageSize; at += 32) {
        QByteArray data;
        for (int i = at; i < at + 32; ++i)
            data.append(char(i * 13 + 1));
        image += ProbeBenchSRecord('2', BasaltDriver::kLoadAddress + quint32(at), data);
    }
    image += ProbeBenchSRecord('8', BasaltDriver::kLoadAddress, QByteArray());
    QByteArray patch(BasaltDriver::kPatchSize, '\0');
    for (int i = 0; i < patch.size(); ++i)
        patch[i] = char(0x40 + i);
    setup->patchPath = dir.filePath(QStringLiteral("patch.bin"));
    setup->firmwarePath = dir.filePath(QStringLiteral("ram.s28"));
    QFile patchFile(setup->patchPath);
    QFile imageFile(setup->firmwarePath);
    return patchFile.open(QIODevice::WriteOnly) && patchFile.write(patch) == patch.size() &&
           imageFile.open(QIODevice::WriteOnly) && imageFile.write(image) == image.size();
}

void BM_SerialBridgeArrival(benchmark::State& state)
{
    const auto device = Device(state.range(0));
    const bool probeOnly = state.range(1) != 0;
    QTemporaryDir dir;
    BasaltDriver::Setup setup;
    if (!dir.isValid() || !WriteBasaltCode(dir, &setup)) {
        state.SkipWithError("cannot write the Basalt code files");
        return;
    }
    if (device == Device::BasaltQuickStart) {
        setup.patchStartMs = 0;
        setup.firmwareStartMs = 0;
    }
    NorvaInterfaceFactory::RegisterRange(ZData::None, ZData::LastWirelessSensor,
                                         [](int type, int subtype) -> std::unique_ptr<INorvaInterface> {
                                             return std::make_unique<FakeNorvaInterface>(type, subtype);
                                         });

    double holdTotal = 0;
    double listedTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EmulatedUsbDriverMgr* usbDevices = nullptr;
        UsbDriverMgrSet usbSet{UsbDriverMgrCreators{[&usbDevices] {
                                                        auto manager = std::make_unique<EmulatedUsbDriverMgr>();
                                                        usbDevices = manager.get();
                                                        return manager;
                                                    },
                                                    nullptr, nullptr}};
        FakeMonotonicClock clock;
        FakeUsbDriverTiming usbTiming;
        NorvaHardware::CreateInstance(true, &clock, &usbSet);
        NorvaHardware* hardware = NorvaHardware::Instance();
        hardware->SetUsbDriverTiming(&usbTiming);
        hardware->UsbArrivals().SetBasaltSetup(setup);
        hardware->UsbArrivals().SetSerialBridgeCreator([]() -> std::unique_ptr<IUSBToSerialDriver> {
            return std::make_unique<USBToSerialDriver>(true);
        });

        GraniteEmulator granite;
        BasaltEmulator basalt;
        auto bridge = std::make_unique<UsbSerialBridgeEmulator>();
        UsbSerialBridgeEmulator* raw = bridge.get();
        if (device == Device::Granite) {
            bridge->SetPeer([&granite](const QByteArray& written) { granite.ReceiveSerial(written); });
            granite.SetSerialSink([raw](const QByteArray& bytes) { raw->SendToHost(bytes); });
        } else {
            basalt.SetBaudSource([raw] { return raw->GetBaudRate(); });
            bridge->SetPeer([&basalt](const QByteArray& written) { basalt.ReceiveSerial(written); });
            basalt.SetSerialSink([raw](const QByteArray& bytes) { raw->SendToHost(bytes); });
        }
        usbDevices->Plug(std::move(bridge));
        state.ResumeTiming();

        QElapsedTimer held;
        qint64 holdNs = 0;
        if (probeOnly) {
            // What the arrival held before the probe moved to a worker: the
            // probe itself, on the calling thread.
            USBToSerialDriver port(true);
            port.SetUsbDriver(raw);
            held.start();
            const int type = hardware->DetectNorvaSerialDevice(&port);
            holdNs = held.nsecsElapsed();
            port.StopDataThread();
            state.PauseTiming();
            const bool found = type == (device == Device::Granite ? ZData::Granite : ZData::Basalt);
            hardware->UsbArrivals().CloseDetectionPorts();
            NorvaHardware::DestroyInstance();
            state.ResumeTiming();
            if (!found) {
                state.SkipWithError("the probe found nothing");
                break;
            }
            holdTotal += holdNs / 1e6;
            listedTotal += holdNs / 1e6;
            continue;
        }
        held.start();
        hardware->Rescan();
        holdNs = held.nsecsElapsed();

        state.PauseTiming();
        // The arrival may have listed the interface already; else the probe's
        // answer comes through the event loop.
        QElapsedTimer deadline;
        deadline.start();
        while (hardware->GetInterfaces().isEmpty() && deadline.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
        const qint64 listedNs = held.nsecsElapsed();
        const bool listed = !hardware->GetInterfaces().isEmpty();
        hardware->UsbArrivals().CloseDetectionPorts();
        NorvaHardware::DestroyInstance();
        state.ResumeTiming();
        if (!listed) {
            state.SkipWithError("the interface was never listed");
            break;
        }
        holdTotal += holdNs / 1e6;
        listedTotal += listedNs / 1e6;
    }
    NorvaInterfaceFactory::Unregister();
    state.counters["hold_ms"] = benchmark::Counter(holdTotal, benchmark::Counter::kAvgIterations);
    state.counters["listed_ms"] = benchmark::Counter(listedTotal, benchmark::Counter::kAvgIterations);
    state.counters["rescan_period_ms"] = 1000;
}

BENCHMARK(BM_SerialBridgeArrival)
    ->ArgNames({"device", "probe_only"})
    ->ArgsProduct({{int(Device::Granite), int(Device::BasaltQuickStart), int(Device::BasaltDeviceStart)}, {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
