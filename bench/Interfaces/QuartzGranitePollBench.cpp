// The record decoding of the universal interface and of the Granite
// interface, each beside a hand-written loop over the same words in the same
// run.
//
// Universal interface: one 50 ms poll of analog blocks at the fastest rate a
// scan of two slots runs (one pair of converters, 100 ns: 500 000 scans, two
// megabytes in blocks of the largest payload), polled through the interface
// as the program polls it, with a voltage sensor on each slot. Beside it the
// same words turned into the same volts by a bare loop, once handing them to
// the same sensors in one call per block and slot (the cheapest delivery),
// once into a buffer only. The poll's own time is also read against the
// 100 ms budget a poll has before it yields.
//
// Granite: one full stream read (2048 bytes, the most a poll takes) of scan
// records with two analog channels, polled through the interface, beside a
// bare loop over the same records.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/ZNewDataEventArgs.h"
#include "Interfaces/GraniteInterface.h"
#include "Interfaces/QuartzInterface.h"
#include "Transports/QuartzDriver.h"
#include "Transports/UsbDriverMgrSet.h"
#include "emulators/QuartzEmulator.h"
#include "fakes/FakeGraniteDriver.h"
#include "fakes/FakeKeyboardState.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeQuartzDevice.h"

#include <benchmark/benchmark.h>

#include <QtEndian>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kVoltSensor = 7001;
// 50 ms at 100 ns a scan.
constexpr int kScansPerPoll = 500000;
// The largest payload a block carries that holds whole scans of two words.
constexpr int kScansPerBlock = 65532 / 4;
constexpr double kRawStep = 1.0 / 16384.0;
constexpr double kGraniteScale = 3276.8;

FakeMonotonicClock& BenchClock()
{
    static FakeMonotonicClock clock;
    return clock;
}

// The fixture datasheets (the voltage sensor) and the hardware manager, made
// once for the program.
DatasheetManager& BenchDatasheets()
{
    static DatasheetManager* manager = [] {
        auto* created = new DatasheetManager;
        created->SetKeyboardState(std::make_unique<FakeKeyboardState>());
        created->SetDatasheetFolder(QStringLiteral(KINETRA_FIXTURES_DIR "/Quartz"));
        created->GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
        created->SummarizeSensors();
        NorvaSensor::RegisterCreator(created);
        static UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
        NorvaHardware::CreateInstance(true, &BenchClock(), &noUsb);
        return created;
    }();
    return *manager;
}

// Counts the values a measurement raised.
struct ValueCount : ZEventHandlerHost
{
    void OnNewData(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args) { values += args.GetRecordCount(); }
    qint64 values = 0;
};

void Configure(NorvaSensor* sensor, ValueCount& count)
{
    for (const auto& measurement : sensor->GetAllMeasurements())
        measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, true);
    if (!sensor->GetDataMeasurementList().empty())
        sensor->GetDataMeasurementList().front()->NewData.AddHandler(MakeDelegate(&count, &ValueCount::OnNewData));
}

// ---- the universal interface ----

struct QuartzRoad
{
    QuartzRoad()
    {
        DatasheetManager& datasheets = BenchDatasheets();
        QByteArray calibration(QuartzDriver::kAdcCalibrationSize, '\0');
        qToLittleEndian<quint32>(8192000, calibration.data());
        qToLittleEndian<quint32>(8192000, calibration.data() + 4);
        emulator.SetAdcCalibration(calibration);
        quartz = std::make_unique<QuartzInterface>(QuartzInterface::kQuartzType, &datasheets,
                                                   &NorvaHardware::Instance()->GetInterfaceHost(),
                                                   std::make_unique<QuartzDriver>(false));
        quartz->SetDriver(&emulator);
        quartz->SetSampleDevice(&device);
        // The poll's budget runs on the program's own monotonic clock.
        for (int channel : {4, 5}) {
            auto* sensor = dynamic_cast<NorvaSensor*>(
                quartz->AddSensorToChannel(quartz->GetChannel(channel), kVoltSensor, false));
            if (!sensor)
                return;
            sensor->SetSamplePeriod(1e-7);
            Configure(sensor, counts[sensors.size()]);
            sensors.push_back(sensor);
        }
        quartz->OnSensorsChanged();
        if (quartz->GetRunState().scanList.size() != 2)
            return;
        scanSlots = {quartz->GetRunState().scanList[0], quartz->GetRunState().scanList[1]};
        if (!quartz->StartSampling(0))
            return;
        // Top rate: the converters' 100 ns, no time between the pair's conversions.
        quartz->RunState().conversionTime = 1e-7;
        quartz->RunState().analogPeriod = 1e-7;
        // A slow wave on the first slot, a ramp on the second.
        for (int first = 0; first < kScansPerPoll; first += kScansPerBlock) {
            const int scans = std::min(kScansPerBlock, kScansPerPoll - first);
            uchar header[4];
            qToLittleEndian<quint32>(quint32(0xC3 | (4 << 8) | ((scans * 4) << 16)), header);
            stream.append(reinterpret_cast<const char*>(header), 4);
            for (int i = 0; i < scans; ++i) {
                uchar words[4];
                const int k = first + i;
                qToLittleEndian<quint16>(quint16(8192 + std::lround(4000 * std::sin(k * 1e-4))), words);
                qToLittleEndian<quint16>(quint16(k & 0x3FFF), words + 2);
                stream.append(reinterpret_cast<const char*>(words), 4);
            }
        }
        ready = true;
    }
    ~QuartzRoad()
    {
        if (quartz) {
            quartz->StopSampling();
            quartz->SetDriver(nullptr);
        }
        quartz.reset();
        NorvaHardware::Instance()->RemoveAllInterfaces();
    }

