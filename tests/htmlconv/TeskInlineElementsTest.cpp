/*
 * Checks how inline HTML elements end up as text and fonts in an editor model: links, page fields,
 * font tags, image map areas, phrase tags and style attributes. The usual test reads a small
 * document into a fresh window, takes its first line through LineRun, and looks up a character's
 * font index in the window's font table, where field type, field data, colour, size and style bits
 * are kept. Reading must come before taking the line, and an index is valid only for the table of
 * its own window. A few tests call the size and style functions directly instead.
 */
#include "TeskInlineElements.h"
#include "HtmlData.h"
#include "TeskContext.h"
#include "TeskReaderFixture.h"

#include <cstring>
#include <tuple>
#include <vector>

namespace {

// Characters of a read document with the font each carries.
struct TextWithFonts
{
    QByteArray text;
    // Runs parallel to text: fonts[i] is the font table index of the character text[i], so a
    // position counted in the expected string also picks the font.
    std::vector<std::uint16_t> fonts;
};

// Asks for the line's length first, so that both buffers can be sized before the model fills them.
// A count of zero or less gives an empty text and no fonts, which is why callers assert the text
// before they index fonts.
TextWithFonts LineRun(ZKilnerDocumentModel& model, KilnerWnd wnd, int line)
{
    TextWithFonts run;
    // One element more than the line has characters, as room for a terminator. The spare entry in
    // fonts is cut off again below.
    std::vector<char> text(size_t(model.LineTextOf(wnd, line).size() + 1));
    run.fonts.resize(text.size());
    const int n = model.KilnerGetLineText(wnd, line, text.data(), run.fonts.data());
    run.text = QByteArray(text.data(), n > 0 ? n : 0);
    run.fonts.resize(size_t(n > 0 ? n : 0));
    return run;
}

// The pointer is dereferenced unchecked, so the index it was looked up with must exist in the font
// table.
QString FieldText(const ZKilnerFontTable::Font* font)
{
    return font->fieldData;
}

} // namespace

using TeskInlineElementsTest = TeskReaderTest;

TEST_F(TeskInlineElementsTest, LinkTextBecomesAHyperlinkField)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(ReadHtml(wnd, "go <a href=\"a%20b.html\" title=x>there</a> now"), 1);
    const TextWithFonts run = LineRun(model, wnd, 0);
    ASSERT_EQ(run.text, QByteArray("go there now"));
    // In "go there now" position 3 is the t of the link, 0 the g before it and 9 the n after it.
    // Testing both sides shows that the field begins and ends with the link's text.
    const ZKilnerFontTable::Font* link = model.Fonts(wnd)->At(run.fonts[3]);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->fieldType, TeskInlineElements::FieldHyperlink);
    // The field keeps the attributes as they were written: %20 is not decoded and title stays
    // without quotes. The address sent to the host is decoded, as the test of the notices below
    // shows.
    EXPECT_EQ(FieldText(link), QStringLiteral("href=\"a%20b.html\" title=x"));
    EXPECT_EQ(link->text, Context(wnd)->linkColor);
    EXPECT_EQ(model.Fonts(wnd)->At(run.fonts[0])->fieldType, 0);
    EXPECT_EQ(model.Fonts(wnd)->At(run.fonts[9])->fieldType, 0);
}

TEST_F(TeskInlineElementsTest, ALinkWithoutTextGetsTheEmptyLinkCharacter)
{
    const KilnerWnd wnd = ReaderWindow();
    // A field hangs on the font of a character, so a link without text needs a character to carry
    // it. The reader puts 0x1C between x and y, and the attributes can be found there even when
    // the link has only a name.
    ASSERT_EQ(ReadHtml(wnd, "x<a name=top></a>y"), 1);
    const TextWithFonts run = LineRun(model, wnd, 0);
    ASSERT_EQ(run.text, QByteArray("x\x1cy"));
    EXPECT_EQ(model.Fonts(wnd)->At(run.fonts[1])->fieldType, TeskInlineElements::FieldHyperlink);
    EXPECT_EQ(FieldText(model.Fonts(wnd)->At(run.fonts[1])), QStringLiteral("name=top"));
}

