#include "TeskDocumentWriter.h"
#include "TeskFileDialog.h"
#include "TeskOutputFile.h"
#include "TeskReaderFixture.h"
#include "support/TestTimeScale.h"
#include "tesk.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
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

    // A file "page.htm" holding "old content" in the folder; its path.
    static QString OldFile(const QTemporaryDir& folder)
    {
        EXPECT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("page.htm"));
        QFile old(path);
        EXPECT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
        return path;
    }

    static QString LastMessage(KilnerWnd wnd)
    {
        char text[TeskLegacyBufferSize] = {};
        TeskGetLastMessage(wnd, text);
        return QString::fromLatin1(text);
    }

    ScriptedWriterChooser chooser;
};

const QDir& WriterCorpus()
{
    static const QDir corpus(QStringLiteral(KINETRA_FIXTURES_DIR "/htmlconv"));
    return corpus;
}

// The visible text of each file as an HTML5 parser sees it (white space
// removed), by the corpus's extraction script.
QList<QByteArray> WriterVisibleTexts(const QStringList& files)
{
    QProcess extract;
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    extract.start(python, QStringList{WriterCorpus().filePath(QStringLiteral("visible_text.py"))} + files);
    if (!extract.waitForFinished(ScaledMs(30000)) || extract.exitCode() != 0)
        return {};
    QList<QByteArray> texts = extract.readAllStandardOutput().split('\n');
    for (QByteArray& text : texts)
        text = QByteArray::fromBase64(text);
    return texts;
}

