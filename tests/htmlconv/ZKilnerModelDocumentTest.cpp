#include "ZKilnerDocumentModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The operations on a document as a whole, reached through the document interface alone.
class ModelDocument : public ::testing::Test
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
    IKilnerDocument& area = model;
    KilnerWnd wnd = model.CreateEditorWindow();
    KilnerWnd dialog = model.CreateDialog();
};

TEST_F(ModelDocument, DocumentOperationsAreRecordedAndRefusedForAWindowThatIsNoEditor)
{
    int width = 0;
    int height = 0;
    ExpectRecordedAndRefused("KilnerGetPageExtent",
                             [&](KilnerWnd w) { return area.KilnerGetPageExtent(w, 0, &width, &height); });
    ExpectRecordedAndRefused("KilnerSetBackgroundColor",
                             [&](KilnerWnd w) { return area.KilnerSetBackgroundColor(w, 0xFF); });
    ExpectRecordedAndRefused("KilnerSetDocumentString",
                             [&](KilnerWnd w) { return area.KilnerSetDocumentString(w, 10, "base"); });
}

TEST_F(ModelDocument, PageAndDocumentValuesComeBackFromTheModel)
{
    int width = 0;
    int height = 0;
    ASSERT_NE(area.KilnerGetPageExtent(wnd, 0, &width, &height), 0);
    EXPECT_EQ(width, ZKilnerDocumentModel::PageWidth);
    EXPECT_EQ(height, ZKilnerDocumentModel::PageHeight);
    EXPECT_EQ(area.KilnerGetSectionParam(wnd, 0, 15), ZKilnerDocumentModel::LeftMargin);
    ASSERT_NE(area.KilnerSetBackgroundColor(wnd, 0x123456), 0);
    EXPECT_EQ(model.Background(wnd), 0x123456u);
    ASSERT_NE(area.KilnerSetDocumentString(wnd, 10, "http://x/"), 0);
    EXPECT_EQ(model.DocumentString(wnd, 10), QByteArray("http://x/"));
}

} // namespace
