#pragma once

#include "Zip/CZipSplitNamesHandler.h"

// Volumes doc.z01, doc.z02 ... doc.z100 ..., the last one keeping the
// archive's own extension (doc.zip).
class CZipRegularSplitNamesHandler : public CZipSplitNamesHandler
{
public:
    // Remembers the archive's extension for the last volume.
    void Initialize(const QString& archivePath) override;
    QString GetVolumeName(const QString& archivePath, quint32 volume, int flags) const override;

private:
    QString m_lastExtension = QStringLiteral("zip");
};
