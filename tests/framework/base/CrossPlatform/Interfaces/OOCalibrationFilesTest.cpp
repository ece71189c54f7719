// The spectrometer's two binary calibration forms: the document's file
// (round trip, and every way it is refused) and the maker's wavelength block.
#include "Interfaces/OOCalibrationBlock.h"
#include "Interfaces/OOCalibrationFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>

namespace {

// Each value is worked out from its index and not from the one before, so rounding does not build
// up. Ramp(1001, 350.0, 0.5) runs from 350 to 850.
QVector<double> Ramp(int count, double start, double step)
{
    QVector<double> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = start + step * i;
    return values;
}

TEST(OOCalibrationFileTest, ReferenceAndDarkRoundTripThroughTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("SpecCal_1.tmp"));
    const QVector<double> reference = Ramp(1001, 90.5, -0.01);
    const QVector<double> dark = Ramp(1001, 1.25, 0.001);
    const QVector<double> wavelengths = Ramp(1001, 350.0, 0.5);
    // The size is an 8-byte header, magic and count, plus three tables of 8-byte doubles: 24 *
    // 1001 + 8 = 24032 bytes.
    EXPECT_EQ(OOCalibrationFile::Write(path, reference, dark, wavelengths), 24 * 1001 + 8);
    QVector<double> readReference, readDark;
    ASSERT_TRUE(OOCalibrationFile::Read(path, readReference, readDark));
    // The spectra are compared exactly, without a tolerance, because the file must give back the
    // same doubles it was given.
    EXPECT_EQ(readReference, reference);
    EXPECT_EQ(readDark, dark);

    const QByteArray bytes = OOCalibrationFile::Encode(reference, dark, wavelengths);
    EXPECT_EQ(qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData())), 0x469AC327u);
    // All three tables must have the same length. Encode answers a mismatch with no bytes, and
    // Write with -1 instead of a size.
    EXPECT_TRUE(OOCalibrationFile::Encode(reference, dark, Ramp(5, 0, 1)).isEmpty());
    EXPECT_EQ(OOCalibrationFile::Write(path, reference, Ramp(3, 0, 1), wavelengths), -1);
}

TEST(OOCalibrationFileTest, BadMagicCountsOutOfRangeAndShortFilesAreRefused)
{
    // The size is independent of the count, so a row can claim more entries than its file holds.
    // The header is written only if its 8 bytes fit, which leaves the 7-byte row all zeros.
    const auto file = [](quint32 magic, quint32 count, qint64 size) {
        QByteArray bytes(int(size), '\0');
        if (size >= 8) {
            qToLittleEndian(magic, reinterpret_cast<uchar*>(bytes.data()));
            qToLittleEndian(count, reinterpret_cast<uchar*>(bytes.data()) + 4);
        }
        return bytes;
    };
    const struct
    {
        quint32 magic;
        quint32 count;
        qint64 size;
        // The rows sit on both sides of each limit: counts 1001 and 4999 pass, 1000 and 5000 do
        // not. For 1001 entries 24025 bytes are enough and 24024 are not.
        bool accepted;
    } cases[] = {
        {0x469AC327u, 1001, 24 * 1001 + 8, true},  {0x469AC327u, 4999, 24 * 4999 + 8, true},
        {0x469AC327u, 1001, 24 * 1001 + 1, true}, // the unread wavelength table cut short
        {0x469AC327u, 1001, 24 * 1001, false},     {0x469AC327u, 1000, 24 * 1000 + 8, false},
        {0x469AC327u, 5000, 24 * 5000 + 8, false}, {0x469AC327u, 0xFFFFFFFFu, 64, false},
        {0x469AC328u, 1001, 24 * 1001 + 8, false}, {0x469AC327u, 1001, 7, false},
    };
    for (const auto& c : cases) {
        // The vectors start with marker values, so a refused file that had already changed either
        // of them would show.
        QVector<double> reference = {1.0};
        QVector<double> dark = {2.0};
        EXPECT_EQ(OOCalibrationFile::Decode(file(c.magic, c.count, c.size), reference, dark), c.accepted)
            << std::hex << c.magic << std::dec << " " << c.count << " " << c.size;
        if (!c.accepted) {
            EXPECT_EQ(reference, QVector<double>{1.0});
            EXPECT_EQ(dark, QVector<double>{2.0});
        }
    }
    QVector<double> reference, dark;
    EXPECT_FALSE(OOCalibrationFile::Read(QStringLiteral("/nonexistent/SpecCal_1.tmp"), reference, dark));
}

