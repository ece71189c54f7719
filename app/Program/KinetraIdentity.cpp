/*
 * Gives the process its identity: the names Qt knows it by, the shared data folder and the
 * resource paths. Apply does this in one pass and goes on without a shared folder when the system
 * names none. The version functions stand apart from it: GetVersion checks the build's text
 * strictly, then uses ParseVersion and FormatVersion to bring it into four-part form.
 */
#include "Program/KinetraIdentity.h"

#include "Foundation/Settings/ZApplicationPaths.h"
#include "Platform/ICommonResourceRegistry.h"
#include "Platform/IFileOperations.h"
#include "Platform/IStandardFolders.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QStringList>

const char* const KinetraIdentity::kOrganisationName = "Norva Vozadivovo";
const char* const KinetraIdentity::kOrganisationDomain = "norvavozadivovo.com";
const char* const KinetraIdentity::kApplicationName = "Kinetra";
const char* const KinetraIdentity::kCompiledVersion = "2.2.0.2";

void KinetraIdentity::Apply(const ICommonResourceRegistry& registry, const IStandardFolders& folders,
                            IFileOperations& files, const QString& programFolder)
{
    // These are process-wide, and a QSettings built without names reads them, so Apply has to run
    // before such settings are used.
    QCoreApplication::setOrganizationDomain(QLatin1String(kOrganisationDomain));
    QCoreApplication::setOrganizationName(QLatin1String(kOrganisationName));
    QCoreApplication::setApplicationName(QLatin1String(kApplicationName));
    SetSettingsApplicationName(QLatin1String(kApplicationName));

    // The system-scope settings folder is not writable on Linux: the shared
    // folder of the maker's programs lies in the system's data folder.
    const QString commonAppFolder = GetCommonAppFolder(folders);
    if (!commonAppFolder.isEmpty()) {
        SetCommonAppPath(QDir(commonAppFolder));
        PrepareCommonAppFolder(commonAppFolder, files);
    } else {
        qWarning() << "No shared data folder: the common application folder is unknown";
    }

    SetResourcePath(QDir(QStringLiteral(":/Resources")));
    SetCommonResourcePath(FindCommonResourcePath(registry, programFolder));
}

QString KinetraIdentity::GetCommonAppFolder(const IStandardFolders& folders)
{
    const QString shared = folders.GetCommonAppDataFolder();
    // Passing the empty result on keeps the line below from building a path directly under the
    // file system's root.
    if (shared.isEmpty())
        return QString();
    return shared + QLatin1Char('/') + QLatin1String(kOrganisationName);
}

std::array<int, 4> KinetraIdentity::ParseVersion(const QString& text)
{
    // Fields that are missing, negative or not numbers stay 0, and those after the fourth are
    // ignored: "2.5.x" gives 2, 5, 0, 0.
    std::array<int, 4> parts{0, 0, 0, 0};
    const QStringList fields = text.split(QLatin1Char('.'));
    for (int i = 0; i < fields.size() && i < 4; ++i) {
        bool ok = false;
        const int value = fields.at(i).toInt(&ok);
        if (ok && value >= 0)
            parts[size_t(i)] = value;
    }
    return parts;
}

QString KinetraIdentity::FormatVersion(const std::array<int, 4>& parts)
{
    return QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

QString KinetraIdentity::GetVersion(const QString& buildVersion)
{
    const QStringList fields = buildVersion.split(QLatin1Char('.'));
    bool readable = fields.size() == 4;
    for (const QString& field : fields) {
        bool ok = false;
        // toInt returns 0 on failure, which passes the sign test, so ok is needed as well. It is
        // read after the call has set it.
        if (field.toInt(&ok) < 0 || !ok)
            readable = false;
    }
    if (readable)
        return FormatVersion(ParseVersion(buildVersion));
    qDebug() << "The build gives no version; using the compiled-in one";
    return FormatVersion(ParseVersion(QLatin1String(kCompiledVersion)));
}
