// The wireless link's receive path over a recorded stream (stream blocks of
// 1000 sample bytes as the device's request 8, split into 512-byte serial
// reads) beside a hand-written byte loop that does the least any receiver
// must: find each packet, sum it and copy its data out. The target is within
// 3x of the loop. Then the USB-to-serial bridge's ring put and get, under its
// mutex as the data thread and a reader do, beside two memcpy.
#include "Foundation/Bytes/ZRingBuffer.h"
#include "Transports/ISerialPort.h"
#include "Transports/SkytetherUsbDriver.h"
#include "Transports/USBToSerialDriver.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kBlockData = 1000;
constexpr int kBlocks = 64;
constexpr int kSerialRead = 512;

// One stream block as the link sends it: long iAP form, command 0x42, the
// maker's header with flags 0x42 and request 8, the data and both checksums.
void AppendStreamBlock(std::vector<uchar>& out, int seed)
{
    std::vector<uchar> payload = {0xAF, 0x78, 0xE6, 0x42, 8, uchar(kBlockData & 0xFF), uchar(kBlockData >> 8),
                                  0,    0,    0,    0};
    uchar headerSum = 0;
    for (size_t i = 3; i < payload.size(); ++i)
        headerSum = uchar(headerSum + payload[i]);
    payload.push_back(headerSum);
    uchar dataSum = 0;
    for (int i = 0; i < kBlockData; ++i) {
        const uchar b = uchar(i * 7 + seed);
        payload.push_back(b);
        dataSum = uchar(dataSum + b);
    }
    payload.push_back(dataSum);
    const int n = 6 + int(payload.size());
    std::vector<uchar> body = {0, uchar(n >> 8), uchar(n & 0xFF), 0, 0x42, 0, uchar(seed), 0, 1};
    body.insert(body.end(), payload.begin(), payload.end());
    uchar sum = 0;
    for (uchar b : body)
        sum = uchar(sum + b);
    out.push_back(0x55);
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(uchar(-sum));
}

std::vector<uchar> RecordedStream()
{
    std::vector<uchar> stream;
    for (int block = 0; block < kBlocks; ++block)
        AppendStreamBlock(stream, block);
    return stream;
}

void BM_IapReceiveStream(benchmark::State& state)
{
    const std::vector<uchar> stream = RecordedStream();
    SkytetherUsbDriver driver([] { return std::unique_ptr<ISerialPort>(); }, 10);
    std::vector<uchar> out(kBlockData * kBlocks);
    for (auto _ : state) {
        for (size_t at = 0; at < stream.size(); at += kSerialRead)
            driver.ProcessReceived(stream.data() + at, int(qMin<size_t>(kSerialRead, stream.size() - at)));
        int received = 0;
        driver.BulkReadRequest(0x82, out.data(), int(out.size()), &received);
        if (received != kBlockData * kBlocks) {
            state.SkipWithError("the stream lost bytes");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(stream.size()));
}
BENCHMARK(BM_IapReceiveStream);

// The reference: a byte loop over the same reads that frames each packet by
// its length, sums it and copies its data, with no checks beyond that.
void BM_IapHandWrittenLoopReference(benchmark::State& state)
{
    const std::vector<uchar> stream = RecordedStream();
    std::vector<uchar> packet(8192);
    std::vector<uchar> out(kBlockData * kBlocks);
    for (auto _ : state) {
        int count = 0;
        int expected = 0;
        uchar sum = 0;
        size_t written = 0;
        for (size_t at = 0; at < stream.size(); at += kSerialRead) {
            const size_t end = qMin(stream.size(), at + kSerialRead);
            for (size_t i = at; i < end; ++i) {
                const uchar b = stream[i];
                if (count == 0 && b != 0x55)
                    continue;
                packet[size_t(count++)] = b;
                if (count > 1)
                    sum = uchar(sum + b);
                if (count == 4)
                    expected = packet[2] * 256 + packet[3] + 5;
                if (count > 4 && count == expected) {
                    const int length = packet[15] | packet[16] << 8;
                    if (sum == 0)
                        std::memcpy(out.data() + written, packet.data() + 22, size_t(length));
                    written += size_t(length);
                    count = 0;
                    sum = 0;
                }
            }
        }
        if (written != out.size()) {
            state.SkipWithError("the reference lost bytes");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(stream.size()));
}
BENCHMARK(BM_IapHandWrittenLoopReference);

// The bridge's data thread appends one bulk read under the ring mutex; a
// reader takes it out under the same mutex.
void BM_BridgeRingPutGet(benchmark::State& state)
{
    ZRingBuffer ring(USBToSerialDriver::kRingSize);
    QMutex mutex;
    std::vector<uchar> read(USBToSerialDriver::kBulkReadSize);
    for (size_t i = 0; i < read.size(); ++i)
        read[i] = uchar(i * 31);
    std::vector<uchar> out(read.size());
    for (auto _ : state) {
        {
            QMutexLocker lock(&mutex);
            ring.Write(read.data(), int(read.size()));
        }
        int moved = 0;
        {
            QMutexLocker lock(&mutex);
            ring.Read(out.data(), int(out.size()), &moved);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(read.size()));
}
BENCHMARK(BM_BridgeRingPutGet);

void BM_BridgeMemcpyReference(benchmark::State& state)
{
    std::vector<uchar> read(USBToSerialDriver::kBulkReadSize);
    for (size_t i = 0; i < read.size(); ++i)
        read[i] = uchar(i * 31);
    std::vector<uchar> middle(read.size());
    std::vector<uchar> out(read.size());
    for (auto _ : state) {
        std::memcpy(middle.data(), read.data(), read.size());
        benchmark::ClobberMemory();
        std::memcpy(out.data(), middle.data(), read.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(read.size()));
}
BENCHMARK(BM_BridgeMemcpyReference);

} // namespace
