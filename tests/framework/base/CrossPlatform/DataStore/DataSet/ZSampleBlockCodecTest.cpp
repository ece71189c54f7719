/*
 * Checks the codec that turns samples into fixed-size records, records into Base64 text, and
 * pieces of records into a block, and back again. Encoding takes the store's offset off the values
 * and keeps their flags. Decoding is told the number of samples or whether times are included, and
 * has to refuse input that does not agree with it. Most tests encode known samples, decode them
 * and compare flags and raw numbers, then damage the input or the expectations.
 */
#include "DataStore/DataSet/ZSampleBlockCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using ZData::DataError;
using Piece = ZSampleBlockCodec::Piece;

namespace {

// A reading, a provisional one, an excluded one and a negative one.
QVector<ZDataValue> MixedValues(double shift)
{
    ZDataValue provisional(3.0 + shift);
    provisional.AddAttributes(ZDataValue::ProvisionalBit);
    ZDataValue excluded(0.25 + shift);
    excluded.AddAttributes(ZDataValue::ExcludedBit);
    return {ZDataValue(1.5 + shift), provisional, excluded, ZDataValue(-2.0 + shift)};
}

// The offset is the one already contained in the values; the encoder takes it off again.
QByteArray Encoded(const QVector<ZDataValue>& values, double offset = 0.0)
{
    QByteArray records;
    ZSampleBlockCodec::EncodeRecords(values, offset, records);
    return records;
}

// Compares flags and raw numbers, so a lost mark counts as a difference even where the number is
// right.
void ExpectSameSamples(const QVector<ZDataValue>& actual, const QVector<ZDataValue>& expected)
{
    // Ends only this helper when the sizes differ, which keeps the loop from reading past the
    // shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].GetFlags(), expected[i].GetFlags()) << i;
        EXPECT_EQ(actual[i].GetRawValue(), expected[i].GetRawValue()) << i;
    }
}

} // namespace

TEST(SampleBlockCodecTest, RecordsTravelWithTheirMarksAndWithoutTheStoreOffset)
{
    // The values carry an added 0.5 and are encoded with that offset, so 2.0 is stored as 1.5. All
    // the numbers are multiples of a quarter, which doubles hold exactly, so the comparison can be
    // exact.
    const QByteArray records = Encoded(MixedValues(0.5), 0.5);
    ASSERT_EQ(records.size(), 4 * ZDataValue::RecordSize);
    QVector<ZDataValue> decoded;
    ASSERT_TRUE(ZSampleBlockCodec::DecodeRecords(records.constData(), records.size(), 4, decoded));
    ExpectSameSamples(decoded, MixedValues(0.0));
}

// There are two ways to the same bytes: reading the stored values with the offset and encoding
// them, or converting the stored records directly. Both must agree byte for byte.
TEST(SampleBlockCodecTest, StoredRecordsEncodeAsTheValuesTheStoreReadsFromThem)
{
    // Records as a numeric store keeps them: marks, states, a NaN, a number
    // flagged as not real, an empty record with a negative zero.
    const QVector<ZDataValue> stored = {
        ZDataValue(1.5),
        ZDataValue(0.1),
        ZDataValue(ZDataValue::ProvisionalBit, 3.0),
        ZDataValue(ZDataValue::ExcludedBit, -0.7),
        ZDataValue::MakeImaginary(2.0, ZDataValue::SelectedBit),
        ZDataValue::FromRaw(ZDataValue::Empty, -0.0),
        ZDataValue(std::nan("")),
        ZDataValue::FromRaw(ZDataValue::Real | 0x10000000u, 4.25),
        ZDataValue(1e-300),
    };
    QByteArray raw(stored.size() * ZDataValue::RecordSize, 0);
    for (int i = 0; i < stored.size(); ++i)
        stored[i].WriteRecord(raw.data() + i * ZDataValue::RecordSize);
    // Adding a large offset and taking it off again loses digits: with 1e9, 0.1 does not come back
    // exactly and 1e-300 becomes 0. The direct way has to reproduce that rounding and may not
    // simply copy the records.
    for (double offset : {0.0, 2.5, 1e9}) {
        SCOPED_TRACE(offset);
        QVector<ZDataValue> read = stored;
        for (ZDataValue& value : read)
            value += offset;
        // Filled with a visible byte, so that a record byte left unwritten shows up in the
        // comparison.
        QByteArray records(raw.size(), 'x');
        ZSampleBlockCodec::EncodeStoredRecords(reinterpret_cast<const uchar*>(raw.constData()),
                                               uint32_t(stored.size()), offset, records.data());
        EXPECT_EQ(records, Encoded(read, offset));
    }
}

TEST(SampleBlockCodecTest, RecordsOfAnotherCountOrOfNoKnownStateAreRefused)
{
    const QByteArray records = Encoded(MixedValues(0.0));
    QVector<ZDataValue> decoded;
    // One byte short, then a count that is too small and one that is too large: the length must
    // match the count exactly.
    EXPECT_FALSE(ZSampleBlockCodec::DecodeRecords(records.constData(), records.size() - 1, 4, decoded));
    EXPECT_FALSE(ZSampleBlockCodec::DecodeRecords(records.constData(), records.size(), 3, decoded));
    EXPECT_FALSE(ZSampleBlockCodec::DecodeRecords(records.constData(), records.size(), 5, decoded));
    QByteArray unknownState = records;
    // Length and count are right this time, so only the state can be the reason for the refusal.
    unknownState[ZDataValue::RecordSize] = 4; // the second record's state byte
    EXPECT_FALSE(ZSampleBlockCodec::DecodeRecords(unknownState.constData(), unknownState.size(), 4, decoded));
}

