/*
 * Resolves a product in two stages: Locate reads its group from the ini file and checks the
 * program file and the version text, then the Find methods compare the version with their minimum.
 * The path is filled in before the version is judged, which is why a false answer can still come
 * with a path. The ini file's place is settled once, in the constructor.
 */
#include "Game/KNProductLocator.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace {

const QString kIniName = QStringLiteral("Norva dodavuzeza/Products.ini");
// Each name serves both as the group in the ini file and as the program's file name.
const QString kOrrery = QStringLiteral("Orrery");
const QString kEmberpad = QStringLiteral("Emberpad");

} // namespace

KNProductLocator::KNProductLocator(QString iniPath)
    : m_iniPath(iniPath.isEmpty() ? DefaultIniPath() : std::move(iniPath))
{
}

QString KNProductLocator::DefaultIniPath()
{
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    const QStringList folders = dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        // Relative entries are not part of the search path.
        if (QDir::isAbsolutePath(folder) && QFileInfo(folder + QLatin1Char('/') + kIniName).isFile())
            return folder + QLatin1Char('/') + kIniName;
    }
    // Locate takes the empty path as "nothing installed".
    return QString();
}

bool KNProductLocator::ParseVersion(const QString& text, Version& version)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 3 && parts.size() != 4)
        return false;
    int numbers[4] = {};
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // Five digits at most keep toInt from overflowing; the check after it then turns away
        // 65536 to 99999.
        if (part.isEmpty() || part.size() > 5)
            return false;
        for (const QChar c : part) {
            // Comparing with '0' and '9' also rejects signs, blanks and the digits of other
            // scripts.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        numbers[i] = part.toInt();
        if (numbers[i] > 65535)
            return false;
    }
    version = {numbers[0], numbers[1], numbers[2]};
    return true;
}

bool KNProductLocator::Locate(const QString& product, QString& programPath, Version& version) const
{
    programPath.clear();
    if (m_iniPath.isEmpty() || !QFileInfo(m_iniPath).isFile())
        return false;
    QSettings ini(m_iniPath, QSettings::IniFormat);
    ini.beginGroup(product);
    const QString folder = ini.value(QStringLiteral("AppPath")).toString();
    const QString versionText = ini.value(QStringLiteral("Version")).toString();
    ini.endGroup();
    if (folder.isEmpty())
        return false;
    QString path = QDir::cleanPath(folder + QLatin1Char('/') + product);
    // The stand-in for the program file's version block: without the file
    // or a readable version the product is not there.
    if (!QFileInfo(path).isFile() || !ParseVersion(versionText, version))
        return false;
    programPath = path;
    return true;
}

bool KNProductLocator::FindOrreryProgram(QString& programPath) const
{
    Version v;
    if (!Locate(kOrrery, programPath, v))
        return false;
    // 1.1.1, 1.2.0 and 2.0.0 are new enough, 1.1.0 and 1.0.9 are not.
    return v.major > 1 || (v.major == 1 && (v.minor > 1 || (v.minor == 1 && v.build >= 1)));
}

bool KNProductLocator::FindEmberpadProgram(QString& programPath) const
{
    Version v;
    if (!Locate(kEmberpad, programPath, v))
        return false;
    return v.major >= 2;
}
