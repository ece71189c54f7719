/*
 * Exercises downloading, caching and reading of URLs through the C-style calls, against a real
 * HTTP server run as a Python child process. The setup learns the server's port and makes a
 * temporary folder the window's download folder. Tests then fetch URLs into named files there and
 * judge the outcome three ways: by the file contents, by the state of the cache singleton and by
 * the request counts the server itself reports. Those counts are what tell a cache hit from a
 * second fetch. The cache is shared state reached by index, so the tests expect it to be empty
 * when they start.
 */
#include "TeskDownloadCache.h"
#include "TeskTestFixture.h"
#include "support/TestTimeScale.h"
#include "tesk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Downloads from a local HTTP server that counts the requests for each path.
class TeskDownloads : public TeskTest
{
protected:
    // ASSERT_* only leaves the function it stands in, so each step here guards the next: no URL
    // can be built before the server has announced its port.
    void SetUp() override
    {
        TeskTest::SetUp();
        server.setProgram(QStringLiteral("python3"));
        server.setArguments({QStringLiteral(KINETRA_HTTP_TEST_SERVER)});
        server.start();
        ASSERT_TRUE(server.waitForStarted(ScaledMs(10000)));
        ASSERT_TRUE(server.waitForReadyRead(ScaledMs(10000)));
        // The server's first output line is its port. toInt gives 0 for text that is not a number,
        // which the next check turns into a failed setup.
        port = server.readLine().trimmed().toInt();
        ASSERT_GT(port, 0);
        ASSERT_TRUE(folder.isValid());
        wnd = NewWindow();
        ASSERT_EQ(TeskInitialize(wnd, NewWindow()), 1);
        ASSERT_EQ(TeskSetDownloadDir2(wnd, QFile::encodeName(folder.path()).constData()), 1);
    }

    void TearDown() override
    {
        TeskTest::TearDown();
        // Closing the server's standard input is the request to end; kill is the fallback when it
        // does not react in time. The second wait lets the process finish before QProcess is
        // destroyed.
        server.closeWriteChannel();
        if (!server.waitForFinished(ScaledMs(5000))) {
            server.kill();
            server.waitForFinished(ScaledMs(5000));
        }
    }

    QByteArray Url(const char* path) const { return "http://127.0.0.1:" + QByteArray::number(port) + path; }

    static int Get(KilnerWnd window, const QByteArray& url, const QByteArray& destination, int useCache)
    {
        return TeskInternetGet(window, url.constData(), destination.constData(), useCache);
    }

    QByteArray Destination(const char* name) const { return QFile::encodeName(folder.filePath(name)); }

