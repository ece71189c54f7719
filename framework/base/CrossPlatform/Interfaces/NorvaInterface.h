#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaSensorDevice.h"
#include "Interfaces/NorvaChannelPlacement.h"
#include "Interfaces/NorvaInterfaceElement.h"
#include "Interfaces/NorvaPlugDetection.h"

#include <QString>
#include <QUuid>
#include <QVector>

class DatasheetManager;
class QDomDocument;
class INorvaInterfaceHost;
class INorvaSensorHost;
class NorvaInterfaceChannel;
class NorvaOutput;
class NorvaSensor;

namespace Zuzer {
class IZuzer;
class SensorEventArgs;
} // namespace Zuzer

// The base of every interface object: one connected (or remembered) data-
// acquisition interface, logger, wireless sensor, balance or the computer's
// own sensors. It owns the channels its datasheet lists, and through them
// the sensors and outputs placed on them; it connects to a USB device of its
// model and answers every operation an interface model does not support with
// the "not supported" default (false, 0, -1, null, empty). The hardware
// manager owns the interfaces and calls Shutdown before deleting one, while
// the model's overrides can still switch its outputs off. It reaches the
// manager only through the host it is given (INorvaInterfaceHost). Runs on
// the thread that drives the hardware manager; no lock.
class NorvaInterface : public INorvaInterface, public INorvaSensorDevice, public ZEventHandlerHost
{
public:
    // The datasheet set must outlive the interface (null: the process-wide
    // one); so must the host, the manager as the interface sees it (null: the
    // interface works on its own and reports to nobody). A model's
    // constructor sets its name tag and type and reads its datasheet
    // (ReadInterfaceDatasheet).
    explicit NorvaInterface(DatasheetManager* datasheets = nullptr, INorvaInterfaceHost* host = nullptr);
    ~NorvaInterface() override;
    NorvaInterface(const NorvaInterface&) = delete;
    NorvaInterface& operator=(const NorvaInterface&) = delete;

    // ---- Zuzer::IInterface ----
    QString GetName() const override { return m_nameTag; }
    int GetInterfaceType() const override { return m_type; }
    int GetSubType() const override { return m_subtype; }
    QVector<Zuzer::IOutput*> GetOutputs() const override { return {}; }
    Zuzer::InterfaceChannelCollection GetChannels() const override;
    // A USB driver, serial port or wireless-sensor driver is attached.
    bool IsConnected() const override;
    bool IsReady() const override { return IsConnected(); }
    UsbDriver* GetUsbDriver() const override { return nullptr; }
    NorvaBLEDriver* GetBLEDriver() const override { return nullptr; }
    bool ExportLoggedData(bool) override { return false; }
    int64_t GetLoggedDataStartTime() const override { return 0; }
    void ReservedHook() override {}
    void ResetSampleState() override {}

    // ---- INorvaInterface: identity and connection ----
    QString GetDisplayName() const override { return m_displayName; }
    void SetDisplayName(const QString& name) override { m_displayName = name; }
    QString GetConnectionName() const override;
    bool ConnectToHardware(const QString& deviceName) override;
    void SetPreferredColor(int argb) override;
    bool GetPreferredColor(int* argb) const override;
    void SetModelFlags(bool logger, bool graniteOrQuartz, bool link) override;
    bool IsLoggerModel() const override { return m_loggerModel; }
    bool IsGraniteOrQuartzModel() const override { return m_graniteOrQuartzModel; }
    bool IsLinkModel() const override { return m_linkModel; }
    bool HasUserConfiguredSensors() const override { return false; }
    bool IsExpansionPortActive() const override { return false; }
    void OnInterfaceRestored() override {}
    bool HasSensorDisplayOrder() const override { return m_hasSensorDisplayOrder; }

    // ---- INorvaInterface: polls and runs ----
    bool ServiceDriver() override { return false; }
    void PollForConnections() override {}
    void PollForData(NorvaPollContext& poll) override {}
    bool PrepareSampling() override { return true; }
    bool StartSampling(int) override { return true; }
    // Lets the derivatives of every active sensor run out; true.
    bool StopSampling() override;
    void OnSensorsChanged() override {}
    bool ZeroOutputs() override { return false; }
    bool SetDriver(UsbDriver*) override { return false; }
    bool SetSerialPort(ISerialPort*) override { return false; }
    ISerialPort* GetSerialPort() const override { return nullptr; }
    // Deletes the channels' sensors, switches the outputs off and deletes
    // the channels, as at teardown.
    void ResetInterface() override;
    void Shutdown() override;
    void CollectChannelSensors(QVector<INorvaSensor*>& sensors) const override;

