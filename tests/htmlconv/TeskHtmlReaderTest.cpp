/*
 * Drives the HTML reader from file, from memory and through the one-shot export, and checks the
 * text, tables, colours and error state it leaves in an editor model. Tests that need the editor
 * to refuse or throw attach a model of their own to the library, and have to put the fixture's
 * model back before theirs goes out of scope. Other tests compare a corpus with the output of an
 * HTML5 parser, feed in extreme input and bound the cost of nesting.
 */
#include "TeskHtmlReader.h"
#include "TeskReaderFixture.h"
#include "support/TestTimeScale.h"
#include "support/ThreadCpuTime.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

// An editor that refuses to make table cells, so that a read aborts at the first cell of its first table.
class TableRefusingModel : public ZKilnerDocumentModel
{
public:
    int KilnerInsertTableCell(KilnerWnd, int, int, int, int, int, int, int, int, int, int, int, int, int,
                              int) override
    {
        // The 0 stands for a cell that was not made, which the reader takes as a reason to abort.
        return 0;
    }
};

// A file name of `length` characters in a folder made for it (no part of
// the name longer than the system allows).
QByteArray NameOfLength(const QTemporaryDir& folder, int length)
{
    QByteArray name = QFile::encodeName(folder.path()) + "/" + QByteArray(150, 'd');
    QDir().mkpath(QFile::decodeName(name));
    // The 5 stands for the slash and the four characters of the extension. With 171 characters so
    // far and a length of 300, 124 letters are added: 171 + 1 + 124 + 4 = 300. The length asked
    // for has to exceed the folder part by at least 5.
    name += "/" + QByteArray(length - name.size() - 5, 'n') + ".htm";
    return name;
}

} // namespace

