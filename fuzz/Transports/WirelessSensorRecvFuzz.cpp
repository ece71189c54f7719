// Arbitrary notifications from a wireless sensor, on any channel and role:
// generic responses, time sync, unsolicited responses, burst begin and end,
// and sample packets in any order. Records: a selector byte (channel in bits
// 0-2, role in bits 3-5; 0xFF switches a channel's compression, 0xFE takes
// samples out), a length byte, then the bytes. The driver stays within its
// sequence window, keeps the stored response within its buffer and hands
// out whole samples only.
#include "Transports/IBLEDevice.h"
#include "Transports/IBLEDeviceEvents.h"
#include "Transports/NorvaBLEDriver.h"
#include "Transports/NorvaBLESensorInfo.h"

#include <QByteArray>

#include <cstdlib>

namespace {

// Answers every generic command at once with error 0 and no payload.
class AnsweringDevice : public IBLEDevice
{
public:
    AnsweringDevice() : IBLEDevice(QStringLiteral("WSN fuzz"), 1024) {}
    bool SendData(quint32 id, const quint8* bytes, int length, bool) override
    {
        if ((id & 0xFF) == 2 && length > 0 && GetEventHandler()) {
            const quint8 response[] = {192, 0, bytes[0]};
            GetEventHandler()->OnRecvData(int(id | 1), response, 3);
        }
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AnsweringDevice device;
    NorvaBLEDriver driver([](const QString&) { return nullptr; });
    driver.SetBLEDriver(&device);
    if (driver.GetMaxSendPacket() != 20)
        abort();
    size_t at = 0;
    while (at + 2 <= size) {
        const int selector = data[at];
        const int length = qMin<int>(data[at + 1], int(size - at - 2));
        const quint8* bytes = data + at + 2;
        at += 2 + size_t(length);
        if (selector == 0xFF && length >= 2) {
            driver.SetCompression(bytes[0] & 3, bytes[1] & 1, bytes[1] >> 4);
            continue;
        }
        if (selector == 0xFE && length >= 2) {
            const int index = bytes[0] & 3;
            const int sampleSize = 1 + bytes[1] % 6;
            QByteArray out(64, 0);
            const int before = driver.GetSampleDataSize(index);
            const int n = driver.ReadSampleData(index, reinterpret_cast<quint8*>(out.data()), out.size(), sampleSize);
            if (n < 0 || n > out.size() || n % sampleSize != 0 || driver.GetSampleDataSize(index) != before - n)
                abort();
            continue;
        }
        const int channel = selector & 7;
        const int role = (selector >> 3) & 7;
        driver.OnRecvData(int(NorvaBLEDriver::CharacteristicId(channel, role)), bytes, length);
        if (driver.GetResponsePayload().size() > NorvaBLEDriver::kMaxPayload - 4)
            abort();
        for (int index = 0; index < NorvaBLEDriver::kChannelCount; ++index) {
            const NorvaBLESensorInfo* decoder = driver.GetSensorInfo(index);
            if (!decoder || decoder->GetLastProcessed() < 0 || decoder->GetLastProcessed() > 31 ||
                decoder->GetLastReceived() < 0 || decoder->GetLastReceived() > 31)
                abort();
        }
    }
    driver.SetBLEDriver(nullptr);
    return 0;
}