    // A file that cannot be opened reads as "(none)", so a missing file is not mistaken for an
    // empty one.
    static QByteArray Read(const QByteArray& path)
    {
        QFile file(QFile::decodeName(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    // Requests the server has had for `path`.
    int Requests(const char* path)
    {
        const QString stats = folder.filePath(QStringLiteral("stats"));
        // Asks the downloader directly instead of going through Get, so that counting requests
        // leaves the number of cache entries alone. The -1 on failure can equal no real count.
        if (!model.Downloader().Download(Url("/stats"), stats))
            return -1;
        for (const QByteArray& line : Read(QFile::encodeName(stats)).split('\n')) {
            // Each line is a path, a space and a count. The path is compared with case, so /a.png
            // and /A.png are counted apart.
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2 && parts[0] == path)
                return parts[1].toInt();
        }
        return 0;
    }

    QProcess server;
    int port = 0;
    QTemporaryDir folder;
    KilnerWnd wnd = 0;
};

TEST_F(TeskDownloads, TheCacheFetchesAUrlOnceUnlessAskedNotTo)
{
    EXPECT_EQ(Get(wnd, Url("/a.png"), Destination("one"), 1), 1);
    EXPECT_EQ(Get(wnd, Url("/a.png"), Destination("two"), 1), 1);
    EXPECT_EQ(Read(Destination("two")), QByteArray("content of /a.png"));
    EXPECT_EQ(Requests("/a.png"), 1);
    EXPECT_EQ(TeskDownloadCache::Instance().Count(), 1);

    // With the cache off both calls reach the server, so 1 + 2 = 3 requests, yet the URL keeps its
    // single entry.
    EXPECT_EQ(Get(wnd, Url("/a.png"), Destination("two"), 0), 1);
    EXPECT_EQ(Get(wnd, Url("/a.png"), Destination("two"), 0), 1);
    EXPECT_EQ(Requests("/a.png"), 3);
    EXPECT_EQ(TeskDownloadCache::Instance().Count(), 1);

    // Scheme and host without regard to case; the path as written.
    const QByteArray upperHost = "HTTP://127.0.0.1:" + QByteArray::number(port) + "/a.png";
    // Still 3 requests afterwards: the differently written scheme found the existing entry.
    EXPECT_EQ(Get(wnd, upperHost, Destination("three"), 1), 1);
    EXPECT_EQ(Requests("/a.png"), 3);
    EXPECT_EQ(Get(wnd, Url("/A.png"), Destination("four"), 1), 1);
    EXPECT_EQ(Read(Destination("four")), QByteArray("content of /A.png"));
    EXPECT_EQ(TeskDownloadCache::Instance().Count(), 2);
}

TEST_F(TeskDownloads, CachedFilesLiveInAPrivateFolderUnderTheDownloadFolder)
{
    ASSERT_EQ(Get(wnd, Url("/p"), Destination("p"), 1), 1);
    // Index 0 is the entry just made, which holds only if the cache was empty before.
    const QFileInfo file(TeskDownloadCache::Instance().FileAt(0));
    ASSERT_TRUE(file.exists());
    const QFileInfo privateFolder(file.absolutePath());
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QFileInfo(privateFolder.absolutePath()).canonicalFilePath(),
              QFileInfo(folder.path()).canonicalFilePath());
    // No group or other bit may be set: mode 0700 passes, while 0750 would leave ReadGroup and
    // ExeGroup in the mask.
    EXPECT_EQ(privateFolder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                             QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_FALSE(file.fileName().startsWith(QStringLiteral("TESK") + QString::number(0)));

    // WEP deletes them.
    TeskDownloadCache::Instance().Clear();
    // QFileInfo may answer from what it remembered before the deletion, so QFile::exists asks the
    // disk again.
    EXPECT_FALSE(file.exists() && QFile::exists(file.absoluteFilePath()));
    EXPECT_FALSE(QFileInfo::exists(privateFolder.absoluteFilePath()));
}

TEST_F(TeskDownloads, RefusedAndFailedDownloadsAnswerZero)
{
    // A short timeout and a limit of 1 << 20 = 1048576 bytes make the slow and the huge answer
    // fail quickly, far inside the time checked below.
    model.Downloader().SetTimeoutMs(ScaledMs(500));
    model.Downloader().SetMaxBytes(1 << 20);
    const struct
    {
        QByteArray url;
    } cases[] = {{Url("/slow")},
                 {Url("/huge")},
                 {Url("/missing")},
                 {QByteArray("ftp://127.0.0.1/x")},
                 {QByteArray("not a url")}};
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(Get(wnd, c.url, Destination("bad"), 1), 0) << c.url.constData();
        EXPECT_LT(clock.elapsed(), ScaledMs(10000)) << c.url.constData();
        EXPECT_FALSE(QFile::exists(QFile::decodeName(Destination("bad"))));
    }
    EXPECT_EQ(TeskDownloadCache::Instance().Count(), 0);

    // Downloads forbidden by the window's options or by the editor.
    Context(wnd)->flags |= TeskDownloadCache::NoDownloadsFlag;
    EXPECT_EQ(Get(wnd, Url("/forbidden"), Destination("f"), 1), 0);
    // Cleared again so that the next refusal can come only from the editor's flag.
    Context(wnd)->flags &= ~TeskDownloadCache::NoDownloadsFlag;
    model.KilnerSetFlags5(wnd, 1, TeskDownloadCache::EditorNoDownloadsFlag);
    EXPECT_EQ(Get(wnd, Url("/forbidden"), Destination("f"), 1), 0);
    // Zero requests shows that both refusals came before the server was contacted.
    EXPECT_EQ(Requests("/forbidden"), 0);
    EXPECT_EQ(Get(NewWindow(), Url("/x"), Destination("f"), 1), 0);
}

// A copy that cannot be made (here: the cached file has gone) fails and
// keeps the file that was at the destination.
TEST_F(TeskDownloads, AFailedCopyKeepsTheFileAtTheDestination)
{
    const QByteArray destination = Destination("kept");
    QFile old(QFile::decodeName(destination));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("what was there");
    old.close();
    ASSERT_EQ(Get(wnd, Url("/c.png"), Destination("first"), 1), 1);
    // The entry stays in the cache while its file is gone, so the next cached Get has nothing to
    // copy from and does not fetch again.
    ASSERT_TRUE(QFile::remove(TeskDownloadCache::Instance().FileAt(0)));

    EXPECT_EQ(Get(wnd, Url("/c.png"), destination, 1), 0);
    EXPECT_EQ(Read(destination), QByteArray("what was there"));
    // A copy that works replaces it whole.
    EXPECT_EQ(Get(wnd, Url("/c.png"), destination, 0), 1);
    EXPECT_EQ(Read(destination), QByteArray("content of /c.png"));
}

TEST_F(TeskDownloads, TheCacheGrowsPastTwoThousandEntriesKeepingTheirFiles)
{
    // Thousands of small files: in memory where the system offers it.
    const QString base =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QTemporaryDir sources(base + QStringLiteral("/tesk-sources-XXXXXX"));
    QTemporaryDir downloads(base + QStringLiteral("/tesk-downloads-XXXXXX"));
    ASSERT_TRUE(sources.isValid());
    ASSERT_TRUE(downloads.isValid());
    ASSERT_EQ(TeskSetDownloadDir2(wnd, QFile::encodeName(downloads.path()).constData()), 1);
    const QByteArray copy = QFile::encodeName(downloads.filePath(QStringLiteral("copy")));
    QString firstFile;
    // Indexes 0 to 2000 make 2001 entries, one more than the first capacity of 2000.
    for (int i = 0; i < 2001; ++i) {
        const QString path = sources.filePath(QString::number(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(i));
        file.close();
        const QByteArray url = QUrl::fromLocalFile(path).toEncoded();
        ASSERT_EQ(Get(wnd, url, copy, 1), 1) << i;
        if (i == 0)
            firstFile = TeskDownloadCache::Instance().FileAt(0);
        // Index 1999 is the 2000th entry: the cache is full but has not grown yet. The next entry
        // takes the capacity to 3000.
        if (i == 1999) {
            EXPECT_EQ(TeskDownloadCache::Instance().Capacity(), 2000);
        }
    }
    EXPECT_EQ(TeskDownloadCache::Instance().Count(), 2001);
    EXPECT_EQ(TeskDownloadCache::Instance().Capacity(), 3000);
    EXPECT_EQ(TeskDownloadCache::Instance().FileAt(0), firstFile);
    EXPECT_EQ(Read(QFile::encodeName(TeskDownloadCache::Instance().FileAt(2000))), QByteArray("2000"));
    EXPECT_EQ(Read(QFile::encodeName(firstFile)), QByteArray("0"));
    // Cleared while the downloads folder still exists; both temporary folders are removed when the
    // test returns.
    TeskDownloadCache::Instance().Clear();
}

} // namespace

TEST_F(TeskDownloads, ANameRelativeToAUrlDocumentIsJoinedAndFetched)
{
    const QByteArray first = Url("/docs/a.htm");
    ASSERT_EQ(TeskRead(wnd, 0, first.constData(), 0, 0, nullptr), 1);
    EXPECT_EQ(model.LineTextOf(wnd, 0), QByteArray("content of /docs/a.htm"));
    EXPECT_STREQ(library().GetContext(wnd)->fileName, first.constData());

    // A read adds to the document: the window is emptied first.
    ASSERT_EQ(TeskClearWindow(wnd), 1);
    // "b.htm" is joined to the URL of the previous document, which clearing the window did not
    // forget: /docs/a.htm gives /docs/b.htm.
    ASSERT_EQ(TeskRead(wnd, 0, "b.htm", 0, 0, nullptr), 1);
    EXPECT_EQ(model.LineTextOf(wnd, 0), QByteArray("content of /docs/b.htm"));
    EXPECT_EQ(Requests("/docs/b.htm"), 1);
    EXPECT_STREQ(library().GetContext(wnd)->fileName, Url("/docs/b.htm").constData());

    // A name that is a file of this machine is read from disk even then.
    QFile local(folder.filePath(QStringLiteral("local.htm")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("from the disk");
    local.close();
    ASSERT_EQ(TeskClearWindow(wnd), 1);
    ASSERT_EQ(TeskRead(wnd, 0, QFile::encodeName(local.fileName()).constData(), 0, 0, nullptr), 1);
    EXPECT_EQ(model.LineTextOf(wnd, 0), QByteArray("from the disk"));

    // A download that fails fails the read.
    EXPECT_EQ(TeskRead(wnd, 0, Url("/missing").constData(), 0, 0, nullptr), 0);
}
