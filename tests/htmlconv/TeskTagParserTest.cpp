/*
 * Exercises the HTML reader from tag parsing to the finished document. ParseOnly stops after the
 * parser, so that its level stack can be examined; the other reader tests pass HTML through
 * ReadHtml and then inspect the model's lines, fonts and paragraph formats, the window's context,
 * or the editor calls recorded by CallsOf. A new window is taken wherever state from an earlier
 * read could blur the result. Lengths reach the editor in twips, 15 to a pixel and 1440 to an
 * inch, and colours have red in the lowest byte.
 */
#include "HtmlData.h"
#include "StyleRule.h"
#include "TeskHeadElements.h"
#include "TeskHtmlReader.h"
#include "TeskReaderFixture.h"
#include "TeskStyleSheet.h"
#include "TeskReaderOutput.h"
#include "TeskStyleFonts.h"
#include "TeskWindowState.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Runs the parser over html on a read of the window's context, without
// opening the document in the editor, so that the levels can be looked at.
std::unique_ptr<HtmlData> ParseOnly(TeskContext* context, const QByteArray& html)
{
    auto data = std::make_unique<HtmlData>();
    // The block is borrowed, not copied: it points into the caller's bytes, which must outlive any
    // use of it through the returned data.
    data->block = reinterpret_cast<const unsigned char*>(html.constData());
    data->blockLength = html.size();
    TeskHtmlReader::ParseWords(context, *data);
    return data;
}

int ParaKindOfLine(const ZKilnerDocumentModel& model, KilnerWnd wnd, int line)
{
    // A line without a format gives -1, which keeps it apart from a plain paragraph whose flags
    // are 0.
    const ZKilnerParaTable::Format* format = model.Formats(wnd)->At(model.LineParaId(wnd, line));
    return format ? format->attributes.paraFlags : -1;
}

} // namespace

TEST_F(TeskReaderTest, TheLevelStackFollowsTheElementsThatKeepState)
{
    TeskContext* context = Context(ReaderWindow());
    struct Case
    {
        const char* html;
        int level;
    };
    // The level counts the open elements that keep state, with 0 for the document itself. In the
    // last row the closing div takes the unclosed span with it, ending at 0, while in the row
    // before it the h1 tag matches nothing open and the level stays at 1.
    const Case cases[] = {
        {"<unknown>text", 0},
        {"<unknown>text</unknown></unknown>", 0},
        {"<h1>open header", 1},
        {"<h1>closed</h1>", 0},
        {"<b>bold", 0}, // phrase tags keep no level of their own
        {"<font color=red>red", 1},
        {"<pre>pre", 1},
        {"<br><img src=x><hr>", 0},
        {"</h1></h2></pre>", 0},    // never below the document level
        {"<div>a</h1>b", 1},        // a stray closing tag does not leave its div
        {"<div>a<span>b</div>", 0}, // the div's own closing tag does
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        // The array made from c.html lives until the end of this statement, so the level has to be
        // read within it.
        EXPECT_EQ(ParseOnly(context, c.html)->currentGroup, c.level);
    }
}

TEST_F(TeskReaderTest, TagsAreMatchedWithoutRegardToCaseAndH0H8AreNotHeaders)
{
    const KilnerWnd wnd = ReaderWindow();
    // Headers run from 1 to 7 here, one more than HTML defines. The h8 and h0 tags are ignored
    // like unknown ones, so their texts run together in a single line.
    ASSERT_EQ(ReadHtml(wnd, "<H2>two</h2><h7>seven</h7><h8>eight</h8><h0>zero</h0>"), 1);
    EXPECT_EQ(TeskStyleFonts::GetParaHeaderLevel(ParaKindOfLine(model, wnd, 0)), 2);
    EXPECT_EQ(TeskStyleFonts::GetParaHeaderLevel(ParaKindOfLine(model, wnd, 1)), 7);
    EXPECT_EQ(model.LineTextOf(wnd, 2), QByteArray("eightzero"));
    EXPECT_EQ(TeskStyleFonts::GetParaHeaderLevel(ParaKindOfLine(model, wnd, 2)), 0);
}

