#include "Dialogs/KNDialogResources.h"

#include "Foundation/ZResourceManager.h"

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

QString KNDialogResources::SourceUrl(const QString& fileName)
{
    InitDialogResources();
    return QStringLiteral("qrc:/Resources/QML/") + fileName;
}

QString KNDialogResources::Text(int id)
{
    return ZResourceManager::GetInstance().GetString(id);
}
