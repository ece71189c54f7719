#pragma once

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "HardwareFixture.h"
#include "fakes/FakeKeyboardState.h"
#include "fakes/FakeMeasurementSensor.h"
#include "fakes/FakeSensorDevice.h"

#include <QDomDocument>

#include <memory>

// A hardware manager (for the trigger state, the sampling flag and the
// events), the small datasheet set of the measurement tests, and sensors
// built from "Sensor" element texts over it.
class MeasurementTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        datasheets.SetKeyboardState(std::make_unique<FakeKeyboardState>());
        datasheets.SetDatasheetFolder(QStringLiteral(KINETRA_FIXTURES_DIR "/Hardware"));
        datasheets.GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
        ASSERT_GT(datasheets.SummarizeSensors(), 0);
    }
    void TearDown() override
    {
        // The measurements must not outlive the hardware manager's trigger state.
        sensors.clear();
        hardware->SetNewDataPaused(false);
        NorvaMeasurement::CaptureNewDataPause(&hardware->GetSensorHost());
        HardwareTest::TearDown();
    }

    // A sensor of the type id whose measurements are the elements given.
    FakeMeasurementSensor& Sensor(const QString& measurements, int sensorId = 5000,
                                  const QString& sensorAttributes = QString())
    {
        sensors.push_back(
            std::make_unique<FakeMeasurementSensor>(QStringLiteral("<Sensor ID=\"%1\" %2>%3</Sensor>")
                                                        .arg(sensorId)
                                                        .arg(sensorAttributes, measurements),
                                                    datasheets, 0.05, &hardware->GetSensorHost()));
        return *sensors.back();
    }
    // The only (or first) measurement of a sensor made of one element.
    NorvaMeasurement& Single(const QString& element, int sensorId = 5000)
    {
        FakeMeasurementSensor& sensor = Sensor(element, sensorId);
        return *sensor.Measurement(FirstId(element));
    }
    static int FirstId(const QString& element)
    {
        QDomDocument document;
        document.setContent(element);
        return document.documentElement().attribute(QStringLiteral("ID")).toInt();
    }

    DatasheetManager datasheets;
    std::vector<std::unique_ptr<FakeMeasurementSensor>> sensors;
};
