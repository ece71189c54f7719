#include "TeskTableAttributes.h"
#include "TeskReaderFixture.h"

#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace {

// Arguments of KilnerInsertTableCell after the window.
struct CellArg
{
    static constexpr int RowHeight = 4;
    static constexpr int Width = 5;
    static constexpr int BorderLeft = 7;
    static constexpr int Flags = 13;
};
constexpr qint64 TableBorderFlag = 0x20000;

} // namespace

// Table elements read under a style sheet, with pictures behind them and
// with col elements: what reaches the editor.
class TeskTableAttributesTest : public TeskReaderTest
{
protected:
    KilnerWnd Read(const QByteArray& html)
    {
        const KilnerWnd wnd = ReaderWindow();
        model.ClearCalls();
        EXPECT_EQ(ReadHtml(wnd, html), 1);
        inserts = CallsOf("KilnerInsertTableCell");
        return wnd;
    }

    // A small picture file in a folder of the test's own; its path.
    QByteArray PictureFile()
    {
        const QString path = folder.filePath(QStringLiteral("back.png"));
        if (!QFile::exists(path)) {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::green);
            EXPECT_TRUE(image.save(path, "PNG"));
        }
        return path.toUtf8();
    }

    QTemporaryDir folder;
    QList<ZKilnerDocumentModel::Call> inserts;
};

