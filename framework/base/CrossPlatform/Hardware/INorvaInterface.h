#pragma once

#include "Hardware/Zuzer/IInterface.h"
#include "Hardware/Zuzer/InterfaceType.h"

#include <QString>
#include <QVector>

class INorvaSensor;
class ISerialPort;
class QDomElement;

// What the hardware manager asks of every interface object it owns, besides
// its Zuzer::IInterface face: the polls, the run and the life-cycle
// operations. The interface family's base class implements it and gives every
// operation a default that the interface models override. Called on the
// thread that drives the hardware manager, under its sampling lock for the
// polls and the rescan.
class INorvaInterface : public Zuzer::IInterface
{
public:
    // The keep-alive: lets the interface ping its device.
    virtual bool ServiceDriver() = 0;
    // The idle rescan's look for devices and sensors.
    virtual void PollForConnections() = 0;
    // Reads the driver and hands the sample bytes to the sensors; may report a
    // device trigger to the manager's trigger state.
    virtual void PollForData() = 0;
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
    virtual QString GetConnectionName() const = 0;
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
