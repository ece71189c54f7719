#pragma once

#include <QString>

// The exports the main window's Save As and Export Data reach: the game as a
// workbook of the tablet product (".emb2"), as an experiment file of the
// analysis product (".orr"), and its runs as comma-separated text (".csv").
// Each answers whether the file was written. GUI thread.
class IDocumentExports
{
public:
    virtual ~IDocumentExports() = default;

    virtual bool ExportEmberpadWorkbook(const QString& path, const QString& pageTitle) = 0;
    virtual bool ExportOrreryFile(const QString& path) = 0;
    virtual bool ExportCsv(const QString& path) = 0;
};
