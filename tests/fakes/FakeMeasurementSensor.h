/*
 * Runs real NorvaMeasurement objects and their macros against a sensor whose surroundings the test
 * controls. The constructor parses the datasheet text, builds the measurements and resolves their
 * macro inputs; after that a test calls Configure to size the buffers and Decode to feed bytes
 * through the macro list. Calls that the measurements make on their sensor are answered from
 * public fields or logged in them. The set of measurements is fixed at construction, since the
 * loading and removing functions do nothing.
 */
#pragma once

#include "Hardware/INorvaMeasurementSensor.h"
#include "Hardware/Macros/NorvaMacroList.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaMeasurement.h"

#include <QDomDocument>
#include <QDomElement>

#include <memory>
#include <vector>

// A sensor built from a "Sensor" datasheet element as the sensor model builds
// one: a real measurement per "Measurement" element, each with its macro,
// ordered into a macro list. What it answers of its channel, its device and
// its other state is set by the test; what the measurements ask of it is
// recorded.
class FakeMeasurementSensor : public INorvaMeasurementSensor
{
public:
    // host: the hardware manager's side the sensor and its measurements
    // report to (null: none).
    FakeMeasurementSensor(const QString& sensorText, DatasheetManager& datasheets, double period = 0.05,
                          INorvaSensorHost* host = nullptr)
        : INorvaMeasurementSensor(host), m_euid(QUuid::createUuid()), m_period(period)
    {
        m_document.setContent(sensorText);
        // The root element is taken as the sensor itself; a sensor nested below another root is
        // not searched for.
        m_element = m_document.documentElement();
        // A missing or non-numeric ID becomes 0.
        m_sensorId = m_element.attribute(QStringLiteral("ID")).toInt();
        std::vector<NorvaMeasurementMacro*> macros;
        for (QDomElement element = m_element.firstChildElement(QStringLiteral("Measurement"));
             !element.isNull(); element = element.nextSiblingElement(QStringLiteral("Measurement"))) {
            auto measurement = std::make_unique<NorvaMeasurement>(datasheets);
            // The sensor is set before the datasheet is loaded, so anything loading asks of the
            // sensor reaches this object. The measurement is not in m_measurements yet at that
            // point, so FindMeasurementById finds only those built before it.
            measurement->SetSensor(this);
            measurement->LoadDatasheet(element);
            // Taken before the move below empties the local pointer. The move hands over ownership
            // without relocating the measurement, so the macro pointer stays valid.
            macros.push_back(measurement->GetMacro());
            m_measurements.push_back(std::move(measurement));
        }
        // All macros are passed in one call after the loop, so an input can refer to a measurement
        // that comes later in the datasheet. The result is only kept for the test; Decode does not
        // look at it.
        accepted = list.ResolveMacroInputs(macros);
    }

    NorvaMeasurement* Measurement(int id) const { return FindMeasurementById(id); }
    // Every measurement, internal ones too, in datasheet order.
    std::vector<NorvaMeasurement*> AllMeasurements() const
    {
        // The pointers are borrowed: the sensor owns the measurements, and they end with it.
        std::vector<NorvaMeasurement*> all;
        for (const auto& measurement : m_measurements)
            all.push_back(measurement.get());
        return all;
    }
    const QDomElement& GetElement() const { return m_element; }
    void Configure(int capacity, bool batch)
    {
        for (const auto& measurement : m_measurements)
            measurement->ConfigureSampleBuffer(capacity, batch);
    }
    int Decode(const QByteArray& bytes, double startTime)
    {
        // Uses the current period, so a SetSamplePeriod call affects the next decode. The start
        // time is this call's argument, not the startTime field that SetStartTime fills.
        return list.ProcessSampleBuffer(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(),
                                        m_period, startTime, false);
    }

