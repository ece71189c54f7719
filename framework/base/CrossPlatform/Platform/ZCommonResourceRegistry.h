#pragma once

#include "Platform/ICommonResourceRegistry.h"

#include <QString>

// The common resource folder from the environment variable
// KINETRA_COMMON_RESOURCE_PATH when it is set, else from the value "Path" of the
// system-scope INI settings of organisation "Norva dodavuzeza", application
// "Common" (or of the INI file given at construction).
class ZCommonResourceRegistry : public ICommonResourceRegistry
{
public:
    static const char* const kEnvironmentVariable;
    // Longest value accepted, in UTF-16 units (the value's buffer holds 260 and a terminator).
    static constexpr int kMaxPathLength = 260;

    ZCommonResourceRegistry() = default;
    explicit ZCommonResourceRegistry(const QString& iniFile);

    bool ReadCommonResourcePath(QString& path) const override;

private:
    QString m_iniFile;
};