TEST_F(TeskReaderTest, FileNamesUpTo300CharactersAreReadLongerOnesRefused)
{
    const KilnerWnd wnd = ReaderWindow();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray name = NameOfLength(folder, 300);
    QFile file(QFile::decodeName(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<p>from the file</p>");
    // Closing flushes the text to disk; TeskRead opens the file by name and would otherwise find
    // it empty.
    file.close();

    EXPECT_EQ(TeskRead(wnd, 0, name.constData(), 0, 0, nullptr), 1);
    EXPECT_EQ(DocumentText(wnd).trimmed(), QStringLiteral("from the file"));
    EXPECT_STREQ(Context(wnd)->fileName, name.constData());

    const QByteArray tooLong = NameOfLength(folder, 301);
    // No file of this name was made. A missing file gives no message, as the next test shows, so
    // code 6 comes from the length check alone.
    EXPECT_EQ(TeskRead(wnd, 0, tooLong.constData(), 0, 0, nullptr), 0);
    char message[TeskLegacyBufferSize];
    EXPECT_EQ(TeskGetLastMessage(wnd, message), 6);
    EXPECT_STREQ(message, "Quillon Error Code: 6, File name too long!");
}

TEST_F(TeskReaderTest, BlankNamesAndMissingFilesFailWithoutAMessage)
{
    const KilnerWnd wnd = ReaderWindow();
    // Counted after the window is made, so that the comparison covers the two reads and nothing
    // before them.
    const int boxes = prompt.Boxes().size();
    EXPECT_EQ(TeskRead(wnd, 0, "    ", 0, 0, nullptr), 0);
    EXPECT_EQ(TeskRead(wnd, 0, "/no/such/folder/page.htm", 0, 0, nullptr), 0);
    EXPECT_EQ(Context(wnd)->lastErrorCode, 0);
    EXPECT_EQ(prompt.Boxes().size(), boxes);
    EXPECT_EQ(CallsOf("KilnerMarkReadStart").size(), 0) << "nothing reaches the editor";
}

TEST_F(TeskReaderTest, MemoryReadsNeedALockableBlockAndAContext)
{
    const KilnerWnd wnd = ReaderWindow();
    // The handle did not come from Alloc, so locking it fails. Unlike a missing file, this does
    // leave a code and a message.
    EXPECT_EQ(TeskRead(wnd, 1, nullptr, 0xDEAD, 10, nullptr), 0);
    EXPECT_EQ(Context(wnd)->lastErrorCode, 1);
    EXPECT_STREQ(Context(wnd)->lastMessage, "Quillon Error Code: 1, Error locking the input buffer");

    // Without TeskInitialize the window has no context, and the read fails without putting text
    // into it.
    const KilnerWnd bare = NewWindow();
    EXPECT_EQ(ReadHtml(bare, "<p>x</p>"), 0);
    EXPECT_EQ(model.LineTextOf(bare, 0), QByteArray());

    // A negative length reads as an empty input.
    const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(8);
    EXPECT_EQ(TeskRead(wnd, 1, nullptr, block, -5, nullptr), 1);
    TeskGlobalMemory::Free(block);
    EXPECT_EQ(DocumentText(wnd), QString());
}

TEST_F(TeskReaderTest, AMemoryReadForgetsTheFileNameUnlessAskedToKeepIt)
{
    const KilnerWnd wnd = ReaderWindow();
    std::strcpy(Context(wnd)->fileName, "/docs/page.htm");
    // With readState 1 a read from memory keeps the file name; with 0 it empties it.
    Context(wnd)->readState = 1;
    ASSERT_EQ(ReadHtml(wnd, "x"), 1);
    EXPECT_STREQ(Context(wnd)->fileName, "/docs/page.htm");
    Context(wnd)->readState = 0;
    ASSERT_EQ(ReadHtml(wnd, "x"), 1);
    EXPECT_STREQ(Context(wnd)->fileName, "");
}

TEST_F(TeskReaderTest, AnAbortedParseKeepsWhatWasReadReportsCode4AndFails)
{
    TableRefusingModel refusing;
    // From here on the library talks to the refusing editor, so the window has to be made by that
    // editor and not by the fixture.
    library().Attach(&refusing, &prompt);
    const KilnerWnd wnd = refusing.CreateEditorWindow();
    ASSERT_EQ(TeskInitialize(wnd, 0), 1);

    const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(64);
    const QByteArray html = "<p>kept</p><table><tr><td>lost</td></tr></table>";
    std::memcpy(TeskGlobalMemory::Lock(block), html.constData(), size_t(html.size()));
    TeskGlobalMemory::Unlock(block);
    EXPECT_EQ(TeskRead(wnd, 1, nullptr, block, html.size(), nullptr), 0);
    TeskGlobalMemory::Free(block);

    // The paragraph before the table was finished, with its end mark \x15, before the abort and
    // stays in the document.
    EXPECT_EQ(refusing.LineTextOf(wnd, 0), QByteArray("kept\x15"));
    char message[TeskLegacyBufferSize];
    EXPECT_EQ(TeskGetLastMessage(wnd, message), 4);
    // Position 26 lies just behind the cell tag: 11 characters for the paragraph, 7 for the table
    // tag, 4 for the row and 4 for the cell. The word is the tag being handled.
    EXPECT_STREQ(message,
                 "Quillon Error Code: 4, Read aborted, pos: 26, control: 1, beg group: 1, end group: 0, "
                 "word: td, word len: 2");
    EXPECT_EQ(library().GetContext(wnd)->currentRead, nullptr);
    EXPECT_EQ(refusing.KilnerSetFlags6(wnd, 1, 0) & 0x10000, 0) << "the read is ended in the editor";
    // The order matters: the context and the window belong to the local editor and go first, then
    // the library gets the fixture's model back. Otherwise it would keep a pointer to an object
    // that ends with this test.
    library().ReleaseContextData(library().GetContext(wnd));
    refusing.DestroyWindow(wnd);
    library().Attach(&model, &prompt);
}

TEST_F(TeskReaderTest, TheAbortMessageShowsAtMost40CharactersOfTheWord)
{
    class CellRefusingModel : public ZKilnerDocumentModel
    {
    public:
        int KilnerInsertTableCell(KilnerWnd, int, int, int, int, int, int, int, int, int, int, int, int, int,
                                  int) override
        {
            return 0;
        }
    } refusing;
    library().Attach(&refusing, &prompt);
    const KilnerWnd wnd = refusing.CreateEditorWindow();
    ASSERT_EQ(TeskInitialize(wnd, 0), 1);
    // The word is text inside a table: the cell made for it is refused.
    const QByteArray word = QByteArray(40, 'w') + QByteArray(20, 'x');
    const QByteArray html = "<table>" + word;
    // The block has exactly the size of the text, with no terminator; the length passed tells the
    // reader where to stop.
    const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(html.size());
    std::memcpy(TeskGlobalMemory::Lock(block), html.constData(), size_t(html.size()));
    TeskGlobalMemory::Unlock(block);
    EXPECT_EQ(TeskRead(wnd, 1, nullptr, block, html.size(), nullptr), 0);
    TeskGlobalMemory::Free(block);
    const QByteArray message = library().GetContext(wnd)->lastMessage;
    // The word is cut to its 40 leading letters, so no x appears, while the length still tells the
    // full 60.
    EXPECT_TRUE(message.endsWith("word: " + QByteArray(40, 'w') + ", word len: 60")) << message.constData();
    library().ReleaseContextData(library().GetContext(wnd));
    refusing.DestroyWindow(wnd);
    library().Attach(&model, &prompt);
}

TEST_F(TeskReaderTest, ACaughtExceptionReleasesTheReadAndFails)
{
    class ThrowingModel : public ZKilnerDocumentModel
    {
    public:
        int KilnerInsertTableCell(KilnerWnd, int, int, int, int, int, int, int, int, int, int, int, int, int,
                                  int) override
        {
            throw std::bad_alloc();
        }
    } throwing;
    library().Attach(&throwing, &prompt);
    const KilnerWnd wnd = throwing.CreateEditorWindow();
    ASSERT_EQ(TeskInitialize(wnd, 0), 1);
    // The call answers with the flags as they now stand: 0x80 joins a bit 0x1 that is already set.
    ASSERT_EQ(TeskSetFlags2(wnd, 1, 0x80), 0x81);
    const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(32);
    // Nine characters: a letter, the seven of the table tag and another letter. The last one is
    // text in a table without a cell, so the reader asks for a cell and the model throws.
    std::memcpy(TeskGlobalMemory::Lock(block), "a<table>b", 9);
    TeskGlobalMemory::Unlock(block);

    EXPECT_EQ(TeskRead(wnd, 1, nullptr, block, 9, nullptr), 0);
    // The pointer to the running read has to be cleared on the way out of an exception too, or the
    // context would go on pointing at a read that is over.
    EXPECT_EQ(library().GetContext(wnd)->currentRead, nullptr);
    // The block was unlocked: it can be locked and freed again.
    EXPECT_NE(TeskGlobalMemory::Lock(block), nullptr);
    TeskGlobalMemory::Unlock(block);

    // Without the catching bit the failure is reported as one of memory;
    // nothing escapes the export.
    TeskSetFlags2(wnd, 0, 0x80);
    // The same block serves a second read, which works only if the first one gave it back
    // unlocked.
    EXPECT_EQ(TeskRead(wnd, 1, nullptr, block, 9, nullptr), 0);
    EXPECT_EQ(library().GetContext(wnd)->currentRead, nullptr);
    EXPECT_EQ(library().GetContext(wnd)->lastErrorCode, 1);
    EXPECT_STREQ(library().GetContext(wnd)->lastMessage, "Quillon Error Code: 1, Ran out of Memory!");

    // A one-shot read into a window that has no context of its own takes
    // its context away again.
    const KilnerWnd plain = throwing.CreateEditorWindow();
    // The read throws here as well, so the temporary context has to be removed on the failing path
    // and not just after a success.
    EXPECT_EQ(TeskReadFromKilner(plain, 0, nullptr, block, 9), 0);
    EXPECT_EQ(library().GetContext(plain), nullptr);
    EXPECT_EQ(throwing.KilnerGetUserData(plain), nullptr);
    throwing.DestroyWindow(plain);
    // Freed after the last of the three reads that use it.
    TeskGlobalMemory::Free(block);
    library().ReleaseContextData(library().GetContext(wnd));
    throwing.DestroyWindow(wnd);
    library().Attach(&model, &prompt);
}

TEST_F(TeskReaderTest, ImpliedTableTags)
{
    struct Case
    {
        const char* html;
        int rows;
        int columns;
        const char* afterTable; // text of the first line outside the table
    };
    // Text, cells and rows that stand without their parent tags get them supplied, and open cells
    // and rows are closed when the next one starts. Text after a closed row ends the table, as
    // "after" in the second case does, while blanks between rows do not, so the third case keeps
    // two rows in one table.
    const Case cases[] = {
        {"<table>text", 1, 1, ""},
        {"<table><tr><td>a</td></tr>after", 1, 1, "after"},
        {"<table><tr><td>a</td></tr>  <tr><td>b</td></tr></table>x", 2, 1, "x"},
        {"<table><tr><td>a</td><tr><td>b</td></table>x", 2, 1, "x"},
        {"<table><td>a<td>b</table>x", 1, 2, "x"},
        {"<table><tr>a</table>x", 1, 1, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        const KilnerWnd wnd = ReaderWindow();
        ASSERT_EQ(ReadHtml(wnd, c.html), 1);
        const ZKilnerDocumentStructure::Table* table = model.Structure(wnd)->TableById(1);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rows, c.rows);
        EXPECT_EQ(table->columns, c.columns);
        // A single table: a row that follows implied tags joins the first table and does not open
        // another.
        EXPECT_EQ(model.Structure(wnd)->TableById(2), nullptr);
        QByteArray outside;
        for (int line = 0; line < model.LineCount(wnd); ++line)
            if (model.LineCellId(wnd, line) == 0 && outside.isEmpty())
                outside = model.LineTextOf(wnd, line);
        EXPECT_EQ(outside.replace('\x15', ""), QByteArray(c.afterTable));
    }
}

TEST_F(TeskReaderTest, ADocumentEndingInsideNestedTablesClosesEveryTable)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(ReadHtml(wnd, "<table><tr><td>outer<table><tr><td>inner"), 1);
    const ZKilnerDocumentStructure* s = model.Structure(wnd);
    ASSERT_NE(s->TableById(2), nullptr);
    // Depth 2 shows that the second table was put inside the cell of the first and not behind it.
    EXPECT_EQ(s->NestingDepth(s->CellId(2, 0, 0)), 2);
    EXPECT_EQ(DocumentText(wnd), QStringLiteral("outer\ninner\n\n\n\n"));
    // One recalculation serves the whole document, not one for either table.
    EXPECT_EQ(CallsOf("KilnerRecalcTables").size(), 1);
}

TEST_F(TeskReaderTest, AReadFromAnUninitialisedWindowLeavesNothingBehind)
{
    const KilnerWnd wnd = NewWindow();
    // Taken before the read, so the comparison shows that the temporary context was also taken off
    // the library's list.
    const int registered = library().RegisteredCount();
    const QByteArray html = "<p>one <a href=x>link</a></p>";
    const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(html.size());
    std::memcpy(TeskGlobalMemory::Lock(block), html.constData(), size_t(html.size()));
    TeskGlobalMemory::Unlock(block);

    EXPECT_EQ(TeskReadFromKilner(wnd, 0, nullptr, block, html.size()), 1);
    TeskGlobalMemory::Free(block);
    EXPECT_EQ(DocumentText(wnd).trimmed(), QStringLiteral("one link"));
    EXPECT_EQ(library().GetContext(wnd), nullptr);
    EXPECT_EQ(model.KilnerGetUserData(wnd), nullptr);
    EXPECT_EQ(library().RegisteredCount(), registered);
    // The text was inserted by a read and not by a user, so the window must not count as changed.
    EXPECT_FALSE(model.IsModified(wnd));

    // A read that fails leaves nothing behind either.
    EXPECT_EQ(TeskReadFromKilner(wnd, 0, nullptr, 0xBAD, 4), 0);
    EXPECT_EQ(library().GetContext(wnd), nullptr);
    EXPECT_EQ(model.KilnerGetUserData(wnd), nullptr);
}

TEST_F(TeskReaderTest, TheEndOfAReadAppliesTheBodyColoursAndGoesToTheAnchor)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(ReadHtml(wnd,
                       "<body bgcolor=#102030 text=red><p>top</p><p><a name=\"here\">here</a></p></body>",
                       "nothere"),
              1);
    // Colours are stored with red in the lowest byte, so #102030 becomes 0x302010 and red becomes
    // 0x0000FF.
    EXPECT_EQ(Context(wnd)->bkColor, 0x302010u);
    EXPECT_EQ(Context(wnd)->textColor, 0x0000FFu);
    EXPECT_EQ(model.TextColor(wnd), 0x0000FFu);
    EXPECT_FALSE(model.IsModified(wnd));
    // Neither call turns a flag on or off, as the mask is 0; they are made for the flags they
    // return.
    EXPECT_EQ(model.KilnerSetFlags(wnd, 1, 0) & 0x8000, 0x8000);
    EXPECT_EQ(model.KilnerSetFlags6(wnd, 1, 0) & 0x10000, 0);
    EXPECT_EQ(CallsOf("KilnerFindTagText").size(), 2)
        << "an anchor that is not there is looked for in both quotings";
}