TEST_F(TeskInlineElementsTest, ALinkOpenedInsideALinkEndsTheFirst)
{
    const KilnerWnd wnd = ReaderWindow();
    // The first link is empty and gets 0x1C as its character, so both links keep a font with their
    // own href. From position 2 on, the text is plain again.
    ASSERT_EQ(ReadHtml(wnd, "<a href=one></a><a href=two>2</a>after"), 1);
    const TextWithFonts run = LineRun(model, wnd, 0);
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, \x1c2af would be read as a single escape.
    ASSERT_EQ(run.text, QByteArray("\x1c"
                                   "2after"));
    EXPECT_EQ(FieldText(model.Fonts(wnd)->At(run.fonts[0])), QStringLiteral("href=one"));
    EXPECT_EQ(FieldText(model.Fonts(wnd)->At(run.fonts[1])), QStringLiteral("href=two"));
    EXPECT_EQ(model.Fonts(wnd)->At(run.fonts[2])->fieldType, 0);
}

TEST_F(TeskInlineElementsTest, LinkWordsAreDroppedWhenAskedAndTheHostHearsOfLinks)
{
    const KilnerWnd dropped = ReaderWindow();
    // Bit 0x10 makes the reader leave out the words of a link. The spaces before and after the
    // link both survive, so the expected text has two in a row.
    Context(dropped)->flags2 |= 0x10;
    ASSERT_EQ(ReadHtml(dropped, "before <a href=x>link words</a> after"), 1);
    EXPECT_EQ(model.LineTextOf(dropped, 0), QByteArray("before  after"));

    // Static because the callback is a lambda without captures, which can reach only variables of
    // static storage. It is cleared first, since its contents outlast one run of the test.
    static QList<QByteArray> heard;
    heard.clear();
    const auto host = [](KilnerWnd, unsigned message, std::uintptr_t, std::intptr_t lparam) -> std::intptr_t {
        // For this message lparam points to the address text. QByteArray copies the bytes, so the
        // list does not depend on how long that pointer stays valid.
        if (message == TeskInlineElements::NotifyLink)
            heard.append(reinterpret_cast<const char*>(lparam));
        return 0;
    };
    ZKilnerDocumentModel::WindowOptions options;
    options.hostCallback = host;
    const KilnerWnd wnd = NewWindow(options);
    // This window is made with its own options and not by ReaderWindow, so the test has to
    // initialise it before reading.
    ASSERT_EQ(TeskInitialize(wnd, 0), 1);
    ASSERT_EQ(ReadHtml(wnd, "<a href=\"a%20b.html\">x</a>"), 1);
    EXPECT_EQ(heard, QList<QByteArray>{"a b.html"});
}

TEST_F(TeskInlineElementsTest, AnOverlongLinkKeepsOnlyItsAddressAndName)
{
    const KilnerWnd wnd = ReaderWindow();
    const QByteArray filler(2100, 'z');
    ASSERT_EQ(ReadHtml(wnd, "<a href=h.html title=\"" + filler + "\">x</a><a title=\"" + filler + "\">y</a>"),
              1);
    const TextWithFonts run = LineRun(model, wnd, 0);
    ASSERT_EQ(run.text, QByteArray("xy"));
    // With attributes this long the field is rebuilt: the address is put in quotes that the source
    // does not have, a space follows, and the title is dropped. The second link has no href and
    // gets the word unknown in its place.
    EXPECT_EQ(FieldText(model.Fonts(wnd)->At(run.fonts[0])), QStringLiteral("href=\"h.html\" "));
    EXPECT_EQ(FieldText(model.Fonts(wnd)->At(run.fonts[1])), QStringLiteral("href=\"unknown\" "));
}

