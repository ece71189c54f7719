// Arbitrary compressed sample payloads: the decoded data holds whole 16-bit
// samples, and the same samples come out however the bytes are split into
// packets (a delta's extra bytes may run into the next packet).
#include "Transports/NorvaBLESensorInfo.h"

#include <QByteArray>

#include <cstdlib>

namespace {

QByteArray DecodedOf(const uint8_t* bytes, int count, int split, int shift)
{
    NorvaBLESensorInfo decoder;
    decoder.SetCompression(true, shift);
    for (int at = 0; at < count; at += split)
        decoder.ProcessData(bytes + at, qMin(split, count - at));
    QByteArray out(decoder.GetSampleDataSize(), 0);
    const int n = decoder.ReadSampleData(reinterpret_cast<quint8*>(out.data()), out.size(), 2);
    if (n != out.size() || decoder.GetSampleDataSize() != 0)
        abort();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int split = 1 + data[0] % 24;
    const int shift = data[1] % 40;
    const uint8_t* bytes = data + 2;
    const int count = int(size - 2);
    const QByteArray whole = DecodedOf(bytes, count, count > 0 ? count : 1, shift);
    if (whole.size() % 2 != 0 || whole.size() > count * 2 * 15 + 2)
        abort();
    if (DecodedOf(bytes, count, split, shift) != whole)
        abort();
    return 0;
}