    // The same volts the interface gives a gain-1 input at a zero offset.
    static double Volts(quint16 raw) { return (10.0 - double(raw) * kRawStep * 20.0) * 2.0; }

    QuartzEmulator emulator;
    FakeQuartzDevice device;
    std::unique_ptr<QuartzInterface> quartz;
    std::vector<NorvaSensor*> sensors;
    ValueCount counts[2];
    std::vector<int> scanSlots;
    QByteArray stream;
    bool ready = false;
};

// The hand-written loop: each block's words in scan order turned into volts,
// one run of doubles per slot.
template <typename Deliver> void QuartzHandLoop(const QByteArray& stream, std::vector<double> (&volts)[2],
                                                Deliver deliver)
{
    const auto* bytes = reinterpret_cast<const uchar*>(stream.constData());
    int at = 0;
    while (at + 4 <= stream.size()) {
        const quint32 header = qFromLittleEndian<quint32>(bytes + at);
        const int length = int(header >> 16);
        const uchar* words = bytes + at + 4;
        const int scans = length / 4;
        volts[0].resize(size_t(scans));
        volts[1].resize(size_t(scans));
        for (int i = 0; i < scans; ++i) {
            volts[0][size_t(i)] = QuartzRoad::Volts(qFromLittleEndian<quint16>(words + 4 * i));
            volts[1][size_t(i)] = QuartzRoad::Volts(qFromLittleEndian<quint16>(words + 4 * i + 2));
        }
        deliver(volts);
        at += 4 + ((length + 3) & ~3);
    }
}

void BM_QuartzAnalogPoll(benchmark::State& state)
{
    QuartzRoad road;
    if (!road.ready) {
        state.SkipWithError("the universal interface did not start a two-slot scan");
        return;
    }
    NorvaHardware* hardware = NorvaHardware::Instance();
    qint64 polls = 0;
    for (auto _ : state) {
        road.device.stream = road.stream;
        road.device.position = 0;
        NorvaPollContext poll(&hardware->GetNorvaTriggerState(), hardware, nullptr, nullptr);
        road.quartz->PollForData(poll);
        // Blocks left over mean the poll ran past its budget and yielded.
        if (road.device.AvailableSampleBytes() != 0 || !road.quartz->IsSampling()) {
            state.SkipWithError("the poll yielded at its budget or stopped the run");
            break;
        }
        ++polls;
    }
    state.counters["values/poll"] =
        double(road.counts[0].values + road.counts[1].values) / double(std::max<qint64>(polls, 1));
    state.SetBytesProcessed(qint64(state.iterations()) * road.stream.size());
}
BENCHMARK(BM_QuartzAnalogPoll)->Unit(benchmark::kMillisecond);

void BM_QuartzAnalogHandLoopToSensors(benchmark::State& state)
{
    QuartzRoad road;
    if (!road.ready) {
        state.SkipWithError("the universal interface did not start a two-slot scan");
        return;
    }
    std::vector<double> volts[2];
    qint64 polls = 0;
    for (auto _ : state) {
        QuartzHandLoop(road.stream, volts, [&](std::vector<double>(&runs)[2]) {
            for (int s = 0; s < 2; ++s)
                road.sensors[size_t(s)]->ProcessSampleData(reinterpret_cast<const uchar*>(runs[s].data()),
                                                           int(runs[s].size() * sizeof(double)), false);
        });
        ++polls;
    }
    state.counters["values/poll"] =
        double(road.counts[0].values + road.counts[1].values) / double(std::max<qint64>(polls, 1));
    state.SetBytesProcessed(qint64(state.iterations()) * road.stream.size());
}
BENCHMARK(BM_QuartzAnalogHandLoopToSensors)->Unit(benchmark::kMillisecond);

void BM_QuartzAnalogHandLoopAlone(benchmark::State& state)
{
    QuartzRoad road;
    if (!road.ready) {
        state.SkipWithError("the universal interface did not start a two-slot scan");
        return;
    }
    std::vector<double> volts[2];
    for (auto _ : state) {
        QuartzHandLoop(road.stream, volts, [](std::vector<double>(&runs)[2]) {
            benchmark::DoNotOptimize(runs[0].data());
            benchmark::DoNotOptimize(runs[1].data());
            benchmark::ClobberMemory();
        });
    }
    state.SetBytesProcessed(qint64(state.iterations()) * road.stream.size());
}
BENCHMARK(BM_QuartzAnalogHandLoopAlone)->Unit(benchmark::kMillisecond);

