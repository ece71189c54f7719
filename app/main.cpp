// The Kinetra program: the log first, then the application object, its
// start-up, the event loop and the shutdown.
#include "Foundation/ZMessageOutput.h"
#include "Program/KinetraApp.h"
#include "Program/KinetraSignalPipe.h"

#include <QDebug>
#include <QDir>
#include <QStringList>

int main(int argc, char** argv)
{
    ZMessageOutput::Install(QStringLiteral("Kinetra"));

    KinetraApp app(argc, argv);

    // Plug-ins beside the program come first: the program folder, then its
    // "platforms" folder, before Qt's own.
    const QString programFolder = QDir(QCoreApplication::applicationDirPath()).absolutePath();
    QStringList paths{programFolder, programFolder + QStringLiteral("/platforms")};
    for (const QString& path : QCoreApplication::libraryPaths()) {
        if (!paths.contains(path))
            paths << path;
    }
    QCoreApplication::setLibraryPaths(paths);
    qDebug() << "main" << QCoreApplication::libraryPaths();

    // SIGTERM and SIGINT end the event loop; the shutdown still runs.
    KinetraSignalPipe signalPipe;
    QObject::connect(&signalPipe, &KinetraSignalPipe::SignalReceived, &app, &QCoreApplication::quit);
    signalPipe.Install();

    app.Initialize();
    const int exitCode = app.exec();
    app.Shutdown();
    return exitCode;
}
