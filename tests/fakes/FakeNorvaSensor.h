/*
 * Plays a sensor and its measurements for tests: most overrides return a public field or a fixed
 * value, and calls that would change real hardware are counted or stored. A sensor can be filled
 * by hand, or by LoadDatasheet, which creates its measurements through AddMeasurement. Save and
 * Load carry its identity through a settings element. AnnounceSensor works through the shared
 * NorvaHardware object, so a test must have one for any event to be raised. The sensor owns its
 * measurements, and each of them points back to it without owning it.
 */
#pragma once

#include "Hardware/INorvaMeasurement.h"
#include "Hardware/INorvaSensor.h"
#include "Hardware/NorvaHardware.h"
#include "HardwareInterfaces/IDataStreamProvider.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "fakes/FakeMeasurementDefaults.h"

#include <QDomElement>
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
    // The sensor is borrowed. A measurement made by AddMeasurement belongs to that same sensor, so
    // the pointer holds for its whole life; one built directly needs a sensor that outlives it.
    FakeNorvaMeasurement(Zuzer::ISensor* sensor, const QString& name)
        : m_euid(QUuid::createUuid()), m_sensor(sensor), m_name(name)
    {
    }

    QUuid GetEUID() const override { return m_euid; }
    QString GetName() const override { return m_name; }
    Zuzer::ISensor* GetSensor() const override { return m_sensor; }
    // Points into this object, so it is valid only until the measurement is destroyed, for example
    // by RemoveAllMeasurements(false) on its sensor.
    Zuzer::IDataStreamProvider* GetDataStreamProvider() override { return &stream; }
    bool IsSwitchedOn() const override { return switchedOn; }
    void ConfigureSampleBuffer(int capacity, bool directOutput) override
    {
        // Each call overwrites the last sizes; configureCount is what tells two equal calls from
        // one.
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
// Made from a datasheet it takes the datasheet's "ID" (and one measurement
// per "Measurement" child), wants a place when it says "WantsPlace" and
// refuses one marked "Unusable"; its saved
// element holds its "ID", "EUID" and "Name".
class FakeNorvaSensor : public INorvaSensor
{
public:
    // host: the manager's side it reports its destruction to (null: none).
    explicit FakeNorvaSensor(int sensorId, double period = 0.05, int* destroyed = nullptr,
                             INorvaSensorHost* host = nullptr)
        : INorvaSensor(host), m_euid(QUuid::createUuid()), m_sensorId(sensorId), m_period(period),
          m_destroyed(destroyed)
    {
    }
    // The body runs before the measurements are destroyed, and the counter must outlive the sensor
    // because it is written here.
    ~FakeNorvaSensor() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }

    QUuid GetEUID() const override { return m_euid; }
    QString GetName() const override
    {
        // The fallback is made on reading and not stored: with id 12 and no name this gives
        // "Sensor 12", while Save still writes an empty name.
        return name.isEmpty() ? QStringLiteral("Sensor %1").arg(m_sensorId) : name;
    }
    int GetSensorId() const override { return m_sensorId; }
    QList<double> GetAuxiliaryList() const override { return auxiliary; }
    double GetSamplePeriod(bool) const override { return m_period; }
    int SetSamplePeriod(double seconds) override
    {
        // Any period is accepted as it is, with no clamping to the rate limits given below.
        m_period = seconds;
        return 0;
    }
    bool IsReady() const override { return ready; }
    bool IsEnabled() const override { return true; }
    bool IsUserTurnedOn() const override { return turnedOn; }
    bool IsActive() const override { return active; }
    bool IsDigitalAdapterSensor() const override { return digital; }
    bool IsPhotogateTimer() const override { return photogateTimer; }
    // Derived from the digital field, so the two answers are always opposite and a test sets just
    // that one.
    bool IsStreamingSensor() const override { return !digital; }
    bool IsRateExcluded() const override { return false; }
    bool IsAlwaysListed() const override { return true; }
    bool HasSecondListing() const override { return false; }
    Zuzer::IInterface* GetInterface() const override { return hardwareInterface; }
    // Borrowed pointers in the order the measurements were added, so positions match
    // GetMeasurement. They dangle once RemoveAllMeasurements(false) has run.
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
    // Records the text; answers capError (success unless the test sets it).
    bool SetODOCapCoefficients(const QByteArray& text, Zuzer::ODOCapCoeffErrorCode& error) override
    {
        // Stored before the result is decided, so refused texts appear in the list too.
        capTexts.append(text);
        error = capError;
        return capError == Zuzer::ODOCapSuccess;
    }
    bool IsFrameComplete() const override { return frameComplete; }
    void ResetMeasurements() override { ++resetCount; }
    // With keep set, the call is only counted. Otherwise the measurements are destroyed, and
    // pointers obtained from AddMeasurement must not be used again.
    void RemoveAllMeasurements(bool keep) override
    {
        ++removeAllCount;
        if (!keep)
            m_measurements.clear();
    }

    bool LoadDatasheet(const QDomElement& datasheet) override
    {
        bool numeric = false;
        const int id = datasheet.attribute(QStringLiteral("ID")).toInt(&numeric);
        // A missing or non-numeric "ID" fails here, before any field is written, so a refused
        // datasheet leaves the sensor as it was.
        if (!numeric || datasheet.hasAttribute(QStringLiteral("Unusable")))
            return false;
        m_sensorId = id;
        // Overwrites whatever the test had set: id 266 makes the sensor digital and not streaming,
        // id 12 the reverse.
        digital = id == 266 || id == 1128 || id == 1129 || id == 2055;
        // Just the exact text "1" counts; a missing attribute or "true" gives false.
        wantsPlace = datasheet.attribute(QStringLiteral("WantsPlace")) == QLatin1String("1");
        // Measurements are appended and the old ones stay, so loading two datasheets with two
        // children each leaves four. The child's "ID" becomes the measurement's name.
        for (QDomElement measurement = datasheet.firstChildElement(QStringLiteral("Measurement"));
             !measurement.isNull();
             measurement = measurement.nextSiblingElement(QStringLiteral("Measurement")))
            AddMeasurement(measurement.attribute(QStringLiteral("ID")));
        return true;
    }
    void InitSensorOptions() override { ++optionsApplied; }
    // As the sensor model announces: SensorAdded, then a sensor that wants a
    // place asks for one, or waits while the settings load.
    void AnnounceSensor() override
    {
        // Counted before the hardware is looked up, so the announcement shows even in a test
        // without a manager.
        ++announced;
        NorvaHardware* hardware = NorvaHardware::Instance();
        if (!hardware)
            return;
        Zuzer::SensorEventArgs args(this);
        hardware->SensorAdded.Raise(*hardware, args);
        // Asked after SensorAdded was raised, so a handler that changes wantsPlace decides whether
        // a place is still requested.
        if (!IsUnplacedDigitalSensor())
            return;
        // Exactly one of the two happens: during loading the sensor is queued and no placement
        // event is raised from here.
        if (hardware->Settings().IsLoading())
            hardware->Placement().QueueDeferredSensor(this);
        else
            hardware->SensorNeedsPlacement.Raise(*hardware, args);
    }
    bool Load(const QDomElement& element) override
    {
        ++loads;
        // Without an "EUID" the sensor keeps the one it has. The name has no such guard, so a
        // missing "Name" empties it. The saved "ID" is not read back; the id stays that of the
        // constructor or LoadDatasheet.
        if (element.hasAttribute(QStringLiteral("EUID")))
            m_euid = QUuid(element.attribute(QStringLiteral("EUID")));
        name = element.attribute(QStringLiteral("Name"));
        return true;
    }
    bool Save(QDomElement& element) override
    {
        element.setAttribute(QStringLiteral("ID"), m_sensorId);
        element.setAttribute(QStringLiteral("EUID"), m_euid.toString());
        element.setAttribute(QStringLiteral("Name"), name);
        return true;
    }
    Zuzer::InterfaceChannelCollection GetChannels() const override { return channels; }
    bool IsGroup3() const override { return group3; }
    bool IsUnplacedDigitalSensor() const override { return wantsPlace; }
    bool IsDetached() const override { return detached; }
    void SetDetached(bool value) override { detached = value; }
    double GetStartTime() const override { return startTime; }
    void SetStartTime(double seconds) override { startTime = seconds; }

    FakeNorvaMeasurement* AddMeasurement(const QString& name)
    {
        // Held by pointer so that the address returned to the test stays the same when the vector
        // grows.
        m_measurements.push_back(std::make_unique<FakeNorvaMeasurement>(this, name));
        return m_measurements.back().get();
    }
    // An index past the end throws std::out_of_range.
    FakeNorvaMeasurement* GetMeasurement(size_t index) const { return m_measurements.at(index).get(); }

    bool ready = true;
    bool active = true;
    bool turnedOn = true;
    bool digital = false;
    bool frameComplete = false;
    bool photogateTimer = false;
    bool group3 = false;
    bool wantsPlace = false;
    bool detached = false;
    double startTime = 0.0;
    QString name;
    QList<double> auxiliary;
    Zuzer::IInterface* hardwareInterface = nullptr;
    Zuzer::InterfaceChannelCollection channels;
    int resetCount = 0;
    int removeAllCount = 0;
    int optionsApplied = 0;
    int announced = 0;
    int loads = 0;

    QList<QByteArray> capTexts;
    Zuzer::ODOCapCoeffErrorCode capError = Zuzer::ODOCapSuccess;
private:
    QUuid m_euid;
    int m_sensorId;
    double m_period;
    // Borrowed from the test; null means that the destruction is not counted.
    int* m_destroyed;
    std::vector<std::unique_ptr<FakeNorvaMeasurement>> m_measurements;
};
