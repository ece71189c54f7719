// The sensor: its datasheet, the stamping of sample records, the rate texts,
// the rotary presets, the factory calibration points and the saved element.
#include "SensorModelFixture.h"

#include "Foundation/Settings/ZLocaleSettings.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"

#include <QDomDocument>

#include <limits>

namespace {

// Builds records that are all zero but for their first byte, which holds the record's place in the
// block. The count measurement reads that as the same number, so a value seen by a listener tells
// which record it came from.
QByteArray Records(int count, int recordSize)
{
    QByteArray bytes(count * recordSize, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i * recordSize] = char(i);
    return bytes;
}

// The counting sensor sampled every 10 ms; its count measurement keeps its
// pairs for a listener.
NorvaMeasurement& CountEvery10Ms(NorvaSensor& sensor)
{
    EXPECT_EQ(sensor.SetSamplePeriod(0.01), 0);
    NorvaMeasurement* count = sensor.FindMeasurementById(1);
    count->ConfigureSampleBuffer(64, true);
    return *count;
}

// Passes the length in bytes and not in records, so a test can feed an incomplete record or an
// empty block.
bool Feed(NorvaSensor& sensor, const QByteArray& bytes)
{
    return sensor.ProcessSampleData(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), false);
}

// A rate text and the period in seconds it must give; texts that cannot be used expect the test's
// fallback, 0.25.
struct RateCase
{
    const char* name;
    const char* text;
    double period;
};

class RateTextTest : public ::testing::TestWithParam<RateCase>
{
};

} // namespace

// None of the readable texts gives 0.25, so a fallback cannot be mistaken for a parsed result.
TEST_P(RateTextTest, GivesThePeriodOrTheFallback)
{
    EXPECT_DOUBLE_EQ(NorvaSensor::PeriodFromRateText(QLatin1String(GetParam().text), 0.25),
                     GetParam().period);
}