// The corpus: each page's text as the editor holds it equals the page's
// visible text as an HTML5 parser extracts it, white space aside.
TEST_F(TeskReaderTest, CorpusTextEqualsTheVisibleTextOfAnHtml5Parser)
{
    const QDir corpus(QStringLiteral(KINETRA_FIXTURES_DIR "/htmlconv"));
    // Sorted by name, which fixes the order of the script's arguments. Its answers are matched to
    // the pages by index.
    const QStringList pages = corpus.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    // An empty or misplaced folder would otherwise let the test pass without comparing a page.
    ASSERT_GE(pages.size(), 10);
    QProcess extract;
    QStringList arguments{corpus.filePath(QStringLiteral("visible_text.py"))};
    for (const QString& page : pages)
        arguments << corpus.filePath(page);
    // html5lib comes with the system's Python (python3-html5lib).
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    extract.start(python, arguments);
    ASSERT_TRUE(extract.waitForFinished(ScaledMs(30000)));
    ASSERT_EQ(extract.exitCode(), 0) << extract.readAllStandardError().constData();
    const QList<QByteArray> expected = extract.readAllStandardOutput().split('\n');
    // A line break at the end of the output adds an empty last entry to the split, so there may be
    // more entries than pages.
    ASSERT_GE(expected.size(), pages.size());

    // White space, no-break spaces, soft hyphens, the character U+0006 and the number sign are
    // left out of the comparison. They are removed here from the editor's text only, so the
    // script's output has to come without them.
    const QRegularExpression blanks(QStringLiteral("[\\s\\x{00A0}\\x{00AD}\\x{0006}#]+"));
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].toStdString());
        QFile file(corpus.filePath(pages[i]));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const KilnerWnd wnd = ReaderWindow();
        ASSERT_EQ(ReadHtml(wnd, file.readAll()), 1);
        QString text = DocumentText(wnd);
        text.remove(blanks);
        // The expected text is in Base64, which keeps line breaks inside a page from splitting its
        // entry.
        EXPECT_EQ(text.toStdString(), QByteArray::fromBase64(expected[i]).toStdString());
    }
}

