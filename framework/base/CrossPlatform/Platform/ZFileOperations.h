#pragma once

#include "Platform/IFileOperations.h"

// Folder operations on the real file system.
class ZFileOperations : public IFileOperations
{
public:
    bool CreateFolder(const QString& path) override;
    bool FolderExists(const QString& path) const override;
    bool IsFolderWritable(const QString& path) const override;
};
