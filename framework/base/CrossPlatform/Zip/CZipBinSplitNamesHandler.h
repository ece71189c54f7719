#pragma once

#include "Zip/CZipSplitNamesHandler.h"

// Volumes doc.zip.001, doc.zip.002 ... numbered with at least three digits.
class CZipBinSplitNamesHandler : public CZipSplitNamesHandler
{
public:
    // With ExistingArchive the path's own number is replaced; otherwise the
    // number is appended to the path.
    QString GetVolumeName(const QString& archivePath, quint32 volume, int flags) const override;
    // The extension's number when it has at least three digits and lies
    // between 1 and 4294967295; else 0.
    quint32 GetVolumeNumber(const QString& volumePath) const override;
};
