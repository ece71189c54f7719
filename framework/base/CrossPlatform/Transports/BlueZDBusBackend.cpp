/*
 * Talks to BlueZ over the system D-Bus with blocking calls to list adapters and devices, switch
 * discovery and pair. Both listings come from one GetManagedObjects query, filtered by the
 * interface each object carries, and nothing is cached, so each call reflects BlueZ's state at
 * that moment. Pair also exports a temporary PIN agent on a thread of its own and takes it down
 * again before returning.
 */
#include "Transports/BlueZDBusBackend.h"

#include "Transports/BlueZPinAgent.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QMutexLocker>
#include <QThread>
#include <QVariantMap>

#include <memory>

namespace {

const QString kService = QStringLiteral("org.bluez");
const QString kAdapterInterface = QStringLiteral("org.bluez.Adapter1");
const QString kDeviceInterface = QStringLiteral("org.bluez.Device1");
const QString kAgentPath = QStringLiteral("/org/kinetra/bluetooth/agent");
constexpr int kCallTimeoutMs = 5000;

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QString, InterfaceMap>;

// The object manager's answer: path -> interface -> properties.
bool ReadManagedObjects(ManagedObjects* objects)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/"),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Const on purpose: QDBusArgument has const and non-const overloads of calls such as
    // beginMapEntry and endMap, and only the const ones read.
    const QDBusArgument argument = reply.arguments().at(0).value<QDBusArgument>();
    // The reads must follow the nesting of the reply exactly, an outer map of paths holding a map
    // of interfaces, and each begin needs its matching end before the next entry can be read.
    argument.beginMap();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        InterfaceMap interfaces;
        argument.beginMapEntry();
        argument >> path;
        argument.beginMap();
        while (!argument.atEnd()) {
            QString name;
            QVariantMap properties;
            argument.beginMapEntry();
            argument >> name >> properties;
            argument.endMapEntry();
            interfaces.insert(name, properties);
        }
        argument.endMap();
        argument.endMapEntry();
        objects->insert(path.path(), interfaces);
    }
    argument.endMap();
    return true;
}

bool CallAdapter(const QString& adapterPath, const QString& method)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall(kService, adapterPath, kAdapterInterface, method),
                 QDBus::Block, kCallTimeoutMs);
    // A D-Bus error and a time-out both arrive as a message of another type, so either one gives
    // false.
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

BlueZDBusBackend::BlueZDBusBackend() = default;

BlueZDBusBackend::~BlueZDBusBackend() = default;

QStringList BlueZDBusBackend::GetAdapters()
{
    ManagedObjects objects;
    QStringList adapters;
    // A failed query gives an empty list, which the caller cannot tell from a machine without
    // adapters.
    if (!ReadManagedObjects(&objects))
        return adapters;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        // The tree mixes adapters, devices and other objects; the interface marks an adapter and
        // the map key is its path.
        if (it.value().contains(kAdapterInterface))
            adapters.append(it.key());
    }
    return adapters;
}

QVector<BlueZDeviceEntry> BlueZDBusBackend::GetDevices()
{
    ManagedObjects objects;
    QVector<BlueZDeviceEntry> devices;
    if (!ReadManagedObjects(&objects))
        return devices;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const auto device = it.value().constFind(kDeviceInterface);
        if (device == it.value().cend())
            continue;
        const QVariantMap& properties = device.value();
        BlueZDeviceEntry entry;
        entry.path = it.key();
        // A property BlueZ does not report reads as an empty string or false, so a device without
        // a name is still listed, with an empty one.
        entry.adapterPath = properties.value(QStringLiteral("Adapter")).value<QDBusObjectPath>().path();
        entry.name = properties.value(QStringLiteral("Name")).toString();
        entry.address = properties.value(QStringLiteral("Address")).toString();
        entry.paired = properties.value(QStringLiteral("Paired")).toBool();
        entry.connected = properties.value(QStringLiteral("Connected")).toBool();
        devices.append(entry);
    }
    return devices;
}

bool BlueZDBusBackend::StartDiscovery(const QString& adapterPath)
{
    return CallAdapter(adapterPath, QStringLiteral("StartDiscovery"));
}

bool BlueZDBusBackend::StopDiscovery(const QString& adapterPath)
{
    return CallAdapter(adapterPath, QStringLiteral("StopDiscovery"));
}

bool BlueZDBusBackend::Pair(const QString& devicePath, const QString& pin, QString* error)
{
    // Pairings run one at a time because they share the single agent path and its registration.
    QMutexLocker lock(&m_pairMutex);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        if (error)
            *error = QStringLiteral("no system bus");
        return false;
    }
    // The agent answers on its own thread while this one waits for Pair.
    QThread agentThread;
    // Declared after the thread, so it is destroyed before it. It has no parent, which
    // moveToThread requires.
    auto agent = std::make_unique<BlueZPinAgent>(pin);
    agent->moveToThread(&agentThread);
    agentThread.start();
    bool paired = false;
    // Exported before RegisterAgent, so the object already exists at that path when BlueZ calls
    // it. BlueZ reaches the agent through its slots, hence ExportAllSlots.
    if (bus.registerObject(kAgentPath, agent.get(), QDBusConnection::ExportAllSlots)) {
        const QDBusMessage registered = bus.call(
            QDBusMessage::createMethodCall(kService, QStringLiteral("/org/bluez"),
                                           QStringLiteral("org.bluez.AgentManager1"),
                                           QStringLiteral("RegisterAgent"))
                << QVariant::fromValue(QDBusObjectPath(kAgentPath)) << QStringLiteral("KeyboardDisplay"),
            QDBus::Block, kCallTimeoutMs);
        if (registered.type() == QDBusMessage::ReplyMessage) {
            // Blocks this thread until pairing ends. BlueZ may ask the agent for the PIN
            // meanwhile, which would stall if the agent lived on this thread.
            const QDBusMessage reply =
                bus.call(QDBusMessage::createMethodCall(kService, devicePath, kDeviceInterface,
                                                        QStringLiteral("Pair")),
                         QDBus::Block, kPairTimeoutMs);
            paired = reply.type() == QDBusMessage::ReplyMessage;
            // The error text is the D-Bus error name and is written only on failure, so a
            // successful pairing leaves the caller's string as it was.
            if (!paired && error)
                *error = reply.errorName();
            // Done after a failed pairing too, so the next call can register again. The reply is
            // ignored: the result is that of Pair alone.
            bus.call(QDBusMessage::createMethodCall(kService, QStringLiteral("/org/bluez"),
                                                    QStringLiteral("org.bluez.AgentManager1"),
                                                    QStringLiteral("UnregisterAgent"))
                         << QVariant::fromValue(QDBusObjectPath(kAgentPath)),
                     QDBus::Block, kCallTimeoutMs);
        } else if (error) {
            *error = registered.errorName();
        }
        // The path is released while the agent still exists, so no new call can be routed to it
        // once it is being destroyed.
        bus.unregisterObject(kAgentPath);
    } else if (error) {
        *error = QStringLiteral("agent not registered");
    }
    agentThread.quit();
    // The agent is deleted on this thread when the function returns, so its own thread must have
    // finished first. Destroying a QThread that still runs would also abort the program.
    agentThread.wait();
    return paired;
}
