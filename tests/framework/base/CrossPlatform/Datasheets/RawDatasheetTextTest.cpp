// Rounding of single-precision numbers, tags made of display texts, and the
// unit table, as the raw datasheet import applies them.
#include "Datasheets/RawDatasheetText.h"

#include <gtest/gtest.h>

namespace {

// Checks three text helpers with tables of input and expected output, one parameterised suite for
// each. The rounding suite compares doubles, the other two compare strings built from UTF-16
// literals so that signs outside ASCII do not depend on the source encoding. The helpers are
// called directly and share no state, so a new case is just another row in a table.
struct RoundCase
{
    const char* text;
    double expected;
};

class RoundRawValue : public ::testing::TestWithParam<RoundCase>
{
};

TEST_P(RoundRawValue, GivesTheDecimalItWasWrittenAs)
{
    // Compares exactly, without a tolerance: the result has to be the same double that the literal
    // gives.
    EXPECT_EQ(RoundRawDatasheetValue(QString::fromLatin1(GetParam().text)), GetParam().expected)
        << GetParam().text;
}

// The first input is the single-precision 0.3 widened to double. Values within about one step of
// the fifth decimal snap to the shorter number, so 1.23499 gives 1.235, and others keep five
// decimals, so 12.345678 gives 12.34568. Text that is no finite number gives 0, while 1e300 has to
// pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Values, RoundRawValue,
                         ::testing::Values(RoundCase{"0.30000001192092896", 0.3}, RoundCase{"1.23499", 1.235},
                                           RoundCase{"9.99999", 10.0}, RoundCase{"0.10001", 0.1},
                                           RoundCase{"-4.00001", -4.0}, RoundCase{"-1.99999", -2.0},
                                           RoundCase{"-0.00001", 0.0}, RoundCase{"0.000012", 0.0},
                                           RoundCase{"0.00099", 0.001}, RoundCase{"12.345678", 12.34568},
                                           RoundCase{"2.5", 2.5}, RoundCase{"0.12999", 0.13},
                                           RoundCase{"1.00001", 1.0}, RoundCase{"abc", 0.0},
                                           RoundCase{"", 0.0}, RoundCase{"nan", 0.0}, RoundCase{"inf", 0.0},
                                           RoundCase{"1e300", 1e300}));

struct TagCase
{
    const char16_t* text;
    // Changes more than the case: "m/s" gives "ms" without it, but "MPers" with it, where the
    // slash is spelled out.
    bool capitalise;
    const char16_t* tag;
};

class StringTag : public ::testing::TestWithParam<TagCase>
{
};

TEST_P(StringTag, KeepsLettersAndDigitsAndSpellsOutTheRest)
{
    EXPECT_EQ(MakeStringTag(QString::fromUtf16(GetParam().text), GetParam().capitalise),
              QString::fromUtf16(GetParam().tag));
}

// Greek letters are spelled out with a U or L for upper or lower case, so a capital omega before
// "m" gives "omegaUm". The degree sign is dropped, but the micro sign and the superscript two are
// kept.
INSTANTIATE_TEST_SUITE_P(
    Texts, StringTag,
    ::testing::Values(TagCase{u"pH", false, u"pH"}, TagCase{u"% of scale max", false, u"percentofscalemax"},
                      TagCase{u"m/s", false, u"ms"}, TagCase{u"\u03A9m", false, u"omegaUm"},
                      TagCase{u"CO2", false, u"CO2"}, TagCase{u"m\u00B2", false, u"m\u00B2"},
                      TagCase{u"\u00B0C", false, u"C"}, TagCase{u"\u00B5A", false, u"\u00B5A"},
                      TagCase{u"", false, u""}, TagCase{u"\u0394x \u03BB", false, u"deltaUxlamdaL"},
                      TagCase{u"meters per second", true, u"MetersPerSecond"},
                      TagCase{u"m/s", true, u"MPers"}, TagCase{u"% max", true, u"PercentMax"}));

struct UnitCase
{
    const char16_t* unit;
    const char16_t* tag;
};

class UnitTag : public ::testing::TestWithParam<UnitCase>
{
};

// The order of the rows matters, since a unit that could match several takes the first.
TEST_P(UnitTag, FirstRowWhoseTextOrTagMatchesWins)
{
    EXPECT_EQ(LookupUnitTag(QString::fromUtf16(GetParam().unit)), QString::fromUtf16(GetParam().tag));
}

// U+FFFD stands where a sign was lost in decoding, and the rest of the text decides: before "C" it
// gives DegC, before "S/cm" it gives uSpcm. An unknown unit comes back between question marks
// instead of being dropped.
INSTANTIATE_TEST_SUITE_P(Units, UnitTag,
                         ::testing::Values(UnitCase{u"", u"Unitless"}, UnitCase{u"volts", u"V"},
                                           UnitCase{u"BeatsPerMin", u"BeatsPerMin"}, UnitCase{u"deg", u"Deg"},
                                           UnitCase{u"\uFFFDC", u"DegC"}, UnitCase{u"microC", u"MicroC"},
                                           UnitCase{u"N/m\u00B2", u"Nm\u00B2"}, UnitCase{u"W/m^2", u"wpm2"},
                                           UnitCase{u"\uFFFDS/cm", u"uSpcm"}, UnitCase{u"m/s/s", u"ms2"},
                                           UnitCase{u"furlong", u"?? furlong ??"},
                                           // The signs as a sensor stores them, read as Latin-1:
                                           // a microfarad is no degree Fahrenheit.
                                           UnitCase{u"\u00B0", u"Deg"}, UnitCase{u"\u00B0C", u"DegC"},
                                           UnitCase{u"\u00B0F", u"DegF"}, UnitCase{u"\u00B5F", u"uF"},
                                           UnitCase{u"\u00B5C", u"uC"}, UnitCase{u"\u00B5s", u"us"},
                                           UnitCase{u"\u00B5S/cm", u"uSpcm"}, UnitCase{u"\uFFFDF", u"DegF"}));

} // namespace
