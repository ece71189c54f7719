/*
 * Checks ZStringValue in three roles: a text with a flags word, a binary record, and one side of a
 * conversion to and from ZDataValue. The low byte of the flags holds the state, 2 for text and 1
 * for a real number, and the bits above it are attributes that conversions carry over. A record is
 * the flags, a byte count and UTF-16 text, so its size varies and a reader must advance by what
 * ReadRecord returns. A return of 0 means the record was refused and the target is unchanged.
 */
#include "DataStore/Values/ZStringValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(ZStringValue, ConstructionAndSetTextSetTheStringState)
{
    EXPECT_EQ(0u, ZStringValue().GetFlags());
    EXPECT_EQ(2u, ZStringValue(QStringLiteral("abc")).GetFlags());

    ZStringValue value;
    value.SetFlags(0x20000u);
    value.SetText(QStringLiteral("x"));
    // SetText puts state 2 in the low byte and keeps the attribute already there: 0x20000 becomes
    // 0x20002. Clear below drops the attribute as well as the text.
    EXPECT_EQ(0x20002u, value.GetFlags());
    EXPECT_EQ(QStringLiteral("x"), value.Text());

    value.Clear();
    EXPECT_EQ(ZStringValue(), value);
}

TEST(ZStringValue, EqualityComparesFlagsAndText)
{
    ZStringValue a(QStringLiteral("abc"));
    ZStringValue b(QStringLiteral("abc"));
    EXPECT_TRUE(a == b);
    b.SetFlags(0x402u);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a != ZStringValue(QStringLiteral("abd")));
}

TEST(ZStringValueRecord, ThreeLetterRecordIsFourteenBytesAndRoundTrips)
{
    ZStringValue value(QStringLiteral("abc"));
    value.SetFlags(0x10002u);
    // Four bytes of flags, four of length and two for each of three UTF-16 units give 14. The
    // stored length counts bytes, so it is 6, not 3.
    ASSERT_EQ(14u, value.GetRecordSize());
    unsigned char bytes[14];
    EXPECT_EQ(14u, value.WriteRecord(bytes));

    uint32_t flags;
    uint32_t length;
    std::memcpy(&flags, bytes, 4);
    std::memcpy(&length, bytes + 4, 4);
    EXPECT_EQ(0x10002u, flags);
    EXPECT_EQ(6u, length);
    const unsigned char utf16[] = {'a', 0, 'b', 0, 'c', 0};
    EXPECT_EQ(0, std::memcmp(utf16, bytes + 8, 6));

    ZStringValue back;
    EXPECT_EQ(14u, back.ReadRecord(bytes, sizeof bytes));
    EXPECT_EQ(value, back);
}

TEST(ZStringValueRecord, RoundTripsEmptyAndNonLatinTextsInSequence)
{
    const ZStringValue values[] = {ZStringValue(),
                                   ZStringValue(QString::fromUtf8("Größe µ ∑ \xF0\x9F\x98\x80")),
                                   ZStringValue(QString())};
    std::vector<unsigned char> buffer;
    for (const ZStringValue& v : values) {
        const size_t at = buffer.size();
        buffer.resize(at + v.GetRecordSize());
        EXPECT_EQ(v.GetRecordSize(), v.WriteRecord(buffer.data() + at));
    }
    size_t at = 0;
    for (const ZStringValue& v : values) {
        // Starting from an old text shows that reading an empty record clears it instead of
        // leaving what was there.
        ZStringValue back(QStringLiteral("old"));
        const size_t used = back.ReadRecord(buffer.data() + at, buffer.size() - at);
        ASSERT_EQ(v.GetRecordSize(), used);
        EXPECT_EQ(v, back);
        at += used;
    }
    EXPECT_EQ(buffer.size(), at);
}

