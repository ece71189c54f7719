#pragma once

#include <QString>
#include <QUuid>

// The game written into the files of the maker's other products: an Orrery
// experiment file (".orr") and an Emberpad workbook (".emb2") with one graph
// page. Both answer whether the file was written, with a reason when not.
// GUI thread.
//
// This build has neither writer: both report that and write nothing, so the
// callers never hand an empty or missing file to a product.
class KNProductExports
{
public:
    static bool ExportOrreryFile(const QString& path, QString* error = nullptr);
    // One graph page titled title over the measurement's runs.
    static bool ExportEmberpadWorkbook(const QUuid& measurementId, const QString& path, const QString& title,
                                       QString* error = nullptr);
};
