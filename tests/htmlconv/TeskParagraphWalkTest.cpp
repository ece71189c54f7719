#include "KilnerEditState.h"
#include "TeskGlobalMemory.h"
#include "TeskStyleFonts.h"
#include "TeskTestFixture.h"
#include "tesk.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>

namespace {

// A window seeded line by line, written whole to memory.
class TeskWalkTest : public TeskTest
{
protected:
    void SetUp() override
    {
        TeskTest::SetUp();
        wnd = NewWindow();
        ASSERT_EQ(TeskInitialize(wnd, 0), 1);
        model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
    }

    int Font(int style, int direction = 0)
    {
        const int font =
            model.KilnerSetFontEntry(wnd, -1, 1, "Arial", 10, style, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 1);
        return direction ? model.KilnerFontIdWithDirection(wnd, font, direction) : font;
    }

    int Para(const KilnerParaAttributes& attributes, int listRef = 0)
    {
        return model.KilnerCreateParaId(wnd, -1, 1, attributes, listRef, 0xFFFFFF);
    }

    void Append(const QByteArray& text, int font = 0, int para = 0)
    {
        ASSERT_EQ(model.KilnerAppendText(wnd, text.constData(), font, para, 0, 0, 0, 0, 0), 1)
            << text.constData();
    }

    // The body of the written document, between the body tags.
    QByteArray Body()
    {
        std::uintptr_t block = 0;
        int size = 0;
        if (TeskWrite(wnd, 1, nullptr, &block, &size, 0) != 1)
            return "(write failed)";
        written = QByteArray(TeskGlobalMemory::Lock(block), size);
        TeskGlobalMemory::Free(block);
        const int start = written.indexOf("<body>");
        const int end = written.lastIndexOf("</body>");
        return start < 0 || end < 0 ? written : written.mid(start + 6, end - start - 6).trimmed();
    }

    // The whole document last written is well-formed (xmllint).
    void ExpectWellFormed()
    {
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        if (xmllint.isEmpty())
            GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.write(written);
        file.close();
        QProcess lint;
        lint.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--nonet"), file.fileName()});
        ASSERT_TRUE(lint.waitForFinished(30000));
        EXPECT_EQ(lint.exitCode(), 0)
            << lint.readAllStandardError().constData() << written.left(3000).constData();
    }

