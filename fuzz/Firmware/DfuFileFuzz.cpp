// Bluetooth module upgrade input from outside: any bytes as a ".dfu" file
// (its suffix checked) and as what the module's UART delivers (the BCSP
// receive path). Every packet delivered must fit its payload, carry a
// channel and sequence in range and come back unchanged through the
// encoder; nothing may read or write outside the buffers.
#include "Firmware/BcspCodec.h"
#include "Firmware/DfuFileSuffix.h"

#include <QByteArray>

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QString why;
    if (DfuFileSuffix::Check(bytes, &why)) {
        // A file that passes carries its own CRC.
        if (size < 16 || DfuFileSuffix::Crc(bytes.constData(), int(size) - 4) !=
                             quint32(data[size - 4] | data[size - 3] << 8 | data[size - 2] << 16 |
                                     quint32(data[size - 1]) << 24))
            std::abort();
    } else if (why.isEmpty()) {
        std::abort();
    }

    BcspReceiver receiver;
    auto packet = std::make_unique<BcspPacket>();
    for (size_t i = 0; i < size; ++i) {
        if (!receiver.Take(data[i], *packet))
            continue;
        if (packet->length < 0 || packet->length > BcspPacket::kMaxPayload || packet->channel > 15 ||
            packet->sequence > 7 || packet->acknowledge > 7 || !packet->crcPresent)
            std::abort();
        const QByteArray again = BcspCodec::Encode(*packet);
        BcspReceiver check;
        auto decoded = std::make_unique<BcspPacket>();
        bool found = false;
        for (char byte : again)
            found = check.Take(uchar(byte), *decoded) || found;
        if (!found || decoded->length != packet->length ||
            std::memcmp(decoded->payload, packet->payload, size_t(packet->length)) != 0)
            std::abort();
    }
    return 0;
}
