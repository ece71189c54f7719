// Plays the device's side of a Trellis interface that carries digital
// adapters, from arbitrary bytes. The first byte chooses the adapters on its
// two ports (the motion adapter, the two-input adapter or a photogate timer
// on the first; none or one of them on the second), the second the adapters'
// state byte (their input bits), the next sixteen a photogate's stored gate
// spacing; then every vendor request is, as the next input byte says,
// answered by the emulator's own table, answered with the input's next bytes,
// or failed. Over that device the interface finds the adapters, the digital
// adapter interface gets sensors on their inputs, polls the inputs' plugs,
// reads a photogate's gate calibration and each sensor's instant value
// through the adapter's single record. Checks: no read beyond a buffer (the
// sanitizers watch); a gate spacing is kept only inside its bounds and otherwise left alone; an
// instant value is a finite number (0 when nothing could be read); and
// everything goes cleanly.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "Interfaces/NorvaDigitalInterface.h"
#include "Interfaces/TrellisDigitalInterface.h"
#include "Interfaces/TrellisInterface.h"
#include "Transports/UsbDriverMgrSet.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/ByteScript.h"

#include <QCoreApplication>
#include <QDomElement>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The power interface, with two ports.
constexpr int kProduct = 5;
constexpr int kInterfaceType = 4;
constexpr int kAdapters[] = {1129, 1128, 266, 2055};

FakeMonotonicClock& Clock()
{
    static FakeMonotonicClock clock;
    return clock;
}

DatasheetManager* SetUpOnce()
{
    static DatasheetManager* datasheets = [] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        qInstallMessageHandler(&Quiet);
        DatasheetManager* manager = DatasheetManager::Instance();
        manager->SetDatasheetFolder(QStringLiteral(KINETRA_FIXTURES_DIR "/DigitalAdapters"));
        manager->GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
        if (manager->SummarizeSensors() == 0)
            std::abort();
        NorvaSensor::RegisterCreator(manager);
        TrellisDigitalInterface::RegisterCreator(manager);
        NorvaDigitalInterface::RegisterCreator();
        static UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
        NorvaHardware::CreateInstance(true, &Clock(), &noUsb);
        return manager;
    }();
    return datasheets;
}

EmulatedSensor Adapter(int sensorId, int statusByte, const QByteArray& spacing)
{
    EmulatedSensor adapter;
    adapter.memory = EmulatedSensor::MakeMemory(sensorId, QByteArray("DS"));
    adapter.statusByte = quint8(statusByte);
    adapter.calibrationPages[1] = spacing;
    return adapter;
}

// A sensor the input offers, chosen by the script, placed on the digital channel.
void PlaceOnInput(TrellisDigitalInterface& digital, DatasheetManager& datasheets, int position,
                  FuzzSupport::ByteScript& script)
{
    NorvaInterfaceChannel* channel = digital.GetChannel(position);
    QVector<QPair<QString, int>> offered;
    if (!channel || !digital.ListSelectableSensors(channel->GetChannelID(), offered) || offered.isEmpty())
        return;
    const int sensorId = offered.at(std::max(0, script.Byte()) % offered.size()).second;
    QDomElement datasheet;
    auto sensor = std::make_unique<NorvaSensor>();
    if (!datasheets.GetSensorDatasheet(sensorId, datasheet) || !sensor->LoadDatasheet(datasheet))
        return;
    sensor->SetInterface(&digital);
    if (digital.AttachSensor(sensor.get(), {channel}))
        sensor.release(); // the channel owns it now
}

void Exercise(TrellisInterface& trellis, DatasheetManager& datasheets, FuzzSupport::ByteScript& script)
{
    trellis.PollForConnections();
    auto* digital = dynamic_cast<TrellisDigitalInterface*>(
        NorvaHardware::Instance()->Roster().GetDigitalAdapterInterface(false));
    if (!digital)
        return;
    for (const TrellisDigitalInterface::Port& port : digital->GetPorts()) {
        if (port.adapter)
            PlaceOnInput(*digital, datasheets, port.firstChannel, script);
    }

    // The inputs' plugs, read twice: the second read finds the first's state.
    for (int round = 0; round < 2; ++round)
        digital->PollForConnections();

    std::vector<INorvaSensor*> adapters;
    for (const TrellisDigitalInterface::Port& port : digital->GetPorts())
        adapters.push_back(port.adapter);
    for (INorvaSensor* adapter : adapters) {
        if (!adapter)
            continue;
        double spacing = -1.0;
        if (digital->ReadDeftGateCal(adapter, &spacing))
            Check(spacing > TrellisDigitalInterface::kMinGateSpacing &&
                  spacing < TrellisDigitalInterface::kMaxGateSpacing);
        else
            Check(spacing == -1.0);
    }

    for (int i = 0; i < digital->GetChannelCount(); ++i) {
        Zuzer::ISensor* sensor = digital->GetChannel(i)->GetSensor();
        if (!sensor)
            continue;
        // One measurement a sensor: a motion sensor's read waits for its echo.
        for (Zuzer::IMeasurement* measurement : sensor->GetMeasurements()) {
            Check(std::isfinite(digital->ReadInstantValue(measurement)));
            break;
        }
    }
    Check(digital->ReadInstantValue(nullptr) == 0.0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DatasheetManager* datasheets = SetUpOnce();
    FuzzSupport::ByteScript script{data, size};
    const int pick = std::max(0, script.Byte());
    const int status = std::max(0, script.Byte());
    const QByteArray spacing = script.Take(16);

    TrellisEmulator device(kProduct, 2);
    device.AttachSensor(0, Adapter(kAdapters[pick % 4], status, spacing));
    if (const int second = (pick / 4) % 5; second > 0)
        device.AttachSensor(1, Adapter(kAdapters[second - 1], status >> 1, spacing));
    for (int code = 0; code < 256; ++code) {
        device.SetRequestHandler(code,
                                 [&script](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
                                     const int mode = script.Byte();
                                     // 0 (and the input's end): the emulator answers as a device would.
                                     if (mode <= 0 || mode % 4 == 0)
                                         return false;
                                     *ok = mode % 4 != 3;
                                     if (request.in && *ok)
                                         *answer = script.Take(script.Byte());
                                     return true;
                                 });
    }

    {
        TrellisInterface trellis(kInterfaceType, datasheets, &NorvaHardware::Instance()->GetInterfaceHost());
        if (trellis.SetDriver(&device)) {
            Exercise(trellis, *datasheets, script);
            trellis.SetDriver(nullptr);
        }
    }
    NorvaHardware::Instance()->RemoveAllInterfaces();
    return 0;
}
