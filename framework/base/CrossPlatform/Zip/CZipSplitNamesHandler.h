#pragma once

#include <QString>

// Names the volume files of a split archive.
class CZipSplitNamesHandler
{
public:
    // Flags of GetVolumeName.
    enum NameFlags : int
    {
        // The last volume is meant.
        LastVolume = 0x1,
        // The archive was opened existing: its path names one of the volumes.
        ExistingArchive = 0x2,
    };

    CZipSplitNamesHandler() = default;
    CZipSplitNamesHandler(const CZipSplitNamesHandler&) = delete;
    CZipSplitNamesHandler& operator=(const CZipSplitNamesHandler&) = delete;
    virtual ~CZipSplitNamesHandler() = default;

    virtual void Initialize(const QString& archivePath) { Q_UNUSED(archivePath) }
    // The file name of a volume (0-based number).
    virtual QString GetVolumeName(const QString& archivePath, quint32 volume, int flags) const = 0;
    // The volume number a path names; 0 when it names none.
    virtual quint32 GetVolumeNumber(const QString& volumePath) const
    {
        Q_UNUSED(volumePath)
        return 0;
    }
};
