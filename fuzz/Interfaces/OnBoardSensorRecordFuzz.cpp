// The computer's own sensors from arbitrary platform records. The first byte
// picks which of the five channels get a platform source, whether the sound
// sensor's first measurement arms a trigger (its records then become one
// frame per measurement) and whether instant readings are asked for; then
// each step names a channel (its top bit fails that source's next read), a
// length and the records that arrive, and polls. Whatever arrives (partial
// records, records of another size, NaN and infinite doubles): no read goes
// past the records (the sanitizers watch), and every source is let go when
// the interface goes.
#include "Datasheets/DatasheetManager.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "Interfaces/OnBoardSensorInterface.h"
#include "Interfaces/OnBoardSensorSource.h"
#include "support/ByteScript.h"
#include "support/QuartzFixtureHardware.h"

#include <array>
#include <cstdint>
#include <memory>

using FuzzSupport::Require;

namespace {

// What the platform delivered to a channel, and what the interface asked of it.
struct SourceLog
{
    QByteArray pending;
    bool failNextRead = false;
    int stops = 0;
    int releases = 0;
    int disconnects = 0;
};

class ScriptedSource : public OnBoardSensorSource
{
public:
    explicit ScriptedSource(SourceLog* log) : m_log(log) {}
    void Release() override { ++m_log->releases; }
    void SetSamplePeriod(double seconds) override { Require(seconds == seconds); }
    void Stop() override { ++m_log->stops; }
    void Disconnect() override { ++m_log->disconnects; }
    bool ReadPending(QByteArray& records) override
    {
        if (m_log->failNextRead) {
            m_log->failNextRead = false;
            return false;
        }
        records.append(m_log->pending);
        m_log->pending.clear();
        return true;
    }

private:
    SourceLog* m_log;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DatasheetManager& datasheets =
        FuzzSupport::FixtureHardware(QStringLiteral(KINETRA_FIXTURES_DIR "/InterfaceModels"));
    NorvaHardware* hardware = NorvaHardware::Instance();
    FuzzSupport::ByteScript script{data, size};
    const int setup = std::max(0, script.Byte());

    std::array<SourceLog, OnBoardSensorInterface::kChannelCount> logs;
    {
        OnBoardSensorInterface onBoard(&datasheets, &hardware->GetInterfaceHost());
        for (int channel = 0; channel < OnBoardSensorInterface::kChannelCount; ++channel) {
            onBoard.AddSensorToChannel(onBoard.GetChannel(channel),
                                       OnBoardSensorInterface::SensorIdOfChannel(channel), false);
            if (setup & (1 << channel))
                onBoard.SetSource(channel, std::make_unique<ScriptedSource>(&logs[size_t(channel)]));
        }
        auto* sound = dynamic_cast<NorvaSensor*>(
            onBoard.GetChannel(OnBoardSensorInterface::kSoundChannel)->GetSensor());
        NorvaTriggerState trigger(*hardware);
        if ((setup & 0x20) && sound && !sound->GetAllMeasurements().empty()) {
            sound->SetSamplePeriod(0.001);
            trigger.SetTriggerMeasurement(sound->GetAllMeasurements().front().get());
        }
        const bool instant = (setup & 0x40) != 0;
        const bool sampling = onBoard.StartSampling(0);
        for (int step = 0; step < 64 && script.at < script.size; ++step) {
            const int selector = std::max(0, script.Byte());
            SourceLog& log = logs[size_t((selector & 0x7F) % OnBoardSensorInterface::kChannelCount)];
            log.failNextRead = (selector & 0x80) != 0;
            log.pending.append(script.Take(std::max(0, script.Byte())));
            if (instant) {
                const int channel = (selector & 0x7F) % OnBoardSensorInterface::kChannelCount;
                auto* sensor = dynamic_cast<NorvaSensor*>(onBoard.GetChannel(channel)->GetSensor());
                if (sensor && !sensor->GetAllMeasurements().empty())
                    onBoard.ReadInstantValue(sensor->GetAllMeasurements().front().get());
            } else if (sampling) {
                NorvaPollContext poll(&trigger, hardware, nullptr, nullptr);
                onBoard.PollForData(poll);
            }
        }
        if (sampling)
            onBoard.StopSampling();
    }
    for (int channel = 0; channel < OnBoardSensorInterface::kChannelCount; ++channel) {
        // The sound source is let go by disconnecting it, the others by
        // releasing their platform sensor.
        const SourceLog& log = logs[size_t(channel)];
        if (setup & (1 << channel))
            Require(channel == OnBoardSensorInterface::kSoundChannel
                        ? log.disconnects >= 1 && log.releases == 0
                        : log.releases == 1);
    }
    hardware->RemoveAllInterfaces();
    return 0;
}
