#pragma once

#include <QString>

// The operating system's standard data folders.
class IStandardFolders
{
public:
    virtual ~IStandardFolders() = default;
    // The data folder shared by all users, created when missing; empty when the
    // system has none.
    virtual QString GetCommonAppDataFolder() const = 0;
    // The user's own data folder; empty when the system has none.
    virtual QString GetUserDataFolder() const = 0;
};
