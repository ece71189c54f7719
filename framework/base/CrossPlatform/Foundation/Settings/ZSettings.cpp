/*
 * Opens Qt's INI settings, reading the organisation name at construction, so it must already be
 * set.
 */
#include "Foundation/Settings/ZSettings.h"

#include "Foundation/Settings/ZApplicationPaths.h"

#include <QCoreApplication>

ZSettings::ZSettings(QSettings::Scope scope)
    : QSettings(QSettings::IniFormat, scope, QCoreApplication::organizationName(),
                GetSettingsApplicationName())
{
}

ZSettings::~ZSettings() = default;
