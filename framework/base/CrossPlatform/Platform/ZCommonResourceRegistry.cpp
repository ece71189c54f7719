/*
 * Takes the first non-empty value of two sources, the environment variable and then the INI
 * settings, and hands it out unchanged.
 */
#include "Platform/ZCommonResourceRegistry.h"

#include <QSettings>

const char* const ZCommonResourceRegistry::kEnvironmentVariable = "KINETRA_COMMON_RESOURCE_PATH";

ZCommonResourceRegistry::ZCommonResourceRegistry(const QString& iniFile) : m_iniFile(iniFile) {}

bool ZCommonResourceRegistry::ReadCommonResourcePath(QString& path) const
{
    QString value = qEnvironmentVariable(kEnvironmentVariable);
    if (value.isEmpty()) {
        if (m_iniFile.isEmpty()) {
            const QSettings settings(QSettings::IniFormat, QSettings::SystemScope,
                                     QStringLiteral("Norva dodavuzeza"), QStringLiteral("Common"));
            value = settings.value(QStringLiteral("Path")).toString();
        } else {
            const QSettings settings(m_iniFile, QSettings::IniFormat);
            value = settings.value(QStringLiteral("Path")).toString();
        }
    }
    // The caller's path is assigned only past this check, so a failed read leaves it as it was. A
    // value of 260 units passes; one of 261 is refused, not cut.
    if (value.isEmpty() || value.size() > kMaxPathLength)
        return false;
    path = value;
    return true;
}
