// N of a spectrum: a power of two within bounds that follows the frequency
// axis, and whether a change asks for the spectrum to be computed again.
#include "DataBundles/ZFFTSampleSize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(SpectrumSampleSizeTest, SetDoubleAndHalveKeepNAPowerOfTwoWithinTheMaximum)
{
    ZFFTSampleSize size;
    EXPECT_EQ(512u, size.Get());
    EXPECT_EQ(8192u, size.GetMaximum());
    struct Case
    {
        unsigned requested;
        unsigned n;
    } cases[] = {{0, 16}, {17, 16}, {1000, 512}, {8192, 8192}, {100000, 8192}};
    for (const Case& c : cases) {
        size.Set(c.requested);
        EXPECT_EQ(c.n, size.Get()) << c.requested;
    }
    EXPECT_FALSE(size.Double());
    EXPECT_EQ(8192u, size.Get());
    size.Set(16);
    EXPECT_FALSE(size.Halve());
    EXPECT_EQ(16u, size.Get());
    EXPECT_TRUE(size.Double());
    EXPECT_EQ(32u, size.Get());

    // A lower maximum bounds later requests too.
    EXPECT_TRUE(size.SetMaximum(300, 100.0));
    EXPECT_EQ(256u, size.GetMaximum());
    size.Set(4096);
    EXPECT_EQ(256u, size.Get());
    EXPECT_FALSE(size.Double());
}

TEST(SpectrumSampleSizeTest, FitToAxisMovesNTowardsTheSpanAndSaysWhenToRecompute)
{
    struct Case
    {
        unsigned from;
        double maximum;
        double fs;
        bool force;
        unsigned n;
        bool recompute;
    } cases[] = {
        // 220 bins over 10 Hz at 100 Hz want 2200: 4096 is further off than 2048
        {512, 10, 100, false, 2048, true},
        // the span is cut to fs / 2: 440 wanted, 256 is too far below
        {2048, 80, 100, false, 512, true},
        // 220 bins over 220 Hz at 512 Hz want exactly the current N
        {512, 220, 512, false, 512, false},
        {512, 220, 512, true, 512, true},
        // no sampling frequency: nothing moves, nothing to compute
        {512, 10, 0, true, 512, false},
        {512, 10, -5, false, 512, false},
        {512, 10, std::numeric_limits<double>::quiet_NaN(), true, 512, false},
        // a span too small for the largest N stops at the maximum
        {512, 0.001, 100, false, 8192, true},
    };
    for (const Case& c : cases) {
        ZFFTSampleSize size;
        size.Set(c.from);
        EXPECT_EQ(c.recompute, size.FitToAxis(0.0, c.maximum, c.fs, c.force)) << c.maximum << " " << c.fs;
        EXPECT_EQ(c.n, size.Get()) << c.maximum << " " << c.fs;
    }
}

TEST(SpectrumSampleSizeTest, ARaisedMaximumLetsNGrowTowardsTheStoredAxis)
{
    ZFFTSampleSize size;
    ASSERT_TRUE(size.SetMaximum(256, 100.0));
    EXPECT_EQ(256u, size.Get());
    EXPECT_FALSE(size.SetMaximum(511, 100.0)); // still 256 once bounded

    size.SetAxis(0.0, 10.0); // 2200 wanted at 100 Hz
    ASSERT_TRUE(size.SetMaximum(2048, 100.0));
    EXPECT_EQ(2048u, size.Get());
    ASSERT_TRUE(size.SetMaximum(8192, 100.0));
    EXPECT_EQ(4096u, size.Get());

    // Without a span nothing is wanted: N stays where it is.
    ZFFTSampleSize flat;
    flat.SetAxis(5.0, 5.0);
    flat.SetMaximum(1024, 100.0);
    ASSERT_TRUE(flat.SetMaximum(8192, 100.0));
    EXPECT_EQ(512u, flat.Get());
}

TEST(SpectrumSampleSizeTest, ALoadedMaximumIsBroughtWithinBounds)
{
    struct Case
    {
        unsigned saved;
        unsigned maximum;
    } cases[] = {{0, 8192}, {100, 64}, {3, 16}, {100000, 8192}, {1024, 1024}};
    for (const Case& c : cases) {
        ZFFTSampleSize size;
        size.Set(8192);
        size.LoadMaximum(c.saved);
        EXPECT_EQ(c.maximum, size.GetMaximum()) << c.saved;
        EXPECT_EQ(8192u, size.Get()) << "loading the maximum leaves N to the caller";
    }
}

} // namespace
