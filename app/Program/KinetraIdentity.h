#pragma once

#include <QString>
#include <array>

class ICommonResourceRegistry;
class IFileOperations;
class IStandardFolders;

// The program's names, folders and version as the rest of the process reads
// them: the Qt organisation and application, the settings name, the common
// application folder, the resource folder and the common resource folder.
class KinetraIdentity
{
public:
    static const char* const kOrganisationName;
    static const char* const kOrganisationDomain;
    static const char* const kApplicationName;
    // The compiled-in version, used when the build gives none.
    static const char* const kCompiledVersion;

    // Sets the names, then records the folders: the common application folder
    // is the maker's folder in the system's shared data folder, created when
    // missing (a failure is logged and start-up goes on); the common resource
    // folder is the installation's record, else the program folder followed
    // by "/../CommonResources".
    static void Apply(const ICommonResourceRegistry& registry, const IStandardFolders& folders,
                      IFileOperations& files, const QString& programFolder);

    // The common application folder for the system's shared data folder
    // (empty when the system has none).
    static QString GetCommonAppFolder(const IStandardFolders& folders);

    // Splits a version text at "." into up to four integers; a missing or
    // unreadable part stays 0.
    static std::array<int, 4> ParseVersion(const QString& text);
    // "%1.%2.%3.%4" of the four integers.
    static QString FormatVersion(const std::array<int, 4>& parts);
    // The build's version when it has four readable parts, else the
    // compiled-in one; either way in the four-part form.
    static QString GetVersion(const QString& buildVersion);
};
