// Bytes from an arbitrary BGAPI dongle: packets cut by their length byte
// and handed to the dongle scanner's response and event handlers, scan
// responses with their advertising-data walk among them. Every device the
// scanner lists must carry a name the advertised-name parser accepts and a
// 6-byte address; nothing may read past a payload.
#include "Transports/BLEAdvertisedName.h"
#include "Transports/BLEDDevice.h"
#include "Transports/BLEDScanner.h"
#include "Transports/BgapiMessages.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BLEDScanner::Settings settings;
    settings.findPort = [] { return QString(); };
    BLEDScanner scanner(settings);
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    int advertisements = 0;
    for (int at = 0; at + BgapiMessages::kHeaderSize <= bytes.size();) {
        const int length = quint8(bytes[at + 1]);
        const int messageClass = quint8(bytes[at + 2]);
        const int id = quint8(bytes[at + 3]);
        const QByteArray payload = bytes.mid(at + BgapiMessages::kHeaderSize, length);
        at += BgapiMessages::kHeaderSize + length;
        if (quint8(bytes[at - BgapiMessages::kHeaderSize - length]) & 0x80) {
            if (BgapiMessages::IsKnownEvent(messageClass, id)) {
                advertisements += messageClass == 6 && id == 0;
                scanner.HandleEvent(messageClass, id, payload);
            }
        } else if (BgapiMessages::IsKnownResponse(messageClass, id)) {
            scanner.HandleResponse(messageClass, id, payload);
        }
    }
    QVector<BLEDeviceRecord> records;
    scanner.GetDevices(records);
    if (records.size() > advertisements)
        abort();
    for (const BLEDeviceRecord& record : records) {
        if (record.name.isEmpty())
            abort();
        BLEDDevice* device = static_cast<BLEDDevice*>(scanner.FindDevice(record.name));
        if (!device || device->GetAddress().size() != 6)
            abort();
    }
    return 0;
}
