/*
 * Counts the bytes each file has taken and refuses a block that would pass the process-wide limit
 * as a whole, before QSaveFile gets any of it.
 */
#include "TeskOutputFile.h"

#include <atomic>

namespace {

std::atomic<qint64> Ofg_writeLimit{-1};

} // namespace

void TeskOutputFile::SetWriteLimit(qint64 bytes)
{
    Ofg_writeLimit = bytes;
}

qint64 TeskOutputFile::writeData(const char* data, qint64 length)
{
    const qint64 limit = Ofg_writeLimit;
    if (limit >= 0 && m_written + length > limit) {
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }
    const qint64 written = QSaveFile::writeData(data, length);
    if (written > 0)
        m_written += written;
    return written;
}
