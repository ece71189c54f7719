/*
 * Pins the byte layout of the calibration block and checks that decoding gives back what was
 * encoded. A block has 488 bytes: an 8-byte header, four slots of 112 bytes from offset 8, and
 * four doubles from offset 456. The tests encode slots and optional points, then either read the
 * raw bytes or patch them before decoding. A short block or a changed magic makes Decode fail as a
 * whole, while an unusable slot only comes back empty.
 */
#include "Hardware/Macros/PolynomialCalibrationBlock.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>
#include <limits>

namespace {

using Block = PolynomialCalibrationBlock;

PolynomialCalibration Calibration(std::vector<double> coefficients,
                                  const QString& name = QStringLiteral("Cal"))
{
    PolynomialCalibration calibration;
    calibration.name = name;
    // The time ends in 123 ms, so a format that kept whole seconds only would fail the round trip.
    calibration.created = QDateTime::fromMSecsSinceEpoch(1700000000123LL);
    calibration.independentUnit = 0x1401;
    calibration.dependentUnit = 0x0502;
    calibration.coefficients = std::move(coefficients);
    return calibration;
}

// Points into the block's own buffer without a bounds check, so the block must outlive the pointer
// and the offset must lie inside it.
const uchar* At(const QByteArray& block, int offset)
{
    return reinterpret_cast<const uchar*>(block.constData()) + offset;
}

TEST(PolynomialCalibrationBlock, EncodesEveryFieldAtItsOffset)
{
    Block::Slots sensorSlots;
    sensorSlots[1] = Calibration({1.5, -2}, QStringLiteral("Thermo"));
    const QByteArray block = Block::Encode(sensorSlots, Block::Points{1, 2, 3, 4});
    ASSERT_EQ(block.size(), 488);
    EXPECT_EQ(block.left(8), QByteArray::fromHex("c574e80100000000"));
    // Slot 1 starts at 8 + 112 = 120, which puts its coefficient count at 124, its coefficients
    // from 128, its time at 192 and its name at 200.
    const int slot = 8 + 112;
    EXPECT_EQ(qFromLittleEndian<quint16>(At(block, slot)), 0x1401);
    EXPECT_EQ(qFromLittleEndian<quint16>(At(block, slot + 2)), 0x0502);
    EXPECT_EQ(qFromLittleEndian<quint16>(At(block, slot + 4)), 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(At(block, slot + 6)), 0);
    EXPECT_EQ(qFromLittleEndian<double>(At(block, slot + 8)), 1.5);
    EXPECT_EQ(qFromLittleEndian<double>(At(block, slot + 16)), -2.0);
    // A slot has room for eight coefficients; with two used, the other six take 6 * 8 = 48 zero
    // bytes.
    EXPECT_EQ(block.mid(slot + 24, 48), QByteArray(48, '\0'));
    EXPECT_EQ(qFromLittleEndian<qint64>(At(block, slot + 72)), 1700000000123LL);
    // Two bytes per character, low byte first. The length is given because the text contains zero
    // bytes: six letters and a zero unit make 14.
    EXPECT_EQ(block.mid(slot + 80, 14), QByteArray("T\0h\0e\0r\0m\0o\0\0\0", 14));
    EXPECT_EQ(block.mid(8, 112), QByteArray(112, '\0')) << "an empty slot stays zero";
    EXPECT_EQ(qFromLittleEndian<double>(At(block, 456)), 1.0);
    EXPECT_EQ(qFromLittleEndian<double>(At(block, 480)), 4.0);
    EXPECT_EQ(Block::Encode(sensorSlots, std::nullopt).mid(456), QByteArray(32, '\0'));
}

TEST(PolynomialCalibrationBlock, DecodesWhatItEncodesWithNamesCutAtSixteenUnits)
{
    Block::Slots sensorSlots;
    // Fills all eight coefficients. The name is longer than the 16 units that fit in the slot's
    // last 32 bytes, so it comes back cut.
    sensorSlots[0] = Calibration({0.1, 1e-15, 3, 4, 5, 6, 7, 8}, QStringLiteral("A name of twenty units"));
    sensorSlots[3] = Calibration({-1});
    // The unit field is 16 bits wide, so -1 has to be recognised when read or it would come back
    // as 65535.
    sensorSlots[3]->independentUnit = -1;
    const QByteArray block = Block::Encode(sensorSlots, Block::Points{0.5, 1, 2.5, 3});
    Block::Slots decoded;
    Block::Points points{};
    ASSERT_TRUE(Block::Decode(block, decoded, points));
    ASSERT_TRUE(decoded[0] && decoded[3]);
    EXPECT_FALSE(decoded[1] || decoded[2]);
    EXPECT_EQ(decoded[0]->coefficients, sensorSlots[0]->coefficients);
    EXPECT_EQ(decoded[0]->name, QStringLiteral("A name of twenty"));
    EXPECT_EQ(decoded[0]->created, sensorSlots[0]->created);
    EXPECT_EQ(decoded[0]->dependentUnit, 0x0502);
    EXPECT_EQ(decoded[3]->independentUnit, -1) << "no unit round-trips";
    EXPECT_EQ(points, (Block::Points{0.5, 1, 2.5, 3}));
}

TEST(PolynomialCalibrationBlock, RefusesShortBlocksAndOtherMagics)
{
    const QByteArray block = Block::Encode(Block::Slots{}, std::nullopt);
    Block::Slots decoded;
    Block::Points points{};
    // One byte less than the full block is already refused.
    EXPECT_FALSE(Block::Decode(block.left(487), decoded, points));
    EXPECT_FALSE(Block::Decode(QByteArray(), decoded, points));
    QByteArray other = block;
    other[0] = '\x00';
    EXPECT_FALSE(Block::Decode(other, decoded, points));
    EXPECT_TRUE(Block::Decode(block + QByteArray(10, '\x7F'), decoded, points))
        << "trailing bytes are not read";
}

TEST(PolynomialCalibrationBlock, SlotsWithoutAUsableCountOrWithGarbageAreEmpty)
{
    Block::Slots sensorSlots;
    for (auto& slot : sensorSlots)
        slot = Calibration({1, 2});
    QByteArray block = Block::Encode(sensorSlots, std::nullopt);
    // Each patch spoils one slot: the count of slot 0 at offset 12, the count of slot 1 at 124 and
    // the first coefficient of slot 2 at 240. Slot 3 stays intact to show that its neighbours do
    // not affect it.
    qToLittleEndian<quint16>(0, block.data() + 8 + 4);
    qToLittleEndian<quint16>(9, block.data() + 8 + 112 + 4);
    qToLittleEndian<double>(std::numeric_limits<double>::quiet_NaN(), block.data() + 8 + 224 + 8);
    Block::Slots decoded;
    Block::Points points{};
    ASSERT_TRUE(Block::Decode(block, decoded, points));
    EXPECT_FALSE(decoded[0]) << "count 0";
    EXPECT_FALSE(decoded[1]) << "count 9";
    EXPECT_FALSE(decoded[2]) << "a coefficient that is no number";
    EXPECT_TRUE(decoded[3]);

    // Corrections the block cannot hold are left out.
    Block::Slots unfit;
    // Nine coefficients are one too many. The calibration is left out whole and not cut to eight,
    // which would describe a different curve.
    unfit[0] = Calibration({1, 2, 3, 4, 5, 6, 7, 8, 9});
    unfit[1] = Calibration({});
    EXPECT_EQ(Block::Encode(unfit, std::nullopt).mid(8), QByteArray(480, '\0'));
}

} // namespace
