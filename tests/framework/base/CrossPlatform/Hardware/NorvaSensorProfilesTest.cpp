/*
 * Checks the table that maps ranges of sensor ids to trait bits, through static lookups alone, so
 * no sensor or fixture is made. One test walks the rows from Begin to End and holds that they
 * ascend, share no id and are found by their own first and last id. The other looks up chosen ids
 * and compares the bits that must be set and those that must be clear. An id that no row covers
 * answers 0.
 */
#include "Hardware/NorvaSensorProfiles.h"

#include <gtest/gtest.h>

namespace {

using P = NorvaSensorProfiles;

TEST(NorvaSensorProfilesTest, RowsAscendWithoutOverlapSoEveryRowIsFound)
{
    // Starting at -1 lets the first row begin at id 0 but not below it.
    int previousLast = -1;
    for (const P::Profile* row = P::Begin(); row != P::End(); ++row) {
        EXPECT_LE(row->firstId, row->lastId) << row->firstId;
        // Strictly greater, since two rows sharing an id would leave it open which of them
        // answers.
        EXPECT_GT(row->firstId, previousLast) << row->firstId;
        EXPECT_NE(row->traits, 0u) << row->firstId;
        // Both ends of every row answer the row, the ids around it another.
        EXPECT_EQ(P::TraitsOf(row->firstId), row->traits) << row->firstId;
        EXPECT_EQ(P::TraitsOf(row->lastId), row->traits) << row->lastId;
        previousLast = row->lastId;
    }
}

// Bits named in neither mask are not checked. A hasNot of ~0u demands that the id has no trait at
// all.
struct TraitCase
{
    int sensorId;
    std::uint32_t has;
    std::uint32_t hasNot;
};

TEST(NorvaSensorProfilesTest, SensorsAnswerTheirTraits)
{
    // Several ids sit at the edges of ranges: 20299 still has the second-measurement default,
    // 20300 has a different trait and 20301 has none.
    const TraitCase cases[] = {
        {266, P::DigitalAdapter | P::PhotogateTimer, P::TwoInputAdapter},
        {1128, P::DigitalAdapter | P::TwoInputAdapter | P::StateFromSample, P::PhotogateTimer | P::StateInHighBits},
        {1129, P::DigitalAdapter | P::TwoInputAdapter | P::StateInHighBits, P::StateFromSample},
        {21130, P::MotionDetector | P::ReadsAdapterRecords, P::RotaryMotion},
        {1130, P::MotionDetector, P::ReadsAdapterRecords},
        {23013, P::RotaryMotion | P::EncoderResolution | P::DistancePresets | P::ReadsAdapterRecords,
         P::DistancePerTurn | P::DistanceAsConstant},
        {1131, P::RotaryMotion | P::DistancePresets | P::DistancePerTurn | P::KeepsOldZeroOnStart,
         P::EncoderResolution},
        {2047, P::RotaryMotion | P::DistanceAsConstant, P::DistancePresets},
        {243, P::TwoGainInputs | P::RangeByInput, 0},
        {235, P::TwoGainInputs, P::RangeByInput},
        {20000, P::SecondMeasurementDefault, 0},
        {20299, P::SecondMeasurementDefault, 0},
        {20300, P::NoRateLimit, P::SecondMeasurementDefault},
        {20301, 0, ~0u},
        {30099, P::SecondMeasurementDefault, 0},
        {30100, 0, ~0u},
        {0, 0, ~0u},
        {-5, 0, ~0u},
        {99999, 0, ~0u},
    };
    for (const TraitCase& c : cases) {
        const std::uint32_t traits = P::TraitsOf(c.sensorId);
        EXPECT_EQ(traits & c.has, c.has) << c.sensorId;
        EXPECT_EQ(traits & c.hasNot, 0u) << c.sensorId;
    }
}

} // namespace
