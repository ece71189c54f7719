#include "HtmlData.h"
#include "TeskContext.h"
#include "TeskReaderFixture.h"
#include "tesk.h"

namespace {

using TeskReaderOutputTest = TeskReaderTest;

// Text in a paragraph with nothing of its own is in the editor's default
// paragraph (format 0); spacing makes a format of its own.
TEST_F(TeskReaderOutputTest, ADefaultParagraphIsFormatZero)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(ReadHtml(wnd, "plain text<div style=\"margin-top: 12pt\">spaced</div>"), 1);
    ASSERT_EQ(model.LineTextOf(wnd, 0), QByteArray("plain text\x15"));
    EXPECT_EQ(model.LineParaId(wnd, 0), 0);
    EXPECT_GT(model.LineParaId(wnd, 1), 0);
}

// A lone blank in a bullet font inside a bulleted list is the gap after a
// bullet: it is not written. Elsewhere, or in another font, it is.
TEST_F(TeskReaderOutputTest, ABlankInABulletFontInABulletedListIsLeftOut)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(ReadHtml(wnd, "<ul><li>a<font face=\"Symbol\"> </font>b</li>"
                            "<li>c<font face=\"Wingdings\"> </font>d</li>"
                            "<li>e<font face=\"Arial\"> </font>f</li></ul>"
                            "<p>x<font face=\"Symbol\"> </font>y</p>"),
              1);
    QByteArrayList lines;
    for (int l = 0; l < model.LineCount(wnd); ++l)
        lines.append(model.LineTextOf(wnd, l));
    EXPECT_EQ(lines.join('|'), QByteArray("ab\x15|cd\x15|e f\x15|x y\x15|"));
}

// A text run as long as the reader's run buffer still takes the line
// break, paragraph or cell mark that ends it, with nothing lost.
TEST_F(TeskReaderOutputTest, AFullTextRunStillTakesTheMarkThatEndsIt)
{
    const QByteArray full(HtmlData::BufferSize, 'x');
    const struct
    {
        QByteArray page;
        char mark;
    } cases[] = {
        {"<p>" + full + "<br>y</p>", '\x0f'},
        {"<pre>" + full.left(HtmlData::BufferSize - 1) + "\ny</pre>", '\x0f'},
        {"<table><tr><td>" + full + "</td></tr></table>", '\x13'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.right(30).constData());
        const KilnerWnd wnd = ReaderWindow();
        ASSERT_EQ(ReadHtml(wnd, c.page), 1);
        const QByteArray first = model.LineTextOf(wnd, 0);
        ASSERT_FALSE(first.isEmpty());
        EXPECT_EQ(first.back(), c.mark);
        EXPECT_EQ(first.count('x'), c.page.count('x'));
    }
}

// A title keeps its text in the run, so a long title fills it: the line
// breaks, page breaks and paragraph marks that follow find no room and are
// left out, and what follows the title is read as before.
TEST_F(TeskReaderOutputTest, MarksAfterALongTitleFillsTheRunAreLeftOut)
{
    const QByteArray title = "<head><title>" + QByteArray(HtmlData::BufferSize - 1, 't');
    const QByteArray pages[] = {
        title + QByteArray("<br>").repeated(4200) + "</title></head><p>body",
        title + QByteArray("<page>").repeated(3) + "</title></head><p>body",
        "<style>br { page-break-after: always }</style>" + title + "<br><br><br></title></head><p>body",
        // A body opened inside the title: the paragraph mark before it.
        title + "<body><br><body><br><body></title></head><p>body",
    };
    for (const QByteArray& page : pages) {
        SCOPED_TRACE(page.right(40).constData());
        const KilnerWnd wnd = ReaderWindow();
        ASSERT_EQ(ReadHtml(wnd, page), 1);
        EXPECT_EQ(QByteArray(Context(wnd)->docTitle), QByteArray(TeskNameSize - 1, 't'));
        EXPECT_TRUE(DocumentText(wnd).endsWith(QStringLiteral("body")));
    }
}

// Text read where rows above span into the row lands in a cell of its own,
// after the cells those rows cover.
TEST_F(TeskReaderOutputTest, TextAfterSpannedCellsGoesIntoItsOwnCell)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(ReadHtml(wnd, "<table><td rowspan=3><tr><t>l"), 1);
    const ZKilnerDocumentStructure* s = model.Structure(wnd);
    const int cell = s->CellId(1, 1, 1);
    ASSERT_GT(cell, 0);
    QByteArray inCell;
    for (int line = 0; line < model.LineCount(wnd); ++line) {
        if (model.LineCellId(wnd, line) == cell)
            inCell += model.LineTextOf(wnd, line);
    }
    EXPECT_EQ(inCell, QByteArray("l\x13\x12"));
}

} // namespace