    // Zuzer::ISensor
    QUuid GetEUID() const override { return m_euid; }
    QString GetName() const override { return QStringLiteral("Sensor %1").arg(m_sensorId); }
    int GetSensorId() const override { return m_sensorId; }
    QList<double> GetAuxiliaryList() const override { return {}; }
    double GetSamplePeriod(bool) const override { return m_period; }
    int SetSamplePeriod(double seconds) override
    {
        // Any value is accepted without a range check. GetDefaultSamplePeriod reads the same
        // field, so the default moves with it.
        m_period = seconds;
        return 0;
    }
    bool IsReady() const override { return true; }
    bool IsEnabled() const override { return true; }
    bool IsUserTurnedOn() const override { return true; }
    bool IsActive() const override { return true; }
    bool IsDigitalAdapterSensor() const override { return false; }
    bool IsPhotogateTimer() const override { return false; }
    bool IsStreamingSensor() const override { return true; }
    bool IsRateExcluded() const override { return false; }
    bool IsAlwaysListed() const override { return true; }
    bool HasSecondListing() const override { return false; }
    Zuzer::IInterface* GetInterface() const override { return nullptr; }
    std::vector<Zuzer::IMeasurement*> GetMeasurements() const override
    {
        std::vector<Zuzer::IMeasurement*> measurements;
        for (const auto& measurement : m_measurements) {
            // Internal measurements are left out here; AllMeasurements and FindMeasurementById
            // include them.
            if (!measurement->IsInternal())
                measurements.push_back(measurement.get());
        }
        return measurements;
    }
    double GetMinRatePeriod() const override { return 0.0; }
    double GetMaxRatePeriod(bool, bool) const override { return 0.0; }
    double GetDefaultSamplePeriod() const override { return m_period; }
    QVector<Zuzer::ISensor*> GetRateLinkedSensors() const override { return {}; }
    bool QueryFlag() const override { return false; }
    bool IsCommandAvailable() const override { return false; }
    void RunCommand() override {}
    // Records the text; answers capError (success unless the test sets it).
    bool SetODOCapCoefficients(const QByteArray& text, Zuzer::ODOCapCoeffErrorCode& error) override
    {
        // Logged before the outcome is decided, so texts that the test has set to fail are
        // recorded too.
        capTexts.append(text);
        error = capError;
        return capError == Zuzer::ODOCapSuccess;
    }
    // INorvaSensor
    bool IsFrameComplete() const override { return frameComplete; }
    // Passes only the sensor's host on to the measurement class; the measurements held here are
    // not touched.
    void ResetMeasurements() override { NorvaMeasurement::CaptureNewDataPause(GetSensorHost()); }
    void RemoveAllMeasurements(bool) override {}
    bool LoadDatasheet(const QDomElement&) override { return true; }
    void InitSensorOptions() override {}
    void AnnounceSensor() override {}
    bool Load(const QDomElement&) override { return true; }
    bool Save(QDomElement&) override { return true; }
    Zuzer::InterfaceChannelCollection GetChannels() const override { return {}; }
    bool IsGroup3() const override { return false; }
    bool IsUnplacedDigitalSensor() const override { return false; }
    bool IsDetached() const override { return false; }
    void SetDetached(bool) override {}
    void SetStartTime(double seconds) override { startTime = seconds; }
    // INorvaMeasurementSensor
    QString GetMeasurementChannelLabel(const NorvaMeasurement& measurement) const override
    {
        // Built from the measurement's ID, not from firstChannel: ID 2 gives "CH2".
        return QStringLiteral("CH%1").arg(measurement.GetID());
    }
    bool GetMeasurementChannelFlag(const NorvaMeasurement&) const override { return channelFlag; }
    // The same reading goes to every measurement, whichever one asks.
    double ReadCurrentValue(const NorvaMeasurement&) override { return currentReading; }
    NorvaMeasurement* FindMeasurementById(int id) const override
    {
        // The first match in datasheet order wins when IDs repeat, and an unknown ID gives null,
        // so callers such as Measurement pass null on.
        for (const auto& measurement : m_measurements) {
            if (measurement->GetID() == id)
                return measurement.get();
        }
        return nullptr;
    }
    // A separate list that the test fills; it starts empty and does not follow m_measurements.
    std::vector<NorvaMeasurement*> GetDataMeasurementList() const override { return dataMeasurements; }
    double GetStartTime() const override { return startTime; }
    // Stays set until the test clears the field; neither Decode nor ResetMeasurements here resets
    // it.
    void SetFrameComplete() override { frameComplete = true; }
    // Keeps a borrowed pointer per call, so a constant applied twice is listed twice.
    void ApplySensorConstant(NorvaMeasurement& constant) override { appliedConstants.push_back(&constant); }
    bool ExecuteODOCmd(int command, void*, int, int*) override
    {
        // Only the command number is kept. The buffer and the last argument are not written, so a
        // caller sees success with its own data unchanged.
        oxygenCommands.push_back(command);
        return true;
    }
    INorvaSensorDevice* GetSensorDevice() const override { return device; }
    int GetFirstChannelNumber() const override { return firstChannel; }
    int GetAdapterPortSensorId() const override { return adapterPortSensorId; }

    NorvaMacroList list;
    bool accepted = false;
    // Not owned; the test keeps it alive for as long as measurements may ask for it.
    INorvaSensorDevice* device = nullptr;
    int firstChannel = -1;
    int adapterPortSensorId = -1;
    double startTime = 0.0;
    double currentReading = 0.0;
    bool channelFlag = false;
    bool frameComplete = false;
    std::vector<NorvaMeasurement*> dataMeasurements;
    std::vector<NorvaMeasurement*> appliedConstants;
    std::vector<int> oxygenCommands;
    QList<QByteArray> capTexts;
    Zuzer::ODOCapCoeffErrorCode capError = Zuzer::ODOCapSuccess;

private:
    // Holds the parsed datasheet that m_element and the loaded "Measurement" elements belong to.
    QDomDocument m_document;
    QDomElement m_element;
    QUuid m_euid;
    int m_sensorId = 0;
    double m_period;
    // In datasheet order. Holding each one by pointer keeps its address fixed while the vector
    // grows, which the macro pointers collected in the constructor rely on.
    std::vector<std::unique_ptr<NorvaMeasurement>> m_measurements;
};
