#include "TeskDocumentWriter.h"
#include "TeskFileDialog.h"
#include "TeskOutputFile.h"
#include "TeskReaderFixture.h"
#include "support/TestTimeScale.h"
#include "tesk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>

namespace {

// The file dialog's answers, scripted: each call takes the next answer
// (cancelled when none is left) and records what it was shown.
class ScriptedWriterChooser : public IKilnerFileChooser
{
public:
    struct Answer
    {
        QByteArray name;
        int filterIndex;
    };
    bool ChooseFile(KilnerWnd, bool open, QByteArray& name, const QByteArray&, const QList<Filter>& filters,
                    int& filterIndex) override
    {
        proposed.append(name);
        shownFilters = filters;
        opened.append(open);
        if (answers.isEmpty())
            return false;
        const Answer answer = answers.takeFirst();
        name = answer.name;
        filterIndex = answer.filterIndex;
        return true;
    }
    QList<Answer> answers;
    QList<QByteArray> proposed;
    QList<bool> opened;
    QList<Filter> shownFilters;
};

class TeskDocumentWriterTest : public TeskReaderTest
{
protected:
    void SetUp() override
    {
        TeskReaderTest::SetUp();
        TeskFileDialog::SetChooser(&chooser);
    }
    void TearDown() override
    {
        TeskFileDialog::SetChooser(nullptr);
        TeskOutputFile::SetWriteLimit(-1);
        TeskGlobalMemory::SetLimit(-1);
        TeskReaderTest::TearDown();
    }

    KilnerWnd QuietWindow()
    {
        const KilnerWnd wnd = ReaderWindow();
        model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
        return wnd;
    }

    // The window's document written to memory; empty when the write failed.
    static QByteArray WriteToMemory(KilnerWnd wnd, int* result = nullptr)
    {
        std::uintptr_t block = 0;
        int size = -1;
        const int written = TeskWrite(wnd, 1, nullptr, &block, &size, 0);
        if (result)
            *result = written;
        if (!written)
            return QByteArray();
        QByteArray html(TeskGlobalMemory::Lock(block), size);
        TeskGlobalMemory::Unlock(block);
        TeskGlobalMemory::Free(block);
        return html;
    }

    static QByteArray FileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QString LastMessage(KilnerWnd wnd)
    {
        char text[TeskLegacyBufferSize] = {};
        TeskGetLastMessage(wnd, text);
        return QString::fromLatin1(text);
    }

    ScriptedWriterChooser chooser;
};

const QDir& Corpus()
{
    static const QDir corpus(QStringLiteral(KINETRA_FIXTURES_DIR "/htmlconv"));
    return corpus;
}

// The visible text of each file as an HTML5 parser sees it (white space
// removed), by the corpus's extraction script.
QList<QByteArray> VisibleTexts(const QStringList& files)
{
    QProcess extract;
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                              : QStringLiteral("python3");
    extract.start(python, QStringList{Corpus().filePath(QStringLiteral("visible_text.py"))} + files);
    if (!extract.waitForFinished(ScaledMs(30000)) || extract.exitCode() != 0)
        return {};
    QList<QByteArray> texts = extract.readAllStandardOutput().split('\n');
    for (QByteArray& text : texts)
        text = QByteArray::fromBase64(text);
    return texts;
}

// xmllint's complaint about a document, empty when it is well-formed.
QByteArray XmlLintErrors(const QString& path)
{
    QProcess lint;
    lint.start(QStandardPaths::findExecutable(QStringLiteral("xmllint")),
               {QStringLiteral("--noout"), QStringLiteral("--nonet"), path});
    if (!lint.waitForFinished(ScaledMs(30000)))
        return "xmllint did not finish";
    return lint.exitCode() == 0 ? QByteArray() : lint.readAllStandardError() + " (exit code) ";
}

// Read, written, read again and written again: the second output is the
// first byte for byte, the first keeps the page's visible text and is
// well-formed XML. Pages whose text frames or list margins the reader
// takes back differently reach the fixed point one pass later.
TEST_F(TeskDocumentWriterTest, CorpusRoundTripsToAFixedPointKeepingTheVisibleText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    const QStringList oneMorePass = {QStringLiteral("lists.html"), QStringLiteral("positioned.html")};
    const QStringList pages = Corpus().entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    ASSERT_GE(pages.size(), 10);
    QTemporaryDir written;
    ASSERT_TRUE(written.isValid());
    QStringList files;
    for (const QString& page : pages)
        files << Corpus().filePath(page);
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        QFile source(Corpus().filePath(page));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const KilnerWnd wnd = QuietWindow();
        ASSERT_EQ(ReadHtml(wnd, source.readAll()), 1);
        int result = 0;
        const QByteArray first = WriteToMemory(wnd, &result);
        ASSERT_EQ(result, 1);
        const KilnerWnd again = QuietWindow();
        ASSERT_EQ(ReadHtml(again, first), 1);
        QByteArray second = WriteToMemory(again, &result);
        ASSERT_EQ(result, 1);
        if (oneMorePass.contains(page)) {
            const KilnerWnd third = QuietWindow();
            ASSERT_EQ(ReadHtml(third, second), 1);
            const QByteArray next = WriteToMemory(third, &result);
            EXPECT_EQ(next.toStdString(), second.toStdString());
        } else {
            EXPECT_EQ(second.toStdString(), first.toStdString());
        }
        const QString path = written.filePath(page + QStringLiteral(".xhtml"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(first);
        out.close();
        EXPECT_EQ(XmlLintErrors(path).toStdString(), "");
        files << path;
    }
    const QList<QByteArray> texts = VisibleTexts(files);
    ASSERT_GE(texts.size(), 2 * pages.size());
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(texts[pages.size() + i].toStdString(), texts[i].toStdString()) << pages[i].toStdString();
}

// The XHTML of a few pages, as kept beside the corpus.
TEST_F(TeskDocumentWriterTest, GoldenPagesAreWrittenExactly)
{
    for (const char* page : {"headings", "lists", "tables", "entities"}) {
        SCOPED_TRACE(page);
        const QByteArray html = FileBytes(Corpus().filePath(QString::fromLatin1(page) + QStringLiteral(".html")));
        const QByteArray golden =
            FileBytes(Corpus().filePath(QStringLiteral("golden/") + QString::fromLatin1(page) + QStringLiteral(".xhtml")));
        ASSERT_FALSE(golden.isEmpty());
        const KilnerWnd wnd = QuietWindow();
        ASSERT_EQ(ReadHtml(wnd, html), 1);
        EXPECT_EQ(WriteToMemory(wnd).toStdString(), golden.toStdString());
    }
}

} // namespace
