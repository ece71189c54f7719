/*
 * Turns three equally long spectra into one little-endian byte block and back, and moves that
 * block to and from disk. Write goes through Encode and Read through Decode, so the layout is
 * settled in those two alone.
 */
#include "Interfaces/OOCalibrationFile.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {

// Goes through the bit pattern of each double, so the bytes come out the same on a host of either
// byte order.
void AppendDoubles(QByteArray& bytes, const QVector<double>& values)
{
    for (double value : values) {
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        uchar word[8];
        qToLittleEndian(bits, word);
        bytes.append(reinterpret_cast<const char*>(word), 8);
    }
}

QVector<double> ReadDoubles(const uchar* at, int count)
{
    QVector<double> values(count);
    for (int i = 0; i < count; ++i) {
        const quint64 bits = qFromLittleEndian<quint64>(at + 8 * i);
        std::memcpy(&values[i], &bits, sizeof bits);
    }
    return values;
}

} // namespace

QByteArray OOCalibrationFile::Encode(const QVector<double>& reference, const QVector<double>& dark,
                                       const QVector<double>& wavelengths)
{
    if (reference.size() != dark.size() || reference.size() != wavelengths.size())
        return {};
    QByteArray bytes;
    bytes.reserve(int(SizeFor(reference.size())));
    uchar word[4];
    qToLittleEndian(kMagic, word);
    bytes.append(reinterpret_cast<const char*>(word), 4);
    qToLittleEndian(quint32(reference.size()), word);
    bytes.append(reinterpret_cast<const char*>(word), 4);
    AppendDoubles(bytes, reference);
    AppendDoubles(bytes, dark);
    AppendDoubles(bytes, wavelengths);
    return bytes;
}

bool OOCalibrationFile::Decode(const QByteArray& bytes, QVector<double>& reference, QVector<double>& dark)
{
    if (bytes.size() < 8)
        return false;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (qFromLittleEndian<quint32>(data) != kMagic)
        return false;
    // The count is checked before it sizes anything. With 2048 pixels the file then needs more
    // than 49152 of its full 49160 bytes.
    const quint32 count = qFromLittleEndian<quint32>(data + 4);
    if (count < quint32(kMinCount) || count > quint32(kMaxCount))
        return false;
    // The wavelength table may be cut short; the two spectra before it may not.
    if (qint64(bytes.size()) <= 24LL * count)
        return false;
    // The outputs are assigned after the last check, so a refused file leaves the caller's spectra
    // alone.
    reference = ReadDoubles(data + 8, int(count));
    dark = ReadDoubles(data + 8 + 8 * count, int(count));
    return true;
}

qint64 OOCalibrationFile::Write(const QString& path, const QVector<double>& reference,
                                  const QVector<double>& dark, const QVector<double>& wavelengths)
{
    const QByteArray bytes = Encode(reference, dark, wavelengths);
    QFile file(path);
    // The encoded bytes are tested first, so spectra of unequal length do not truncate a file
    // already there.
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    const qint64 written = file.write(bytes);
    // QFile buffers its writes; a full disk may show up only here.
    if (!file.flush())
        return -1;
    return written;
}

bool OOCalibrationFile::Read(const QString& path, QVector<double>& reference, QVector<double>& dark)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // At most 24 * 4999 + 8 = 119984 bytes are read, however large the file is.
    return Decode(file.read(SizeFor(kMaxCount)), reference, dark);
}