// xmllint's complaint about a document, empty when it is well-formed.
QByteArray WriterXmlLintErrors(const QString& path)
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
// well-formed XML.
TEST_F(TeskDocumentWriterTest, CorpusRoundTripsToAFixedPointKeepingTheVisibleText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    const QStringList pages = WriterCorpus().entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    ASSERT_GE(pages.size(), 10);
    QTemporaryDir written;
    ASSERT_TRUE(written.isValid());
    QStringList files;
    for (const QString& page : pages)
        files << WriterCorpus().filePath(page);
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        QFile source(WriterCorpus().filePath(page));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const KilnerWnd wnd = QuietWindow();
        ASSERT_EQ(ReadHtml(wnd, source.readAll()), 1);
        int result = 0;
        const QByteArray first = WriteToMemory(wnd, &result);
        ASSERT_EQ(result, 1);
        const KilnerWnd again = QuietWindow();
        ASSERT_EQ(ReadHtml(again, first), 1);
        const QByteArray second = WriteToMemory(again, &result);
        ASSERT_EQ(result, 1);
        EXPECT_EQ(second.toStdString(), first.toStdString());
        const QString path = written.filePath(page + QStringLiteral(".xhtml"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(first);
        out.close();
        EXPECT_EQ(WriterXmlLintErrors(path).toStdString(), "");
        files << path;
    }
    const QList<QByteArray> texts = WriterVisibleTexts(files);
    ASSERT_GE(texts.size(), 2 * pages.size());
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(texts[pages.size() + i].toStdString(), texts[i].toStdString()) << pages[i].toStdString();
}

// Empty cells hold a non-breaking space in the font of their mark, so a
// page with empty cells is written the same when read back (the first
// write is the fixed point, in any font size); a cell a row span covers
// writes nothing, and with the option for them (flags 0x10000000) only a
// cell left empty gets a space at its end.
TEST_F(TeskDocumentWriterTest, EmptyCellsAreWrittenAsTheyReadBack)
{
    const struct
    {
        int flags;
        const char* page;
        int spaces; // non-breaking spaces written
    } cases[] = {
        {0,
         "<table><tr><td>x</td><td></td></tr><tr><td "
         "rowspan=2>a</td><td></td></tr><tr><td>c</td></tr></table>",
         2},
        {0, "<table><tr><td><span style=\"font-size: 18pt\"></span></td><td>x</td></tr></table><p>after</p>",
         1},
        {0x10000000,
         "<table><tr><td>x</td><td></td></tr><tr><td><img src=\"no.png\" alt=\"\"></td></tr></table>", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const KilnerWnd wnd = QuietWindow();
        ASSERT_EQ(ReadHtml(wnd, c.page), 1);
        TeskSetFlags(wnd, 1, c.flags);
        const QByteArray first = WriteToMemory(wnd);
        EXPECT_EQ(first.count("&#160;"), c.spaces) << first.constData();
        EXPECT_FALSE(first.contains("x</div>\r\n    &#160;")) << first.constData();
        const KilnerWnd again = QuietWindow();
        ASSERT_EQ(ReadHtml(again, first), 1);
        TeskSetFlags(again, 1, c.flags);
        EXPECT_EQ(WriteToMemory(again).toStdString(), first.toStdString());
    }
}

// The XHTML of a few pages, as kept beside the corpus.
TEST_F(TeskDocumentWriterTest, GoldenPagesAreWrittenExactly)
{
    for (const char* page : {"headings", "lists", "tables", "entities", "blocks"}) {
        SCOPED_TRACE(page);
        const QByteArray html =
            FileBytes(WriterCorpus().filePath(QString::fromLatin1(page) + QStringLiteral(".html")));
        const QByteArray golden = FileBytes(WriterCorpus().filePath(
            QStringLiteral("golden/") + QString::fromLatin1(page) + QStringLiteral(".xhtml")));
        ASSERT_FALSE(golden.isEmpty());
        const KilnerWnd wnd = QuietWindow();
        ASSERT_EQ(ReadHtml(wnd, html), 1);
        EXPECT_EQ(WriteToMemory(wnd).toStdString(), golden.toStdString());
    }
}

// The frame of the document by the option bits.
TEST_F(TeskDocumentWriterTest, OptionBitsShapeTheDocumentFrame)
{
    const struct
    {
        int flagsSet;
        int flags2Cleared;
        const char* startsWith;
        const char* endsWith;
    } cases[] = {
        {0, 0,
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\r\n"
         "          \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" "
         "lang=\"en\">\r\n<head>\r\n<title></title>",
         "</body>\r\n</html>\r\n"},
        {0, 0x1, "<?xml version=\"1.0\" ?>\r\n<html>\r\n<head>", "</html>\r\n"},
        {0x800000, 0, "<head>\r\n<title></title>", "</body>\r\n"},
        {0x800000 | 0x8000, 0, "<body>\r\n<div", "</body>\r\n"},
        {0x800000 | 0x8000 | 0x10000, 0, "<div", "</div>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startsWith);
        const KilnerWnd wnd = QuietWindow();
        ASSERT_EQ(ReadHtml(wnd, "<p>Text</p>"), 1);
        TeskSetFlags(wnd, 1, c.flagsSet);
        TeskSetFlags2(wnd, 0, c.flags2Cleared);
        const QByteArray html = WriteToMemory(wnd);
        EXPECT_TRUE(html.startsWith(c.startsWith)) << html.constData();
        EXPECT_TRUE(html.endsWith(c.endsWith)) << html.constData();
        EXPECT_TRUE(html.contains(">Text<"));
    }
}

// An editor that asks to be prepared for a write is; the cursor comes back.
TEST_F(TeskDocumentWriterTest, TheEditorIsPreparedAndTheCursorComesBack)
{
    const KilnerWnd wnd = QuietWindow();
    ASSERT_EQ(ReadHtml(wnd, "<p>Text</p>"), 1);
    model.KilnerSetFlags3(wnd, 1, 0x8000);
    EXPECT_FALSE(WriteToMemory(wnd).isEmpty());
    EXPECT_EQ(model.KilnerSetFlags7(wnd, 1, 0) & 1, 1);
    EXPECT_EQ(prompt.CurrentCursor(), IKilnerPrompt::Arrow);
}

// The title is text: its markup is escaped, and the document stays well-formed.
TEST_F(TeskDocumentWriterTest, TheTitleIsEscaped)
{
    const KilnerWnd wnd = QuietWindow();
    ASSERT_EQ(ReadHtml(wnd, "<p>x</p>"), 1);
    ASSERT_EQ(TeskSetDocTitle(wnd, "Fish & chips <3"), 1);
    const QByteArray html = WriteToMemory(wnd);
    EXPECT_TRUE(html.contains("<title>Fish &amp; chips &lt;3</title>")) << html.constData();
}

// File names: 256 characters are taken, 257 are too long; a name of blanks
// is emptied in place and refused.
TEST_F(TeskDocumentWriterTest, FileNamesAreCheckedAtTheirLimits)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray base = QFile::encodeName(folder.path()) + "/";
    ASSERT_LT(base.size(), 256 - 10);
    const KilnerWnd wnd = QuietWindow();
    ASSERT_EQ(ReadHtml(wnd, "<p>Text</p>"), 1);

    char name[400] = {};
    const QByteArray longest = base + QByteArray(256 - base.size() - 4, 'n') + ".htm";
    ASSERT_EQ(longest.size(), 256);
    std::strcpy(name, longest.constData());
    EXPECT_EQ(TeskWrite(wnd, 0, name, nullptr, nullptr, 0), 1);
    EXPECT_TRUE(FileBytes(QFile::decodeName(longest)).contains(">Text<"));
    EXPECT_STREQ(Context(wnd)->fileName, longest.constData());

    const QByteArray tooLong = base + QByteArray(257 - base.size() - 4, 'n') + ".htm";
    std::strcpy(name, tooLong.constData());
    EXPECT_EQ(TeskWrite(wnd, 0, name, nullptr, nullptr, 0), 0);
    EXPECT_EQ(TeskGetLastMessage(wnd, nullptr), 6);
    EXPECT_TRUE(LastMessage(wnd).endsWith(QStringLiteral("File name too long!")));

    std::strcpy(name, "     ");
    EXPECT_EQ(TeskWrite(wnd, 0, name, nullptr, nullptr, 0), 0);
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(LastMessage(wnd).endsWith(QStringLiteral("Zero length file name!")));

    std::strcpy(name, (base + "no/such/folder/page.htm").constData());
    EXPECT_EQ(TeskWrite(wnd, 0, name, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(LastMessage(wnd).contains(QStringLiteral("Can not open the output file: ")));
}

// A write that fails part way: nothing of it is handed out, an existing
// file keeps its old content (no temporary file is left beside it), and
// the document stays marked modified.
TEST_F(TeskDocumentWriterTest, AFailedWriteLosesNothing)
{
    QTemporaryDir folder;
    const QString path = OldFile(folder);

    const KilnerWnd wnd = QuietWindow();
    QByteArray html;
    for (int i = 0; i < 200; ++i)
        html += "<p>Paragraph number " + QByteArray::number(i) + " of a long page</p>";
    ASSERT_EQ(ReadHtml(wnd, html), 1);
    model.KilnerSetModified(wnd, 1);

    TeskOutputFile::SetWriteLimit(2000);
    QByteArray name = QFile::encodeName(path);
    name.resize(300);
    EXPECT_EQ(TeskWrite(wnd, 0, name.data(), nullptr, nullptr, 0), 0);
    EXPECT_EQ(TeskGetLastMessage(wnd, nullptr), 5);
    EXPECT_EQ(FileBytes(path), QByteArray("old content"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("page.htm")});
    EXPECT_TRUE(model.IsModified(wnd));
    EXPECT_STRNE(Context(wnd)->fileName, name.constData());

    TeskOutputFile::SetWriteLimit(-1);
    TeskGlobalMemory::SetLimit(4000);
    std::uintptr_t block = 0x1234;
    int size = -7;
    EXPECT_EQ(TeskWrite(wnd, 1, nullptr, &block, &size, 0), 0);
    EXPECT_EQ(TeskGetLastMessage(wnd, nullptr), 1);
    EXPECT_EQ(block, std::uintptr_t(0x1234));
    EXPECT_EQ(size, -7);
    EXPECT_TRUE(model.IsModified(wnd));

    TeskGlobalMemory::SetLimit(-1);
    EXPECT_EQ(TeskWrite(wnd, 0, name.data(), nullptr, nullptr, 0), 1);
    EXPECT_TRUE(FileBytes(path).contains("Paragraph number 199 of a long page"));
    EXPECT_FALSE(model.IsModified(wnd));
}

// Memory that runs out in the middle of a write (here: the editor cannot
// give a line) fails the write as one of memory, keeps the old file and
// gives nothing back; nothing escapes to the host.
TEST_F(TeskDocumentWriterTest, AWriteThatRunsOutOfMemoryFailsAndKeepsTheOldFile)
{
    class FailingModel : public ZKilnerDocumentModel
    {
    public:
        int KilnerGetLineInfo(KilnerWnd wnd, char* record, int line) override
        {
            if (failing && line > 0)
                throw std::bad_alloc();
            return ZKilnerDocumentModel::KilnerGetLineInfo(wnd, record, line);
        }
        bool failing = false;
    } failingModel;
    library().Attach(&failingModel, &prompt);
    const KilnerWnd wnd = failingModel.CreateEditorWindow();
    ASSERT_EQ(TeskInitialize(wnd, 0), 1);
    failingModel.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
    ASSERT_EQ(ReadHtml(wnd, "<p>one</p><p>two</p>"), 1);

    QTemporaryDir folder;
    const QString path = OldFile(folder);
    QByteArray name = QFile::encodeName(path);
    name.resize(300);

    failingModel.failing = true;
    EXPECT_EQ(TeskWrite(wnd, 0, name.data(), nullptr, nullptr, 0), 0);
    EXPECT_EQ(TeskGetLastMessage(wnd, nullptr), 1);
    EXPECT_EQ(LastMessage(wnd), QStringLiteral("Quillon Error Code: 1, Ran out of Memory!"));
    EXPECT_EQ(FileBytes(path), QByteArray("old content"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("page.htm")});
    std::uintptr_t block = 0x1234;
    int size = -7;
    EXPECT_EQ(TeskWrite(wnd, 1, nullptr, &block, &size, 0), 0);
    EXPECT_EQ(block, std::uintptr_t(0x1234));
    // A one-shot save from a window without a context takes its context
    // away again.
    const KilnerWnd plain = failingModel.CreateEditorWindow();
    ASSERT_EQ(failingModel.KilnerAppendText(plain, "one\x15two\x15", 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(TeskSaveFromKilner(plain, 0, nullptr, &block, &size), 0);
    EXPECT_EQ(library().GetContext(plain), nullptr);
    EXPECT_EQ(failingModel.KilnerGetUserData(plain), nullptr);
    failingModel.DestroyWindow(plain);

    failingModel.failing = false;
    EXPECT_EQ(TeskWrite(wnd, 0, name.data(), nullptr, nullptr, 0), 1);
    EXPECT_TRUE(FileBytes(path).contains("two"));
    library().ReleaseContextData(library().GetContext(wnd));
    failingModel.DestroyWindow(wnd);
    library().Attach(&model, &prompt);
}

// Asking for the file: an http name is not proposed; the second file type
// saves the editor's rich text; cancelling writes nothing.
TEST_F(TeskDocumentWriterTest, TheSaveDialogChoosesTheFileAndItsFormat)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const KilnerWnd wnd = QuietWindow();
    ASSERT_EQ(ReadHtml(wnd, "<p>Saved {text}</p>"), 1);
    const QByteArray rtfPath = QFile::encodeName(folder.filePath(QStringLiteral("page.rtf")));
    const QByteArray htmlPath = QFile::encodeName(folder.filePath(QStringLiteral("page.htm")));
    chooser.answers = {{rtfPath, 2}, {htmlPath, 1}};

    char name[300] = "http://example.org/page.htm";
    EXPECT_EQ(TeskWrite(wnd, 2, name, nullptr, nullptr, 0), 1);
    EXPECT_EQ(chooser.proposed.value(0), QByteArray());
    EXPECT_EQ(chooser.opened.value(0), false);
    EXPECT_EQ(chooser.shownFilters.size(), 2);
    EXPECT_TRUE(FileBytes(QFile::decodeName(rtfPath)).startsWith("{\\rtf1"));
    EXPECT_TRUE(FileBytes(QFile::decodeName(rtfPath)).contains("Saved \\{text\\}"));

    std::strcpy(name, "proposed.htm");
    EXPECT_EQ(TeskWrite(wnd, 2, name, nullptr, nullptr, 0), 1);
    EXPECT_EQ(chooser.proposed.value(1), QByteArray("proposed.htm"));
    EXPECT_STREQ(name, htmlPath.constData());
    EXPECT_TRUE(FileBytes(QFile::decodeName(htmlPath)).contains("Saved {text}"));

    EXPECT_EQ(TeskWrite(wnd, 2, name, nullptr, nullptr, 0), 0);
}

// Saving as the document was opened, and closing after the question.
TEST_F(TeskDocumentWriterTest, SaveAndCloseFollowTheDocumentAndTheAnswers)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const KilnerWnd wnd = QuietWindow();
    ASSERT_EQ(ReadHtml(wnd, "<p>Body</p>"), 1);
    char name[300] = {};
    std::strcpy(name, QFile::encodeName(folder.filePath(QStringLiteral("a.htm"))).constData());
    Context(wnd)->htmlDoc = 1;
    EXPECT_EQ(TeskSave(wnd, 0, name, nullptr, nullptr), 1);
    EXPECT_TRUE(FileBytes(QFile::decodeName(name)).contains("<body>"));

    Context(wnd)->htmlDoc = 0;
    std::strcpy(name, QFile::encodeName(folder.filePath(QStringLiteral("b.rtf"))).constData());
    EXPECT_EQ(TeskSave(wnd, 0, name, nullptr, nullptr), 1);
    EXPECT_TRUE(FileBytes(QFile::decodeName(name)).startsWith("{\\rtf1"));

    // Without a name the dialog asks, whatever the document was opened as.
    const QByteArray asked = QFile::encodeName(folder.filePath(QStringLiteral("asked.htm")));
    chooser.answers = {{asked, 1}};
    name[0] = 0;
    EXPECT_EQ(TeskSave(wnd, 0, name, nullptr, nullptr), 1);
    EXPECT_STREQ(name, asked.constData());
    EXPECT_TRUE(FileBytes(QFile::decodeName(asked)).contains("<body>"));

    model.KilnerSetModified(wnd, 1);
    prompt.ScriptAnswer(IKilnerPrompt::AnswerCancel);
    EXPECT_EQ(TeskClose(wnd, 1, nullptr, nullptr, nullptr), 0);
    ASSERT_TRUE(model.IsWindow(wnd));
    EXPECT_EQ(prompt.Boxes().last().text, QByteArray(TeskDocumentWriter::SaveQuestion));

    prompt.ScriptAnswer(IKilnerPrompt::AnswerNo);
    EXPECT_EQ(TeskClose(wnd, 1, nullptr, nullptr, nullptr), 1);
    EXPECT_FALSE(model.IsWindow(wnd));
}

// A one-shot save of a window that never had a context leaves none, and
// keeps the last message in the editor.
TEST_F(TeskDocumentWriterTest, SaveFromTheEditorLeavesNoContextBehind)
{
    const KilnerWnd wnd = NewWindow();
    const int font = model.KilnerSetFontEntry(wnd, -1, 1, "Arial", 12, 0x2, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 0);
    ASSERT_EQ(model.KilnerAppendText(wnd, "Plain and \x15", 0, 0, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(model.KilnerAppendText(wnd, "bold\x15", font, 0, 0, 0, 0, 0, 0), 1);
    std::uintptr_t block = 0;
    int size = 0;
    ASSERT_EQ(TeskSaveFromKilner(wnd, 0, nullptr, &block, &size), 1);
    const QByteArray html(TeskGlobalMemory::Lock(block), size);
    TeskGlobalMemory::Free(block);
    EXPECT_TRUE(html.contains("Plain and")) << html.constData();
    EXPECT_TRUE(html.contains("<b>bold</b>")) << html.constData();
    EXPECT_EQ(Context(wnd), nullptr);
    EXPECT_EQ(model.KilnerGetUserData(wnd), nullptr);
    EXPECT_FALSE(model.IsModified(wnd));
}

// A one-shot save refers to the page's background picture by its file; a
// picture without one is written to a file of the save's own first, and
// the document's picture is left as it was.
TEST_F(TeskDocumentWriterTest, AOneShotSaveGivesTheBackgroundPictureAFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    model.SetTempFolder(QFile::encodeName(folder.filePath(QStringLiteral("pictures"))));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("pictures")));
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));

    for (const QByteArray& recorded : {QByteArray(), QByteArray("sky.png")}) {
        SCOPED_TRACE(recorded.constData());
        const KilnerWnd wnd = NewWindow();
        ASSERT_EQ(model.KilnerAppendText(wnd, "Under the sky\x15", 0, 0, 0, 0, 0, 0, 0), 1);
        const int picture = model.KilnerInsertPictureBuffer(
            wnd, reinterpret_cast<const unsigned char*>(png.constData()), png.size(), 0, 0);
        ASSERT_GT(picture, 0);
        QByteArray name = recorded;
        name.append('\0');
        ASSERT_EQ(model.KilnerPictureName(wnd, picture, 0, name.data()), 1);
        ASSERT_EQ(model.KilnerSetBkPicture(wnd, picture, 0, 0), 1);

        char page[300] = {};
        std::strcpy(page, QFile::encodeName(folder.filePath(QStringLiteral("page.htm"))).constData());
        ASSERT_EQ(TeskSaveFromKilner(wnd, 1, page, nullptr, nullptr), 1);
        const QByteArray html = FileBytes(QFile::decodeName(page));
        const int at = html.indexOf("<body background=\"");
        ASSERT_GE(at, 0) << html.constData();
        const int from = at + int(std::strlen("<body background=\""));
        const QByteArray background = html.mid(from, html.indexOf('"', from) - from);
        EXPECT_TRUE(html.contains("Under the sky"));
        EXPECT_EQ(Context(wnd), nullptr);
        char left[IKilnerEditor::KilnerTextSize] = {};
        ASSERT_EQ(model.KilnerPictureName(wnd, picture, 1, left), 1);
        EXPECT_STREQ(left, recorded.constData());
        if (!recorded.isEmpty()) {
            EXPECT_EQ(background, recorded);
            continue;
        }
        EXPECT_TRUE(background.startsWith(QFile::encodeName(folder.filePath(QStringLiteral("pictures/")))))
            << background.constData();
        const QImage written(QFile::decodeName(background));
        ASSERT_FALSE(written.isNull()) << background.constData();
        EXPECT_EQ(written.size(), image.size());
    }
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("pictures"))).entryList(QDir::Files).size(), 1);
}

