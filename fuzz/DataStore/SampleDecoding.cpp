// Feeds arbitrary bytes to every decoder of stored samples and tokens: text
// sample records, the token byte form and the token clipboard form.
#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZStringValue.h"

#include <QByteArray>
#include <QMimeData>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    while (at < size) {
        ZStringValue value;
        const size_t used = value.ReadRecord(data + at, size - at);
        if (used == 0)
            break;
        at += used;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const ZDataToken token(bytes);
    QMimeData mime;
    mime.setData(ZDataToken::MimeFormat(), bytes);
    ZDataToken fromClipboard;
    fromClipboard.ReadFromMimeData(&mime);
    return 0;
}
