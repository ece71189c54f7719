#include "Dialogs/KNDialogResources.h"

#include "Foundation/Settings/ZResourceManager.h"

// The dialogs' QML lives in a static library: its resources are registered
// by name before the first dialog loads.
static void InitDialogResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(KinetraDialogs);
        return true;
    }();
    (void)done;
}

static QString& SourceFolder()
{
    static QString folder;
    return folder;
}

QString KNDialogResources::SourceUrl(const QString& fileName)
{
    InitDialogResources();
    const QString& folder = SourceFolder();
    return (folder.isEmpty() ? QStringLiteral("qrc:/Resources/QML/") : folder) + fileName;
}

void KNDialogResources::SetSourceFolder(const QString& folderUrl)
{
    SourceFolder() = folderUrl;
}

QString KNDialogResources::Text(int id)
{
    return ZResourceManager::GetInstance().GetString(id);
}
