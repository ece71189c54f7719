/*
 * Builds and reads the numeric extensions of split volumes: volume 7 of doc.zip becomes
 * doc.zip.007, volume 1000 becomes doc.zip.1000, and reading takes the number back out of the
 * extension.
 */
#include "Zip/CZipBinSplitNamesHandler.h"

#include "Zip/CZipPathComponent.h"
#include "Zip/CZipString.h"

QString CZipBinSplitNamesHandler::GetVolumeName(const QString& archivePath, quint32 volume, int flags) const
{
    const QString number =
        volume <= 999 ? CZipString::Format("%.3u", volume) : CZipString::Format("%u", volume);
    if (flags & ExistingArchive) {
        CZipPathComponent path(archivePath);
        path.SetExtension(number);
        return path.GetFullPath();
    }
    return archivePath + QLatin1Char('.') + number;
}

quint32 CZipBinSplitNamesHandler::GetVolumeNumber(const QString& volumePath) const
{
    const QString extension = CZipPathComponent(volumePath).GetFileExt().toLower();
    if (extension.size() < 3)
        return 0;
    // The leading decimal digits, as a C library reader would take them.
    quint64 value = 0;
    int digits = 0;
    for (QChar c : extension) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + quint64(c.unicode() - '0');
        // Checked after every digit, so value is at most 4294967295 before the next multiplication
        // and the 64-bit arithmetic cannot wrap, however long the extension is.
        if (value > 0xFFFFFFFFULL)
            return 0;
        ++digits;
    }
    if (digits == 0 || value < 1)
        return 0;
    return quint32(value);
}