// Frequencies are inverted and times only scaled: 20Hz is 1/20 = 0.05 s, 1kHz is 0.001 s and 5ms
// is 0.005 s. Zero falls back in either unit, as do a negative time, a number without a unit and a
// unit without a number.
INSTANTIATE_TEST_SUITE_P(
    Texts, RateTextTest,
    ::testing::Values(RateCase{"Hertz", "20Hz", 0.05}, RateCase{"Seconds", "2s", 2.0},
                      RateCase{"DecimalSeconds", "0.5s", 0.5}, RateCase{"Milliseconds", "5ms", 0.005},
                      RateCase{"Kilohertz", "1kHz", 0.001}, RateCase{"Empty", "", 0.25},
                      RateCase{"ZeroHertz", "0Hz", 0.25}, RateCase{"ZeroSeconds", "0s", 0.25},
                      RateCase{"NotANumber", "fastHz", 0.25}, RateCase{"UnitOnly", "Hz", 0.25},
                      RateCase{"NoUnit", "20", 0.25}, RateCase{"Negative", "-2s", 0.25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SensorModelTest, DatasheetGivesRatesNamesAndFlags)
{
    NorvaSensor& counter = Make(5001);
    EXPECT_EQ(counter.GetName(), QStringLiteral("Counter"));
    EXPECT_DOUBLE_EQ(counter.GetSamplePeriod(true), 0.05);
    EXPECT_DOUBLE_EQ(counter.GetDefaultSamplePeriod(), 0.05);
    EXPECT_DOUBLE_EQ(counter.GetMaxRatePeriod(false, false), 0.001);
    EXPECT_DOUBLE_EQ(counter.GetMaxRatePeriod(false, true), 0.001);
    EXPECT_TRUE(counter.GetZeroOnStart());
    EXPECT_EQ(counter.GetRecordSize(), 4);

    NorvaSensor& late = Make(5002);
    EXPECT_EQ(late.GetName(), QStringLiteral("Late counter"))
        << "a sensor without a localised name keeps its own";
    EXPECT_DOUBLE_EQ(late.GetDefaultSamplePeriod(), 2.0);
    EXPECT_DOUBLE_EQ(late.GetMinRatePeriod(), 0.5);
    EXPECT_DOUBLE_EQ(late.GetMaxRatePeriod(false, false), 0.005);
    EXPECT_FALSE(late.GetZeroOnStart()) << "no ZeroOnStart in the datasheet";

    // Each limit of this sensor has its own fallback: the default rate and the fastest rate take
    // different constants, and the slowest becomes 0.
    NorvaSensor& broken = Make(5004);
    EXPECT_DOUBLE_EQ(broken.GetDefaultSamplePeriod(), NorvaSensor::kDefaultRatePeriod);
    EXPECT_DOUBLE_EQ(broken.GetMaxRatePeriod(false, false), NorvaSensor::kInitialPeriod);
    EXPECT_DOUBLE_EQ(broken.GetMinRatePeriod(), 0.0);
    EXPECT_DOUBLE_EQ(Make(5003).GetDefaultSamplePeriod(), NorvaSensor::kDefaultRatePeriod);
}

// Times come from the sample index multiplied by the period, and the index runs on between blocks.
// The first block takes indexes 0 to 9, so the next starts at 10 x 0.01 = 0.1 s.
TEST_F(SensorModelTest, BlockStampsEachRecordAndTheNextBlockFollowsOn)
{
    NorvaSensor& sensor = Make(5001);
    PairListener pairs(CountEvery10Ms(sensor));
    sensor.ResetMeasurements();

    ASSERT_TRUE(Feed(sensor, Records(10, 4)));
    EXPECT_EQ(sensor.GetSampleIndex(), 10);
    // Two records and 3 stray bytes make 11 bytes; only 11 / 4 = 2 whole records are decoded and
    // counted.
    ASSERT_TRUE(Feed(sensor, Records(2, 4) + QByteArray(3, '\x7f')));
    EXPECT_EQ(sensor.GetSampleIndex(), 12) << "a trailing partial record is not decoded";
    ASSERT_EQ(pairs.times.size(), 12u);
    EXPECT_DOUBLE_EQ(pairs.times[0], 0.0);
    EXPECT_NEAR(pairs.times[9], 0.09, 1e-12);
    EXPECT_NEAR(pairs.times[10], 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(pairs.values[9], 9.0);
    // An empty block succeeds and leaves the index alone; it is not an error.
    EXPECT_TRUE(Feed(sensor, QByteArray()));
    EXPECT_EQ(sensor.GetSampleIndex(), 12);
}

TEST_F(SensorModelTest, RecordsThatWouldRunTheClockPastItsRangeAreNotStamped)
{
    NorvaSensor& sensor = Make(5001);
    PairListener pairs(CountEvery10Ms(sensor));
    sensor.ResetMeasurements();
    const int last = std::numeric_limits<int>::max();

    // Five indexes are left below the largest int. A block of 10 would pass it, so the whole block
    // is refused before a record is stamped: the index does not move and the listener sees
    // nothing. A block of 5 ends exactly on the limit and is taken.
    sensor.SetSampleIndex(last - 5);
    EXPECT_FALSE(Feed(sensor, Records(10, 4)));
    EXPECT_EQ(sensor.GetSampleIndex(), last - 5);
    EXPECT_TRUE(pairs.times.empty());
    ASSERT_TRUE(Feed(sensor, Records(5, 4))) << "records up to the last index still fit";
    EXPECT_EQ(sensor.GetSampleIndex(), last);
    EXPECT_EQ(pairs.times.size(), 5u);
}

// The sample period is the spacing of the records that are kept, so with one in three kept, record
// 3 is stamped 0.03 s and record 6 is stamped 0.06 s.
TEST_F(SensorModelTest, DecimationKeepsOneRecordInNAcrossBlocks)
{
    NorvaSensor& sensor = Make(5001);
    ASSERT_EQ(sensor.SetSamplePeriod(0.03), 0);
    NorvaMeasurement* count = sensor.FindMeasurementById(1);
    count->ConfigureSampleBuffer(64, true);
    PairListener pairs(*count);
    sensor.ResetMeasurements();
    sensor.SetDecimation(3);

    ASSERT_TRUE(Feed(sensor, Records(7, 4)));
    EXPECT_EQ(pairs.values, (std::vector<double>{0, 3, 6}));
    ASSERT_EQ(pairs.times.size(), 3u);
    EXPECT_NEAR(pairs.times[1], 0.03, 1e-12);
    EXPECT_NEAR(pairs.times[2], 0.06, 1e-12);
    // Seven records are two full groups of three and one over, 7 - 6 = 1, and that phase carries
    // into the next block.
    EXPECT_EQ(sensor.GetDecimationPhase(), 1);
    ASSERT_TRUE(Feed(sensor, Records(3, 4)));
    // The three new records are the 8th to 10th overall. The 10th is the next to keep, and as the
    // last of its block it has the value 2.
    EXPECT_EQ(pairs.values, (std::vector<double>{0, 3, 6, 2})) << "the next block goes on counting";
}

TEST_F(SensorModelTest, FirstSampleAtOnePeriodWhenTheDatasheetSaysSo)
{
    NorvaSensor& sensor = Make(5002);
    ASSERT_EQ(sensor.SetSamplePeriod(0.5), 0);
    NorvaMeasurement* count = sensor.FindMeasurementById(1);
    count->ConfigureSampleBuffer(16, true);
    PairListener pairs(*count);
    sensor.ResetMeasurements();
    ASSERT_TRUE(Feed(sensor, Records(1, 4)));
    ASSERT_EQ(pairs.times.size(), 1u);
    // The first record is stamped 0.5 s here, while sensor 5001 starts at 0.
    EXPECT_DOUBLE_EQ(pairs.times[0], 0.5);
}

TEST_F(SensorModelTest, RotaryPresetIndexMatchesOnlyAnExactDistance)
{
    NorvaSensor& rotary = Make(21131);
    rotary.InitSensorOptions();
    EXPECT_TRUE(rotary.HasDistancePresets());
    EXPECT_EQ(rotary.GetResolution(), 360);
    EXPECT_EQ(rotary.GetDistancePresetIndex(), 3) << "0.15 m after the options";
    // A preset's distance gives its index, 0.09 gives 2, while 0.1 equals no preset and gives 5
    // instead of the nearest one.
    rotary.SetDistanceForFullRotation(0.09);
    EXPECT_EQ(rotary.GetDistancePresetIndex(), 2);
    rotary.SetDistanceForFullRotation(0.1);
    EXPECT_EQ(rotary.GetDistancePresetIndex(), 5);
    NorvaSensor& counter = Make(5001);
    counter.SetDistanceForFullRotation(0.09);
    EXPECT_EQ(counter.GetDistanceForFullRotation(), 0.0) << "only rotary sensors keep a distance";
}

// A calibration takes four values, so the length must be four times the count, and the count must
// not go beyond what the sensor has.
TEST_F(SensorModelTest, FactoryCalibrationPointsAreCheckedBeforeUse)
{
    NorvaSensor& sensor = Make(5005);
    ASSERT_EQ(sensor.CountFactoryCalibrations(), 1);
    NorvaMeasurementMacro* macro = sensor.FindMeasurementById(2)->GetMacro();
    const double before = macro->GetParameter(0);
    EXPECT_FALSE(sensor.SetFactoryCalibrations(1, {1, 2, 3})) << "three values for one calibration";
    // Eight values do fit two calibrations, so this call fails on the count alone.
    EXPECT_FALSE(sensor.SetFactoryCalibrations(2, {1, 2, 3, 4, 5, 6, 7, 8})) << "only one calibration";
    EXPECT_FALSE(sensor.SetFactoryCalibrations(-1, {}));
    // The refused calls must not have written a part of their values before failing.
    EXPECT_EQ(macro->GetParameter(0), before);
    // The values go to the macro's parameters in order, the first to parameter 0 and the fourth to
    // parameter 3.
    EXPECT_TRUE(sensor.SetFactoryCalibrations(1, {0.5, 1.5, 2.5, 3.5}));
    EXPECT_EQ(macro->GetParameter(0), 0.5);
    EXPECT_EQ(macro->GetParameter(3), 3.5);
}

TEST_F(SensorModelTest, SavedElementRoundTripsAndKeepsLocalisedNamesUnlessAsked)
{
    NorvaSensor& saved = Make(5001);
    saved.SetName(QStringLiteral("My counter"));
    ASSERT_EQ(saved.SetSamplePeriod(0.2), 0);
    saved.SetZeroOnStart(false);
    saved.SetUserTurnedOn(false);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Sensor"));
    document.appendChild(element);
    ASSERT_TRUE(saved.Save(element));
    EXPECT_EQ(element.attribute(QStringLiteral("SensorZeroOnStart")), QStringLiteral("FALSE"));
    EXPECT_EQ(element.elementsByTagName(QStringLiteral("Measurement")).size(), 1);

    // The locale settings are one instance shared by the process, so the flag is remembered here
    // and put back at the end for the tests that follow.
    ZLocaleSettings& locale = ZLocaleSettings::GetInstance();
    const bool restore = locale.GetReadStoredNames();
    locale.SetReadStoredNames(false);
    // A fresh sensor of the same id starts with its datasheet values. With stored names off, the
    // load takes identity, period and flags from the element but leaves the name.
    NorvaSensor& loaded = Make(5001);
    ASSERT_TRUE(loaded.Load(element));
    EXPECT_EQ(loaded.GetName(), QStringLiteral("Counter"));
    EXPECT_EQ(loaded.GetEUID(), saved.GetEUID());
    EXPECT_DOUBLE_EQ(loaded.GetSamplePeriod(true), 0.2);
    EXPECT_FALSE(loaded.GetZeroOnStart());
    EXPECT_FALSE(loaded.IsUserTurnedOn());
    locale.SetReadStoredNames(true);
    NorvaSensor& named = Make(5001);
    ASSERT_TRUE(named.Load(element));
    EXPECT_EQ(named.GetName(), QStringLiteral("My counter"));
    locale.SetReadStoredNames(restore);
}

// Load still succeeds on this element: an unusable attribute does not spoil the rest, and
// measurement IDs that are unknown or not numbers do not fail it.
TEST_F(SensorModelTest, MalformedSavedElementKeepsWhatItCannotRead)
{
    QDomDocument document;
    ASSERT_TRUE(
        document.setContent(QStringLiteral("<Sensor SamplePeriod=\"0\" SensorGain=\"77\" "
                                           "DistanceForFullRotation=\"nan\" UserTurnedSensorOn=\"\">"
                                           "<Measurement ID=\"999\"/><Measurement ID=\"x\"/></Sensor>")));
    NorvaSensor& sensor = Make(5001);
    ASSERT_TRUE(sensor.Load(document.documentElement()));
    EXPECT_DOUBLE_EQ(sensor.GetSamplePeriod(true), 0.05) << "a period of 0 would stamp every sample alike";
    EXPECT_EQ(sensor.GetGainIndex(), 3);
    EXPECT_TRUE(sensor.IsUserTurnedOn());
    EXPECT_EQ(sensor.GetDistanceForFullRotation(), 0.0);
}

TEST_F(SensorModelTest, RemovingAllMeasurementsAnnouncesEachThenDropsThem)
{
    NorvaSensor& sensor = Make(5003);
    int removed = 0;
    struct Removed : ZEventHandlerHost
    {
        int* count;
        void On(Zuzer::IZuzer&, Zuzer::MeasurementRemovedEventArgs&) { ++*count; }
    } listener;
    // The handler writes through this pointer, so it must be set before the handler is added.
    listener.count = &removed;
    hardware->MeasurementRemoved.AddHandler(MakeDelegate(&listener, &Removed::On));
    // With true the two measurements are announced as removed but stay in the list, so the second
    // call finds and announces them again, 2 + 2 = 4, before dropping them.
    sensor.RemoveAllMeasurements(true);
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(sensor.GetAllMeasurements().size(), 2u);
    sensor.RemoveAllMeasurements(false);
    EXPECT_EQ(removed, 4);
    EXPECT_TRUE(sensor.GetAllMeasurements().empty());
    EXPECT_FALSE(Feed(sensor, Records(1, 4))) << "a sensor whose records have no bytes decodes nothing";
}

// Inputs are compared as macro pointers, so the test shows which raw measurement feeds the voltage
// and not merely that one does.
TEST_F(SensorModelTest, GainSwitchPointsTheVoltageAtItsOwnRawMeasurement)
{
    // The voltage comes first in the datasheet but last in evaluation order.
    NorvaSensor& sensor = Make(5006);
    ASSERT_TRUE(sensor.IsGroup6());
    NorvaMeasurementMacro* voltage = sensor.FindMeasurementById(3)->GetMacro();
    ASSERT_EQ(voltage->GetInputs().size(), 1u);
    EXPECT_EQ(voltage->GetInputs()[0], sensor.FindMeasurementById(1)->GetMacro());
    // The voltage starts on raw measurement 1. Its input is looked at again only after the gain
    // index is set and the range names are updated, and must then be raw measurement 2, in place
    // of the first and not beside it.
    sensor.SetGainIndex(1);
    ASSERT_TRUE(sensor.UpdateVoltageRangeNames());
    ASSERT_EQ(voltage->GetInputs().size(), 1u);
    EXPECT_EQ(voltage->GetInputs()[0], sensor.FindMeasurementById(2)->GetMacro());
    EXPECT_EQ(sensor.GetRecordSize(), 4);
}
