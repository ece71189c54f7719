// The Trellis stream's byte path: demultiplexing framed blocks into the channel
// FIFOs and taking them out again, and a raw FIFO put and get, each beside a
// memcpy of the same bytes. The last benchmark reports how long a full channel
// FIFO takes to fill at the stream's top rate, against the 50 ms poll.
#include "Foundation/Bytes/ZRingBuffer.h"
#include "Transports/TrellisDriver.h"
#include "Transports/UsbDriver.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kReadSize = TrellisDriver::kStreamReadSize;

// A device that accepts the start request, so the driver streams.
class AcceptingDevice : public UsbDriver
{
public:
    bool VendorRequestOut(int, int, int, const void*, int) override { return true; }
    bool ResetPipe(int) override { return true; }
};

// One bulk read's worth of framed blocks for two channels: 4-byte headers and
// 508 data bytes, eight blocks a read.
std::vector<uchar> FramedRead()
{
    std::vector<uchar> bytes;
    for (int block = 0; bytes.size() < size_t(kReadSize); ++block) {
        const int length = 508;
        bytes.push_back(0xC3);
        bytes.push_back(uchar(block % 2));
        bytes.push_back(uchar(length & 0xFF));
        bytes.push_back(uchar(length >> 8));
        for (int i = 0; i < length; ++i)
            bytes.push_back(uchar(i * 31 + block));
    }
    bytes.resize(size_t(kReadSize));
    return bytes;
}

void BM_QueueStreamBytes(benchmark::State& state)
{
    AcceptingDevice device;
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    driver.SetFifoCount(2);
    driver.StartStreaming({1, 1});
    const std::vector<uchar> read = FramedRead();
    std::vector<char> out(kReadSize);
    for (auto _ : state) {
        driver.QueueStreamBytes(read.data(), int(read.size()));
        int received = 0;
        driver.ReadStream(0, out.data(), kReadSize, 1, &received);
        driver.ReadStream(1, out.data(), kReadSize, 1, &received);
    }
    if (driver.GetStreamError() != 0)
        state.SkipWithError("the stream ended");
    state.SetBytesProcessed(state.iterations() * kReadSize);
    driver.SetUsbDriver(nullptr);
}
BENCHMARK(BM_QueueStreamBytes);

void BM_FifoPutGet(benchmark::State& state)
{
    ZRingBuffer fifo(TrellisDriver::kFifoSize);
    const std::vector<uchar> read = FramedRead();
    std::vector<char> out(kReadSize);
    for (auto _ : state) {
        fifo.Write(read.data(), kReadSize);
        int moved = 0;
        fifo.Read(out.data(), kReadSize, &moved, 7);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kReadSize);
}
BENCHMARK(BM_FifoPutGet);

void BM_MemcpyReference(benchmark::State& state)
{
    const std::vector<uchar> read = FramedRead();
    std::vector<uchar> middle(kReadSize);
    std::vector<uchar> out(kReadSize);
    for (auto _ : state) {
        // A put and a get: the bytes are copied twice, as through a FIFO.
        std::memcpy(middle.data(), read.data(), kReadSize);
        benchmark::ClobberMemory();
        std::memcpy(out.data(), middle.data(), kReadSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kReadSize);
}
BENCHMARK(BM_MemcpyReference);

// Not a timing: the stream thread reads at most 4096 bytes every 10 ms, and a
// full-speed bulk pipe carries at most 19 packets of 64 bytes a millisecond.
// The counters give the time to fill one 262,144-byte FIFO at each rate and
// how many 50 ms polls that is.
void BM_FifoFillTimeAtTopRate(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
    const double threadRate = kReadSize / 0.010; // bytes per second
    const double pipeRate = 19.0 * 64.0 / 0.001; // bytes per second
    state.counters["fill_ms_thread_rate"] = TrellisDriver::kFifoSize / threadRate * 1000.0;
    state.counters["fill_ms_pipe_rate"] = TrellisDriver::kFifoSize / pipeRate * 1000.0;
    state.counters["polls_of_headroom"] = TrellisDriver::kFifoSize / pipeRate / 0.050;
}
BENCHMARK(BM_FifoFillTimeAtTopRate)->Iterations(1);

} // namespace
