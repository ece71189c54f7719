// An input's window of values, asked directly: reads through the window
// answer as reads of the source do, on both sides of each reload.
#include "DataBundles/ZInputWindow.h"
#include "BundleFixture.h"

#include <gtest/gtest.h>

namespace {

using ZData::DataError;

class InputWindowTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        sensor = AddMeasurement();
        bundle = std::make_unique<TestBundle>(1);
        // Times i / 10, values 100 + i: more samples than two windows hold.
        bundle->SetInputSource(0, sensor, AddRun(sensor, 1, kSamples), true, false, false, false);
    }
    void TearDown() override
    {
        bundle.reset();
        BundleTest::TearDown();
    }
    ZDataInput& Input() { return *bundle->GetDataInput(0); }

    static constexpr int kSamples = 2 * ZDataInput::WindowSize + 500;
    TestMeasurementKind* sensor = nullptr;
    std::unique_ptr<TestBundle> bundle;
};

TEST_F(InputWindowTest, WindowReadsAnswerAsSourceReadsAcrossReloads)
{
    ZInputWindow direct(Input());
    ZInputWindow windowed(Input());
    windowed.SetWindowMode(true);
    const uint32_t lead = ZDataInput::WindowLead;
    const uint32_t size = ZDataInput::WindowSize;
    // In order, so that each read past the window reloads it; then back.
    const uint32_t indices[] = {
        0, 1,    size - 1, size, size + 1, size + size - lead - 1, size + size - lead, uint32_t(kSamples - 1),
        5, lead, lead - 1};
    for (uint32_t index : indices) {
        for (bool independent : {false, true}) {
            ZDataValue expected;
            ZDataValue read;
            ASSERT_EQ(DataError::NoError, direct.ReadWindow(index, expected, independent)) << index;
            ASSERT_EQ(DataError::NoError, windowed.ReadWindow(index, read, independent)) << index;
            EXPECT_DOUBLE_EQ(expected.ToDouble(), read.ToDouble()) << index << (independent ? " time" : "");
        }
    }
    ZDataValue past;
    EXPECT_NE(DataError::NoError, windowed.ReadWindowValue(uint32_t(kSamples) + 50, past));
}

TEST_F(InputWindowTest, AValueLookUpThroughTheWindowFindsTheSourcesIndex)
{
    ZInputWindow direct(Input());
    ZInputWindow windowed(Input());
    windowed.SetWindowMode(true);
    // Sample times, in an order that moves the window forth and back.
    for (double time : {0.0, 999.9, 1000.0, 1500.3, 2049.9, 10.0}) {
        uint32_t expectedIndex = 0;
        ZDataValue expected;
        uint32_t index = 0;
        ZDataValue value;
        ASSERT_EQ(DataError::NoError, direct.FindWindowValue(ZDataValue(time), expectedIndex, expected))
            << time;
        ASSERT_EQ(DataError::NoError, windowed.FindWindowValue(ZDataValue(time), index, value)) << time;
        EXPECT_EQ(expectedIndex, index) << time;
        EXPECT_DOUBLE_EQ(expected.ToDouble(), value.ToDouble()) << time;
    }
    // Inside the loaded window a time between samples answers the next one.
    uint32_t index = 0;
    ZDataValue value;
    ASSERT_EQ(DataError::NoError, windowed.FindWindowValue(ZDataValue(0.55), index, value));
    EXPECT_EQ(6u, index);
    EXPECT_DOUBLE_EQ(106.0, value.ToDouble());
}

} // namespace
