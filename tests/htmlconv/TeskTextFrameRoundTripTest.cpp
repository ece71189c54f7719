#include "TeskGlobalMemory.h"
#include "TeskReaderFixture.h"
#include "ZKilnerDocumentStructure.h"
#include "tesk.h"

#include <QByteArray>

// Positioned divisions read into text frames: where their anchors go, and a
// second read and write giving the same page.
class TeskTextFrameRoundTripTest : public TeskReaderTest
{
protected:
    KilnerWnd PageWindow()
    {
        const KilnerWnd wnd = ReaderWindow();
        model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
        return wnd;
    }

    // The body of the window's document written to memory.
    static QByteArray WrittenBody(KilnerWnd wnd)
    {
        std::uintptr_t block = 0;
        int size = -1;
        if (!TeskWrite(wnd, 1, nullptr, &block, &size, 0))
            return QByteArray();
        QByteArray html(TeskGlobalMemory::Lock(block), size);
        TeskGlobalMemory::Unlock(block);
        TeskGlobalMemory::Free(block);
        const int start = html.indexOf("<body>");
        const int end = html.indexOf("</body>");
        return start < 0 || end < start ? html : html.mid(start + 6, end - start - 6).replace("\r\n", "\n");
    }

    int PageBreaks(KilnerWnd wnd) const
    {
        int breaks = 0;
        for (int line = 0; line < model.LineCount(wnd); ++line)
            breaks += model.LineTextOf(wnd, line).count(char(KilnerPageBreak));
        return breaks;
    }
};

// A division placed several pages down starts on the page its top falls on,
// its top measured from that page, so that it is written and read back on
// the same page; one absurdly far down moves its anchor at most a hundred
// pages.
TEST_F(TeskTextFrameRoundTripTest, ADivisionPagesDownStartsOnItsOwnPage)
{
    const struct
    {
        const char* top;
        int breaks;
        int frameTop; // twips within the frame's page
    } cases[] = {
        // 30 inches down: three pages of 9 inches and 3 inches more.
        {"30in", 3, 30 * 1440 - 3 * ZKilnerDocumentModel::PageHeight},
        {"8in", 0, 8 * 1440},
        {"2000in", 100, 2000 * 1440 - 100 * ZKilnerDocumentModel::PageHeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        model.ClearCalls();
        const KilnerWnd wnd = PageWindow();
        ASSERT_EQ(ReadHtml(wnd, QByteArray("<p>first</p><div style=\"position:absolute; left:1in; top:") + c.top +
                                    "\">far</div><p>last</p>"),
                  1);
        const auto frames = CallsOf("KilnerCreateTextFrame");
        ASSERT_EQ(frames.size(), 1);
        EXPECT_EQ(frames[0].args[2], c.frameTop);
        EXPECT_EQ(PageBreaks(wnd), c.breaks);
        const QByteArray first = WrittenBody(wnd);
        const KilnerWnd again = PageWindow();
        ASSERT_EQ(ReadHtml(again, first), 1);
        EXPECT_EQ(WrittenBody(again).toStdString(), first.toStdString());
    }
}

// Blocks inside a frame and after it make no empty paragraphs of their own:
// the frame's first block starts its first line, a frame whose blocks ended
// their paragraphs gets no further one, and the block after the frame goes
// on the line the frame is anchored on.
TEST_F(TeskTextFrameRoundTripTest, BlocksAroundAFrameMakeNoEmptyParagraphs)
{
    const struct
    {
        const char* page;
        const char* text; // each line end as "\n", the anchor as "#"
    } cases[] = {
        {"<p>a</p><div style=\"position:absolute; top:1in\">x</div><p>b</p>", "a\nx\n#b\n"},
        {"<p>a</p><div style=\"position:absolute; top:1in\">\n<div>x</div>\n<div>y</div>\n</div><p>b</p>",
         "a\nx\ny\n#b\n"},
        {"<p>a</p><div style=\"position:absolute; top:1in\"></div><p>b</p>", "a\n\n#b\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const KilnerWnd wnd = PageWindow();
        ASSERT_EQ(ReadHtml(wnd, c.page), 1);
        EXPECT_EQ(DocumentText(wnd).toStdString(), c.text);
    }
}
