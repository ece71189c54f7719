/*
 * Checks how style sheet text becomes a table of rules in the window's context, and how single
 * declarations set the fields of a rule. Sheet text is first appended to a buffer in the context
 * and then parsed as a whole, which adds rules and releases the buffer. Declarations can also be
 * parsed straight into a loose rule, without touching the table. Further tests cover media blocks,
 * imported files with their nesting cap, and sheets that arrive through a page being read.
 */
#include "TeskStyleSheet.h"
#include "HtmlData.h"
#include "StyleRule.h"
#include "TeskContext.h"
#include "TeskCssDeclarations.h"
#include "TeskReaderFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace {

// A window whose context takes the sheets of the tests.
class TeskStyleSheetTest : public TeskReaderTest
{
protected:
    void SetUp() override
    {
        TeskReaderTest::SetUp();
        wnd = ReaderWindow();
        context = Context(wnd);
        data = std::make_unique<HtmlData>();
        // Percentages are taken of this width, so the margin test can count on 600 pixels.
        data->textAreaWidth = 600;
    }

    // Parses a sheet into the context's table; the rules it added.
    int Parse(const QByteArray& sheet)
    {
        // The table keeps its rules from one parse to the next, so a second sheet in the same test
        // continues the numbering, and the count returned is the difference.
        const int before = TeskStyleSheet::RuleCount(context);
        TeskStyleSheet::AppendStyleText(context, data.get(), sheet.constData(), sheet.size());
        TeskStyleSheet::ParseStyleSheet(context, data.get());
        // Parsing uses up the gathered text. If it stayed, the next sheet would be appended to it
        // and its rules added twice.
        EXPECT_EQ(context->styleText, nullptr);
        return TeskStyleSheet::RuleCount(context) - before;
    }

    // A reference into the context's table, which grows as rules are added, so fetch the rule
    // again after another Parse.
    const StyleRule& Rule(int index) { return *TeskStyleSheet::Rule(context, index); }

    // The rule starts out empty. A field means something only when its bit in a mask is set, so
    // tests compare the masks along with the values.
    StyleRule Declarations(const char* text)
    {
        StyleRule rule;
        TeskCssDeclarations::ParseCssDeclarations(context, data.get(), text, int(std::strlen(text)), &rule);
        return rule;
    }

    // A sheet file in the test's folder.
    QByteArray WriteSheet(const QString& name, const QByteArray& text)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // The file is closed, and its text written out, when the object goes out of scope; the
        // sheet is complete on disk once the caller goes on.
        return QFile::encodeName(file.fileName());
    }
    // The document is read from the test's folder, so relative imports resolve there.
    void DocumentInFolder()
    {
        // The page itself is never created. Just the folder part of its name matters, as the base
        // for relative imports.
        std::strcpy(context->fileName,
                    QFile::encodeName(folder.filePath(QStringLiteral("page.html"))).constData());
    }

    KilnerWnd wnd = 0;
    TeskContext* context = nullptr;
    std::unique_ptr<HtmlData> data;
    QTemporaryDir folder;
};

} // namespace

TEST_F(TeskStyleSheetTest, SelectorsSplitIntoElementClassIdAndAncestors)
{
    // Six blocks give seven rules, since each selector of a comma list gets its own. An empty
    // block still adds a rule.
    ASSERT_EQ(Parse("h1.big, p { color: red } ul li a {color: blue} div.box p {} p.a#b {} #only {} "
                    "html body {}"),
              7);
    struct Expected
    {
        const char* element;
        const char* className;
        const char* id;
        // The ancestors are kept in one string, outermost first and joined by ";", with a class
        // left on its element: "ul li a" gives element a with "ul;li".
        const char* ancestors;
    };
    const Expected expected[] = {
        {"h1", "big", "", ""}, {"p", "", "", ""},    {"a", "", "", "ul;li"},   {"p", "", "", "div.box"},
        {"p", "a", "b", ""},   {"", "", "only", ""}, {"body", "", "", "html"},
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(Rule(i).element, expected[i].element);
        EXPECT_STREQ(Rule(i).className, expected[i].className);
        EXPECT_STREQ(Rule(i).id, expected[i].id);
        EXPECT_STREQ(Rule(i).context, expected[i].ancestors);
    }
    // Both selectors of a comma list carry the same properties.
    EXPECT_EQ(Rule(0).textColor, 0x0000FFu);
    EXPECT_EQ(Rule(1).textColor, 0x0000FFu);
    EXPECT_EQ(Rule(1).propertyMask, unsigned(StyleRule::TextColor));
}

