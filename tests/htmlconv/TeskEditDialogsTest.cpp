/*
 * Tests the editor's parameter dialogs as models, without real windows. A dialog is opened from
 * the exchange area in the window's context, the test changes its controls by number, and commands
 * are sent to it as a user's clicks would send them. OK checks the input and either writes the
 * results back to the exchange area and ends the dialog, or leaves it open with the focus on the
 * offending control. The exchange area is shared by the dialogs a test opens, so values from an
 * earlier one remain until they are overwritten.
 */
#include "TeskTestFixture.h"

#include "TeskContext.h"
#include "TeskEditDialogs.h"
#include "tesk.h"

#include <cstring>

namespace {

class TeskEditDialogsTest : public TeskTest
{
protected:
    void SetUp() override
    {
        TeskTest::SetUp();
        wnd = NewWindow();
        ASSERT_EQ(1, TeskInitialize(wnd, 0));
        // Fetched after TeskInitialize, since the dialogs work on the context of an initialised
        // window.
        context = Context(wnd);
    }
    std::unique_ptr<TeskDialogModel> Open(TeskEditDialogs::Dialog dialog)
    {
        return TeskEditDialogs::Create(context, dialog);
    }
    // The 1 expected here means that the command was handled, not that the input was accepted: a
    // refused OK also answers 1. Ended() tells the two apart.
    void Press(TeskEditDialogs::Dialog dialog, TeskDialogModel& model, int id, int notification = 0)
    {
        EXPECT_EQ(1, TeskEditDialogs::Command(context, dialog, model, id, notification)) << id;
    }
    TeskDialogExchange& x() { return context->dialog; }

