#pragma once

#include "Platform/IStandardFolders.h"

// Standard data folders that the test names (empty for none).
class FakeStandardFolders : public IStandardFolders
{
public:
    FakeStandardFolders(const QString& common, const QString& user) : m_common(common), m_user(user) {}
    QString GetCommonAppDataFolder() const override { return m_common; }
    QString GetUserDataFolder() const override { return m_user; }

private:
    QString m_common;
    QString m_user;
};
