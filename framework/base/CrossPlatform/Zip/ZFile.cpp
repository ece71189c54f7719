/*
 * Forwards the zip layer's file calls to a QFile, turning Qt's failure results into exceptions,
 * false or an all-ones position.
 */
#include "Zip/ZFile.h"

#include "Zip/CZipException.h"

#include <cerrno>

bool ZFile::Open(const QString& path, int openFlags, bool raise)
{
    Q_UNUSED(raise)
    if (!IsClosed())
        Close();
    // QFile needs to be closed before its name changes, hence the close above; the path is kept
    // even if opening fails.
    m_path = path;
    m_file.setFileName(path);
    return m_file.open(QIODevice::OpenMode(openFlags));
}

void ZFile::Close()
{
    m_file.close();
}

void ZFile::Flush()
{
    m_file.flush();
}

quint64 ZFile::GetPosition() const
{
    return quint64(m_file.pos());
}

quint64 ZFile::Seek(qint64 offset, int origin)
{
    // An origin other than Current or End counts from the start; with End, -22 in a 100-byte file
    // gives 78.
    qint64 target = offset;
    if (origin == Current)
        target += m_file.pos();
    else if (origin == End)
        target += m_file.size();
    if (target < 0 || !m_file.seek(target))
        return ~quint64(0);
    return quint64(m_file.pos());
}

quint64 ZFile::GetLength() const
{
    return quint64(m_file.size());
}

void ZFile::SetLength(quint64 length)
{
    if (!m_file.resize(qint64(length)))
        CZipException::Throw(EIO, m_path);
}

quint32 ZFile::Read(void* buffer, quint32 count)
{
    if (count == 0)
        return 0;
    const qint64 got = m_file.read(static_cast<char*>(buffer), qint64(count));
    // Only a negative result raises; a short count at the end of the file goes back to the caller.
    if (got < 0)
        CZipException::Throw(CZipException::BadZipFile, m_path);
    return quint32(got);
}

void ZFile::Write(const void* buffer, quint32 count)
{
    if (count == 0)
        return;
    if (m_file.write(static_cast<const char*>(buffer), qint64(count)) != qint64(count))
        CZipException::Throw(EIO, m_path);
}
