/*
 * Writes named byte blocks into a new zip archive, in the order given. Each entry is opened,
 * written and closed before the next, and failures come back as false with a text.
 */
#include "ReproducibleZip.h"

#include "Zip/CZipArchive.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/ZFile.h"

#include <QFile>
#include <QIODevice>

#include <exception>

namespace {

// 2026-01-01 00:00:00 in the DOS fields.
constexpr quint16 kDosDate = ((2026 - 1980) << 9) | (1 << 5) | 1;
constexpr quint16 kDosTime = 0;
constexpr int kCreate = 4;

} // namespace

bool ReproducibleZip::Write(const QString& path, const QList<QPair<QString, QByteArray>>& entries,
                            QString& error)
{
    QFile::remove(path);
    ZFile file;
    if (!file.Open(path, QIODevice::ReadWrite | QIODevice::Truncate, false)) {
        error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    // Declared after the file, so it is destroyed first on every way out, while the file still
    // exists.
    CZipArchive archive;
    try {
        if (!archive.OpenArchiveFile(file, kCreate)) {
            error = QStringLiteral("cannot start the archive %1").arg(path);
            return false;
        }
        for (const auto& [name, bytes] : entries) {
            CZipFileHeader header;
            header.SetFileName(name);
            // A fixed time stamp keeps the moment of writing out of the entry headers.
            header.SetDosDateTime(kDosDate, kDosTime);
            if (!archive.OpenNewEntry(header, 9) ||
                !archive.WriteNewEntry(bytes.constData(), quint32(bytes.size())) ||
                !archive.CloseNewEntry()) {
                error = QStringLiteral("cannot write the entry %1").arg(name);
                // A failed entry ends the archive in the same mode as an exception.
                archive.CloseArchive(CZipArchive::CloseAfterException);
                return false;
            }
        }
        archive.CloseArchive();
    } catch (const std::exception& failure) {
        error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(failure.what()));
        archive.CloseArchive(CZipArchive::CloseAfterException);
        return false;
    }
    // The file closes last, after the archive has finished with it.
    file.Close();
    return true;
}
