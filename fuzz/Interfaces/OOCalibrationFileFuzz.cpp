// Reads arbitrary bytes as a spectrometer calibration file of a document.
// Whatever the bytes: a refused file leaves the spectra untouched; an
// accepted one has a count in 1001..4999, both spectra of that length, and
// bytes enough for them; writing them back (with any wavelength table) reads
// back the same values bit for bit.
#include "Interfaces/OOCalibrationFile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool SameBits(const QVector<double>& a, const QVector<double>& b)
{
    return a.size() == b.size() &&
           std::memcmp(a.constData(), b.constData(), sizeof(double) * size_t(a.size())) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QVector<double> reference = {-1.0};
    QVector<double> dark = {-2.0};
    if (!OOCalibrationFile::Decode(bytes, reference, dark)) {
        Check(reference == QVector<double>{-1.0} && dark == QVector<double>{-2.0});
        return 0;
    }
    const int count = reference.size();
    Check(count >= OOCalibrationFile::kMinCount && count <= OOCalibrationFile::kMaxCount);
    Check(dark.size() == count);
    Check(qint64(size) > 24LL * count);
    const QByteArray again = OOCalibrationFile::Encode(reference, dark, QVector<double>(count, 0.0));
    Check(again.size() == OOCalibrationFile::SizeFor(count));
    QVector<double> readReference;
    QVector<double> readDark;
    Check(OOCalibrationFile::Decode(again, readReference, readDark));
    Check(SameBits(readReference, reference) && SameBits(readDark, dark));
    return 0;
}
