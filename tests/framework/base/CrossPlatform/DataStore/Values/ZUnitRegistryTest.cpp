/*
 * Checks the process-wide unit table, the grouping of unit codes and the conversions built on
 * them. An ordinary code has its group in the high byte and an index in the low byte. Load reads
 * scales and offsets from the datasheet index; ZUnitConversion takes a number to the group's
 * common base, (x - source offset) / source scale, then applies the target's scale and offset. The
 * table is shared, so tests that load it reset it first, and it must be loaded before a conversion
 * is worked out. The lane forms must give the same bits as converting one by one.
 */
#include "DataStore/Values/ZUnitRegistry.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZUnitConversion.h"
#include "Datasheets/DatasheetLookup.h"
#include "Datasheets/DatasheetManager.h"
#include "fakes/ScopedDatasheetSet.h"

#include <QDomDocument>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Fills the process-wide unit table from the shared fixture index.
class UnitTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset removes whatever an earlier test loaded. The fatal check leaves SetUp before Load
        // when the index yields no sensors, so a missing fixture shows as that and not as wrong
        // units.
        ZUnitRegistry::Reset();
        m_datasheets.SetDatasheetFolder(QStringLiteral(KINETRA_FIXTURES_DIR));
        ASSERT_GT(m_datasheets.SummarizeSensors(), 0);
        ZUnitRegistry::Load(m_datasheets.GetDocument());
    }
    // The table outlives the fixture object, so it is emptied here for the next test.
    void TearDown() override { ZUnitRegistry::Reset(); }
    DatasheetManager m_datasheets;
};

TEST(ZUnitCodes, GroupRules)
{
    using namespace ZUnitRegistry;
    // 256 is 0x100 and 259 is 0x103, the same high byte. The special codes 0x8000 to 0x80FF and -1
    // belong to no group, so they do not even match themselves.
    EXPECT_TRUE(SameGroup(256, 259));
    EXPECT_FALSE(SameGroup(256, 7936));
    EXPECT_FALSE(SameGroup(0x8000, 0x8000));
    EXPECT_FALSE(SameGroup(-1, -1));
    EXPECT_TRUE(SameGroup(0, 0));
    // Time (0x100) and frequency (0x1F00) count as convertible although their groups differ.
    // ZUnitConversion is stricter and refuses 256 to 7936 with result 2, so a true here does not
    // promise that it converts.
    EXPECT_TRUE(AreConvertible(256, 7936));
    EXPECT_TRUE(AreConvertible(7937, 257));
    EXPECT_FALSE(AreConvertible(-1, -1));
    EXPECT_FALSE(AreConvertible(256, 1280));
    EXPECT_TRUE(IsSpecialUnit(0x80FF));
    EXPECT_FALSE(IsSpecialUnit(0x8100));
    EXPECT_EQ(-1, GroupOf(0x8001));
    EXPECT_EQ(0x500, GroupOf(1286));
}

