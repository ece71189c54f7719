#pragma once

#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class INorvaInterface;
class ISerialPort;
class IUSBToSerialDriver;
class NorvaHardware;
class UsbDriver;

// What the USB managers' devices become for the hardware manager: an
// interface waiting for its device, a new interface, the serial port of a
// USB-to-serial bridge (a detection port), or nothing; and what happens when
// one goes away. It owns the detection ports and knows the maker's product
// ids of the interface types.
//
// Threads: the manager's; the devices arrive and go inside the rescan, under
// the manager's sampling lock.
class NorvaUsbArrivals
{
public:
    explicit NorvaUsbArrivals(NorvaHardware& hardware);
    ~NorvaUsbArrivals();
    NorvaUsbArrivals(const NorvaUsbArrivals&) = delete;
    NorvaUsbArrivals& operator=(const NorvaUsbArrivals&) = delete;

    // The USB product id of an interface type's devices, and back; 0 for
    // none. The wireless sensors keep their number.
    static int ProductIdOfType(int type);
    static int TypeOfProductId(int productId);

    void OnDeviceReady(UsbDriver* driver);
    void OnDeviceRemoved(UsbDriver* driver);
    // Appends the USB drivers of the managers that no listed interface holds.
    void GetUnusedUsbDrivers(QVector<UsbDriver*>& drivers) const;
    // Raises the sensor and channel events of the interface's occupied
    // channels, connected or disconnected.
    void AnnounceChannels(INorvaInterface* hardwareInterface, bool connected);
    // Stops every detection port, disconnects every USB device of the
    // manager's managers (a bridge port goes with its device), and deletes
    // the ports left.
    void CloseDetectionPorts();
    void ClearDetectionPorts();
    // Checks that the interfaces holding a serial port still answer, then
    // attaches or creates an interface for at most one detection port that no
    // interface holds: a second port waits for the next call.
    void CheckForSerialDevices();
    // The type of the maker's interface answering on the port: Granite,
    // Basalt, or 0 for nothing (or no port). The port stays as it is.
    int DetectNorvaSerialDevice(ISerialPort* port) const;
    int GetDetectionPortCount() const { return int(m_detectionPorts.size()); }

    void SetSerialBridgeCreator(std::function<std::unique_ptr<IUSBToSerialDriver>()> creator);
    void SetBluetoothConnectionCheck(std::function<bool(UsbDriver*)> check);

private:
    // A USB device ready for an interface of the type; the steps of its
    // arrival.
    void AttachUsbDevice(INorvaInterface* hardwareInterface, UsbDriver* driver);
    void RegisterWithFirmware(INorvaInterface* hardwareInterface, UsbDriver* driver);
    void VerifySerialInterfaces();
    bool IsPortHeld(const ISerialPort* port) const;

    NorvaHardware& m_hardware;
    std::vector<std::unique_ptr<ISerialPort>> m_detectionPorts;
    std::function<std::unique_ptr<IUSBToSerialDriver>()> m_serialBridgeCreator;
    std::function<bool(UsbDriver*)> m_bluetoothCheck;
};
