// Tunnelled requests answered by an arbitrary device: every read of the
// tunnel's IN endpoint takes the next bytes of the input. Each request must
// fail or succeed without writing past its buffer, and never report more bytes
// than it asked for.
#include "Transports/TrellisDriver.h"
#include "Transports/UsbDriver.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class TunnelDevice : public UsbDriver
{
public:
    TunnelDevice(const uint8_t* data, size_t size) : m_data(data, data + size) {}
    bool VendorRequestIn(int request, int, int, void* buffer, int length, int* transferred) override
    {
        if (request != 0xF0 || length < 2)
            return false;
        static const uint8_t endpoints[2] = {0x04, 0x84};
        std::memcpy(buffer, endpoints, 2);
        *transferred = 2;
        return true;
    }
    bool BulkWriteRequest(int, const void*, int length, int* transferred) override
    {
        *transferred = length;
        return true;
    }
    bool BulkReadRequest(int endpoint, void* buffer, int length, int* transferred) override
    {
        if (endpoint != 0x84 || m_at >= m_data.size())
            return false;
        const size_t n = std::min(size_t(length), m_data.size() - m_at);
        std::memcpy(buffer, m_data.data() + m_at, n);
        m_at += n;
        *transferred = int(n);
        return true;
    }
    bool ResetPipe(int) override { return true; }
    bool AbortPipe(int) override { return true; }
    bool Done() const { return m_at >= m_data.size(); }

private:
    std::vector<uint8_t> m_data;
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
    if (size < 1)
        return 0;
    TunnelDevice device(data + 1, size - 1);
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    if (!driver.EnableTunnel())
        abort();
    int step = 0;
    while (!device.Done() && step < 64) {
        const int length = (data[0] + step * 7) % 24;
        std::vector<uint8_t> buffer(size_t(length) + 1, 0xEE);
        int received = -1;
        switch (step++ % 4) {
        case 0:
            if (driver.VendorRequestIn(0x01, 0, 0, buffer.data(), length, &received) &&
                (received > length || buffer[size_t(length)] != 0xEE))
                abort();
            break;
        case 1:
            driver.VendorRequestOut(0x81, 0, 0, buffer.data(), length);
            break;
        case 2:
            driver.ReadProductId();
            break;
        default: {
            TrellisDeviceRecord record;
            driver.ReadDeviceRecord(&record, &received);
            break;
        }
        }
    }
    driver.SetUsbDriver(nullptr);
    return 0;
}