TEST(ZUnitCodes, EnglishNames)
{
    const std::pair<ZData::UnitType, const char*> cases[] = {
        {-1, "None"},     {0, "Unitless"},     {256, "Seconds"},
        {261, "Days"},    {1281, "cm"},        {1285, "***Bad value***"},
        {1288, "nm"},     {1537, "lbs"},       {2049, "grav"},
        {2313, "nmps"},   {2561, "Deg"},       {2817, "Degps"},
        {3073, "Degps2"}, {7939, "GigaHertz"}, {0x8000, "***Bad value***"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromLatin1(c.second), ZData::UnitTypeToString(c.first)) << c.first;
}

TEST_F(UnitTableTest, LookupAnswersTableEntriesAndADefaultForUnknownCodes)
{
    // An unknown code answers code -1 with scale 1 and offset 0, so the code has to be checked:
    // the numbers alone look like those of a base unit.
    struct Case
    {
        ZData::UnitType code;
        ZData::UnitType expectedCode;
        double scale;
        double offset;
    } cases[] = {
        {1281, 1281, 100.0, 0.0}, {0x1401, 0x1401, 1.8, 32.0}, {0x8000, 0x8000, 1.0, 0.0},
        {1285, -1, 1.0, 0.0},     {1288, -1, 1.0, 0.0}, // "nm" has no Scale and is left out
        {12345, -1, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        const ZUnitRegistry::Entry entry = ZUnitRegistry::Lookup(c.code);
        EXPECT_EQ(c.expectedCode, entry.code) << c.code;
        EXPECT_EQ(c.scale, entry.scale) << c.code;
        EXPECT_EQ(c.offset, entry.offset) << c.code;
    }
}

TEST_F(UnitTableTest, DefaultsFallBackToTheIndexZeroUnit)
{
    using namespace ZUnitRegistry;
    EXPECT_EQ(1281, DefaultUnit(1284));
    EXPECT_EQ(1283, USDefaultUnit(1280));
    // The time group names its index-0 unit: nothing stored, same answer.
    EXPECT_EQ(256, DefaultUnit(259));
    EXPECT_EQ(257, USDefaultUnit(256));
    EXPECT_EQ(0x1401, USDefaultUnit(0x1402));
    EXPECT_EQ(0x700, DefaultUnit(0x705));
    EXPECT_EQ(-1, DefaultUnit(0x8000));
    EXPECT_EQ(-1, USDefaultUnit(0x8012));
}

TEST_F(UnitTableTest, UnitsInGroupStopsAtTheFirstGap)
{
    // The stale pair must vanish: the list is replaced, not appended to.
    QList<QPair<ZData::UnitType, QString>> units{qMakePair(1, QStringLiteral("stale"))};
    ZUnitRegistry::UnitsInGroup(1286, units);
    // 1286 only serves to name group 0x500. 1285 is not in the table, so counting up from 1280
    // ends after 1284, whatever the higher indexes hold.
    ASSERT_EQ(5, units.size());
    EXPECT_EQ(1280, units[0].first);
    EXPECT_EQ(QStringLiteral("m"), units[0].second);
    EXPECT_EQ(1284, units[4].first);
    EXPECT_EQ(QStringLiteral("ft"), units[4].second);

    ZUnitRegistry::SetUnitNameProvider([](ZData::UnitType code) { return ZData::UnitTypeToString(code); });
    ZUnitRegistry::UnitsInGroup(256, units);
    // The provider is process-wide. Clearing it before the checks keeps a failure here from
    // leaving it set for later tests.
    ZUnitRegistry::SetUnitNameProvider(nullptr);
    ASSERT_EQ(4, units.size());
    EXPECT_EQ(QStringLiteral("Minutes"), units[3].second);

    ZUnitRegistry::UnitsInGroup(0x8000, units);
    EXPECT_TRUE(units.isEmpty());
}

struct ConversionCase
{
    const char* name;
    ZData::UnitType source;
    ZData::UnitType target;
    double in;
    double out;
};

// Converts there and back, as numbers and as sample values (whose attribute
// bits stay).
void ExpectConversion(const ConversionCase& c)
{
    SCOPED_TRACE(c.name);
    ZUnitConversion conversion;
    EXPECT_EQ(0, conversion.SetSourceUnit(c.source));
    EXPECT_EQ(0, conversion.SetTargetUnit(c.target));
    EXPECT_TRUE(conversion.IsConverting());
    // The constructor adds the real state, so 0x20000 reads back as 0x20001 after converting. The
    // tolerance below allows for the rounding of a division and a product.
    ZDataValue value(0x20000u, c.in);
    conversion.Convert(value);
    EXPECT_NEAR(c.out, value.GetRawValue(), 1e-9);
    EXPECT_EQ(0x20001u, value.GetFlags());
    conversion.ConvertBack(value);
    EXPECT_NEAR(c.in, value.GetRawValue(), 1e-9);
    EXPECT_NEAR(c.out, conversion.Convert(c.in), 1e-9);
    EXPECT_NEAR(c.in, conversion.ConvertBack(c.out), 1e-9);
}

TEST_F(UnitTableTest, ConversionAppliesScaleAndOffsetWithinAGroup)
{
    // F to K: (212 - 32) / 1.8 = 100, then 100 x 1 + 273.15 = 373.15. Units without an offset take
    // the same path: 90000 ms / 1000 = 90 s, and 90 / 60 = 1.5 min.
    const ConversionCase cases[] = {
        {"cm to m", 1281, 1280, 250.0, 2.5},       {"m to mm", 1280, 1282, 1.5, 1500.0},
        {"ms to min", 257, 259, 90000.0, 1.5},     {"C to F", 0x1400, 0x1401, 100.0, 212.0},
        {"F to K", 0x1401, 0x1402, 212.0, 373.15}, {"K to F", 0x1402, 0x1401, 233.15, -40.0},
    };
    for (const ConversionCase& c : cases)
        ExpectConversion(c);
}

TEST_F(UnitTableTest, ConversionRefusesOtherGroupsUnsetAndUnknownUnits)
{
    struct Case
    {
        const char* name;
        ZData::UnitType source;
        ZData::UnitType target;
        int result;
    } cases[] = {
        {"time to frequency", 256, 7936, 2},   {"length to time", 1281, 256, 2},
        {"unit without scale", 1281, 1288, 2}, {"unit not in the table", 1281, 1285, 2},
        {"user-defined", 0x8000, 0x8000, 2},   {"equal units", 1281, 1281, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZUnitConversion conversion;
        conversion.SetSourceUnit(c.source);
        conversion.SetTargetUnit(c.target);
        // Equal units give 0 like a working conversion, yet IsConverting is false: 0 means no
        // error, not that numbers will change. After a refusal Convert passes 250.0 through
        // unchanged, so a caller must look at the result to notice.
        EXPECT_EQ(c.result, conversion.Recompute());
        EXPECT_FALSE(conversion.IsConverting());
        ZDataValue value(250.0);
        conversion.Convert(value);
        EXPECT_EQ(250.0, value.GetRawValue());
    }
    ZUnitConversion unset;
    // Result 1 stands for units that were never set, apart from the 2 for units that do not fit
    // together.
    EXPECT_EQ(1, unset.Recompute());
}

TEST_F(UnitTableTest, ConversionLeavesEmptyAndImaginaryValuesAlone)
{
    ZUnitConversion conversion;
    conversion.SetSourceUnit(1281);
    conversion.SetTargetUnit(1280);
    ZDataValue empty;
    conversion.Convert(empty);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(0.0, empty.GetRawValue());
    // Cm to m would turn 250.0 into 2.5; staying at 250.0 shows that the state decides before the
    // number is touched.
    ZDataValue imaginary = ZDataValue::MakeImaginary(250.0);
    conversion.Convert(imaginary);
    EXPECT_TRUE(imaginary.IsImaginary());
    EXPECT_EQ(250.0, imaginary.GetRawValue());
}

TEST(ZUnitRegistryLoading, IndexWithoutUnitsHoldsOnlyTheUserDefinedUnit)
{
    ZUnitRegistry::Reset();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<Datasheets><Sensors/></Datasheets>")));
    ZUnitRegistry::Load(document);
    EXPECT_EQ(0x8000, ZUnitRegistry::Lookup(0x8000).code);
    EXPECT_EQ(-1, ZUnitRegistry::Lookup(256).code);
    // The answer is 0x101 with its low byte cleared, so it can name a unit that Lookup does not
    // know.
    EXPECT_EQ(0x100, ZUnitRegistry::DefaultUnit(257));
    ZUnitRegistry::Load(QDomDocument());
    EXPECT_EQ(0x8000, ZUnitRegistry::Lookup(0x8000).code);
}

TEST(ZUnitRegistryLoading, ZeroScaleAndLaterEntriesOfTheSameCode)
{
    ZUnitRegistry::Reset();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral(
        "<D><Units><UnitGroup ID='2' Default='b'>"
        "<Unit ID='0' Tag='a' Scale='1'/><Unit ID='1' Tag='b' Scale='0'/><Unit ID='2' Tag='c' Scale='x'/>"
        "<Unit ID='3' Tag='d' Scale='4'/><Unit ID='3' Tag='e' Scale='5' Offset='1.5'/>"
        "</UnitGroup></Units></D>")));
    ZUnitRegistry::Load(document);
    // Codes are group ID x 256 + unit ID, so unit 1 of group 2 is 0x201. A scale of 0 cannot be
    // divided by and 'x' is not a number; both units are left out.
    EXPECT_EQ(-1, ZUnitRegistry::Lookup(0x201).code);
    EXPECT_EQ(-1, ZUnitRegistry::Lookup(0x202).code);
    // Unit 3 appears twice and the later entry replaces the earlier: 5 and 1.5, not 4 and 0.
    EXPECT_EQ(5.0, ZUnitRegistry::Lookup(0x203).scale);
    EXPECT_EQ(1.5, ZUnitRegistry::Lookup(0x203).offset);
    // The default names a refused unit: the group falls back to index 0.
    EXPECT_EQ(0x200, ZUnitRegistry::DefaultUnit(0x203));
    ZUnitRegistry::Reset();
}

TEST(ZUnitConversionThroughTheBase, AGroupWhoseIndexZeroUnitHasAnOffsetConvertsAffinely)
{
    // Both groups measure temperature against kelvin: unit = K x scale + offset.
    // Group 0x30 starts with degrees Celsius, group 0x31 with degrees Fahrenheit.
    ZUnitRegistry::Reset();
    QDomDocument document;
    // With an offset on index 0, the common base is not the index-0 unit, so that unit's own
    // offset must be undone too. 0 C to K: (0 + 273.15) / 1 = 273.15, then x 1 + 0 leaves 273.15.
    ASSERT_TRUE(document.setContent(QStringLiteral(
        "<D><Units>"
        "<UnitGroup ID='48'><Unit ID='0' Tag='C' Scale='1' Offset='-273.15'/>"
        "<Unit ID='1' Tag='F' Scale='1.8' Offset='-459.67'/><Unit ID='2' Tag='K' Scale='1' Offset='0'/>"
        "</UnitGroup>"
        "<UnitGroup ID='49'><Unit ID='0' Tag='F' Scale='1.8' Offset='-459.67'/>"
        "<Unit ID='1' Tag='C' Scale='1' Offset='-273.15'/></UnitGroup>"
        "</Units></D>")));
    ZUnitRegistry::Load(document);
    // Expected values worked out apart from this code, in python3:
    // (212 + 459.67) / 1.8 - 273.15 = 100.00000000000006, (100 + 273.15) * 1.8 - 459.67 = 211.99999999999994,
    // (-40 + 459.67) / 1.8 - 273.15 = -39.99999999999997, 373.15 * 1.8 - 459.67 = 211.99999999999994.
    const ConversionCase cases[] = {
        {"F to C, C first", 0x3001, 0x3000, 212.0, 100.0},
        {"C to F, C first", 0x3000, 0x3001, 100.0, 212.0},
        {"F to C, C first, -40", 0x3001, 0x3000, -40.0, -40.0},
        {"C to K, C first", 0x3000, 0x3002, 0.0, 273.15},
        {"K to F, C first", 0x3002, 0x3001, 373.15, 212.0},
        {"F to C, F first", 0x3100, 0x3101, 212.0, 100.0},
        {"C to F, F first", 0x3101, 0x3100, 100.0, 212.0},
    };
    for (const ConversionCase& c : cases)
        ExpectConversion(c);
    ZUnitRegistry::Reset();
}

// A block's numbers converted as lanes come out as the values converted one
// by one, bit for bit, between every two units of a group whose scales take
// both ways of converting: powers of two (their reciprocals multiply with the
// division's bits), a power of two without a normal reciprocal, a subnormal
// scale, and plain scales and offsets (a division). Empty and imaginary
// values keep their numbers; flags words never change.
TEST(ZUnitConversionLanes, LanesMatchSingleConversionsBitForBit)
{
    ZUnitRegistry::Reset();
    QDomDocument document;
    // 'tiny' is 2^-1022, whose reciprocal 2^1022 is normal; 'huge' is 2^1023, whose reciprocal is
    // subnormal; 'least' is 2^-1074, whose reciprocal overflows to infinity, so there multiplying
    // by it could not replace the division.
    ASSERT_TRUE(document.setContent(QStringLiteral(
        "<D><Units><UnitGroup ID='40'>"
        "<Unit ID='0' Tag='one' Scale='1'/><Unit ID='1' Tag='four' Scale='4'/>"
        "<Unit ID='2' Tag='half' Scale='0.5'/><Unit ID='3' Tag='tiny' Scale='2.2250738585072014e-308'/>"
        "<Unit ID='4' Tag='ft' Scale='3.280839895013123'/><Unit ID='5' Tag='F' Scale='1.8' Offset='-459.67'/>"
        "<Unit ID='6' Tag='huge' Scale='8.98846567431158e307'/>"
        "<Unit ID='7' Tag='least' Scale='4.9406564584124654e-324'/>"
        "</UnitGroup></Units></D>")));
    ZUnitRegistry::Load(document);
    // Must equal the number of Unit elements, since the loops build codes 0x2800 to 0x2807 from
    // it; a higher count would reach units the table lacks.
    constexpr int kUnits = 8;

    const double specials[] = {std::numeric_limits<double>::quiet_NaN(),
                               -std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::signaling_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               0.0,
                               -0.0,
                               std::numeric_limits<double>::denorm_min(),
                               -3 * std::numeric_limits<double>::denorm_min(),
                               1e-310,
                               -2.5e-308,
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::max(),
                               -1.7e308};
    const uint32_t states[] = {ZDataValue::Real,
                               ZDataValue::Real | ZDataValue::SelectedBit,
                               ZDataValue::Empty,
                               ZDataValue::Imaginary | ZDataValue::NegativeRootBit,
                               ZDataValue::String,
                               ZDataValue::Real | ZDataValue::ExcludedBit,
                               7u};
    std::vector<ZDataValue> values;
    for (int i = 0; i < 300; ++i) {
        // The first 42 entries run through the 14 special numbers three times. The rest mix signs
        // and sizes: i = 42 gives (15.54 - 50) x -0.001 = 0.03446, and i = 43 gives -34.09 x 7.1 =
        // -242.039.
        const double number = i < 14 * 3 ? specials[i % 14] : (0.37 * i - 50.0) * (i % 3 == 0 ? -1e-3 : 7.1);
        // Mostly plain values, every kind of flags word among them.
        const uint32_t flags = i % 4 == 0 ? states[(i / 4) % 7] : uint32_t(ZDataValue::Real);
        // FromRaw lets empty and imaginary values carry a number, so converting one by mistake
        // would show.
        values.push_back(ZDataValue::FromRaw(flags, number));
    }

    for (int from = 0; from < kUnits; ++from) {
        for (int to = 0; to < kUnits; ++to) {
            if (from == to)
                continue;
            SCOPED_TRACE(testing::Message() << "unit " << from << " to " << to);
            ZUnitConversion conversion;
            conversion.SetSourceUnit(0x2800 + from);
            conversion.SetTargetUnit(0x2800 + to);
            ASSERT_TRUE(conversion.Applies());
            // From several starts, so that the wide loop starts and ends anywhere.
            for (int first : {0, 1, 3, 290}) {
                // Starts 0, 1, 3 and 290 leave 300, 299, 297 and 10 values, so odd counts and a
                // short run are met as well.
                const int count = int(values.size()) - first;
                std::vector<double> numbers;
                std::vector<uint32_t> flags;
                for (int k = first; k < int(values.size()); ++k) {
                    numbers.push_back(values[size_t(k)].GetRawValue());
                    flags.push_back(values[size_t(k)].GetFlags());
                }
                const std::vector<double> loaded = numbers;
                conversion.ConvertLanes(numbers.data(), flags.data(), count);
                // Converted, shifted and joined in one pass: the single
                // conversion, then the shift of a real value, bit for bit;
                // nothing written past the count.
                for (const double offset : {0.0, 2.5, -1e-300}) {
                    std::vector<double> lanes = loaded;
                    const ZDataValue guard = ZDataValue::FromRaw(0xABABABABu, 1.0);
                    // The one extra element holds a pattern that must survive, which shows a write
                    // just past count.
                    std::vector<ZDataValue> joined(size_t(count) + 1, guard);
                    conversion.ConvertLanesInto(lanes.data(), flags.data(), count, offset, joined.data());
                    for (int k = 0; k < count; ++k) {
                        ZDataValue single = values[size_t(first + k)];
                        conversion.Convert(single);
                        // Offset 0 is skipped rather than added, because -0.0 + 0.0 is +0.0 and
                        // the comparison below would see the changed sign bit.
                        if (offset != 0.0 && single.GetState() == ZDataValue::Real)
                            single.SetReal(single.GetRawValue() + offset);
                        // Bytes are compared because NaN never equals itself while -0.0 == 0.0
                        // holds: == would fail on the first and miss the second.
                        ASSERT_EQ(0, std::memcmp(&single, &joined[size_t(k)], sizeof single))
                            << "offset " << offset << " at " << first + k << ": "
                            << values[size_t(first + k)].GetRawValue() << " gives "
                            << joined[size_t(k)].GetRawValue() << ", single " << single.GetRawValue();
                    }
                    EXPECT_EQ(0, std::memcmp(&guard, &joined[size_t(count)], sizeof guard));
                }
                for (int k = 0; k < count; ++k) {
                    ZDataValue single = values[size_t(first + k)];
                    conversion.Convert(single);
                    const double expected = single.GetRawValue();
                    ASSERT_EQ(0, std::memcmp(&expected, &numbers[size_t(k)], sizeof expected))
                        << "at " << first + k << ": " << values[size_t(first + k)].GetRawValue() << " gives "
                        << numbers[size_t(k)] << ", single " << expected;
                    ASSERT_EQ(values[size_t(first + k)].GetFlags(), flags[size_t(k)]);
                }
            }
        }
    }
    // Equal units leave the lanes alone.
    ZUnitConversion same;
    same.SetSourceUnit(0x2804);
    same.SetTargetUnit(0x2804);
    double number = 2.5;
    const uint32_t flags = ZDataValue::Real;
    same.ConvertLanes(&number, &flags, 1);
    EXPECT_EQ(2.5, number);
    // ... and joined, shift only real values, and none at all by 0.
    const double numbers[] = {2.5, -0.0, 4.0};
    const uint32_t words[] = {ZDataValue::Real, ZDataValue::Real, ZDataValue::Imaginary};
    for (const double offset : {1.0, 0.0}) {
        std::vector<double> lanes(numbers, numbers + 3);
        ZDataValue joined[3];
        same.ConvertLanesInto(lanes.data(), words, 3, offset, joined);
        EXPECT_EQ(2.5 + offset, joined[0].GetRawValue());
        // -0.0 + 1 is 1 with the sign bit clear, while offset 0 must leave the sign of -0.0 set.
        EXPECT_EQ(offset == 0.0, std::signbit(joined[1].GetRawValue())) << "offset " << offset;
        EXPECT_TRUE(joined[2].IsImaginary());
        EXPECT_EQ(4.0, joined[2].GetRawValue());
    }
    ZUnitRegistry::Reset();
}

TEST(ZUnitRegistryLoading, LoadsFromTheProcessWideDatasheetManager)
{
    ZUnitRegistry::Reset();
    ScopedDatasheetSet datasheets(QStringLiteral(KINETRA_FIXTURES_DIR));
    ZUnitRegistry::Load();
    EXPECT_EQ(100.0, ZUnitRegistry::Lookup(1281).scale);
    // Sensor 1001 has defaults of its own for measurement 1, 1282 and 1284. For 4242 the answers
    // are those of the length group, 1281 and 1283.
    EXPECT_EQ(1282, ZUnitRegistry::SensorDefaultUnit(1001, 1, 1280));
    EXPECT_EQ(1284, ZUnitRegistry::SensorUSDefaultUnit(1001, 1, 1280));
    EXPECT_EQ(1281, ZUnitRegistry::SensorDefaultUnit(4242, 1, 1280));
    EXPECT_EQ(1283, ZUnitRegistry::SensorUSDefaultUnit(4242, 1, 1280));
    ZUnitRegistry::Reset();
}

TEST_F(UnitTableTest, WithoutADatasheetLookupSensorMeasurementsTakeTheirGroupDefaults)
{
    // The table filled by SetUp still stands, so only the sensor's own 1282 and 1284 are lost and
    // the group answers instead.
    ScopedDatasheetLookup none(nullptr);
    EXPECT_EQ(1281, ZUnitRegistry::SensorDefaultUnit(1001, 1, 1280));
    EXPECT_EQ(1283, ZUnitRegistry::SensorUSDefaultUnit(1001, 1, 1280));
    ZUnitRegistry::Reset();
    // With no lookup to read from, Load leaves just the user-defined unit, as it does for an index
    // without units.
    ZUnitRegistry::Load();
    EXPECT_EQ(0x8000, ZUnitRegistry::Lookup(0x8000).code);
    EXPECT_EQ(-1, ZUnitRegistry::Lookup(1281).code);
}

} // namespace