// Inputs a read must survive whole.
TEST_F(TeskReaderTest, HostileInputsAreReadToTheEnd)
{
    // 20000 elements are opened and none is closed.
    QByteArray nested;
    for (int i = 0; i < 10000; ++i)
        nested += "<div><span>";
    nested += "deep";
    // A title of one mebibyte, far more than the title buffer of the context holds.
    const QByteArray title = "<head><title>" + QByteArray(1 << 20, 't') + "</title></head><p>body";
    const QByteArray pages[] = {
        nested,
        title,
        "</p></div></li></ul></table></td></body></html>text</b></i>",
        "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">"
        "<meta http-equiv=Content-Type content=\"text/html; charset=iso-8859-5\">\xb0",
        "<p>before<script>var a = 1;\nvar b = 2;",
    };
    for (const QByteArray& html : pages) {
        const KilnerWnd wnd = ReaderWindow();
        EXPECT_EQ(ReadHtml(wnd, html), 1);
        EXPECT_EQ(Context(wnd)->currentRead, nullptr);
    }
    // The fixture's list of windows grows by one with each ReaderWindow call, so an index here is
    // the index of the page above.
    EXPECT_TRUE(DocumentText(windows[0]).contains(QStringLiteral("deep")));
    // The title is cut to fit, with the last byte left for the terminator.
    EXPECT_EQ(std::strlen(Context(windows[1])->docTitle), size_t(TeskNameSize - 1));
    EXPECT_TRUE(DocumentText(windows[2]).contains(QStringLiteral("text")));
    // A script that is not closed runs to the end of the input, and none of its text may reach the
    // document.
    EXPECT_EQ(DocumentText(windows[4]).trimmed(), QStringLiteral("before"));
}