    // ---- INorvaInterface: sensors and outputs on channels ----
    bool IsChannelReady(const Zuzer::IInterfaceChannel* channel) const override;
    bool AttachSensor(INorvaSensor* sensor, const Zuzer::InterfaceChannelCollection& channels) override;
    bool RemoveSensor(Zuzer::IInterfaceChannel* channel, bool keep, bool returnToList,
                      Zuzer::IInterfaceChannel* clearedChannel) override;
    bool DetachSensor(Zuzer::IInterfaceChannel* channel, bool keep) override;
    bool AdoptDetectedSensor(INorvaSensor*) override { return false; }
    // Appends an output channel carrying a new output of the type.
    bool AddOutputChannel(int outputType) override;
    Zuzer::IInterfaceChannel* FindChannelByOutput(Zuzer::IOutput* output) const override;
    bool SetOutput(Zuzer::IOutput* output, Zuzer::IInterfaceChannel* channel) override;
    bool RemoveOutput(Zuzer::IInterfaceChannel* channel, bool keep) override;
    // "Type", "SubType", "EUID", and per channel its "Index", probe, the
    // sensor (once, later channels of the same sensor naming the first) and
    // the output.
    bool Save(QDomElement& element) override;
    // Reads back the identity, the probes, the sensors (on every channel
    // they held) and the outputs.
    bool Load(const QDomElement& element) override;

    // ---- placing sensors (NorvaChannelPlacement, NorvaPlugDetection) ----
    // Places a sensor of the id on the channels: a sensor of several inputs
    // takes the channels after the first (on the digital adapter, the other
    // channel of the first one's pair), which must be digital. A sensor of
    // the id that the manager keeps on no channel is taken before a new one
    // is made. With restoring (a document load) no such sensor is reused
    // and the caller announces the sensor. Null when nothing was placed.
    NorvaSensor* AddSensor(const Zuzer::InterfaceChannelCollection& channels, int sensorId, bool unused,
                           bool restoring);
    INorvaSensor* AddSensorToChannel(Zuzer::IInterfaceChannel* channel, int sensorId,
                                     bool restoring) override;
    // Binds the sensor to the first count channels.
    void AttachSensorToChannels(const QVector<NorvaInterfaceChannel*>& channels, NorvaSensor* sensor,
                                int count);
    // Puts the sensor on every channel that held the channel's sensor; the
    // old one is kept aside (keep) or deleted.
    bool ReplaceSensor(Zuzer::IInterfaceChannel* channel, NorvaSensor* sensor, bool keep);
    // The device reports a sensor of the id on the channel at the position:
    // the same sensor plugged back in is reconnected; else a sensor of the
    // id from elsewhere moves here, or a new one is made (create: always).
    // asked tells whether the user was asked to accept it.
    void OnAutoDetectSensorAdded(int position, int sensorId, bool& asked, bool create);
    // Whether a sensor of the id may sit on the channel at the position as
    // the device reports it: ids from 1 the channel accepts. A saved sensor
    // is held to the same rule when a document is loaded.
    bool AcceptsPluggedSensor(int position, int sensorId) const;
    // The device reports the channel empty: a sensor nothing holds goes,
    // any other stays, disconnected.
    void OnSensorUnplugged(int position);
    // A sensor pushed off its channel: back to the manager's list when in
    // use (or while it asks before replacing), else kept aside; deleted when
    // the interface has no manager.
    void ReleaseSensor(NorvaSensor* sensor, bool clearInterface);
    // Reads the factory calibrations of the sensor on the channel at the
    // position into it; true when it has none.
    bool UpdateFactoryCalData(int position);
    // The device side of placement, for the models that reach the sensors:
    // whether the channel takes a sensor of the id, the datasheet stored in
    // the sensor, and count factory calibrations of four values each.
    virtual bool CanAcceptSensor(int /*position*/, int /*sensorId*/) const { return true; }
    // How many channels from the position a sensor of the id takes: its
    // datasheet's inputs, unless the model wires the sensor otherwise.
    virtual int ChannelsTakenBy(int /*position*/, int /*sensorId*/, int inputs) const { return inputs; }
    virtual bool CanRestoreOutputChannels() const { return false; }
    virtual bool ReadSensorDatasheet(int /*position*/, QDomElement& /*element*/) { return false; }
    virtual bool ReadSensorFactoryCalData(int /*position*/, int /*count*/, QVector<double>& /*values*/)
    {
        return false;
    }
    // The position of the channel among this interface's, or -1.
    int PositionOf(const Zuzer::IInterfaceChannel* channel) const;

