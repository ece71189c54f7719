// Feeds a Basalt interface the device's packet stream from arbitrary bytes.
// The first byte chooses what sits on the channels (analog sensors with their
// gains, a counter, a rotary counter over both digital channels, a motion
// sensor); then each step hands the port a run of the input's bytes, of a
// length the input names, and polls. Whatever arrives: no read goes past the
// receive buffer or a packet (the sanitizers watch), analog values stay within
// the device's ±10 V, and the interface and its sensors go cleanly.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Interfaces/BasaltInterface.h"
#include "emulators/EmulatedSerialPort.h"
#include "fakes/FakeKeyboardState.h"
#include "support/ByteScript.h"

#include <QCoreApplication>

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

DatasheetManager& Datasheets()
{
    static DatasheetManager* manager = [] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        qInstallMessageHandler(&Quiet);
        auto* created = new DatasheetManager;
        created->SetKeyboardState(std::make_unique<FakeKeyboardState>());
        created->SetDatasheetFolder(QStringLiteral(KINETRA_FIXTURES_DIR "/SerialInterfaces"));
        created->GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
        if (created->SummarizeSensors() == 0)
            std::abort();
        return created;
    }();
    return *manager;
}

NorvaSensor* Place(BasaltInterface& basalt, int sensorId, std::initializer_list<int> positions)
{
    auto sensor = std::make_unique<NorvaSensor>(&Datasheets(), nullptr);
    QDomElement datasheet;
    if (!Datasheets().GetSensorDatasheet(sensorId, datasheet) || !sensor->LoadDatasheet(datasheet))
        return nullptr;
    Zuzer::InterfaceChannelCollection channels;
    for (int position : positions)
        channels.push_back(basalt.GetChannel(position));
    sensor->SetInterface(&basalt);
    if (!basalt.AttachSensor(sensor.get(), channels))
        return nullptr;
    return sensor.release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DatasheetManager& datasheets = Datasheets();
    FuzzSupport::ByteScript script{data, size};
    const int layout = std::max(0, script.Byte());

    EmulatedSerialPort port;
    BasaltInterface basalt(&datasheets, nullptr);
    Check(basalt.GetChannelCount() == 5);
    basalt.SetSerialPort(&port);
    std::vector<NorvaSensor*> analog;
    for (int i = 0; i < 3; ++i) {
        if (!(layout & (1 << i)))
            continue;
        NorvaSensor* sensor = Place(basalt, i == 1 ? 6102 : 6101, {i});
        Check(sensor != nullptr);
        sensor->SetGainIndex((layout >> (3 + i)) & 1 ? 1 + (i % 3) : 0);
        analog.push_back(sensor);
    }
    switch ((layout >> 6) & 3) {
    case 1:
        Place(basalt, 6103, {3});
        Place(basalt, 6103, {4});
        break;
    case 2:
        Place(basalt, 21131, {3, 4});
        break;
    case 3:
        Place(basalt, 1130, {3, 4});
        break;
    default:
        break;
    }

    if (basalt.PrepareSampling() && basalt.StartSampling(INorvaInterface::kNoStartCode)) {
        for (int step = 0; step < 64; ++step) {
            const int length = script.Byte();
            if (length < 0)
                break;
            port.SendToHost(script.Take(length % 97));
            NorvaPollContext poll(nullptr, nullptr, nullptr, nullptr);
            basalt.PollForData(poll);
            for (NorvaSensor* sensor : analog) {
                NorvaMeasurement* volts = sensor->FindMeasurementById(1);
                const double value = volts && volts->GetMacro() ? volts->GetMacro()->GetY() : 0.0;
                Check(std::isfinite(value) && std::fabs(value) <= 32768 / 3276.8);
            }
        }
        basalt.StopSampling();
    }
    return 0;
}
