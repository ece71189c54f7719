// The bridge server on the way of a notification, and its framing:
// - a notification of a connected sensor, handed to the bridge's device as
//   the stack would hand it, until the main program's driver has it in
//   OnRecvData: through the server thread, loopback TCP, the client's thread
//   and its event thread. 1000 notifications a second for 2 s, shared by 1
//   or 8 sensors; p50 and p99 of the latency (wall clock). Beside it a bare
//   QTcpSocket ping-pong of a frame of the same size between two threads at
//   the same pace (half the round trip, so the same one way);
// - 10 000 command frames of 30 bytes arriving in reads of 64 KiB, cut out
//   by the extractor the server uses, beside a framer that walks the reads
//   with an offset and keeps only the tail of a read.
#include "BridgeServerHarness.h"
#include "FakeBleBackend.h"
#include "WinBLEDevice.h"
#include "WinBLEScanner.h"
#include "WinBLEServer.h"

#include "BridgeProtocol/BridgeFrameExtractor.h"
#include "BridgeProtocol/BridgeMessageWriter.h"
#include "Transports/BLESocketScanner.h"
#include "Transports/IBLEDevice.h"
#include "Transports/IBLEDeviceEvents.h"
#include "Transports/WinBLEClient.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRatePerSecond = 1000;
constexpr int kNotifications = 2000;

// The arrival time of every notification, by the sequence number its first
// four bytes carry.
class ArrivalSink : public IBLEDeviceEvents
{
public:
    explicit ArrivalSink(std::vector<Clock::time_point>& arrivals) : m_arrivals(arrivals) {}
    void OnRecvData(int, const quint8* bytes, int length) override
    {
        const Clock::time_point now = Clock::now();
        if (length < 4)
            return;
        const quint32 sequence =
            quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
        if (sequence < m_arrivals.size()) {
            m_arrivals[sequence] = now;
            ++received;
        }
    }
    std::atomic<int> received{0};

private:
    std::vector<Clock::time_point>& m_arrivals;
};

void ReportPercentiles(benchmark::State& state, std::vector<double> microseconds)
{
    if (microseconds.empty()) {
        state.SkipWithError("nothing measured");
        return;
    }
    std::sort(microseconds.begin(), microseconds.end());
    state.counters["p50_us"] = microseconds[microseconds.size() / 2];
    state.counters["p99_us"] =
        microseconds[std::min(microseconds.size() - 1, microseconds.size() * 99 / 100)];
}

QString SensorAdvertisedName(int i)
{
    return QStringLiteral("Motion 123-%1>1").arg(400 + i);
}

QString SensorDisplayName(int i)
{
    return QStringLiteral("Motion 123-%1").arg(400 + i);
}

