#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// The in-memory editor's downloader: fetches an http, https or file URL into
// a local file, within a time limit and a size limit. Other schemes are
// refused. Blocks the calling thread (its own event loop) until done.
class ZKilnerDownloader
{
public:
    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr qint64 DefaultMaxBytes = 64LL * 1024 * 1024;

    void SetTimeoutMs(int ms) { m_timeoutMs = ms; }
    void SetMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    int TimeoutMs() const { return m_timeoutMs; }
    qint64 MaxBytes() const { return m_maxBytes; }

    // True when the whole content is in `localFile`; a failed download
    // leaves no file behind.
    bool Download(const QByteArray& url, const QString& localFile) const;

    static bool SchemeAllowed(const QString& scheme);

private:
    bool CopyLocal(const QString& path, QFile& out) const;

    int m_timeoutMs = DefaultTimeoutMs;
    qint64 m_maxBytes = DefaultMaxBytes;
};