TEST_F(TeskInlineElementsTest, PageFields)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(ReadHtml(wnd, "page <ssfield name=pageno code=\"PAGE\">1</ssfield> of "
                            "<ssfield name=PageCount>9</ssfield>"),
              1);
    const TextWithFonts run = LineRun(model, wnd, 0);
    ASSERT_EQ(run.text, QByteArray("page 1 of 9"));
    // In "page 1 of 9" the 1 is at position 5, the space behind it at 6 and the 9 at 10. The
    // second field has no code attribute, so its name alone decides the type; in the first, code
    // becomes the field data.
    const ZKilnerFontTable::Font* number = model.Fonts(wnd)->At(run.fonts[5]);
    EXPECT_EQ(number->fieldType, TeskInlineElements::FieldPageNumber);
    EXPECT_EQ(FieldText(number), QStringLiteral("PAGE"));
    EXPECT_EQ(model.Fonts(wnd)->At(run.fonts[6])->fieldType, 0);
    EXPECT_EQ(model.Fonts(wnd)->At(run.fonts[10])->fieldType, TeskInlineElements::FieldPageCount);
}

TEST_F(TeskInlineElementsTest, FontSizeCodes)
{
    struct Case
    {
        const char* value;
        int base;
        int code;
    };
    // A signed value is added to the base: +2 on 3 gives 5, and -5 on 3 would give -2 but is
    // raised to 1, though a sum of exactly 0 is kept. An unsigned value comes back with 100 added,
    // which tells the two kinds apart: 7 gives 107, and 0 is raised to 1 first. The eleven-digit
    // value is held at 1000000000 before the 100 is added, so it still fits an int.
    const Case cases[] = {{"+2", 3, 5},
                          {"-5", 3, 1},
                          {"-0", 0, 0},
                          {"7", 3, 107},
                          {"0", 3, 101},
                          {"-1", 3, 2},
                          {"99999999999", 3, 1000000100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TeskInlineElements::FontSizeCode(c.value, c.base), c.code);
    }
}

TEST_F(TeskInlineElementsTest, FontFacesAndClassColours)
{
    const KilnerWnd wnd = ReaderWindow();
    // Nine characters more than the 31 a typeface keeps, so the tail must be cut.
    const QByteArray longFace(40, 'F');
    ASSERT_EQ(ReadHtml(wnd, "<style>.hot { color: red }</style>"
                            "<font face=\"Times New Roman, serif\">a</font><font face=" +
                                longFace +
                                ">b</font><font class=hot>c</font><font class=hot color=lime>d</font>"),
              1);
    const TextWithFonts run = LineRun(model, wnd, 0);
    ASSERT_EQ(run.text, QByteArray("abcd"));
    // Of a face list separated by commas, the first name is taken.
    EXPECT_EQ(model.Fonts(wnd)->At(run.fonts[0])->typeface, QByteArray("Times New Roman"));
    EXPECT_EQ(model.Fonts(wnd)->At(run.fonts[1])->typeface, longFace.left(31));
    // Colours hold red in the lowest byte, so red is 0x0000FF. The last font has both a class and
    // a color attribute, and the attribute wins.
    EXPECT_EQ(model.Fonts(wnd)->At(run.fonts[2])->text, 0x0000FFu);
    EXPECT_EQ(model.Fonts(wnd)->At(run.fonts[3])->text, 0x00FF00u);
}

