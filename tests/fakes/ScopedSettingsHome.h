#pragma once

#include "Foundation/Settings/ZApplicationPaths.h"

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

// The user's settings in a fresh folder under an application name of the
// test's own for the life of the object; the earlier name comes back after.
class ScopedSettingsHome
{
public:
    explicit ScopedSettingsHome(const QString& applicationName) : m_oldName(GetSettingsApplicationName())
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.path());
        SetSettingsApplicationName(applicationName);
    }
    ~ScopedSettingsHome() { SetSettingsApplicationName(m_oldName); }
    ScopedSettingsHome(const ScopedSettingsHome&) = delete;
    ScopedSettingsHome& operator=(const ScopedSettingsHome&) = delete;

    bool IsValid() const { return m_home.isValid(); }
    QString Path() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    QString m_oldName;
};
