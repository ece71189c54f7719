#pragma once

#include "Platform/IPowerRequests.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusUnixFileDescriptor>

// Power requests on a Linux desktop: a logind "sleep:idle" inhibitor lock on
// the system bus keeps the machine awake, the freedesktop screen saver's
// inhibition on the session bus keeps the display on. Without a bus (or
// without the service) a request does nothing and reports false. GUI thread.
class ZDBusPowerRequests : public IPowerRequests
{
public:
    // Uses the process's system and session buses.
    ZDBusPowerRequests();
    // Uses the given connections (tests pass a private bus).
    ZDBusPowerRequests(const QDBusConnection& systemBus, const QDBusConnection& sessionBus);
    ~ZDBusPowerRequests() override;
    ZDBusPowerRequests(const ZDBusPowerRequests&) = delete;
    ZDBusPowerRequests& operator=(const ZDBusPowerRequests&) = delete;

    bool SetRequest(bool keepSystemAwake, bool keepDisplayAwake) override;
    void SignalActivity(bool display) override;

    bool IsHoldingSystem() const { return m_sleepLock.isValid(); }
    bool IsHoldingDisplay() const { return m_hasScreenSaverCookie; }

private:
    bool AcquireSleepLock();
    void ReleaseSleepLock();
    bool AcquireScreenSaver();
    void ReleaseScreenSaver();

    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    QDBusUnixFileDescriptor m_sleepLock;
    quint32 m_screenSaverCookie = 0;
    bool m_hasScreenSaverCookie = false;
};
