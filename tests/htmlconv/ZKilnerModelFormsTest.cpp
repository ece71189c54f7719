#include "ZKilnerDocumentModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The form operations, reached through the form interface alone.
class ModelForms : public ::testing::Test
{
protected:
    int Font(const char* face, int points, int style = 0, KilnerColor color = 0)
    {
        return model.KilnerSetFontEntry(wnd, -1, 1, face, points, style, color, 0xFFFFFF, 0, 0, 1, 0, 0, 0);
    }
    int Append(const char* text, int font = 0, int para = 0, int cell = 0)
    {
        return model.KilnerAppendText(wnd, text, font, para, cell, 0, 0, 0, 0);
    }
    // Each call is recorded under its name, once for a dialog (no editor)
    // and once for an unknown handle, and both answer `refused`.
    void ExpectRecordedAndRefused(const char* name, const std::function<long long(KilnerWnd)>& call,
                                  long long refused = 0)
    {
        model.ClearCalls();
        EXPECT_EQ(call(dialog), refused) << name;
        EXPECT_EQ(call(0x7777), refused) << name;
        EXPECT_EQ(model.CallCount(name), 2) << name;
    }

    ZKilnerDocumentModel model;
    IKilnerForms& area = model;
    KilnerWnd wnd = model.CreateEditorWindow();
    KilnerWnd dialog = model.CreateDialog();
};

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
    const int object = area.KilnerInsertControl(wnd, "Edit", 0, 1440, 300, 1, 7, 0);
    ASSERT_GT(object, 0);
    EXPECT_EQ(area.KilnerFindControlObject(wnd, 7), object);
    EXPECT_EQ(area.KilnerFindControlObject(wnd, 8), -1);
    EXPECT_NE(model.GetDlgItem(wnd, 7), 0u) << "the control has a window of its own";
    EXPECT_EQ(area.KilnerGetFontControl(wnd, object), 7);
}

} // namespace
