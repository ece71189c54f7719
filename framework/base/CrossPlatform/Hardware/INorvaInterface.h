#pragma once

#include "HardwareInterfaces/IInterface.h"
#include "HardwareInterfaces/IInterfaceAccess.h"
#include "HardwareInterfaces/InterfaceType.h"

#include <QPair>
#include <QString>
#include <QVector>

class INorvaSensor;
class ISerialPort;
class NorvaPollContext;
class QDomElement;

namespace Zuzer {
class IMeasurement;
class ISensor;
class ISpectrometerSettings;
} // namespace Zuzer

// What the hardware manager asks of every interface object it owns, besides
// its Zuzer::IInterface face: the polls, the run and the life-cycle
// operations. The interface family's base class implements it and gives every
// operation a default that the interface models override. Called on the
// thread that drives the hardware manager, under its sampling lock for the
// polls and the rescan.
class INorvaInterface : public Zuzer::IInterface, public Zuzer::IInterfaceAccess
{
public:
    // ---- Zuzer::IInterfaceAccess, over the operations below ----
    QString GetUsbDeviceName() const override;
    Zuzer::ISensor* PlaceSensorOnChannel(Zuzer::IInterfaceChannel* channel, int sensorId) override;
    // The registry's record of the interface's USB driver (else of its
    // wireless-sensor driver) that waits idle (made while nobody listened
    // to the upgrade question) is upgraded at the next check without a
    // question; false for any other record or none.
    bool MarkFirmwareForCheck() override;

    // The keep-alive: lets the interface ping its device.
    virtual bool ServiceDriver() = 0;
    // The idle rescan's look for devices and sensors.
    virtual void PollForConnections() = 0;
    // Reads the driver and hands the sample bytes to the sensors; may report a
    // device trigger to the poll's trigger state. Everything the poll needs
    // comes with it: the interface does not reach back into the manager.
    virtual void PollForData(NorvaPollContext& poll) = 0;
    // Configures the channels for a run.
    virtual bool PrepareSampling() = 0;
    // startCode: the bus frame (or millisecond) modulo 2048 at which to begin,
    // or kNoStartCode to begin at once.
    virtual bool StartSampling(int startCode) = 0;
    virtual bool StopSampling() = 0;
    // Told after every change of the sensors, and before each run's timing.
    virtual void OnSensorsChanged() = 0;
    // Switches the outputs off before the interface is removed.
    virtual bool ZeroOutputs() = 0;
    // Attaches a USB driver; null detaches.
    virtual bool SetDriver(UsbDriver* driver) = 0;
    // Attaches a serial port; null detaches.
    virtual bool SetSerialPort(ISerialPort* port) = 0;
    // The serial port the interface talks through, or null.
    virtual ISerialPort* GetSerialPort() const = 0;
    // Takes the sensor off every channel, removing its measurements for good.
    virtual void ResetInterface() = 0;
    // The sensors on the channels, in channel order, each once.
    virtual void CollectChannelSensors(QVector<INorvaSensor*>& sensors) const = 0;

    // ---- identity and connection ----
    // The short label that tells interfaces of one kind apart ("", "A", "B",
    // ... or a cart's qualifier); the hardware manager sets it.
    virtual QString GetDisplayName() const = 0;
    virtual void SetDisplayName(const QString& name) = 0;
    // The name the interface is connected under: a device name, or the
    // labels of a local USB connection or of none.
    QString GetConnectionName() const override = 0;
    // Connects to the named device (empty: lets go of the current one); true
    // when the interface then has its device.
    virtual bool ConnectToHardware(const QString& deviceName) = 0;
    // The colour (32-bit ARGB) that the measurements of its sensors take.
    virtual void SetPreferredColor(int argb) = 0;
    // The model flags only the hardware manager sets, when it creates the
    // interface: a handheld logger, a Granite or Quartz, an older USB link.
    virtual void SetModelFlags(bool logger, bool graniteOrQuartz, bool link) = 0;
    virtual bool IsLoggerModel() const = 0;
    virtual bool IsGraniteOrQuartzModel() const = 0;
    virtual bool IsLinkModel() const = 0;
    // The interface stays listed while disconnected: the user configured
    // sensors on it.
    virtual bool HasUserConfiguredSensors() const = 0;
    virtual bool IsExpansionPortActive() const = 0;
    // The interface was put back into the manager's list.
    virtual void OnInterfaceRestored() = 0;
    // Reads and writes its "Interface" element: at least "Type" and
    // "SubType", its channels with their sensors and its outputs.
    virtual bool Load(const QDomElement& element) = 0;
    virtual bool Save(QDomElement& element) = 0;

