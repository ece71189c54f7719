#pragma once

#include "DataStore/IInterface.h"
#include "DataStore/ISensor.h"
#include "DataStore/IZuzer.h"

#include <memory>
#include <vector>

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
    Zuzer::IInterface* GetInterface() const override { return m_interface; }

    Zuzer::IInterface* m_interface = nullptr;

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
    explicit FakeInterface(int64_t loggedStart) : m_loggedStart(loggedStart) {}
    int GetInterfaceType() const override { return 1; }
    QString GetName() const override { return QStringLiteral("Interface"); }
    bool IsReady() const override { return true; }
    int64_t GetLoggedDataStartTime() const override { return m_loggedStart; }

private:
    int64_t m_loggedStart;
};

// A hardware manager holding the sensors a test connects.
class FakeZuzer : public Zuzer::IZuzer
{
public:
    FakeSensor* Connect(int sensorId, double period, bool rateExcluded = false)
    {
        m_sensors.push_back(std::make_unique<FakeSensor>(sensorId, period, rateExcluded));
        return m_sensors.back().get();
    }
    std::vector<Zuzer::ISensor*> GetConnectedSensors() const override
    {
        std::vector<Zuzer::ISensor*> sensors;
        for (const auto& sensor : m_sensors)
            sensors.push_back(sensor.get());
        return sensors;
    }
    Zuzer::ISensor* GetSensorById(int sensorId) const override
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