bool Wait(const std::function<bool()>& condition, int ms = 5000)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void BM_NotificationToClient(benchmark::State& state)
{
    const int devices = int(state.range(0));
    FakeBleBackend backend;
    WinBLEScanner bridgeScanner(backend);
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 commandPort = probe.serverPort();
    probe.close();
    WinBLEServer::Settings serverSettings;
    serverSettings.scanner = &bridgeScanner;
    serverSettings.listenPort = 0;
    serverSettings.commandPort = commandPort;
    serverSettings.scanIntervalMs = 50;
    WinBLEServer server(serverSettings);

    BLESocketScanner::Settings clientSettings;
    clientSettings.startProgram = false;
    clientSettings.bridgePort = server.GetListenPort();
    clientSettings.listenPort = commandPort;
    BLESocketScanner client(clientSettings);
    if (!Wait([&] { return client.GetClient()->IsLinkUp(); })) {
        state.SkipWithError("no link");
        return;
    }
    client.StartScan();

    std::vector<Clock::time_point> sent(kNotifications);
    std::vector<Clock::time_point> arrivals(kNotifications);
    ArrivalSink sink(arrivals);
    std::vector<WinBLEDevice*> bridged;
    std::vector<IBLEDevice*> driven;
    for (int i = 0; i < devices; ++i) {
        const quint64 address = BridgeServerKit::kSensorAddress + quint64(i);
        backend.AddDevice(address, BridgeServerKit::ServedProfile(SensorAdvertisedName(i)));
        backend.Advertise(BridgeServerKit::SensorAdvert(address, SensorAdvertisedName(i)));
        IBLEDevice* device = nullptr;
        if (!Wait([&] { return (device = client.FindDevice(SensorDisplayName(i))) != nullptr; })) {
            state.SkipWithError("a sensor was not listed");
            return;
        }
        device->SetEventHandler(&sink);
        if (!device->Connect(5000) || !device->SetNotify(BridgeServerKit::NotifyId(), true)) {
            state.SkipWithError("a sensor did not connect");
            return;
        }
        driven.push_back(device);
        bridged.push_back(static_cast<WinBLEDevice*>(bridgeScanner.FindDevice(SensorDisplayName(i))));
    }

    IBleBackend::Characteristic characteristic;
    characteristic.uuid = FakeBleBackend::BaseUuid(0x2A37);
    characteristic.handle = BridgeServerKit::kNotifyHandle;
    QByteArray value(20, '\0');
    std::vector<double> latencies;
    for (auto _ : state) {
        const auto period = std::chrono::microseconds(1000000 / kRatePerSecond);
        Clock::time_point next = Clock::now();
        for (int n = 0; n < kNotifications; ++n) {
            std::this_thread::sleep_until(next);
            next += period;
            value[0] = char(n);
            value[1] = char(n >> 8);
            value[2] = char(n >> 16);
            value[3] = char(n >> 24);
            sent[size_t(n)] = Clock::now();
            // As the stack delivers it, on a thread that is not the server's.
            bridged[size_t(n % devices)]->OnCharacteristicValueChanged(characteristic, value);
        }
        if (!Wait([&] { return sink.received.load() >= kNotifications; })) {
            state.SkipWithError("notifications were lost");
            break;
        }
    }
    for (int n = 0; n < kNotifications; ++n)
        latencies.push_back(
            std::chrono::duration<double, std::micro>(arrivals[size_t(n)] - sent[size_t(n)]).count());
    ReportPercentiles(state, latencies);
    for (IBLEDevice* device : driven)
        device->SetEventHandler(nullptr);
}
BENCHMARK(BM_NotificationToClient)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Two threads, each with a blocking socket: the one echoes what the other sends.
void BM_BareSocketPingPong(benchmark::State& state)
{
    const QByteArray frame =
        BridgeMessageWriter::DataEvent(SensorDisplayName(0), 0x372A, QByteArray(20, '\0'));
    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost, 0);
    const quint16 port = listener.serverPort();
    std::atomic<bool> ready{false};
    std::thread echo([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(5000);
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        ready = true;
        int echoed = 0;
        while (echoed < kNotifications && socket.waitForReadyRead(5000)) {
            while (socket.bytesAvailable() >= frame.size()) {
                socket.write(socket.read(frame.size()));
                socket.waitForBytesWritten(5000);
                ++echoed;
            }
        }
    });
    listener.waitForNewConnection(5000);
    std::unique_ptr<QTcpSocket> socket(listener.nextPendingConnection());
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Wait([&] { return ready.load(); });

    std::vector<double> oneWay;
    for (auto _ : state) {
        const auto period = std::chrono::microseconds(1000000 / kRatePerSecond);
        Clock::time_point next = Clock::now();
        for (int n = 0; n < kNotifications; ++n) {
            std::this_thread::sleep_until(next);
            next += period;
            const Clock::time_point start = Clock::now();
            socket->write(frame);
            socket->waitForBytesWritten(5000);
            while (socket->bytesAvailable() < frame.size() && socket->waitForReadyRead(5000)) {
            }
            socket->read(frame.size());
            oneWay.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / 2.0);
        }
    }
    echo.join();
    ReportPercentiles(state, oneWay);
}
BENCHMARK(BM_BareSocketPingPong)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// 10 000 frames of 30 bytes (a 26-byte count: the type and 24 bytes), in
// reads of 64 KiB.
std::vector<QByteArray> CommandReads()
{
    QByteArray stream;
    for (int i = 0; i < 10000; ++i) {
        QByteArray frame(30, char(i));
        frame[0] = 0;
        frame[1] = 0;
        frame[2] = 0;
        frame[3] = 26;
        frame[4] = 0;
        frame[5] = 9;
        stream.append(frame);
    }
    std::vector<QByteArray> reads;
    for (int at = 0; at < stream.size(); at += 64 * 1024)
        reads.push_back(stream.mid(at, 64 * 1024));
    return reads;
}

void BM_ExtractorOn10000Frames(benchmark::State& state)
{
    const std::vector<QByteArray> reads = CommandReads();
    for (auto _ : state) {
        BridgeFrameExtractor extractor;
        QByteArray frame;
        int frames = 0;
        for (const QByteArray& read : reads) {
            extractor.Append(read);
            while (extractor.TakeFrame(frame))
                ++frames;
        }
        if (frames != 10000)
            state.SkipWithError("frames were lost");
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ExtractorOn10000Frames)->Unit(benchmark::kMicrosecond);

// Walks each read with an offset; only an unfinished tail is kept.
void BM_OffsetFramerOn10000Frames(benchmark::State& state)
{
    const std::vector<QByteArray> reads = CommandReads();
    for (auto _ : state) {
        QByteArray buffer;
        QByteArray frame;
        int frames = 0;
        for (const QByteArray& read : reads) {
            buffer.append(read);
            int offset = 0;
            while (buffer.size() - offset >= 4) {
                const auto* b = reinterpret_cast<const uchar*>(buffer.constData() + offset);
                const int count = int(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3]);
                if (buffer.size() - offset < count + 4)
                    break;
                frame = buffer.mid(offset, count + 4);
                offset += count + 4;
                ++frames;
            }
            buffer.remove(0, offset);
        }
        if (frames != 10000)
            state.SkipWithError("frames were lost");
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_OffsetFramerOn10000Frames)->Unit(benchmark::kMicrosecond);

} // namespace
