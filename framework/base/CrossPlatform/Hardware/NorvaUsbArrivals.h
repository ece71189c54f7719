#pragma once

#include "Transports/BasaltDriver.h"

#include <QVector>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QObject;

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
// the manager's sampling lock. A detection port is probed on a worker thread
// of its own (a Basalt may take seconds to load its firmware); the answer
// comes back through the manager's thread's event loop, and only then is an
// interface attached or created.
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
    // starts probing the detection ports that no interface holds, one at a
    // time on a worker, and returns. The first port found attaches or creates
    // one interface (when the answer is back on this thread); a second port
    // waits for the next call. A call while a probe runs probes nothing more
    // then: it is run again once the probe's answer is handled.
    void CheckForSerialDevices();
    // The type of the maker's interface answering on the port: Granite,
    // Basalt, or 0 for nothing (or no port). The port stays as it is. Runs on
    // the caller's thread, for as long as the drivers' time-outs and a Basalt
    // firmware load take.
    int DetectNorvaSerialDevice(ISerialPort* port) const;
    int GetDetectionPortCount() const { return int(m_detectionPorts.size()); }
    // Whether a detection port is being probed, or its answer is on its way.
    bool IsProbingSerialPorts() const { return m_inRound || m_checkQueued; }
    // The Basalt code files and start-up times used by the probe (default:
    // the firmware folder).
    void SetBasaltSetup(const BasaltDriver::Setup& setup) { m_basaltSetup = setup; }

    void SetSerialBridgeCreator(std::function<std::unique_ptr<IUSBToSerialDriver>()> creator);
    // Whether a wireless sensor plugged in by its cable is held over
    // Bluetooth LE already (such a cable is refused); null restores the
    // built-in check, IsLinkedOverBluetooth.
    void SetBluetoothConnectionCheck(std::function<bool(UsbDriver*)> check);
    // Asks the sensor through its cable, with a driver of its own let go
    // again, for its link information twice: true when it says it is
    // connected over Bluetooth.
    static bool IsLinkedOverBluetooth(UsbDriver* driver);

private:
    // A USB device ready for an interface of the type; the steps of its
    // arrival.
    void AttachUsbDevice(INorvaInterface* hardwareInterface, UsbDriver* driver);
    void RegisterWithFirmware(INorvaInterface* hardwareInterface, UsbDriver* driver);
    void VerifySerialInterfaces();
    bool IsPortHeld(const ISerialPort* port) const;
    bool IsDetectionPort(const ISerialPort* port) const;
    // Probes the next port of the round on the worker, or ends the round.
    void ProbeNextPort();
    // Back on this thread: what the probe of the round's port found.
    void OnProbeAnswered(unsigned round, int type);
    // Attaches the port to a waiting interface or creates one; false when the
    // factory refused the type.
    bool TakeDetectedPort(ISerialPort* port, int type);
    // Waits for the worker; its answer, if not yet handled, is dropped.
    void AbandonProbe();
    // Ends the round; a call that came meanwhile runs next, from the event
    // loop (CheckAgain).
    void EndRound();
    void CheckAgain();

    NorvaHardware& m_hardware;
    std::vector<std::unique_ptr<ISerialPort>> m_detectionPorts;
    std::function<std::unique_ptr<IUSBToSerialDriver>()> m_serialBridgeCreator;
    std::function<bool(UsbDriver*)> m_bluetoothCheck;
    BasaltDriver::Setup m_basaltSetup;

    // The probing round: the ports still to probe in order, the one on the
    // worker, and a number that tells a stale answer from the current one.
    std::unique_ptr<QObject> m_answers;
    std::vector<ISerialPort*> m_roundPorts;
    ISerialPort* m_probedPort = nullptr;
    std::thread m_probeThread;
    unsigned m_round = 0;
    bool m_inRound = false;
    bool m_checkAgain = false;
    bool m_checkQueued = false;
};