TEST_F(TeskReaderTest, StyleAttributesReachTheFontOfTheText)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(
        ReadHtml(wnd,
                 "plain <span style=\"color:#FF0000; font-weight:bold; text-decoration:underline\">red</span>"
                 " <font face=\"Courier New, mono\" size=+2>big</font>"),
        1);
    const QByteArray line = model.LineTextOf(wnd, 0);
    ASSERT_EQ(line, QByteArray("plain red big"));
    // KilnerGetLineText fills one font id per character. In "plain red big" the r of red is at
    // index 6 and the b of big at index 10.
    std::uint16_t fonts[32] = {};
    char text[32] = {};
    model.KilnerGetLineText(wnd, 0, text, fonts);
    const ZKilnerFontTable::Font* red = model.Fonts(wnd)->At(fonts[6]);
    ASSERT_NE(red, nullptr);
    // The style's #FF0000 is red, stored as 0x0000FF.
    EXPECT_EQ(red->text, 0x0000FFu);
    EXPECT_EQ(red->style & 3, 3) << "bold and underlined";
    const ZKilnerFontTable::Font* big = model.Fonts(wnd)->At(fonts[10]);
    ASSERT_NE(big, nullptr);
    // Only the first face of the list is taken. The relative size is compared with the plain
    // text's font, so the test does not depend on the exact point size.
    EXPECT_EQ(big->typeface, QByteArray("Courier New"));
    EXPECT_GT(big->points, model.Fonts(wnd)->At(fonts[0])->points);
    EXPECT_NE(fonts[0], fonts[6]);

    // A span's direction goes with the font of its text.
    const KilnerWnd rtl = ReaderWindow();
    // In "a b c" the letters are at 0, 2 and 4. Only the middle one is right to left (2); the span
    // after it must not inherit the direction.
    ASSERT_EQ(ReadHtml(rtl, "a <span dir=rtl>b</span> <span>c</span>"), 1);
    model.KilnerGetLineText(rtl, 0, text, fonts);
    ASSERT_EQ(QByteArray(text), QByteArray("a b c"));
    EXPECT_EQ(model.Fonts(rtl)->At(fonts[2])->direction, 2);
    EXPECT_EQ(model.Fonts(rtl)->At(fonts[4])->direction, 0);
    EXPECT_EQ(model.Fonts(rtl)->At(fonts[0])->direction, 0);
}

TEST_F(TeskReaderTest, RunsAreWrittenInPiecesOfAtMost80Characters)
{
    const KilnerWnd wnd = ReaderWindow();
    QByteArray words;
    // Thirty words of five letters and a blank make 180 characters, which need at least three
    // pieces of 80.
    for (int i = 0; i < 30; ++i)
        words += "word" + QByteArray::number(i % 10) + " ";
    ASSERT_EQ(ReadHtml(wnd, words), 1);
    const auto appends = CallsOf("KilnerAppendText");
    // With a single append the loop below would show nothing about splitting.
    ASSERT_GT(appends.size(), 1);
    for (const auto& call : appends)
        EXPECT_LE(call.text.size(), 80);
    // Splitting must not lose or add a character, the final blank included.
    EXPECT_EQ(model.LineTextOf(wnd, 0), words);
}

// Head and body ---------------------------------------------------------------

