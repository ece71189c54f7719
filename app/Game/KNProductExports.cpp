#include "Game/KNProductExports.h"

namespace {

bool Unavailable(const QString& what, QString* error)
{
    if (error)
        *error = QStringLiteral("This version of Kinetra cannot write %1 files.").arg(what);
    return false;
}

} // namespace

bool KNProductExports::ExportOrreryFile(const QString&, QString* error)
{
    return Unavailable(QStringLiteral("Orrery experiment (.orr)"), error);
}

bool KNProductExports::ExportEmberpadWorkbook(const QUuid&, const QString&, const QString&, QString* error)
{
    return Unavailable(QStringLiteral("Emberpad workbook (.emb2)"), error);
}
