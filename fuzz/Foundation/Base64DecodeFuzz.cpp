// Base64 decoding of arbitrary text: never reads or writes out of bounds,
// accepts exactly what Qt's strict decoder accepts, and what it accepts
// re-encodes to bytes that decode the same.
#include "Foundation/Bytes/Base64.h"

#include <QByteArray>

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    QByteArray decoded;
    const bool ok = Base64Decode(text, qint64(size), decoded);

    const QByteArray input(text, int(size));
    const QByteArray::FromBase64Result qt =
        QByteArray::fromBase64Encoding(input, QByteArray::AbortOnBase64DecodingErrors);
    // Qt also takes unpadded text; on padded text both must agree.
    if (ok && (!qt || qt.decoded != decoded))
        std::abort();
    if (!ok && size % 4 == 0 && qt && (size == 0 || input.endsWith('=') || qt.decoded.size() % 3 == 0))
        std::abort();
    if (!ok)
        return 0;

    std::vector<char> again(size_t(Base64EncodedLength(decoded.size()) + 1));
    const qint64 written = Base64Encode(decoded.constData(), decoded.size(), again.data());
    QByteArray roundTrip;
    if (written != qint64(size) || !Base64Decode(again.data(), written, roundTrip) || roundTrip != decoded)
        std::abort();
    return 0;
}
