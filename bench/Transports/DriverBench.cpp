// The device drivers' hot paths beside their references: the Quartz and
// Granite sample rings (put under the ring mutex as the sample thread does,
// get as the interface's poll does) beside two memcpy; the control transfers
// a Quartz run configuration costs with and without batching (counted, not
// timed: the figure is the transfers counter); every spectrometer model's
// conversion beside a hand-written loop doing the same arithmetic (target:
// within 3x); and the Basalt firmware download over a line that costs what
// 19200 baud costs, reported as the simulated seconds on the line.
#include "Foundation/Bytes/ZRingBuffer.h"
#include "Transports/BasaltDriver.h"
#include "Transports/ISerialPort.h"
#include "Transports/QuartzDriver.h"
#include "Transports/SpectrometerDriver.h"
#include "Transports/UsbDriver.h"

#include <QMutex>
#include <QMutexLocker>
#include <QVector>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void RingPutGet(benchmark::State& state, int putSize)
{
    ZRingBuffer ring(262144);
    QMutex mutex;
    std::vector<uchar> in(static_cast<size_t>(putSize), 0x5A);
    std::vector<uchar> out(4096);
    for (auto _ : state) {
        {
            QMutexLocker lock(&mutex);
            ring.Write(in.data(), putSize);
        }
        int moved = 1;
        while (moved > 0) {
            QMutexLocker lock(&mutex);
            ring.Read(out.data(), int(out.size()), &moved);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(putSize));
}

void MemcpyPair(benchmark::State& state, int putSize)
{
    std::vector<uchar> in(static_cast<size_t>(putSize), 0x5A);
    std::vector<uchar> middle(static_cast<size_t>(putSize));
    std::vector<uchar> out(static_cast<size_t>(putSize));
    for (auto _ : state) {
        std::memcpy(middle.data(), in.data(), size_t(putSize));
        std::memcpy(out.data(), middle.data(), size_t(putSize));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(putSize));
}

void BM_QuartzRingPutGet(benchmark::State& state)
{
    RingPutGet(state, QuartzDriver::kReadSize);
}
BENCHMARK(BM_QuartzRingPutGet);

void BM_QuartzMemcpyReference(benchmark::State& state)
{
    MemcpyPair(state, QuartzDriver::kReadSize);
}
BENCHMARK(BM_QuartzMemcpyReference);

void BM_GraniteRingPutGet(benchmark::State& state)
{
    RingPutGet(state, 2048);
}
BENCHMARK(BM_GraniteRingPutGet);

void BM_GraniteMemcpyReference(benchmark::State& state)
{
    MemcpyPair(state, 2048);
}
BENCHMARK(BM_GraniteMemcpyReference);

// A device that takes every request and counts them.
class CountingUsbDriver : public UsbDriver
{
public:
    bool VendorRequestOut(int, int, int, const void*, int) override
    {
        ++requests;
        return true;
    }
    int requests = 0;
};

// A run configuration of the size the interface writes for eight channels:
// per channel a period and six settings, then ten run settings.
void WriteRunConfiguration(QuartzDriver& driver)
{
    for (int channel = 0; channel < 8; ++channel) {
        driver.SetSamplePeriod(channel, 0.001);
        for (int reg : {5, 6, 8, 13, 15, 19})
            driver.WriteRegister(channel, reg, quint32(channel));
    }
    for (int reg : {7, 9, 10, 16, 14, 11, 12, 0xC9, 0xCD, 0xCE})
        driver.WriteRegister(reg == 11 || reg == 12 ? 4 : 0, reg, 1);
}

void BM_QuartzRunConfiguration(benchmark::State& state)
{
    const bool batched = state.range(0) != 0;
    CountingUsbDriver device;
    QuartzDriver driver(false);
    driver.SetUsbDriver(&device);
    for (auto _ : state) {
        device.requests = 0;
        driver.SetBatchMode(batched);
        WriteRunConfiguration(driver);
        driver.SetBatchMode(false);
        driver.FlushBatch();
    }
    state.counters["transfers"] = device.requests;
    driver.SetUsbDriver(nullptr);
}
BENCHMARK(BM_QuartzRunConfiguration)->Arg(0)->Arg(1);

std::vector<uchar> SpectrumBytes(const SpectrometerModel& model)
{
    std::vector<uchar> bytes(static_cast<size_t>(model.pixels) * 2 + 1);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uchar(i * 31 + 7);
    return bytes;
}

void BM_SpectrumConversion(benchmark::State& state)
{
    const SpectrometerModel& model = SpectrometerDriver::Models()[int(state.range(0))];
    const std::vector<uchar> bytes = SpectrumBytes(model);
    QVector<double> out;
    for (auto _ : state) {
        SpectrometerDriver::ConvertSpectrum(model, bytes.data(), int(bytes.size()), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(model.name);
    state.SetItemsProcessed(state.iterations() * model.pixels);
}
BENCHMARK(BM_SpectrumConversion)->DenseRange(0, 6);

void BM_SpectrumHandLoopReference(benchmark::State& state)
{
    const SpectrometerModel& model = SpectrometerDriver::Models()[int(state.range(0))];
    const std::vector<uchar> bytes = SpectrumBytes(model);
    std::vector<double> out(static_cast<size_t>(model.pixels));
    const bool packets = model.productId == 0x1014 || model.productId == 0x1002;
    for (auto _ : state) {
        if (packets) {
            for (int i = 0; i < model.pixels; ++i) {
                const uchar* p = bytes.data() + (i / 64) * 128;
                out[size_t(i)] = (p[64 + i % 64] * 256 + p[i % 64]) / 40.96;
            }
        } else {
            const double scale = model.productId == 0x1012   ? 163.83
                                 : model.productId == 0x0020 ? 40.95
                                                             : 327.67;
            for (int i = 0; i < model.pixels; ++i) {
                int w = bytes[size_t(2 * i)] | (bytes[size_t(2 * i + 1)] << 8);
                if (model.productId == 0x1012)
                    w = (w - 0x2000) & 0x3FFF;
                out[size_t(i)] = w / scale;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(model.name);
    state.SetItemsProcessed(state.iterations() * model.pixels);
}
BENCHMARK(BM_SpectrumHandLoopReference)->DenseRange(0, 6);

// A Basalt on a line of a given rate: answers each download frame with its
// checksum at once and keeps the time the bytes would take on the wire
// (ten bits a byte) both ways.
class TimedBasaltLine : public ISerialPort
{
public:
    explicit TimedBasaltLine(int baud) : m_secondsPerByte(10.0 / baud) {}
    bool ReadData(void* buffer, int length, int* received, int) override
    {
        const int n = std::min(length, int(m_echo.size()));
        std::memcpy(buffer, m_echo.constData(), size_t(n));
        m_echo.remove(0, n);
        m_seconds += n * m_secondsPerByte;
        if (received)
            *received = n;
        return true;
    }
    bool WriteData(const void* buffer, int length) override
    {
        const uchar* bytes = static_cast<const uchar*>(buffer);
        m_seconds += length * m_secondsPerByte;
        if (length > 1 && bytes[0] == 0x02)
            m_echo.append(char(bytes[length - 1]));
        return true;
    }
    double m_seconds = 0.0;

private:
    const double m_secondsPerByte;
    QByteArray m_echo;
};

void BM_BasaltFirmwareDownloadAt19200(benchmark::State& state)
{
    const QByteArray image(BasaltDriver::kImageSize, '\x3C');
    double lineSeconds = 0.0;
    for (auto _ : state) {
        TimedBasaltLine line(19200);
        BasaltDriver driver(&line);
        if (!driver.Download(BasaltDriver::kLoadAddress, image.constData(), image.size()))
            state.SkipWithError("the download failed");
        lineSeconds = line.m_seconds;
    }
    // The connect adds the 118-byte patch, identifies and 1.1 s of start-up pauses.
    state.counters["line_seconds"] = lineSeconds;
}
BENCHMARK(BM_BasaltFirmwareDownloadAt19200);

} // namespace
