#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class INorvaInterface;
class ISerialPort;
class NorvaHardware;

// The balance's serial ports for the hardware manager: each rescan compares
// the computer's serial ports with the last list; a new port whose cable is
// the balance's FTDI cable gets a balance interface (a listed one without a
// port first, else a new one) with the port, and a port that goes leaves its
// interface listed without a driver, its sensor kept, until the port comes
// back. The ports are owned here and outlive the interfaces that use them
// (the manager deletes its interfaces first).
//
// Threads: the manager's; Update runs inside the rescan, under the manager's
// sampling lock, so its events wait until the lock is released.
class NorvaBalancePorts
{
public:
    // How the computer's ports are seen: their names, the hardware id of one
    // (SerialPortDirectory::GetPortDescription), and a port object for a
    // name. Tests give ports of their own.
    struct PortSource
    {
        std::function<void(QStringList& names)> list;
        std::function<QString(const QString& name)> describe;
        std::function<std::unique_ptr<ISerialPort>(const QString& description, const QString& name)> make;
    };

    explicit NorvaBalancePorts(NorvaHardware& hardware);
    ~NorvaBalancePorts();
    NorvaBalancePorts(const NorvaBalancePorts&) = delete;
    NorvaBalancePorts& operator=(const NorvaBalancePorts&) = delete;

    // Replaces the system's ports (sysfs and termios ports); the ports known
    // so far are forgotten, and the next Update sees every port as new.
    void SetPortSource(PortSource source);
    // The FTDI cable ids of the balance ("FTDIBUS\COMPORT&VID_0403&PID_6001"
    // and its PID_6015 form).
    static bool IsBalanceCable(const QString& hardwareId);

    // Lets every port go (from its interface first); the next Update sees
    // the ports still there as new. The manager calls it once it has
    // removed all interfaces, so a cable still plugged in gets a balance
    // again.
    void ForgetPorts();
    // Compares the port list with the last one and reports the balance
    // ports that came and went.
    void Update();
    // A port reported added: a balance cable's port is attached to a balance
    // interface; any other port is left alone. False when no interface took it.
    bool OnSerialPortAdded(ISerialPort* port);
    // A port reported gone: the interface holding it lets it go.
    void OnSerialPortRemoved(ISerialPort* port);
    int GetPortCount() const { return int(m_ports.size()); }

private:
    struct Known
    {
        QString name;
        std::unique_ptr<ISerialPort> port; // null: not a balance cable's
    };

    INorvaInterface* FindHolder(const ISerialPort* port) const;

    NorvaHardware& m_hardware;
    PortSource m_source;
    std::vector<Known> m_ports;
};
