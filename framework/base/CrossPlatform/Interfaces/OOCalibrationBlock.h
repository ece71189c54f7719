#pragma once

#include <QVector>
#include <QtGlobal>

// The wavelength calibration block of the maker's spectrometer (interface
// type 20): 256 bytes read from the device, little-endian: u32 signature
// 0x0CA1DA4A, u16 type (3), u16 byte count c of the coefficients, then c / 8
// doubles, lowest order first, 2..20 of them.
class OOCalibrationBlock
{
public:
    static constexpr quint32 kSignature = 0x0CA1DA4Au;
    static constexpr int kBlockSize = 256;
    static constexpr int kType = 3;
    static constexpr int kMinCoefficients = 2;
    static constexpr int kMaxCoefficients = 20;

    struct Header
    {
        quint32 signature = 0;
        int type = 0;
        int byteCount = 0;
    };

    OOCalibrationBlock() = delete;

    // The coefficients of a whole, valid block; false (with the header read
    // as far as the bytes go) for anything else.
    static bool Parse(const uchar* bytes, int length, QVector<double>& coefficients,
                      Header* header = nullptr);
    // The polynomial at pixels 0..count-1.
    static QVector<double> Wavelengths(const QVector<double>& coefficients, int count);
};
