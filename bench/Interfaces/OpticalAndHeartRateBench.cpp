// The spectrometer's boxcar smoothing beside a plain window mean over a
// 3840-pixel spectrum; the schedule drift of the spectrometer's scans and the
// heart-rate strap's samples over 60 simulated seconds beside schedules that
// step by whole milliseconds or sleep a period after each late wake; and one
// poll of the strap at its top rate beside handing the sensor its record by
// hand.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Interfaces/OOInterface.h"
#include "Interfaces/OOScanProcessing.h"
#include "Interfaces/StandardBLEInterface.h"
#include "Platform/IMonotonicClock.h"
#include "Transports/IBLEDevice.h"
#include "Transports/IBLEScanner.h"
#include "fakes/FakeKeyboardState.h"

#include <benchmark/benchmark.h>

#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>

namespace {

QVector<double> BenchSpectrum()
{
    QVector<double> values(3840);
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> noise(0.0, 1.0);
    for (int p = 0; p < values.size(); ++p)
        values[p] = 50.0 + 40.0 * std::sin(p / 200.0) + noise(generator);
    return values;
}

void BM_BoxcarRunningSum(benchmark::State& state)
{
    const QVector<double> spectrum = BenchSpectrum();
    const int w = int(state.range(0));
    for (auto _ : state) {
        QVector<double> values = spectrum;
        OOScanProcessing::Boxcar(values, w);
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_BoxcarRunningSum)->Arg(2)->Arg(10)->Arg(50);

// The reference: every window summed afresh, O(n w).
void BM_BoxcarNaiveWindow(benchmark::State& state)
{
    const QVector<double> spectrum = BenchSpectrum();
    const int w = int(state.range(0));
    for (auto _ : state) {
        QVector<double> values = spectrum;
        for (int p = w; p + w < spectrum.size(); ++p) {
            double sum = 0.0;
            for (int k = p - w; k <= p + w; ++k)
                sum += spectrum[k];
            values[p] = sum / (2 * w + 1);
        }
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_BoxcarNaiveWindow)->Arg(2)->Arg(10)->Arg(50);

// 60 simulated seconds of scans at 30 a second: where the last scan falls
// beside where it should (drift_ms).
void BM_SpectrometerScheduleDrift(benchmark::State& state)
{
    double due = 0.0;
    for (auto _ : state) {
        due = 0.0;
        for (int scan = 0; scan < 1800; ++scan)
            due = OOInterface::NextDueMs(due, 1.0 / 30.0);
        benchmark::DoNotOptimize(due);
    }
    state.counters["drift_ms"] = due - 60000.0;
}
BENCHMARK(BM_SpectrometerScheduleDrift);

// The reference: due times kept in whole milliseconds, each period truncated.
void BM_WholeMillisecondScheduleDrift(benchmark::State& state)
{
    qint64 due = 0;
    for (auto _ : state) {
        due = 0;
        for (int scan = 0; scan < 1800; ++scan)
            due = qint64(1000.0 / 30.0 + double(due));
        benchmark::DoNotOptimize(due);
    }
    state.counters["drift_ms"] = double(due) - 60000.0;
}
BENCHMARK(BM_WholeMillisecondScheduleDrift);

// The reference: sleeping one period after each late wake, the lateness adds up.
void BM_SleepAfterEachSampleDrift(benchmark::State& state)
{
    qint64 now = 0;
    for (auto _ : state) {
        std::mt19937 generator(11);
        std::uniform_int_distribution<int> late(0, 30);
        now = 0;
        for (int sample = 1; sample < 60; ++sample)
            now += 1000 + late(generator);
        benchmark::DoNotOptimize(now);
    }
    state.counters["samples"] = 60;
    state.counters["drift_ms"] = double(now) - 59000.0;
}
BENCHMARK(BM_SleepAfterEachSampleDrift);

class BenchClock : public IMonotonicClock
{
public:
    qint64 GetCounter() const override { return ms.load(); }
    qint64 GetFrequency() const override { return 1000; }
    std::atomic<qint64> ms{1000};
};

// A connected strap whose device never leaves.
class BenchStrap : public IBLEDevice
{
public:
    BenchStrap() : IBLEDevice(QStringLiteral("Polar"), 24) {}
    bool Connect(int) override { return true; }
    bool IsConnected() const override { return true; }
    bool SetNotify(quint32, bool) override { return true; }
};

class BenchScanner : public IBLEScanner
{
public:
    bool StartScan() override { return true; }
    bool StopScan() override { return true; }
    bool IsScanning() const override { return true; }
    bool AdvertiseSyncName(const QString&) override { return true; }
    void GetDevices(QVector<BLEDeviceRecord>&) override {}
    IBLEDevice* FindDevice(const QString&) override { return &device; }
    void DetachConnectedDevices() override {}
    void Sleep() override {}
    void Resume() override {}
    void RemoveDevice(IBLEDevice*) override {}
    BenchStrap device;
};

struct PollSetUp
{
    explicit PollSetUp(const IMonotonicClock* clock = nullptr)
    {
        datasheets.SetKeyboardState(std::make_unique<FakeKeyboardState>());
        datasheets.SetDatasheetFolder(QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR));
        datasheets.GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
        datasheets.SummarizeSensors();
        StandardBLEInterface::Scanners scanners;
        scanners.bridge = [this] { return static_cast<IBLEScanner*>(&scanner); };
        strap = std::make_unique<StandardBLEInterface>(ZData::WirelessHeartRate, &datasheets, nullptr,
                                                       &scanners, clock);
        strap->ConnectToHardware(QStringLiteral("Polar"));
        strap->PollForConnections();
        sensor = dynamic_cast<NorvaSensor*>(strap->GetChannel(0)->GetSensor());
        const quint8 notification[] = {0x00, 72};
        strap->OnRecvData(StandardBLEInterface::kHeartRateCharacteristic, notification, 2);
    }
    DatasheetManager datasheets;
    BenchScanner scanner;
    std::unique_ptr<StandardBLEInterface> strap;
    NorvaSensor* sensor = nullptr;
};

// 60 simulated seconds of the strap's sample thread at 1 s, every wait ending
// 0-30 ms late: the samples taken and how far the last one lies from 59 s.
void BM_HeartRateScheduleDrift(benchmark::State& state)
{
    double lastMs = 0.0;
    int samples = 0;
    for (auto _ : state) {
        BenchClock clock;
        PollSetUp setUp(&clock);
        if (!setUp.sensor) {
            state.SkipWithError("the strap has no sensor");
            return;
        }
        std::mt19937 generator(11);
        std::uniform_int_distribution<int> late(0, 30);
        const qint64 start = clock.ms.load();
        std::atomic<qint64> lastSample{start};
        std::atomic<bool> parked{false};
        setUp.strap->SetWaiter([&](QWaitCondition& wake, QMutex& mutex, int ms) {
            if (ms < 0 || clock.ms.load() + ms > start + 59500) {
                parked = true;
                wake.wait(&mutex);
                return;
            }
            clock.ms += ms + late(generator);
            lastSample = clock.ms.load();
        });
        setUp.sensor->SetSamplePeriod(1.0);
        setUp.strap->PrepareSampling();
        setUp.strap->StartSampling(0);
        while (!parked.load())
            QThread::yieldCurrentThread();
        samples = setUp.strap->GetQueuedCount();
        lastMs = double(lastSample.load() - start);
        setUp.strap->StopSampling();
    }
    state.counters["samples"] = samples;
    state.counters["drift_ms"] = lastMs - 59000.0;
}
BENCHMARK(BM_HeartRateScheduleDrift)->Unit(benchmark::kMillisecond)->UseRealTime();

// At 1 sample a second, a poll every 50 ms finds at most one sample to hand on.
void BM_HeartRatePollAtTopRate(benchmark::State& state)
{
    PollSetUp setUp;
    if (!setUp.sensor) {
        state.SkipWithError("the strap has no sensor");
        return;
    }
    NorvaPollContext poll(nullptr, nullptr, nullptr, nullptr);
    setUp.strap->QueueHeldValue();
    for (auto _ : state) {
        setUp.strap->QueueHeldValue();
        setUp.strap->PollForData(poll);
    }
}
BENCHMARK(BM_HeartRatePollAtTopRate);

// The reference: the sensor handed the same 2-byte record directly.
void BM_HeartRateRecordByHand(benchmark::State& state)
{
    PollSetUp setUp;
    if (!setUp.sensor) {
        state.SkipWithError("the strap has no sensor");
        return;
    }
    const uchar record[2] = {72, 0};
    for (auto _ : state)
        setUp.sensor->ProcessSampleData(record, 2, false);
}
BENCHMARK(BM_HeartRateRecordByHand);

} // namespace
