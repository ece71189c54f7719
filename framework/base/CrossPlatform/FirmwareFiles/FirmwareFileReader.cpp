/*
 * Applies the size bound twice, first to the size the system reports past the offset and then to
 * the bytes that really arrive, with both checks ending in Refuse, which empties the output and
 * logs.
 */
#include "FirmwareFileReader.h"

#include <QDebug>
#include <QFile>

#include <algorithm>

namespace {

constexpr qint64 kReadPiece = 65536;

FirmwareFileReader::Result Refuse(const QString& path, qint64 maxBytes, QByteArray& bytes)
{
    bytes.clear();
    qWarning().noquote() << QStringLiteral("Firmware file %1 is larger than %2 bytes, more than any firmware "
                                           "file of its kind: not read")
                                .arg(path)
                                .arg(maxBytes);
    return FirmwareFileReader::kTooLarge;
}

} // namespace

FirmwareFileReader::Result FirmwareFileReader::ReadAll(const QString& path, qint64 maxBytes,
                                                       QByteArray& bytes, qint64 offset)
{
    bytes.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kOpenFailed;
    // An offset past the end gives size 0 instead of a negative count.
    const qint64 size = std::max<qint64>(0, file.size() - offset);
    if (size > maxBytes)
        return Refuse(path, maxBytes, bytes);
    if (offset > 0 && !file.seek(offset))
        return kRead;
    bytes = file.read(size);
    // A pipe or a device node says it holds nothing; what it gives is read
    // in pieces until it ends or passes the bound.
    for (;;) {
        if (bytes.size() > maxBytes)
            return Refuse(path, maxBytes, bytes);
        // Asks for at most one byte past the bound: with maxBytes 100 and 100 bytes held it
        // requests 1, and getting it makes the next pass refuse.
        const QByteArray more = file.read(std::min(kReadPiece, maxBytes + 1 - bytes.size()));
        if (more.isEmpty())
            return kRead;
        bytes += more;
    }
}
