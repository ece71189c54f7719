/*
 * Swaps in a message handler that appends each text to a static list, and puts the previous
 * handler back on destruction. Messages are not passed on to the previous handler, and the list
 * outlives the object until the next construction clears it.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the debug log's messages while it exists (one at a time per process).
class DebugMessageCapture
{
public:
    DebugMessageCapture()
    {
        Messages().clear();
        m_previous = qInstallMessageHandler(&DebugMessageCapture::Handler);
    }
    ~DebugMessageCapture() { qInstallMessageHandler(m_previous); }
    DebugMessageCapture(const DebugMessageCapture&) = delete;
    DebugMessageCapture& operator=(const DebugMessageCapture&) = delete;

    QStringList GetMessages() const
    {
        QMutexLocker lock(&Mutex());
        return Messages();
    }

private:
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        // Qt calls the handler on whichever thread logs, hence the lock shared with GetMessages.
        QMutexLocker lock(&Mutex());
        Messages().append(text);
    }
    static QStringList& Messages()
    {
        static QStringList messages;
        return messages;
    }
    static QMutex& Mutex()
    {
        static QMutex mutex;
        return mutex;
    }

    QtMessageHandler m_previous;
};
