#pragma once

#include "HardwareInterfaces/IInterfaceChannel.h"

#include <QString>
#include <QVector>
#include <cstdint>

class NorvaBLEDriver;
class UsbDriver;

namespace Zuzer {

class IOutput;

// A data-acquisition interface (a USB interface, a handheld logger, a
// wireless sensor, a balance ...) as the layers above the hardware see it.
// The hardware manager owns the interfaces; everything here runs on the thread
// that drives it.
class IInterface
{
public:
    virtual ~IInterface() = default;

    virtual QString GetName() const = 0;
    // A ZData::InterfaceType code.
    virtual int GetInterfaceType() const = 0;
    // The model variant within the type; 0 while not known.
    virtual int GetSubType() const = 0;
    virtual QVector<IOutput*> GetOutputs() const = 0;
    // A copy of the channel list, in channel order.
    virtual InterfaceChannelCollection GetChannels() const = 0;
    // A USB driver, serial port or wireless-sensor driver is attached.
    virtual bool IsConnected() const = 0;
    virtual bool IsReady() const = 0;
    // The USB driver the interface reaches its device through, or null (a
    // wireless sensor answers its driver's USB driver).
    virtual UsbDriver* GetUsbDriver() const = 0;
    // The wireless-sensor driver, or null; only wireless sensors have one.
    virtual NorvaBLEDriver* GetBLEDriver() const = 0;
    // Transfers the data the device logged on its own; false when it cannot.
    virtual bool ExportLoggedData(bool value) = 0;
    // Milliseconds since the epoch at which logged data began.
    virtual int64_t GetLoggedDataStartTime() const = 0;
    // The hardware is about to be suspended; and the suspension has ended.
    virtual void ReservedHook() = 0;
    virtual void ResetSampleState() = 0;
};

} // namespace Zuzer
