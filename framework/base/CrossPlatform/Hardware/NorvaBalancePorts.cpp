/*
 * Matches the computer's serial ports with balance interfaces by comparing port names between
 * calls of Update. Names that vanished are handled first and new ones second; a new port whose
 * hardware id is a balance cable's gets a port object, which is then offered to an interface. The
 * list m_ports owns the port objects, while interfaces hold plain pointers to them, so a port is
 * taken from its holder before it is destroyed. The source functions can be replaced, and connect
 * and disconnect events go through NorvaPollContext::RaiseOrHold.
 */
#include "Hardware/NorvaBalancePorts.h"

#include "Hardware/INorvaInterface.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaPollContext.h"
#include "HardwareInterfaces/InterfaceEventArgs.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "Transports/ISerialPort.h"
#include "Transports/SerialPort.h"
#include "Transports/SerialPortDirectory.h"

#include <QDebug>

#include <algorithm>

namespace {

NorvaBalancePorts::PortSource SystemPorts()
{
    NorvaBalancePorts::PortSource source;
    source.list = [](QStringList& names) { EnumerateComPorts(names); };
    source.describe = [](const QString& name) { return SerialPortDirectory().GetPortDescription(name); };
    source.make = [](const QString& description, const QString& name) -> std::unique_ptr<ISerialPort> {
        return std::make_unique<SerialPort>(description, name);
    };
    return source;
}

} // namespace

NorvaBalancePorts::NorvaBalancePorts(NorvaHardware& hardware) : m_hardware(hardware), m_source(SystemPorts())
{
}

NorvaBalancePorts::~NorvaBalancePorts() = default;

void NorvaBalancePorts::SetPortSource(PortSource source)
{
    // Ports made by the old source are released and destroyed before its functions are replaced.
    ForgetPorts();
    m_source = std::move(source);
}

void NorvaBalancePorts::ForgetPorts()
{
    // A port an interface still holds is let go first.
    for (Known& known : m_ports) {
        if (known.port)
            OnSerialPortRemoved(known.port.get());
    }
    m_ports.clear();
}

bool NorvaBalancePorts::IsBalanceCable(const QString& hardwareId)
{
    return hardwareId == QLatin1String("FTDIBUS\\COMPORT&VID_0403&PID_6001") ||
           hardwareId == QLatin1String("FTDIBUS\\COMPORT&VID_0403&PID_6015");
}

void NorvaBalancePorts::Update()
{
    if (!m_source.list)
        return;
    QStringList names;
    m_source.list(names);

    // Gone first, so that a port back under its name is new again.
    for (auto it = m_ports.begin(); it != m_ports.end();) {
        if (names.contains(it->name)) {
            ++it;
            continue;
        }
        // The port object is moved out so that its entry is gone from the list before the removal
        // is handled, yet the object lives until the end of this pass, while its holder lets go of
        // it.
        std::unique_ptr<ISerialPort> port = std::move(it->port);
        it = m_ports.erase(it);
        if (port)
            OnSerialPortRemoved(port.get());
    }
    for (const QString& name : names) {
        const bool known = std::any_of(m_ports.cbegin(), m_ports.cend(),
                                       [&name](const Known& entry) { return entry.name == name; });
        if (known)
            continue;
        // Names without a balance cable are remembered too, with a null port, so they are
        // described once and not at every rescan.
        Known entry;
        entry.name = name;
        const QString description = m_source.describe ? m_source.describe(name) : QString();
        if (IsBalanceCable(description) && m_source.make)
            entry.port = m_source.make(description, name);
        // The pointer is taken before the entry is moved into the list. A port that no interface
        // accepts stays known, so it is not offered again until its name disappears or ForgetPorts
        // runs.
        ISerialPort* port = entry.port.get();
        m_ports.push_back(std::move(entry));
        if (port)
            OnSerialPortAdded(port);
    }
}

// Callers rule out a null port first, because null would match an interface that has no port.
INorvaInterface* NorvaBalancePorts::FindHolder(const ISerialPort* port) const
{
    for (INorvaInterface* hardwareInterface : m_hardware.m_roster.GetListed()) {
        if (hardwareInterface->GetSerialPort() == port)
            return hardwareInterface;
    }
    return nullptr;
}

bool NorvaBalancePorts::OnSerialPortAdded(ISerialPort* port)
{
    if (!port || !IsBalanceCable(port->GetDescription()) || FindHolder(port))
        return false;
    // A balance that lost its port, or never had one, takes this one.
    INorvaInterface* balance = nullptr;
    for (INorvaInterface* hardwareInterface : m_hardware.m_roster.GetListed()) {
        if (hardwareInterface->GetInterfaceType() == ZData::OhausBalance &&
            !hardwareInterface->IsConnected()) {
            balance = hardwareInterface;
            break;
        }
    }
    const bool created = !balance;
    if (created) {
        balance = m_hardware.m_roster.CreateInterface(ZData::OhausBalance, 0, false);
        if (!balance)
            return false;
    }
    // The port is set before a new balance is listed, so a failure can delete that balance without
    // it ever having been in the list. A balance that was already listed stays there.
    if (!balance->SetSerialPort(port)) {
        qDebug().noquote() << QStringLiteral("Balance did not open serial port ") + port->GetPortName();
        if (created)
            delete balance;
        return false;
    }
    if (created)
        m_hardware.m_roster.AddInterface(balance);
    if (!m_hardware.m_roster.IsListed(balance))
        return false;
    NorvaPollContext::RaiseOrHold([this, balance] {
        Zuzer::InterfaceEventArgs args(balance);
        m_hardware.InterfaceConnected.Raise(m_hardware, args);
    });
    // A new balance has gone through AddInterface; only one that was listed before needs its
    // channels announced here.
    if (!created)
        m_hardware.UsbArrivals().AnnounceChannels(balance, true);
    qDebug().noquote() << QStringLiteral("Attached balance to serial port ") + port->GetPortName();
    return true;
}

void NorvaBalancePorts::OnSerialPortRemoved(ISerialPort* port)
{
    INorvaInterface* holder = port ? FindHolder(port) : nullptr;
    if (!holder)
        return;
    // The port is dropped before the event is raised or held, so subscribers find the interface
    // already without it.
    holder->SetSerialPort(nullptr);
    NorvaPollContext::RaiseOrHold([this, holder] {
        Zuzer::InterfaceEventArgs args(holder);
        m_hardware.InterfaceDisconnected.Raise(m_hardware, args);
    });
    if (m_hardware.m_roster.IsListed(holder))
        m_hardware.UsbArrivals().AnnounceChannels(holder, false);
}
