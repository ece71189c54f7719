// Plays the device's side of the Trellis protocol from arbitrary bytes. The
// first bytes choose the device model and the bytes its stream carries; then
// every vendor request the interface sends is, as the next input byte says,
// answered by the emulator's own table, answered with the input's next bytes,
// or failed. Over that device a Trellis interface detects its sensors, reads
// their memory, factory calibration and an instant value, lists what a
// channel may select, reads the user calibration, a memory command, the
// sensor presence, the product id, a device file, a directory record and raw
// stream bytes, starts a run, polls it, stops it and reads the logger's list
// of runs. Whatever the device answers: no read goes beyond its buffers (the
// sanitizers watch), reads answer no more than they asked for, and the
// interface and its sensors go cleanly.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "Interfaces/TrellisInterface.h"
#include "Transports/TrellisDriver.h"
#include "Transports/UsbDriver.h"
#include "Transports/UsbDriverMgrSet.h"
#include "emulators/EmulatedMotionCart.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/ByteScript.h"
#include "support/ScriptedTrellis.h"
#include "support/TrellisPoll.h"

#include <QCoreApplication>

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

// The device models whose replies differ: the power interface, the
// data logger with a log list, and the handheld logger.
constexpr int kProducts[] = {5, 3, 2, 6};

struct Consent : ZEventHandlerHost
{
    void On(Zuzer::IZuzer&, Zuzer::DownloadLoggedDataQueryArgs& args) { args.mDownloadData = true; }
};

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
    NorvaSensor::RegisterCreator(datasheets);

    // The interface reaches the manager for its events and the sensors it
    // makes; no device of its own is on the manager's USB managers.
    static UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
    NorvaHardware::CreateInstance(true, &Clock(), &noUsb);
    static Consent consent;
    NorvaHardware::Instance()->DownloadLoggedDataQuery.AddHandler(MakeDelegate(&consent, &Consent::On));
}

// The replies the interface and its driver read besides the sensors' own:
// the user calibration block and a single memory command of each channel,
// the sensor presence mask, the product id, a device file and a directory
// record, and raw stream bytes. Each answers no more than it asked for.
void ReadDeviceReplies(TrellisInterface& trellis, UsbDriver& device)
{
    for (int i = 0; i < trellis.GetChannelCount(); ++i) {
        const int channelId = trellis.GetChannel(i)->GetChannelID();
        QByteArray calibration;
        if (trellis.ReadRawUserCalDataFromSensor(channelId, 32, calibration))
            Check(calibration.size() == 32);
        uchar memory[8];
        trellis.ReadSensorMemoryCommand(channelId, int(sizeof(memory)), memory);
    }
    // The USB manager's question for the product id, on the device itself.
    const int productId = device.ReadProductIdByRequest();
    Check(productId >= -1 && productId <= 0xFFFF);
    TrellisDriver* driver = trellis.GetTrellisDriver();
    if (!driver)
        return;
    quint32 mask = 0;
    driver->ReadSensorPresence(&mask);
    if (const quint16 handle = driver->OpenDeviceFile(QStringLiteral("/Runs/run1"), 0, 0, 0)) {
        std::vector<uchar> bytes(64);
        int transferred = -1;
        if (driver->ReadDeviceFile(handle, bytes.data(), int(bytes.size()), &transferred))
            Check(transferred >= 0 && transferred <= int(bytes.size()));
        driver->CloseDeviceFile(handle);
    }
    std::vector<uchar> record(TrellisDriver::kDeviceFileRecordSize);
    driver->ReadDeviceFileBlock(1, record.data(), true, false);
    std::vector<uchar> raw(64);
    int received = -1;
    if (driver->ReadStreamRaw(raw.data(), int(raw.size()), &received))
        Check(received >= 0 && received <= int(raw.size()));
}

void Exercise(TrellisInterface& trellis, UsbDriver& device)
{
    trellis.PollForConnections();
    for (int i = 0; i < trellis.GetChannelCount(); ++i) {
        const NorvaInterfaceChannel* channel = trellis.GetChannel(i);
        QByteArray memory;
        if (trellis.ReadSensorMemory(channel->GetChannelID(), 64, memory))
            Check(memory.size() <= 64);
        QVector<QPair<QString, int>> selectable;
        trellis.ListSelectableSensors(channel->GetChannelID(), selectable);
        QVector<double> calibration;
        trellis.ReadSensorFactoryCalData(i, 1, calibration);
        if (Zuzer::ISensor* sensor = channel->GetSensor()) {
            for (Zuzer::IMeasurement* measurement : sensor->GetMeasurements())
                trellis.ReadInstantValue(measurement);
        }
    }
    ReadDeviceReplies(trellis, device);
    if (trellis.PrepareSampling() && trellis.StartSampling(INorvaInterface::kNoStartCode)) {
        for (int i = 0; i < 3; ++i)
            FuzzSupport::PollTrellis(trellis);
        trellis.StopSampling();
    }
    trellis.RetrieveLoggedRoamerData();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    FuzzSupport::ByteScript script{data, size};
    const int product = kProducts[std::max(0, script.Byte()) % 4];
    const int streamed = std::max(0, script.Byte()) * 4;

    TrellisEmulator device(product, 2);
    device.AttachSensor(0, EmulatedMotionCart::MotionSensor());
    device.SetLogFileList({1, 2});
    device.SetLogFile(0x1001, QByteArray::fromHex("8a52"));
    device.SetFreeRunning(true);
    device.SetSampleLimit(8);
    device.InjectStreamBytes(script.Take(streamed));
    FuzzSupport::AnswerFromScript(device, script);

    {
        TrellisInterface trellis(ZData::Dynamo, nullptr, &NorvaHardware::Instance()->GetInterfaceHost());
        if (trellis.SetDriver(&device)) {
            Exercise(trellis, device);
            trellis.SetDriver(nullptr);
        }
    }
    NorvaHardware::Instance()->RemoveAllInterfaces();
    return 0;
}
