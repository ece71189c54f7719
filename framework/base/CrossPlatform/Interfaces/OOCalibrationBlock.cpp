/*
 * Decodes the spectrometer's calibration block into polynomial coefficients, then evaluates that
 * polynomial at each pixel to give the wavelength table.
 */
#include "Interfaces/OOCalibrationBlock.h"

#include <QtEndian>

#include <cstring>

bool OOCalibrationBlock::Parse(const uchar* bytes, int length, QVector<double>& coefficients,
                                 Header* header)
{
    Header read;
    if (bytes && length >= 8) {
        read.signature = qFromLittleEndian<quint32>(bytes);
        read.type = qFromLittleEndian<quint16>(bytes + 4);
        read.byteCount = qFromLittleEndian<quint16>(bytes + 6);
    }
    if (header)
        *header = read;
    if (!bytes || length != kBlockSize)
        return false;
    // Whole doubles only: a byte count of 24 gives 3 coefficients. The limit of 20 ends at byte
    // 168, inside the block.
    const int count = read.byteCount / 8;
    if (read.signature != kSignature || read.type != kType || count < kMinCoefficients ||
        count > kMaxCoefficients)
        return false;
    QVector<double> parsed(count);
    for (int k = 0; k < count; ++k) {
        const quint64 bits = qFromLittleEndian<quint64>(bytes + 8 + 8 * k);
        std::memcpy(&parsed[k], &bits, sizeof bits);
    }
    coefficients = parsed;
    return true;
}

QVector<double> OOCalibrationBlock::Wavelengths(const QVector<double>& coefficients, int count)
{
    QVector<double> wavelengths(qMax(count, 0));
    for (int i = 0; i < wavelengths.size(); ++i) {
        double power = 1.0;
        double sum = 0.0;
        // The power starts at 1 and is multiplied by the pixel after each term: coefficients 200
        // and 0.5 give 205 at pixel 10.
        for (double coefficient : coefficients) {
            sum += coefficient * power;
            power *= i;
        }
        wavelengths[i] = sum;
    }
    return wavelengths;
}