// ---- Granite ----

struct GraniteRoad
{
    GraniteRoad()
    {
        DatasheetManager& datasheets = BenchDatasheets();
        granite = std::make_unique<GraniteInterface>(&datasheets, &NorvaHardware::Instance()->GetInterfaceHost());
        auto owned = std::make_unique<FakeGraniteDriver>();
        driver = owned.get();
        granite->SetGraniteDriver(std::move(owned));
        // Two analog inputs.
        for (int channel : {0, 1}) {
            auto* sensor = dynamic_cast<NorvaSensor*>(
                granite->AddSensorToChannel(granite->GetChannel(channel), kVoltSensor, false));
            if (!sensor)
                return;
            Configure(sensor, counts[sensors.size()]);
            sensors.push_back(sensor);
        }
        if (!granite->PrepareSampling() || !granite->StartSampling(0))
            return;
        // Whole records of 1 + 2 × 2 bytes filling one read.
        const int records = GraniteInterface::kBufferSize / 5;
        for (int k = 0; k < records; ++k) {
            uchar record[5];
            record[0] = 0x10;
            qToBigEndian<qint16>(qint16(std::lround(16000 * std::sin(k * 0.01))), record + 1);
            qToBigEndian<qint16>(qint16(k * 7 - 16000), record + 3);
            read.append(reinterpret_cast<const char*>(record), 5);
        }
        ready = true;
    }
    ~GraniteRoad()
    {
        if (granite)
            granite->StopSampling();
        granite.reset();
        NorvaHardware::Instance()->RemoveAllInterfaces();
    }

    std::unique_ptr<GraniteInterface> granite;
    FakeGraniteDriver* driver = nullptr;
    std::vector<NorvaSensor*> sensors;
    ValueCount counts[2];
    QByteArray read;
    bool ready = false;
};

void BM_GraniteScanPoll(benchmark::State& state)
{
    GraniteRoad road;
    if (!road.ready) {
        state.SkipWithError("the Granite interface did not start");
        return;
    }
    NorvaHardware* hardware = NorvaHardware::Instance();
    qint64 polls = 0;
    for (auto _ : state) {
        road.driver->chunks.append(road.read);
        NorvaPollContext poll(&hardware->GetNorvaTriggerState(), hardware, nullptr, nullptr);
        road.granite->PollForData(poll);
        ++polls;
    }
    state.counters["values/poll"] =
        double(road.counts[0].values + road.counts[1].values) / double(std::max<qint64>(polls, 1));
    state.SetBytesProcessed(qint64(state.iterations()) * road.read.size());
}
BENCHMARK(BM_GraniteScanPoll)->Unit(benchmark::kMicrosecond);

// The same records by hand: per record, the two words to volts, each value
// handed to its sensor as the interface hands it (one record a call).
void BM_GraniteScanHandLoopToSensors(benchmark::State& state)
{
    GraniteRoad road;
    if (!road.ready) {
        state.SkipWithError("the Granite interface did not start");
        return;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(road.read.constData());
    const int records = road.read.size() / 5;
    qint64 polls = 0;
    for (auto _ : state) {
        for (int k = 0; k < records; ++k) {
            const uchar* record = bytes + 5 * k;
            for (int s = 0; s < 2; ++s) {
                const double v = double(qFromBigEndian<qint16>(record + 1 + 2 * s)) / kGraniteScale;
                road.sensors[size_t(s)]->ProcessSampleData(reinterpret_cast<const uchar*>(&v), int(sizeof v), false);
            }
        }
        ++polls;
    }
    state.counters["values/poll"] =
        double(road.counts[0].values + road.counts[1].values) / double(std::max<qint64>(polls, 1));
    state.SetBytesProcessed(qint64(state.iterations()) * road.read.size());
}
BENCHMARK(BM_GraniteScanHandLoopToSensors)->Unit(benchmark::kMicrosecond);

void BM_GraniteScanHandLoopAlone(benchmark::State& state)
{
    GraniteRoad road;
    if (!road.ready) {
        state.SkipWithError("the Granite interface did not start");
        return;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(road.read.constData());
    const int records = road.read.size() / 5;
    std::vector<double> volts(size_t(records) * 2);
    for (auto _ : state) {
        for (int k = 0; k < records; ++k) {
            const uchar* record = bytes + 5 * k;
            volts[size_t(2 * k)] = double(qFromBigEndian<qint16>(record + 1)) / kGraniteScale;
            volts[size_t(2 * k + 1)] = double(qFromBigEndian<qint16>(record + 3)) / kGraniteScale;
        }
        benchmark::DoNotOptimize(volts.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(qint64(state.iterations()) * road.read.size());
}
BENCHMARK(BM_GraniteScanHandLoopAlone)->Unit(benchmark::kMicrosecond);

} // namespace
