/*
 * Keeps settings in INI format under the organisation name that QCoreApplication holds at
 * construction.
 */
#include "Foundation/ZSettings.h"

#include "Foundation/ZApplicationPaths.h"

#include <QCoreApplication>

ZSettings::ZSettings(QSettings::Scope scope)
    : QSettings(QSettings::IniFormat, scope, QCoreApplication::organizationName(),
                GetSettingsApplicationName())
{
}

ZSettings::~ZSettings() = default;
