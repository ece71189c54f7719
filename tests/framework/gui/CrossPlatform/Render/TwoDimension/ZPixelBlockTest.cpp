// The block mapping works two points at a time; every pixel and every bit
// must be what the one-point expressions give, for any mix of values.
#include "Render/TwoDimension/ZPixelBlock.h"
#include "DataStore/Values/ZDataValue.h"
#include "NonFiniteValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

namespace {

// Compares the bytes because == calls 0.0 and -0.0 equal and a NaN different from itself.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A value of every kind the drawing meets, picked by the generator.
ZDataValue AnyValue(std::mt19937& random)
{
    // Holds ten entries, matching the index range 0 to 9 used below. 5e-324 is the smallest
    // positive double, and the values of 1e300 are finite, so they can still count as plain.
    static const double specials[] = {0.0, -0.0, kInf, -kInf, kNaN, 1e300, -1e300, 5e-324, -3.5, 12.25};
    // Kinds 6 to 29 have no case of their own and give a plain value, 24 of 30. Both coordinates
    // are then ordinary for about 0.8 * 0.8 = 64 percent of the points, which keeps the later
    // check for more than half plain points true.
    const int kind = std::uniform_int_distribution<int>(0, 29)(random);
    const double plain = std::uniform_real_distribution<double>(-20.0, 120.0)(random);
    switch (kind) {
    case 0:
        return ZDataValue(specials[std::uniform_int_distribution<int>(0, 9)(random)]);
    case 1: {
        // The number itself is finite here and in the next case, so the flags alone decide.
        ZDataValue v(plain);
        v.SetFlags(ZDataValue::Imaginary);
        return v;
    }
    case 2: {
        ZDataValue v(plain);
        v.SetFlags(ZDataValue::Empty);
        return v;
    }
    case 3:
        return ZDataValue(ZDataValue::SelectedBit, plain);
    case 4:
        return ZDataValue(ZDataValue::ExcludedBit, plain);
    case 5: {
        // Contains Real plus one more bit. Flags are compared for equality, so testing only for
        // the Real bit would wrongly let this value pass as plain.
        ZDataValue v(plain);
        v.SetFlags(ZDataValue::Real | 0x10000000u);
        return v;
    }
    default:
        return ZDataValue(plain);
    }
}

// One data set for the mapping test; the last two members have defaults, so most rows leave them
// out.
struct BlockCase
{
    const char* name;
    int count;
    // Points of any kind (otherwise plain reals only, within 4 pixels of
    // each other now and then).
    bool mixed;
    // Largest |dx| + |dy| in pixels at which two points still count as near. A negative value
    // makes near impossible.
    double spacing;
    // Every so many plain points one value is infinite or NaN with the flags
    // of a plain real number (0: none).
    int nonFiniteEvery = 0;
    // Some plain points lie farther than the spacing from the point before.
    bool someFar = true;
};

// Each case with four points at a time where the processor can, and two.
class PixelBlockMapping : public ::testing::TestWithParam<std::tuple<BlockCase, bool>>
{
protected:
    // The switch is static and so applies to the whole process, not to one block. It must be set
    // before the test maps anything.
    void SetUp() override { ZPixelBlock::AllowWideVectors(std::get<1>(GetParam())); }
    // Put back for tests that run later in the same process, which would otherwise stay on the
    // narrow path.
    void TearDown() override { ZPixelBlock::AllowWideVectors(true); }
};

} // namespace

