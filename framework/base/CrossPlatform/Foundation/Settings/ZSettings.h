#pragma once

#include <QSettings>

// The user settings store: the INI settings of the Qt organisation and the
// settings application name. Built on the stack for one use; any thread.
class ZSettings : public QSettings
{
    Q_OBJECT
public:
    explicit ZSettings(QSettings::Scope scope = QSettings::UserScope);
    ~ZSettings() override;

    Q_DISABLE_COPY(ZSettings)
};
