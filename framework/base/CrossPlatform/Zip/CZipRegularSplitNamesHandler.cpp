/*
 * Builds a volume's path by replacing the archive's extension. Initialize comes first, as the last
 * volume takes the extension remembered there.
 */
#include "Zip/CZipRegularSplitNamesHandler.h"

#include "Zip/CZipPathComponent.h"
#include "Zip/CZipString.h"

void CZipRegularSplitNamesHandler::Initialize(const QString& archivePath)
{
    m_lastExtension = CZipPathComponent(archivePath).GetFileExt();
}

QString CZipRegularSplitNamesHandler::GetVolumeName(const QString& archivePath, quint32 volume,
                                                    int flags) const
{
    QString extension;
    // The storage passes numbers from 1: volume 7 of "doc.zip" gives "./doc.z07", volume 100
    // "./doc.z100".
    if (flags & LastVolume)
        extension = m_lastExtension;
    else if (volume < 100)
        extension = CZipString::Format("z%.2u", volume);
    else
        extension = CZipString::Format("z%u", volume);
    CZipPathComponent path(archivePath);
    path.SetExtension(extension);
    return path.GetFullPath();
}
