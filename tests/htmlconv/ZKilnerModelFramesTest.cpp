/*
 * Tests frame windows: how they are created, nested, moved and closed with their parent, and how
 * the calls refuse a wrong window. The model keeps a tree of frames beside its windows, and the
 * tests compare the two after each change.
 */
#include "KilnerModelAreaFixture.h"

#include <QRect>
#include <vector>

namespace {

// The frame operations, reached through the frame interface alone where a test shows dispatch.
using ModelFrames = KilnerModelAreaTest<IKilnerFrames>;

TEST_F(ModelFrames, FrameWindowsAreChildEditorsThatCloseWithTheirParent)
{
    // The class name is checked first here, then a negative width with the right class; both give
    // no window.
    EXPECT_EQ(model.KilnerCreateChildWindow(wnd, "Edit", "x", 0, 0, 0, 10, 10), 0u);
    EXPECT_EQ(model.KilnerCreateChildWindow(wnd, "Kilner19Class", "x", 0, 0, 0, -1, 10), 0u);
    const KilnerWnd frame =
        model.KilnerCreateChildWindow(wnd, "Kilner19Class", "left", 0x00200000, 5, 6, 70, 80);
    ASSERT_NE(frame, 0u);
    const KilnerWnd inner = model.KilnerCreateChildWindow(frame, "Kilner19Class", "inner", 0, 0, 0, 7, 8);
    ASSERT_NE(inner, 0u);
    // The list holds direct children only: inner belongs to frame and is left out.
    EXPECT_EQ(model.FrameTree().Children(wnd), QVector<KilnerWnd>({frame}));
    EXPECT_EQ(model.FrameTree().FrameOf(frame)->rect, QRect(5, 6, 70, 80));
    EXPECT_EQ(model.HasScrollBar(frame, true), 1);
    // A frame window is an editor of its own: its text area is its size.
    EXPECT_EQ(model.KilnerAppendText(frame, "text", 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(model.KilnerMoveWindow(frame, 1, 2, 30, 40, 1), 1);
    // The four numbers are left, top, width and height, as in the QRect they are compared with.
    EXPECT_EQ(model.FrameTree().FrameOf(frame)->rect, QRect(1, 2, 30, 40));
    // Only frames can be moved this way; wnd is a top-level editor and is refused.
    EXPECT_EQ(model.KilnerMoveWindow(wnd, 1, 2, 30, 40, 1), 0);

    EXPECT_EQ(model.KilnerDestroyWindow(wnd), 1);
    EXPECT_FALSE(model.IsWindow(frame));
    EXPECT_FALSE(model.IsWindow(inner));
    // Closing the parent reaches the frame inside the frame too, and no entry may stay behind in
    // the tree.
    EXPECT_EQ(model.FrameTree().Count(), 0);
}

TEST_F(ModelFrames, FrameOperationsAreRecordedAndRefusedForAWindowThatIsNoEditor)
{
    int frameId = 0;
    ExpectRecordedAndRefused("KilnerCreateChildWindow", [&](KilnerWnd w) {
        // The handle is cast because the shared check compares plain numbers.
        return (long long)area.KilnerCreateChildWindow(w, "Kilner19Class", "f", 0, 0, 0, 10, 10);
    });
    ExpectRecordedAndRefused("KilnerCreateTextFrame", [&](KilnerWnd w) {
        return area.KilnerCreateTextFrame(w, 0, 0, 0, 100, 100, 0, 0, 0, 0, 0, 0, &frameId, 0);
    });
    ExpectRecordedAndRefused("KilnerMoveWindow",
                             [&](KilnerWnd w) { return area.KilnerMoveWindow(w, 0, 0, 5, 5, 0); });
    EXPECT_EQ(area.KilnerCreateChildWindow(wnd, "Other", "f", 0, 0, 0, 10, 10), 0u)
        << "only the editor's own class";
}

} // namespace
