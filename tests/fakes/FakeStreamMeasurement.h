#pragma once

#include "HardwareInterfaces/IDataStreamProvider.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "fakes/FakeMeasurementDefaults.h"
#include "fakes/FakeZuzer.h"

#include <memory>
#include <vector>

// A hardware measurement that a test feeds: it raises blocks of (time, value)
// records on its data stream, has a sample period (uniform timing while the
// period is not 0), names, units and display hints the test sets, and can be
// unplugged mid-run (its stream is destroyed, as the hardware's is). Its
// sensor is a FakeSensor whose id stands for the sensor's group and whose
// ready flag is its connected flag.
class FakeStreamMeasurement : public FakeMeasurementDefaults<Zuzer::IMeasurement>
{
public:
    explicit FakeStreamMeasurement(double period, int sensorId = 7, int measurementId = 0)
        : m_sensor(std::make_unique<FakeSensor>(sensorId, period)), m_period(period), m_id(measurementId)
    {
    }

    // Raises one block of times and values (equal lengths).
    void Send(const std::vector<double>& times, const std::vector<double>& values)
    {
        std::vector<double> records;
        for (size_t i = 0; i < times.size() && i < values.size(); ++i) {
            records.push_back(times[i]);
            records.push_back(values[i]);
        }
        if (!m_stream)
            return;
        Zuzer::ZNewDataEventArgs args(records.data(), int32_t(times.size()));
        m_stream->NewData.Raise(*m_stream, args);
    }
    // Count samples on the period's grid from the sample `first` on.
    void SendGrid(int first, int count)
    {
        std::vector<double> times;
        std::vector<double> values;
        for (int i = first; i < first + count; ++i) {
            times.push_back(i * m_period);
            values.push_back(i * 0.5);
        }
        Send(times, values);
    }
    void Unplug() { m_stream.reset(); }
    bool IsPlugged() const { return m_stream != nullptr; }
    int GetStreamListeners() const { return m_stream ? m_stream->NewData.GetHandlerCount() : 0; }

    QUuid GetEUID() const override { return m_euid; }
    QString GetName() const override { return m_name; }
    QString GetShortName() const override { return m_shortName; }
    QString GetSymbol() const override { return m_symbol; }
    int GetID() const override { return m_id; }
    int GetMeasType() const override { return m_genericType; }
    Zuzer::IDataStreamProvider* GetDataStreamProvider() override { return m_stream.get(); }
    Zuzer::ISensor* GetSensor() const override { return m_sensor.get(); }
    int GetUnitType() const override { return m_baseUnit; }
    int GetDefaultUnit() const override { return m_defaultUnit; }
    bool HasUniformTiming() const override { return m_period != 0.0; }
    double GetSamplePeriod() const override { return m_period; }
    double GetMinimum() const override { return m_minimum; }
    double GetMaximum() const override { return m_maximum; }
    double GetTypicalMin() const override { return -5.0; }
    double GetTypicalMax() const override { return 5.0; }

    std::unique_ptr<FakeSensor> m_sensor;
    double m_period;
    int m_id;
    QUuid m_euid = QUuid::createUuid();
    QString m_name = QStringLiteral("Position");
    QString m_shortName = QStringLiteral("Pos");
    QString m_symbol = QStringLiteral("x");
    int m_genericType = 3;
    int m_baseUnit = 0x0101;
    int m_defaultUnit = 0x0101;
    double m_minimum = 0.0; // the datasheet's value range
    double m_maximum = 0.0;
    std::unique_ptr<Zuzer::IDataStreamProvider> m_stream = std::make_unique<Zuzer::IDataStreamProvider>();
};
