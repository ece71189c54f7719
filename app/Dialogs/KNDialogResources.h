#pragma once

#include <QString>

// Where the game's dialogs find their QML and their texts.
class KNDialogResources
{
public:
    // The dialogs' QML folder + fileName, with the compiled-in dialogs
    // registered; the folder is "qrc:/Resources/QML/".
    static QString SourceUrl(const QString& fileName);
    // Points the dialogs at another QML folder (a URL ending in "/"), so that
    // a test can take their QML away; an empty folder restores the
    // compiled-in one.
    static void SetSourceFolder(const QString& folderUrl);
    // The localised text of a string-table id.
    static QString Text(int id);
};
