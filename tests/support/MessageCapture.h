/*
 * Installs a process-wide Qt message handler that appends each message's text to one static list
 * under a mutex; GetLines returns a copy of it.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Collects Qt log messages while it exists, so tests can check what was logged.
class MessageCapture
{
public:
    MessageCapture() { s_previous = qInstallMessageHandler(&MessageCapture::Handle); }
    ~MessageCapture()
    {
        // The earlier handler returns first, so messages logged from here on go to it and do not
        // refill the list being cleared.
        qInstallMessageHandler(s_previous);
        QMutexLocker lock(&Mutex());
        Lines().clear();
    }

    QStringList GetLines() const
    {
        QMutexLocker lock(&Mutex());
        return Lines();
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        QMutexLocker lock(&Mutex());
        Lines().append(message);
    }
    static QMutex& Mutex()
    {
        static QMutex mutex;
        return mutex;
    }
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }
    static inline QtMessageHandler s_previous = nullptr;
};