    KilnerWnd wnd = 0;
    QByteArray written;
};

TEST_F(TeskWalkTest, BlockquotesNestByTheLeftIndent)
{
    const struct
    {
        int leftIndent;
        int depth;
    } cases[] = {{1560, 3}, {400, 1}, {1040, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leftIndent);
        SetUp();
        KilnerParaAttributes quote;
        quote.leftIndent = c.leftIndent;
        TeskStyleFonts::SetParaMiscType(quote.paraFlags, 1);
        Append("Before\x15");
        Append("Quoted\x15", 0, Para(quote));
        Append("After\x15");
        const QByteArray body = Body();
        EXPECT_EQ(body.count("<blockquote>"), c.depth) << body.constData();
        EXPECT_EQ(body.count("</blockquote>"), c.depth);
        EXPECT_LT(body.indexOf("Before"), body.indexOf("<blockquote>"));
        EXPECT_GT(body.indexOf("After"), body.lastIndexOf("</blockquote>"));
    }
}

TEST_F(TeskWalkTest, APageBreakIsWrittenOnceBeforeTheNextLine)
{
    Append("One\x15");
    Append("\x0c");
    Append("\x0c");
    Append("Two\x15");
    const QByteArray body = Body();
    const QByteArray pageBreak = "<br clear='all' style='page-break-before:always' />";
    EXPECT_EQ(body.count(pageBreak), 1) << body.constData();
    EXPECT_LT(body.indexOf("One"), body.indexOf(pageBreak));
    EXPECT_GT(body.indexOf("Two"), body.indexOf(pageBreak));
    ExpectWellFormed();
}

TEST_F(TeskWalkTest, ADocumentOfOnlyPageBreaksIsWritten)
{
    Append("\x0c\x0c\x0c");
    EXPECT_EQ(Body().count("page-break-before"), 1);
    ExpectWellFormed();
}

// Footnote text is left out of the body and follows it after a paragraph
// of 25 hyphens; a footnote run inside a line starts on a new line.
TEST_F(TeskWalkTest, FootnotesFollowTheBodyAfterASeparator)
{
    // A font of its own: the body's font is the document's first.
    const int note = model.KilnerSetFontEntry(wnd, -1, 1, "Arial", 8, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 1);
    ASSERT_NE(note, 0);
    model.Writing().SetFootnoteFont(wnd, note);
    Append("Body text\x15");
    Append("Ref ");
    Append("1 the note\x15", note);
    model.LineFacts(wnd)->SetLineParam(1, 1, 0x10000);
    Append("More body\x15");
    const QByteArray body = Body();
    const int separator = body.indexOf("-------------------------");
    ASSERT_GE(separator, 0) << body.constData();
    EXPECT_EQ(body.indexOf("the note"), body.lastIndexOf("the note"));
    EXPECT_GT(body.indexOf("the note"), separator);
    EXPECT_LT(body.indexOf("More body"), separator);
    EXPECT_LT(body.indexOf("Ref"), separator);
    EXPECT_LT(body.indexOf("<br />", separator), body.indexOf("the note"));
    ExpectWellFormed();
}

// Page headers and footers of a document: the first header is written in
// its place and the others not at all; the first footer follows the body
// and the footnotes, every line of it, whether a mark ends it or the body
// goes on after it.
TEST_F(TeskWalkTest, TheFirstHeaderStaysInPlaceAndTheFirstFooterFollowsTheBody)
{
    for (const bool markEndsTheFooter : {true, false}) {
        SCOPED_TRACE(markEndsTheFooter);
        wnd = NewWindow();
        ASSERT_EQ(TeskInitialize(wnd, 0), 1);
        model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
        KilnerParaAttributes header;
        header.paraOptions = 0x1000;
        KilnerParaAttributes footer;
        footer.paraOptions = 0x2000;
        const int h = Para(header);
        const int f = Para(footer);
        const QByteArray headerMark(1, char(model.KilnerGetSpecialChar(wnd, 0, 11)));
        const QByteArray footerMark(1, char(model.KilnerGetSpecialChar(wnd, 0, 12)));
        const int note = model.KilnerSetFontEntry(wnd, -1, 1, "Arial", 8, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 1);
        model.Writing().SetFootnoteFont(wnd, note);

        Append("Stray header line\x15", 0, h);
        Append(headerMark + "Page header\x15" + "second line\x15\x19", 0, h);
        Append("Body text\x15");
        Append(footerMark + "Page footer\x15" + "Footer end\x15", 0, f);
        if (markEndsTheFooter)
            Append("\x1a", 0, f);
        Append("More body\x15");
        const int noteLine = model.LineCount(wnd) - 1;
        Append("A note\x15", note);
        model.LineFacts(wnd)->SetLineParam(noteLine, 1, 0x10000);
        Append(headerMark + "Second header\x15\x19", 0, h);
        Append(footerMark + "Second footer\x15\x1a", 0, f);
        Append("Last body\x15");

        // The marks stand on lines of their own.
        char line[64] = {};
        ASSERT_EQ(model.KilnerGetLineText(wnd, 1, line, nullptr), 1);
        EXPECT_EQ(QByteArray(line), headerMark);
        ASSERT_EQ(model.KilnerGetLineText(wnd, 4, line, nullptr), 1);
        EXPECT_EQ(QByteArray(line), QByteArray("\x19"));

        const QByteArray body = Body();
        QList<int> at;
        for (const char* text : {"Page header", "second line", "Body text", "More body", "Last body",
                                 "-------------------------", "A note", "Page footer", "Footer end"}) {
            // A separator after the body, and one between the footnotes and the footer.
            EXPECT_EQ(body.count(text), text[0] == '-' ? 2 : 1) << text << "\n" << body.constData();
            at.append(body.indexOf(text));
        }
        EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << body.constData();
        for (const char* text : {"Stray header", "Second header", "Second footer"})
            EXPECT_FALSE(body.contains(text)) << text;
        ExpectWellFormed();
    }
}

// An editor list nine levels deep opens and closes every level; two items
// of one list share one ul.
TEST_F(TeskWalkTest, EditorListsOpenAndCloseEveryLevel)
{
    const int list = model.KilnerCreateList(wnd, 1, 0, 0, "Deep", 1, 0);
    const int override = model.KilnerCreateListOverride(wnd, 1, 0, 0, list, 0, 0);
    for (int level = 0; level < 9; ++level)
        model.KilnerSetListLevel(wnd, 1, list, level, 1, 0, 0, "\xb7", 0, 0);
    Append("Start\x15");
    for (int level = 0; level < 9; ++level) {
        KilnerParaAttributes item;
        item.paraOptions = 0x8;
        item.leftIndent = 360 * (level + 1);
        TeskStyleFonts::SetParaListType(item.paraFlags, 2);
        item.paraFlags |= 0x2000;
        const int ref = model.KilnerGetListRefWithStyle(wnd, override, level, -1);
        const int para = Para(item, ref);
        Append("Item " + QByteArray::number(level) + "\x15", 0, para);
        if (level == 0)
            Append("Second item\x15", 0, para);
    }
    Append("End\x15");
    const QByteArray body = Body();
    EXPECT_EQ(body.count("<ul"), 9) << body.constData();
    EXPECT_EQ(body.count("</ul>"), 9);
    EXPECT_EQ(body.count("<li"), 10);
    EXPECT_LT(body.indexOf("Second item"), body.indexOf("<ul", body.indexOf("<ul") + 1));
    ExpectWellFormed();
}

// Visible link text followed by hidden text: the hidden text is the
// target; a bare page name gets ".htm", anything else is kept as it is.
TEST_F(TeskWalkTest, HiddenTextAfterALinkIsItsTarget)
{
    const struct
    {
        const char* hidden;
        const char* href;
    } cases[] = {
        {"page2", "href=\"page2.htm\""},
        {"page?id=1&x=2", "href=\"page?id=1&amp;x=2\""},
        {"mailto:someone@example.org", "href=\"mailto:someone@example.org\""},
        {"REPORT.HTM", "href=\"REPORT.HTM\""},
        {"notes.pdf", "href=\"notes.pdf\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hidden);
        SetUp();
        model.KilnerSetFlags8(wnd, 1, 0x80);
        const int link = Font(0x4000 | 0x1);
        const int hidden = Font(0x40);
        Append("See ");
        Append("the page", link);
        Append(c.hidden, hidden);
        Append(" now\x15");
        const QByteArray body = Body();
        const int anchor = body.indexOf(QByteArray("<a ") + c.href + ">");
        ASSERT_GE(anchor, 0) << body.constData();
        EXPECT_LT(anchor, body.indexOf("the page"));
        EXPECT_GT(body.indexOf("</a>"), body.indexOf("the page"));
        EXPECT_LT(body.indexOf("</a>"), body.indexOf(" now"));
        EXPECT_FALSE(body.contains(c.hidden + QByteArray("</"))) << "the target is no text";
        EXPECT_TRUE(body.contains(" now"));
        ExpectWellFormed();
    }
}

// Fields that hold hyperlinks: one anchor per target, the target escaped.
TEST_F(TeskWalkTest, FieldLinksOpenOneAnchorPerTarget)
{
    const int first = Font(0x4000);
    const int same = Font(0x4000 | 0x4);
    const int other = Font(0x4000 | 0x2);
    model.Writing().SetField(wnd, first, QStringLiteral("http://example.org/?a=1&b=2"));
    model.Writing().SetField(wnd, same, QStringLiteral("HTTP://EXAMPLE.ORG/?A=1&B=2"));
    model.Writing().SetField(wnd, other, QStringLiteral("NAME=top"));
    Append("one", first);
    Append("two", same);
    Append("three", other);
    Append(" plain\x15");
    const QByteArray body = Body();
    EXPECT_EQ(body.count("<a "), 2) << body.constData();
    EXPECT_TRUE(body.contains("<a href=\"http://example.org/?a=1&amp;b=2\">")) << body.constData();
    EXPECT_TRUE(body.contains("<a NAME=top>")) << body.constData();
    EXPECT_LT(body.indexOf("three"), body.lastIndexOf("</a>"));
    EXPECT_GT(body.indexOf("plain"), body.lastIndexOf("</a>"));
}

TEST_F(TeskWalkTest, CharactersAreWrittenAsTheirFontsSay)
{
    const int capitals = Font(0x10000);
    const int rtl = Font(0, 2);
    const int ltr = Font(0, 1);
    Append("Shout ");
    Append("loud", capitals);
    Append(" a\x10"
           "b\x11"
           "c\x16"
           "d\x14"
           "e ");
    Append("\xe0\xe1", rtl);
    Append(" ", rtl);
    Append("left\x15", ltr);
    const QByteArray body = Body();
    EXPECT_TRUE(body.contains("LOUD")) << body.constData();
    EXPECT_TRUE(body.contains("abcde")) << "editor control characters write nothing";
    EXPECT_FALSE(body.contains("&#1505; left")) << "no blank where the direction changes";
    EXPECT_TRUE(body.contains("left"));
    ExpectWellFormed();
}

// A line of text stays one output line even past the long-line column and
// after a character written as a reference: a line end there would be a
// blank in the text when it is read again.
TEST_F(TeskWalkTest, ALongLineWithReferencesIsNotBrokenInsideItsText)
{
    const int bold = Font(0x2);
    Append(QByteArray(140, 'x') + "\xe9");
    Append("word", bold);
    Append("\x15");
    const QByteArray body = Body();
    const int start = body.indexOf("xxx");
    ASSERT_GE(start, 0) << body.constData();
    EXPECT_EQ(body.mid(start, body.indexOf("word") - start).indexOf("\r\n"), -1) << body.constData();
}

TEST_F(TeskWalkTest, OneHugeLineIsWrittenWhole)
{
    const QByteArray word(100000, 'w');
    Append(word + "\x15");
    const QByteArray body = Body();
    EXPECT_TRUE(body.contains(word));
    ExpectWellFormed();
}

// Only the selected text is written when asked for and the editor reports
// a selection, whichever end was made first; without one, or when not
// asked, the whole document. A selection ending at a line's start takes
// nothing of that line; one past the document's end ends with it.
TEST_F(TeskWalkTest, SelectionOnlyWritesTheSelectedText)
{
    Append("First paragraph\x15");
    Append("Second paragraph\x15");
    Append("Third paragraph\x15");
    const struct
    {
        int selection[4]; // from line, column, to line, column; none when the first is negative
        int selectionOnly;
        const char* paragraphs; // what is written, paragraph by paragraph
    } cases[] = {
        {{-1, 0, 0, 0}, 1, "First paragraph|Second paragraph|Third paragraph"},
        {{0, 6, 1, 6}, 1, "paragraph|Second"},
        {{1, 6, 0, 6}, 1, "paragraph|Second"},
        {{1, 7, 1, 10}, 1, "par"},
        {{1, 0, 2, 0}, 1, "Second paragraph"},
        {{2, 0, 1, 0}, 1, "Second paragraph"},
        {{1, 3, 40, 2}, 1, "ond paragraph|Third paragraph"},
        {{0, 6, 1, 6}, 0, "First paragraph|Second paragraph|Third paragraph"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paragraphs);
        const int* sel = c.selection;
        if (sel[0] < 0)
            model.Editing(wnd)->ClearSelection();
        else
            model.SetSelection(wnd, sel[0], sel[1], sel[2], sel[3]);
        KilnerEditState record;
        ASSERT_EQ(model.KilnerGetEditState(wnd, record.Data()), 1);
        EXPECT_EQ(record.GetInt(KilnerEditState::SelectionKind), sel[0] < 0 ? 0 : 2);

        std::uintptr_t block = 0;
        int size = 0;
        ASSERT_EQ(TeskWrite(wnd, 1, nullptr, &block, &size, c.selectionOnly), 1);
        written = QByteArray(TeskGlobalMemory::Lock(block), size);
        TeskGlobalMemory::Free(block);
        QByteArrayList paragraphs;
        for (int at = written.indexOf("<div"); at >= 0; at = written.indexOf("<div", at + 1)) {
            const int from = written.indexOf('>', at) + 1;
            paragraphs.append(written.mid(from, written.indexOf("</div>", from) - from));
        }
        EXPECT_EQ(paragraphs.join('|').toStdString(), c.paragraphs) << written.constData();
        ExpectWellFormed();
    }

    // Clearing the window takes the selection with the text.
    ASSERT_EQ(TeskClearWindow(wnd), 1);
    KilnerEditState record;
    ASSERT_EQ(model.KilnerGetEditState(wnd, record.Data()), 1);
    EXPECT_EQ(record.GetInt(KilnerEditState::SelectionKind), 0);
}

// A read into a window without a context shows links in blue, underlined.
TEST_F(TeskWalkTest, AReadIntoABareWindowAsksForBlueUnderlinedLinks)
{
    const KilnerWnd bare = NewWindow();
    const QByteArray html = "<p>text</p>";
    const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(html.size() + 1);
    std::memcpy(TeskGlobalMemory::Lock(block), html.constData(), size_t(html.size()));
    TeskGlobalMemory::Unlock(block);
    EXPECT_EQ(TeskReadFromKilner(bare, 0, nullptr, block, html.size()), 1);
    TeskGlobalMemory::Free(block);
    KilnerEditState record;
    ASSERT_EQ(model.KilnerGetEditState(bare, record.Data()), 1);
    EXPECT_EQ(record.GetInt(KilnerEditState::LinkStyle), 0x4080);
    EXPECT_EQ(KilnerColor(record.GetInt(KilnerEditState::LinkColor)), 0xFF0000u);
    EXPECT_EQ(Context(bare), nullptr);
}
} // namespace
