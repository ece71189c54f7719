#pragma once

#include "Hardware/INorvaSensorHost.h"

class NorvaHardware;

// The hardware manager's side of INorvaSensorHost: what its sensor model
// may ask of it and report to it, and nothing else. Held reports go through
// NorvaPollContext, so that they wait while the manager holds its sampling
// lock in a poll or a rescan. Part of the manager, which makes its sensors
// with it and hands it to the channels and outputs of its interfaces.
class NorvaSensorHost : public INorvaSensorHost
{
public:
    explicit NorvaSensorHost(NorvaHardware& hardware) : m_hardware(hardware) {}
    NorvaSensorHost(const NorvaSensorHost&) = delete;
    NorvaSensorHost& operator=(const NorvaSensorHost&) = delete;

    bool IsSampling() const override;
    bool IsNewDataPaused() const override;
    bool IsLoadingSettings() const override;
    int GetSettingsVersion() const override;
    int IndexOfUnplacedSensor(const INorvaSensor* sensor) const override;
    INorvaInterface* GetDigitalAdapterInterface(bool addToList) override;
    Zuzer::IDigitalInterface* GetDigitalEventInterface() override;
    NorvaTriggerState& GetNorvaTriggerState() override;
    IDerivativeSettings* GetDerivativeSettings() override;
    QString GetPhotogateProbePattern() const override;
    bool QuerySensorInUse(Zuzer::ISensor* sensor) override;

    void ReportSensorEvent(SensorEvent event, Zuzer::ISensor* sensor) override;
    void ReportMeasurementEvent(MeasurementEvent event, Zuzer::IMeasurement* measurement) override;
    void ReportMeasurementAdded(Zuzer::IMeasurement* measurement, bool flag) override;
    void ReportMeasurementRemoved(Zuzer::IMeasurement* measurement, bool keep) override;
    void ReportChannelSensorCleared() override;
    void ReportProbeChanged(int sensorId, Zuzer::IInterfaceChannel* channel) override;
    void ReportChannelSwapped(Zuzer::IInterfaceChannel* from, Zuzer::IInterfaceChannel* to) override;
    void QueueDeferredSensor(INorvaSensor* sensor) override;

    void ReportMeasurementDestroyed(Zuzer::IMeasurement* measurement) override;
    void ReportSensorConstantChanged(Zuzer::ISensor* sensor, Zuzer::IMeasurement* constant) override;
    void ReportMeasurementNameChanged(Zuzer::IMeasurement* measurement) override;
    void ReportPolynomialCalibrationChanged(Zuzer::ICalibration* calibration, int kind, int first,
                                            int second) override;
    void ReportOutputNameChanged(Zuzer::IOutput& output, Zuzer::OutputNameChangedEventArgs& args) override;
    void ReportOutputStateChanged(Zuzer::IOutput& output, Zuzer::OutputChangedEventArgs& args) override;
    void ForgetSensor(INorvaSensor* sensor) override;

private:
    NorvaHardware& m_hardware;
};
