/*
 * Declares the object through which interfaces reach the hardware manager without seeing its
 * class. It implements INorvaInterfaceHost by forwarding to one manager reference, so interfaces
 * depend on the abstract host alone. The methods fall into requests for lists, labels and
 * settings, work on USB devices and sensors, and reports that end as manager events. Reports
 * return nothing, while logged runs and questions carry answers back through their argument
 * objects or a result.
 */
#pragma once

#include "Hardware/INorvaInterfaceHost.h"

// A forward declaration is enough, as only a reference is kept here; the source file includes the
// full class.
class NorvaHardware;

// The hardware manager's side of INorvaInterfaceHost: what the interfaces it
// makes may ask of it and report to it, and nothing else. Reports are raised
// as the manager's events, held while the manager holds its sampling lock in
// a poll or a rescan (NorvaPollContext) and raised once it has released it.
// Part of the manager, which hands it to every interface it makes.
class NorvaInterfaceHost : public INorvaInterfaceHost
{
public:
    // Only binds the reference and calls nothing on the manager, so a manager still under
    // construction may be passed.
    explicit NorvaInterfaceHost(NorvaHardware& hardware) : m_hardware(hardware) {}
    // Interfaces are handed this object by pointer, so it keeps one identity and is not copied.
    NorvaInterfaceHost(const NorvaInterfaceHost&) = delete;
    // The reference member could not be rebound to another manager in any case.
    NorvaInterfaceHost& operator=(const NorvaInterfaceHost&) = delete;

    QVector<Zuzer::IInterface*> GetInterfaces() const override;
    QVector<Zuzer::ISensor*> GetAllSensors() const override;
    Zuzer::ISensor* FindSensorByEUID(const QUuid& euid) const override;
    INorvaInterface* GetDigitalAdapterInterface(bool addToList) override;
    Zuzer::IDigitalInterface* GetDigitalEventInterface() override;
    NorvaTriggerState& GetNorvaTriggerState() override;
    QString GetLocalUsbLabel() const override;
    QString GetNoConnectionLabel() const override;
    QString GetInterfaceString(const QString& key) const override;
    bool IsAskBeforeReplace() const override;
    bool IsDiscardUnplaced() const override;
    INorvaSensorHost& GetSensorHost() override;

    void GetUsbDrivers(std::vector<UsbDriver*>& drivers) const override;
    void ConnectUsbDevice(const QString& deviceName) override;
    void CloseUsbDevice(UsbDriver* driver) override;
    void SetConnectingInterface(INorvaInterface* hardwareInterface) override;
    bool IsRebindingInterface() const override;

    INorvaSensor* CreateSensorById(int sensorId) override;
    INorvaSensor* CreateSensorFromDatasheet(const QDomElement& datasheet) override;
    void RegisterSensor(INorvaSensor* sensor) override;
    // byGroup also accepts a sensor that matches by group and not by its exact ID.
    INorvaSensor* TakeSensorById(int sensorId, bool byGroup) override;
    void AddDetachedSensor(INorvaSensor* sensor, const Zuzer::InterfaceChannelCollection& channels) override;
    bool RemoveDetachedSensor(INorvaSensor* sensor) override;
    // The sensor must not be used after this call: it may be deleted at once or a little later.
    void DisposeSensor(INorvaSensor* sensor) override;

    void RefreshSensorTiming() override;
    void RemoveIdleInterfaces() override;
    void ReportSensorEvent(SensorEvent event, Zuzer::ISensor* sensor) override;
    void ReportMeasurementEvent(MeasurementEvent event, Zuzer::IMeasurement* measurement) override;
    void ReportChannelEvent(ChannelEvent event, Zuzer::IInterfaceChannel* channel) override;
    void ReportInterfaceEvent(InterfaceEvent event, Zuzer::IInterface* hardwareInterface) override;
    void ReportChannelsChanged(Zuzer::IInterface* hardwareInterface) override;
    void ReportOutputAttached(Zuzer::IOutput* output, Zuzer::IInterface* hardwareInterface) override;
    void ReportDigitalInput(Zuzer::IInterface* hardwareInterface, int inputIndex, int value) override;
    void ReportExpansionPort(Zuzer::IInterface* hardwareInterface, bool active, bool restored) override;
    void ReportError(Zuzer::ZuzerError::Enum code) override;
    // From here to QuerySensorReplace the handlers run before the call returns, whereas the
    // reports above may be raised later.
    void ReportLoggedRunStart(Zuzer::StartLoggedDataRunArgs& args) override;
    void ReportLoggedRunEnd(Zuzer::EndLoggedDataRunArgs& args) override;
    void QueryDownloadLoggedData(Zuzer::DownloadLoggedDataQueryArgs& args) override;
    bool QuerySensorReplace(Zuzer::ISensor* sensor) override;
    Zuzer::IZuzer& GetManager() override;
    ZEvent<Zuzer::IZuzer&, Zuzer::SensorEventArgs&>& SensorTurnedOnEvent() override;
    ZEvent<Zuzer::IZuzer&, Zuzer::SensorEventArgs&>& SensorTurnedOffEvent() override;

private:
    // Not owned. The manager must outlive this object and any report still held, since those
    // reports refer to it.
    NorvaHardware& m_hardware;
};