TEST_F(TeskStyleSheetTest, CommentsAndMarkupCommentsAreDropped)
{
    // The markup comment signs are dropped but the text between them is parsed, so h2 survives.
    // The p inside the style comment is gone, and the unterminated comment takes the rest of the
    // sheet with it.
    ASSERT_EQ(Parse("<!-- /* p { color: red } */ h2 { color: lime } -->\n/* unterminated { x }"), 1);
    EXPECT_STREQ(Rule(0).element, "h2");
}

TEST_F(TeskStyleSheetTest, OtherAtRulesEndedBySemicolonsAreSkipped)
{
    ASSERT_EQ(Parse("@charset \"utf-8\"; p { color: red }"), 1);
    EXPECT_STREQ(Rule(0).element, "p");
    // An empty context shows that the words of the skipped rule were not taken for ancestors of p.
    EXPECT_STREQ(Rule(0).context, "");
}

TEST_F(TeskStyleSheetTest, ASelectorWithoutBlockOrEmptyEndsTheSheet)
{
    // The rule read before the broken selector stays. In the second sheet the empty selector comes
    // first, so the p after it is not reached.
    EXPECT_EQ(Parse("p { color: red } h1 color: blue"), 1);
    EXPECT_EQ(Parse("{ color: red } p { color: blue }"), 0);
}

TEST_F(TeskStyleSheetTest, TheTableGrowsPastItsFirstCapacity)
{
    QByteArray sheet;
    for (int i = 0; i < 120; ++i)
        sheet += "p.c" + QByteArray::number(i) + " { margin-left: " + QByteArray::number(i) + "pt }\n";
    ASSERT_EQ(Parse(sheet), 120);
    EXPECT_GE(context->styleRuleCapacity, 120);
    EXPECT_STREQ(Rule(119).className, "c119");
    // Lengths are stored in twips, 20 to a point, so the last rule holds 2380. Its class and
    // margin show that the entries are intact after the table has grown.
    EXPECT_EQ(Rule(119).leftMargin, 119 * 20);
}

