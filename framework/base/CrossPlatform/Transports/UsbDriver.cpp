/*
 * Gives the base class its null behaviour and builds two helpers on the virtual vendor requests:
 * reading a product id and loading the bridge's firmware. The helpers run over whichever transport
 * overrides those requests; on a null driver they fail at the first one.
 */
#include "Transports/UsbDriver.h"

#include "Transports/UsbTransportConfig.h"

#include <QDebug>

#include <algorithm>

namespace {

constexpr int kLoaderRequest = 0xA0;
constexpr int kLoaderChunk = 1000;

} // namespace

UsbDriver::~UsbDriver() = default;

int UsbDriver::GetVendorId() const
{
    return 0;
}
int UsbDriver::GetProductId() const
{
    return 0;
}
bool UsbDriver::IsHighSpeed() const
{
    return false;
}
QString UsbDriver::GetDeviceName() const
{
    return QString();
}
int UsbDriver::GetTransportKind() const
{
    return UsbTransportNone;
}
qint32 UsbDriver::GetUsbFrameNumber()
{
    return -1;
}

bool UsbDriver::VendorRequestIn(int, int, int, void*, int, int*)
{
    return false;
}
bool UsbDriver::VendorRequestOut(int, int, int, const void*, int)
{
    return false;
}
bool UsbDriver::BulkReadRequest(int, void*, int, int*)
{
    return false;
}
bool UsbDriver::BulkWriteRequest(int, const void*, int, int*)
{
    return false;
}
bool UsbDriver::ResetPipe(int)
{
    return false;
}
bool UsbDriver::AbortPipe(int)
{
    return false;
}
bool UsbDriver::SetPipeTimeout(int)
{
    return false;
}
UsbDriver* UsbDriver::GetDataDriver()
{
    // Unless a transport overrides this, commands and the data thread share one driver object.
    return this;
}

int UsbDriver::ReadProductIdByRequest()
{
    uchar answer[2] = {};
    int received = 0;
    if (!VendorRequestIn(0xED, 0, 0, answer, 2, &received) || received != 2)
        return -1;
    // Low byte first: 0x34, 0x12 gives 0x1234. The result is at most 65535, so -1 stays distinct
    // as the failure value.
    return answer[0] | (answer[1] << 8);
}

bool UsbDriver::DownloadLoaderFirmware()
{
    const QByteArray image = UsbTransportConfig::GetLoaderImage();
    if (image.isEmpty()) {
        qDebug() << "No USB loader image is configured";
        return false;
    }
    return DownloadLoaderFirmware(image);
}

bool UsbDriver::DownloadLoaderFirmware(const QByteArray& image)
{
    const uchar hold = 1;
    // The core must be held before the first chunk, so that it does not run while its image is
    // being replaced.
    if (!VendorRequestOut(kLoaderRequest, kBridgeResetRegister, 0, &hold, 1))
        return false;
    // A 2500-byte image goes as 1000, 1000 and 500 bytes at offsets 0, 1000 and 2000. The offset
    // travels as the request value, so 65535 is the highest that can be addressed.
    for (int offset = 0; offset < image.size(); offset += kLoaderChunk) {
        const int chunk = std::min(kLoaderChunk, int(image.size()) - offset);
        // Leaving here keeps the core in reset, so a partly written image is not started.
        if (!VendorRequestOut(kLoaderRequest, offset, 0, image.constData() + offset, chunk))
            return false;
    }
    const uchar release = 0;
    VendorRequestOut(kLoaderRequest, kBridgeResetRegister, 0, &release, 1);
    return true;
}

UsbDriver& UsbDriver::NullUsbDriver()
{
    // One shared object, created on first use. Its address matters: USBToSerialDriver compares
    // against it to tell that no device is set.
    static UsbDriver driver;
    return driver;
}

UsbDriver& UsbDriver::SecondNullUsbDriver()
{
    static UsbDriver driver;
    return driver;
}
