#pragma once

#include "BundleFixture.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionResult.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The two-input bundle's fixtures: runs of sensors (Bundle2DTest), and a
// table of two columns lined up by index with a selection scope
// (Bundle2DEditTest).
class Bundle2DTest : public BundleTest
{
protected:
    QUuid AddSeries(TestMeasurementKind* sensor, int run, int n, int32_t group = 1, bool readOnly = false,
                    double start = 0.0)
    {
        const QUuid id = QUuid::createUuid();
        std::vector<double> t;
        std::vector<double> v;
        for (int i = 0; i < n; ++i) {
            t.push_back(start + i / 10.0);
            v.push_back(100.0 + i);
        }
        EXPECT_TRUE(sensor->AddDataSet(
            std::make_unique<ZDataSet>(id, uint32_t(run), group, readOnly, ZDataSet::TimeVariable,
                                       datasettest::Numbers(t), datasettest::Numbers(v), sensor)));
        return id;
    }
    // A run of the sensor every 0.2 s for 1 s, values 200 + i: beside a
    // column every 0.1 s, its odd rows are interpolated.
    QUuid AddHalfRateSeries(TestMeasurementKind* sensor)
    {
        std::vector<double> times;
        std::vector<double> values;
        for (int i = 0; i < 5; ++i) {
            times.push_back(i * 0.2);
            values.push_back(200.0 + i);
        }
        return BundleTest::AddSeries(sensor, 1, times, values);
    }
    // An active value range not stored anywhere yet.
    static ZSelection ActiveRange(double begin, double end)
    {
        ZSelection selection;
        selection.SetActive(true);
        selection.SetValueRange(ZDataValue(begin), ZDataValue(end));
        return selection;
    }
    static int CountAdapters(ZDataInput& input, int type)
    {
        int count = 0;
        for (ZDataAdapter* a = input.GetUpstreamAdapter(); a; a = a->GetUpstreamAdapter())
            count += a->GetAdapterType() == type ? 1 : 0;
        return count;
    }
};

class Bundle2DEditTest : public Bundle2DTest
{
protected:
    void SetUp() override
    {
        Bundle2DTest::SetUp();
        scope = QUuid::createUuid();
        ZSelectionManager::Instance().AddScope(scope);
    }
    void TearDown() override
    {
        bundle.reset();
        ZSelectionManager::Instance().RemoveAllScopes();
        Bundle2DTest::TearDown();
    }
    // A table of x and y columns (group 12 unless told), 10 points each,
    // lined up by index.
    ZDataBundle2D& MakeBundle(int32_t group = 12, int32_t yType = 1000)
    {
        TestMeasurementKind* x = AddMeasurement();
        y = AddMeasurement(yType);
        bundle = std::make_unique<ZDataBundle2D>(nullptr);
        bundle->SetAlignmentMode(1);
        bundle->SetInputSource(0, x, AddSeries(x, 1, 10, group), true, false, false, false);
        yRun = AddSeries(y, 1, 10, group);
        bundle->SetInputSource(1, y, yRun, true, false, false, false);
        bundle->SetSelectionScope(scope);
        bundle->FlushAlignment();
        return *bundle;
    }
    // An index selection of the input's column; internal ones are the runs
    // a region of a graph makes.
    QUuid Select(int input, uint32_t low, uint32_t high, bool internal)
    {
        ZSelectionManager& manager = ZSelectionManager::Instance();
        const QUuid id = manager.CreateSelection(bundle->ZDataBundle::GetInputToken(input), scope);
        ZSelection selection = manager.FindSelection(id);
        selection.SetIndexRange(low, high);
        selection.SetInternal(internal);
        manager.UpdateOrAddSelection(selection, true, false, ZSelectionResult());
        return id;
    }
    std::vector<double> Values(int input) const
    {
        std::vector<double> out;
        for (uint32_t i = 0; i < bundle->GetInputValueCount(input); ++i) {
            ZDataValue value;
            EXPECT_EQ(ZData::DataError::NoError, bundle->ReadInputValueAt(input, i, value));
            out.push_back(value.GetRawValue());
        }
        return out;
    }
    // 100 + i for i of 0..9 outside [first, last].
    static std::vector<double> Without(int first, int last)
    {
        std::vector<double> out;
        for (int i = 0; i < 10; ++i) {
            if (i < first || i > last)
                out.push_back(100.0 + i);
        }
        return out;
    }

    QUuid scope;
    TestMeasurementKind* y = nullptr;
    QUuid yRun;
    std::unique_ptr<ZDataBundle2D> bundle;
};
