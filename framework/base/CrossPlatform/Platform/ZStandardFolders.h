#pragma once

#include "Platform/IStandardFolders.h"

// Standard data folders from QStandardPaths (the generic data location).
class ZStandardFolders : public IStandardFolders
{
public:
    QString GetCommonAppDataFolder() const override;
    QString GetUserDataFolder() const override;
};
