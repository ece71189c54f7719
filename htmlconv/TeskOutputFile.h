#pragma once

#include <QSaveFile>

// The file a write goes to: the content is written to a temporary file
// beside the target and renamed over it only when the whole write
// succeeded, so a failed write leaves any old file as it was. A byte limit
// lets tests run a write out of room part way.
class TeskOutputFile : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;

    // Writes past this many bytes fail (negative: no limit). Process-wide.
    static void SetWriteLimit(qint64 bytes);

protected:
    qint64 writeData(const char* data, qint64 length) override;

private:
    qint64 m_written = 0;
};
