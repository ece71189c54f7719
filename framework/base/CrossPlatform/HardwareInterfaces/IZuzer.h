#pragma once

#include "Foundation/Events/ZEvent.h"
#include "HardwareInterfaces/BLETimeSynceEventArgs.h"
#include "HardwareInterfaces/BatteryStatusChangedEventArgs.h"
#include "HardwareInterfaces/ChannelEventArgs.h"
#include "HardwareInterfaces/ChannelSwappedEventArgs.h"
#include "HardwareInterfaces/ComputerInterfaceRemovedEventArgs.h"
#include "HardwareInterfaces/ConnectAndHarvestDataQueryEventArgs.h"
#include "HardwareInterfaces/CustomerTimerEventArgs.h"
#include "HardwareInterfaces/DeviceEntry.h"
#include "HardwareInterfaces/DigitalEventArgs.h"
#include "HardwareInterfaces/DownloadLoggedDataQueryArgs.h"
#include "HardwareInterfaces/EndLoggedDataRunArgs.h"
#include "HardwareInterfaces/ErrorEventArgs.h"
#include "HardwareInterfaces/ExpansionPortActivatedEventArgs.h"
#include "HardwareInterfaces/HarvestDataProgressEventArgs.h"
#include "HardwareInterfaces/IInterfaceChannel.h"
#include "HardwareInterfaces/InterfaceEventArgs.h"
#include "HardwareInterfaces/InterfaceQueryEventArgs.h"
#include "HardwareInterfaces/InterfaceRemovedEventArgs.h"
#include "HardwareInterfaces/InterfaceSubtypeChangedEventArgs.h"
#include "HardwareInterfaces/InterfaceSupportQueryEventArgs.h"
#include "HardwareInterfaces/MeasurementAddedEventArgs.h"
#include "HardwareInterfaces/MeasurementEventArgs.h"
#include "HardwareInterfaces/MeasurementQueryEventArgs.h"
#include "HardwareInterfaces/MeasurementRemovedEventArgs.h"
#include "HardwareInterfaces/OutputChangedEventArgs.h"
#include "HardwareInterfaces/OutputNameChangedEventArgs.h"
#include "HardwareInterfaces/OutputQueryEventArgs.h"
#include "HardwareInterfaces/PolynomialCalibrationChangedEventArgs.h"
#include "HardwareInterfaces/ProbeEventArgs.h"
#include "HardwareInterfaces/SensorClearedEventArgs.h"
#include "HardwareInterfaces/SensorConstantEventArgs.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "HardwareInterfaces/SensorQueryEventArgs.h"
#include "HardwareInterfaces/StartLoggedDataRunArgs.h"
#include "HardwareInterfaces/VideoMeasurementEventArgs.h"
#include "HardwareInterfaces/VideoMeasurementRemovedEventArgs.h"
#include "HardwareInterfaces/VideoSensorConnectionEventArgs.h"
#include "HardwareInterfaces/VideoSensorEventArgs.h"
#include "HardwareInterfaces/VideoSensorQueryEventArgs.h"
#include "HardwareInterfaces/VideoSensorRemovedEventArgs.h"
#include "HardwareInterfaces/ZuzerError.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <QVector>

#include <atomic>

class IDerivativeSettings;
class QDomElement;
class UsbDriver;

namespace Zuzer {

class ICustomTimer;
class IDigitalInterface;
class IDigitalSensorRecord;
class IFrameMode;
class IInterface;
class IMeasurement;
class IOutput;
class ISensor;

// The sensors handed over with their channels, as RestoreInterface and
// ReleaseInterface take them.
using SensorChannelMap = QMap<ISensor*, InterfaceChannelCollection>;

// The hardware manager as everything above the hardware layer sees it: its
// events, then its operations in a fixed order (the last is the destructor).
// The manager never takes ownership of an object passed in; list results are
// snapshots. There is at most one at a time: it registers itself while it
// lives, so that its users can tell whether it still exists.
//
// Threads: the operations run on the thread that drives the manager (the GUI
// thread in the program) and the events are raised there, synchronously. A
// query event's answer starts at its preset default, which stands when
// nobody subscribes.
class IZuzer
{
public:
    IZuzer() { s_current.store(this); }
    IZuzer(const IZuzer&) = delete;
    IZuzer& operator=(const IZuzer&) = delete;

