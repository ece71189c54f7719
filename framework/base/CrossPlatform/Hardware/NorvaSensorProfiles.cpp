/*
 * Looks up the traits of a sensor id in a constant table of id ranges. Each row covers firstId to
 * lastId inclusive and holds trait bits joined with OR. The lookup is a binary search, so a new
 * row must go in at its place in the ascending order and must not overlap a neighbour; a misplaced
 * row can hide itself or others from the search.
 */
#include "Hardware/NorvaSensorProfiles.h"

#include <algorithm>
#include <iterator>

namespace {

using P = NorvaSensorProfiles;

// The combined sets are for ids that share the same traits, so such ids change together.
constexpr std::uint32_t kPhotogate = P::DigitalAdapter | P::PhotogateTimer;
constexpr std::uint32_t kMotionBehindAdapter = P::MotionDetector | P::ReadsAdapterRecords;
constexpr std::uint32_t kRotaryBehindAdapter =
    P::RotaryMotion | P::ReadsAdapterRecords | P::EncoderResolution | P::DistancePresets;

// Ascending, without overlaps: looked up by binary search.
constexpr P::Profile kProfiles[] = {
    {131, 131, P::KeepsOldZeroOnStart},
    {206, 206, P::KeepsOldZeroOnStart},
    {208, 208, P::KeepsOldZeroOnStart},
    {221, 221, P::Group6Alias},
    {235, 235, P::TwoGainInputs},
    {243, 243, P::TwoGainInputs | P::RangeByInput},
    {266, 266, kPhotogate},
    {1128, 1128, P::DigitalAdapter | P::TwoInputAdapter | P::StateFromSample},
    {1129, 1129, P::DigitalAdapter | P::TwoInputAdapter | P::StateInHighBits},
    {1130, 1130, P::MotionDetector},
    {1131, 1131, P::RotaryMotion | P::DistancePresets | P::DistancePerTurn | P::KeepsOldZeroOnStart},
    {2001, 2001, P::FastLoggerInput},
    {2047, 2047, P::RotaryMotion | P::DistanceAsConstant},
    {2048, 2048, P::MotionDetector},
    {2055, 2055, kPhotogate},
    {20000, 20299, P::SecondMeasurementDefault},
    {20300, 20300, P::NoRateLimit},
    {20302, 20302, P::NoRateLimit},
    {21000, 21000, P::ReadyWithoutInterface},
    {21130, 21130, kMotionBehindAdapter},
    {21131, 21131, kRotaryBehindAdapter},
    {23008, 23008, P::FixedOneSecond},
    {23012, 23012, kMotionBehindAdapter},
    {23013, 23013, kRotaryBehindAdapter},
    {30000, 30099, P::SecondMeasurementDefault},
};

} // namespace

// Finds the first row that starts after the id; the row before it is the only one that can hold
// the id. For 20150 the search stops at the row of 20300, and the row before, 20000 to 20299,
// holds it.
std::uint32_t NorvaSensorProfiles::TraitsOf(int sensorId)
{
    const Profile* end = End();
    const Profile* row = std::upper_bound(Begin(), end, sensorId,
                                          [](int id, const Profile& profile) { return id < profile.firstId; });
    // The id lies below the first row, so there is no row to step back to.
    if (row == Begin())
        return 0;
    --row;
    // The id may fall in a gap: 20301 steps back to the row of 20300, whose lastId is smaller, and
    // gets 0.
    return sensorId <= row->lastId ? row->traits : 0;
}

const NorvaSensorProfiles::Profile* NorvaSensorProfiles::Begin()
{
    return std::begin(kProfiles);
}

const NorvaSensorProfiles::Profile* NorvaSensorProfiles::End()
{
    return std::end(kProfiles);
}
