#include "TeskReaderFixture.h"

#include "TeskWindowState.h"

namespace {

class ZKilnerWindowStylesTest : public TeskReaderTest
{
};

// A frameset's window leaves its frames out of its own painting until it
// is cleared; each change has the window take its frame anew.
TEST_F(ZKilnerWindowStylesTest, AFramesetWindowClipsItsFramesUntilCleared)
{
    const KilnerWnd top = ReaderWindow();
    ASSERT_EQ(ReadHtml(top, "<p>plain</p>"), 1);
    EXPECT_FALSE(model.WindowStyles().ClipsChildren(top));

    ASSERT_EQ(ReadHtml(top, "<frameset cols=\"*,*\"><frame><frame></frameset>"), 1);
    EXPECT_TRUE(model.WindowStyles().ClipsChildren(top));
    const int changes = model.WindowStyles().FrameChangeCount(top);
    EXPECT_GE(changes, 1);

    // The exports act on the active frame; the window's own context is cleared.
    ASSERT_EQ(TeskWindowState::ClearWindow(Context(top)), 1);
    EXPECT_FALSE(model.WindowStyles().ClipsChildren(top));
    EXPECT_EQ(model.WindowStyles().FrameChangeCount(top), changes + 1);
}

TEST_F(ZKilnerWindowStylesTest, OnlyEditorWindowsTakeTheStyle)
{
    const KilnerWnd dialog = model.CreateDialog();
    EXPECT_EQ(model.SetClipChildren(dialog, 1), 0);
    EXPECT_FALSE(model.WindowStyles().ClipsChildren(dialog));
    const KilnerWnd wnd = NewWindow();
    EXPECT_EQ(model.SetClipChildren(wnd, 1), 1);
    model.DestroyWindow(wnd);
    EXPECT_FALSE(model.WindowStyles().ClipsChildren(wnd));
    EXPECT_EQ(model.WindowStyles().FrameChangeCount(wnd), 0);
}

} // namespace