    // The living hardware manager, or null.
    static IZuzer* GetCurrent() { return s_current.load(); }

    // ---- events, in this order ----
    ZEvent<IZuzer&, ZEventArgs&> SamplingStopped;
    ZEvent<IZuzer&, ErrorEventArgs&> HardwareError;
    ZEvent<IZuzer&> AllInterfacesRemoved;
    ZEvent<IZuzer&> SettingsLoaded;
    ZEvent<IZuzer&> SuspendEnded;
    ZEvent<IZuzer&, InterfaceSupportQueryEventArgs&> InterfaceSupportQuery;
    ZEvent<IZuzer&, InterfaceEventArgs&> InterfaceAdded;
    ZEvent<IZuzer&, InterfaceRemovedEventArgs&> InterfaceRemoved;
    ZEvent<IZuzer&, InterfaceEventArgs&> InterfaceConnected;
    ZEvent<IZuzer&, InterfaceEventArgs&> InterfaceDisconnected;
    ZEvent<IZuzer&, InterfaceSubtypeChangedEventArgs&> InterfaceSubtypeChanged;
    ZEvent<IZuzer&, SensorEventArgs&> SensorAdded;
    ZEvent<IZuzer&, SensorEventArgs&> SensorNeedsPlacement;
    ZEvent<IZuzer&, SensorEventArgs&> SensorRemoved;
    ZEvent<IZuzer&, SensorEventArgs&> SensorPlaced;
    ZEvent<IZuzer&, SensorEventArgs&> SensorConnected;
    ZEvent<IZuzer&, SensorEventArgs&> SensorDisconnected;
    ZEvent<IZuzer&, SensorEventArgs&> SensorTurnedOn;
    ZEvent<IZuzer&, SensorEventArgs&> SensorTurnedOff;
    ZEvent<IZuzer&, SensorEventArgs&> SensorNameChanged;
    ZEvent<IZuzer&, SensorEventArgs&> SensorListChanged;
    ZEvent<IZuzer&, SensorEventArgs&> SensorPeriodAssigned;
    ZEvent<IZuzer&, SensorEventArgs&> SensorPeriodChanged;
    ZEvent<IZuzer&, SensorConstantEventArgs&> SensorConstantChanged;
    ZEvent<IZuzer&, ProbeEventArgs&> ProbeChanged;
    // May the sensor be removed, or does anything still hold it? The answer
    // starts true (nothing holds it); a holder sets it false.
    ZEvent<IZuzer&, SensorQueryEventArgs&> SensorInUseQuery;
    // May a detected sensor replace the configured one? The answer starts true.
    ZEvent<IZuzer&, SensorQueryEventArgs&> SensorReplaceQuery;
    ZEvent<IZuzer&, InterfaceQueryEventArgs&> InterfaceQuery;
    ZEvent<IZuzer&, InterfaceQueryEventArgs&> InterfaceQuery2;
    ZEvent<IZuzer&, OutputQueryEventArgs&> OutputQuery;
    ZEvent<IZuzer&, VideoSensorEventArgs&> VideoSensorAdded;
    ZEvent<IZuzer&, VideoSensorRemovedEventArgs&> VideoSensorRemoved;
    ZEvent<IZuzer&, VideoSensorEventArgs&> VideoSensorChanged;
    ZEvent<IZuzer&, VideoSensorQueryEventArgs&> VideoSensorQuery;
    ZEvent<IZuzer&, VideoSensorConnectionEventArgs&> VideoSensorConnected;
    ZEvent<IZuzer&, VideoSensorConnectionEventArgs&> VideoSensorDisconnected;
    ZEvent<IZuzer&, VideoSensorEventArgs&> VideoSensorEvent1;
    ZEvent<IZuzer&, VideoSensorEventArgs&> VideoSensorEvent2;
    ZEvent<IZuzer&, VideoSensorEventArgs&> VideoSensorEvent3;
    ZEvent<IZuzer&, MeasurementAddedEventArgs&> MeasurementAdded;
    ZEvent<IZuzer&, MeasurementRemovedEventArgs&> MeasurementRemoved;
    ZEvent<IZuzer&, MeasurementEventArgs&> MeasurementRestored;
    ZEvent<IZuzer&, MeasurementEventArgs&> MeasurementEvent1;
    ZEvent<IZuzer&, MeasurementEventArgs&> MeasurementEvent2;
    ZEvent<IZuzer&, MeasurementEventArgs&> MeasurementActivated;
    ZEvent<IZuzer&, MeasurementEventArgs&> MeasurementDeactivated;
    ZEvent<IZuzer&, MeasurementEventArgs&> MeasurementNameChanged;
    // Restore the measurement's stored user calibration? The answer starts "yes".
    ZEvent<IZuzer&, MeasurementQueryEventArgs&> MeasurementQuery;
    // Around the MeasurementAdded events of one sensor's announcement.
    ZEvent<IZuzer&, SensorEventArgs&> SensorMeasurementsAdding;
    ZEvent<IZuzer&, SensorEventArgs&> SensorMeasurementsAdded;
    ZEvent<IZuzer&, SensorEventArgs&> SensorMeasurementsRemoving;
    ZEvent<IZuzer&, SensorEventArgs&> SensorMeasurementsRemoved;
    ZEvent<IZuzer&, VideoMeasurementEventArgs&> VideoMeasurementAdded;
    ZEvent<IZuzer&, VideoMeasurementRemovedEventArgs&> VideoMeasurementRemoved;
    ZEvent<IZuzer&, VideoMeasurementEventArgs&> VideoMeasurementChanged;
    ZEvent<IZuzer&, ChannelEventArgs&> ChannelConnected;
    ZEvent<IZuzer&, ChannelEventArgs&> ChannelDisconnected;
    ZEvent<IZuzer&, DigitalEventArgs&> DigitalInput;
    ZEvent<IZuzer&, DownloadLoggedDataQueryArgs&> DownloadLoggedDataQuery;
    ZEvent<IZuzer&, StartLoggedDataRunArgs&> StartLoggedDataRun;
    ZEvent<IZuzer&, EndLoggedDataRunArgs&> EndLoggedDataRun;
    // Raised with 0.
    ZEvent<int> TriggerArmed;
    ZEvent<int> SampleDataReceived;
    ZEvent<int> TriggerCompleted;
    ZEvent<IZuzer&, BLETimeSynceEventArgs&> BLETimeSync;
    ZEvent<IZuzer&, ComputerInterfaceRemovedEventArgs&> ComputerInterfaceRemoved;
    ZEvent<IZuzer&, CustomerTimerEventArgs&> CustomTimer1;
    ZEvent<IZuzer&, CustomerTimerEventArgs&> CustomTimer2;
    ZEvent<IZuzer&, CustomerTimerEventArgs&> CustomTimer3;
    ZEvent<IZuzer&, ExpansionPortActivatedEventArgs&> ExpansionPortActivated;
    ZEvent<IZuzer&, ExpansionPortActivatedEventArgs&> ExpansionPortLoaded;
    // The output events' sender is the output.
    ZEvent<IOutput&, OutputChangedEventArgs&> OutputAttached;
    ZEvent<IOutput&, OutputChangedEventArgs&> OutputDetached;
    ZEvent<IOutput&, OutputChangedEventArgs&> OutputConnected;
    ZEvent<IOutput&, OutputChangedEventArgs&> OutputDisconnected;
    ZEvent<IOutput&, OutputChangedEventArgs&> OutputStateChanged;
    ZEvent<IOutput&, OutputNameChangedEventArgs&> OutputNameChanged;
    ZEvent<IZuzer&, SensorClearedEventArgs&> ChannelSensorCleared;
    ZEvent<IZuzer&, CustomerTimerEventArgs&> CustomTimer4;
    ZEvent<IZuzer&, ChannelSwappedEventArgs&> ChannelSwapped;
    ZEvent<IZuzer&, PolynomialCalibrationChangedEventArgs&> PolynomialCalibrationChanged;
    ZEvent<IZuzer&, BatteryStatusChangedEventArgs&> BatteryStatusChanged;
    ZEvent<IZuzer&, ConnectAndHarvestDataQueryEventArgs&> ConnectAndHarvestDataQuery;
    ZEvent<IZuzer&, HarvestDataProgressEventArgs&> HarvestDataProgress;

