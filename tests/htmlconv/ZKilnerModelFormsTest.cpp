/*
 * Tests form controls through IKilnerForms: refusal for a window that is no editor, and the two
 * numbers by which an inserted control is known.
 */
#include "KilnerModelAreaFixture.h"

#include <vector>

namespace {

// The form operations, reached through the form interface alone.
using ModelForms = KilnerModelAreaTest<IKilnerForms>;

TEST_F(ModelForms, FormOperationsAreRecordedAndRefusedForAWindowThatIsNoEditor)
{
    ExpectRecordedAndRefused("KilnerInsertControl", [&](KilnerWnd w) {
        return area.KilnerInsertControl(w, "Edit", 0, 1440, 300, 1, 7, 0);
    });
    ExpectRecordedAndRefused("KilnerCreateControl",
                             [&](KilnerWnd w) { return area.KilnerCreateControl(w, "ScriptControl", 0); });
}

TEST_F(ModelForms, AControlInsertedThroughTheFormInterfaceIsFoundByItsId)
{
    // The call returns an object number, while 7 is the control's own id; the checks below
    // translate each into the other.
    const int object = area.KilnerInsertControl(wnd, "Edit", 0, 1440, 300, 1, 7, 0);
    ASSERT_GT(object, 0);
    EXPECT_EQ(area.KilnerFindControlObject(wnd, 7), object);
    // A missing control gives -1.
    EXPECT_EQ(area.KilnerFindControlObject(wnd, 8), -1);
    EXPECT_NE(model.GetDlgItem(wnd, 7), 0u) << "the control has a window of its own";
    EXPECT_EQ(area.KilnerGetFontControl(wnd, object), 7);
}

} // namespace
