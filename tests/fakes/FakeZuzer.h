/*
 * Models a hardware manager with its sensors, measurements, interfaces and trigger state, all set
 * up by the test. The manager owns its sensors and each sensor owns its measurements, while the
 * pointers back up and between linked sensors are plain ones. Setting a sensor's period updates
 * the sensors linked to it and runs their callbacks, through which the manager can raise its
 * period event. Other events, such as those for connecting a sensor, are raised by the test.
 */
#pragma once

#include "HardwareInterfaces/IDataStreamProvider.h"
#include "HardwareInterfaces/IFrameMode.h"
#include "HardwareInterfaces/IInterface.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"
#include "fakes/FakeMeasurementDefaults.h"
#include "fakes/NullZuzer.h"

#include <QStringList>

#include <algorithm>
#include <functional>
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

    // The members are public so that a test can change the identity or name after creation, or
    // raise data on the stream directly.
    QUuid m_euid;
    Zuzer::ISensor* m_sensor;
    QString m_name;
    Zuzer::IDataStreamProvider m_stream;
};

// A hardware sensor with a fixed identity. Its sampling limits, the period
// its interface makes of a requested one and the sensors sharing its clock are
// set by the test; setting its period sets theirs too, as the hardware does.
class FakeSensor : public Zuzer::ISensor
{
public:
    // The given period becomes the default, the actual and the requested one alike, without
    // passing through m_roundPeriod.
    FakeSensor(int sensorId, double period, bool rateExcluded = false)
        : m_defaultPeriod(period), m_euid(QUuid::createUuid()), m_sensorId(sensorId), m_period(period),
          m_requestedPeriod(period), m_rateExcluded(rateExcluded)
    {
    }

    QUuid GetEUID() const override { return m_euid; }
    QString GetName() const override { return QStringLiteral("Sensor %1").arg(m_sensorId); }
    // The two differ once m_roundPeriod has changed a request: if it turns 0.03 into 0.025, actual
    // gives 0.025 and requested 0.03.
    double GetSamplePeriod(bool actual) const override { return actual ? m_period : m_requestedPeriod; }
    bool IsRateExcluded() const override { return m_rateExcluded; }
    int GetSensorId() const override { return m_sensorId; }
    QList<double> GetAuxiliaryList() const override { return {}; }
    int SetSamplePeriod(double seconds) override
    {
        // Refused attempts are counted as well, but they leave the periods as they were and call
        // nothing.
        ++m_periodSets;
        if (m_refusePeriod)
            return 1;
        m_requestedPeriod = seconds;
        m_period = m_roundPeriod ? m_roundPeriod(seconds) : seconds;
        // Linked sensors take the rounded period as both their actual and their requested one, and
        // their own m_periodSets, m_refusePeriod and m_roundPeriod play no part. Only direct links
        // are followed: if A is linked to B and B to C, setting A leaves C alone.
        for (Zuzer::ISensor* linked : m_linked) {
            if (auto* fake = dynamic_cast<FakeSensor*>(linked)) {
                fake->m_period = fake->m_requestedPeriod = m_period;
                if (fake->m_onPeriodSet)
                    fake->m_onPeriodSet(*fake);
            }
        }
        // This sensor's callback runs last, after its linked sensors have the new period, so a
        // handler that reads the whole group here finds it consistent.
        if (m_onPeriodSet)
            m_onPeriodSet(*this);
        return 0;
    }
    bool IsReady() const override { return m_ready; }
    bool IsEnabled() const override { return true; }
    bool IsUserTurnedOn() const override { return true; }
    bool IsActive() const override { return m_active; }
    bool IsDigitalAdapterSensor() const override { return m_digitalAdapter; }
    bool IsPhotogateTimer() const override { return m_photogate; }
    // Follows from the two kind flags, so a test makes a sensor non-streaming by setting either of
    // them.
    bool IsStreamingSensor() const override { return !m_digitalAdapter && !m_photogate; }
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
    // The lowest rate has the longest period, so the minimum rate answers with m_slowestPeriod and
    // the maximum rate with the fastest one.
    double GetMinRatePeriod() const override { return m_slowestPeriod; }
    double GetMaxRatePeriod(bool, bool burst) const override
    {
        return burst ? m_burstPeriod : m_fastestPeriod;
    }
    // Stays at the constructor's period when SetSamplePeriod changes the current one.
    double GetDefaultSamplePeriod() const override { return m_defaultPeriod; }
    QVector<Zuzer::ISensor*> GetRateLinkedSensors() const override { return m_linked; }
    bool QueryFlag() const override { return m_flag; }
    bool IsCommandAvailable() const override { return m_commandAvailable; }
    void RunCommand() override { ++m_commandRuns; }
    // Records the text; answers capError (success unless the test sets it).
    bool SetODOCapCoefficients(const QByteArray& text, Zuzer::ODOCapCoeffErrorCode& error) override
    {
        // The text is kept even when capError makes the call fail, so a test can check what was
        // sent in both cases.
        capTexts.append(text);
        error = capError;
        return capError == Zuzer::ODOCapSuccess;
    }

