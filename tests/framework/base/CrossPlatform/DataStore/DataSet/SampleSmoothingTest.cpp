/*
 * Checks that smoothing a window of sample values gives the number the filter computes from plain
 * doubles, and that attribute bits, empty samples and windows of the wrong size follow their own
 * rules.
 */
#include "DataStore/DataSet/SampleSmoothing.h"

#include "Foundation/Numerics/ZSmoothingFilter.h"

#include <gtest/gtest.h>

namespace {

QVector<ZDataValue> Window(std::initializer_list<double> values, uint32_t attributes = 0)
{
    QVector<ZDataValue> window;
    for (double v : values)
        window.append(ZDataValue(attributes, v));
    return window;
}

TEST(ApplySmoothing, WeighsSampleValuesLikeDoubles)
{
    ZSmoothingFilter filter;
    filter.SetLengthAndMode(7, 1);
    const double data[] = {1.0, 4.0, -2.0, 8.0, 3.0, 0.5, 7.0};
    QVector<ZDataValue> window;
    for (double v : data)
        window.append(ZDataValue(v));
    // Left + 1 + right must equal the 7 samples: 3 and 3 smooths the middle one, 0 and 6 the
    // first, 5 and 1 the sixth.
    for (auto bounds : {std::pair<int, int>{3, 3}, {0, 6}, {5, 1}}) {
        const ZDataValue smoothed = ApplySmoothing(filter, bounds.first, bounds.second, window);
        ASSERT_EQ(smoothed.GetState(), uint32_t(ZDataValue::Real));
        EXPECT_NEAR(smoothed.ToDouble(), filter.Apply(bounds.first, bounds.second, data, 7), 1e-12)
            << bounds.first;
    }
}

TEST(ApplySmoothing, KeepsOnlyTheSmoothedSamplesAttributeBits)
{
    ZSmoothingFilter filter; // length 5: every sample comes back unchanged
    QVector<ZDataValue> window = Window({1, 2, 3, 4, 5}, ZDataValue::SelectedBit);
    window[2] = ZDataValue(ZDataValue::SelectedBit | ZDataValue::ExcludedBit, 3.0);
    // This replaces the selected bit too, so the last sample has provisional alone.
    window[4] = ZDataValue(ZDataValue::ProvisionalBit, 5.0);

    const ZDataValue middle = ApplySmoothing(filter, 2, 2, window);
    EXPECT_NEAR(middle.ToDouble(), 3.0, 1e-12);
    // Selected is on the sample and (ORed) in the sum; provisional only on a neighbour.
    EXPECT_EQ(middle.GetAttributes(), ZDataValue::SelectedBit | ZDataValue::ExcludedBit);

    const ZDataValue first = ApplySmoothing(filter, 0, 4, window);
    EXPECT_NEAR(first.ToDouble(), 1.0, 1e-12);
    EXPECT_EQ(first.GetAttributes(), ZDataValue::SelectedBit);
}

TEST(ApplySmoothing, EmptySamplesAndMismatchedWindows)
{
    ZSmoothingFilter filter;
    QVector<ZDataValue> window = Window({1, 2, 3, 4, 5});
    // One empty sample, even at the window's edge, makes the whole result empty.
    window[4].Clear();
    EXPECT_TRUE(ApplySmoothing(filter, 2, 2, window).IsEmpty());

    const QVector<ZDataValue> six = Window({1, 2, 3, 4, 5, 6}, ZDataValue::SelectedBit);
    // 3 + 1 + 3 asks for 7 samples but six are given, so the result is a real 0 without the
    // window's selected bit. In the last call -1 + 1 + 6 does match six, yet the negative left
    // count still gives 0.
    const ZDataValue zero = ApplySmoothing(filter, 3, 3, six);
    EXPECT_EQ(zero.GetFlags(), uint32_t(ZDataValue::Real));
    EXPECT_EQ(zero.ToDouble(), 0.0);
    EXPECT_EQ(ApplySmoothing(filter, -1, 6, six).ToDouble(), 0.0);
}

} // namespace