    // ---- sensors on channels ----
    // Places the sensor on those of its channels that are listed; true when
    // it took at least one.
    virtual bool AttachSensor(INorvaSensor* sensor, const Zuzer::InterfaceChannelCollection& channels) = 0;
    // Takes the channel's sensor off every channel of this interface. With
    // keep the sensor's measurements stay for later, with returnToList the
    // sensor goes back to the manager's sensors on no channel; otherwise the
    // sensor is deleted or kept aside (keep). The cleared channel, when it is
    // given, also forgets the sensor it detected.
    virtual bool RemoveSensor(Zuzer::IInterfaceChannel* channel, bool keep, bool returnToList,
                              Zuzer::IInterfaceChannel* clearedChannel) = 0;
    // The same without returning the sensor to the manager's list.
    virtual bool DetachSensor(Zuzer::IInterfaceChannel* channel, bool keep) = 0;
    // Takes an auto-identifying sensor that the manager hands over and
    // places it as if the hardware had detected it; false (and the sensor
    // stays the caller's) for interfaces that do not identify sensors.
    virtual bool AdoptDetectedSensor(INorvaSensor* sensor) = 0;

    // The first channel holding the sensor, or null.
    Zuzer::IInterfaceChannel* FindChannelEntry(const Zuzer::ISensor* sensor) const
    {
        if (!sensor)
            return nullptr;
        for (Zuzer::IInterfaceChannel* channel : GetChannels()) {
            if (channel && channel->GetSensor() == sensor)
                return channel;
        }
        return nullptr;
    }
    // The interface's own family test: it identifies its sensors and starts
    // on a start code.
    bool IsTrellisFamilyType() const { return IsSynchronisedStartType(GetInterfaceType()); }

    // Outputs sit on channels, one each.
    virtual bool AddOutputChannel(int outputType) = 0;
    // The channel carrying the output, or null.
    virtual Zuzer::IInterfaceChannel* FindChannelByOutput(Zuzer::IOutput* output) const = 0;
    // Puts the output on one of this interface's channels.
    virtual bool SetOutput(Zuzer::IOutput* output, Zuzer::IInterfaceChannel* channel) = 0;
    // Takes the output off the channel; deletes it unless keep.
    virtual bool RemoveOutput(Zuzer::IInterfaceChannel* channel, bool keep) = 0;

    // Called before the interface is deleted, while the model's overrides can
    // still be reached: the interface lets go of its sensors and switches its
    // outputs off. Safe to call twice.
    virtual void Shutdown() {}

