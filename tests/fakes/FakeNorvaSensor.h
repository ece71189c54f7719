#pragma once

#include "Hardware/INorvaMeasurement.h"
#include "Hardware/INorvaSensor.h"
#include "Hardware/Zuzer/IDataStreamProvider.h"
#include "fakes/FakeMeasurementDefaults.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// A measurement of a fake sensor: it records how the hardware manager sizes
// its sample buffer and aligns it to a trigger, and carries a real stream
// whose events tests can watch.
class FakeNorvaMeasurement : public FakeMeasurementDefaults<INorvaMeasurement>
{
public:
    FakeNorvaMeasurement(Zuzer::ISensor* sensor, const QString& name)
        : m_euid(QUuid::createUuid()), m_sensor(sensor), m_name(name)
    {
    }

    QUuid GetEUID() const override { return m_euid; }
    QString GetName() const override { return m_name; }
    Zuzer::ISensor* GetSensor() const override { return m_sensor; }
    Zuzer::IDataStreamProvider* GetDataStreamProvider() override { return &stream; }
    bool IsSwitchedOn() const override { return switchedOn; }
    void ConfigureSampleBuffer(int capacity, bool directOutput) override
    {
        bufferCapacity = capacity;
        this->directOutput = directOutput;
        ++configureCount;
    }
    void ApplyTriggerWindow() override { ++triggerWindowCount; }

    Zuzer::IDataStreamProvider stream;
    bool switchedOn = true;
    int bufferCapacity = 0;
    bool directOutput = false;
    int configureCount = 0;
    int triggerWindowCount = 0;

private:
    QUuid m_euid;
    Zuzer::ISensor* m_sensor;
    QString m_name;
};

// A sensor whose state a test sets field by field. It counts its own
// destruction in a counter the test owns, so double deletion and leaks show.
class FakeNorvaSensor : public INorvaSensor
{
public:
    explicit FakeNorvaSensor(int sensorId, double period = 0.05, int* destroyed = nullptr)
        : m_euid(QUuid::createUuid()), m_sensorId(sensorId), m_period(period), m_destroyed(destroyed)
    {
    }
    ~FakeNorvaSensor() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }

    QUuid GetEUID() const override { return m_euid; }
    QString GetName() const override { return QStringLiteral("Sensor %1").arg(m_sensorId); }
    int GetSensorId() const override { return m_sensorId; }
    QList<double> GetAuxiliaryList() const override { return auxiliary; }
    double GetSamplePeriod(bool) const override { return m_period; }
    int SetSamplePeriod(double seconds) override
    {
        m_period = seconds;
        return 0;
    }
    bool IsReady() const override { return ready; }
    bool IsEnabled() const override { return true; }
    bool IsUserTurnedOn() const override { return turnedOn; }
    bool IsActive() const override { return active; }
    bool IsDigitalAdapterSensor() const override { return digital; }
    bool IsPhotogateTimer() const override { return false; }
    bool IsStreamingSensor() const override { return !digital; }
    bool IsRateExcluded() const override { return false; }
    bool IsAlwaysListed() const override { return true; }
    bool HasSecondListing() const override { return false; }
    Zuzer::IInterface* GetInterface() const override { return hardwareInterface; }
    std::vector<Zuzer::IMeasurement*> GetMeasurements() const override
    {
        std::vector<Zuzer::IMeasurement*> list;
        for (const auto& measurement : m_measurements)
            list.push_back(measurement.get());
        return list;
    }
    double GetMinRatePeriod() const override { return 0.0; }
    double GetMaxRatePeriod(bool, bool) const override { return 0.001; }
    double GetDefaultSamplePeriod() const override { return 0.05; }
    QVector<Zuzer::ISensor*> GetRateLinkedSensors() const override { return {}; }
    bool QueryFlag() const override { return false; }
    bool IsCommandAvailable() const override { return false; }
    void RunCommand() override {}
    bool IsFrameComplete() const override { return frameComplete; }
    void ResetMeasurements() override { ++resetCount; }
    void RemoveAllMeasurements(bool keep) override
    {
        ++removeAllCount;
        if (!keep)
            m_measurements.clear();
    }

    FakeNorvaMeasurement* AddMeasurement(const QString& name)
    {
        m_measurements.push_back(std::make_unique<FakeNorvaMeasurement>(this, name));
        return m_measurements.back().get();
    }
    FakeNorvaMeasurement* GetMeasurement(size_t index) const { return m_measurements.at(index).get(); }

    bool ready = true;
    bool active = true;
    bool turnedOn = true;
    bool digital = false;
    bool frameComplete = false;
    QList<double> auxiliary;
    Zuzer::IInterface* hardwareInterface = nullptr;
    int resetCount = 0;
    int removeAllCount = 0;

private:
    QUuid m_euid;
    int m_sensorId;
    double m_period;
    int* m_destroyed;
    std::vector<std::unique_ptr<FakeNorvaMeasurement>> m_measurements;
};
