#include "TeskTestFixture.h"

#include "TeskContext.h"
#include "TeskEditDialogs.h"
#include "TeskStyleFonts.h"
#include "tesk.h"

namespace {

// A font chooser that answers with a fixed font, or cancels.
class FontChooser : public ITeskDialogHost
{
public:
    bool cancel = false;
    TeskFontChoice seen{};
    int elementChosen = 3;

    // Plays the user without showing anything: selects an element in list 700 and presses OK
    // before returning.
    void Exec(TeskDialogModel& dialog, const Command& command) override
    {
        dialog.SetSelection(700, elementChosen);
        command(TeskEditDialogs::IdOk, 0);
    }
    bool ChooseColor(KilnerColor, const KilnerColor[16], KilnerColor*) override { return false; }
    bool ChooseOpenFile(const QByteArray&, const QByteArray&, QByteArray*) override { return false; }
    bool ChooseFont(TeskFontChoice* font) override
    {
        // Recorded before the cancel check, so a test can see the offered font in either case.
        seen = *font;
        if (cancel)
            return false;
        qstrcpy(font->typeface, "Georgia");
        // 165 tenths are 16.5 points, a half that whole-point fonts cannot hold; the test expects
        // 16.
        font->tenths = 165;
        font->weight = 400;
        font->italic = true;
        font->color = 0x00FF00;
        return true;
    }
};

// The host is registered as a bare pointer to a member of the fixture, so TearDown has to clear it
// before the chooser is destroyed.
class TeskStyleFontCommandsTest : public TeskTest
{
protected:
    void SetUp() override
    {
        TeskTest::SetUp();
        TeskEditDialogs::SetHost(&chooser);
        wnd = NewWindow();
        ASSERT_EQ(1, TeskInitialize(wnd, 0)); // an empty document: the style fonts are made
    }
    void TearDown() override
    {
        TeskEditDialogs::SetHost(nullptr);
        TeskTest::TearDown();
    }
    // What the editor knows of one font, gathered from three separate queries so that a test can
    // compare it field by field.
    struct FontFacts
    {
        QByteArray typeface;
        int points = 0;
        int style = 0;
        int auxiliaryId = 0;
        KilnerColor text = 0;
    };
    FontFacts Facts(int font)
    {
        FontFacts f;
        char typeface[32] = {};
        model.KilnerGetFontInfo(wnd, font, typeface, &f.points);
        model.FontStyleOf(wnd, font, &f.style, &f.auxiliaryId);
        model.KilnerGetFontColors(wnd, font, &f.text, nullptr);
        f.typeface = typeface;
        return f;
    }

