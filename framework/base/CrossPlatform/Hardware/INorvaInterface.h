#pragma once

#include "Hardware/Zuzer/IInterface.h"
#include "Hardware/Zuzer/InterfaceType.h"

#include <QVector>

class INorvaSensor;
class ISerialPort;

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
    // Takes the sensor off every channel, removing its measurements for good.
    virtual void ResetInterface() = 0;
    // The sensors on the channels, in channel order, each once.
    virtual void CollectChannelSensors(QVector<INorvaSensor*>& sensors) const = 0;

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
