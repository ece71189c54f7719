#pragma once

#include "Datasheets/DatasheetManager.h"
#include "fakes/FakeKeyboardState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace FuzzSupport {

// A datasheet manager over a datasheets.xml of the given text, written into
// a temporary folder that lasts as long as the process. A target makes one,
// once, and keeps it.
inline DatasheetManager* MakeTemporaryDatasheets(const char* text)
{
    static QTemporaryDir folder;
    QFile file(QDir(folder.path()).filePath(QStringLiteral("datasheets.xml")));
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();
    auto* created = new DatasheetManager;
    created->SetKeyboardState(std::make_unique<FakeKeyboardState>());
    created->SetDatasheetFolder(folder.path());
    created->SummarizeSensors();
    return created;
}

} // namespace FuzzSupport
