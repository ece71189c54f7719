#pragma once

#include "HardwareInterfaces/IInterfaceChannel.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/ISensorChannels.h"

class INorvaSensorHost;
class QDomElement;

// What the hardware manager asks of the sensors it keeps or polls, besides
// their Zuzer::ISensor face; the sensor class implements it. A sensor is
// made with the host it reports to (INorvaSensorHost; null: to nobody), and
// destroying it tells that host, which forgets every reference it holds to
// it. Used on the thread that drives the hardware manager.
class INorvaSensor : public Zuzer::ISensor, public Zuzer::ISensorChannels
{
public:
    explicit INorvaSensor(INorvaSensorHost* host = nullptr) : m_sensorHost(host) {}
    ~INorvaSensor() override;
    INorvaSensor(const INorvaSensor&) = delete;
    INorvaSensor& operator=(const INorvaSensor&) = delete;

    // What the sensor, its measurements and their macros may ask of the
    // hardware manager and report to it; null when made without one.
    INorvaSensorHost* GetSensorHost() const { return m_sensorHost; }

    // Every active sensor of a triggered run holds its post-trigger data.
    virtual bool IsFrameComplete() const = 0;
    // Resets every measurement's decoding and the sample counters for a run.
    virtual void ResetMeasurements() = 0;
    // Raises MeasurementRemoved (with keep) for every measurement, and
    // unless keep deletes them.
    virtual void RemoveAllMeasurements(bool keep) = 0;

    // ---- made from a datasheet, announced, saved ----
    // Reads the sensor's datasheet element (a "Sensor" element of the
    // datasheet set); false when it cannot be used.
    virtual bool LoadDatasheet(const QDomElement& datasheet) = 0;
    // Applies the per-model defaults (gains, resolutions, distances).
    virtual void InitSensorOptions() = 0;
    // Raises SensorAdded and the measurements' MeasurementAdded; a sensor
    // that wants a place asks for one, or waits in the manager's deferred
    // list while the settings are being loaded.
    virtual void AnnounceSensor() = 0;
    // Reads and writes the sensor's saved "Sensor" element.
    virtual bool Load(const QDomElement& element) = 0;
    virtual bool Save(QDomElement& element) = 0;

    // ---- where it sits ----
    // The channels it occupies, in order; empty on no channel.
    Zuzer::InterfaceChannelCollection GetChannels() const override = 0;
    // In datasheet sensor group 3: the hardware identifies it on its own.
    virtual bool IsGroup3() const = 0;
    // A digital sensor that sits on no port of the digital adapter yet (or a
    // sensor of model 221 that is the sensor of its own first channel).
    virtual bool IsUnplacedDigitalSensor() const = 0;
    // Set while the manager removes or moves the sensor; placing it clears it.
    virtual bool IsDetached() const = 0;
    virtual void SetDetached(bool detached) = 0;
    // Seconds added to the time of every sample of a run (the time of its
    // first record), so that sensors sharing a bus are read apart.
    virtual double GetStartTime() const = 0;
    virtual void SetStartTime(double seconds) = 0;

private:
    INorvaSensorHost* m_sensorHost;
};
