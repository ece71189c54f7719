/*
 * Keeps the USB settings in one process-wide state behind a mutex. The getters hand out copies, so
 * a later set does not change what a caller already holds.
 */
#include "Transports/UsbTransportConfig.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct ConfigState
{
    QMutex mutex;
    int vendorId = UsbTransportConfig::kDefaultMakerVendorId;
    QByteArray loaderImage;
};

ConfigState& State()
{
    // Built on first use, so it is ready however early a caller comes.
    static ConfigState state;
    return state;
}

} // namespace

int UsbTransportConfig::GetMakerVendorId()
{
    QMutexLocker lock(&State().mutex);
    return State().vendorId;
}

void UsbTransportConfig::SetMakerVendorId(int vendorId)
{
    QMutexLocker lock(&State().mutex);
    // USB ids are 16 bits wide: 0x12A4E is kept as 0x2A4E.
    State().vendorId = vendorId & 0xFFFF;
}

QVector<int> UsbTransportConfig::GetEnumeratedVendorIds()
{
    return {GetMakerVendorId(), kSpectrometerVendorId};
}

QByteArray UsbTransportConfig::GetLoaderImage()
{
    QMutexLocker lock(&State().mutex);
    return State().loaderImage;
}

void UsbTransportConfig::SetLoaderImage(const QByteArray& image)
{
    QMutexLocker lock(&State().mutex);
    State().loaderImage = image;
}

bool UsbTransportConfig::LoadLoaderImage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray image = file.readAll();
    if (image.isEmpty())
        return false;
    // The file is read before the mutex is taken, so slow storage does not block other callers.
    SetLoaderImage(image);
    return true;
}
