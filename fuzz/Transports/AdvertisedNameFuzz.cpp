// Arbitrary advertised names and UUID bytes: the name parser must never read
// outside the name and must answer only the system's device types; the short
// id of every prefix of the bytes follows the rules for its length.
#include "Transports/BLEAdvertisedName.h"
#include "Transports/BLEShortId.h"

#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    BLEAdvertisedName parsed;
    const auto text = [](const QString& key) { return key.left(3); };
    if (ParseAdvertisedName(name, parsed, text)) {
        const int type = parsed.deviceTypeId;
        const bool wireless = type >= 1023 && type <= 1024 + 63;
        if (!wireless && type != BLEAdvertisedName::kHeartRateBelt && type != BLEAdvertisedName::kBalance)
            abort();
        if (parsed.colour != 0 && type != BLEAdvertisedName::kSensorCart)
            abort();
        if (parsed.displayName.size() > name.size() + 5)
            abort();
    }
    const int count = int(size < 20 ? size : 20);
    for (int n = 0; n <= count; ++n) {
        const quint32 id = GetShortId(data, n);
        if (n >= 2 && n < 16 && data[0] != 0x4A && id != (quint32(data[1]) << 8 | data[0]))
            abort();
        if (n > 0 && n < 6 && data[0] == 0x4A && id != 0)
            abort();
    }
    return 0;
}
