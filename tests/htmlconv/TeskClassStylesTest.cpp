#include "TeskClassStyles.h"
#include "HtmlData.h"
#include "StyleRule.h"
#include "TeskContext.h"
#include "TeskReaderFixture.h"
#include "TeskStyleSheet.h"
#include "support/ThreadCpuTime.h"

#include <cstring>
#include <memory>

namespace {

// Rules of a sheet applied to levels built by hand: each Open names the
// element of a new level, with its attribute text.
class TeskClassStylesTest : public TeskReaderTest
{
protected:
    void SetUp() override
    {
        TeskReaderTest::SetUp();
        wnd = ReaderWindow();
        context = Context(wnd);
        data = std::make_unique<HtmlData>();
    }

    void Sheet(const QByteArray& sheet)
    {
        TeskStyleSheet::AppendStyleText(context, data.get(), sheet.constData(), sheet.size());
        TeskStyleSheet::ParseStyleSheet(context, data.get());
    }

    HtmlGroup& Open(const char* element, const char* attributes = "")
    {
        data->groups.push_back(data->groups.back());
        data->currentGroup = int(data->groups.size()) - 1;
        TeskClassStyles::ApplyClassStylesAs(context, *data, data->currentGroup, element, attributes);
        return data->groups.back();
    }

    KilnerWnd wnd = 0;
    TeskContext* context = nullptr;
    std::unique_ptr<HtmlData> data;
};

// The first line's font, as the editor holds it, of a document read.
const ZKilnerFontTable::Font* FirstFont(ZKilnerDocumentModel& model, KilnerWnd wnd, int line = 0)
{
    std::vector<char> text(size_t(model.LineTextOf(wnd, line).size() + 1));
    std::vector<std::uint16_t> fonts(text.size());
    if (model.KilnerGetLineText(wnd, line, text.data(), fonts.data()) < 1)
        return nullptr;
    return model.Fonts(wnd)->At(fonts[0]);
}

} // namespace

// Matching an element reads only the rules that name its element or its
// class: four times the elements against a sheet four times as long take
// about four times as long (every rule for every element would take sixteen).
TEST_F(TeskClassStylesTest, MatchingCostsInProportionToTheSheetAndTheElements)
{
    const auto work = [&](int count) {
        QByteArray sheet;
        for (int i = 0; i < count; ++i)
            sheet += ".c" + QByteArray::number(i) + " { color: red }\n";
        sheet += ".last { color: lime }";
        TeskContext* sheetContext = Context(ReaderWindow());
        auto read = std::make_unique<HtmlData>();
        TeskStyleSheet::AppendStyleText(sheetContext, read.get(), sheet.constData(), sheet.size());
        TeskStyleSheet::ParseStyleSheet(sheetContext, read.get());
        EXPECT_EQ(TeskStyleSheet::RuleCount(sheetContext), count + 1);
        read->groups.resize(2);
        read->currentGroup = 1;
        const double seconds = LeastThreadCpuSeconds([&] {
            for (int i = 0; i < count; ++i)
                TeskClassStyles::ApplyClassStylesAs(sheetContext, *read, 1, "p", "class=\"other last\"");
        });
        EXPECT_EQ(read->groups[1].classTextColor, 0x00FF00u);
        return seconds;
    };
    const double small = work(2000);
    const double large = work(8000);
    EXPECT_LT(large, 8 * small + 0.05) << small << " s for 2000 rules, " << large << " s for 8000";
}

TEST_F(TeskClassStylesTest, AncestorSelectorsMatchAnyEnclosingLevel)
{
    Sheet("ul li a { color: red } div.box p { color: lime }");
    Open("ul");
    Open("div");
    Open("li");
    Open("span");
    EXPECT_EQ(Open("a").classTextColor, 0x0000FFu);
    data->groups.resize(1);
    Open("li");
    EXPECT_EQ(Open("a").classFlags & StyleRule::TextColor, 0);

    // div.box needs a div whose class attribute is exactly box and that has no id.
    struct Case
    {
        const char* divAttributes;
        bool matches;
    };
    for (const Case& c : {Case{"class=box", true}, Case{"class=\"box wide\"", false},
                          Case{"class=box id=main", false}, Case{"class=BOX", true}}) {
        SCOPED_TRACE(c.divAttributes);
        data->groups.resize(1);
        Open("div", c.divAttributes);
        EXPECT_EQ((Open("p").classFlags & StyleRule::TextColor) != 0, c.matches);
    }
}

