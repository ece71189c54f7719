// Arbitrary text as a firmware file: the S-record reader either refuses it
// with an error code or gives an image of exactly the asked size whose used
// length lies within it; a record it takes must have landed inside the image.
#include "Transports/SRecordReader.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), int(size));
    constexpr int kSize = 16384;
    QByteArray image;
    int length = -1;
    const int error = SRecordReader::Parse(text, 512, kSize, &image, &length);
    if (error == SRecordReader::kOk) {
        if (image.size() != kSize || length < 0 || length > kSize)
            abort();
        // Nothing past the used length was written.
        for (int i = length; i < kSize; ++i)
            if (image.at(i) != '\0')
                abort();
    } else if (error < SRecordReader::kBadRecord || error > SRecordReader::kOutOfRange) {
        abort();
    }
    // A tiny image refuses whatever does not fit rather than writing past it.
    QByteArray small;
    if (SRecordReader::Parse(text, 0x1000, 4, &small, &length) == SRecordReader::kOk &&
        (small.size() != 4 || length > 4))
        abort();
    return 0;
}
