#pragma once

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareFixture.h"
#include "HardwareInterfaces/ErrorEventArgs.h"
#include "HardwareInterfaces/InterfaceEventArgs.h"
#include "HardwareInterfaces/ZNewDataEventArgs.h"
#include "fakes/FakeKeyboardState.h"

#include <QDomElement>

#include <memory>
#include <string>
#include <vector>

// A hardware manager (as the interfaces' host) and the datasheets of the
// heart-rate strap, the computer's own sensors and the spectrometer.
class InterfaceModelTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        datasheets.SetKeyboardState(std::make_unique<FakeKeyboardState>());
        datasheets.SetDatasheetFolder(QStringLiteral(KINETRA_FIXTURES_DIR "/InterfaceModels"));
        datasheets.GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
        ASSERT_GT(datasheets.SummarizeSensors(), 0);
        // The interfaces' sensors are the real sensor model.
        NorvaSensor::RegisterCreator(&datasheets);
    }
    // A sensor of the id on no interface, owned by the caller.
    std::unique_ptr<NorvaSensor> LooseSensor(int sensorId)
    {
        auto sensor = std::make_unique<NorvaSensor>(&datasheets, SensorHost());
        QDomElement datasheet;
        EXPECT_TRUE(datasheets.GetSensorDatasheet(sensorId, datasheet)) << sensorId;
        sensor->LoadDatasheet(datasheet);
        return sensor;
    }

    DatasheetManager datasheets;
};

// The manager's hardware errors and interface and sensor notices, by name.
struct ManagerNotices : ZEventHandlerHost
{
    explicit ManagerNotices(NorvaHardware& hardware)
    {
        hardware.HardwareError.AddHandler(MakeDelegate(this, &ManagerNotices::OnError));
        hardware.InterfaceConnected.AddHandler(MakeDelegate(this, &ManagerNotices::OnConnected));
        hardware.InterfaceDisconnected.AddHandler(MakeDelegate(this, &ManagerNotices::OnDisconnected));
        hardware.SensorConnected.AddHandler(MakeDelegate(this, &ManagerNotices::OnSensorConnected));
        hardware.SensorDisconnected.AddHandler(MakeDelegate(this, &ManagerNotices::OnSensorDisconnected));
    }
    void OnError(Zuzer::IZuzer&, Zuzer::ErrorEventArgs& args) { errors.push_back(int(args.GetErrorCode())); }
    void OnConnected(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs&) { names.push_back("connected"); }
    void OnDisconnected(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs&) { names.push_back("disconnected"); }
    void OnSensorConnected(Zuzer::IZuzer&, Zuzer::SensorEventArgs&) { names.push_back("sensor connected"); }
    void OnSensorDisconnected(Zuzer::IZuzer&, Zuzer::SensorEventArgs&)
    {
        names.push_back("sensor disconnected");
    }
    std::vector<int> errors;
    std::vector<std::string> names;
};

// Collects the (time, value) pairs a data stream raises, and its block
// boundaries.
struct StreamPairs : ZEventHandlerHost
{
    explicit StreamPairs(Zuzer::IDataStreamProvider& stream)
    {
        stream.NewData.AddHandler(MakeDelegate(this, &StreamPairs::OnNewData));
        stream.DataBlockStarting.AddHandler(MakeDelegate(this, &StreamPairs::OnStarting));
        stream.DataBlockFinished.AddHandler(MakeDelegate(this, &StreamPairs::OnFinished));
    }
    void OnNewData(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args)
    {
        for (int i = 0; i < args.GetRecordCount(); ++i) {
            times.push_back(args.GetRecords()[2 * i]);
            values.push_back(args.GetRecords()[2 * i + 1]);
        }
    }
    void Clear()
    {
        times.clear();
        values.clear();
        blocksStarted = 0;
        blocksFinished = 0;
    }
    void OnStarting(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs&) { ++blocksStarted; }
    void OnFinished(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs&) { ++blocksFinished; }
    std::vector<double> times;
    std::vector<double> values;
    int blocksStarted = 0;
    int blocksFinished = 0;
};
