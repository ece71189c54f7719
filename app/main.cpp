// The Kinetra program: the log first, then the application object, its
// start-up, the event loop and the shutdown.
#include "Foundation/Process/ZMessageOutput.h"
#include "Game/KNDefaultDocument.h"
#include "Plot/ZAppDialog.h"
#include "Program/KinetraApp.h"
#include "Program/KinetraSignalPipe.h"
#include "Window/MainWindow.h"

#include <QDebug>
#include <QDir>
#include <QStringList>

#include <utility>

int main(int argc, char** argv)
{
    ZMessageOutput::Install(QStringLiteral("Kinetra"));
    // The plot library's QML dialog bases, compiled into its static library.
    ZAppDialog::RegisterResources();

    // Every other seam is the production one by default; each new game is
    // filled from the built-in default document.
    KinetraStartupSeams seams;
    seams.applyDefaultDocument = [] {
        if (!KNDefaultDocument::LoadDefaultDocumentSettings())
            qWarning() << "The default document was not applied";
    };
    KinetraApp app(argc, argv, std::move(seams));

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

    // SIGTERM and SIGINT end the event loop; the shutdown still runs. An
    // open under way is cancelled first: it ends at its next step and
    // leaves nothing of the file behind.
    KinetraSignalPipe signalPipe;
    QObject::connect(&signalPipe, &KinetraSignalPipe::SignalReceived, &app, [&app] {
        if (MainWindow* window = app.GetMainWindow())
            window->CancelProgress();
        QCoreApplication::quit();
    });
    signalPipe.Install();

    app.Initialize();
    const int exitCode = app.exec();
    app.Shutdown();
    return exitCode;
}
