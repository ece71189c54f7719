// The wireless-sensor decoder over recorded sample packets of 19 payload
// bytes that mix Delta3 pairs, Delta13 steps and zero runs (RLEZ), as a
// slowly moving sensor sends them, packet by packet through the sequencing
// and then taken out as samples; beside it a hand-written loop that decodes
// the same three codes straight into a sample array. The target is within 3x
// of the loop.
#include "Transports/NorvaBLESensorInfo.h"

#include <QByteArray>
#include <QVector>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kPacketPayload = 19;
constexpr int kPackets = 32 * 16;

// Packets with sequence bytes 0, 1, 2 ... (wrapping at 32).
std::vector<QByteArray> RecordedPackets()
{
    QByteArray codes;
    uint32_t state = 12345;
    while (codes.size() < kPackets * kPacketPayload) {
        state = state * 1103515245u + 12345u;
        const int pick = int((state >> 16) % 8);
        if (pick < 5) {
            codes.append(char(0xC0 | ((state >> 3) & 0x3F))); // Delta3 pair
        } else if (pick < 7) {
            codes.append(char(0x80 | ((state >> 8) & 0x1F))); // Delta13
            codes.append(char((state >> 20) & 0x7F));
        } else {
            codes.append(char(1 + (state >> 24) % 6)); // RLEZ
        }
    }
    std::vector<QByteArray> packets;
    for (int p = 0; p < kPackets; ++p)
        packets.push_back(char(p & 31) + codes.mid(p * kPacketPayload, kPacketPayload));
    return packets;
}

// The least a decoder of these three codes must do.
int HandDecode(const std::vector<QByteArray>& packets, std::vector<int16_t>& out)
{
    out.clear();
    int32_t previous = 0;
    int32_t pending = 0;
    int extra = 0;
    for (const QByteArray& packet : packets) {
        const auto* b = reinterpret_cast<const uint8_t*>(packet.constData());
        for (int i = 1; i < packet.size(); ++i) {
            const uint8_t byte = b[i];
            if (extra) {
                uint32_t delta = uint32_t(pending) | uint32_t(byte) << 5;
                if (delta & 0x1000)
                    delta |= 0xFFFFF000u;
                previous += int32_t(delta);
                out.push_back(int16_t(previous));
                extra = 0;
            } else if ((byte >> 5) >= 6) {
                previous += ((byte >> 3) & 7) >= 4 ? ((byte >> 3) & 7) - 8 : (byte >> 3) & 7;
                out.push_back(int16_t(previous));
                previous += (byte & 7) >= 4 ? (byte & 7) - 8 : byte & 7;
                out.push_back(int16_t(previous));
            } else if ((byte >> 5) == 4) {
                pending = byte & 0x1F;
                extra = 1;
            } else {
                for (int n = byte & 0x0F; n > 0; --n)
                    out.push_back(int16_t(previous));
            }
        }
    }
    return int(out.size());
}

void BM_WirelessSensorPacketDecode(benchmark::State& state)
{
    const std::vector<QByteArray> packets = RecordedPackets();
    std::vector<quint8> out(size_t(kPackets) * kPacketPayload * 2 * 16);
    NorvaBLESensorInfo decoder;
    // Both sides decode the same samples.
    decoder.SetCompression(true, 0);
    for (const QByteArray& packet : packets)
        decoder.OnPacket(reinterpret_cast<const quint8*>(packet.constData()), packet.size());
    std::vector<int16_t> expected;
    const int count = HandDecode(packets, expected);
    if (decoder.ReadSampleData(out.data(), int(out.size()), 2) != count * 2 ||
        memcmp(out.data(), expected.data(), size_t(count) * 2) != 0) {
        state.SkipWithError("the decoder and the reference disagree");
        return;
    }
    int64_t samples = 0;
    for (auto _ : state) {
        state.PauseTiming();
        decoder.Reset();
        decoder.SetCompression(true, 0);
        state.ResumeTiming();
        for (const QByteArray& packet : packets)
            decoder.OnPacket(reinterpret_cast<const quint8*>(packet.constData()), packet.size());
        const int n = decoder.ReadSampleData(out.data(), int(out.size()), 2);
        benchmark::DoNotOptimize(out.data());
        samples += n / 2;
    }
    state.SetItemsProcessed(samples);
    state.SetBytesProcessed(state.iterations() * kPackets * (kPacketPayload + 1));
}
BENCHMARK(BM_WirelessSensorPacketDecode);

void BM_WirelessSensorHandDecodeReference(benchmark::State& state)
{
    const std::vector<QByteArray> packets = RecordedPackets();
    std::vector<int16_t> out;
    out.reserve(size_t(kPackets) * kPacketPayload * 16);
    int64_t samples = 0;
    for (auto _ : state) {
        samples += HandDecode(packets, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(samples);
    state.SetBytesProcessed(state.iterations() * kPackets * (kPacketPayload + 1));
}
BENCHMARK(BM_WirelessSensorHandDecodeReference);

} // namespace
