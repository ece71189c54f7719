/*
 * Copies file URLs in chunks and fetches the others through a network request, with the calling
 * thread waiting in a local event loop. Both ways write into the target that Download has opened
 * and emptied, count the bytes as they come and give up once the limit is passed. Each closes the
 * target itself and removes it on failure.
 */
#include "ZKilnerDownloader.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

bool ZKilnerDownloader::SchemeAllowed(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file");
}

bool ZKilnerDownloader::CopyLocal(const QString& path, QFile& out) const
{
    QFile in(path);
    bool ok = in.open(QIODevice::ReadOnly) && !QFileInfo(path).isDir();
    qint64 total = 0;
    while (ok) {
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty()) {
            // An empty read means either the end of the file or a read error; only the error state
            // tells them apart.
            ok = !in.error() || in.error() == QFileDevice::NoError;
            break;
        }
        total += chunk.size();
        // The limit itself is still allowed: the default takes 1024 full chunks of 65536 bytes,
        // and one byte more fails.
        ok = total <= m_maxBytes && out.write(chunk) == chunk.size();
    }
    out.close();
    if (!ok)
        out.remove();
    return ok;
}

bool ZKilnerDownloader::Download(const QByteArray& url, const QString& localFile) const
{
    const QUrl source = QUrl::fromEncoded(url);
    if (!source.isValid() || !SchemeAllowed(source.scheme()))
        return false;
    QFile out(localFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (source.isLocalFile())
        return CopyLocal(source.toLocalFile(), out);

    QNetworkAccessManager manager;
    QNetworkRequest request(source);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply* reply = manager.get(request);
    bool failed = false;
    qint64 written = 0;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Started once and not restarted by arriving data, so it limits the whole transfer. The abort
    // makes the reply finish, which ends the loop.
    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        failed = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        written += chunk.size();
        if (written > m_maxBytes || out.write(chunk) != chunk.size()) {
            failed = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_timeoutMs);
    // A reply that has already finished sends no further signal to quit the loop, so entering it
    // would wait forever.
    if (!reply->isFinished())
        loop.exec();
    if (!failed && reply->error() == QNetworkReply::NoError) {
        const QByteArray rest = reply->readAll();
        written += rest.size();
        if (written > m_maxBytes || out.write(rest) != rest.size())
            failed = true;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means the reply carries no HTTP status; then the error code alone decides.
    if (reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status > 299)))
        failed = true;
    reply->deleteLater();
    out.close();
    if (failed) {
        out.remove();
        return false;
    }
    return true;
}
