/*
 * Checks how raw readers turn the bytes of a record into a value, for each data size and number
 * format in a table of cases. Every case puts the reader in front of a one-byte reader, so the
 * second value shows where the first one stopped. A separate test checks that a digital event,
 * which brings no record bytes, leaves a reader without a value.
 */
#include "MacroFixture.h"

#include "Hardware/Macros/NorvaMacroReader.h"
#include "Hardware/NorvaDigitalEvent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The attributes complete the XML tag of measurement 1. The value is compared only if hasValue is
// set, and kind is what GetKind must return: 0 for Direct, 1 for RawAnalog and 2 for RawDigital.
struct ReaderCase
{
    const char* name;
    const char* attributes;
    QByteArray bytes;
    bool hasValue;
    double value;
    int kind;
};

class ReaderTest : public ::testing::TestWithParam<ReaderCase>
{
};

// The reader under test is measurement 1; measurement 2 reads the byte after
// its bytes, so each case also shows how many bytes the reader consumed.
TEST_P(ReaderTest, DecodesItsBytesAndConsumesExactlyItsDataSize)
{
    const ReaderCase& c = GetParam();
    auto sensor = SensorOf(QStringLiteral("<Measurement ID=\"1\" %1/>"
                                          "<Measurement ID=\"2\" Type=\"RawDigital\" DataSize=\"1\"/>")
                               .arg(QLatin1String(c.attributes)));
    ASSERT_TRUE(sensor->accepted);
    // The one extra byte belongs to measurement 2. Decoding exactly one record of this size must
    // give each reader at most one value.
    EXPECT_EQ(sensor->list.RecordSize(), c.bytes.size() + 1);
    EXPECT_EQ(sensor->Owner(1)->macro->GetKind(), c.kind);

    sensor->Decode(c.bytes + Bytes({0x5A}), 3.0);
    const FakeMacroOwner& reader = *sensor->Owner(1);
    if (c.hasValue) {
        ASSERT_EQ(reader.values.size(), 1u);
        EXPECT_DOUBLE_EQ(reader.values[0], c.value);
        EXPECT_EQ(reader.times[0], 3.0);
    } else {
        EXPECT_TRUE(reader.values.empty());
    }
    ASSERT_EQ(sensor->Owner(2)->values.size(), 1u);
    EXPECT_EQ(sensor->Owner(2)->values[0], 0x5A) << "the next reader starts after the reader's bytes";
}

// Bytes are little-endian: 0x34, 0x12 is 0x1234 = 4660. Four-byte digital values are signed even
// without TwosComp, so 0xFFFFFFFE is -2. Size 5 is a code for a float and takes 4 bytes, not 5.
// Direct values are signed and count in steps of 1/65536: 0x00010000 is 1.0 and 0xFFFF8000, or
// -32768, is -0.5. Size 0 reads nothing and still gives the value 0.
INSTANTIATE_TEST_SUITE_P(
    Formats, ReaderTest,
    ::testing::Values(
        ReaderCase{"Unsigned16", "Type=\"RawDigital\" DataSize=\"2\"", Bytes({0x34, 0x12}), true, 4660, 2},
        ReaderCase{"TwosComplement16", "Type=\"RawDigital\" DataSize=\"2\" TwosComp=\"1\"",
                   Bytes({0x34, 0x12}), true, 4660, 2},
        ReaderCase{"Unsigned16AllOnes", "Type=\"RawDigital\" DataSize=\"2\"", Bytes({0xFF, 0xFF}), true,
                   65535, 2},
        ReaderCase{"TwosComplement16AllOnes", "Type=\"RawDigital\" DataSize=\"2\" TwosComp=\"1\"",
                   Bytes({0xFF, 0xFF}), true, -1, 2},
        ReaderCase{"UnsignedByte", "Type=\"RawDigital\" DataSize=\"1\"", Bytes({0xFF}), true, 255, 2},
        ReaderCase{"NoBytes", "Type=\"RawDigital\" DataSize=\"0\"", QByteArray(), true, 0, 2},
        ReaderCase{"Signed32", "Type=\"RawDigital\" DataSize=\"4\"", Bytes({0xFE, 0xFF, 0xFF, 0xFF}), true,
                   -2, 2},
        ReaderCase{"Size5IsAFourByteFloat", "Type=\"RawDigital\" DataSize=\"5\"",
                   Bytes({0x00, 0x00, 0xC0, 0x3F}), true, 1.5, 2},
        ReaderCase{"Double", "Type=\"RawDigital\" DataSize=\"8\"", Doubles({-1.25}), true, -1.25, 2},
        ReaderCase{"Analog8Bit", "Type=\"RawAnalog\" DataSize=\"1\"", Bytes({0x80}), true, 2.5, 1},
        ReaderCase{"Analog16Bit", "Type=\"RawAnalog\" DataSize=\"2\"", Bytes({0x00, 0x80}), true, 10.0, 1},
        ReaderCase{"Analog32Bit", "Type=\"RawAnalog\" DataSize=\"4\"", Bytes({0x00, 0x00, 0x00, 0x40}), true,
                   10.0, 1},
        ReaderCase{"DirectOne", "Type=\"Direct\"", Bytes({0x00, 0x00, 0x01, 0x00}), true, 1.0, 0},
        ReaderCase{"DirectMinusHalf", "Type=\"Direct\"", Bytes({0x00, 0x80, 0xFF, 0xFF}), true, -0.5, 0},
        // A size no reader has yields nothing but still steps over its bytes.
        ReaderCase{"AnalogOfUnknownSize", "Type=\"RawAnalog\" DataSize=\"3\"", Bytes({1, 2, 3}), false, 0, 1},
        ReaderCase{"DigitalOfUnknownSize", "Type=\"RawDigital\" DataSize=\"7\"", Bytes({1, 2, 3, 4, 5, 6, 7}),
                   false, 0, 2}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

TEST(NorvaMacroReader, OutsideARecordPassAReaderHasNoValue)
{
    auto sensor = SensorOf(QStringLiteral("<Measurement ID=\"1\" Type=\"RawDigital\" DataSize=\"2\"/>"));
    NorvaMeasurementMacro& reader = *sensor->Owner(1)->macro;
    // Makes sure the XML picked the two-byte reader class, so that the checks below are about a
    // macro that needs record bytes.
    EXPECT_NE(dynamic_cast<NorvaMacroRawDigital2*>(&reader), nullptr);
    // An event runs the list without any sample bytes, so the reader has nothing to decode and
    // must neither show a value nor hand one over.
    sensor->list.ProcessDigitalEvent(NorvaDigitalEvent{}, 0.05);
    EXPECT_FALSE(reader.HasValue());
    EXPECT_TRUE(sensor->Owner(1)->values.empty());
}

} // namespace
