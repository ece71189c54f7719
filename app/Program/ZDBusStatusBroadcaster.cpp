/*
 * Sends an integer status as a D-Bus signal over the connection chosen at construction, building
 * each message from the three constants below.
 */
#include "Program/ZDBusStatusBroadcaster.h"

#include <QtDBus/QDBusMessage>

const char* const ZDBusStatusBroadcaster::kObjectPath = "/com/norvavozadivovo/Kinetra";
const char* const ZDBusStatusBroadcaster::kInterface = "com.norvavozadivovo.Vellum";
const char* const ZDBusStatusBroadcaster::kSignalName = "NorvaVellumStatus";

ZDBusStatusBroadcaster::ZDBusStatusBroadcaster() : m_bus(QDBusConnection::sessionBus()) {}

ZDBusStatusBroadcaster::ZDBusStatusBroadcaster(const QDBusConnection& bus) : m_bus(bus) {}

bool ZDBusStatusBroadcaster::Send(int status)
{
    if (!m_bus.isConnected())
        return false;
    QDBusMessage message = QDBusMessage::createSignal(QLatin1String(kObjectPath), QLatin1String(kInterface),
                                                      QLatin1String(kSignalName));
    message << status;
    // True means the message was queued, not that a program received it: a signal has no reply.
    return m_bus.send(message);
}
