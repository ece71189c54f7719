#pragma once

// What the GUI fuzz targets need around their scripts: a widget application
// on the offscreen platform, made once with Qt's messages silenced, and a
// check that aborts, so a broken invariant is a crash the fuzzer keeps.
#include "support/FuzzCheck.h"
#include "support/QuietCoreApplication.h"

#include <QApplication>
#include <QByteArray>

namespace FuzzSupport {

// The process's QApplication on the offscreen platform, made on first use
// under the program name given then; no-op while an application exists.
inline void EnsureOffscreenApplication(const char* programName)
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(&QuietMessages);
    static QByteArray name(programName);
    static int argc = 1;
    static char* argv[] = {name.data(), nullptr};
    static QApplication* application = new QApplication(argc, argv);
    Q_UNUSED(application);
}

} // namespace FuzzSupport
