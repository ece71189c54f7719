// One 50 ms poll of a Trellis interface with the motion sensor on its first
// port at the device's fastest period (1 ms: 50 records a poll): the records
// are sorted into the channel FIFO as the stream thread does, then the poll
// takes them out and decodes them (echo time, position, velocity,
// acceleration). Beside it the same poll handing the sensor one record per
// decode call (as a path that decodes record by record does), and the decode
// alone without the driver. The difference is the interface's own cost.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/ZNewDataEventArgs.h"
#include "Interfaces/TrellisInterface.h"
#include "Transports/TrellisDriver.h"
#include "Transports/UsbDriver.h"
#include "fakes/FakeKeyboardState.h"

#include <benchmark/benchmark.h>

#include <QtEndian>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kMotionSensor = 21130;
constexpr int kDynamo = 4;
constexpr int kRecordsPerPoll = 50;
constexpr int kRecordSize = 4;

// A device that takes every request: the interface configures and starts
// its stream, and the bench fills the FIFO itself.
class AcceptingDevice : public UsbDriver
{
public:
    bool VendorRequestOut(int, int, int, const void*, int) override { return true; }
    bool VendorRequestIn(int, int, int, void*, int, int* transferred) override
    {
        if (transferred)
            *transferred = 0;
        return true;
    }
    bool ResetPipe(int) override { return true; }
    // The stream goes on, with nothing new from the device.
    bool BulkReadRequest(int, void*, int, int* transferred) override
    {
        if (transferred)
            *transferred = 0;
        return true;
    }
    int GetProductId() const override { return 5; }
};

// 50 echo times of a cart swinging about 1 m, framed for channel 0.
std::vector<uchar> FramedEchoes(int poll)
{
    std::vector<uchar> bytes = {0xC3, 0, uchar(kRecordsPerPoll * kRecordSize), 0};
    for (int k = 0; k < kRecordsPerPoll; ++k) {
        const double t = 0.001 * (poll * kRecordsPerPoll + k);
        const double distance = 1.0 + 0.25 * std::sin(M_PI * t);
        uchar record[kRecordSize];
        qToLittleEndian<qint32>(qint32(std::lround(2 * distance / 343.0 * 1e6)), record);
        bytes.insert(bytes.end(), record, record + kRecordSize);
    }
    return bytes;
}

// Counts the position pairs a poll yields.
struct PairCount : ZEventHandlerHost
{
    void OnNewData(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args)
    {
        pairs += args.GetRecordCount();
    }
    qint64 pairs = 0;
};

struct Road
{
    Road()
    {
        datasheets.SetKeyboardState(std::make_unique<FakeKeyboardState>());
        datasheets.SetDatasheetFolder(QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR));
        datasheets.GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
        datasheets.SummarizeSensors();
        trellis = std::make_unique<TrellisInterface>(kDynamo, &datasheets);
        trellis->SetDriver(&device);
        if (trellis->GetChannelCount() < 1)
            return;
        trellis->GetChannel(0)->SetManualChoice(true);
        sensor = trellis->AddSensor({trellis->GetChannel(0)}, kMotionSensor, false, false);
        if (!sensor)
            return;
        sensor->SetSamplePeriod(0.001);
        for (const auto& measurement : sensor->GetAllMeasurements())
            measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, true);
        if (NorvaMeasurement* position = sensor->FindMeasurementById(1))
            position->NewData.AddHandler(MakeDelegate(&count, &PairCount::OnNewData));
        ready = trellis->PrepareSampling() && trellis->StartSampling(INorvaInterface::kNoStartCode);
        for (int poll = 0; poll < 64; ++poll)
            polls.push_back(FramedEchoes(poll));
    }
    ~Road()
    {
        trellis->StopSampling();
        trellis.reset();
    }
    DatasheetManager datasheets;
    AcceptingDevice device;
    std::unique_ptr<TrellisInterface> trellis;
    NorvaSensor* sensor = nullptr;
    bool ready = false;
    std::vector<std::vector<uchar>> polls;
    PairCount count;
};

// Runs one step per poll over the road's framed polls, in turn; the pairs the
// position measurement delivered are counted per poll.
template <typename Step> void RunPolls(benchmark::State& state, Step step)
{
    Road road;
    if (!road.ready) {
        state.SkipWithError("the motion sensor is not on the interface");
        return;
    }
    size_t poll = 0;
    for (auto _ : state)
        step(road, road.polls[poll++ % road.polls.size()]);
    state.counters["pairs/poll"] = double(road.count.pairs) / double(std::max<size_t>(poll, 1));
}

// The stream thread's part (sorting a read into the FIFO) and the poll's.
void BM_TrellisPoll(benchmark::State& state)
{
    RunPolls(state, [](Road& road, const std::vector<uchar>& bytes) {
        road.trellis->GetTrellisDriver()->QueueStreamBytes(bytes.data(), int(bytes.size()));
        // The manager's poll: a context (no trigger, no manager), its events
        // held and raised after.
        NorvaPollContext poll(nullptr, nullptr, nullptr, nullptr);
        poll.BeginHolding();
        road.trellis->PollForData(poll);
        poll.RaiseHeld();
    });
}
BENCHMARK(BM_TrellisPoll);

// The same, one decode call per record.
void BM_TrellisPollRecordByRecord(benchmark::State& state)
{
    std::vector<uchar> taken(TrellisInterface::kStreamBufferSize);
    RunPolls(state, [&taken](Road& road, const std::vector<uchar>& bytes) {
        TrellisDriver* driver = road.trellis->GetTrellisDriver();
        driver->QueueStreamBytes(bytes.data(), int(bytes.size()));
        int received = 0;
        driver->ReadStream(0, taken.data(), int(taken.size()), kRecordSize, &received);
        for (int at = 0; at + kRecordSize <= received; at += kRecordSize)
            road.sensor->ProcessSampleData(taken.data() + at, kRecordSize, false);
    });
}
BENCHMARK(BM_TrellisPollRecordByRecord);

// The bytes' way through the FIFO alone, without decoding.
void BM_FifoOnly(benchmark::State& state)
{
    std::vector<uchar> taken(TrellisInterface::kStreamBufferSize);
    RunPolls(state, [&taken](Road& road, const std::vector<uchar>& bytes) {
        TrellisDriver* driver = road.trellis->GetTrellisDriver();
        driver->QueueStreamBytes(bytes.data(), int(bytes.size()));
        int received = 0;
        driver->ReadStream(0, taken.data(), int(taken.size()), kRecordSize, &received);
        benchmark::DoNotOptimize(received);
    });
}
BENCHMARK(BM_FifoOnly);

void BM_DecodeOnly(benchmark::State& state)
{
    RunPolls(state, [](Road& road, const std::vector<uchar>& bytes) {
        road.sensor->ProcessSampleData(bytes.data() + 4, qint64(bytes.size()) - 4, false);
    });
}
BENCHMARK(BM_DecodeOnly);

} // namespace
