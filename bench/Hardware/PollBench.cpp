// One 50 ms poll of the hardware manager while a run samples: with no
// interface, with 8 emulated interfaces that have nothing to read, and with
// emulated interfaces that each stream one sensor at 1 kHz (50 records per
// poll, raised as one block on the measurement's stream to a receiver that
// copies them, as a data set does). Reported per poll; the streaming cases
// give the cost per interface against the empty poll.
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/Zuzer/ZNewDataEventArgs.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeNorvaInterface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kRecordsPerPoll = 50;

// Keeps what a data set would keep of each block.
class Receiver : public ZEventHandlerHost
{
public:
    void OnNewData(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args)
    {
        const double* records = args.GetRecords();
        kept.insert(kept.end(), records, records + 2 * args.GetRecordCount());
        if (kept.size() > 1 << 16)
            kept.clear();
    }
    std::vector<double> kept;
};

void PollWith(benchmark::State& state, int interfaces, bool streaming)
{
    NorvaInterfaceFactory::Register([](int type, int subtype) -> std::unique_ptr<INorvaInterface> {
        return std::make_unique<FakeNorvaInterface>(type, subtype);
    });
    FakeMonotonicClock clock;
    NorvaHardware::CreateInstance(true, &clock);
    NorvaHardware* hardware = NorvaHardware::Instance();
    Receiver receiver;
    std::vector<double> block(2 * kRecordsPerPoll);
    double time = 0.0;
    for (int i = 0; i < interfaces; ++i) {
        auto* hardwareInterface = dynamic_cast<FakeNorvaInterface*>(hardware->AddInterfaceOfType(ZData::Dynamo, 0));
        if (!streaming)
            continue;
        FakeNorvaMeasurement* measurement =
            hardwareInterface->AddChannelSensor(21130, 0.001)->AddMeasurement(QStringLiteral("Position"));
        measurement->stream.NewData.AddHandler(MakeDelegate(&receiver, &Receiver::OnNewData));
        hardwareInterface->onPollForData = [measurement, &block, &time] {
            for (int k = 0; k < kRecordsPerPoll; ++k) {
                block[2 * k] = time + 0.001 * k;
                block[2 * k + 1] = std::sin(block[2 * k]);
            }
            Zuzer::ZNewDataEventArgs args(block.data(), kRecordsPerPoll);
            measurement->stream.NewData.Raise(measurement->stream, args);
        };
    }
    if (hardware->StartSampling(false) != Zuzer::ZuzerError::Ok)
        state.SkipWithError("sampling did not start");
    for (auto _ : state) {
        hardware->PollInterfaces();
        time += 0.05;
    }
    benchmark::DoNotOptimize(receiver.kept.data());
    state.counters["interfaces"] = interfaces;
    state.counters["records/poll"] = streaming ? interfaces * kRecordsPerPoll : 0;
    NorvaHardware::DestroyInstance();
    NorvaInterfaceFactory::Unregister();
}

void BM_EmptyPoll(benchmark::State& state)
{
    PollWith(state, 0, false);
}

void BM_IdlePoll(benchmark::State& state)
{
    PollWith(state, int(state.range(0)), false);
}

void BM_StreamingPoll(benchmark::State& state)
{
    PollWith(state, int(state.range(0)), true);
}

BENCHMARK(BM_EmptyPoll);
BENCHMARK(BM_IdlePoll)->Arg(8);
BENCHMARK(BM_StreamingPoll)->Arg(4)->Arg(8);

} // namespace
