#include "TeskDialogs.h"
#include "TeskTestFixture.h"

namespace {

class TeskDialogTest : public TeskTest
{
protected:
    void SetUp() override
    {
        TeskTest::SetUp();
        dialog = model.CreateDialog();
        item = model.CreateControl(dialog, ZKilnerDocumentModel::ControlKind::Edit, ItemId);
        list = model.CreateControl(dialog, ZKilnerDocumentModel::ControlKind::List, ListId);
    }
    void TearDown() override
    {
        model.DestroyWindow(dialog);
        TeskTest::TearDown();
    }
    void Type(const char* text)
    {
        model.SendMessage(item, KilnerMsgSetText, 0, reinterpret_cast<std::intptr_t>(text));
    }

    static constexpr int ItemId = 1201;
    static constexpr int ListId = 1202;
    KilnerWnd dialog = 0;
    KilnerWnd item = 0;
    KilnerWnd list = 0;
};

TEST_F(TeskDialogTest, GetDlgItemNumberReadsUnsignedDecimals)
{
    struct Case
    {
        const char* text;
        int result;
        int value;
    };
    const Case cases[] = {{"12", 1, 12},
                          {"  7  ", 1, 7},
                          {"   ", 1, 0},
                          {"", 1, 0},
                          {"12a", 0, 0},
                          {"-3", 0, 0},
                          {"1 2", 0, 0},
                          {"+4", 0, 0},
                          {"2147483647", 1, 2147483647},
                          {"2147483648", 0, 0},
                          {"99999999999999999999", 0, 0}};
    for (const Case& c : cases) {
        prompt.Clear();
        Type(c.text);
        int value = -1;
        EXPECT_EQ(TeskDialogs::GetDlgItemNumber(dialog, ItemId, &value), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        if (c.result == 0) {
            ASSERT_EQ(prompt.Boxes().size(), 1) << c.text;
            EXPECT_EQ(prompt.Boxes()[0].text, "Invalid value");
            EXPECT_EQ(prompt.Boxes()[0].caption, "Please reenter");
            EXPECT_EQ(prompt.Boxes()[0].owner, dialog);
            EXPECT_EQ(model.Focus(), item);
        } else {
            EXPECT_TRUE(prompt.Boxes().isEmpty()) << c.text;
        }
    }
    Type(" 12a ");
    TeskDialogs::GetDlgItemNumber(dialog, ItemId, nullptr);
    char text[16];
    model.SendMessage(item, KilnerMsgGetText, sizeof text, reinterpret_cast<std::intptr_t>(text));
    EXPECT_STREQ(text, " 12a ") << "the item's text is never changed";
}

TEST_F(TeskDialogTest, CheckDlgItemValueRefusesWhatIsOutOfRangeOrUnreadable)
{
    struct Case
    {
        char kind;
        const char* text;
        double minimum;
        double maximum;
        int result;
    };
    const Case cases[] = {
        {'I', "0", 1, 100, 0},     {'I', "101", 1, 100, 0},  {'I', "1", 1, 100, 1},
        {'I', "100", 1, 100, 1},   {'I', " 50 ", 1, 100, 1}, {'I', "", 0, 5, 1},
        {'I', "", 1, 5, 0},        {'I', "5x", 0, 10, 0},    {'F', "2.5", 1, 3, 1},
        {'F', "3.01", 1, 3, 0},    {'F', "abc", -10, 10, 0}, {'F', "nan", -1e300, 1e300, 0},
        {'F', "inf", 0, 1e308, 0}, {'F', "-0.5", -1, 0, 1},
    };
    for (const Case& c : cases) {
        prompt.Clear();
        Type(c.text);
        EXPECT_EQ(TeskDialogs::CheckDlgItemValue(dialog, c.kind, ItemId, c.minimum, c.maximum), c.result)
            << c.kind << " '" << c.text << "'";
        if (c.result == 0) {
            ASSERT_EQ(prompt.Boxes().size(), 1);
            EXPECT_EQ(prompt.Boxes()[0].text, "Invalid value or value out of range");
            EXPECT_EQ(prompt.Boxes()[0].caption, "");
        }
    }
}

TEST_F(TeskDialogTest, AnItemTextPastTheLimitIsReadCut)
{
    Type(QByteArray(150, '1').constData());
    int value = 0;
    EXPECT_EQ(TeskDialogs::GetDlgItemNumber(dialog, ItemId, &value), 0) << "100 digits do not fit an int";
    Type((QByteArray(120, ' ') + "7").constData());
    EXPECT_EQ(TeskDialogs::GetDlgItemNumber(dialog, ItemId, &value), 1);
    EXPECT_EQ(value, 0) << "the digit lies past the 100 characters read";
}

TEST_F(TeskDialogTest, AddListItemAttachesDataOrSaysWhatFailed)
{
    EXPECT_EQ(TeskDialogs::AddListItem(dialog, ListId, "first", 11), 1);
    EXPECT_EQ(TeskDialogs::AddListItem(dialog, ListId, "second", 22), 1);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListGetItemData, 1, 0), 22);
    EXPECT_TRUE(prompt.Boxes().isEmpty());
    EXPECT_EQ(TeskDialogs::AddListItem(dialog, ItemId, "not a list", 1), 0);
    ASSERT_EQ(prompt.Boxes().size(), 1);
    EXPECT_EQ(prompt.Boxes()[0].text, "Error adding string to listbox");
    EXPECT_EQ(prompt.Boxes()[0].owner, KilnerWnd(0));
    EXPECT_EQ(TeskDialogs::AddListItem(dialog, ListId, nullptr, 1), 0);
}

} // namespace
