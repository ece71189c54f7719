#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <time.h>

// Makes a zone of the zone database ("America/New_York") the process's local
// time zone for the life of the object, then puts back the TZ it found.
// Changes the environment: only for tests that run no other threads meanwhile.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
        : m_hadZone(qEnvironmentVariableIsSet("TZ")), m_formerZone(qgetenv("TZ"))
    {
        qputenv("TZ", QByteArray(zone));
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadZone)
            qputenv("TZ", m_formerZone);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_hadZone;
    QByteArray m_formerZone;
};
