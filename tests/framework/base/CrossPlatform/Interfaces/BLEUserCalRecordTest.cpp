// The user calibration record a wireless sensor keeps per channel, and the
// checks of its factory calibrations.
#include "Interfaces/BLEUserCalRecord.h"

#include <gtest/gtest.h>

namespace {

BLEUserCalRecord::Entry CalTwoPoint(int id, float raw1, float cal1, float raw2, float cal2)
{
    BLEUserCalRecord::Entry entry;
    entry.type = BLEUserCalRecord::kTwoPointType;
    entry.measurementId = id;
    entry.raw1 = raw1;
    entry.calibrated1 = cal1;
    entry.raw2 = raw2;
    entry.calibrated2 = cal2;
    return entry;
}

BLEUserCalRecord::Entry CalOffset(int id, float offset)
{
    BLEUserCalRecord::Entry entry;
    entry.type = BLEUserCalRecord::kOffsetType;
    entry.measurementId = id;
    entry.offset = offset;
    return entry;
}

} // namespace

TEST(BLEUserCalRecordTest, SixMeasurementsWithBothCalibrationsFillExactly108Bytes)
{
    QVector<BLEUserCalRecord::Entry> entries;
    for (int id = 1; id <= 6; ++id)
        entries << CalTwoPoint(id, 0.0f, 1.0f, float(id), 2.5f) << CalOffset(id, 0.25f * float(id));
    const QByteArray record = BLEUserCalRecord::Encode(entries);
    // Four of each fit (96 bytes); of the fifth and sixth only the offsets.
    ASSERT_EQ(record.size(), 108);
    QVector<BLEUserCalRecord::Entry> read;
    ASSERT_EQ(BLEUserCalRecord::Decode(record, read), BLEUserCalRecord::Status::Ok);
    ASSERT_EQ(read.size(), 10);
    EXPECT_EQ(read[6].type, BLEUserCalRecord::kTwoPointType);
    EXPECT_EQ(read[6].measurementId, 4);
    EXPECT_FLOAT_EQ(read[6].raw2, 4.0f);
    EXPECT_FLOAT_EQ(read[6].calibrated2, 2.5f);
    EXPECT_EQ(read[8].type, BLEUserCalRecord::kOffsetType);
    EXPECT_EQ(read[8].measurementId, 5);
    EXPECT_FLOAT_EQ(read[9].offset, 1.5f);
}

struct CalDecodeCase
{
    const char* name;
    QByteArray record;
    BLEUserCalRecord::Status status;
    int entriesKept;
};

class BLEUserCalDecodeTest : public ::testing::TestWithParam<CalDecodeCase>
{
};

TEST_P(BLEUserCalDecodeTest, BadRecordsStopWithTheEntriesBeforeThem)
{
    QVector<BLEUserCalRecord::Entry> read;
    EXPECT_EQ(BLEUserCalRecord::Decode(GetParam().record, read), GetParam().status);
    EXPECT_EQ(read.size(), GetParam().entriesKept);
}

namespace {

QByteArray CalGood()
{
    return BLEUserCalRecord::Encode({CalOffset(3, 1.0f), CalTwoPoint(4, 0.0f, 1.0f, 2.0f, 3.0f)});
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Records, BLEUserCalDecodeTest,
    ::testing::Values(
        CalDecodeCase{"Empty", QByteArray(), BLEUserCalRecord::Status::BadLength, 0},
        CalDecodeCase{"TooLong", QByteArray(109, 2), BLEUserCalRecord::Status::BadLength, 0},
        CalDecodeCase{"Good", CalGood(), BLEUserCalRecord::Status::Ok, 2},
        CalDecodeCase{"UnknownTypeInTheMiddle", CalGood().left(6) + QByteArray(1, 7) + CalGood().mid(6),
                      BLEUserCalRecord::Status::UnknownType, 1},
        CalDecodeCase{"CutOffEntry", CalGood().left(20), BLEUserCalRecord::Status::Truncated, 1},
        CalDecodeCase{"EqualRawPoints",
                      CalGood().left(6) + BLEUserCalRecord::Encode({CalTwoPoint(4, 2.0f, 1.0f, 2.0f, 3.0f)}),
                      BLEUserCalRecord::Status::EqualPoints, 1}),
    [](const ::testing::TestParamInfo<CalDecodeCase>& info) { return std::string(info.param.name); });

TEST(BLEFactoryCalTest, PlugInWordsAreFixedPointAndPointsMustDiffer)
{
    EXPECT_DOUBLE_EQ(BLEUserCalRecord::FactoryWordValue(98304), 1.5);
    EXPECT_DOUBLE_EQ(BLEUserCalRecord::FactoryWordValue(-65536), -1.0);
    EXPECT_TRUE(BLEUserCalRecord::AreFactoryPointsValid({0.0, 0.0, 1.0, 2.0, 5.0, 1.0, 6.0, 3.0}));
    EXPECT_FALSE(BLEUserCalRecord::AreFactoryPointsValid({0.0, 0.0, 1.0, 2.0, 5.0, 1.0, 5.0, 3.0}));
    EXPECT_FALSE(BLEUserCalRecord::AreFactoryPointsValid({0.0, 2.0, 1.0, 2.0}));
}