TEST(ZStringValueRecord, RefusesRecordsLongerThanTheBytesThereOrOddLengths)
{
    unsigned char bytes[14];
    ZStringValue(QStringLiteral("abc")).WriteRecord(bytes);

    // 0xFFFFFFFE is even, so the odd-length rule does not catch it, and adding the 8 header bytes
    // in 32 bits would wrap to 6, which seems to fit in 14. The size check has to hold without
    // that wrap.
    struct Case
    {
        const char* name;
        uint32_t storedLength;
        size_t available;
    } cases[] = {
        {"cut inside the text", 6, 13},
        {"cut inside the header", 6, 7},
        {"length beyond the buffer", 0xFFFFFFFEu, 14},
        {"odd length", 5, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the length field is patched, and the next case overwrites it, so the shared buffer
        // needs no rebuilding.
        std::memcpy(bytes + 4, &c.storedLength, 4);
        ZStringValue target(QStringLiteral("keep"));
        EXPECT_EQ(0u, target.ReadRecord(bytes, c.available));
        EXPECT_EQ(ZStringValue(QStringLiteral("keep")), target);
    }
    ZStringValue target;
    EXPECT_EQ(0u, target.ReadRecord(nullptr, 100));
}

} // namespace

#include "Foundation/Numbers/ZNumberFormatter.h"

#include <limits>

namespace {

TEST(ZStringValueConversion, ParsingATextSampleKeepsAttributesOrGivesEmpty)
{
    struct Case
    {
        const char* name;
        QString text;
        uint32_t flags;
        bool parsed;
        double value;
    } cases[] = {
        {"plain number", QStringLiteral("2.5"), 0x20002u, true, 2.5},
        {"exponent", QStringLiteral("-1.5E3"), 0x2u, true, -1500.0},
        {"not a number", QStringLiteral("abc"), 0x2u, false, 0.0},
        {"trailing letters", QStringLiteral("12a"), 0x2u, false, 0.0},
        // A sample holds a finite number: a text beyond the range of a double is none.
        {"overflow", QStringLiteral("1e309"), 0x2u, false, 0.0},
        {"negative overflow", QStringLiteral("-2x10^400"), 0x2u, false, 0.0},
        {"smallest subnormal", QStringLiteral("5e-324"), 0x2u, true,
         std::numeric_limits<double>::denorm_min()},
        {"underflow", QStringLiteral("1e-400"), 0x2u, true, 0.0},
        {"empty state is not parsed", QStringLiteral("7"), 0x20000u, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZStringValue text(c.text);
        text.SetFlags(c.flags);
        const ZDataValue value(text);
        if (c.parsed) {
            // The text state in the low byte gives way to the real state: 0x20002 becomes 0x20001.
            EXPECT_EQ((c.flags & 0xFFFFFF00u) | 1u, value.GetFlags());
            EXPECT_EQ(c.value, value.GetRawValue());
        } else {
            EXPECT_TRUE(value.IsEmpty());
            EXPECT_EQ(0.0, value.GetRawValue());
        }
    }
}

TEST(ZStringValueConversion, FormattingUsesAtLeastEightDecimalsAndKeepsAttributes)
{
    const ZStringValue half(ZDataValue(0x400u, 0.5));
    EXPECT_EQ(QStringLiteral("0.50000000"), half.Text());
    EXPECT_EQ(0x402u, half.GetFlags());
    // Eight decimals are a minimum, not a limit: ten are kept here, as rounding to eight would
    // change the number.
    EXPECT_EQ(QStringLiteral("0.1234567891"), ZStringValue(ZDataValue(0.1234567891)).Text());

    const ZStringValue empty(ZDataValue{});
    EXPECT_EQ(QString(), empty.Text());
    EXPECT_EQ(0u, empty.GetFlags());

    // A formatted value parses back to the same number.
    const ZDataValue back(ZStringValue(ZDataValue(0x800u, -1234.0625)));
    EXPECT_EQ(-1234.0625, back.GetRawValue());
    EXPECT_EQ(0x801u, back.GetFlags());
}

TEST(ZStringValueConversion, FormatterFormTakesTheCallersFormat)
{
    ZNumberFormatter formatter;
    formatter.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    formatter.SetFixedDecimals(2);
    const ZStringValue text = ZStringValue::FromValue(ZDataValue(0x20000u, 3.14159), formatter);
    EXPECT_EQ(QStringLiteral("3.14"), text.Text());
    EXPECT_EQ(0x20002u, text.GetFlags());
    // The two texts are compared with each other, so the test fixes that NaN and imaginary values
    // print alike, not which text they get.
    EXPECT_EQ(ZStringValue::FromValue(ZDataValue(std::numeric_limits<double>::quiet_NaN()), formatter).Text(),
              ZStringValue::FromValue(ZDataValue::MakeImaginary(2.0), formatter).Text());
}

} // namespace
