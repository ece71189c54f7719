#pragma once

#include "HardwareInterfaces/IInterfaceChannel.h"

class INorvaSensor;
class NorvaPollContext;

// The port operations of the digital adapter interface (type 1), which the
// hardware manager drives besides its INorvaInterface face: one process-wide
// interface whose channels are the digital inputs of every adapter sensor
// (the two-input adapters 1128 and 1129 and the photogate timers 266 and
// 2055) plugged into a channel of a host interface, port after port. The
// adapters themselves sit on their host's channels; a port only refers to
// its adapter sensor. The interface family's digital adapter implements both.
// Runs on the thread that drives the hardware manager.
class INorvaDigitalAdapter
{
public:
    // The sensor id of the two-input adapter that carries a motion sensor.
    static constexpr int kMotionAdapter = 1129;

    virtual ~INorvaDigitalAdapter() = default;

    // Gives the adapter sensor a port: the first empty port of its size, or a
    // new one. hostChannel is the host interface's channel index, -1 when
    // there is none. False for a sensor that is no adapter or has a port.
    virtual bool AddDigitalSensor(INorvaSensor* adapterSensor, int hostChannel) = 0;
    // Puts the adapter sensor back on the port it had; false when that port
    // does not exist or the sensor has one.
    virtual bool PlaceSensorOnPort(INorvaSensor* adapterSensor, int port) = 0;
    // The adapter sensor's port, or -1.
    virtual int IndexOfSensor(const INorvaSensor* adapterSensor) const = 0;
    // The port keeps its channels and loses its adapter sensor.
    virtual void ClearSensorEntry(const INorvaSensor* adapterSensor) = 0;
    // The adapter sensor of the port that holds the channel, with the
    // channel's position in that port; null for a channel of no port.
    virtual INorvaSensor* FindSensorForChannel(const Zuzer::IInterfaceChannel* channel,
                                               int* offset) const = 0;
    // The channels of the adapter sensor's port, in order; empty without one.
    virtual Zuzer::InterfaceChannelCollection GetAdapterChannels(const INorvaSensor* adapterSensor) const = 0;
    // The first channel without a sensor among the ports that hold an
    // adapter sensor, or null.
    virtual Zuzer::IInterfaceChannel* GetFirstFreeChannel() const = 0;
    // Replaces spacing (metres) with the photogate's stored calibration of the
    // distance between its gates; false, spacing untouched, without one.
    virtual bool ReadDeftGateCal(INorvaSensor* adapterSensor, double* spacing) = 0;
    // The time offset (seconds) of the port that carries the channel: its
    // events and samples are shifted by it, as the channel's sensor is.
    virtual void SetChannelTimeOffset(const Zuzer::IInterfaceChannel* channel, double seconds) = 0;
    // Hands every sensor on the adapter sensor's port to the hardware manager
    // again, so that it is announced once more.
    virtual void ReannounceAdapterSensors(INorvaSensor* adapterSensor) = 0;
    // Rebuilds the map from channels to ports after the interfaces were
    // taken out by a settings load.
    virtual void RebuildChannelMap() = 0;
    // Decodes count stream bytes of the adapter sensor for the sensors and
    // the digital events of its port, during the poll; false for a sensor
    // without a port.
    virtual bool ProcessAdapterData(INorvaSensor* adapterSensor, const unsigned char* bytes, int count,
                                    NorvaPollContext& poll) = 0;
};
