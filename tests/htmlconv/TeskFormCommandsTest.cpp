#include "TeskTestFixture.h"

#include "TeskContext.h"
#include "TeskFormCommands.h"
#include "tesk.h"

namespace {

class TeskFormCommandsTest : public TeskTest
{
protected:
    KilnerWnd Document(const ZKilnerDocumentModel::WindowOptions& options = {})
    {
        const KilnerWnd wnd = NewWindow(options);
        model.KilnerAppendText(wnd, "name\x15", 0, 0, 0, 0, 0, 0, 0);
        model.KilnerAppendText(wnd, "address\x15", 0, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(1, TeskInitialize(wnd, 0));
        return wnd;
    }
    KilnerParaAttributes Attributes(KilnerWnd wnd, int line)
    {
        KilnerParaAttributes a;
        model.KilnerGetParaAttribs(wnd, line, &a);
        return a;
    }
};

TEST_F(TeskFormCommandsTest, FormParagraphsAreFlaggedAndShaded)
{
    const KilnerWnd wnd = Document();
    model.SetSelection(wnd, 0, 0, 1, 2);
    ASSERT_EQ(1, TeskSetForm(wnd, 1, 0));
    for (int line : {0, 1}) {
        EXPECT_EQ(0x1000, Attributes(wnd, line).paraFlags & 0x1000);
        EXPECT_EQ(5000, Attributes(wnd, line).shading);
    }
    ASSERT_EQ(1, TeskSetForm(wnd, 0, 0));
    EXPECT_EQ(0, Attributes(wnd, 0).paraFlags);
    EXPECT_EQ(0, Attributes(wnd, 0).shading);

    Context(wnd)->flags |= 0x20;
    ASSERT_EQ(1, TeskSetForm(wnd, 1, 0));
    EXPECT_EQ(0x1000, Attributes(wnd, 0).paraFlags & 0x1000);
    EXPECT_EQ(0, Attributes(wnd, 0).shading);
}

TEST_F(TeskFormCommandsTest, AReadOnlyEditorKeepsTheShading)
{
    ZKilnerDocumentModel::WindowOptions options;
    options.readOnly = true;
    const KilnerWnd wnd = Document(options);
    ASSERT_EQ(1, TeskSetForm(wnd, 1, 0));
    EXPECT_EQ(0x1000, Attributes(wnd, 0).paraFlags & 0x1000);
    EXPECT_EQ(0, Attributes(wnd, 0).shading);
}

TEST_F(TeskFormCommandsTest, AFormFieldNeedsAFormParagraph)
{
    const KilnerWnd wnd = Document();
    EXPECT_EQ(0, TeskFormCommands::CheckInForm(Context(wnd), wnd, true));
    EXPECT_EQ(13, TeskGetLastMessage(wnd, nullptr));
    EXPECT_TRUE(QByteArray(Context(wnd)->lastMessage).contains("Must be positioned in a Form"));
    EXPECT_EQ(0, TeskInsertPicture(wnd, "x.png", 0, 0, 1, 0));
    ASSERT_EQ(1, TeskSetForm(wnd, 1, 0));
    EXPECT_EQ(1, TeskFormCommands::CheckInForm(Context(wnd), wnd, true));
}

} // namespace