    // Gives the sensor a fixed identity (a document names sensors by it).
    void SetEUID(const QUuid& euid) { m_euid = euid; }
    // The sensor keeps ownership. The returned pointer stays valid as more measurements are added,
    // because the vector moves only the owning pointers and not the measurements.
    FakeMeasurement* AddMeasurement(const QString& name)
    {
        m_measurements.push_back(std::make_unique<FakeMeasurement>(this, name));
        return m_measurements.back().get();
    }
    // Both sensors sample on one clock.
    void ShareClockWith(FakeSensor& other)
    {
        // The link goes both ways but changes no period until one is next set. For three sensors
        // on one clock, each pair has to be linked. The pointers are not owned, so linked sensors
        // must live as long as either is used.
        m_linked.append(&other);
        other.m_linked.append(this);
    }

    Zuzer::IInterface* m_interface = nullptr;
    bool m_ready = true;
    bool m_active = true;
    bool m_digitalAdapter = false;
    bool m_photogate = false;
    bool m_refusePeriod = false;
    bool m_alwaysListed = true;
    bool m_secondListing = false;
    bool m_flag = false;
    bool m_commandAvailable = false;
    int m_commandRuns = 0;
    int m_periodSets = 0;
    // Seconds; a slowest period of 0 is no limit.
    double m_defaultPeriod;
    double m_slowestPeriod = 0.0;
    double m_fastestPeriod = 0.001;
    double m_burstPeriod = 0.0001;
    // Filled by ShareClockWith. Entries that are not a FakeSensor are reported by
    // GetRateLinkedSensors but skipped when a period is set.
    QVector<Zuzer::ISensor*> m_linked;
    // The period the hardware takes for a requested one; the request itself when unset.
    std::function<double(double)> m_roundPeriod;
    // Called after the period was set (the hardware manager announces it).
    std::function<void(FakeSensor&)> m_onPeriodSet;
    std::vector<std::unique_ptr<FakeMeasurement>> m_measurements;

    QList<QByteArray> capTexts;
    Zuzer::ODOCapCoeffErrorCode capError = Zuzer::ODOCapSuccess;
private:
    QUuid m_euid;
    int m_sensorId;
    double m_period;
    double m_requestedPeriod;
    bool m_rateExcluded;
};

// The hardware manager's trigger state as a record of the burst flag and of
// the trigger settings it was given ("edge 2", "level 0.5", "window 1 2",
// "measurement none"); a window can be refused in seconds or always.
class FakeFrameMode : public Zuzer::IFrameMode
{
public:
    bool SetEdgeKind(int kind) override
    {
        // The call is logged before the answer, so a refused edge kind still shows up in calls.
        calls.append(QStringLiteral("edge %1").arg(kind));
        return !refuseEdge;
    }
    // Accepts the settings without logging them, as do SetTrigger and the pre-trigger and
    // post-trigger times; a test that watches calls sees only the other setters.
    bool SetFrameMode(int, Zuzer::IMeasurement*, bool, double, double, double,
                      const QVector<Zuzer::ISensor*>&, double) override
    {
        return true;
    }
    bool SetTrigger(int, Zuzer::IMeasurement*, bool, double, double, double) override { return true; }
    bool SetTriggerMeasurement(Zuzer::IMeasurement* measurement) override
    {
        // Null is a valid argument and is logged as "none", so the name is read only from a real
        // measurement.
        calls.append(measurement ? QStringLiteral("measurement ") + measurement->GetName()
                                 : QStringLiteral("measurement none"));
        return true;
    }
    bool SetSingleFrame(bool single) override
    {
        // The flag is written as a number: "single 1" for true and "single 0" for false.
        calls.append(QStringLiteral("single %1").arg(single));
        return true;
    }
    bool SetLevel(double level) override
    {
        calls.append(QStringLiteral("level %1").arg(level));
        return true;
    }
    bool SetPreTriggerTime(double) override { return true; }
    bool SetPostTriggerTime(double) override { return true; }
    bool SetTriggerWindow(double pre, double post) override
    {
        calls.append(QStringLiteral("window %1 %2").arg(pre).arg(post));
        // The answer is taken before the count goes down. With refuseWindows at 2, the first two
        // calls are refused and the third is accepted; the floor of 0 keeps it accepting from then
        // on.
        const bool refused = refuseWindows > 0;
        refuseWindows = std::max(0, refuseWindows - 1);
        return !refused;
    }
    bool SetSensorsSamplePeriod(const QVector<Zuzer::ISensor*>&, double) override { return true; }
    bool IsBurst() const override { return burst; }
    void SetBurst(bool on) override
    {
        burst = on;
        // Logs each call, even one that repeats the current state, in a list apart from calls.
        burstCalls.append(on);
    }
    bool IsInhibited() const override { return false; }

