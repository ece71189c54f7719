// The bridge scanner's snapshot of 500 listed devices (prune, one record per
// device under the list lock, then the sort by name), beside a plain copy of
// 500 ready records into an empty list: what a snapshot cannot go below;
// and the sort by name alone, done after the list lock is let go, so that
// the snapshot less the sort is the time the list lock is held.
#include "WinBLEScanner.h"
#include "bridge/FakeBleBackend.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kDevices = 500;

QString SensorName(int i)
{
    return QStringLiteral("Sensor %1 123-456>1").arg(i, 3, 10, QLatin1Char('0'));
}

void BM_ScannerGetDevices500(benchmark::State& state)
{
    FakeBleBackend backend;
    WinBLEScanner scanner(backend);
    scanner.StartScan();
    for (int i = 0; i < kDevices; ++i) {
        const quint64 address = quint64(1000 + i);
        backend.AddDevice(address, FakeBleBackend::Profile{});
        IBleBackend::Advertisement advertisement;
        advertisement.address = address;
        // Advertised in reverse name order, so the sort has work to do.
        advertisement.localName = SensorName(kDevices - i);
        advertisement.rssi = qint16(-40 - i % 40);
        scanner.OnAdvertisementReceived(advertisement);
    }
    if (scanner.GetDeviceCount() != kDevices)
        state.SkipWithError("not every advertiser was listed");
    QVector<BLEDeviceRecord> records;
    records.reserve(kDevices);
    for (auto _ : state) {
        records.clear();
        scanner.GetDevices(records);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_ScannerGetDevices500);

void BM_PlainCopyOf500Records(benchmark::State& state)
{
    QVector<BLEDeviceRecord> source;
    for (int i = 0; i < kDevices; ++i) {
        BLEDeviceRecord record;
        record.name = SensorName(i).left(14);
        record.deviceTypeId = 1025;
        record.averageRssi = -40 - i % 40;
        source.append(record);
    }
    QVector<BLEDeviceRecord> records;
    records.reserve(kDevices);
    for (auto _ : state) {
        records.clear();
        for (const BLEDeviceRecord& record : source)
            records.append(record);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_PlainCopyOf500Records);

void BM_SortByNameOf500Records(benchmark::State& state)
{
    QVector<BLEDeviceRecord> source;
    for (int i = 0; i < kDevices; ++i) {
        BLEDeviceRecord record;
        record.name = SensorName(kDevices - i).left(14);
        source.append(record);
    }
    QVector<BLEDeviceRecord> records;
    for (auto _ : state) {
        state.PauseTiming();
        records = source;
        records.detach();
        state.ResumeTiming();
        std::stable_sort(records.begin(), records.end(),
                         [](const BLEDeviceRecord& a, const BLEDeviceRecord& b) { return a.name < b.name; });
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_SortByNameOf500Records);

} // namespace