TEST_F(TeskReaderTest, HeadElementsReachTheContextAndTheEditor)
{
    // One page sets the title, base address, base font size, a meta tag, a user tag and the body
    // colours, and each is then fetched from the place where it is kept.
    const KilnerWnd wnd = ReaderWindow();
    QFile page(QStringLiteral(KINETRA_FIXTURES_DIR "/htmlconv/head_body.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    ASSERT_EQ(ReadHtml(wnd, page.readAll()), 1);
    TeskContext* c = Context(wnd);
    EXPECT_STREQ(c->docTitle, "The title");
    // Document string 10 is where the model keeps the base address.
    EXPECT_EQ(model.DocumentString(wnd, 10), QByteArray("http://example.invalid/docs/"));
    EXPECT_EQ(c->baseFontSize, 4);
    int id = 0;
    char name[TeskLegacyBufferSize];
    char content[TeskLegacyBufferSize];
    // A negative result would mean that no such tag was found, leaving the two buffers below
    // unfilled, hence the assertion before they are compared.
    const int meta = TeskGetTagData(wnd, TeskHeadElements::MetaTagType, 2, 0, &id, nullptr, name, content);
    ASSERT_GE(meta, 0);
    EXPECT_STREQ(name, "author");
    EXPECT_STREQ(content, "Someone");
    char tag[TeskLegacyBufferSize];
    EXPECT_EQ(TeskGetUserTag(wnd, 7, tag), 1);
    EXPECT_STREQ(tag, "kept");
    // Read from the lowest byte up, this is #FFFFF0 and the text colour below is #000080.
    EXPECT_EQ(c->bkColor, 0xF0FFFFu);
    EXPECT_EQ(c->textColor, 0x800000u);
    EXPECT_EQ(DocumentText(wnd).trimmed(), QStringLiteral("Body text"))
        << "the title is not text of the page";
}

TEST_F(TeskReaderTest, ScriptsWithoutALanguageAreDroppedAndSwitchScriptingOff)
{
    const KilnerWnd js = ReaderWindow();
    ASSERT_EQ(ReadHtml(js, "<p>a<script language=JScript>var x = 1;</script>b"), 1);
    EXPECT_EQ(Context(js)->scriptAllowed, 1);
    // With a language given, the script is kept as text in the context and does not become part of
    // the page.
    EXPECT_STREQ(Context(js)->scriptText, "var x = 1;");
    EXPECT_EQ(Context(js)->usfList & 0x10, 0x10);

    const KilnerWnd other = ReaderWindow();
    ASSERT_EQ(ReadHtml(other, "<p>a<script>var x = 1;</script>b"), 1);
    EXPECT_EQ(Context(other)->scriptAllowed, 0);
    EXPECT_EQ(Context(other)->scriptText, nullptr);
    // The dropped script leaves no trace, not even a paragraph break between the letters around
    // it.
    EXPECT_EQ(DocumentText(other).trimmed(), QStringLiteral("ab"));
}

TEST_F(TeskReaderTest, StyleSheetLinksForPrintAreIgnored)
{
    QTemporaryDir folder;
    QFile sheet(folder.filePath(QStringLiteral("site.css")));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    // The tab and the mixed line ends check that the parser gets over white space within a rule.
    sheet.write("p {\n\tcolor: red;\r\n}");
    sheet.close();
    const QByteArray path = QFile::encodeName(sheet.fileName());
    struct Case
    {
        QByteArray media;
        bool read;
    };
    const Case cases[] = {{"print", false}, {"PRINT", false}, {"screen", true}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.media.constData());
        const KilnerWnd wnd = ReaderWindow();
        // An empty media case leaves the attribute out altogether, which counts as a sheet for the
        // screen.
        const QByteArray media = c.media.isEmpty() ? QByteArray() : " media=" + c.media;
        ASSERT_EQ(ReadHtml(wnd, "<link rel=stylesheet" + media + " href=\"" + path + "\"><p>x"), 1);
        // A sheet that is read is parsed at once: its rule is in the table.
        ASSERT_EQ(TeskStyleSheet::RuleCount(Context(wnd)), c.read ? 1 : 0);
        if (c.read) {
            EXPECT_STREQ(TeskStyleSheet::Rule(Context(wnd), 0)->element, "p");
            EXPECT_EQ(TeskStyleSheet::Rule(Context(wnd), 0)->textColor, 0x0000FFu);
        }
        // The text of the sheet is not kept once its rules are in the table.
        EXPECT_EQ(Context(wnd)->styleText, nullptr);
    }
    // A sheet that is not a regular file is not read at all.
    const KilnerWnd device = ReaderWindow();
    // This device delivers bytes without end, so trying to read it whole would not finish. The
    // page itself must still load.
    ASSERT_EQ(ReadHtml(device, "<link rel=stylesheet href=/dev/zero><p>x"), 1);
    EXPECT_EQ(TeskStyleSheet::RuleCount(Context(device)), 0);
}

TEST_F(TeskReaderTest, TheLaterOfTwoMetaCharsetsHoldsForTheWordsAfterIt)
{
    const KilnerWnd wnd = ReaderWindow();
    // The first charset stands for 161 and the second for 204, so the result shows which of them
    // won.
    ASSERT_EQ(ReadHtml(wnd, "<meta http-equiv=Content-Type content=\"text/html; charset=windows-1253\">"
                            "<meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\">x"),
              1);
    EXPECT_EQ(Context(wnd)->charSet, 204);
}

// Block elements --------------------------------------------------------------

TEST_F(TeskReaderTest, BlockElementsEndParagraphsAsTheyShould)
{
    struct Case
    {
        const char* html;
        const char* text;
    };
    // In the expected text a line break, a paragraph end and a page break all show as a newline.
    // Text still open at the end of the page gets none, as the d after the centre element shows.
    const Case cases[] = {
        {"<pre>ab<p>cd</pre>", "abcd\n"}, // p inside pre does not end the paragraph
        {"a<br clear=all>b", "ab"},       // a br with clear writes nothing
        {"a<br>b", "a\nb"},
        {"<p>a<br></p><p>b</p>", "a\nb\n"},            // the trailing line break goes before the mark
        {"<div><p>a</p></div><div>b</div>", "a\nb\n"}, // one mark between blocks, never two
        {"<p>a<page>b", "a\nb"},
        {"<center>c</center>d", "c\nd"},
        {"<h1>x</h1><p>y</body>", "x\ny\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        const KilnerWnd wnd = ReaderWindow();
        ASSERT_EQ(ReadHtml(wnd, c.html), 1);
        EXPECT_EQ(DocumentText(wnd).toStdString(), c.text);
    }
}

TEST_F(TeskReaderTest, PreKeepsLineBreaksAndDoesNotWrap)
{
    const KilnerWnd wnd = ReaderWindow();
    // The newline directly after the opening tag is dropped, as the text begins with "line one".
    // The closing tag ends the paragraph, so "after" stands on a line of its own.
    ASSERT_EQ(ReadHtml(wnd, "<pre>\nline one\nline two</pre>after"), 1);
    EXPECT_EQ(DocumentText(wnd).toStdString(), "line one\nline two\nafter");
    const ZKilnerParaTable::Format* format = model.Formats(wnd)->At(model.LineParaId(wnd, 0));
    ASSERT_NE(format, nullptr);
    // This bit is what marks the paragraph as not wrapping, and 4 is the kind that stands for
    // preformatted text.
    EXPECT_EQ(format->attributes.paraFlags2 & 0x10, 0x10);
    EXPECT_EQ(TeskStyleFonts::GetParaMiscType(format->attributes.paraFlags), 4);
}

TEST_F(TeskReaderTest, RuleWidthsArePercentagesWithinHundredOrLengths)
{
    const KilnerWnd wnd = ReaderWindow();
    // Percentages are passed as negative numbers and cut at 100, so 150% gives -100. The width of
    // -5 is not valid and becomes 0, so it is not mistaken for 5%. Plain numbers are pixels: 96 *
    // 15 = 1440, and the size of 2 gives a height of 30.
    ASSERT_EQ(ReadHtml(wnd, "<hr width=150%><hr width=-5><hr width=50% align=right><hr width=96 size=2>"), 1);
    const auto rules = CallsOf("KilnerCreateHorizontalRule");
    ASSERT_EQ(rules.size(), 4);
    // Arguments after the window: reserved, width, height, colour, flags.
    EXPECT_EQ(rules[0].args[1], -100);
    EXPECT_EQ(rules[0].args[4], 8) << "centred";
    EXPECT_EQ(rules[1].args[1], 0);
    EXPECT_EQ(rules[2].args[1], -50);
    EXPECT_EQ(rules[2].args[4], 4) << "right";
    EXPECT_EQ(rules[3].args[1], 1440);
    EXPECT_EQ(rules[3].args[2], 30);
    EXPECT_EQ(model.Structure(wnd)->RuleCount(), 4);
    // Each rule is represented in the document's text by one # character.
    EXPECT_EQ(DocumentText(wnd).count(QLatin1Char('#')), 4);
}

TEST_F(TeskReaderTest, AnAbsoluteDivBeyondThePageStartsOnTheNextPage)
{
    const KilnerWnd wnd = ReaderWindow();
    // The first div's top is 5 * 1440 = 7200 twips and fits the page. The second's is 1000 * 15 =
    // 15000, more than the page height, so it gets a page break and only the remainder as its top.
    ASSERT_EQ(ReadHtml(wnd, "<p>first</p><div style=\"position:absolute; left:1in; top:5in\">near</div>"
                            "<div style=\"position:absolute; left:2in; top:1000px\">far</div>"),
              1);
    const auto frames = CallsOf("KilnerCreateTextFrame");
    ASSERT_EQ(frames.size(), 2);
    // Arguments after the window: kind, left, top, width, height, ...
    EXPECT_EQ(frames[0].args[1], 1440 - ZKilnerDocumentModel::LeftMargin);
    EXPECT_EQ(frames[0].args[2], 7200);
    EXPECT_EQ(frames[1].args[2], 15000 - ZKilnerDocumentModel::PageHeight);
    EXPECT_EQ(frames[1].args[8] & 0x20, 0x20) << "absolute";
    // Exactly one break is expected: the frame that fits must not cause another.
    int pageBreaks = 0;
    for (int line = 0; line < model.LineCount(wnd); ++line)
        pageBreaks += model.LineTextOf(wnd, line).count(char(KilnerPageBreak));
    EXPECT_EQ(pageBreaks, 1);
    EXPECT_EQ(model.Structure(wnd)->TextFrame(2).top(), 15000 - ZKilnerDocumentModel::PageHeight);
}

TEST_F(TeskReaderTest, AlignmentOfParagraphsAndHeaders)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(ReadHtml(wnd, "<p align=center>c</p><p dir=rtl>r</p><h2 style=\"text-align:right\">h</h2>"
                            "<div align=middle>m</div>"),
              1);
    // The mask keeps the alignment bits, where 1 is centred and 2 is right; comparing the whole
    // masked value also shows that no other alignment bit is set.
    const auto options = [&](int line) {
        const ZKilnerParaTable::Format* f = model.Formats(wnd)->At(model.LineParaId(wnd, line));
        return f ? f->attributes.paraOptions & 0xC03 : -1;
    };
    EXPECT_EQ(options(0), 1);
    // No alignment was given here: the right-to-left direction alone moves the paragraph to the
    // right.
    EXPECT_EQ(options(1), 2);
    EXPECT_EQ(model.Formats(wnd)->At(model.LineParaId(wnd, 1))->direction, 2);
    EXPECT_EQ(options(2), 2);
    // The value middle is taken to mean centre.
    EXPECT_EQ(options(3), 1);
}

TEST_F(TeskReaderTest, AStyledDivIsABlockBoxAndAPlainOneIsNot)
{
    const KilnerWnd wnd = ReaderWindow();
    // Only the second div has a background and a height, and its 30 px are 450 twips. It must come
    // out as a block box and not as a text frame, since it is not positioned absolutely.
    ASSERT_EQ(ReadHtml(wnd, "<div>plain</div><div style=\"background: #FF0000; height: 30px\">boxed</div>"),
              1);
    const auto boxes = CallsOf("KilnerCreateBlockBox");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].args[1], 450) << "the height in twips";
    const ZKilnerParaTable::Format* plain = model.Formats(wnd)->At(model.LineParaId(wnd, 0));
    const ZKilnerParaTable::Format* boxed = model.Formats(wnd)->At(model.LineParaId(wnd, 1));
    // Both pointers are read below, so a missing format has to stop the test here.
    ASSERT_TRUE(plain && boxed);
    EXPECT_EQ(plain->blockBox, 0);
    EXPECT_GT(boxed->blockBox, 0);
    EXPECT_EQ(boxed->background, 0x0000FFu);
    EXPECT_EQ(CallsOf("KilnerCreateTextFrame").size(), 0);
}

// An item matches only from comma to comma, so "di" is not found in div. The name may itself
// contain commas: "p,div" matches as a run of neighbouring items, while "div,p" does not because
// the order differs. An empty name matches only where the list has an empty item, as between the
// two commas of "p,,td" or in an empty list.
TEST(TeskReaderOutput, InCommaListMatchesWholeItemsWithoutRegardToCase)
{
    struct Case
    {
        const char* list;
        const char* name;
        bool in;
    };
    const Case cases[] = {
        {"p,div,td", "DIV", true},   {"p,div,td", "di", false},    {"p,div,td", "p", true},
        {"p,div,td", "td", true},    {"p,div,td", "", false},      {"p,,td", "", true},
        {"p,div,td", "p,div", true}, {"p,div,td", "div,p", false}, {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TeskReaderOutput::InCommaList(c.list, c.name), c.in) << c.list << " / " << c.name;
}