TEST_F(TeskInlineElementsTest, AreasOfAMapKeepFourCoordinates)
{
    const KilnerWnd wnd = ReaderWindow();
    // The first and the last area lie outside the map element and must not be counted. Of the two
    // inside, one has three coordinates and the other five.
    ASSERT_EQ(ReadHtml(wnd, "<area coords=9,9,9,9 href=lost.html>"
                            "<map name=nav><area shape=rect coords=\"1,2,3\" href=a.html alt=A target=main>"
                            "<area coords=\"5, 6, 7, 8, 9\" href=b.html></area></map>"
                            "<area coords=1,1,1,1 href=after.html>text"),
              1);
    // One map, found by its name in any case, with the two areas inside it.
    const int nav = model.KilnerFindImageMap(wnd, "NAV");
    ASSERT_GT(nav, 0);
    char name[IKilnerEditor::KilnerTextSize] = {};
    int areaCount = 0;
    ASSERT_TRUE(model.KilnerGetImageMapInfo(wnd, nav, name, &areaCount));
    ASSERT_EQ(areaCount, 2);
    const auto area = [&](int index) {
        char alt[IKilnerEditor::KilnerTextSize] = {};
        char href[IKilnerEditor::KilnerTextSize] = {};
        char target[IKilnerEditor::KilnerTextSize] = {};
        int c[4] = {};
        // EXPECT_TRUE and not ASSERT_TRUE: the fatal form returns without a value, which does not
        // compile in a lambda that returns a tuple.
        EXPECT_TRUE(model.KilnerGetMapArea(wnd, nav, index, alt, href, target, &c[0], &c[1], &c[2], &c[3]));
        return std::make_tuple(QVector<int>({c[0], c[1], c[2], c[3]}), QByteArray(alt), QByteArray(href),
                               QByteArray(target));
    };
    // The coordinate missing from "1,2,3" is filled with 0.
    EXPECT_EQ(area(0), std::make_tuple(QVector<int>({1, 2, 3, 0}), QByteArray("A"), QByteArray("a.html"),
                                       QByteArray("main")));
    // The fifth number is ignored, and spaces after the commas do no harm.
    EXPECT_EQ(std::get<0>(area(1)), QVector<int>({5, 6, 7, 8}));
    EXPECT_EQ(DocumentText(wnd), QStringLiteral("text"));
}

TEST_F(TeskInlineElementsTest, PhraseAndStyleTagsSetTheirFormats)
{
    struct Case
    {
        const char* tag;
        int element; // the style element whose font the text asks for, 0 for the body's
        int style;   // character style bits
    };
    const Case cases[] = {{"code", 13, 0}, {"var", 14, 0}, {"kbd", 15, 0},   {"samp", 16, 0}, {"hv", 18, 0},
                          {"tt", 19, 0},   {"b", 0, 2},    {"strong", 0, 2}, {"dfn", 0, 2},   {"em", 0, 4},
                          {"cite", 0, 4},  {"s", 0, 8},    {"strike", 0, 8}, {"u", 0, 1},     {"sup", 0, 16},
                          {"sub", 0, 32},  {"h8", 0, 0}};
    // A new window for each tag keeps the font table in its initial order, on which the comparison
    // of font index and element number relies. The h8 case stands for a tag that brings no format.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const KilnerWnd wnd = ReaderWindow();
        model.ClearCalls();
        ASSERT_EQ(ReadHtml(wnd, QByteArray("<") + c.tag + ">in</" + c.tag + ">out"), 1);
        const TextWithFonts run = LineRun(model, wnd, 0);
        ASSERT_EQ(run.text, QByteArray("inout"));
        // The text of a style element is in the element's own font, the one
        // under the element's index (a new document holds them first).
        if (c.element > 0)
            EXPECT_EQ(run.fonts[0], c.element);
        const ZKilnerFontTable::Font* inside = model.Fonts(wnd)->At(run.fonts[0]);
        // Position 2 is the o of "out", the first character after the closing tag, so this font
        // shows that the format ends there.
        const ZKilnerFontTable::Font* outside = model.Fonts(wnd)->At(run.fonts[2]);
        // 0x3F covers the six bits used in the table, from 1 to 32; higher bits are not compared.
        EXPECT_EQ(inside->style & 0x3F, c.style);
        EXPECT_EQ(outside->style & 0x3F, 0);
    }
}