// Lays out the signature at byte 0, the type at 4, the byte count at 6 and the coefficients from 8
// on, all little-endian. The byte count is given apart from the coefficients so that the two can
// disagree.
QByteArray Block(quint32 signature, int type, int byteCount, const QVector<double>& coefficients,
                 int size = 256)
{
    QByteArray bytes(size, '\0');
    auto* data = reinterpret_cast<uchar*>(bytes.data());
    if (size >= 8) {
        qToLittleEndian(signature, data);
        qToLittleEndian(quint16(type), data + 4);
        qToLittleEndian(quint16(byteCount), data + 6);
    }
    // Coefficient k fills bytes 8 + 8k up to 16 + 8k, so the condition stops before a write past
    // the end. With size 4 nothing is written at all.
    for (int k = 0; k < coefficients.size() && 16 + 8 * k <= size; ++k) {
        quint64 bits = 0;
        // Copying the bits into an integer lets the byte order be set explicitly, whatever the
        // order of the host.
        std::memcpy(&bits, &coefficients[k], sizeof bits);
        qToLittleEndian(bits, data + 8 + 8 * k);
    }
    return bytes;
}

TEST(OOCalibrationBlockTest, AValidBlockGivesThePolynomialLowestOrderFirst)
{
    const QByteArray block = Block(0x0CA1DA4A, 3, 24, {340.0, 0.25, 1e-5});
    QVector<double> coefficients;
    ASSERT_TRUE(OOCalibrationBlock::Parse(reinterpret_cast<const uchar*>(block.constData()), block.size(),
                                            coefficients));
    EXPECT_EQ(coefficients, (QVector<double>{340.0, 0.25, 1e-5}));
    const QVector<double> wavelengths = OOCalibrationBlock::Wavelengths(coefficients, 3000);
    EXPECT_DOUBLE_EQ(wavelengths[0], 340.0);
    // Pixel 100 gives 340 + 0.25 * 100 + 1e-5 * 100 * 100, the last term being 0.1.
    EXPECT_DOUBLE_EQ(wavelengths[100], 340.0 + 25.0 + 0.1);
}

TEST(OOCalibrationBlockTest, AWrongSignatureTypeCountOrLengthIsRefused)
{
    const QVector<double> twenty(20, 1.0);
    const struct
    {
        QByteArray block;
        // Byte counts from 16 to 167 pass, that is 2 to 20 whole coefficients; 15 and 168 fall
        // just outside. A block of 255 bytes is refused even though its two coefficients would
        // fit.
        bool valid;
    } cases[] = {
        {Block(0x0CA1DA4A, 3, 16, {1, 2}), true},       {Block(0x0CA1DA4A, 3, 160, twenty), true},
        {Block(0x0CA1DA4A, 3, 167, twenty), true}, // 20 whole coefficients
        {Block(0x0CA1DA4B, 3, 16, {1, 2}), false},      {Block(0x0CA1DA4A, 2, 16, {1, 2}), false},
        {Block(0x0CA1DA4A, 3, 8, {1}), false},          {Block(0x0CA1DA4A, 3, 15, {1, 2}), false},
        {Block(0x0CA1DA4A, 3, 168, twenty), false},     {Block(0x0CA1DA4A, 3, 0xFFFF, twenty), false},
        {Block(0x0CA1DA4A, 3, 16, {1, 2}, 255), false}, {Block(0x0CA1DA4A, 3, 16, {1, 2}, 4), false},
    };
    for (const auto& c : cases) {
        // The marker 7.0 must survive a refusal, so a caller keeps its old coefficients.
        QVector<double> coefficients = {7.0};
        OOCalibrationBlock::Header header;
        // On failure the first 16 hex digits are printed, which are the 8 header bytes: signature,
        // type and byte count.
        EXPECT_EQ(OOCalibrationBlock::Parse(reinterpret_cast<const uchar*>(c.block.constData()),
                                              c.block.size(), coefficients, &header),
                  c.valid)
            << c.block.toHex().left(16).constData();
        if (!c.valid)
            EXPECT_EQ(coefficients, QVector<double>{7.0});
    }
    QVector<double> coefficients;
    // A null pointer is refused even when the length given with it is right.
    EXPECT_FALSE(OOCalibrationBlock::Parse(nullptr, 256, coefficients));
}

} // namespace
