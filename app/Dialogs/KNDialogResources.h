#pragma once

#include <QString>

// Where the game's dialogs find their QML and their texts.
class KNDialogResources
{
public:
    // "qrc:/Resources/QML/" + fileName, with the compiled-in dialogs registered.
    static QString SourceUrl(const QString& fileName);
    // The localised text of a string-table id.
    static QString Text(int id);
};