// Inline style attributes keep their own size and weight tables, apart from
// the style sheet's (TeskStyleSheetTest.FontSizesOfTheSheetsOwnTable).
TEST_F(TeskInlineElementsTest, InlineFontSizesAndWeightsKeepTheirOwnTable)
{
    struct Case
    {
        const char* style;
        int points;
        int bold;
    };
    // The default size is 10 points (the first style font of the window).
    const Case cases[] = {
        {"font-size: medium", 10, 0},   {"font-size: large", 14, 0}, {"font-size: x-large", 17, 0},
        {"font-size: xx-large", 20, 0}, {"font-size: small", 8, 0},  {"font-size: xx-small", 6, 0},
        {"font-size: 9pt", 9, 0},       {"font-size: 24px", 18, 0},  {"font-size: 150%", 15, 0},
        {"font-size: 2em", 20, 0},      {"font-weight: 700", 10, 0}, {"font-weight: bold", 10, 2},
        {"font-weight: bolder", 10, 2},
    };
    // Relative sizes start from the 10 points asserted below: 150% gives 15 and 2em gives 20.
    // Pixels count as 96 to the inch, so 24px is 24 * 72 / 96 = 18 points. Of the weights, the
    // words bold and bolder set bit 2, while the number 700 leaves it clear.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const KilnerWnd wnd = ReaderWindow();
        ASSERT_EQ(Context(wnd)->styleFonts[0].points, 10);
        ASSERT_EQ(ReadHtml(wnd, QByteArray("<span style=\"") + c.style + "\">x</span>"), 1);
        const TextWithFonts run = LineRun(model, wnd, 0);
        ASSERT_EQ(run.text, QByteArray("x"));
        const ZKilnerFontTable::Font* font = model.Fonts(wnd)->At(run.fonts[0]);
        EXPECT_EQ(font->points, c.points);
        EXPECT_EQ(font->style & 2, c.bold);
    }
}

