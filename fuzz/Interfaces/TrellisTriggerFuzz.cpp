// A Trellis interface watching its device's own trigger, with the device's
// side played from arbitrary bytes. The first bytes set the trigger (edge,
// level, times before and after it) on a triggering sensor; the run is
// prepared (the trigger record armed) and started; the channel's status bytes
// come from the input; when one fires, the interface asks the device for the
// trigger's status words and then for the frame around it, and both answers
// come from the input too. Whatever the device says: the frame read asks for
// no more than a frame can hold, no read goes past its buffer (the
// sanitizers watch), a completed frame leaves the trigger fired, and the
// interface and its sensor go cleanly.
//
// Input: edge kind, level (2 bytes), milliseconds before and after the
// trigger (2 bytes each), the count and bytes of status records, then for
// each of the device's replies once the trigger fired a mode byte (0 the emulator's own
// answer, 1 the input's bytes, 2 a failed transfer) with, for 1, a length
// byte (the status words) or two (the frame) and the bytes.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "Interfaces/TrellisInterface.h"
#include "Transports/TrellisDriver.h"
#include "Transports/UsbDriverMgrSet.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/FakeKeyboardState.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/ByteScript.h"
#include "support/TrellisPoll.h"

#include <QCoreApplication>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The sensor model's datasheets hold a sensor that triggers on its own
// (the product's sensors do not).
constexpr int kTriggeringSensor = 5009;
constexpr int kTriggerStatusRequest = 11;
constexpr int kTriggerRecordSize = 12;
constexpr int kLargestFrame = 512 * kTriggerRecordSize;

FakeMonotonicClock& Clock()
{
    static FakeMonotonicClock clock;
    return clock;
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
        created->SetDatasheetFolder(QStringLiteral(KINETRA_FIXTURES_DIR "/SensorModel"));
        created->GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
        if (created->SummarizeSensors() == 0)
            std::abort();
        NorvaSensor::RegisterCreator(created);
        static UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
        NorvaHardware::CreateInstance(true, &Clock(), &noUsb);
        return created;
    }();
    return *manager;
}

// A block of the device's framed stream for channel 0.
QByteArray Framed(const QByteArray& data)
{
    return QByteArray("\xC3\x00", 2) + char(data.size()) + QByteArray(1, '\0') + data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DatasheetManager& datasheets = Datasheets();
    FuzzSupport::ByteScript script{data, size};
    const int edgeKind = std::max(0, script.Byte()) % 4;
    const double level = double(qint16(script.Word()));
    const double before = script.Word() / 1000.0;
    const double after = script.Word() / 1000.0;
    const QByteArray status = script.Take(std::max(0, script.Byte()) % 128);

    TrellisEmulator device(4, 2);
    EmulatedSensor fast;
    fast.memory = EmulatedSensor::MakeMemory(kTriggeringSensor, QByteArray("DS"));
    fast.records = [](qint64, double, int size) { return QByteArray(size, '\0'); };
    device.AttachSensor(0, fast);
    NorvaTriggerState& trigger = NorvaHardware::Instance()->GetNorvaTriggerState();
    int largestAsk = 0;
    device.SetRequestHandler(0xC6, [&script, &largestAsk, &trigger](const EmulatedRequest& request, bool* ok,
                                                                    QByteArray* answer) {
        // Until the trigger fires, the emulator answers as a device would.
        if (!request.in || !trigger.IsFired())
            return false;
        const bool statusWords = (request.value & 0xFF) == kTriggerStatusRequest;
        if (!statusWords)
            largestAsk = std::max(largestAsk, request.length);
        const int mode = script.Byte();
        if (mode <= 0 || mode % 3 == 0)
            return false;
        *ok = mode % 3 == 1;
        if (*ok)
            *answer = script.Take(statusWords ? script.Byte() : script.Word()).left(request.length);
        return true;
    });

    {
        TrellisInterface trellis(3, &datasheets, &NorvaHardware::Instance()->GetInterfaceHost());
        if (trellis.SetDriver(&device)) {
            trellis.GetChannel(0)->SetManualChoice(true);
            NorvaSensor* sensor = trellis.AddSensor({trellis.GetChannel(0)}, kTriggeringSensor, false, false);
            Check(sensor != nullptr);
            Check(sensor->SetSamplePeriod(0.001) == 0);
            for (const auto& measurement : sensor->GetAllMeasurements())
                measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, false);
            trigger.SetTrigger(edgeKind, sensor->FindMeasurementById(2), true, level, before, after);
            if (trellis.PrepareSampling() && trellis.StartSampling(INorvaInterface::kNoStartCode)) {
                if (!status.isEmpty()) {
                    const QByteArray block = Framed(status);
                    trellis.GetTrellisDriver()->QueueStreamBytes(reinterpret_cast<const uchar*>(block.constData()),
                                                                 block.size());
                }
                for (int i = 0; i < 3 && !sensor->IsFrameComplete(); ++i)
                    FuzzSupport::PollTrellis(trellis);
                if (sensor->IsFrameComplete())
                    Check(trigger.IsFired());
                trellis.StopSampling();
            }
            // The next input starts from a trigger that is not set.
            trigger.SetTrigger(0, nullptr, false, 0.0, 0.0, 0.0);
            trigger.SetFired(false);
            trigger.SetInhibited(false);
            trellis.SetDriver(nullptr);
        }
    }
    Check(largestAsk <= kLargestFrame);
    NorvaHardware::Instance()->RemoveAllInterfaces();
    return 0;
}
