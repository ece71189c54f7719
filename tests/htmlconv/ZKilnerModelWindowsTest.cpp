/*
 * Checks the state a window carries besides its text: a user data block, separate flag words and
 * the keyboard focus. Each test changes that state on the fixture's window or a second one and
 * reads it back. Calls through area must reach the same state as calls on model, and must be
 * refused for a handle that is no editor.
 */
#include "KilnerModelAreaFixture.h"

namespace {

// The windows' operations, reached through the window interface alone where
// a test shows dispatch.
using ModelWindows = KilnerModelAreaTest<IKilnerWindows>;

TEST_F(ModelWindows, UserDataStartsZeroAndSizeZeroReleasesIt)
{
    auto* block = static_cast<unsigned char*>(model.KilnerAllocUserData(wnd, 5000));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(block[i], 0) << i;
    // The mark at index 10 lies within the later 64-byte block too, so reading 0 there shows that
    // nothing was carried over.
    block[10] = 7;
    EXPECT_EQ(model.KilnerGetUserData(wnd), block);
    auto* again = static_cast<unsigned char*>(model.KilnerAllocUserData(wnd, 64));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[10], 0) << "a new block starts zero-filled";
    EXPECT_EQ(model.KilnerAllocUserData(wnd, 0), nullptr);
    EXPECT_EQ(model.KilnerGetUserData(wnd), nullptr);
    EXPECT_EQ(model.KilnerAllocUserData(wnd, -4), nullptr);
}

TEST_F(ModelWindows, FlagWordsSetClearAndRead)
{
    // The second argument sets bits with 1 and clears them with 0, and the result is the word
    // afterwards: 0x10 plus 0x4000000 gives 0x4000010. Setting no bits therefore reads the word
    // unchanged.
    EXPECT_EQ(model.KilnerSetFlags(wnd, 1, 0x10), 0x10);
    EXPECT_EQ(model.KilnerSetFlags(wnd, 1, 0x4000000), 0x4000010);
    EXPECT_EQ(model.KilnerSetFlags(wnd, 0, 0x10), 0x4000000);
    EXPECT_EQ(model.KilnerSetFlags(wnd, 1, 0), 0x4000000);
    EXPECT_EQ(model.KilnerSetFlags6(wnd, 1, 0), 0) << "each word is its own";
}

TEST_F(ModelWindows, WindowOperationsAreRecordedAndRefusedForAWindowThatIsNoEditor)
{
    char record[KilnerEditState::Size] = {};
    ExpectRecordedAndRefused("KilnerAllocUserData",
                             [&](KilnerWnd w) { return area.KilnerAllocUserData(w, 16) != nullptr; });
    ExpectRecordedAndRefused("KilnerGetEditState",
                             [&](KilnerWnd w) { return area.KilnerGetEditState(w, record); });
    ExpectRecordedAndRefused("KilnerSetFlags3", [&](KilnerWnd w) { return area.KilnerSetFlags3(w, 1, 4); });
    ExpectRecordedAndRefused("KilnerSetReadOnly", [&](KilnerWnd w) { return area.KilnerSetReadOnly(w, 1); });
}

TEST_F(ModelWindows, FocusGoesToAWindowAndLeavesWithIt)
{
    const KilnerWnd other = model.CreateEditorWindow();
    ASSERT_NE(area.SetFocus(other), 0);
    EXPECT_EQ(area.GetFocus(), other);
    EXPECT_EQ(model.Focus(), other);
    // Destroying the focused window must clear the focus, or GetFocus would go on returning a dead
    // handle.
    model.DestroyWindow(other);
    EXPECT_EQ(area.GetFocus(), 0u);
}

} // namespace
