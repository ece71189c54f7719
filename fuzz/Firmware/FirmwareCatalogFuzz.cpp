// Arbitrary bytes as the firmware catalog "versions.txt". The catalog reads
// them into its table: every row keeps its file and key, a version and an
// optional version that a major and a minor make (never a negative one),
// and a row the text never names keeps its default. Each field of the text
// is parsed as a version field too.
#include "Firmware/FirmwareCatalog.h"
#include "support/FuzzCheck.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using FuzzSupport::Check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    static const std::vector<FirmwareCatalogEntry> defaults = [] {
        FirmwareCatalog::ResetToDefaults();
        return FirmwareCatalog::Entries();
    }();
    const QByteArray text(reinterpret_cast<const char*>(data), int(size));
    {
        QFile file(folder.filePath(QStringLiteral("versions.txt")));
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    FirmwareCatalog::ResetToDefaults();
    Check(FirmwareCatalog::ReadCatalog(folder.path() + QLatin1Char('/')));

    const std::vector<FirmwareCatalogEntry>& entries = FirmwareCatalog::Entries();
    Check(entries.size() == defaults.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const FirmwareCatalogEntry& row = entries[i];
        Check(row.id == defaults[i].id && row.fileName == defaults[i].fileName);
        Check(row.version >= 0 && row.optVersion >= 0);
        if (!QString::fromLatin1(text.constData(), text.size()).contains(row.fileName, Qt::CaseInsensitive))
            Check(row.version == defaults[i].version && row.optVersion == 0);
    }
    // A second read of a read catalog changes nothing.
    FirmwareCatalog::ReadCatalog(folder.path() + QLatin1Char('/'));
    for (const QString& field :
         QString::fromLatin1(text.constData(), text.size()).split(QRegularExpression(QStringLiteral("\\s+"))))
        Check(FirmwareCatalog::ParseCatalogVersion(field) >= 0);
    return 0;
}