TEST_F(TeskStyleSheetTest, FontSizesOfTheSheetsOwnTable)
{
    struct Case
    {
        const char* value;
        // Fractions are cut off: two steps up from 260 is 406.25, kept as 406. An em is 240 twips,
        // so 1.5em is 360 with a unit flag, while a percentage is marked by its negative sign. A
        // bare 16 is read as pixels, 15 twips each, hence 240.
        int twips;
        unsigned unitFlags;
    };
    // Keywords scale 260 twips (HTML size 4 less a point) by 1.25 per step.
    const Case cases[] = {
        {"medium", 260, 0}, {"large", 325, 0},    {"x-large", 406, 0}, {"xx-large", 507, 0},
        {"small", 208, 0},  {"xx-small", 133, 0}, {"12pt", 240, 0},    {"1.5em", 360, StyleRule::FontSizeEm},
        {"150%", -150, 0},  {"16px", 240, 0},     {"16", 240, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const StyleRule rule = Declarations((QByteArray("font-size: ") + c.value).constData());
        EXPECT_TRUE(rule.propertyMask & StyleRule::FontSize);
        EXPECT_EQ(rule.fontSize, c.twips);
        EXPECT_EQ(rule.unitFlags, c.unitFlags);
    }
    // A bare number below 1 sets nothing.
    EXPECT_FALSE(Declarations("font-size: 0.5").propertyMask & StyleRule::FontSize);
}

TEST_F(TeskStyleSheetTest, WeightsStylesAndDecorations)
{
    struct Case
    {
        const char* declarations;
        // The mask says which properties the declaration decides, the flags which of them are on.
        // With "font-weight: normal" the Bold bit is in the mask but not in the flags, so the rule
        // can switch bold off; "text-decoration: none" does the same for two properties.
        unsigned mask;
        unsigned charFlags;
    };
    const Case cases[] = {
        {"font-weight: bold", StyleRule::Bold, 2},
        {"font-weight: 700", StyleRule::Bold, 2},
        {"font-weight: 900", StyleRule::Bold, 0},
        {"font-weight: normal", StyleRule::Bold, 0},
        {"font-style: Oblique", StyleRule::Italic, 4},
        {"text-decoration: underline line-through", StyleRule::Underline | StyleRule::LineThrough, 9},
        {"text-decoration: none", StyleRule::Underline | StyleRule::LineThrough, 0},
        {"font-variant: small-caps", StyleRule::SmallCaps, 0x20000},
        {"visibility: hidden", StyleRule::Hidden, 0x40},
        {"vertical-align: super", StyleRule::Superscript, 0x10},
        {"text-transform: uppercase", StyleRule::Capitals, 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declarations);
        const StyleRule rule = Declarations(c.declarations);
        // Compared as a whole, so a declaration that set a further property by mistake would fail
        // here.
        EXPECT_EQ(rule.propertyMask, c.mask);
        EXPECT_EQ(rule.charFlags, c.charFlags);
    }
    // The first declaration of a name wins.
    EXPECT_EQ(Declarations("color: red; color: blue").textColor, 0x0000FFu);
}

TEST_F(TeskStyleSheetTest, MarginsIndentsAndAlignment)
{
    // The shorthand stores 1 instead of 0 on all four sides, unlike "margin-right: 0" below, which
    // stores a plain 0.
    const StyleRule zero = Declarations("margin: 0");
    EXPECT_EQ(zero.propertyMask, 0x300003u);
    for (int margin : {zero.leftMargin, zero.rightMargin, zero.topMargin, zero.bottomMargin})
        EXPECT_EQ(margin, 1);
    // A percentage is of the text area's width: 300 of 600 pixels at 96 dpi.
    EXPECT_EQ(Declarations("margin-top: 50%").topMargin, 300 * 1440 / 96);
    EXPECT_EQ(Declarations("margin-right: 0").rightMargin, 0);
    const StyleRule em = Declarations("margin-left: 2em");
    // Two em of 240 twips each; the flag records that the length was relative, so that it can be
    // told from a fixed 24pt.
    EXPECT_EQ(em.leftMargin, 480);
    EXPECT_EQ(em.unitFlags, StyleRule::LeftMarginEm);
    EXPECT_EQ(Declarations("text-indent: 10pt").textIndent, 200);
    struct Align
    {
        const char* value;
        unsigned alignment;
    };
    for (const Align& a :
         {Align{"right", 2}, Align{"center", 1}, Align{"justify", 2048}, Align{"start", 1024}})
        EXPECT_EQ(Declarations((QByteArray("text-align: ") + a.value).constData()).alignment, a.alignment);
    // White is stored a shade darker, which keeps it apart from 0xFFFFFF, the background that the
    // style font tests pass throughout.
    EXPECT_EQ(Declarations("background: white").background, 0xFEFEFEu);
    EXPECT_FALSE(Declarations("background: url(x.png)").propertyMask & StyleRule::Background);
}

TEST_F(TeskStyleSheetTest, BorderShorthands)
{
    const StyleRule solid = Declarations("border: 1px solid red");
    EXPECT_EQ(solid.propertyMask, unsigned(StyleRule::BorderWidth | StyleRule::BorderColor));
    // A pixel at 96 dpi is 15 twips. A border that is the same on all sides is recorded in
    // propertyMask, one for a single side in boxMask.
    EXPECT_EQ(solid.borderWidth, 15);
    EXPECT_EQ(solid.borderColor, 0x0000FFu);
    const StyleRule none = Declarations("border: none");
    EXPECT_EQ(none.propertyMask, 0u);
    // No width and no colour are recorded for "none", just the fact that the border was turned
    // off.
    EXPECT_EQ(none.boxMask, unsigned(StyleRule::BorderNone));
    // A colour alone gives the medium width; rgb() spans three words.
    const StyleRule colour = Declarations("border-top: rgb(0, 128, 255)");
    EXPECT_EQ(colour.boxMask, unsigned(StyleRule::TopWidth | StyleRule::TopColor));
    EXPECT_EQ(colour.sideWidth[StyleRule::Top], 50);
    // Red sits in the low byte: rgb(0, 128, 255) becomes 0xFF8000.
    EXPECT_EQ(colour.sideColor[StyleRule::Top], 0xFF8000u);
    // The style "none" overrides the width named beside it.
    EXPECT_EQ(Declarations("border-left: thick none").sideWidth[StyleRule::Left], 0);
    // border-style spreads a uniform width to the sides its words make visible.
    const StyleRule styled = Declarations("border: 2pt solid blue; border-style: solid none");
    // Two words stand for top and bottom, then left and right. The uniform 2pt therefore moves to
    // the top and bottom as 40 twips each, and the uniform width is withdrawn.
    EXPECT_EQ(styled.boxMask, unsigned(StyleRule::TopWidth | StyleRule::BottomWidth));
    EXPECT_FALSE(styled.propertyMask & StyleRule::BorderWidth);
    EXPECT_EQ(styled.sideWidth[StyleRule::Bottom], 40);
    // The word "dotted" makes no side visible, so the 3pt end up nowhere and the uniform width is
    // withdrawn as well.
    const StyleRule hidden = Declarations("border-width: 3pt; border-style: dotted");
    EXPECT_EQ(hidden.propertyMask & StyleRule::BorderWidth, 0u);
    EXPECT_EQ(hidden.boxMask, 0u);
}

// The width of a border shorthand alone, as tables and inline styles read it.
TEST_F(TeskStyleSheetTest, BorderWidthsOfShorthands)
{
    struct Case
    {
        const char* value;
        int width;
    };
    // A colour or a style without a width gives the medium 50. The word "none" gives 0 wherever it
    // stands, before or after a width.
    const Case cases[] = {{"1px solid black", 15}, {"thin", 20},    {"red", 50}, {"solid", 50}, {"none", 0},
                          {"2px none", 0},         {"none 2px", 0}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TeskCssDeclarations::BorderWidthOf(context, data.get(), c.value), c.width) << c.value;
}

// A style element the page never closes: its text is dropped at the end of
// the read and does not run into the next read's sheet.
TEST_F(TeskStyleSheetTest, AnUnclosedStyleElementsTextIsReleasedAtTheEnd)
{
    ASSERT_EQ(ReadHtml(wnd, "<p>x</p><style>p { color: red }"), 1);
    EXPECT_EQ(context->styleText, nullptr);
    EXPECT_EQ(context->styleTextLength, 0);
    ASSERT_EQ(ReadHtml(wnd, "<style>td { color: lime }</style><p>y</p>"), 1);
    // A single rule, for td, proves that nothing of the first page's unclosed sheet came along;
    // its p rule would have stood in front.
    ASSERT_EQ(TeskStyleSheet::RuleCount(context), 1);
    EXPECT_STREQ(Rule(0).element, "td");
}

TEST_F(TeskStyleSheetTest, ListStyleTypes)
{
    struct Case
    {
        const char* value;
        int bullet;
        int numbering;
    };
    // Numbered styles share bullet value 1 and differ in the numbering; circle and square have
    // numbering 0. Blanks around the value are ignored, and an unknown word gives 1 with numbering
    // 0.
    const Case cases[] = {{"none", 255, 255},      {"circle", 111, 0},
                          {"square", 3, 0},        {"decimal-leading-zero", 1, 22},
                          {"lower-roman", 1, 2},   {"upper-latin", 1, 3},
                          {" lower-greek ", 1, 4}, {"fancy", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Starting from -1, which no case expects, shows up an output that was left unset.
        int bullet = -1, numbering = -1;
        TeskCssDeclarations::ListStyleValues(context, data.get(), c.value, &bullet, &numbering);
        EXPECT_EQ(bullet, c.bullet);
        EXPECT_EQ(numbering, c.numbering);
    }
}

TEST_F(TeskStyleSheetTest, MediaBlocksForTheOtherMediumAreSkipped)
{
    const QByteArray sheet =
        "@media print { p.print { color: red } } @media screen { p.screen { color: red } } "
        "@media all { p.all {} } h1 {}";
    // The screen block and the h1 after the blocks are read. The "all" block is skipped like the
    // print one, because its name is not the medium in use.
    ASSERT_EQ(Parse(sheet), 2);
    EXPECT_STREQ(Rule(0).className, "screen");
    EXPECT_STREQ(Rule(1).element, "h1");
    // This flag makes print the medium in use. The same sheet again adds two rules, and as the
    // first two are still in the table, the print rule is number 2.
    context->flags2 |= 0x200000;
    ASSERT_EQ(Parse(sheet), 2);
    EXPECT_STREQ(Rule(2).className, "print");
    // Without a blank before its brace a block is not recognised: the words
    // read are skipped and the rest, an empty selector, ends the sheet.
    context->flags2 &= ~0x200000;
    EXPECT_EQ(Parse("@media screen{ p { color: red } } h1 {}"), 0);
    // A list of media is none of the two.
    EXPECT_EQ(Parse("@media screen,print { p { color: red } } h1 {}"), 1);
}

TEST_F(TeskStyleSheetTest, ImportsNestAndResolveAgainstTheDocument)
{
    DocumentInFolder();
    WriteSheet(QStringLiteral("inner.css"), "h3 { color: red }");
    WriteSheet(QStringLiteral("outer.css"), "@import url( inner.css );\nh2 { color: red }");
    ASSERT_EQ(Parse("@import url(outer.css); h1 {}"), 3);
    // Imported rules go into the table at the point of the import, innermost file first, so they
    // come before the rules of the sheet that imports them.
    EXPECT_STREQ(Rule(0).element, "h3");
    EXPECT_STREQ(Rule(1).element, "h2");
    EXPECT_STREQ(Rule(2).element, "h1");
    // A file that cannot be read is skipped; the search goes on at its ";".
    ASSERT_EQ(Parse("@import missing.css; h4 {}"), 1);
    EXPECT_STREQ(Rule(3).element, "h4");
    // Called directly, without the "@" that the sheet parser has passed; an empty address imports
    // nothing and returns 0.
    EXPECT_EQ(TeskStyleSheet::ImportStyleSheet(context, data.get(), "import url()"), 0);
}

TEST_F(TeskStyleSheetTest, SelfImportsCyclesAndDeepChainsEnd)
{
    DocumentInFolder();
    WriteSheet(QStringLiteral("self.css"), "@import self.css; p.self {}");
    WriteSheet(QStringLiteral("a.css"), "@import b.css; p.a {}");
    WriteSheet(QStringLiteral("b.css"), "@import a.css; p.b {}");
    // The file's own rule is added once, and its import of itself is ignored. In the cycle below,
    // a.css and b.css each give one rule before the second request for a.css is refused.
    EXPECT_EQ(Parse("@import self.css;"), 1);
    EXPECT_EQ(Parse("@import a.css;"), 2);
    // A chain of twelve files stops at the nesting cap.
    for (int i = 0; i < 12; ++i)
        WriteSheet(QStringLiteral("chain%1.css").arg(i),
                   "@import chain" + QByteArray::number(i + 1) + ".css; p.c" + QByteArray::number(i) + " {}");
    // Each file holds one rule besides its import, so the number of rules is the number of files
    // read.
    EXPECT_EQ(Parse("@import chain0.css;"), TeskStyleSheet::MaxNesting);
    // Media blocks nested past the cap are not parsed, whatever their depth.
    QByteArray nested;
    // Far more levels than the cap allows: the depth of parsing must be bounded by the cap and not
    // by what the sheet contains.
    for (int i = 0; i < 2000; ++i)
        nested += "@media screen { ";
    nested += "p {}";
    for (int i = 0; i < 2000; ++i)
        nested += "} ";
    EXPECT_EQ(Parse(nested), 0);
}

TEST_F(TeskStyleSheetTest, ALinkedSheetThatImportsItselfIsReadOnce)
{
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("site.css")));
    // The import uses the same full path as the link, so the file must be recognised as already
    // being read although it was opened by the page and not by another import.
    WriteSheet(QStringLiteral("site.css"), "@import " + path + "; p { color: red }");
    const KilnerWnd page = ReaderWindow();
    ASSERT_EQ(ReadHtml(page, "<link rel=stylesheet href=\"" + path + "\"><p>x"), 1);
    // The rules are counted in the new window's context, not in the fixture's, which this read
    // does not touch.
    EXPECT_EQ(TeskStyleSheet::RuleCount(Context(page)), 1);
}