// A cell's class counts as its attributes would, and before them.
TEST_F(TeskTableAttributesTest, ClassesGiveCellsWidthsHeightsPaddingsColoursAndBorders)
{
    struct Case
    {
        const char* name;
        const char* sheet;
        const char* table;
        const char* cell;
        int width;               // twips
        int rowHeight;           // twips
        int padding;             // the margin KilnerSetCellBackground is given
        qint64 background;       // of the cell
        QVector<qint64> borders; // left, right, top, bottom
        bool tableBorder;        // the table's border still applies
    };
    const Case cases[] = {
        {"class width with padding and spacing",
         "td.w { width: 100px }",
         "cellpadding=4 cellspacing=2",
         "class=w width=50",
         1680,
         0,
         60,
         0xFFFFFF,
         {0, 0, 0, 0},
         false},
        {"class height", "td.h { height: 40px }", "", "class=h", 0, 600, 0, 0xFFFFFF, {0, 0, 0, 0}, false},
        {"class paddings share out",
         "td.p { padding-left: 10px; padding-right: 6px }",
         "",
         "class=p",
         0,
         0,
         120,
         0xFFFFFF,
         {0, 0, 0, 0},
         false},
        {"class background, white kept",
         "td.c { background-color: white }",
         "",
         "class=c bgcolor=red",
         0,
         0,
         0,
         0xFEFEFE,
         {0, 0, 0, 0},
         false},
        {"class border replaces the table's",
         "td.b { border: 3px solid blue }",
         "border=1",
         "class=b",
         0,
         0,
         0,
         0xFFFFFF,
         {45, 45, 45, 45},
         false},
        {"one side of the class",
         "td.s { border-top: 2px solid red }",
         "border=1",
         "class=s",
         0,
         0,
         0,
         0xFFFFFF,
         {0, 0, 30, 0},
         false},
        {"no class: the table's border",
         "td.b { border: 3px solid blue }",
         "border=1",
         "",
         0,
         0,
         0,
         0xFFFFFF,
         {15, 15, 15, 15},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read(QByteArray("<style>") + c.sheet + "</style><table " + c.table + "><tr><td " + c.cell +
             ">a</td></tr></table>");
        ASSERT_EQ(inserts.size(), 1);
        const auto& args = inserts[0].args;
        EXPECT_EQ(args[CellArg::Width], c.width);
        EXPECT_EQ(args[CellArg::RowHeight], c.rowHeight);
        for (int side = 0; side < 4; ++side)
            EXPECT_EQ(args[CellArg::BorderLeft + side], c.borders[side]) << "side " << side;
        EXPECT_EQ((args[CellArg::Flags] & TableBorderFlag) != 0, c.tableBorder);
        const auto backgrounds = CallsOf("KilnerSetCellBackground");
        ASSERT_EQ(backgrounds.size(), 1);
        EXPECT_EQ(backgrounds[0].args[1], c.background);
        EXPECT_EQ(backgrounds[0].args[2], c.padding);
    }
}

// Colours and alignments of a class reach the cell and its text.
TEST_F(TeskTableAttributesTest, ClassColoursAndAlignmentsReachTheCellAndItsText)
{
    const KilnerWnd wnd =
        Read("<style>td.v { vertical-align: bottom; color: red; border-color: lime; border-width: 2px }"
             "tr.q { color: blue }</style>"
             "<table><tr class=q><td class=v>first</td><td>second</td></tr></table>");
    ASSERT_EQ(inserts.size(), 2);
    EXPECT_EQ(inserts[0].args[CellArg::Flags] & 0x3000, 0x2000) << "bottom-aligned";
    EXPECT_EQ(inserts[1].args[CellArg::Flags] & 0x3000, 0x1000) << "the row's middle";
    const auto colours = CallsOf("KilnerSetCellBorderColors");
    ASSERT_FALSE(colours.isEmpty());
    EXPECT_EQ(colours[0].args[1], 0x00FF00) << "the class's border colour, top";
    const QByteArray first = "first";
    const QByteArray second = "second";
    bool sawFirst = false, sawSecond = false;
    for (int line = 0; line < model.LineCount(wnd); ++line) {
        const QByteArray text = model.LineTextOf(wnd, line);
        std::vector<char> chars(size_t(text.size() + 1));
        std::vector<std::uint16_t> fonts(chars.size());
        if (model.KilnerGetLineText(wnd, line, chars.data(), fonts.data()) < 1)
            continue;
        const ZKilnerFontTable::Font* font = model.Fonts(wnd)->At(fonts[0]);
        if (text.startsWith(first)) {
            sawFirst = true;
            EXPECT_EQ(font->text, 0x0000FFu) << "the cell's class colour";
        } else if (text.startsWith(second)) {
            sawSecond = true;
            EXPECT_EQ(font->text, 0xFF0000u) << "the row's class colour";
        }
    }
    EXPECT_TRUE(sawFirst && sawSecond);
}

// A table's class gives its width, its background and, at its end, its
// outline: all sides or the sides it names; a BORDER of its own comes first.
TEST_F(TeskTableAttributesTest, ATablesClassGivesItsWidthBackgroundAndOutline)
{
    const char* const sheet =
        "<style>table.t { width: 300px; background-color: yellow; border: 2px solid red }"
        "table.s { border-top: 1px solid green; border-left: 2px solid blue }"
        "table.n { border: none }</style>";
    Read(QByteArray(sheet) + "<table class=t><tr><td>a</td></tr></table>");
    ASSERT_EQ(CallsOf("KilnerSetTableWidth").size(), 1);
    EXPECT_EQ(CallsOf("KilnerSetTableWidth")[0].args[1], 4500);
    EXPECT_EQ(CallsOf("KilnerSetCellBackground")[0].args[1], 0x00FFFF);
    auto outline = CallsOf("KilnerSetTableBorder");
    ASSERT_EQ(outline.size(), 1);
    EXPECT_EQ(outline[0].args[1], 30);
    EXPECT_EQ(outline[0].args[2], 0x0000FF);

    Read(QByteArray(sheet) + "<table class=s><tr><td>a</td></tr></table>");
    EXPECT_TRUE(CallsOf("KilnerSetTableBorder").isEmpty());
    const auto sides = CallsOf("KilnerSetTableBorderSides");
    ASSERT_EQ(sides.size(), 1);
    // top, its colour, bottom, its colour, left, its colour, right, its colour
    EXPECT_EQ(sides[0].args.mid(1, 8), (QVector<qint64>{15, 0x008000, -1, 0, 30, 0xFF0000, -1, 0}));

    Read(QByteArray(sheet) + "<table class=t border=3><tr><td>a</td></tr></table>");
    outline = CallsOf("KilnerSetTableBorder");
    ASSERT_EQ(outline.size(), 1);
    EXPECT_EQ(outline[0].args[1], 45) << "the table's own border";

    Read(QByteArray(sheet) + "<table class=n><tr><td>a</td></tr></table>");
    EXPECT_TRUE(CallsOf("KilnerSetTableBorder").isEmpty());
    EXPECT_TRUE(CallsOf("KilnerSetTableBorderSides").isEmpty());
}

// Background pictures of a table go to each of its cells (property 14), a
// cell's own (attribute or style) to that cell (property 15); a picture
// that cannot be had gives none.
TEST_F(TeskTableAttributesTest, BackgroundPicturesOfTablesAndCells)
{
    ASSERT_TRUE(folder.isValid());
    const QByteArray picture = PictureFile();
    Read("<table background=\"" + picture + "\"><tr><td background=\"" + picture +
         "\">a</td><td style=\"background-image: url('" + picture +
         "')\">b</td><td background=\"/no/such/picture.png\">c</td><td>d</td></tr></table>");
    ASSERT_EQ(inserts.size(), 4);
    QVector<int> tablePictures, cellPictures;
    for (const auto& call : CallsOf("KilnerSetCellProperty")) {
        EXPECT_GT(call.args[2], 0);
        if (call.args[1] == 14)
            tablePictures.append(int(-call.args[0]));
        else if (call.args[1] == 15)
            cellPictures.append(int(-call.args[0]));
    }
    EXPECT_EQ(tablePictures.size(), 4) << "every cell of the table";
    ASSERT_EQ(cellPictures.size(), 2);
    EXPECT_EQ(cellPictures[0], tablePictures[0]);
    EXPECT_EQ(cellPictures[1], tablePictures[1]);

    // The name in a style keeps its case.
    Read("<table style=\"BORDER-WIDTH: 0; background: url(" + picture + ")\"><tr><td>x</td></tr></table>");
    const auto properties = CallsOf("KilnerSetCellProperty");
    ASSERT_EQ(properties.size(), 1);
    EXPECT_EQ(properties[0].args[1], 14);
    EXPECT_EQ(TeskTableAttributes::BackgroundPicture(Context(ReaderWindow()), "url( )"), 0);
    EXPECT_EQ(TeskTableAttributes::BackgroundPicture(Context(ReaderWindow()), "none"), 0);
}

// A picture read into a coloured cell is laid on the cell's colour; the
// next picture, elsewhere, on the usual background again.
TEST_F(TeskTableAttributesTest, APictureInAColouredCellLiesOnTheCellsColour)
{
    ASSERT_TRUE(folder.isValid());
    const QByteArray picture = PictureFile();
    const QByteArray img = "<img src=\"" + picture + "\">";
    Read("<table><tr><td bgcolor=#ff0000>" + img + "</td><td>" + img + "</td></tr></table>" + img);
    QVector<qint64> colours;
    for (const auto& call : CallsOf("KilnerSetPictureBkColor"))
        colours.append(call.args[0]);
    EXPECT_EQ(colours, (QVector<qint64>{0x0000FF, 0xFDFDFD, 0xFDFDFD, 0xFDFDFD}));
    EXPECT_EQ(CallsOf("KilnerInsertPngFile").size(), 3);
}

// The col elements' widths become the table's columns in the editor, which
// the writer reads back for its colgroup.
TEST_F(TeskTableAttributesTest, ColElementsBecomeTheTablesColumns)
{
    const KilnerWnd wnd = Read("<table width=600 cellpadding=4><colgroup><col width=40><col width=25%>"
                               "<col></colgroup><tr><td>a</td></tr></table>"
                               "<table><tr><td>b</td></tr></table>");
    const auto declared = CallsOf("KilnerSetTableColumns");
    ASSERT_EQ(declared.size(), 1) << "only the table with columns";
    EXPECT_EQ(declared[0].args[1], 3);
    ASSERT_EQ(inserts.size(), 2);
    KilnerCellInfo info;
    int widths[3] = {};
    int count = 0;
    ASSERT_EQ(model.KilnerGetCellInfo(wnd, int(model.Structure(wnd)->CellId(1, 0, 0)), &info), 1);
    ASSERT_EQ(model.KilnerGetTableColumns(wnd, info.rowId, &count, widths, 3), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(widths[0], 600) << "40 pixels as declared, the padding not added";
    EXPECT_EQ(widths[1], 2250) << "a quarter of 600 pixels";
    EXPECT_EQ(widths[2], 0);
    ASSERT_EQ(model.KilnerGetCellInfo(wnd, int(model.Structure(wnd)->CellId(2, 0, 0)), &info), 1);
    ASSERT_EQ(model.KilnerGetTableColumns(wnd, info.rowId, &count, widths, 3), 1);
    EXPECT_EQ(count, 0);
}

// A table that opens a list item before any text keeps the item's
// paragraph (its bullet) before the table; after text it ends the item.
TEST_F(TeskTableAttributesTest, ATableOpeningAListItemKeepsTheItemsParagraph)
{
    struct Case
    {
        const char* item;
        QStringList lines;
    };
    const Case cases[] = {
        {"<li><table><tr><td>t</td></tr></table>after</li>", {"", "t", "", "after"}},
        {"<li>item<table><tr><td>t</td></tr></table>after</li>", {"item", "t", "", "after"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const KilnerWnd wnd = Read(QByteArray("<ul>") + c.item + "</ul>");
        ASSERT_EQ(inserts.size(), 1);
        const QStringList lines = DocumentText(wnd).split('\n');
        EXPECT_EQ(lines.mid(0, c.lines.size()), c.lines) << DocumentText(wnd).toStdString();
    }
}

// A table inside a cell takes the colour of that cell, not of the table
// around it, unless it has one of its own.
TEST_F(TeskTableAttributesTest, ANestedTableTakesTheColourOfItsCell)
{
    const KilnerWnd wnd = Read("<table bgcolor=red><tr><td bgcolor=blue><table><tr><td>in</td></tr></table>"
                               "<table bgcolor=lime><tr><td>own</td></tr></table></td></tr></table>");
    ASSERT_EQ(inserts.size(), 3);
    const ZKilnerTableStore* store = model.Tables(wnd);
    EXPECT_EQ(store->Cell(model.Structure(wnd)->CellId(2, 0, 0))->background, 0xFF0000u);
    EXPECT_EQ(store->Cell(model.Structure(wnd)->CellId(3, 0, 0))->background, 0x00FF00u);
}

// A division read as a table of one cell takes its class's width, height
// and colour.
TEST_F(TeskTableAttributesTest, ADivisionTablesClassGivesItsWidthHeightAndColour)
{
    const KilnerWnd wnd = Read("<style>div.d { width: 50px; height: 20px; background-color: yellow }</style>"
                               "<div style='position:absolute; left:0px; top:0px'>outer<div class=d "
                               "style='position:relative'>inner</div>after</div>");
    ASSERT_EQ(inserts.size(), 1);
    EXPECT_EQ(inserts[0].args[CellArg::Width], 750);
    EXPECT_EQ(inserts[0].args[CellArg::RowHeight], 300);
    EXPECT_EQ(model.Tables(wnd)->Cell(model.Structure(wnd)->CellId(1, 0, 0))->background, 0x00FFFFu);
}
