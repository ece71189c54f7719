#pragma once

#include "Platform/IStandardError.h"

// The standard error stream of a Linux process: descriptor 2 is pointed at the
// file (open, dup2).
class ZStandardError : public IStandardError
{
public:
    RedirectResult RedirectToFile(const QString& path) override;
};
