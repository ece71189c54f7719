#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The spectrometer's calibration file, saved beside a document: the
// reference, dark and wavelength spectra of one spectrometer, little-endian:
// u32 magic 0x469AC327, u32 pixel count n, then n doubles each of the
// reference, the dark spectrum and the wavelength table (24 n + 8 bytes).
// Reading takes only the reference and the dark spectrum; a file of another
// magic, a count outside 1001..4999 or too short for its count is refused.
class OOCalibrationFile
{
public:
    static constexpr quint32 kMagic = 0x469AC327u;
    static constexpr int kMinCount = 1001;
    static constexpr int kMaxCount = 4999;

    OOCalibrationFile() = delete;

    // The file's bytes for spectra of equal length; empty when they differ.
    static QByteArray Encode(const QVector<double>& reference, const QVector<double>& dark,
                             const QVector<double>& wavelengths);
    // False (the outputs untouched) for bytes that are not such a file.
    static bool Decode(const QByteArray& bytes, QVector<double>& reference, QVector<double>& dark);
    // The bytes written (-1 when the file did not open).
    static qint64 Write(const QString& path, const QVector<double>& reference, const QVector<double>& dark,
                        const QVector<double>& wavelengths);
    // Reads at most the largest file of the largest count.
    static bool Read(const QString& path, QVector<double>& reference, QVector<double>& dark);
    static qint64 SizeFor(int count) { return 24LL * count + 8; }
};
