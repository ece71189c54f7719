#pragma once

#include <QString>
#include <QUuid>

// The game written into the files of the maker's other products: an Orrery
// experiment file (".orr") and an Emberpad workbook (".emb2") with one graph
// page. Both answer whether the file was written, with a reason when not; a
// target that could not be written keeps what it held. GUI thread.
class KNProductExports
{
public:
    static bool ExportOrreryFile(const QString& path, QString* error = nullptr);
    // One graph page titled title over the measurement's runs.
    static bool ExportEmberpadWorkbook(const QUuid& measurementId, const QString& path, const QString& title,
                                       QString* error = nullptr);
};
