// Reads arbitrary bytes as the maker's spectrometer wavelength block.
// Whatever the bytes: only a whole 256-byte block with the signature, type 3
// and 2..20 coefficients is accepted, a refused one leaves the coefficients
// untouched, and the polynomial of accepted coefficients can be evaluated
// over a model's pixels.
#include "Interfaces/OOCalibrationBlock.h"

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
    QVector<double> coefficients = {42.0};
    OOCalibrationBlock::Header header;
    const bool valid = OOCalibrationBlock::Parse(data, int(size), coefficients, &header);
    if (!valid) {
        Check(coefficients == QVector<double>{42.0});
        return 0;
    }
    Check(size == size_t(OOCalibrationBlock::kBlockSize));
    Check(header.signature == OOCalibrationBlock::kSignature && header.type == OOCalibrationBlock::kType);
    Check(coefficients.size() == header.byteCount / 8);
    Check(coefficients.size() >= OOCalibrationBlock::kMinCoefficients &&
          coefficients.size() <= OOCalibrationBlock::kMaxCoefficients);
    Check(OOCalibrationBlock::Wavelengths(coefficients, 3694).size() == 3694);
    return 0;
}
