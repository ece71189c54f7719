// Decodes arbitrary bytes as the stream of one of the digital adapter's
// adapters. The first byte chooses the adapter (the motion adapter, the
// two-input adapter or one of the two photogates), the second whether the
// pass is raw, whether a counter sits on the adapter's first channels and
// how the stream is cut into reads; the rest is the stream. Whatever the
// adapter sends: every read of a port that exists is taken (true), nothing
// is read or written outside the records (the sanitizers watch), the edges
// reach the digital event interface and the counters' samples their
// measurements, and the adapter lets everything go cleanly.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "Interfaces/IDigitalAdapterHost.h"
#include "Interfaces/NorvaDigitalInterface.h"
#include "Interfaces/NorvaInterface.h"
#include "Interfaces/TrellisDigitalInterface.h"
#include "Transports/UsbDriverMgrSet.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeNorvaSensor.h"

#include <QCoreApplication>
#include <QDomDocument>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The interface that carries the adapters: it takes their mode commands and
// has no calibration to offer.
class Host : public NorvaInterface, public IDigitalAdapterHost
{
public:
    bool WriteSensorRegister(const Zuzer::ISensor*, int, int) override { return true; }
    int GetSensorHardwareState(const Zuzer::ISensor*) override { return 0; }
    bool ReadSensorFactoryCalData(int, int, QVector<double>&) override { return false; }
    bool ReadSensorMemoryCommand(int, int, void*) override { return false; }
    bool IsConnected() const override { return true; }
};

constexpr int kAdapters[] = {1129, 1128, 266, 2055};

FakeMonotonicClock& Clock()
{
    static FakeMonotonicClock clock;
    return clock;
}

void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    qInstallMessageHandler(&Quiet);

    DatasheetManager* datasheets = DatasheetManager::Instance();
    datasheets->SetDatasheetFolder(QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR));
    datasheets->GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
    if (datasheets->SummarizeSensors() == 0)
        std::abort();
    NorvaDigitalInterface::RegisterCreator();
    static UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
    NorvaHardware::CreateInstance(true, &Clock(), &noUsb);
}

// A counter of edges: one 2-byte count a sample.
std::unique_ptr<NorvaSensor> MakeCounter()
{
    QDomDocument document;
    document.setContent(QStringLiteral("<Sensor ID=\"9101\" Name=\"Counter\" IsDigitalCounter=\"1\" "
                                       "DefaultRate=\"10Hz\"><Measurement ID=\"0\" Type=\"RawDigital\" "
                                       "DataSize=\"2\" Visible=\"1\"/></Sensor>"));
    auto counter = std::make_unique<NorvaSensor>();
    Check(counter->LoadDatasheet(document.documentElement()));
    return counter;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    if (size < 2)
        return 0;
    const int adapterId = kAdapters[data[0] % 4];
    const bool rawPass = data[1] & 1;
    const bool withCounter = data[1] & 2;
    const int piece = (data[1] >> 2) + 1;
    const uchar* stream = data + 2;
    const int length = int(size - 2);

    NorvaHardware* hardware = NorvaHardware::Instance();
    Host host;
    FakeNorvaSensor adapterSensor(adapterId, 0.001);
    adapterSensor.hardwareInterface = &host;
    {
        TrellisDigitalInterface adapter(nullptr, &hardware->GetInterfaceHost());
        Check(adapter.AddDigitalSensor(&adapterSensor, 0));
        if (withCounter && adapter.GetChannelCount() > 0) {
            std::unique_ptr<NorvaSensor> counter = MakeCounter();
            counter->SetInterface(&adapter);
            if (adapter.AttachSensor(counter.get(), {adapter.GetChannel(0)})) {
                counter->SetSamplePeriod(0.003);
                for (const auto& measurement : counter->GetAllMeasurements())
                    measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, true);
                counter.release(); // the adapter's channel owns it now
            }
        }
        adapter.PrepareSampling();
        NorvaPollContext poll(&hardware->GetNorvaTriggerState(), hardware, &adapter,
                              dynamic_cast<INorvaDigitalInterface*>(hardware->GetDigitalEventInterface()));
        for (int at = 0; at < length; at += piece) {
            const int count = std::min(piece, length - at);
            if (rawPass)
                Check(adapter.ProcessData(&adapterSensor, stream + at, count, true));
            else
                Check(adapter.ProcessAdapterData(&adapterSensor, stream + at, count, poll));
        }
        adapter.ClearSensorEntry(&adapterSensor);
    }
    hardware->DeleteDigitalEventInterface();
    return 0;
}
