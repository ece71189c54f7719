// Which of a sensor's measurements the rest of the system sees: a timing
// configuration's choice, measurements hidden, shown and removed, and the
// custom timers added after the others.
#include "SensorModelFixture.h"

#include "Hardware/NorvaSensorMeasurementSet.h"

#include <string>

namespace {

// A configuration type and kind mask to set, and which of the timer's two measurements must be
// visible afterwards.
struct TimingChoiceCase
{
    const char* name;
    int type;
    int mask;
    bool gateShown;
    bool speedShown;
};

class MeasurementSetTimingTest : public SensorModelTest,
                                 public ::testing::WithParamInterface<TimingChoiceCase>
{
};

TEST_P(MeasurementSetTimingTest, TheTypeAndTheKindsOfTheMaskChooseTheMeasurementsShown)
{
    const TimingChoiceCase& c = GetParam();
    // The gate time answers type 0, the speed type 1; the speed starts hidden.
    NorvaSensor& timer = Make(5008);
    // The set works on the sensor it is given and the results are read back from that sensor, not
    // from the set.
    NorvaSensorMeasurementSet set(timer);

    set.SetTimingConfiguration(c.type, c.mask);
    EXPECT_EQ(timer.GetTimingConfigurationType(), c.type);
    EXPECT_EQ(timer.GetTimingConfigurationMask(), c.mask);
    EXPECT_EQ(!timer.FindMeasurementById(0)->IsInternal(), c.gateShown);
    EXPECT_EQ(!timer.FindMeasurementById(1)->IsInternal(), c.speedShown);
}

// The type picks the candidate and the mask must also hold its kind: type 1 shows the speed with
// mask 2, but with mask 1 nothing is shown. Type 40 leaves the starting state, gate shown and
// speed hidden, though the type and mask are still stored as 40 and 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeasurementSetTimingTest,
    ::testing::Values(TimingChoiceCase{"GateTime", 0, 1, true, false},
                      TimingChoiceCase{"SpeedWithTheSpeedKind", 1, 2, false, true},
                      TimingChoiceCase{"SpeedWithoutTheSpeedKind", 1, 1, false, false},
                      TimingChoiceCase{"ATypeOutOfRangeChangesNothing", 40, 3, true, false}),
    [](const ::testing::TestParamInfo<TimingChoiceCase>& info) { return std::string(info.param.name); });

TEST_F(SensorModelTest, AMeasurementIsHiddenShownAgainOrRemovedWithItsBytes)
{
    NorvaSensor& triple = Make(5009);
    NorvaSensor& other = Make(5001);
    NorvaSensorMeasurementSet set(triple);
    ASSERT_EQ(triple.GetRecordSize(), 12);
    NorvaMeasurement* y = triple.FindMeasurementById(2);
    ASSERT_NE(y, nullptr);

    // A measurement of another sensor is refused by both calls, so a set cannot alter a sensor it
    // was not made for.
    EXPECT_FALSE(set.Remove(other.FindMeasurementById(1), true)) << "not this sensor's";
    EXPECT_FALSE(set.Show(other.FindMeasurementById(1)));
    // With true the measurement is only hidden: three visible become two, yet the pointer stays
    // good and Show can bring it back.
    EXPECT_TRUE(set.Remove(y, true));
    EXPECT_TRUE(y->IsInternal());
    EXPECT_EQ(triple.GetVisibleMeasurements().size(), 2u);
    EXPECT_EQ(triple.GetRecordSize(), 12) << "a hidden measurement still reads its bytes";
    EXPECT_TRUE(set.Show(y));
    EXPECT_FALSE(y->IsInternal());

    // With false it leaves the sensor for good and its 4 bytes leave the record, 12 - 4 = 8. The
    // pointer y must not be used from here on.
    EXPECT_TRUE(set.Remove(y, false));
    EXPECT_EQ(triple.FindMeasurementById(2), nullptr);
    EXPECT_EQ(triple.GetAllMeasurements().size(), 2u);
    EXPECT_EQ(triple.GetRecordSize(), 8);
}

TEST_F(SensorModelTest, CustomTimersFollowTheOtherMeasurementsAndAreNumbered)
{
    NorvaSensor& triple = Make(5009);
    NorvaSensorMeasurementSet set(triple);
    NorvaMeasurement* first = set.AddCustomTimer(QString(), false);
    NorvaMeasurement* named = set.AddCustomTimer(QStringLiteral("Lap"), false);
    NorvaMeasurement* third = set.AddCustomTimer(QString(), false);
    ASSERT_TRUE(first && named && third);
    // The triple's own measurements go up to ID 3, so the timers carry on with 4, 5 and 6.
    EXPECT_EQ(first->GetID(), 4);
    EXPECT_EQ(named->GetID(), 5);
    EXPECT_EQ(third->GetID(), 6);
    EXPECT_EQ(first->GetName(), QStringLiteral("Custom Timer #1"));
    EXPECT_EQ(named->GetName(), QStringLiteral("Lap"));
    // The number in a default name counts the named timer too, so the one after "Lap" is #3 and
    // not #2.
    EXPECT_EQ(third->GetName(), QStringLiteral("Custom Timer #3"));
    EXPECT_EQ(triple.GetAllMeasurements().size(), 6u);
    EXPECT_EQ(triple.GetAllMeasurements().back().get(), third);
}

} // namespace