TEST_F(TeskClassStylesTest, ElementClassAndIdMustAllMatch)
{
    Sheet(".warn { color: red } p#intro { text-align: center } * { font-weight: bold } h1.warn { color: blue "
          "}");
    HtmlGroup& warned = Open("p", "class=warn");
    EXPECT_EQ(warned.classTextColor, 0x0000FFu);
    EXPECT_EQ(warned.charFlags & 2, 2);
    EXPECT_EQ(warned.classRuleIndex, 2);
    HtmlGroup& heading = Open("h1", "class=warn");
    EXPECT_EQ(heading.classTextColor, 0xFF0000u);
    EXPECT_EQ(heading.classRuleIndex, 3);
    HtmlGroup& intro = Open("p", "id=intro");
    EXPECT_EQ(intro.paraFlags & 0xC03, 1);
    EXPECT_STREQ(intro.classId, "intro");
    data->groups.resize(1);
    EXPECT_EQ(Open("div", "id=intro").paraFlags & 0xC03, 0);
}

TEST_F(TeskClassStylesTest, ClassFreeRulesApplyOncePerElementWhateverItsClasses)
{
    Sheet("li { margin-left: 10pt } .a { color: red } .b { font-style: italic }");
    HtmlGroup& item = Open("li", "class=\"a b\"");
    // The left margin of li is added to the indents: once, not once per class.
    EXPECT_EQ(item.leftIndent, 200);
    EXPECT_EQ(item.firstIndent, 200);
    EXPECT_EQ(item.classTextColor, 0x0000FFu);
    EXPECT_EQ(item.charFlags & 4, 4);
    EXPECT_STREQ(item.className, "a b");
}

TEST_F(TeskClassStylesTest, FontSizesFollowTheirUnits)
{
    Sheet("h1 { font-size: medium } .half { font-size: 150% } .em { font-size: 2em } .pt { font-size: 9pt }");
    data->groups[0].pointSize = 10;
    EXPECT_EQ(Open("h1").pointSize, 13);
    // A percentage is of the outermost level's size, em of the parent's.
    HtmlGroup& parent = Open("div", "class=pt");
    EXPECT_EQ(parent.pointSize, 9);
    EXPECT_EQ(Open("span", "class=half").pointSize, 15);
    data->groups.resize(3);
    EXPECT_EQ(Open("span", "class=em").pointSize, 18);
}

TEST_F(TeskClassStylesTest, BordersOfBoxElementsAndBorderNone)
{
    Sheet("p { border: 1px solid red } div { border-top: 2pt solid } .plain { border: none }");
    HtmlGroup& para = Open("p");
    EXPECT_EQ(para.paraFlags & 0x100F0, 0x100F0);
    EXPECT_EQ(para.classBorderWidth, 15);
    EXPECT_EQ(para.classFlags & (StyleRule::BorderWidth | StyleRule::BorderColor),
              int(StyleRule::BorderWidth | StyleRule::BorderColor));
    data->groups.resize(1);
    HtmlGroup& box = Open("div");
    EXPECT_EQ(box.paraFlags & 0xF0, 0x10);
    EXPECT_EQ(box.classSideWidth[StyleRule::Top], 40);
    data->groups.resize(1);
    // border: none removes what another rule gave.
    HtmlGroup& plain = Open("p", "class=plain");
    EXPECT_EQ(plain.classFlags & (StyleRule::BorderWidth | StyleRule::BorderColor), 0);
    EXPECT_EQ(plain.classFlags2 & StyleRule::BorderNone, int(StyleRule::BorderNone));
}

// border: none also takes away the border a level took over from the box
// it lies in; another element inside the box keeps it.
TEST_F(TeskClassStylesTest, BorderNoneClearsTheBorderALevelTookOver)
{
    Sheet("div.box { border: 1px solid red } .plain { border: none }");
    Open("div", "class=box");
    ASSERT_EQ(data->Group().paraFlags & 0x100F0, 0x100F0);
    const int box = data->currentGroup;
    HtmlGroup& plain = Open("p", "class=plain");
    EXPECT_EQ(plain.paraFlags & 0x100F0, 0);
    data->groups.resize(std::size_t(box + 1));
    HtmlGroup& other = Open("p");
    EXPECT_EQ(other.paraFlags & 0x100F0, 0x100F0);
}

// A class's paddings are kept on the level for the cells it opens.
TEST_F(TeskClassStylesTest, PaddingsOfAClassAreKept)
{
    Sheet("td.p { padding: 3px; padding-right: 5% }");
    const HtmlGroup& cell = Open("td", "class=p");
    EXPECT_EQ(cell.classFlags2 & 0xF00, 0xF00);
    EXPECT_EQ(cell.classPadding[0], 45);
    EXPECT_EQ(cell.classPadding[1], -5);
    EXPECT_EQ(cell.classPadding[2], 45);
    EXPECT_EQ(cell.classPadding[3], 45);
}