    KilnerWnd wnd = 0;
    TeskContext* context = nullptr;
};

TEST_F(TeskEditDialogsTest, TextFieldRefusesAMaximumBelowTheColumnCount)
{
    // With -1 the dialog opens on its default type, 744, for which the row count in 755 is
    // disabled.
    x().param1 = -1;
    std::strcpy(x().text1, "name");
    auto d = Open(TeskEditDialogs::TextFieldParam);
    EXPECT_TRUE(d->IsChecked(744));
    EXPECT_FALSE(d->IsEnabled(755));
    d->SetText(754, "10");
    // A maximum of 5 is below the 10 columns, so OK is refused and the focus goes to 758.
    d->SetText(758, "5");
    Press(TeskEditDialogs::TextFieldParam, *d, TeskEditDialogs::IdOk);
    EXPECT_FALSE(d->Ended());
    EXPECT_EQ(758, d->Focus());
    ASSERT_FALSE(prompt.Boxes().isEmpty());
    EXPECT_EQ("Invalid value or value out of range", prompt.Boxes().last().text);

    // A text area needs 2-50 rows.
    d->SetChecked(748, true);
    // SetChecked changes only the box; the command for 748 is what makes the dialog enable the row
    // count.
    Press(TeskEditDialogs::TextFieldParam, *d, 748);
    EXPECT_TRUE(d->IsEnabled(755));
    d->SetText(758, "40");
    d->SetText(755, "1");
    Press(TeskEditDialogs::TextFieldParam, *d, TeskEditDialogs::IdOk);
    EXPECT_FALSE(d->Ended());
    d->SetText(755, "20");
    Press(TeskEditDialogs::TextFieldParam, *d, TeskEditDialogs::IdOk);
    ASSERT_TRUE(d->Ended());
    EXPECT_EQ(1, d->Result());
    // The text area is reported as type 4, followed by columns 10, maximum 40 and rows 20.
    EXPECT_EQ(4, x().param1);
    EXPECT_EQ(10, x().param2);
    EXPECT_EQ(40, x().param3);
    EXPECT_EQ(20, x().param4);
}

TEST_F(TeskEditDialogsTest, RuleThicknessMayBeZeroButWidthMayNot)
{
    // Width 101 and thickness 51 are refused where 100 and 0 pass; an empty thickness is accepted,
    // but "5x" is not taken as 5.
    const struct
    {
        const char* width;
        const char* thickness;
        bool ends;
    } cases[] = {{"50", "0", true},    {"0", "2", false}, {"101", "2", false},
                 {"100", "51", false}, {"1", "", true},   {"5x", "1", false}};
    for (const auto& c : cases) {
        x().param3 = 2;
        auto d = Open(TeskEditDialogs::RuleParam);
        EXPECT_TRUE(d->IsChecked(724));
        d->SetText(720, c.width);
        d->SetText(721, c.thickness);
        Press(TeskEditDialogs::RuleParam, *d, TeskEditDialogs::IdOk);
        EXPECT_EQ(c.ends, d->Ended()) << c.width << " " << c.thickness;
    }
    // These values come from the fifth case, width 1 with an empty thickness stored as 0. The
    // refused sixth case left them untouched.
    EXPECT_EQ(1, x().param1);
    EXPECT_EQ(0, x().param2);
    EXPECT_EQ(2, x().param3);
}

TEST_F(TeskEditDialogsTest, CancelEndsEveryDialogWithoutResults)
{
    for (int i = 0; i < TeskEditDialogs::DialogCount; ++i) {
        const auto dialog = TeskEditDialogs::Dialog(i);
        // A marker value: finding 77 afterwards shows that Cancel wrote nothing to param1.
        x().param1 = 77;
        auto d = Open(dialog);
        ASSERT_TRUE(d) << i;
        Press(dialog, *d, TeskEditDialogs::IdCancel);
        EXPECT_TRUE(d->Ended()) << TeskEditDialogs::Name(dialog);
        const bool list = dialog == TeskEditDialogs::FormListParam ||
                          dialog == TeskEditDialogs::SetFormParam ||
                          dialog == TeskEditDialogs::SelectFontElement;
        // The list dialogs answer with an index, where 0 is a valid choice, so their cancel value
        // is -1.
        EXPECT_EQ(list ? -1 : 0, d->Result()) << TeskEditDialogs::Name(dialog);
        EXPECT_EQ(77, x().param1);
    }
}

TEST_F(TeskEditDialogsTest, RequiredTextsBeepAndKeepTheDialogOpen)
{
    auto link = Open(TeskEditDialogs::LinkParam);
    EXPECT_FALSE(link->IsEnabled(731));
    link->SetChecked(733, true);
    // Choosing 733 enables the text in 731 and disables the one in 734, so OK now requires 731.
    Press(TeskEditDialogs::LinkParam, *link, 733);
    EXPECT_TRUE(link->IsEnabled(731));
    EXPECT_FALSE(link->IsEnabled(734));
    Press(TeskEditDialogs::LinkParam, *link, TeskEditDialogs::IdOk);
    EXPECT_FALSE(link->Ended());
    EXPECT_EQ(731, link->Focus());
    EXPECT_EQ(1, prompt.BeepCount());
    link->SetText(731, "map.gif");
    Press(TeskEditDialogs::LinkParam, *link, TeskEditDialogs::IdOk); // neither href nor name
    EXPECT_FALSE(link->Ended());
    EXPECT_EQ(736, link->Focus());
    EXPECT_EQ(2, prompt.BeepCount());
    // The quote must reach text3 unchanged; the dialog does not escape it.
    link->SetText(736, "a\"b.html");
    link->SetChecked(728, true);
    Press(TeskEditDialogs::LinkParam, *link, TeskEditDialogs::IdOk);
    ASSERT_TRUE(link->Ended());
    EXPECT_STREQ("map.gif", x().text2);
    EXPECT_STREQ("", x().text1);
    EXPECT_STREQ("a\"b.html", x().text3);
    EXPECT_EQ(1, x().param1);

    auto item = Open(TeskEditDialogs::AddSelectionItem);
    Press(TeskEditDialogs::AddSelectionItem, *item, TeskEditDialogs::IdOk);
    EXPECT_FALSE(item->Ended());
    EXPECT_EQ(757, item->Focus());
    // The beep count runs on across dialogs: two from the link dialog and one from this one.
    EXPECT_EQ(3, prompt.BeepCount());
}

TEST_F(TeskEditDialogsTest, LongTextsAreCutToTheExchangeArea)
{
    auto d = Open(TeskEditDialogs::LinkDataParam);
    d->SetText(736, QByteArray(2500, 'h'));
    Press(TeskEditDialogs::LinkDataParam, *d, TeskEditDialogs::IdOk);
    ASSERT_TRUE(d->Ended());
    // 2500 characters are cut to 2000. strlen also relies on the terminating zero, so the area
    // needs room for 2001 bytes.
    EXPECT_EQ(2000u, std::strlen(x().text3));
}

TEST_F(TeskEditDialogsTest, ButtonTypesAndTheirCheckedBox)
{
    x().param1 = -1;
    auto d = Open(TeskEditDialogs::ButtonFieldParam);
    d->SetText(757, "go");
    d->SetChecked(746, true);
    Press(TeskEditDialogs::ButtonFieldParam, *d, 746);
    // The checked box 759 is available only for some types: 746 disables it and 749 enables it
    // again.
    EXPECT_FALSE(d->IsEnabled(759));
    d->SetChecked(749, true);
    Press(TeskEditDialogs::ButtonFieldParam, *d, 749);
    EXPECT_TRUE(d->IsEnabled(759));
    d->SetChecked(759, true);
    Press(TeskEditDialogs::ButtonFieldParam, *d, TeskEditDialogs::IdOk);
    EXPECT_EQ(5, x().param1);
    EXPECT_EQ(1, x().param2);

    // A type given beforehand is preselected and cannot be changed, unlike the -1 above.
    x().param1 = 3;
    auto fixed = Open(TeskEditDialogs::ButtonFieldParam);
    EXPECT_TRUE(fixed->IsChecked(747));
    EXPECT_FALSE(fixed->IsEnabled(745));
    EXPECT_FALSE(fixed->IsEnabled(759));
}

TEST_F(TeskEditDialogsTest, ListDialogsEndWithTheChosenIndex)
{
    auto forms = Open(TeskEditDialogs::FormListParam);
    EXPECT_FALSE(forms->IsEnabled(700));
    EXPECT_FALSE(forms->IsEnabled(739));
    EXPECT_EQ(738, forms->Focus());
    Press(TeskEditDialogs::FormListParam, *forms, 738);
    // With no forms yet the count is 0, which is also the index the new form would get.
    EXPECT_EQ(0, forms->Result()); // a new form: the form count

    auto elements = Open(TeskEditDialogs::SelectFontElement);
    EXPECT_EQ(20, elements->ItemCount(700));
    elements->SetSelection(700, 14);
    // A double click on the list ends the dialog with the selected index, without OK.
    Press(TeskEditDialogs::SelectFontElement, *elements, 700, TeskEditDialogs::DoubleClick);
    EXPECT_EQ(14, elements->Result());
    auto none = Open(TeskEditDialogs::SelectFontElement);
    none->SetSelection(700, -1);
    Press(TeskEditDialogs::SelectFontElement, *none, TeskEditDialogs::IdOk);
    // OK without a selection gives the same -1 as Cancel.
    EXPECT_EQ(-1, none->Result());
}

TEST_F(TeskEditDialogsTest, LinkAttributesAndPictureAlignment)
{
    context->linkStyle = 0x4001;
    auto d = Open(TeskEditDialogs::SelectLinkAttrib);
    EXPECT_TRUE(d->IsChecked(702));
    EXPECT_FALSE(d->IsChecked(701));
    EXPECT_EQ(context->linkColor, x().color);
    d->SetChecked(702, false);
    d->SetChecked(701, true);
    d->SetChecked(704, true);
    Press(TeskEditDialogs::SelectLinkAttrib, *d, TeskEditDialogs::IdOk);
    // Unchecking 702 removes 0x1, and 701 and 704 together add 0x2 and 0x8. Bit 0x4000 has no box
    // changed here and is carried over, so 0x4001 becomes 0x400A.
    EXPECT_EQ(0x4000 | 0x2 | 0x8, x().param1);

    KilnerColor greys[16];
    TeskEditDialogs::CustomGreys(greys);
    // Both ends fit sixteen even steps of 0x10 in each channel: 0x0F + 15 * 0x10 = 0xFF.
    EXPECT_EQ(0x0F0F0Fu, greys[0]);
    EXPECT_EQ(0xFFFFFFu, greys[15]);

    x().param3 = 0;
    std::strcpy(x().text1, "pic.png");
    auto picture = Open(TeskEditDialogs::PictureParam);
    EXPECT_FALSE(picture->IsEnabled(728));
    EXPECT_TRUE(picture->IsChecked(727));
    picture->SetChecked(724, true);
    Press(TeskEditDialogs::PictureParam, *picture, TeskEditDialogs::IdOk);
    // Control numbers are reused between dialogs with other meanings: 724 gives 4 in param2 here,
    // but matches 2 in param3 in the rule dialog.
    EXPECT_EQ(4, x().param2);
}

} // namespace
