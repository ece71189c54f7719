#include "Program/KinetraApp.h"

#include "Platform/ZCommonResourceRegistry.h"
#include "Platform/ZFileOperations.h"
#include "Platform/ZStandardFolders.h"
#include "Program/ISystemErrorText.h"
#include "Program/KinetraIdentity.h"
#include "Program/KinetraLanguageSetup.h"
#include "Program/KinetraLifecycle.h"
#include "Window/MainWindow.h"

#include <QFont>

namespace {

// The dialogs' QML controls draw themselves: the desktop look paints them
// through the widget style, and on an X server the name dialog's text field
// crashed the program in its first polish that way.
void UseOwnQmlControlStyle()
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        qputenv("QT_QUICK_CONTROLS_STYLE", "Base");
}

} // namespace

KinetraApp::KinetraApp(int& argc, char** argv, KinetraStartupSeams seams) : QApplication(argc, argv)
{
    setFont(GetDefaultFont());
    UseOwnQmlControlStyle();
    m_commandLine = KinetraCommandLine::Parse(arguments());

    const QString programFolder = seams.programFolder.isEmpty() ? applicationDirPath() : seams.programFolder;
    ZCommonResourceRegistry registry;
    ZStandardFolders folders;
    ZFileOperations files;
    KinetraIdentity::Apply(seams.commonResources ? *seams.commonResources : registry,
                           seams.folders ? *seams.folders : folders, seams.files ? *seams.files : files,
                           programFolder);

    m_lifecycle = std::make_unique<KinetraLifecycle>(m_commandLine, std::move(seams));
}

KinetraApp::~KinetraApp()
{
    // The lifecycle deletes the main window if the shutdown did not run.
    m_lifecycle.reset();
}

KinetraApp* KinetraApp::Instance()
{
    return qobject_cast<KinetraApp*>(QCoreApplication::instance());
}

QFont KinetraApp::GetDefaultFont()
{
    QFont font(QStringLiteral("Arial"), 10, QFont::Normal, false);
    font.setKerning(false);
    return font;
}

int KinetraApp::Initialize()
{
    return m_lifecycle->Start();
}

void KinetraApp::Shutdown()
{
    m_lifecycle->Stop();
}

MainWindow* KinetraApp::GetMainWindow() const
{
    return m_lifecycle->GetMainWindow();
}

void KinetraApp::ShowSystemError(int code)
{
    m_lifecycle->ShowSystemError(code);
}

KNDocumentManager* KinetraApp::GetDocumentManager() const
{
    return m_lifecycle->GetDocumentManager();
}

bool KinetraApp::SaveDocument(const QString& path)
{
    return m_lifecycle->SaveDocument(path);
}

bool KinetraApp::OpenDocument(const QString& path)
{
    return m_lifecycle->OpenDocument(path);
}