// The font and background shorthands and a bottom border of a style
// attribute; only span and font colour the text's background or underline
// it by a border.
TEST_F(TeskInlineElementsTest, StyleShorthandsBackgroundsAndBottomBorders)
{
    struct Case
    {
        const char* html;
        int points;            // 10 is the window's default
        int style;             // bold 2, italic 4, underline 1, line-through 8
        const char* face;      // null: the default face
        KilnerColor highlight; // 0xFFFFFF none
    };
    // The shorthand has sizes of its own: x-large gives 20 here but 17 as a font-size, and
    // xx-small gives 8 and not 6. The fraction of 10.5pt is dropped. A quoted family becomes the
    // face, in lower case, while the unquoted Arial leaves the default.
    const Case cases[] = {
        {"<span style=\"font: bold 10.5pt Arial\">x</span>", 10, 2, nullptr, 0xFFFFFF},
        {"<span style='font: italic x-large \"Times\"'>x</span>", 20, 4, "times", 0xFFFFFF},
        {"<span style=\"font: xx-small underline\">x</span>", 8, 1, nullptr, 0xFFFFFF},
        {"<span style=\"font: 12pt 'Courier New' line-through\">x</span>", 12, 8, "courier new", 0xFFFFFF},
        {"<span style=\"font: large sans-serif\">x</span>", 14, 0, nullptr, 0xFFFFFF},
        {"<span style=\"background: yellow none\">x</span>", 10, 0, nullptr, 0x00FFFF},
        {"<span style=\"background: yellow url(x.png)\">x</span>", 10, 0, nullptr, 0xFFFFFF},
        {"<span style=\"background: transparent; background-color: red\">x</span>", 10, 0, nullptr, 0xFFFFFF},
        {"<font style=\"background-color: lime\">x</font>", 10, 0, nullptr, 0x00FF00},
        {"<p style=\"background-color: red\">x</p>", 10, 0, nullptr, 0xFFFFFF},
        {"<span style=\"border-bottom: 1px solid black\">x</span>", 10, 1, nullptr, 0xFFFFFF},
        {"<span style=\"border-bottom: none\">x</span>", 10, 0, nullptr, 0xFFFFFF},
        {"<b style=\"border-bottom: 1px solid black\">x</b>", 10, 2, nullptr, 0xFFFFFF},
        // In pre text a face is taken only when it is of fixed pitch.
        {"<pre style=\"font: 12pt 'Arial'\">x</pre>", 12, 0, nullptr, 0xFFFFFF},
        {"<pre><span style=\"font: 12pt 'Arial'\">x</span></pre>", 12, 0, nullptr, 0xFFFFFF},
        {"<pre><span style=\"font: 12pt 'Courier New'\">x</span></pre>", 12, 0, "courier new", 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        const KilnerWnd wnd = ReaderWindow();
        ASSERT_EQ(Context(wnd)->styleFonts[0].points, 10);
        ASSERT_EQ(ReadHtml(wnd, c.html), 1);
        const TextWithFonts run = LineRun(model, wnd, 0);
        // The cases include the block elements p and pre, and whatever follows the x is not
        // compared.
        ASSERT_TRUE(run.text.startsWith("x"));
        const ZKilnerFontTable::Font* font = model.Fonts(wnd)->At(run.fonts[0]);
        EXPECT_EQ(font->points, c.points);
        EXPECT_EQ(font->style & 0xF, c.style);
        if (c.face) {
            EXPECT_EQ(font->typeface, QByteArray(c.face));
        } else {
            // The comparison is case-sensitive. A face taken from the shorthand arrives in lower
            // case, so a default face spelt with a capital does not fail here.
            EXPECT_TRUE(font->typeface != "arial" && font->typeface != "times") << font->typeface.constData();
        }
        // Yellow followed by none is taken, but yellow followed by a url is not. A transparent
        // background also keeps the background-color after it from showing.
        EXPECT_EQ(font->background, c.highlight);
    }
}

// Raised and lowered text and capitals from a style attribute; capitals are
// also taken away by another transform.
TEST_F(TeskInlineElementsTest, VerticalAlignmentAndCapitalsOfAStyle)
{
    struct Case
    {
        const char* style;
        int before; // the level's character flags
        int after;  // of 0x10 raised, 0x20 lowered, 0x10000 capitals
    };
    const Case cases[] = {
        {"vertical-align: super", 0, 0x10},          {"vertical-align: sub", 0, 0x20},
        {"vertical-align: top", 0, 0},               {"font: sub 9pt", 0, 0x20},
        {"text-transform: uppercase", 0, 0x10000},   {"text-transform: lowercase", 0x10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const KilnerWnd wnd = ReaderWindow();
        // ReadSpanStyle is called without the reader, so the test supplies what it works on: the
        // flags of the current level and the tag's name in word.
        HtmlData data;
        data.groups.back().charFlags = c.before;
        std::strcpy(data.word, "span");
        ASSERT_EQ(TeskInlineElements::ReadSpanStyle(Context(wnd), data, c.style, 0), 1);
        // 0x10030 is 0x10, 0x20 and 0x10000 together. The lowercase case starts with the capitals
        // flag set and must clear it, while top changes nothing and sub is also found inside the
        // font shorthand.
        EXPECT_EQ(data.groups.back().charFlags & 0x10030, c.after);
    }
}

TEST_F(TeskInlineElementsTest, ShorthandPointsScanBackFromTheFirstPt)
{
    struct Case
    {
        const char* value;
        int points;
    };
    // The number is read backwards from pt, so 10.5pt gives 10 and a bare pt gives 0. Without pt a
    // size word decides. The word italic is neither, so the last argument comes back; it is 11 and
    // not 10 to show which of the two was returned.
    const Case cases[] = {{"bold 10.5pt arial", 10},
                          {"12pt", 12},
                          {"x-large", 20},
                          {"xx-large", 20},
                          {"large", 14},
                          {"x-small", 8},
                          {"italic", 11},
                          {"pt", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TeskInlineElements::ShorthandPoints(c.value, 10, 11), c.points) << c.value;
}
