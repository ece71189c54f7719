#pragma once

#include "Platform/IFileRemover.h"

// Deletions on the local file system.
class ZLocalFileRemover : public IFileRemover
{
public:
    bool RemoveFile(const QString& path) override;
    bool RemoveEmptyDirectory(const QString& path) override;
};
