/*
 * Calls document-wide operations through IKilnerDocument and compares the outcome with the model
 * behind it. One test covers refusal for a window that is no editor, the other reads page measures
 * and stores a colour and a string.
 */
#include "KilnerModelAreaFixture.h"

#include <vector>

namespace {

// The operations on a document as a whole, reached through the document interface alone.
using ModelDocument = KilnerModelAreaTest<IKilnerDocument>;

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
    // Set through the interface and read from the model, which shows that both work on the same
    // window state.
    EXPECT_EQ(model.Background(wnd), 0x123456u);
    ASSERT_NE(area.KilnerSetDocumentString(wnd, 10, "http://x/"), 0);
    // The string is filed under the number it was set with, here 10.
    EXPECT_EQ(model.DocumentString(wnd, 10), QByteArray("http://x/"));
}

} // namespace
