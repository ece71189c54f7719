#pragma once

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareFixture.h"
#include "fakes/FakeKeyboardState.h"

#include <memory>
#include <vector>

// A hardware manager (for its events and sampling flag) and the small
// datasheet set of the sensor model, with sensors made from it.
class SensorModelTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        datasheets.SetKeyboardState(std::make_unique<FakeKeyboardState>());
        datasheets.SetDatasheetFolder(QStringLiteral(KINETRA_FIXTURES_DIR "/SensorModel"));
        datasheets.GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
        ASSERT_GT(datasheets.SummarizeSensors(), 0);
    }
    void TearDown() override
    {
        owned.clear();
        HardwareTest::TearDown();
    }
    // A sensor read from the datasheet of the id, owned by the test, made
    // with the manager's sensor host as the manager makes its sensors.
    NorvaSensor& Make(int sensorId)
    {
        owned.push_back(std::make_unique<NorvaSensor>(&datasheets, SensorHost()));
        QDomElement datasheet;
        EXPECT_TRUE(datasheets.GetSensorDatasheet(sensorId, datasheet)) << sensorId;
        EXPECT_TRUE(owned.back()->LoadDatasheet(datasheet));
        return *owned.back();
    }

    DatasheetManager datasheets;
    std::vector<std::unique_ptr<NorvaSensor>> owned;
};

// Collects the (time, value) pairs a measurement raises.
struct PairListener : ZEventHandlerHost
{
    explicit PairListener(NorvaMeasurement& measurement)
    {
        measurement.NewData.AddHandler(MakeDelegate(this, &PairListener::OnNewData));
    }
    void OnNewData(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args)
    {
        for (int i = 0; i < args.GetRecordCount(); ++i) {
            times.push_back(args.GetRecords()[2 * i]);
            values.push_back(args.GetRecords()[2 * i + 1]);
        }
    }
    std::vector<double> times;
    std::vector<double> values;
};
