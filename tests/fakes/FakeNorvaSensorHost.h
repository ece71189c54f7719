/*
 * Answers the sensor model's questions from public fields and stores its reports in one list or
 * counter per kind. A test sets the answers, runs the model against this host and then looks at
 * the lists. Order is kept within a list, but nothing relates entries of different lists. The
 * stored pointers are borrowed and are not followed here, so they serve to identify objects and do
 * not keep them alive.
 */
#pragma once

#include "Hardware/INorvaSensorHost.h"
#include "HardwareInterfaces/IZuzer.h"

#include <QString>

#include <utility>
#include <vector>

// A hardware manager as the sensor model sees it, whose answers the test sets
// field by field and which records every report it is given, in order. The
// trigger state is borrowed (a real one needs a manager).
class FakeNorvaSensorHost : public INorvaSensorHost
{
public:
    // Kept as a reference: the trigger state must outlive this host, and changes the model makes
    // to it are seen directly by the test.
    explicit FakeNorvaSensorHost(NorvaTriggerState& trigger) : m_trigger(trigger) {}

    // ---- answers ----
    bool IsSampling() const override { return sampling; }
    bool IsNewDataPaused() const override { return newDataPaused; }
    bool IsLoadingSettings() const override { return loadingSettings; }
    int GetSettingsVersion() const override { return settingsVersion; }
    // The same index is given for whichever sensor is asked about.
    int IndexOfUnplacedSensor(const INorvaSensor*) const override { return unplacedIndex; }
    INorvaInterface* GetDigitalAdapterInterface(bool) override { return digitalAdapter; }
    Zuzer::IDigitalInterface* GetDigitalEventInterface() override { return digitalEvents; }
    NorvaTriggerState& GetNorvaTriggerState() override { return m_trigger; }
    IDerivativeSettings* GetDerivativeSettings() override { return derivativeSettings; }
    QString GetPhotogateProbePattern() const override { return photogatePattern; }
    bool QuerySensorInUse(Zuzer::ISensor* sensor) override
    {
        // Recorded on each call, so a sensor asked about twice appears twice.
        inUseQueries.push_back(sensor);
        return inUseAnswer;
    }

    // ---- reports ----
    void ReportSensorEvent(SensorEvent event, Zuzer::ISensor* sensor) override
    {
        // Events of all kinds share this list, which lets a test check their sequence as well as
        // their senders.
        sensorEvents.emplace_back(event, sensor);
    }
    void ReportMeasurementEvent(MeasurementEvent event, Zuzer::IMeasurement* measurement) override
    {
        measurementEvents.emplace_back(event, measurement);
    }
    // The flag is dropped, so a test cannot tell from the list which value was passed.
    void ReportMeasurementAdded(Zuzer::IMeasurement* measurement, bool) override
    {
        added.push_back(measurement);
    }
    void ReportMeasurementRemoved(Zuzer::IMeasurement* measurement, bool) override
    {
        removed.push_back(measurement);
    }
    void ReportChannelSensorCleared() override { ++channelsCleared; }
    void ReportProbeChanged(int sensorId, Zuzer::IInterfaceChannel* channel) override
    {
        probes.emplace_back(sensorId, channel);
    }
    void ReportChannelSwapped(Zuzer::IInterfaceChannel* from, Zuzer::IInterfaceChannel* to) override
    {
        // The pair keeps the direction: first is where the sensor came from, second where it went.
        swaps.emplace_back(from, to);
    }
    void QueueDeferredSensor(INorvaSensor* sensor) override { deferred.push_back(sensor); }
    void ReportMeasurementDestroyed(Zuzer::IMeasurement* measurement) override
    {
        // Only the address is stored and nothing is read through it, so the call asks nothing of
        // the measurement's state.
        destroyed.push_back(measurement);
    }
    void ReportSensorConstantChanged(Zuzer::ISensor*, Zuzer::IMeasurement* constant) override
    {
        // The constant alone is kept; the sensor it came with is not.
        constants.push_back(constant);
    }
    void ReportMeasurementNameChanged(Zuzer::IMeasurement* measurement) override
    {
        renamed.push_back(measurement);
    }
    void ReportPolynomialCalibrationChanged(Zuzer::ICalibration*, int kind, int, int) override
    {
        // Of the arguments only the kind is recorded, one entry per report.
        calibrationKinds.push_back(kind);
    }
    void ReportOutputNameChanged(Zuzer::IOutput&, Zuzer::OutputNameChangedEventArgs&) override
    {
        ++outputRenames;
    }
    void ReportOutputStateChanged(Zuzer::IOutput&, Zuzer::OutputChangedEventArgs&) override
    {
        ++outputStateChanges;
    }
    void ForgetSensor(INorvaSensor* sensor) override { forgotten.push_back(sensor); }

    // How many sensor events of the kind were reported.
    int Count(SensorEvent event) const
    {
        // Counted anew on each call, so clearing sensorEvents between two steps of a test restarts
        // it. Kinds reported A, B, A give 2 for A and 0 for a kind that never came.
        int count = 0;
        for (const auto& reported : sensorEvents)
            count += reported.first == event ? 1 : 0;
        return count;
    }

    bool sampling = false;
    bool newDataPaused = false;
    bool loadingSettings = false;
    // Nothing in this class raises it; a test that wants the model to see a new version changes it
    // itself.
    int settingsVersion = 1;
    int unplacedIndex = -1;
    // This and the next two are handed out as they stand, so the model receives null until the
    // test sets them.
    INorvaInterface* digitalAdapter = nullptr;
    Zuzer::IDigitalInterface* digitalEvents = nullptr;
    IDerivativeSettings* derivativeSettings = nullptr;
    QString photogatePattern;
    bool inUseAnswer = false;

    std::vector<std::pair<SensorEvent, Zuzer::ISensor*>> sensorEvents;
    std::vector<std::pair<MeasurementEvent, Zuzer::IMeasurement*>> measurementEvents;
    std::vector<Zuzer::IMeasurement*> added;
    std::vector<Zuzer::IMeasurement*> removed;
    std::vector<Zuzer::IMeasurement*> destroyed;
    std::vector<Zuzer::IMeasurement*> constants;
    std::vector<Zuzer::IMeasurement*> renamed;
    std::vector<int> calibrationKinds;
    std::vector<std::pair<int, Zuzer::IInterfaceChannel*>> probes;
    std::vector<std::pair<Zuzer::IInterfaceChannel*, Zuzer::IInterfaceChannel*>> swaps;
    std::vector<Zuzer::ISensor*> inUseQueries;
    std::vector<INorvaSensor*> deferred;
    std::vector<INorvaSensor*> forgotten;
    int channelsCleared = 0;
    int outputRenames = 0;
    int outputStateChanges = 0;

private:
    NorvaTriggerState& m_trigger;
};
