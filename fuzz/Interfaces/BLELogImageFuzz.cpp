// Decodes arbitrary bytes as a wireless sensor's log image. Whatever the
// device wrote: records come whole, in their channel's record size, and
// every sample byte of a complete block is either handed over or still
// pending; the decoding never reads past the image.
#include "Interfaces/BLELogImage.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the record sizes of the five channels.
    const QVector<int> sizes{1 + (data[0] & 3), 2, 3 + (data[0] >> 6), 4, 7};
    const QByteArray image(reinterpret_cast<const char*>(data + 1), int(size - 1));
    QVector<qint64> handed(sizes.size(), 0);
    BLELogImage log(sizes);
    log.Decode(image, true, [](int channel, quint32) { Check(channel >= 0 && channel < 256); },
               [&](int channel, const quint8* bytes, int length, int offset) {
                   Check(channel >= 0 && channel < sizes.size());
                   Check(bytes != nullptr && length > 0 && length % sizes[channel] == 0);
                   Check(offset >= 0 && offset < image.size());
                   handed[channel] += length;
               });
    // The sample bytes of the blocks that lie whole in the image.
    QVector<qint64> expected(sizes.size(), 0);
    int at = 0;
    while (at + 2 <= image.size()) {
        const int tag = quint8(image[at]);
        const int length = quint8(image[at + 1]) == 0 ? 256 : quint8(image[at + 1]);
        if (at + 2 + length > image.size())
            break;
        if (tag >= BLELogImage::kFirstSampleTag && tag <= BLELogImage::kLastSampleTag)
            expected[tag - BLELogImage::kFirstSampleTag] += length;
        at += 2 + length;
    }
    for (int channel = 0; channel < sizes.size(); ++channel) {
        Check(log.GetPendingBytes(channel) < sizes[channel]);
        Check(handed[channel] + log.GetPendingBytes(channel) == expected[channel]);
    }
    return 0;
}