    FontChooser chooser;
    KilnerWnd wnd = 0;
};

TEST_F(TeskStyleFontCommandsTest, ANewEmptyDocumentHoldsTheStyleFontsFirst)
{
    for (int element = 0; element < 20; ++element) {
        EXPECT_EQ(element, Context(wnd)->styleFonts[element].fontId);
        EXPECT_EQ(element, Facts(element).auxiliaryId);
    }
    EXPECT_EQ(24, Facts(1).points);
    EXPECT_EQ("Courier New", Facts(12).typeface);
}

TEST_F(TeskStyleFontCommandsTest, SettingAnElementsFontChangesItsFontsButKeepsItsLinkColour)
{
    TeskContext* context = Context(wnd);
    // Three derived fonts: a coloured and a hyperlink font (style 0x4000) of element 2, and one of
    // element 3 as a control. Colours hold red in the low byte, so 0x0000FF is red and 0xFF0000
    // blue.
    const int red = TeskStyleFonts::GetStyleFont(context, 2, 0, 0x0000FF, 0xFFFFFF, 0, 0, 0, nullptr,
                                                 context->charSet, 0);
    const int link = TeskStyleFonts::GetStyleFont(context, 2, 0x4000, 0xFF0000, 0xFFFFFF, 0, 0, 0, nullptr,
                                                  context->charSet, 0);
    const int other = TeskStyleFonts::GetStyleFont(context, 3, 0, 0x0000FF, 0xFFFFFF, 0, 0, 0, nullptr,
                                                   context->charSet, 0);
    ASSERT_EQ(1, TeskSetFont(wnd, 2, "Verdana", 20, 0, 0x123456, 0xFFFFFF, 1));
    EXPECT_EQ("Verdana", Facts(2).typeface);
    EXPECT_EQ(20, Facts(2).points);
    // An ordinary font takes the new colour even if it had one of its own. The hyperlink font
    // below takes the new size but keeps its blue and its 0x4000 bit.
    EXPECT_EQ(0x123456u, Facts(red).text);
    EXPECT_EQ(20, Facts(link).points);
    EXPECT_EQ(0xFF0000u, Facts(link).text);
    EXPECT_EQ(0x4000, Facts(link).style & 0x4000);
    // Element 3 was not addressed, so its font keeps 14 points.
    EXPECT_EQ(14, Facts(other).points);
    EXPECT_EQ(0, context->styleFonts[2].created);

    char typeface[32] = {};
    int points = 0;
    ASSERT_EQ(1, TeskGetFont(wnd, 2, typeface, &points, nullptr, nullptr, nullptr));
    EXPECT_STREQ("Verdana", typeface);
    EXPECT_EQ(20, points);
    // Elements run from 0 to 19; 20 and -1 are the nearest values outside and are refused with 0.
    EXPECT_EQ(0, TeskSetFont(wnd, 20, "Verdana", 20, 0, 0, 0xFFFFFF, 0));
    EXPECT_EQ(0, TeskGetFont(wnd, -1, typeface, &points, nullptr, nullptr, nullptr));
}

TEST_F(TeskStyleFontCommandsTest, TheFontDialogStartsFromTheElementAndSetsWhatWasChosen)
{
    ASSERT_EQ(1, TeskSetFontDlg(wnd, -1)); // element 3 chosen from the list
    // Element 3 is 14 points bold, offered to the dialog as 140 tenths and weight 700.
    EXPECT_EQ(140, chooser.seen.tenths);
    EXPECT_EQ(700, chooser.seen.weight);
    EXPECT_EQ("Georgia", Facts(3).typeface);
    EXPECT_EQ(16, Facts(3).points);
    // Italic is 4 and bold is 2. The chosen weight of 400 takes the element's bold away, so 4 is
    // left alone.
    EXPECT_EQ(4, Facts(3).style);
    chooser.cancel = true;
    // Element 1 is named here, and the cancelled font dialog makes the command return 0.
    EXPECT_EQ(0, TeskSetFontDlg(wnd, 1));
}

TEST_F(TeskStyleFontCommandsTest, LinkInfoRestylesEveryHyperlinkFontForThisWindowOnly)
{
    TeskContext* context = Context(wnd);
    const int link =
        TeskStyleFonts::GetStyleFont(context, 0, 0x4000, 0, 0xFFFFFF, 0, 0, 0, nullptr, context->charSet, 0);
    ASSERT_EQ(1, TeskSetLinkInfo(wnd, 1, 0x0000FF));
    // The given style 1 is joined to the hyperlink bit; losing 0x4000 would make the font ordinary
    // text.
    EXPECT_EQ(0x4001, Facts(link).style);
    EXPECT_EQ(0x0000FFu, Facts(link).text);
    int style = 0;
    KilnerColor color = 0;
    ASSERT_EQ(1, TeskGetLinkInfo(wnd, &style, &color));
    EXPECT_EQ(1, style);
    EXPECT_EQ(0x0000FFu, color);

    // A window initialised after the change still starts with blue links, so the setting belongs
    // to the first window's context.
    const KilnerWnd later = NewWindow();
    ASSERT_EQ(1, TeskInitialize(later, 0));
    ASSERT_EQ(1, TeskGetLinkInfo(later, &style, &color));
    EXPECT_EQ(0xFF0000u, color);
}

} // namespace