    bool burst = false;
    QList<bool> burstCalls;
    QStringList calls;
    bool refuseEdge = false;
    // How many of the next windows are refused.
    int refuseWindows = 0;
};

// An interface that logged data from a given moment.
class FakeInterface : public Zuzer::IInterface
{
public:
    // The start time is handed back unchanged by GetLoggedDataStartTime. The interface reports
    // itself connected and ready, yet has no outputs, channels or drivers, so callers must cope
    // with null drivers.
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

// A hardware manager holding the sensors and interfaces a test connects;
// while it lives it is the current one. Tests raise its events directly.
class FakeZuzer : public NullZuzer
{
public:
    FakeSensor* Connect(int sensorId, double period, bool rateExcluded = false)
    {
        m_sensors.push_back(std::make_unique<FakeSensor>(sensorId, period, rateExcluded));
        FakeSensor* sensor = m_sensors.back().get();
        // The flag is read only here, so sensors connected before it was set stay silent. The
        // callback holds a pointer to this manager, which also owns the sensor.
        if (announcePeriods)
            sensor->m_onPeriodSet = [this](FakeSensor& changed) {
                RaiseSensorEvent(SensorPeriodChanged, &changed);
            };
        return sensor;
    }
    // Takes the sensor off the lists; it lives on, as a detached sensor does.
    void Disconnect(FakeSensor* sensor)
    {
        for (auto it = m_sensors.begin(); it != m_sensors.end(); ++it) {
            if (it->get() == sensor) {
                // Ownership moves before the empty slot is erased, so the sensor and pointers to
                // it stay valid. Its period callback stays too, so a detached sensor can still
                // announce a new period. The loop has to stop here, as erasing invalidates the
                // iterator.
                m_detached.push_back(std::move(*it));
                m_sensors.erase(it);
                return;
            }
        }
    }
    // Puts a sensor taken off with Disconnect back on the lists.
    void Reconnect(FakeSensor* sensor)
    {
        for (auto it = m_detached.begin(); it != m_detached.end(); ++it) {
            if (it->get() == sensor) {
                // The sensor goes to the end, so it may be listed in another place than before. As
                // with Disconnect, no event is raised, and a sensor that is not found changes
                // nothing.
                m_sensors.push_back(std::move(*it));
                m_detached.erase(it);
                return;
            }
        }
    }
    void RaiseSensorEvent(ZEvent<Zuzer::IZuzer&, Zuzer::SensorEventArgs&>& event, Zuzer::ISensor* sensor)
    {
        // The arguments live only for this call, so a handler must not keep a reference to them.
        Zuzer::SensorEventArgs args(sensor);
        event.Raise(*this, args);
    }

    QVector<Zuzer::ISensor*> GetAvailableChannelSensors() const override { return Listed(); }
    QVector<Zuzer::ISensor*> GetChannelSensors() const override { return Listed(); }
    QVector<Zuzer::ISensor*> GetAllSensors() const override { return Listed(); }
    QVector<Zuzer::ISensor*> GetNonDigitalChannelSensors() const override
    {
        QVector<Zuzer::ISensor*> sensors;
        for (Zuzer::ISensor* sensor : Listed()) {
            // The flag is read on each call, so a test can switch a connected sensor's kind and
            // see it here at once.
            if (!sensor->IsDigitalAdapterSensor())
                sensors.push_back(sensor);
        }
        return sensors;
    }
    Zuzer::ISensor* FindSensorById(int sensorId) const override
    {
        // Searches only the connected sensors, so a disconnected one is not found. If two share an
        // id, the one listed first is returned.
        for (const auto& sensor : m_sensors) {
            if (sensor->GetSensorId() == sensorId)
                return sensor.get();
        }
        return nullptr;
    }
    Zuzer::ISensor* FindSensorByEUID(const QUuid& euid) const override
    {
        for (const auto& sensor : m_sensors) {
            if (sensor->GetEUID() == euid)
                return sensor.get();
        }
        return nullptr;
    }
    QVector<Zuzer::IInterface*> GetInterfaces() const override { return interfaces; }
    // The same object for the manager's whole life, so a test can set refusals on frameMode
    // beforehand and read its logs afterwards.
    Zuzer::IFrameMode* GetTriggerState() override { return &frameMode; }

    FakeFrameMode frameMode;
    // The test owns the interfaces. Listing one here does not link it to a sensor; that takes the
    // sensor's m_interface.
    QVector<Zuzer::IInterface*> interfaces;
    // Sensors connected from now on announce every period set with SensorPeriodChanged.
    bool announcePeriods = false;

private:
    QVector<Zuzer::ISensor*> Listed() const
    {
        QVector<Zuzer::ISensor*> sensors;
        for (const auto& sensor : m_sensors)
            sensors.push_back(sensor.get());
        return sensors;
    }

    std::vector<std::unique_ptr<FakeSensor>> m_sensors;
    // Keeps disconnected sensors alive until the manager goes, for code that still holds pointers
    // to them.
    std::vector<std::unique_ptr<FakeSensor>> m_detached;
};
