#include "HtmlData.h"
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

} // namespace
