// The error of an input's value by accuracy type, asked of the input's
// errors directly: the source's accuracy, a percentage of the value, a fixed
// error, or an error column; never negative, NaN when it cannot be read.
#include "DataBundles/ZInputErrors.h"
#include "BundleFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using InputErrorsTest = BoundInputTest;

TEST_F(InputErrorsTest, EachAccuracyTypeGivesItsOwnErrorNeverNegative)
{
    ZInputErrors errors(Input());
    errors.SetAccuracyType(2);
    errors.SetAccuracy(0, -0.5);
    errors.SetAccuracy(1, 0.25);
    EXPECT_DOUBLE_EQ(0.5, errors.GetErrorAt(3, 0));
    EXPECT_DOUBLE_EQ(0.25, errors.GetErrorAt(3, 1));

    errors.SetAccuracyType(1);
    errors.SetAccuracy(0, 10.0);
    EXPECT_DOUBLE_EQ(0.1 * 103.0, errors.GetErrorAt(3, 0));
    EXPECT_TRUE(std::isnan(errors.GetErrorAt(99, 0))) << "no value to take a percentage of";

    // Each type keeps its own settings.
    errors.SetAccuracyType(2);
    EXPECT_DOUBLE_EQ(-0.5, errors.GetAccuracy(0));
    EXPECT_DOUBLE_EQ(0.5, errors.GetErrorAt(7, 0));

    // The source's accuracy while bound.
    errors.SetAccuracyType(0);
    EXPECT_DOUBLE_EQ(sensor->GetDefaultAccuracy(), errors.GetAccuracy(0));
    EXPECT_DOUBLE_EQ(std::fabs(sensor->GetDefaultAccuracy()), errors.GetErrorAt(3, 0));

    // Unknown types change nothing.
    errors.SetAccuracyType(4);
    errors.SetAccuracyType(-1);
    EXPECT_DOUBLE_EQ(sensor->GetDefaultAccuracy(), errors.GetAccuracy(0));
}

TEST_F(InputErrorsTest, ErrorColumnsWithoutAColumnGiveNoError)
{
    ZInputErrors errors(Input());
    errors.SetAccuracyType(3);
    errors.SetAccuracy(0, 2.0);
    EXPECT_DOUBLE_EQ(0.0, errors.GetAccuracy(0));
    EXPECT_EQ(nullptr, errors.GetErrorInput(0));
    EXPECT_TRUE(std::isnan(errors.GetErrorAt(3, 0)));
    EXPECT_TRUE(std::isnan(errors.GetErrorAt(3, 1)));
}

} // namespace
