// A sensor column's recorded run as the bundles see it: raw data, and made
// for the span of its measurement's value range, which an X column lends to
// its bundle while nothing on the way changes the values.
#include "BundleFixture.h"

#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataBundles/ZDataBundle1D.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataSources/Sensor/ZSensorMeasurement.h"
#include "framework/base/CrossPlatform/DataSources/SensorTimeFixture.h"

#include <gtest/gtest.h>

namespace {

class SensorRunsInBundlesTest : public SensorTimeTest
{
protected:
    // A sensor column whose measurement gives values from minimum to
    // maximum, with one recorded run of 20 samples.
    ZSensorMeasurement* RecordedColumn(double minimum, double maximum, QUuid& run)
    {
        FakeStreamMeasurement& hardware = Hardware(0.1);
        hardware.m_minimum = minimum;
        hardware.m_maximum = maximum;
        auto column = std::make_unique<ZSensorMeasurement>(hardware.GetEUID());
        EXPECT_TRUE(column->AttachHardwareMeasurement(&hardware));
        ZSensorMeasurement* sensor = Add(std::move(column));
        run = QUuid::createUuid();
        EXPECT_EQ(sensor->BeginRecording(run, 1, 1, 1, 0.0, false, 0.0, true), 1);
        hardware.SendGrid(0, 20);
        sensor->EndRecording();
        return sensor;
    }
};

} // namespace

TEST_F(SensorRunsInBundlesTest, ARecordedRunIsRawAndLendsItsSpanToTheXColumn)
{
    QUuid xRun;
    ZSensorMeasurement* x = RecordedColumn(-2.0, 6.0, xRun);
    QUuid yRun;
    ZSensorMeasurement* y = RecordedColumn(0.0, 0.0, yRun);

    ZDataBundle1D single(nullptr);
    single.SetInputSource(0, x, xRun, true, false, false, false);
    EXPECT_TRUE(single.IsInputRaw(0));

    ZDataBundle2D pair(nullptr);
    pair.SetInputSource(0, x, xRun, true, false, false, false);
    pair.SetInputSource(1, y, yRun, true, false, false, false);
    EXPECT_TRUE(pair.IsXSourceRangeUsable());
    EXPECT_DOUBLE_EQ(8.0, pair.GetXSourceRange());

    // Smoothing on the way: the values are no longer the sensor's, nor
    // their range the run's.
    ASSERT_TRUE(single.ApplyAdapterDescriptor(0, ZDataAdapterDescriptor::MakeSmoothingAdapterDescriptor(5)));
    ASSERT_TRUE(pair.ApplyAdapterDescriptor(0, ZDataAdapterDescriptor::MakeSmoothingAdapterDescriptor(5)));
    EXPECT_FALSE(single.IsInputRaw(0));
    EXPECT_FALSE(pair.IsXSourceRangeUsable());
    EXPECT_DOUBLE_EQ(0.0, pair.GetXSourceRange());

    // A measurement that gives no span leaves the X column without a range.
    ZDataBundle2D swapped(nullptr);
    swapped.SetInputSource(0, y, yRun, true, false, false, false);
    swapped.SetInputSource(1, x, xRun, true, false, false, false);
    EXPECT_FALSE(swapped.IsXSourceRangeUsable());
}
