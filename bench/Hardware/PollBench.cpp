// One 50 ms poll of the hardware manager while a run samples: with no
// interface, with 8 emulated interfaces that have nothing to read, with
// emulated interfaces that each stream one sensor at 1 kHz (50 records per
// poll, raised as one block on the measurement's stream to a receiver that
// copies them, as a data set does), and with interfaces whose poll decodes
// the 50 raw echo times of a motion sensor through its measurement macros
// (echo time, ultrasound position, velocity, acceleration). Reported per
// poll; the streaming and decoding cases give the cost per interface against
// the empty poll.
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "HardwareInterfaces/ZNewDataEventArgs.h"
#include "Transports/UsbDriverMgrSet.h"
#include "fakes/FakeMacroSensor.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeNorvaInterface.h"

#include <benchmark/benchmark.h>

#include <QtEndian>

#include <cmath>
#include <memory>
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

enum class Work
{
    Idle,
    Streaming,
    Decoding
};

// The motion sensor's macro chain, as its datasheet gives it.
const char* const kMotionSensor =
    "<Sensor ID=\"21130\">"
    "<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"4\" Internal=\"1\"/>"
    "<Measurement ID=\"1\" Type=\"USoundPos\" Inputs=\"0\" Params=\"343\"/>"
    "<Measurement ID=\"2\" Type=\"Derivative\" Inputs=\"1\"/>"
    "<Measurement ID=\"3\" Type=\"Derivative\" Inputs=\"2\" MeasType=\"Acceleration\"/>"
    "</Sensor>";

// 50 echo times of a cart swinging about 1 m, in microseconds.
QByteArray EchoBlock()
{
    QByteArray block(4 * kRecordsPerPoll, Qt::Uninitialized);
    for (int k = 0; k < kRecordsPerPoll; ++k) {
        const double distance = 1.0 + 0.25 * std::sin(0.05 * k);
        qToLittleEndian<qint32>(qint32(std::lround(2 * distance / 343.0 * 1e6)), block.data() + 4 * k);
    }
    return block;
}

void PollWith(benchmark::State& state, int interfaces, Work work)
{
    const bool streaming = work != Work::Idle;
    NorvaInterfaceFactory::Register(ZData::Dynamo,
                                    [](int type, int subtype) -> std::unique_ptr<INorvaInterface> {
                                        return std::make_unique<FakeNorvaInterface>(type, subtype);
                                    });
    FakeMonotonicClock clock;
    UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
    NorvaHardware::CreateInstance(true, &clock, &noUsb);
    NorvaHardware* hardware = NorvaHardware::Instance();
    Receiver receiver;
    std::vector<double> block(2 * kRecordsPerPoll);
    const QByteArray echoes = EchoBlock();
    std::vector<std::unique_ptr<FakeMacroSensor>> decoders;
    QDomDocument motion;
    double time = 0.0;
    for (int i = 0; i < interfaces; ++i) {
        auto* hardwareInterface =
            dynamic_cast<FakeNorvaInterface*>(hardware->AddInterfaceOfType(ZData::Dynamo, 0));
        if (work == Work::Idle)
            continue;
        if (work == Work::Decoding) {
            decoders.push_back(std::make_unique<FakeMacroSensor>(
                FakeMacroSensor::ParseSensor(QString::fromLatin1(kMotionSensor), motion), 0.001));
            FakeMacroSensor* decoder = decoders.back().get();
            if (!decoder->accepted)
                state.SkipWithError("the motion sensor was refused");
            decoder->Configure(NorvaHardware::kSampleBufferPairs, true);
            for (const auto& owner : decoder->owners)
                owner->keepPairs = false;
            hardwareInterface->onPollForData = [decoder, &echoes, &time] { decoder->Decode(echoes, time); };
            continue;
        }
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
        hardware->Run().Poll();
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
    PollWith(state, 0, Work::Idle);
}

void BM_IdlePoll(benchmark::State& state)
{
    PollWith(state, int(state.range(0)), Work::Idle);
}

void BM_StreamingPoll(benchmark::State& state)
{
    PollWith(state, int(state.range(0)), Work::Streaming);
}

void BM_DecodingPoll(benchmark::State& state)
{
    PollWith(state, int(state.range(0)), Work::Decoding);
}

BENCHMARK(BM_EmptyPoll);
BENCHMARK(BM_IdlePoll)->Arg(8);
BENCHMARK(BM_StreamingPoll)->Arg(4)->Arg(8);
BENCHMARK(BM_DecodingPoll)->Arg(4)->Arg(8);

} // namespace
