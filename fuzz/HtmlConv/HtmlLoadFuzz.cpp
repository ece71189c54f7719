// The HTML library's loads from files and URLs over any bytes: the input is
// a page followed by parts "\n%%url <name>\n<bytes>", each served as
// http://fuzz.test/<name> by the editor's download seam (no network) and
// laid beside the page as the file <name>. The page is read from its file,
// then from its URL through the download cache, a part by a name relative
// to that URL, and every part fetched through TeskInternetGet with and
// without the cache; each read is written back out. What is fetched must
// be what was served, a fetch that is refused must keep the file it would
// have replaced, and nothing may be written outside the fuzzer's folders.
#include "TeskContext.h"
#include "TeskDownloadCache.h"
#include "TeskGlobalMemory.h"
#include "TeskLibrary.h"
#include "ZHeadlessPrompt.h"
#include "ZKilnerDocumentModel.h"
#include "tesk.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const QByteArray kSite = "http://fuzz.test/";

// The editor with its downloads served from the input.
class ServingModel : public ZKilnerDocumentModel
{
public:
    int KilnerDownloadUrl(KilnerWnd, const char* url, const char* localFile, int) override
    {
        if (!url || !localFile)
            return 0;
        const auto found = served.constFind(QByteArray(url));
        if (found == served.constEnd())
            return 0;
        QFile file(QFile::decodeName(localFile));
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        return file.write(found.value()) == found.value().size() ? 1 : 0;
    }

    QHash<QByteArray, QByteArray> served;
};

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    Check(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

bool SafeName(const QByteArray& name)
{
    if (name.isEmpty() || name.size() > 40 || name.startsWith('.'))
        return false;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-'))
            return false;
    }
    return name != "page.htm";
}

// A read's document written back out to memory: it must succeed.
void WriteBack(KilnerWnd wnd)
{
    std::uintptr_t block = 0;
    int size = 0;
    Check(TeskWrite(wnd, 1, nullptr, &block, &size, 0) == 1 && size > 0);
    TeskGlobalMemory::Free(block);
}

void EmptyFolder(const QString& path)
{
    QDir folder(path);
    folder.removeRecursively();
    QDir().mkpath(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ServingModel model;
    static ZHeadlessPrompt prompt;
    static QTemporaryDir scratch;
    Check(scratch.isValid());
    const QString pages = scratch.filePath(QStringLiteral("pages"));
    const QString downloads = scratch.filePath(QStringLiteral("downloads"));
    const QString temp = scratch.filePath(QStringLiteral("temp"));
    const QString canary = scratch.filePath(QStringLiteral("outside/canary"));
    EmptyFolder(pages);
    EmptyFolder(downloads);
    EmptyFolder(temp);
    QDir().mkpath(scratch.filePath(QStringLiteral("outside")));
    WriteFile(canary, "canary");
    model.SetTempFolder(QFile::encodeName(temp));
    model.SetRecording(false);
    TeskLibrary& library = TeskLibrary::Instance();
    library.Attach(&model, &prompt);

    // The page and its parts.
    const QByteArray all(reinterpret_cast<const char*>(data), int(size));
    const QByteArray marker = "\n%%url ";
    int at = all.indexOf(marker);
    const QByteArray page = all.left(at < 0 ? all.size() : at);
    model.served.clear();
    model.served.insert(kSite + "page.htm", page);
    QList<QByteArray> names;
    while (at >= 0) {
        const int lineEnd = all.indexOf('\n', at + marker.size());
        const int next = lineEnd < 0 ? -1 : all.indexOf(marker, lineEnd);
        if (lineEnd < 0)
            break;
        const QByteArray name = all.mid(at + marker.size(), lineEnd - at - marker.size());
        const QByteArray bytes = all.mid(lineEnd + 1, next < 0 ? -1 : next - lineEnd - 1);
        if (SafeName(name) && !model.served.contains(kSite + name)) {
            model.served.insert(kSite + name, bytes);
            WriteFile(QDir(pages).filePath(QString::fromLatin1(name)), bytes);
            names.append(name);
        }
        at = next;
    }
    const QString pagePath = QDir(pages).filePath(QStringLiteral("page.htm"));
    WriteFile(pagePath, page);

    const KilnerWnd fromFile = model.CreateEditorWindow();
    const KilnerWnd fromUrl = model.CreateEditorWindow();
    Check(TeskInitialize(fromFile, 0) == 1 && TeskInitialize(fromUrl, 0) == 1);
    model.KilnerSetFlags(fromFile, 1, TeskLibrary::QuietErrorsFlag);
    model.KilnerSetFlags(fromUrl, 1, TeskLibrary::QuietErrorsFlag);
    Check(TeskSetDownloadDir2(fromFile, QFile::encodeName(downloads).constData()) == 1);
    Check(TeskSetDownloadDir2(fromUrl, QFile::encodeName(downloads).constData()) == 1);

    // From the file.
    Check(TeskRead(fromFile, 0, QFile::encodeName(pagePath).constData(), 0, 0, nullptr) == 1);
    Check(library.GetContext(fromFile)->currentRead == nullptr);
    WriteBack(fromFile);

    // From its URL, then a part by a name relative to it.
    Check(TeskRead(fromUrl, 0, (kSite + "page.htm").constData(), 0, 0, nullptr) == 1);
    TeskContext* urlContext = library.GetContext(fromUrl);
    Check(urlContext && urlContext->currentRead == nullptr);
    Check(QByteArray(urlContext->fileName) == kSite + "page.htm");
    WriteBack(fromUrl);
    if (!names.isEmpty()) {
        // The top window itself, not the frame the page left active.
        TeskSetTarget(fromUrl, "_top");
        Check(TeskClearWindow(fromUrl) == 1);
        TeskSetTarget(fromUrl, "_top");
        Check(TeskRead(fromUrl, 0, names.first().constData(), 0, 0, nullptr) == 1);
        WriteBack(fromUrl);
    }

    // Fetches: what was served, from the cache or not; a refused fetch keeps the old file.
    const QByteArray copy = QFile::encodeName(QDir(temp).filePath(QStringLiteral("copy")));
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray url = kSite + names[i];
        Check(TeskInternetGet(fromFile, url.constData(), copy.constData(), i & 1) == 1);
        Check(FileBytes(QFile::decodeName(copy)) == model.served.value(url));
        Check(TeskInternetGet(fromFile, url.constData(), copy.constData(), 1) == 1);
        Check(FileBytes(QFile::decodeName(copy)) == model.served.value(url));
    }
    WriteFile(QFile::decodeName(copy), "kept");
    Check(TeskInternetGet(fromFile, (kSite + "not/served").constData(), copy.constData(), 1) == 0);
    Check(FileBytes(QFile::decodeName(copy)) == "kept");

    for (KilnerWnd wnd : {fromFile, fromUrl}) {
        if (TeskContext* context = library.GetContext(wnd))
            library.ReleaseContextData(context);
        model.DestroyWindow(wnd);
    }
    TeskDownloadCache::Instance().Clear();
    model.ClearCalls();
    prompt.Clear();

    // Nothing was written outside the page, download and temporary folders.
    Check(FileBytes(canary) == "canary");
    QDirIterator written(scratch.path(), QDir::Files | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (written.hasNext()) {
        const QString path = written.next();
        Check(path.startsWith(pages + '/') || path.startsWith(downloads + '/') ||
              path.startsWith(temp + '/') || path == canary);
    }
    return 0;
}