TEST_F(TeskClassStylesTest, RightToLeftWithoutAlignmentAlignsRight)
{
    Sheet(".rtl { direction: rtl } .rtlc { direction: rtl; text-align: center }");
    HtmlGroup& rtl = Open("p", "class=rtl");
    EXPECT_EQ(rtl.classDirection, 2);
    EXPECT_EQ(rtl.paraFlags & 0xC03, 2);
    EXPECT_EQ(rtl.classFlags & StyleRule::Alignment, int(StyleRule::Alignment));
    EXPECT_EQ(Open("p", "class=rtlc").paraFlags & 0xC03, 1);
}

// Superscript, subscript and capitals from a sheet reach the format like
// the other character properties, and a rule can clear what a level inherited.
TEST_F(TeskClassStylesTest, CharacterPropertiesAreSetOrCleared)
{
    Sheet(".up { vertical-align: super; text-transform: uppercase } .plain { font-weight: normal; "
          "font-style: normal; text-decoration: none }");
    EXPECT_EQ(Open("span", "class=up").charFlags & 0x10030, 0x10010);
    data->groups.resize(1);
    data->groups[0].charFlags = 1 | 2 | 4 | 8;
    EXPECT_EQ(Open("span", "class=plain").charFlags & 0xF, 0);
}

TEST_F(TeskClassStylesTest, WithoutRulesTheClassDataIsReset)
{
    HtmlGroup& parent = Open("div");
    parent.classFlags = StyleRule::TextColor;
    parent.classBackground = 0x123456;
    HtmlGroup& child = Open("p", "class=x");
    EXPECT_EQ(child.classFlags, 0);
    EXPECT_EQ(child.classBackground, 0xFFFFFFu);
    EXPECT_EQ(child.classRuleIndex, -1);
    EXPECT_STREQ(child.selectorTag, "p");
}

// Reading whole pages: the sheet reaches the document the editor holds.
TEST_F(TeskClassStylesTest, ASheetShapesTheParagraphsAndTextRead)
{
    const KilnerWnd page = ReaderWindow();
    ASSERT_EQ(ReadHtml(page, "<style>p.r { text-align: right }\n"
                             "@media print { p.r { text-align: center } }\n"
                             ".big { font-size: 20pt; font-family: Courier New, monospace }</style>"
                             "<p class=r>right</p><span class=big>big</span>"),
              1);
    ASSERT_GE(model.LineCount(page), 2);
    EXPECT_EQ(model.LineTextOf(page, 0), QByteArray("right\x15"));
    const ZKilnerParaTable* formats = model.Formats(page);
    ASSERT_NE(formats->At(model.LineParaId(page, 0)), nullptr);
    EXPECT_EQ(formats->At(model.LineParaId(page, 0))->attributes.paraOptions & 0xC03, 2);
    const ZKilnerFontTable::Font* heading = FirstFont(model, page, 1);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->points, 20);
    EXPECT_EQ(heading->typeface, QByteArray("Courier New"));
}

TEST_F(TeskClassStylesTest, ARuleForPlainParagraphsSetsTheBody)
{
    const KilnerWnd page = ReaderWindow();
    ASSERT_EQ(ReadHtml(page, "<style>p { font-size: 18pt }</style><body>loose text</body>"), 1);
    const ZKilnerFontTable::Font* font = FirstFont(model, page);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->points, 18);
}

TEST_F(TeskClassStylesTest, AClassListStyleNumbersAListBeforeItsTypeAttribute)
{
    const KilnerWnd page = ReaderWindow();
    model.ClearCalls();
    ASSERT_EQ(ReadHtml(page,
                       "<style>ol.roman { list-style-type: upper-roman } ul.plain { list-style-type: square }"
                       "</style><ol class=roman type=a><li>one</ol><ul class=plain><li>two</ul>"),
              1);
    QList<QVector<qint64>> levels;
    for (const auto& call : CallsOf("KilnerSetListLevel"))
        if (call.wnd == page)
            levels.append(call.args);
    ASSERT_FALSE(levels.isEmpty());
    // (kind, list, level, start, numbering, ...): upper roman is 1, not "a" (4).
    EXPECT_EQ(levels.first()[4], 1);
    const auto square = CallsOf("KilnerSetListLevel").last();
    EXPECT_EQ(square.text, QByteArray(1, char(3)));
}
