// The firmware writers' wire costs. BCSP framing (header, CRC a nibble at a
// time, escapes) encoded and decoded in MB/s beside a plain SLIP escape and
// unescape of the same payload bytes (what the framing costs beyond the
// escapes). And the vendor requests the CC26xx programming run sends per KB
// of image through the USB relay (128-byte chunks, each with its status
// read, then a read-back in 252-byte pieces), counted on a relay that
// answers at once; the counts are reported as counters.
#include "Firmware/BcspCodec.h"
#include "Firmware/TrellisProgrammer.h"
#include "Transports/TrellisDriver.h"
#include "Transports/UsbDriver.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <memory>
#include <vector>

namespace {

QByteArray Payload(int size)
{
    QByteArray bytes(size, '\0');
    quint32 state = 12345;
    for (int i = 0; i < size; ++i) {
        // A fixed seed and wrapping 32-bit arithmetic give the same bytes each time. The top byte
        // is used because the low bits of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        bytes[i] = char(state >> 24); // about 1 in 128 bytes needs an escape
    }
    return bytes;
}

// Frames the bytes between two C0 marks and replaces each C0 or DB inside by a pair, so C0 can
// only mean a frame end: 01 C0 DB becomes C0 01 DB DC DB DD C0.
QByteArray SlipEscape(const QByteArray& bytes)
{
    QByteArray out;
    // The worst case, every byte escaped plus both marks, so appending never reallocates: 4098
    // bytes for a 2048-byte payload.
    out.reserve(bytes.size() * 2 + 2);
    out.append(char(0xC0));
    for (const char byte : bytes) {
        if (uchar(byte) == 0xC0)
            out.append("\xDB\xDC", 2);
        else if (uchar(byte) == 0xDB)
            out.append("\xDB\xDD", 2);
        else
            out.append(byte);
    }
    out.append(char(0xC0));
    return out;
}

// Undoes SlipEscape and returns the number of bytes written. The output is never longer than the
// frame, so a buffer of the frame's size is enough.
int SlipUnescape(const QByteArray& frame, uchar* out)
{
    int count = 0;
    bool escape = false;
    for (const char c : frame) {
        const uchar byte = uchar(c);
        if (byte == 0xC0)
            continue;
        if (byte == 0xDB) {
            escape = true;
            continue;
        }
        // After DB, a DC stands for C0 and anything else is taken as DB; malformed pairs are not
        // reported. C0 01 DB DC C0 gives 01 C0 and a count of 2.
        out[count++] = escape ? (byte == 0xDC ? 0xC0 : 0xDB) : byte;
        escape = false;
    }
    return count;
}

void BM_BcspEncode(benchmark::State& state)
{
    auto packet = std::make_unique<BcspPacket>();
    const QByteArray payload = Payload(2048);
    std::memcpy(packet->payload, payload.constData(), 2048);
    packet->length = 2048;
    packet->channel = 12;
    packet->reliable = true;
    packet->crcPresent = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(BcspCodec::Encode(*packet));
    // Counts payload bytes, not the longer frame, so the rate compares directly with the SLIP
    // reference.
    state.SetBytesProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_BcspEncode);

void BM_SlipEscapeReference(benchmark::State& state)
{
    const QByteArray payload = Payload(2048);
    for (auto _ : state)
        benchmark::DoNotOptimize(SlipEscape(payload));
    state.SetBytesProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_SlipEscapeReference);

void BM_BcspDecode(benchmark::State& state)
{
    auto packet = std::make_unique<BcspPacket>();
    const QByteArray payload = Payload(2048);
    std::memcpy(packet->payload, payload.constData(), 2048);
    packet->length = 2048;
    packet->channel = 12;
    packet->crcPresent = true;
    // Encoded once outside the loop, so only decoding is timed.
    const QByteArray frame = BcspCodec::Encode(*packet);
    auto received = std::make_unique<BcspPacket>();
    for (auto _ : state) {
        // A new receiver for each pass, so no state is carried over from the frame before.
        BcspReceiver receiver;
        bool complete = false;
        // Take stands left of the || so that it runs for every byte; the other way round, decoding
        // would stop once complete is true.
        for (const char byte : frame)
            complete = receiver.Take(uchar(byte), *received) || complete;
        if (!complete)
            state.SkipWithError("the frame did not decode");
        benchmark::DoNotOptimize(received->length);
    }
    state.SetBytesProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_BcspDecode);

void BM_SlipUnescapeReference(benchmark::State& state)
{
    const QByteArray frame = SlipEscape(Payload(2048));
    std::vector<uchar> out(4096);
    for (auto _ : state)
        benchmark::DoNotOptimize(SlipUnescape(frame, out.data()));
    state.SetBytesProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_SlipUnescapeReference);

// The CC26xx behind a relay that keeps its flash and answers at once.
class CountingRelay : public UsbDriver
{
public:
    // Counts the request and prepares the answer that the next VendorRequestIn fetches. Written
    // data is not stored: the image is set beforehand, and read-backs are served from it.
    bool VendorRequestOut(int, int value, int index, const void* data, int length) override
    {
        ++requests;
        const auto* bytes = static_cast<const uchar*>(data);
        // Each outgoing request drops the previous answer, so a request without a reply of its own
        // leaves nothing to read.
        m_answer.clear();
        if ((index >> 8) != 0x32 || length < 3 || value == 0)
            return true;
        if (bytes[2] == 0x23) {
            m_answer = QByteArray("\x03\x40\x40", 3);
        } else if (bytes[2] == 0x2A) {
            // Byte 8 holds the count and bytes 3 to 6 the offset into the image, high byte first:
            // 00 01 00 00 reads from 65 536.
            const int count = bytes[8];
            m_answer =
                QByteArray(2, '\0') +
                image.mid(int(bytes[3]) << 24 | int(bytes[4]) << 16 | int(bytes[5]) << 8 | bytes[6], count);
            // The answer starts with its own size, these two leading bytes included: 252 data
            // bytes give 254.
            m_answer[0] = char(count + 2);
            uint sum = 0;
            for (int i = 2; i < m_answer.size(); ++i)
                sum += uchar(m_answer[i]);
            // The data bytes' sum modulo 256, so 80 and 90 (hex) add up to 110 and are sent as 10.
            m_answer[1] = char(sum);
        }
        return true;
    }
    bool VendorRequestIn(int, int, int, void* buffer, int length, int* transferred) override
    {
        ++requests;
        // Copies no more than the buffer holds or the answer has; an empty answer succeeds with 0
        // bytes transferred.
        const int n = std::min(length, int(m_answer.size()));
        std::memcpy(buffer, m_answer.constData(), size_t(n));
        if (transferred)
            *transferred = n;
        return true;
    }
    QByteArray image;
    qint64 requests = 0;

private:
    QByteArray m_answer;
};

void BM_CC26xxRequestsPerKB(benchmark::State& state)
{
    const int size = int(state.range(0));
    CountingRelay relay;
    relay.image = Payload(size);
    TrellisDriver driver(false);
    driver.SetUsbDriver(&relay);
    TrellisProgrammer programmer;
    programmer.SetTrellisDriver(&driver);
    // Replaces the programmer's waits by nothing, so the time is that of the code, not of pauses.
    programmer.SetSleepFunction([](int) {});
    // The same bytes as the relay's image, so what is read back matches what was to be written.
    programmer.SetFirmwareData(relay.image);
    qint64 requests = 0;
    for (auto _ : state) {
        // Reset for each pass, so the counter reports the requests of one run, whatever the number
        // of iterations.
        relay.requests = 0;
        if (!programmer.WriteFirmwareToBleModuleViaBootloader(false))
            state.SkipWithError("the run failed");
        requests = relay.requests;
    }
    // Scales to 1024 bytes of image: with 128 KB, 2560 requests would show as 20.
    state.counters["requests_per_KB"] = double(requests) * 1024.0 / size;
    state.SetBytesProcessed(state.iterations() * size);
    // Detaches the relay before the local objects are destroyed.
    driver.SetUsbDriver(nullptr);
}
BENCHMARK(BM_CC26xxRequestsPerKB)->Arg(128 * 1024);

} // namespace
