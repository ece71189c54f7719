// The wireless sensor's burst reads, the transfer behind its log download
// and stored records: bytes a second for transfers of 256, 512 and 1024
// bytes over the radio link (extended 100-byte packets, so 1024 bytes fit
// the 32 packets a transfer may hold), the same with 5 % of the packets lost
// (and the retry passes a transfer needs), and over the USB cable's tunnel,
// whose 64-byte packets keep bursts at 256 bytes. The sensor is the emulator
// answering at once, so the figures are the host's cost and the protocol's
// round trips, not the air's.
#include "Transports/NorvaBLEDriver.h"
#include "emulators/WirelessSensorEmulator.h"
#include "emulators/WirelessSensorUsbEmulator.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kRecordTag = 28;
constexpr int kResendCommand = 11;

// The connection information of a link with extended packets of this size.
QByteArray BurstLinkInfo(int maxPacket)
{
    QByteArray info(10, '\0');
    info[0] = 1;
    info[4] = char(maxPacket);
    info[5] = char(maxPacket);
    info[6] = 24;
    return info;
}

QByteArray BurstRecord(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}

int ResendRequests(const WirelessSensorEmulator& sensor)
{
    int count = 0;
    for (const auto& sent : sensor.GetSent())
        count += !sent.bytes.isEmpty() && quint8(sent.bytes[0]) == kResendCommand ? 1 : 0;
    return count;
}

// Reads the record into the sensor's burst memory once, then times burst
// reads of it; lossPercent of the packets are lost on their first send.
void TimeBurstReads(benchmark::State& state, WirelessSensorEmulator& sensor, NorvaBLEDriver& driver, int size,
                    int lossPercent)
{
    sensor.SetRecord(kRecordTag, BurstRecord(size));
    int moved = 0;
    if (!driver.XferBurstRam(true, NorvaBLEDriver::kBurstRecordLocation, kRecordTag, size, &moved) ||
        moved != size) {
        state.SkipWithError("the record did not reach the burst memory");
        return;
    }
    const int packetPayload = NorvaBLEDriver::BurstPacketSize(driver.GetMaxRecvPacket());
    const int packets = (size + packetPayload - 1) / packetPayload;
    const int resendsBefore = ResendRequests(sensor);
    QByteArray read(size, '\0');
    uint32_t random = 2463534242u;
    for (auto _ : state) {
        if (lossPercent > 0) {
            QVector<int> lost;
            for (int index = 0; index < packets; ++index) {
                random ^= random << 13;
                random ^= random >> 17;
                random ^= random << 5;
                if (random % 100 < uint32_t(lossPercent))
                    lost.append(index);
            }
            sensor.DropBurstPackets(lost);
        }
        if (!driver.DoBurstReadTransfer(reinterpret_cast<quint8*>(read.data()), size)) {
            state.SkipWithError("a burst read failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["packets"] = packets;
    state.counters["retry passes/transfer"] =
        double(ResendRequests(sensor) - resendsBefore) / double(std::max<int64_t>(state.iterations(), 1));
}

void BM_WirelessSensorBurstReadOverTheAir(benchmark::State& state)
{
    WirelessSensorEmulator sensor;
    sensor.SetReply(39, WirelessSensorEmulator::Reply{0, BurstLinkInfo(100)});
    NorvaBLEDriver driver([](const QString&) { return nullptr; });
    driver.SetBLEDriver(&sensor);
    TimeBurstReads(state, sensor, driver, int(state.range(0)), int(state.range(1)));
    driver.SetBLEDriver(nullptr);
}
BENCHMARK(BM_WirelessSensorBurstReadOverTheAir)
    ->ArgNames({"bytes", "loss%"})
    ->Args({256, 0})
    ->Args({512, 0})
    ->Args({1024, 0})
    ->Args({256, 5})
    ->Args({512, 5})
    ->Args({1024, 5})
    ->Unit(benchmark::kMicrosecond);

void BM_WirelessSensorBurstReadThroughTheCable(benchmark::State& state)
{
    WirelessSensorUsbEmulator usb;
    NorvaBLEDriver driver([](const QString&) { return nullptr; });
    driver.SetUsbDriver(&usb);
    TimeBurstReads(state, usb.Sensor(), driver, int(state.range(0)), int(state.range(1)));
    driver.SetUsbDriver(nullptr);
}
BENCHMARK(BM_WirelessSensorBurstReadThroughTheCable)
    ->ArgNames({"bytes", "loss%"})
    ->Args({256, 0})
    ->Args({256, 5})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
