/*
 * Turns the two flags of a request into two independent inhibitions, each with its own state: a
 * descriptor for sleep and a numeric cookie for the display. SetRequest acquires or releases each
 * one to match its flag, and acquiring what is already held succeeds without a new call, so
 * repeated requests do not pile up. Acquiring blocks until the service answers or the timeout
 * passes, while releasing waits for no answer. The destructor gives both back.
 */
#include "Platform/ZDBusPowerRequests.h"

#include <QtDBus/QDBusMessage>

namespace {

const int kCallTimeoutMs = 2000;
const char* const kWho = "Kinetra";
const char* const kWhy = "Recording data";

QDBusMessage LogindCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                          QStringLiteral("/org/freedesktop/login1"),
                                          QStringLiteral("org.freedesktop.login1.Manager"), method);
}

QDBusMessage ScreenSaverCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

// A failed or timed-out call comes back as an error message, which the type test rejects. The
// argument test is what lets callers use constFirst without checking again.
bool IsReply(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

} // namespace

ZDBusPowerRequests::ZDBusPowerRequests()
    : ZDBusPowerRequests(QDBusConnection::systemBus(), QDBusConnection::sessionBus())
{
}

ZDBusPowerRequests::ZDBusPowerRequests(const QDBusConnection& systemBus, const QDBusConnection& sessionBus)
    : m_systemBus(systemBus), m_sessionBus(sessionBus)
{
}

ZDBusPowerRequests::~ZDBusPowerRequests()
{
    ReleaseScreenSaver();
    ReleaseSleepLock();
}

bool ZDBusPowerRequests::SetRequest(bool keepSystemAwake, bool keepDisplayAwake)
{
    bool granted = true;
    if (keepSystemAwake)
        granted = AcquireSleepLock() && granted;
    else
        ReleaseSleepLock();
    // The acquiring call stands left of &&, so it runs even when the sleep lock was refused: with
    // both flags set and no system bus, the display is still inhibited and the result is false.
    if (keepDisplayAwake)
        granted = AcquireScreenSaver() && granted;
    else
        ReleaseScreenSaver();
    return granted;
}

void ZDBusPowerRequests::SignalActivity(bool display)
{
    if (!m_sessionBus.isConnected())
        return;
    // Fire and forget: activity needs no answer and must not stall the caller.
    m_sessionBus.send(ScreenSaverCall(QStringLiteral("SimulateUserActivity")));
    Q_UNUSED(display);
}

bool ZDBusPowerRequests::AcquireSleepLock()
{
    if (m_sleepLock.isValid())
        return true;
    if (!m_systemBus.isConnected())
        return false;
    QDBusMessage call = LogindCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QString::fromLatin1(kWho) << QString::fromLatin1(kWhy)
         << QStringLiteral("block");
    const QDBusMessage reply = m_systemBus.call(call, QDBus::Block, kCallTimeoutMs);
    if (!IsReply(reply))
        return false;
    // A first argument that is no descriptor casts to an invalid one, so the lock counts as not
    // held and the next request asks again.
    m_sleepLock = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    return m_sleepLock.isValid();
}

void ZDBusPowerRequests::ReleaseSleepLock()
{
    // logind drops the inhibitor when the last copy of its descriptor closes.
    m_sleepLock = QDBusUnixFileDescriptor();
}

bool ZDBusPowerRequests::AcquireScreenSaver()
{
    if (m_hasScreenSaverCookie)
        return true;
    if (!m_sessionBus.isConnected())
        return false;
    QDBusMessage call = ScreenSaverCall(QStringLiteral("Inhibit"));
    call << QString::fromLatin1(kWho) << QString::fromLatin1(kWhy);
    const QDBusMessage reply = m_sessionBus.call(call, QDBus::Block, kCallTimeoutMs);
    if (!IsReply(reply))
        return false;
    bool ok = false;
    const quint32 cookie = reply.arguments().constFirst().toUInt(&ok);
    if (!ok)
        return false;
    // The flag, not a special cookie value, marks the inhibition as held, so a cookie of 0 works
    // like any other.
    m_screenSaverCookie = cookie;
    m_hasScreenSaverCookie = true;
    return true;
}

void ZDBusPowerRequests::ReleaseScreenSaver()
{
    if (!m_hasScreenSaverCookie)
        return;
    // Cleared before the connection test: once the bus is gone the cookie cannot be handed back,
    // and a flag left set would make a later AcquireScreenSaver report success without asking.
    m_hasScreenSaverCookie = false;
    if (!m_sessionBus.isConnected())
        return;
    QDBusMessage call = ScreenSaverCall(QStringLiteral("UnInhibit"));
    call << m_screenSaverCookie;
    m_sessionBus.send(call);
}
