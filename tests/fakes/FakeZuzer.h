#pragma once

#include "Hardware/Zuzer/IDataStreamProvider.h"
#include "Hardware/Zuzer/IInterface.h"
#include "Hardware/Zuzer/IMeasurement.h"
#include "Hardware/Zuzer/ISensor.h"
#include "fakes/FakeMeasurementDefaults.h"
#include "fakes/NullZuzer.h"

#include <memory>
#include <vector>

class FakeSensor;

// A hardware measurement of a fake sensor.
class FakeMeasurement : public FakeMeasurementDefaults<Zuzer::IMeasurement>
{
public:
    FakeMeasurement(Zuzer::ISensor* sensor, const QString& name)
        : m_euid(QUuid::createUuid()), m_sensor(sensor), m_name(name)
    {
    }
    QUuid GetEUID() const override { return m_euid; }
    QString GetName() const override { return m_name; }
    Zuzer::ISensor* GetSensor() const override { return m_sensor; }
    Zuzer::IDataStreamProvider* GetDataStreamProvider() override { return &m_stream; }
    bool IsSwitchedOn() const override { return true; }

    QUuid m_euid;
    Zuzer::ISensor* m_sensor;
    QString m_name;
    Zuzer::IDataStreamProvider m_stream;
};

// A hardware sensor with a fixed identity and sample period.
class FakeSensor : public Zuzer::ISensor
{
public:
    FakeSensor(int sensorId, double period, bool rateExcluded = false)
        : m_euid(QUuid::createUuid()), m_sensorId(sensorId), m_period(period), m_rateExcluded(rateExcluded)
    {
    }

    QUuid GetEUID() const override { return m_euid; }
    QString GetName() const override { return QStringLiteral("Sensor %1").arg(m_sensorId); }
    double GetSamplePeriod(bool) const override { return m_period; }
    bool IsRateExcluded() const override { return m_rateExcluded; }
    int GetSensorId() const override { return m_sensorId; }
    QList<double> GetAuxiliaryList() const override { return {}; }
    int SetSamplePeriod(double seconds) override
    {
        if (m_refusePeriod)
            return 1;
        m_period = seconds;
        return 0;
    }
    bool IsReady() const override { return m_ready; }
    bool IsEnabled() const override { return true; }
    bool IsUserTurnedOn() const override { return true; }
    bool IsActive() const override { return m_active; }
    bool IsDigitalAdapterSensor() const override { return m_digitalAdapter; }
    bool IsPhotogateTimer() const override { return false; }
    bool IsStreamingSensor() const override { return true; }
    bool IsAlwaysListed() const override { return m_alwaysListed; }
    bool HasSecondListing() const override { return m_secondListing; }
    Zuzer::IInterface* GetInterface() const override { return m_interface; }
    std::vector<Zuzer::IMeasurement*> GetMeasurements() const override
    {
        std::vector<Zuzer::IMeasurement*> list;
        for (const auto& measurement : m_measurements)
            list.push_back(measurement.get());
        return list;
    }
    FakeMeasurement* AddMeasurement(const QString& name)
    {
        m_measurements.push_back(std::make_unique<FakeMeasurement>(this, name));
        return m_measurements.back().get();
    }

    Zuzer::IInterface* m_interface = nullptr;
    bool m_ready = true;
    bool m_active = true;
    bool m_digitalAdapter = false;
    bool m_refusePeriod = false;
    bool m_alwaysListed = true;
    bool m_secondListing = false;
    std::vector<std::unique_ptr<FakeMeasurement>> m_measurements;

private:
    QUuid m_euid;
    int m_sensorId;
    double m_period;
    bool m_rateExcluded;
};

// An interface that logged data from a given moment.
class FakeInterface : public Zuzer::IInterface
{
public:
    explicit FakeInterface(int64_t loggedStart, int type = 1) : m_loggedStart(loggedStart), m_type(type) {}
    int GetInterfaceType() const override { return m_type; }
    int GetSubType() const override { return 0; }
    QString GetName() const override { return QStringLiteral("Interface"); }
    QVector<Zuzer::IOutput*> GetOutputs() const override { return {}; }
    Zuzer::InterfaceChannelCollection GetChannels() const override { return {}; }
    bool IsConnected() const override { return true; }
    bool IsReady() const override { return true; }
    UsbDriver* GetUsbDriver() const override { return nullptr; }
    NorvaBLEDriver* GetBLEDriver() const override { return nullptr; }
    bool ExportLoggedData(bool) override { return false; }
    int64_t GetLoggedDataStartTime() const override { return m_loggedStart; }
    void ReservedHook() override {}
    void ResetSampleState() override {}

private:
    int64_t m_loggedStart;
    int m_type;
};

// A hardware manager holding the sensors a test connects; while it lives it
// is the current one. Tests raise its events directly.
class FakeZuzer : public NullZuzer
{
public:
    FakeSensor* Connect(int sensorId, double period, bool rateExcluded = false)
    {
        m_sensors.push_back(std::make_unique<FakeSensor>(sensorId, period, rateExcluded));
        return m_sensors.back().get();
    }
    QVector<Zuzer::ISensor*> GetAvailableChannelSensors() const override
    {
        QVector<Zuzer::ISensor*> sensors;
        for (const auto& sensor : m_sensors)
            sensors.push_back(sensor.get());
        return sensors;
    }
    Zuzer::ISensor* FindSensorById(int sensorId) const override
    {
        for (const auto& sensor : m_sensors) {
            if (sensor->GetSensorId() == sensorId)
                return sensor.get();
        }
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<FakeSensor>> m_sensors;
};