// Tables nested past the reader's 19 levels are read as text, and every
// level costs the same however deep it lies: four times the depth takes
// about four times as long (a walk down the open levels for each would
// take sixteen).
TEST_F(TeskReaderTest, DeeplyNestedTablesCostInProportionToTheirDepth)
{
    const auto work = [&](int levels) {
        // The tables are not closed, so the end of the input has to close them at whatever depth
        // it finds them.
        const QByteArray page = QByteArray("<table><tr><td>").repeated(levels) + "deep";
        return LeastThreadCpuSeconds([&] {
            const KilnerWnd wnd = ReaderWindow();
            // A failed ASSERT leaves the inner lambda alone; the outer one still returns a time
            // and the test goes on.
            ASSERT_EQ(ReadHtml(wnd, page), 1);
            EXPECT_TRUE(DocumentText(wnd).contains(QStringLiteral("deep")));
        });
    };
    const double small = work(1000);
    const double large = work(4000);
    // The factor 8 lies between the 4 of a linear cost and the 16 of a quadratic one. With 0.02 s
    // for 1000 levels the limit is 0.21 s, while sixteen times as long would be 0.32 s. The fixed
    // 0.05 s keeps small timing errors from deciding the result.
    EXPECT_LT(large, 8 * small + 0.05) << small << " s for 1000 levels, " << large << " s for 4000";
}