    // ---- what the sensors, channels and outputs ask of their interface ----
    // An interface model overrides what its device supports; these defaults
    // answer "not supported" (false, 0, the value unchanged, nothing).
    // The channel is one of this interface's, the interface is connected, and
    // the channel detects no plugs or its manual choice is set.
    virtual bool IsChannelReady(const Zuzer::IInterfaceChannel* /*channel*/) const { return false; }
    // The period nearest to the one asked that the device can produce.
    virtual double RoundSamplePeriod(const Zuzer::ISensor* /*sensor*/, double period, bool /*burst*/) const
    {
        return period;
    }
    // The sensors that share the sensor's sample clock.
    virtual QVector<Zuzer::ISensor*> GetLinkedSensors(const Zuzer::ISensor* /*sensor*/) const { return {}; }
    // The measurement's value read from the device while nothing samples.
    virtual double ReadInstantValue(Zuzer::IMeasurement* /*measurement*/) { return 0.0; }
    // The sensor's measurement mask as the device reports it; -1 when it
    // cannot be read.
    virtual int GetSensorHardwareState(const Zuzer::ISensor* /*sensor*/) { return -1; }
    virtual bool SendSensorControlByte(int /*channelId*/) { return false; }
    // (name, sensor id) pairs of the sensors the user may put on the channel.
    virtual bool ListSelectableSensors(int /*channelId*/, QVector<QPair<QString, int>>& /*sensors*/)
    {
        return false;
    }
    // Makes a sensor of the id and places it on the channel; null when it
    // cannot.
    virtual INorvaSensor* AddSensorToChannel(Zuzer::IInterfaceChannel* /*channel*/, int /*sensorId*/,
                                             bool /*restoring*/)
    {
        return nullptr;
    }
    virtual bool IsChannelInRange(int /*channelId*/) { return false; }
    virtual int ReadChannelWord(int /*channelId*/) { return 0; }
    virtual bool WriteChannelWord(int /*channelId*/, int /*value*/) { return false; }
    // The settings of a spectrometer interface; null for every other model.
    virtual Zuzer::ISpectrometerSettings* GetSpectrometerSettings() { return nullptr; }
    // A line of device facts (a spectrometer's serial number); empty when
    // the model has none.
    virtual QString GetExtraInfoText() const { return {}; }
    // The colour its sensors' measurements take; false while it has none.
    virtual bool GetPreferredColor(int* /*argb*/) const { return false; }
    // The interface orders its sensors by the channels' display positions.
    virtual bool HasSensorDisplayOrder() const { return false; }
    // Each applies one setting of an enabled output to the device; false when
    // the device refused it or has no such setting.
    virtual bool ApplyOutputEnabled(Zuzer::IOutput* /*output*/) { return false; }
    virtual bool ApplyOutputWaveType(Zuzer::IOutput* /*output*/) { return false; }
    virtual bool ApplyOutputFrequency(Zuzer::IOutput* /*output*/) { return false; }
    virtual bool ApplyOutputPhase(Zuzer::IOutput* /*output*/) { return false; }
    virtual bool ApplyOutputScale(Zuzer::IOutput* /*output*/) { return false; }
    virtual bool ApplyOutputDCVoltage(Zuzer::IOutput* /*output*/) { return false; }
    virtual bool ApplyOutputDCOffset(Zuzer::IOutput* /*output*/) { return false; }
    virtual bool ApplyOutputDCLimit(Zuzer::IOutput* /*output*/) { return false; }
    virtual bool ApplyOutputCurrentLimitType(Zuzer::IOutput* /*output*/) { return false; }
    virtual bool ApplyOutputSweepType(Zuzer::IOutput* /*output*/) { return false; }
    virtual bool ApplyOutputSweepInitFrequency(Zuzer::IOutput* /*output*/) { return false; }
    virtual bool ApplyOutputSweepFinalFrequency(Zuzer::IOutput* /*output*/) { return false; }
    virtual bool ApplyOutputSweepStepFrequency(Zuzer::IOutput* /*output*/) { return false; }
    virtual bool ApplyOutputSweepDuration(Zuzer::IOutput* /*output*/) { return false; }
    // A reading of the output (a current, a voltage) of the setting kind.
    virtual bool GetOutputReading(Zuzer::IOutput* /*output*/, int /*kind*/, double* /*value*/)
    {
        return false;
    }

    static constexpr int kNoStartCode = 0xFFFE;

    // The interface types that begin sampling together on a start code: 3-8,
    // 13, 16, 17, 22, 25 and the wireless sensors. Narrower than the hardware
    // manager's Trellis family, which also holds the balance (18) and the
    // polarimeter (21).
    static bool IsSynchronisedStartType(int type)
    {
        return (type >= ZData::Tendril && type <= ZData::FlintVesk) || type == ZData::Quartz ||
               type == ZData::FlintLinkAir || type == ZData::Skytether2 || type == ZData::Shale ||
               type == ZData::FlintVantage || ZData::IsWirelessSensorType(type);
    }
};