    // ---- operations, in this order ----
    virtual int Reserved0() = 0;
    // Configures and starts every connected interface; Ok, or
    // FailedToStartSampling with every interface stopped.
    virtual ZuzerError::Enum StartSampling(bool restarting) = 0;
    // Stops every interface; raises SamplingStopped when notify is set.
    virtual ZuzerError::Enum StopSampling(bool notify, bool restarting) = 0;
    virtual bool IsSampling() const = 0;
    // The wall-clock start of the current run.
    virtual QDateTime GetStartTime() const = 0;
    // Exports the logged data of each distinct interface of the sensors, in
    // order of first appearance; false at the first failure.
    virtual bool ExportSensorsLoggedData(const QVector<ISensor*>& sensors, bool value) = 0;
    // At least two wireless sensors have their wireless driver.
    virtual bool HasMultipleBluetoothSensors() const = 0;
    virtual bool IsInterfaceTypeSupported(int type) = 0;
    virtual IInterface* RestoreInterface(IInterface* hardwareInterface, const SensorChannelMap& sensors) = 0;
    virtual IInterface* AddInterfaceOfType(int type, int subtype) = 0;
    virtual IInterface* GetOrCreateInterface(int type, int subtype, const QString& name) = 0;
    // The named accessory output of a wireless cart (accessory type 7 on
    // interface type 1029), or null.
    virtual IOutput* AddAccessoryOutput(int accessoryType, IInterface* hardwareInterface) = 0;
    virtual void ReleaseInterface(IInterface* hardwareInterface, const SensorChannelMap& sensors,
                                  bool keep) = 0;
    virtual void RemoveInterface(IInterface* hardwareInterface, bool disconnect, bool keep) = 0;
    virtual ISensor* CreateSensorFromElement(const QDomElement& element) = 0;
    virtual ISensor* AddSensorByIdAlias(int sensorId) = 0;
    virtual bool TurnOffSensor(ISensor* sensor, bool keep, IInterfaceChannel* clearedChannel) = 0;
    virtual bool DetachSensor(ISensor* sensor, bool keep, IInterfaceChannel* clearedChannel) = 0;
    virtual bool DeleteDetachedSensor(const QUuid& euid) = 0;
    virtual bool PlaceSensor(ISensor* sensor, IInterface* hardwareInterface,
                             const InterfaceChannelCollection& channels) = 0;
    virtual bool RestoreDetachedSensor(ISensor* sensor) = 0;
    // The process-wide hardware identifier.
    virtual QUuid GetStoredUuid() const = 0;
    virtual void SetStoredUuid(const QUuid& uuid) = 0;
    // Takes an accessory output off its interface, keeping it parked or deleting it.
    virtual bool RemoveOutput(IOutput* output, bool keep) = 0;
    virtual bool DeleteParkedOutput(const QUuid& euid) = 0;
    virtual bool RestoreParkedOutput(IOutput* output) = 0;
    virtual QVector<IInterface*> GetInterfaces() const = 0;
    virtual IDigitalInterface* GetDigitalEventInterface() = 0;
    virtual QVector<ISensor*> GetAllSensors() const = 0;
    virtual bool AreAllSensorsOff() const = 0;
    virtual QVector<ISensor*> GetChannelSensors() const = 0;
    // The channel sensors that are connected and turned on.
    virtual QVector<ISensor*> GetAvailableChannelSensors() const = 0;
    virtual QVector<ISensor*> GetNonDigitalChannelSensors() const = 0;
    virtual QVector<ISensor*> GetNonDigitalSensors() const = 0;
    virtual QVector<ISensor*> GetAnalogSensors() const = 0;
    virtual QVector<ISensor*> GetUnattachedSensors() const = 0;
    // The sensor with that id, or null; 33002 is a sensor the manager holds itself.
    virtual ISensor* FindSensorById(int sensorId) const = 0;
    virtual ISensor* FindSensorByEUID(const QUuid& euid) const = 0;
    virtual IOutput* FindOutputByEUID(const QUuid& euid) const = 0;
    virtual QVector<ISensor*> GetReservedList39() const = 0;
    virtual QVector<ISensor*> GetReservedList40() const = 0;
    virtual QVector<ISensor*> GetReservedList41() const = 0;
    virtual QVector<IMeasurement*> GetAllMeasurements() const = 0;
    virtual IFrameMode* GetTriggerState() = 0;
    // While set, the measurements of the next run raise no new-data events.
    virtual void SetNewDataPaused(bool paused) = 0;
    virtual void CheckForSerialDevices() = 0;
    virtual void SetRescanFlags(bool hold, bool discard) = 0;
    virtual void SetDiscardUnplaced(bool discard) = 0;
    virtual void ClearRescanFlags() = 0;
    // Reads and writes the document's "Hardware" element.
    virtual int LoadSettings(const QDomElement& element) = 0;
    virtual int SaveSettings(QDomElement& element) = 0;
    virtual void RemoveAllInterfaces() = 0;
    virtual bool IsNameInUse(const QString& name) const = 0;
    virtual bool HasSeveralChannelSensorsOfId(const int* sensorId) const = 0;
    virtual bool IsTrellisFamilyHardware() const = 0;
    // The first channel of the kind (GetChannelType) that is enabled, free of
    // sensors and not reserved, interface by interface; null for kind 5.
    virtual IInterfaceChannel* FindFreeChannelOfKind(int kind) const = 0;
    virtual IInterfaceChannel* GetFreeDigitalAdapterChannel() = 0;
    virtual InterfaceChannelCollection GetChannelsWithSensorId(int sensorId) const = 0;
    virtual InterfaceChannelCollection GetChannelsOfSensor(ISensor* sensor) const = 0;
    virtual bool IsAnyExpansionPortActive() const = 0;
    // Attaches the value to each ready channel with a value of a listed interface.
    virtual void ApplyChannelValue(IInterface* hardwareInterface, qint64 value) = 0;
    virtual bool GetPhotogateSpacing(const InterfaceChannelCollection& channels, int datasheetId,
                                     int measurementId, double* spacing) = 0;
    virtual InterfaceChannelCollection GetChannelsWithCustomTimer(ICustomTimer* timer) const = 0;
    virtual IInterfaceChannel* FindChannelById(int channelId) const = 0;
    virtual void DeleteDigitalEventInterface() = 0;
    // Five process-wide texts: the first two belong to the measurements (the
    // no-unit text and the sensor-slot name template); the other three are
    // read back by slots GetString3 to GetString5.
    virtual void SetString1(const QString& text) = 0;
    virtual void SetString2(const QString& text) = 0;
    virtual void SetString3(const QString& text) = 0;
    virtual void SetString4(const QString& text) = 0;
    virtual void SetString5(const QString& text) = 0;
    virtual QString GetString3() const = 0;
    virtual QString GetString4() const = 0;
    virtual QString GetString5() const = 0;
    // Empties the list and answers the listed on-board interface, or null.
    virtual IInterface* GetOnBoardInterface(QVector<IInterface*>& list) const = 0;
    virtual void GetAvailableDevices(IInterface* hardwareInterface, QVector<DeviceEntry>& devices) = 0;
    virtual bool StartWirelessScan() = 0;
    virtual bool StopWirelessScan() = 0;
    virtual void Reserved77(int value) = 0;
    virtual bool ConnectClassicBluetoothDevices() = 0;
    virtual bool DisconnectAllUsbDevices() = 0;
    virtual bool HasStandardBLEInterface() const = 0;
    virtual bool StartBLETimeSync() = 0;
    // Some interface has an output of kind 5 switched on.
    virtual bool HasActiveSpecialChannel() const = 0;
    // A list of strings: add answers whether it was already there, remove
    // whether it was there.
    virtual bool AddNamedEntry(const QString& entry) = 0;
    virtual bool RemoveNamedEntry(const QString& entry) = 0;
    virtual bool HasNamedEntry(const QString& entry) const = 0;
    // The idle rescan of the devices; nothing while sampling.
    virtual void Rescan() = 0;
    virtual bool RemoveSensor(ISensor* sensor, bool keep) = 0;
    virtual bool AddDigitalAdapterSensor(const IDigitalSensorRecord& record) = 0;
    // A sensor built from its datasheet id, registered and announced, or null.
    virtual ISensor* AddSensorById(int sensorId) = 0;
    virtual int Reserved90() = 0;
    virtual void Reserved91(int value) = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual IDerivativeSettings* GetDerivativeSettings() = 0;
    virtual void SetDerivativeSettings(const IDerivativeSettings& settings) = 0;
    virtual ~IZuzer()
    {
        IZuzer* self = this;
        s_current.compare_exchange_strong(self, nullptr);
    }

private:
    static inline std::atomic<IZuzer*> s_current{nullptr};
};

} // namespace Zuzer
