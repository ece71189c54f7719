// The Trellis stream from an arbitrary device: the first byte picks the channel
// count and the read sizes, the rest arrives on the stream endpoint in reads of
// those sizes. The demultiplexer must stay inside its FIFOs, never deliver more
// bytes than arrived, and end with one of the stream error codes.
#include "Transports/TrellisDriver.h"
#include "Transports/UsbDriver.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A device that accepts every request and streams the fuzz input.
class StreamingDevice : public UsbDriver
{
public:
    StreamingDevice(const uint8_t* data, size_t size, size_t readSize)
        : m_data(data, data + size), m_readSize(std::max<size_t>(readSize, 1))
    {
    }
    bool VendorRequestIn(int, int, int, void*, int, int* transferred) override
    {
        if (transferred)
            *transferred = 0;
        return true;
    }
    bool VendorRequestOut(int, int, int, const void*, int) override { return true; }
    bool ResetPipe(int) override { return true; }
    bool BulkReadRequest(int endpoint, void* buffer, int length, int* transferred) override
    {
        if (endpoint != 0x82 || m_at >= m_data.size())
            return false;
        const size_t n = std::min({m_readSize, size_t(length), m_data.size() - m_at});
        std::memcpy(buffer, m_data.data() + m_at, n);
        m_at += n;
        *transferred = int(n);
        return true;
    }
    bool Done() const { return m_at >= m_data.size(); }

private:
    std::vector<uint8_t> m_data;
    size_t m_readSize;
    size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The driver logs every stream or tunnel fault; the fuzzer needs none of it.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int channels = 1 + (data[0] & 0x03);
    const size_t readSize = 1 + (data[1] % 64) * (data[0] & 0x80 ? 64 : 1);
    StreamingDevice device(data + 2, size - 2, readSize);
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    driver.SetFifoCount(channels);
    if (!driver.StartStreaming(QVector<qint16>(channels, 1)))
        abort();
    while (driver.IsStreaming() && !device.Done())
        driver.PollStreamOnce();
    if (driver.GetStreamError() < 0 || driver.GetStreamError() > 4)
        abort();
    size_t delivered = 0;
    std::vector<char> buffer(4096);
    for (int c = 0; c < channels; ++c) {
        int received = 0;
        while (driver.ReadStream(c, buffer.data(), int(buffer.size()), 1 + (data[0] >> 4) % 4, &received) &&
               received > 0)
            delivered += size_t(received);
    }
    if (delivered > size - 2)
        abort();
    driver.SetUsbDriver(nullptr);
    return 0;
}