TEST(SampleBlockCodecTest, TextCarriesBothPartsOrTheReadingsAlone)
{
    const QVector<ZDataValue> times = {ZDataValue(0.0), ZDataValue(0.1), ZDataValue(0.2), ZDataValue(0.3)};
    const QVector<ZDataValue> readings = MixedValues(0.0);
    for (bool withIndependent : {true, false}) {
        QByteArray text;
        // An empty first part means that the text carries the readings alone.
        ZSampleBlockCodec::EncodeText(withIndependent ? Encoded(times) : QByteArray(), Encoded(readings),
                                      text);
        // Base64 makes 4 characters of 3 bytes, and 48 divides by 3, so each part takes 64
        // characters without padding.
        EXPECT_EQ(text.size(), (withIndependent ? 2 : 1) * 64)
            << withIndependent; // 48 bytes a part in Base64
        QVector<ZDataValue> decodedTimes;
        QVector<ZDataValue> decodedReadings;
        ASSERT_TRUE(ZSampleBlockCodec::DecodeText(text, 4, withIndependent, decodedTimes, decodedReadings));
        ExpectSameSamples(decodedReadings, readings);
        if (withIndependent)
            ExpectSameSamples(decodedTimes, times);
        // A zero byte ends the text; characters outside Base64 do not decode.
        QByteArray cut = text;
        cut[10] = '\0';
        EXPECT_FALSE(ZSampleBlockCodec::DecodeText(cut, 4, withIndependent, decodedTimes, decodedReadings));
        QByteArray foreign = text;
        // Ten characters from the end lies in the last part, while the cut above falls in the
        // first, so damage is noticed in either.
        foreign[text.size() - 10] = '*';
        EXPECT_FALSE(
            ZSampleBlockCodec::DecodeText(foreign, 4, withIndependent, decodedTimes, decodedReadings));
        // The text itself is intact here. A wrong sample count, or a wrong idea of whether times
        // are included, makes the expected length differ.
        EXPECT_FALSE(ZSampleBlockCodec::DecodeText(text, 3, withIndependent, decodedTimes, decodedReadings));
        EXPECT_FALSE(ZSampleBlockCodec::DecodeText(text, 4, !withIndependent, decodedTimes, decodedReadings));
    }
}

TEST(SampleBlockCodecTest, BlockKeepsEveryPieceAtItsOwnIndexes)
{
    const QVector<ZDataValue> times = {ZDataValue(7.0), ZDataValue(7.5)};
    const QVector<ZDataValue> readings = {ZDataValue(1.0), ZDataValue(2.0)};
    std::vector<Piece> pieces(2);
    pieces[0].first = 3;
    pieces[0].count = 2;
    // Within a piece the times come first and the readings follow, with count records each.
    pieces[0].bytes = Encoded(times) + Encoded(readings);
    // A start index near the top of the 32-bit range, which would not survive being held in a
    // signed or narrower number.
    pieces[1].first = 0xFFFFFFF0u;
    pieces[1].count = 1;
    pieces[1].bytes = Encoded({ZDataValue(9.0)}) + Encoded({ZDataValue(4.0)});
    QByteArray block;
    ASSERT_EQ(ZSampleBlockCodec::EncodeBlock(pieces, true, block), DataError::NoError);

    std::vector<Piece> decoded;
    // The reader has to expect times exactly when the block was written with them.
    EXPECT_FALSE(ZSampleBlockCodec::DecodeBlock(block.constData(), block.size(), false, decoded));
    ASSERT_TRUE(ZSampleBlockCodec::DecodeBlock(block.constData(), block.size(), true, decoded));
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[1].first, 0xFFFFFFF0u);
    QVector<ZDataValue> decodedTimes;
    QVector<ZDataValue> decodedReadings;
    EXPECT_EQ(decoded[0].first, 3u);
    ASSERT_TRUE(ZSampleBlockCodec::DecodePiece(decoded[0], true, decodedTimes, decodedReadings));
    ExpectSameSamples(decodedTimes, times);
    ExpectSameSamples(decodedReadings, readings);
    // The readings alone are half the bytes: the piece does not fit them.
    EXPECT_FALSE(ZSampleBlockCodec::DecodePiece(decoded[0], false, decodedTimes, decodedReadings));

    QByteArray again;
    ASSERT_EQ(ZSampleBlockCodec::EncodeBlock(decoded, true, again), DataError::NoError);
    // Encoding the decoded pieces again gives the same bytes, so nothing in the block was lost or
    // rearranged.
    EXPECT_EQ(again, block);
}

TEST(SampleBlockCodecTest, OnlyOneZeroByteIsTheEmptyBlock)
{
    const char zero[2] = {0, 0};
    EXPECT_TRUE(ZSampleBlockCodec::IsEmptyBlock(zero, 1));
    EXPECT_FALSE(ZSampleBlockCodec::IsEmptyBlock(zero, 2));
    EXPECT_FALSE(ZSampleBlockCodec::IsEmptyBlock(nullptr, 1));
    QByteArray block;
    ASSERT_EQ(ZSampleBlockCodec::EncodeBlock({}, false, block), DataError::NoError);
    // Starts with one piece in the list, so the check for an empty list shows that decoding
    // replaces what was there.
    std::vector<Piece> pieces(1);
    ASSERT_TRUE(ZSampleBlockCodec::DecodeBlock(block.constData(), block.size(), false, pieces));
    EXPECT_TRUE(pieces.empty());
    // Even a block without pieces has a fixed length; one byte less is refused.
    EXPECT_FALSE(ZSampleBlockCodec::DecodeBlock(block.constData(), block.size() - 1, false, pieces));
}