TEST_F(TeskReaderTest, AMixedUtf8RunIsWrittenInPiecesWithTheCharacterSetOfItsFirstScript)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(ReadHtml(wnd, "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">"
                            "<p>abc \xd7\xa2\xd7\x91 d</p>"),
              1);
    const auto wide = CallsOf("KilnerAppendTextW");
    ASSERT_EQ(wide.size(), 1);
    // Just the two Hebrew letters, U+05E2 and U+05D1, go through the wide call, together; the
    // Latin text on both sides goes through the narrow one.
    EXPECT_EQ(wide[0].text, QByteArray("\xd7\xa2\xd7\x91"));
    const auto narrow = CallsOf("KilnerAppendText");
    ASSERT_GE(narrow.size(), 2);
    EXPECT_EQ(narrow[0].text, QByteArray("abc "));
    EXPECT_EQ(wide[0].args[0], narrow[0].args[0]) << "one font for the whole run";
    // 177 is the Hebrew character set of Windows. The Latin piece in front already uses this font,
    // so the character set must be known before the first piece is written.
    EXPECT_EQ(model.Fonts(wnd)->At(int(wide[0].args[0]))->charSet, 177);
    // The four characters of "abc " come first, so the letters are at index 4 and 5.
    EXPECT_EQ(model.LineUnicode(wnd, 0).mid(4, 2), (QVector<quint16>{0x05E2, 0x05D1}));
}
