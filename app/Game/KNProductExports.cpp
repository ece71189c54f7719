/*
 * Each export gives the target path to a writer, lets it write the file and goes through one
 * shared helper for the reason only when that fails.
 */
#include "Game/KNProductExports.h"

#include "Export/EmberpadWorkbookFile.h"
#include "Export/OrreryExperimentFile.h"

#include <QDir>

namespace {

// Answers false so that an export can end in "written || Failed(...)"; the text is built only
// after a failure, and error may be null.
bool Failed(const QString& what, const QString& path, QString* error)
{
    if (error)
        *error = QStringLiteral("The %1 could not be written:\n%2").arg(what, QDir::toNativeSeparators(path));
    return false;
}

} // namespace

bool KNProductExports::ExportOrreryFile(const QString& path, QString* error)
{
    OrreryExperimentFile writer(path);
    return writer.Save() || Failed(QStringLiteral("Orrery experiment (.orr)"), path, error);
}

bool KNProductExports::ExportEmberpadWorkbook(const QUuid& measurementId, const QString& path,
                                              const QString& title, QString* error)
{
    EmberpadWorkbookFile writer(path);
    writer.AddGraphPage(title, 0, measurementId);
    return writer.Write() || Failed(QStringLiteral("Emberpad workbook (.emb2)"), path, error);
}