// Maps a data set in one go and then works out each answer again with plain scalar code: the
// pixels, the distance bits, the extents, and the three searches that build on them.
TEST_P(PixelBlockMapping, GivesThePixelsAndBitsOfOnePointAtATime)
{
    const BlockCase& c = std::get<0>(GetParam());
    // The fixed seed gives the wide and the narrow run of a case the same points.
    std::mt19937 random(23);
    std::vector<ZDataValue> xs;
    std::vector<ZDataValue> ys;
    double y = 50.0;
    for (int i = 0; i < c.count; ++i) {
        if (c.mixed) {
            xs.push_back(AnyValue(random));
            ys.push_back(AnyValue(random));
        } else {
            // One step moves x by 0.37 * 2.75, about 1.02 pixels, and y by at most 3 * 3.1 = 9.3.
            // The sum runs from about 1 to 10.3, so a spacing of 3 gives both near and far points,
            // while a spacing of 12 gives no far ones.
            y += std::uniform_real_distribution<double>(-3.0, 3.0)(random);
            xs.push_back(ZDataValue(i * 0.37));
            ys.push_back(ZDataValue(y));
            // With 61 the first hits are i = 60, 121 and 182: infinity in x, minus infinity in y,
            // NaN in x. As 61 is odd the coordinate alternates, so in time both get each of the
            // three values.
            if (c.nonFiniteEvery > 0 && i % c.nonFiniteEvery == c.nonFiniteEvery - 1) {
                const double special[] = {kInf, -kInf, kNaN};
                const double value = special[(i / c.nonFiniteEvery) % 3];
                (i % 2 == 0 ? xs : ys).back() = ZDataValue(value);
            }
        }
    }
    ZPixelBlock::Axis horizontal;
    horizontal.origin = 10.0;
    horizontal.minimum = -5.0;
    horizontal.scale = 2.75;
    horizontal.lowest = -1e6;
    horizontal.highest = 1e6;
    ZPixelBlock::Axis vertical;
    vertical.origin = 300.0;
    vertical.minimum = 0.0;
    vertical.scale = -3.1;
    // A negative zero as a limit matters because the pixels are compared bit by bit.
    vertical.lowest = -0.0;
    vertical.highest = 400.0;
    ZPixelBlock block;
    // A bigger block first: nothing of it may stay behind.
    {
        // Has 2 * count + 1 points, so the second Map has fewer words to fill and stale bits or
        // pixels from this one would show.
        std::vector<ZDataValue> more(xs);
        more.insert(more.end(), xs.begin(), xs.end());
        more.push_back(ZDataValue(1.0));
        block.Map(more.data(), more.data(), int(more.size()), horizontal, vertical, c.spacing);
    }
    block.Map(xs.data(), ys.data(), c.count, horizontal, vertical, c.spacing);
    // The loops below index by this count, so a wrong one has to end the test.
    ASSERT_EQ(block.Count(), c.count);
    int plainCount = 0;
    int farCount = 0;
    for (int k = 0; k < c.count; ++k) {
        const double u = xs[k].GetRawValue();
        const double v = ys[k].GetRawValue();
        // A point is plain when both coordinates carry exactly the Real flag and both are finite.
        const bool plain = xs[k].GetFlags() == ZDataValue::Real && ys[k].GetFlags() == ZDataValue::Real &&
                           std::isfinite(u) && std::isfinite(v);
        ASSERT_EQ(block.IsPlain(k), plain) << "point " << k;
        plainCount += plain ? 1 : 0;
        if (!plain) {
            ASSERT_FALSE(block.IsFar(k)) << "point " << k;
            // Bits are packed 64 to a word: point 131 is in word 131 >> 6 = 2 at bit 131 & 63 = 3.
            // A point that is not plain has both far bits clear, so a clear far bit alone does not
            // mean near.
            ASSERT_EQ((block.FarSecondWord(k >> 6) >> (k & 63)) & 1u, 0u) << "point " << k;
            continue;
        }
        ASSERT_TRUE(SameBits(block.Xs()[k], horizontal.Map(u))) << "point " << k;
        ASSERT_TRUE(SameBits(block.Ys()[k], vertical.Map(v))) << "point " << k;
        bool far = false;
        // The first point, and one that follows a point that is not plain, has nothing to be
        // measured against and is not far.
        if (k > 0 && block.IsPlain(k - 1)) {
            const double dx = block.Xs()[k] - horizontal.Map(xs[k - 1].GetRawValue());
            const double dy = block.Ys()[k] - vertical.Map(ys[k - 1].GetRawValue());
            // Written as "not near", so that a distance of NaN would count as far.
            far = !(std::abs(dx) + std::abs(dy) <= c.spacing);
        }
        ASSERT_EQ(block.IsFar(k), far) << "point " << k;
        farCount += far ? 1 : 0;
        // And against the point two before.
        bool farSecond = false;
        // The point in between plays no part: this bit can be set even when point k - 1 is not
        // plain.
        if (k > 1 && block.IsPlain(k - 2)) {
            const double dx = block.Xs()[k] - horizontal.Map(xs[k - 2].GetRawValue());
            const double dy = block.Ys()[k] - vertical.Map(ys[k - 2].GetRawValue());
            farSecond = !(std::abs(dx) + std::abs(dy) <= c.spacing);
        }
        ASSERT_EQ((block.FarSecondWord(k >> 6) >> (k & 63)) & 1u, farSecond ? 1u : 0u) << "point " << k;
        // And near the point three before, where that one is plain too.
        if (k > 2 && block.IsPlain(k - 3)) {
            // This bit has the opposite sense, set when near. Where the third point before is not
            // plain nothing is checked, so code that uses the bit must look at the plain bits as
            // well.
            const double dx = block.Xs()[k] - horizontal.Map(xs[k - 3].GetRawValue());
            const double dy = block.Ys()[k] - vertical.Map(ys[k - 3].GetRawValue());
            const bool nearThird = std::abs(dx) + std::abs(dy) <= c.spacing;
            ASSERT_EQ((block.NearThirdWord(k >> 6) >> (k & 63)) & 1u, nearThird ? 1u : 0u) << "point " << k;
        } else if (k <= 2) {
            ASSERT_EQ((block.NearThirdWord(0) >> k) & 1u, 0u) << "point " << k;
        }
    }
    // The bits past the last point are clear.
    const int words = (c.count + 63) / 64;
    // With a whole number of words there is no spare bit, and the mask below would cover the
    // entire last word.
    if (c.count % 64 != 0) {
        // For 131 points, 131 % 64 is 3, so the mask is everything except the lowest three bits.
        const uint64_t past = ~((uint64_t(1) << (c.count % 64)) - 1);
        EXPECT_EQ(block.PlainWord(words - 1) & past, 0u);
        EXPECT_EQ(block.FarWord(words - 1) & past, 0u);
        EXPECT_EQ(block.FarSecondWord(words - 1) & past, 0u);
        EXPECT_EQ(block.NearThirdWord(words - 1) & past, 0u);
    }
    // Guards the test data: with few plain points the loop above would have skipped nearly
    // everything.
    EXPECT_GT(plainCount, c.count / 2);
    if (!c.mixed && c.spacing < 0.0) {
        // No distance is at or below a negative number, so only the first point, which has no
        // predecessor, is not far.
        EXPECT_EQ(farCount, c.count - 1);
    } else if (!c.mixed && c.count > 1 && c.someFar) {
        EXPECT_GT(farCount, 0);
        EXPECT_LT(farCount, c.count - 1) << "some points must be near their previous one";
    }
    // Each word's extent holds its plain points, and is theirs exactly when
    // all of them are plain.
    for (int word = 0; word < words; ++word) {
        // Starts as an empty extent, so that the first plain point replaces both ends.
        double lowX = kInf;
        double highX = -kInf;
        double lowY = kInf;
        double highY = -kInf;
        bool allPlain = true;
        for (int k = word * 64; k < std::min(c.count, word * 64 + 64); ++k) {
            if (!block.IsPlain(k)) {
                allPlain = false;
                continue;
            }
            lowX = std::min(lowX, block.Xs()[k]);
            highX = std::max(highX, block.Xs()[k]);
            lowY = std::min(lowY, block.Ys()[k]);
            highY = std::max(highY, block.Ys()[k]);
        }
        // A comparison with NaN fails, so the extent must remain a number even if the word holds a
        // NaN. For a word without plain points the reference is still kInf and other values pass.
        EXPECT_LE(block.LowestX(word), lowX) << "word " << word;
        EXPECT_GE(block.HighestX(word), highX) << "word " << word;
        EXPECT_LE(block.LowestY(word), lowY) << "word " << word;
        EXPECT_GE(block.HighestY(word), highY) << "word " << word;
        if (allPlain) {
            EXPECT_EQ(block.LowestX(word), lowX) << "word " << word;
            EXPECT_EQ(block.HighestX(word), highX) << "word " << word;
            EXPECT_EQ(block.LowestY(word), lowY) << "word " << word;
            EXPECT_EQ(block.HighestY(word), highY) << "word " << word;
        }
    }
    // Column bits from any bit on, against the one-point test: a narrow
    // column, one that holds whole words, all and nothing.
    const double scale = 0.5;
    const double offset = 3.25;
    const double ranges[][2] = {{20.0, 21.0}, {15.0, 100.0}, {-1e9, 1e9}, {1e9, 2e9}};
    // With this scale and offset, device 20 to 21 is pixel 33.5 to 35.5, so the narrow column
    // holds only about two neighbouring points of the plain data.
    for (const auto& range : ranges) {
        const double from = range[0];
        const double to = range[1];
        for (int word = 0; word < words; ++word) {
            for (int bit : {0, 1, 37, 63}) {
                const uint64_t bits = block.ColumnBits(word, bit, scale, offset, from, to);
                for (int b = 0; b < 64; ++b) {
                    const int k = word * 64 + b;
                    if (b >= bit && k < c.count && !block.IsPlain(k))
                        continue; // means nothing
                    // Bits before the starting bit come back set and bits past the last point
                    // clear. A search for the first clear bit therefore neither stops too early
                    // nor runs beyond the data.
                    bool expected = b < bit;
                    if (b >= bit && k < c.count) {
                        const double device = scale * block.Xs()[k] + offset;
                        // The lower edge belongs to the column and the upper one does not, so a
                        // point on the border of two adjoining columns is in exactly one.
                        expected = device >= from && device < to;
                    }
                    ASSERT_EQ((bits >> b) & 1u, expected ? 1u : 0u)
                        << "range " << from << " word " << word << " bit " << b;
                }
            }
        }
    }
    // The end of a run of points near a point, from every point on, against
    // the one-point test: near the point before, and near a point far off.
    for (int k = 0; k <= c.count; ++k) {
        // Starting at the count itself is allowed and must return the count; the reference is then
        // the last point. For k = 0 the point serves as its own reference.
        const int at = std::max(0, k - 1);
        const double refs[][2] = {{block.Xs()[at], block.Ys()[at]}, {1e7, -1e7}};
        for (const auto& ref : refs) {
            // Distances are measured from the fixed reference, not from point to point, so a slow
            // drift ends the run too. If point k itself fails, the result is k. The remote
            // reference mostly gives such empty runs, but with a spacing of 1e9 its distance of
            // about 2e7 is near.
            int expected = k;
            while (expected < c.count && block.IsPlain(expected) &&
                   std::abs(block.Xs()[expected] - ref[0]) + std::abs(block.Ys()[expected] - ref[1]) <=
                       c.spacing)
                ++expected;
            ASSERT_EQ(block.NearRunEnd(k, ref[0], ref[1]), expected) << "from " << k << " near " << ref[0];
        }
    }
    // The points outside a run's lowest and highest y from any bit on,
    // against the one-point test (a NaN lies neither below nor above).
    const double bounds[][2] = {{100.0, 200.0}, {-kInf, kInf}, {kInf, -kInf}, {150.0, 150.0}, {-0.0, 0.0}};
    // The bounds from kInf to -kInf are those of a run with no points yet, which every number lies
    // outside of; the reverse pair excludes nothing. With equal bounds a point exactly on them is
    // inside.
    for (const auto& bound : bounds) {
        for (int word = 0; word < words; ++word) {
            for (int bit : {0, 1, 2, 37, 63}) {
                // Unlike ColumnBits, the bits before the starting bit are clear here, and points
                // that are not plain are judged by their stored y as well.
                const uint64_t bits = block.OutsideBits(word, bit, bound[0], bound[1]);
                for (int b = 0; b < 64; ++b) {
                    const int k = word * 64 + b;
                    bool expected = false;
                    if (b >= bit && k < c.count)
                        expected = block.Ys()[k] < bound[0] || block.Ys()[k] > bound[1];
                    ASSERT_EQ((bits >> b) & 1u, expected ? 1u : 0u)
                        << "bounds " << bound[0] << " word " << word << " bit " << b;
                }
            }
        }
    }
}