TEST_F(TeskDocumentWriterTest, PicturesOfASaveAreNamedAfterItsFile)
{
    const struct
    {
        const char* file;
        const char* base;
    } cases[] = {
        {"c:\\docs\\page.htm", "c:\\docs\\page_"},
        {"page", "page_"},
        {"/home/a.b/page", "/home/a.b/page_"},
        {"/home/ab/page.x.html", "/home/ab/page.x_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TeskDocumentWriter::PictureBaseFor(c.file), QByteArray(c.base)) << c.file;
}

// Pages a write must survive: what is read from them is written as
// well-formed XML.
TEST_F(TeskDocumentWriterTest, HostilePagesAreWrittenWellFormed)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    QByteArray nested;
    for (int i = 0; i < 10000; ++i)
        nested += "<div><span>";
    nested += "deep";
    QByteArray lists;
    for (int i = 0; i < 12; ++i)
        lists += "<ul><li>level " + QByteArray::number(i);
    QByteArray tables;
    for (int i = 0; i < 20; ++i)
        tables += "<table><tr><td>cell " + QByteArray::number(i);
    tables += "</td></tr></table>after";
    const QByteArray pages[] = {
        nested,
        lists + "<p>after the lists",
        tables,
        "<pre>" + QByteArray(3000, 'x') + "\n\n  two blanks</pre><p>a<br><br>b",
        "</p></div></li></ul></table></td></body></html>text</b></i>",
        "<ol><li>one<dl><dt>term<dd>text</dl><li>two</ol><blockquote><blockquote>deep</blockquote></"
        "blockquote>",
        "<table><tr><td><table><tr><td><table><tr><td>inner</td></tr></table></td></tr></table></"
        "td><td>next</td>"
        "</tr><tr><td>row two</td></tr></table><p>after",
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int index = 0;
    for (const QByteArray& page : pages) {
        SCOPED_TRACE(index);
        const KilnerWnd wnd = QuietWindow();
        ASSERT_EQ(ReadHtml(wnd, page), 1);
        int result = 0;
        const QByteArray html = WriteToMemory(wnd, &result);
        ASSERT_EQ(result, 1);
        const QString path = folder.filePath(QString::number(index++) + QStringLiteral(".xhtml"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(html);
        out.close();
        EXPECT_EQ(WriterXmlLintErrors(path).left(2000).toStdString(), "");
    }
}
} // namespace

// A table bordered by the outline its class gives (no border of its own,
// none on its cells), all round or on some sides, is written with that
// outline and no border attribute, and reads back to the same outline and
// the same page at the first pass.
TEST_F(TeskDocumentWriterTest, ATableOutlineFromAClassIsWrittenAndReadsBackTheSame)
{
    struct Case
    {
        const char* table;
        const char* written; // the table's start tag
        int outline;         // twips, after reading the written page
        KilnerColor color;
    };
    const Case cases[] = {
        {"<table class=box>",
         "<table cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse; border-style: solid; "
         "border-width: 3px; border-color: #ff0000;\">",
         45, 0x0000FF},
        // A border of its own gives the cells theirs: written as before.
        {"<table class=box border=1>",
         "<table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse; "
         "border-width: 1px; border-color: #000000;\">",
         15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const QByteArray page = QByteArray("<style>table.box { border: 3px solid #ff0000 }</style><p>a</p>") +
                                c.table + "<tr><td>x</td><td>y</td></tr></table><p>b</p>";
        const KilnerWnd wnd = QuietWindow();
        ASSERT_EQ(ReadHtml(wnd, page), 1);
        const QByteArray first = WriteToMemory(wnd);
        EXPECT_TRUE(first.contains(c.written)) << first.constData();
        const KilnerWnd again = QuietWindow();
        ASSERT_EQ(ReadHtml(again, first), 1);
        int width = -1;
        KilnerColor color = 1;
        ASSERT_EQ(
            model.KilnerGetTableBorder(again, int(model.Structure(again)->CellId(1, 0, 0)), &width, &color),
            1);
        EXPECT_EQ(width, c.outline);
        EXPECT_EQ(color, c.color);
        EXPECT_EQ(WriteToMemory(again).toStdString(), first.toStdString());
    }
    // An outline of some sides: each is written and read back by itself.
    const KilnerWnd wnd = QuietWindow();
    ASSERT_EQ(ReadHtml(wnd,
                       "<style>table.s { border-top: 1px solid green; border-left: 2px solid blue }</style>"
                       "<table class=s><tr><td>x</td></tr></table>"),
              1);
    const QByteArray first = WriteToMemory(wnd);
    EXPECT_TRUE(
        first.contains("<table cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse; "
                       "border-top: solid 1px #008000; border-left: solid 2px #0000ff;\">"))
        << first.constData();
    const KilnerWnd again = QuietWindow();
    ASSERT_EQ(ReadHtml(again, first), 1);
    int sides[4] = {};
    KilnerColor colors[4] = {};
    ASSERT_EQ(
        model.KilnerGetTableBorderSides(again, int(model.Structure(again)->CellId(1, 0, 0)), sides, colors),
        1);
    EXPECT_EQ(QVector<int>(sides, sides + 4), (QVector<int>{15, -1, 30, -1}));
    EXPECT_EQ(colors[0], 0x008000u);
    EXPECT_EQ(colors[2], 0xFF0000u);
    EXPECT_EQ(WriteToMemory(again).toStdString(), first.toStdString());
}

// Background pictures of a table and of its cells (attribute or style) are
// written as background attributes under the names they were read by, and
// read back to the same pictures and the same page.
TEST_F(TeskDocumentWriterTest, BackgroundPicturesOfTablesAndCellsAreWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QByteArray picture = QFile::encodeName(folder.filePath(QStringLiteral("back.png")));
    ASSERT_TRUE(image.save(QFile::decodeName(picture), "PNG"));
    const QByteArray page = "<table background=\"" + picture + "\"><tr><td background=\"" + picture +
                            "\">a</td><td style=\"background-image: url('" + picture +
                            "')\">b</td><td>c</td></tr></table><table><tr><td>d</td></tr></table>";
    const KilnerWnd wnd = QuietWindow();
    ASSERT_EQ(ReadHtml(wnd, page), 1);
    const QByteArray first = WriteToMemory(wnd);
    const QByteArray attribute = "background=\"" + picture + "\"";
    EXPECT_EQ(first.count(attribute), 3) << first.constData();
    EXPECT_EQ(first.count("background="), 3) << "the other table and cell have none";

    const KilnerWnd again = QuietWindow();
    ASSERT_EQ(ReadHtml(again, first), 1);
    const auto pictureName = [&](int code, int column) {
        const int id =
            model.KilnerGetCellProperty(again, code, int(model.Structure(again)->CellId(1, 0, column)));
        char name[IKilnerEditor::KilnerTextSize] = {};
        return id > 0 && model.KilnerPictureName(again, id, 1, name) ? QByteArray(name) : QByteArray();
    };
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(pictureName(14, column), picture) << "the table's picture on each of its cells";
        EXPECT_EQ(pictureName(15, column), column < 2 ? picture : QByteArray());
    }
    EXPECT_EQ(WriteToMemory(again).toStdString(), first.toStdString());
}

// A paragraph's style attribute gives it borders (the shorthand all four,
// each side its own), keeping those of its class unless it declares its
// own; they are written and read back to the same paragraph and page.
TEST_F(TeskDocumentWriterTest, ParagraphBordersFromAStyleAttributeAreReadAndWrittenBack)
{
    struct Case
    {
        const char* paragraph;
        int borders; // paragraph option bits 0x100F0
    };
    const Case cases[] = {
        {"<p style=\"border: 1px solid black\">x</p>", 0x100F0},
        {"<p style=\"border-top: 2px solid red; border-left: 1px solid red\">x</p>", 0x50},
        {"<div style=\"border-bottom: thin solid\">x</div>", 0x20},
        {"<p style=\"border-right: 1px solid; margin-left: 20px\">x</p>", 0x80},
        {"<p style=\"border: none\">x</p>", 0},
        {"<p style=\"margin-left: 20px\">x</p>", 0},
        {"<p class=b style=\"margin-left: 20px\">x</p>", 0x100F0},
        {"<p class=b style=\"border-top: none\">x</p>", 0xE0},
        {"<p class=b style=\"border: 0\">x</p>", 0},
    };
    const auto bordersOf = [&](KilnerWnd wnd) {
        for (int line = 0; line < model.LineCount(wnd); ++line) {
            if (model.LineTextOf(wnd, line) == "x\x15") {
                const ZKilnerParaTable::Format* f = model.Formats(wnd)->At(model.LineParaId(wnd, line));
                return f ? f->attributes.paraOptions & 0x100F0 : -1;
            }
        }
        return -2;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paragraph);
        const KilnerWnd wnd = QuietWindow();
        ASSERT_EQ(ReadHtml(wnd, QByteArray("<style>p.b { border: 1px solid black }</style><p>a</p>") +
                                    c.paragraph + "<p>b</p>"),
                  1);
        EXPECT_EQ(bordersOf(wnd), c.borders);
        const QByteArray first = WriteToMemory(wnd);
        const KilnerWnd again = QuietWindow();
        ASSERT_EQ(ReadHtml(again, first), 1);
        // The sides come back (the written page declares each one).
        EXPECT_EQ(bordersOf(again) & 0xF0, c.borders & 0xF0) << first.constData();
        EXPECT_EQ(WriteToMemory(again).toStdString(), first.toStdString());
    }
}
