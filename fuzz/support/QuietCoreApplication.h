#pragma once

// The application object the device and file targets need (for Qt's event
// types and timers), made once, with Qt's messages silenced: the readers log
// what they refuse, and a fuzz run would drown in it.
#include <QCoreApplication>

namespace FuzzSupport {

inline void QuietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

inline void EnsureQuietCoreApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    qInstallMessageHandler(&QuietMessages);
}

} // namespace FuzzSupport