// The counts aim at word borders: 128 fills two words, 4097 leaves one point in the last word, and
// 131 and 203 end on an odd point that has no partner when points are taken in pairs.
INSTANTIATE_TEST_SUITE_P(
    ZPixelBlockTest, PixelBlockMapping,
    ::testing::Combine(::testing::Values(BlockCase{"Mixed", 1000, true, 3.0},
                                         BlockCase{"MixedOddCount", 131, true, 3.0},
                                         BlockCase{"OnePoint", 1, false, 3.0},
                                         BlockCase{"Plain", 4097, false, 3.0},
                                         BlockCase{"PlainWholeWords", 128, false, 3.0},
                                         BlockCase{"PlainOddCount", 203, false, 3.0},
                                         BlockCase{"NonFiniteAmongPlain", 1000, false, 3.0, 61},
                                         BlockCase{"NegativeSpacing", 99, false, -1.0},
                                         // Long runs of near points, cut by the points
                                         // that are not plain.
                                         BlockCase{"NearRunsAmongNonFinite", 1000, false, 1e9, 61, false},
                                         BlockCase{"LongNearRuns", 1000, false, 12.0, 0, false},
                                         BlockCase{"MixedNearRuns", 500, true, 1e9}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<BlockCase, bool>>& info) {
        // The suffix keeps the names apart, since each row is run twice.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Wide" : "Narrow");
    });

// SetPixels skips the axes, but the plain bits, far bits and extents must come out as they do
// after Map.
TEST(ZPixelBlockTest, TakesPixelsAsTheyAre)
{
    const double xs[] = {1.0, 1.5, 9.0, 9.5, -0.0};
    const double ys[] = {2.0, 3.0, 3.0, 3.2, 0.0};
    ZPixelBlock block;
    block.SetPixels(xs, ys, 5, 1.0);
    ASSERT_EQ(block.Count(), 5);
    EXPECT_EQ(block.PlainWord(0), 0x1Fu);
    // Point 1 is 1.5 from point 0, point 3 0.7 from point 2.
    EXPECT_EQ(block.FarWord(0), uint64_t(0x02 | 0x04 | 0x10));
    // Checked by bits, because the comparison of the lowest x below would accept 0.0 too.
    EXPECT_TRUE(SameBits(block.Xs()[4], -0.0));
    EXPECT_EQ(block.LowestX(0), -0.0);
    EXPECT_EQ(block.HighestX(0), 9.5);
    EXPECT_EQ(block.LowestY(0), 0.0);
    EXPECT_EQ(block.HighestY(0), 3.2);
}

// Compares the bit helpers with a loop over the 64 positions, on edge patterns and on random
// words.
TEST(ZPixelBlockTest, CountsAndFindsBits)
{
    std::mt19937_64 random(5);
    std::vector<uint64_t> words = {1u,
                                   ~uint64_t(0),
                                   uint64_t(1) << 63,
                                   0x5555555555555555ull,
                                   0xAAAAAAAAAAAAAAAAull,
                                   0xFF00FF00FF00FF00ull,
                                   0x8000000000000001ull};
    // Combining two random words with "and" leaves about a quarter of the bits set, so the lowest
    // and highest bits are not nearly always at the ends.
    for (int i = 0; i < 200; ++i)
        words.push_back(random() & random());
    for (uint64_t word : words) {
        int count = 0;
        int lowest = -1;
        int highest = -1;
        for (int b = 0; b < 64; ++b) {
            if ((word >> b) & 1u) {
                ++count;
                // Keeps the first hit, while the highest is overwritten by each later one.
                lowest = lowest < 0 ? b : lowest;
                highest = b;
            }
        }
        EXPECT_EQ(ZPixelBlock::BitCount(word), count) << std::hex << word;
        EXPECT_EQ(ZPixelBlock::LowestBit(word), lowest) << std::hex << word;
        EXPECT_EQ(ZPixelBlock::HighestBit(word), highest) << std::hex << word;
    }
    // Zero is tested for the count only, as it has no lowest or highest bit.
    EXPECT_EQ(ZPixelBlock::BitCount(0), 0);
}
