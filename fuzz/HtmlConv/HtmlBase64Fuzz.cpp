// The base64 decoder of data: addresses over any bytes: the block holds at
// most three bytes for every four characters and ends in a zero byte, and
// decoding the canonical base64 of the bytes gives the same bytes again.
#include "TeskMemory.h"
#include "TeskPictureElements.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t count = 0;
    unsigned char* bytes = TeskPictureElements::DecodeBase64(nullptr, text, size, &count);
    if (!bytes || count > size / 4 * 3 + 2 || bytes[count] != 0)
        std::abort();
    const QByteArray decoded(reinterpret_cast<const char*>(bytes), int(count));
    TeskMemory::MemFree(bytes);

    const QByteArray canonical = decoded.toBase64();
    std::size_t again = 0;
    unsigned char* round = TeskPictureElements::DecodeBase64(nullptr, canonical.constData(),
                                                             std::size_t(canonical.size()), &again);
    if (!round || QByteArray(reinterpret_cast<const char*>(round), int(again)) != decoded)
        std::abort();
    TeskMemory::MemFree(round);
    return 0;
}