    // ---- INorvaSensorDevice: the defaults of an interface without such
    // access ----
    bool WriteSensorMemory(int, const QByteArray&) override { return false; }
    bool ReadSensorMemory(int, int, QByteArray&) override { return false; }
    bool WriteStoredValue(int, double) override { return false; }
    bool EraseStoredValue(int) override { return false; }
    bool SendChannelCommand(int) override { return false; }
    bool WriteRawUserCalDataToSensor(int, const QByteArray&) override { return false; }
    bool ReadRawUserCalDataFromSensor(int, int, QByteArray&) override { return false; }

    // ---- the base's own ----
    QUuid GetEUID() const { return m_euid; }
    QString GetDeviceName() const { return m_displayName; }
    bool IsIdentified() const { return !m_displayName.isEmpty() && m_subtype != 0; }
    bool IsMutuallyExclusive() const { return m_mutuallyExclusive; }
    // The sensors of the channels, each once (see CollectChannelSensors).
    QVector<INorvaSensor*> GetSensors() const;
    // 1 local USB, 2 wireless link, else 0.
    int GetTransportKind() const;
    // Connected, the channel is one of this interface's, and it detects no
    // plugs or its manual choice is set.
    virtual bool IsChannelConfigurable(const Zuzer::IInterfaceChannel* channel) const;
    // The index of the host channel that serves the sensor, for models that
    // carry sensors on another interface's channel; -1 here.
    virtual int FindChannelIndex(const Zuzer::ISensor* /*sensor*/) const { return -1; }
    // -1, the arguments untouched.
    int GetBatteryPercent(bool* charging, bool* low) const;
    bool IsRemovableType() const;
    void SetInterfaceType(int type) { m_type = type; }
    void SetSubType(int subtype) { m_subtype = subtype; }
    void SetNameTag(const QString& tag) { m_nameTag = tag; }
    NorvaInterfaceChannel* GetChannel(int position) const;
    int GetChannelCount() const { return m_channels.size(); }
    // Outputs of type 1 when the run starts (starting) or stops, for the
    // channels from first to last that run in mode 2; nothing while the
    // manager holds the outputs.
    void UpdateRunOutputs(int first, int last, bool starting);
    // Reads the interface datasheet of the type; false when the set has
    // none (the interface then has no channels).
    bool ReadInterfaceDatasheet(int type);
    DatasheetManager* GetDatasheets() const { return m_datasheets; }
    // The manager as this interface sees it, or null.
    INorvaInterfaceHost* GetHost() const { return m_host; }
    // What the interface's channels and outputs ask of the manager and
    // report to it (the host's sensor host), or null without a host.
    INorvaSensorHost* SensorHost() const;

    static int ProductIdFromInterfaceType(int type);
    static int InterfaceTypeFromProductId(int productId);

protected:
    // The interface's own sensor events: a sensor of a mutually exclusive
    // interface switched on switches the others off.
    virtual void OnSensorTurnedOn(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    // Deletes the sensors on the channels and, with the outputs switched off
    // through the model's ApplyOutputDCVoltage, the outputs and channels.
    void DeleteChannels();
    // A new channel of this interface after the last one, for models whose
    // channels come and go with what is plugged into them.
    NorvaInterfaceChannel* AppendChannel();
    // An output channel with no sensor goes with its output (an accessory
    // that was taken away); false for any other channel.
    bool DeleteOutputChannel(int position);

private:
    // The saved element restores the identity.
    friend class NorvaInterfaceElement;

    // RemoveSensor and DetachSensor: the latter forgets every channel's
    // detected sensor.
    bool TakeSensorOff(Zuzer::IInterfaceChannel* channel, bool keep, bool returnToList,
                       Zuzer::IInterfaceChannel* clearedChannel, bool forgetProbes);

    DatasheetManager* m_datasheets;
    INorvaInterfaceHost* m_host;
    QString m_nameTag;
    int m_productId = 0;
    int m_type = 0;
    int m_subtype = 0;
    QVector<NorvaInterfaceChannel*> m_channels;
    QUuid m_euid;
    bool m_loggerModel = false;
    bool m_graniteOrQuartzModel = false;
    bool m_linkModel = false;
    bool m_hasSensorDisplayOrder = false;
    QString m_displayName;
    bool m_mutuallyExclusive = false;
    int m_preferredColor = 0;
    // The interface's collaborators, each working on the interface.
    NorvaInterfaceElement m_element{*this};
    NorvaChannelPlacement m_placement{*this};
    NorvaPlugDetection m_plugDetection{*this, m_placement};
};
