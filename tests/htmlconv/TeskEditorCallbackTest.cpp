/*
 * Drives the editor's window callback with clicks, keys, link records and window messages, and
 * checks what reaches the host, the controls and the window's context. Windows made by
 * HostedWindow pass their messages to RecordingHost, which appends them to the shared g_notices; a
 * test then provokes an event and filters that list by message number. The list is emptied before
 * a test and again once a window has its page, so notices from setup do not count. The field
 * numbers given to ControlOf and FieldOf run through the whole document, hidden fields and later
 * forms included.
 */
#include "TeskEditorCallback.h"
#include "KilnerEditState.h"
#include "TeskFormFixture.h"

#include <algorithm>
#include <vector>

namespace {

using Field = TeskFieldRecord;

// One message as the host got it, kept by value so that a test can look at it after the call has
// returned.
struct HostNotice
{
    unsigned message;
    std::uintptr_t wparam;
    std::intptr_t lparam;
    QByteArray text; // lparam as text for the messages that carry one
};
std::vector<HostNotice> g_notices;

// Answers 7, which tests compare with the result of KilnerCallback to show that the host's own
// answer came back through the library.
std::intptr_t RecordingHost(KilnerWnd, unsigned message, std::uintptr_t wparam, std::intptr_t lparam)
{
    // For these three numbers lparam points to text, copied here because the pointer need not
    // outlive the call. With other messages it is a plain number, such as the form number of a
    // submit, and must not be read as an address.
    const bool text = message == 3275 || message == 3281 || message == 3283;
    g_notices.push_back(
        {message, wparam, lparam, text ? QByteArray(reinterpret_cast<const char*>(lparam)) : ""});
    return 7;
}

class TeskEditorCallback_ : public TeskFormTest
{
protected:
    void SetUp() override
    {
        TeskFormTest::SetUp();
        // The list is global and outlives the fixture object, so notices of the test before must
        // go.
        g_notices.clear();
    }

    // A window whose host hears the library through a callback.
    KilnerWnd HostedWindow(const QByteArray& html, bool readOnly = false)
    {
        ZKilnerDocumentModel::WindowOptions options;
        options.readOnly = readOnly;
        options.hostCallback = &RecordingHost;
        const KilnerWnd wnd = NewWindow(options);
        EXPECT_EQ(TeskInitialize(wnd, 0), 1);
        model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
        Context(wnd)->fixedCharWidth = 8;
        EXPECT_EQ(ReadHtml(wnd, html), 1);
        // This also drops what earlier windows of the same test reported, so look at their notices
        // before making another window.
        g_notices.clear();
        return wnd;
    }

    // Copies the matches in order of arrival, so the result stays valid when g_notices is cleared
    // or grows later.
    std::vector<HostNotice> NoticesOf(unsigned message) const
    {
        std::vector<HostNotice> found;
        for (const HostNotice& n : g_notices) {
            if (n.message == message)
                found.push_back(n);
        }
        return found;
    }

    std::intptr_t ClickLink(KilnerWnd wnd, const QByteArray& fieldData)
    {
        // A link record has four bytes, here zero, in front of the field data. The array must live
        // until the callback returns, since lparam carries just its address.
        const QByteArray record = QByteArray(4, 0) + fieldData;
        return KilnerCallback(wnd, TeskEditorCallback::LinkClicked, 0,
                              reinterpret_cast<std::intptr_t>(record.constData()));
    }

    std::intptr_t Key(KilnerWnd wnd, int field, unsigned message, int key)
    {
        return model.SendMessage(ControlOf(wnd, field), message, std::uintptr_t(key), 0);
    }
};

// The names r and R must count as one group, compared without regard to case, while the radio
// named other keeps its check. The three states go from 1, 0, 1 to 0, 1, 1.
TEST_F(TeskEditorCallback_, SpaceOrAPressOnARadioChecksItAndUnchecksItsGroup)
{
    for (const unsigned message : {unsigned(KilnerMsgKeyUp), unsigned(KilnerMsgLButtonDown)}) {
        // A new window for either message, since the first round has already moved the check to
        // field 1.
        const KilnerWnd wnd = HostedWindow("<form><input type=radio name=r checked><input type=radio name=R>"
                                           "<input type=radio name=other checked></form>");
        EXPECT_EQ(Key(wnd, 1, message, 32), 1);
        EXPECT_EQ(Checked(wnd, 0), 0);
        EXPECT_EQ(Checked(wnd, 1), 1);
        EXPECT_EQ(Checked(wnd, 2), 1);
        EXPECT_EQ(Context(wnd)->currentField, 1);
    }
}

// Of the fields 0 to 3, numbers 1 and 3 are hidden. Tab from 2 passes 3 and wraps to 0; with Shift
// held, the step back from 0 wraps past 3 to 2.
TEST_F(TeskEditorCallback_, TabWrapsBetweenFieldsSkippingHiddenOnes)
{
    const KilnerWnd wnd = HostedWindow("<form><input name=a><input type=hidden name=h><input name=b>"
                                       "<input type=hidden name=h2></form>");
    model.SetFocus(ControlOf(wnd, 2));
    EXPECT_EQ(Key(wnd, 2, KilnerMsgKeyUp, 9), 1);
    EXPECT_EQ(model.Focus(), ControlOf(wnd, 0));
    const int position = model.KilnerFindControlPos(wnd, FieldOf(wnd, 0)->controlId);
    // The column is the low 16 bits of the position. A negative position has to stop the test
    // here, because -1 & 0xFFFF would give 65535 and be compared as a column.
    ASSERT_GE(position, 0);
    KilnerEditState state;
    model.KilnerGetEditState(wnd, state.Data());
    EXPECT_EQ(state.GetInt(KilnerEditState::CaretColumn), position & 0xFFFF);
    // Shift is a state of the control model and not part of the message, so it has to be set
    // before the key is sent.
    model.FormControls().SetShiftDown(true);
    EXPECT_EQ(Key(wnd, 0, KilnerMsgKeyUp, 9), 1);
    EXPECT_EQ(model.Focus(), ControlOf(wnd, 2));
    // The characters of Tab and Enter never reach a text field.
    EXPECT_EQ(Key(wnd, 0, KilnerMsgChar, 9), 1);
    EXPECT_EQ(Key(wnd, 0, KilnerMsgChar, 13), 1);
}

// Enter released in field 0 and a click on field 1 must give one notice each. The empty form in
// front makes the submitting form number 1, counted from 0, so a callback that sent 0 for any form
// would fail.
TEST_F(TeskEditorCallback_, EnterInATextFieldAndASubmitButtonSubmitTheirForm)
{
    const KilnerWnd wnd = HostedWindow("<form></form><form><input name=a><input type=submit></form>");
    Key(wnd, 0, KilnerMsgKeyUp, 13);
    EXPECT_EQ(Click(wnd, 1), 1);
    const auto submitted = NoticesOf(TeskEditorCallback::SubmitFormMessage);
    ASSERT_EQ(submitted.size(), 2u);
    for (const HostNotice& n : submitted) {
        EXPECT_EQ(n.wparam, std::uintptr_t(wnd));
        EXPECT_EQ(n.lparam, 1);
    }
}

// Fields 0 and 1 go back to the text and check read from the page. Field 3 belongs to the second
// form and keeps what was typed, which shows that the reset stops at its own form.
TEST_F(TeskEditorCallback_, AResetButtonRestoresTheFormsFirstValues)
{
    const KilnerWnd wnd = HostedWindow("<form><input name=a value=first><input type=checkbox checked>"
                                       "<input type=reset></form><form><input name=b value=other></form>");
    const char* typed = "typed";
    model.SendMessage(ControlOf(wnd, 0), KilnerMsgSetText, 0, reinterpret_cast<std::intptr_t>(typed));
    model.SendMessage(ControlOf(wnd, 1), KilnerMsgButtonSetCheck, 0, 0);
    model.SendMessage(ControlOf(wnd, 3), KilnerMsgSetText, 0, reinterpret_cast<std::intptr_t>(typed));
    Click(wnd, 2);
    EXPECT_EQ(ControlText(wnd, 0), QByteArray("first"));
    EXPECT_EQ(Checked(wnd, 1), 1);
    EXPECT_EQ(ControlText(wnd, 3), QByteArray("typed"));
}

// Builds the click by hand: a picture character is appended, its font gets a rectangle, the caret
// is put on it and the mouse position is set, and then the link record is sent.
TEST_F(TeskEditorCallback_, AClickOnAnImageFieldStoresThePointAndSubmits)
{
    const KilnerWnd wnd = HostedWindow("<form></form><form><input type=image name=go src=go.gif></form>");
    ASSERT_EQ(FieldOf(wnd, 0)->type, Field::Image);
    constexpr int PictureFont = 77;
    ASSERT_EQ(model.KilnerAppendText(wnd, "\x18", PictureFont, -1, 0, 0, 0, 0, 0), 1);
    const int line = model.LineCount(wnd) - 1;
    model.FormControls().SetPictureFont(wnd, PictureFont, QRect(10, 20, 40, 30), 2 + 0);
    KilnerEditState state;
    // Filled first and written back whole, so that the values not set below stay as they are.
    model.KilnerGetEditState(wnd, state.Data());
    state.SetInt(KilnerEditState::CaretLine, line);
    // Columns count from 0, so size() - 1 is the last character of the line, the picture just
    // appended.
    state.SetInt(KilnerEditState::CaretColumn, model.LineTextOf(wnd, line).size() - 1);
    state.SetInt(KilnerEditState::MouseX, 100);
    state.SetInt(KilnerEditState::MouseY, 80);
    model.KilnerSetEditState(wnd, state.Data());
    EXPECT_EQ(ClickLink(wnd, "HREF=\"submit.cgi\""), 1);
    const auto submitted = NoticesOf(TeskEditorCallback::SubmitFormMessage);
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0].lparam, 1);
    // The text area starts at (2, 3).
    EXPECT_EQ(FieldOf(wnd, 0)->clickX, 100 - 10 - 2);
    EXPECT_EQ(FieldOf(wnd, 0)->clickY, 80 - 20 - 3);
    char value[32] = {};
    EXPECT_EQ(TeskGetFieldData(wnd, -1, 0, nullptr, nullptr, value, int(sizeof value)), Field::Image);
    // The stored point is also the value of the field, as x,y: 100 - 10 - 2 is 88 and 80 - 20 - 3
    // is 57.
    EXPECT_STREQ(value, "88,57");
}

// A link within the page gives 3283 in a read-only window and 3281 in an editable one; a link to
// another file gives 3275 or 3281. The text is the URL alone, without the target, and %20 arrives
// as a space.
TEST_F(TeskEditorCallback_, ALinkJumpsInsideTheDocumentOrAsksTheHost)
{
    struct Case
    {
        bool viewer;
        const char* fieldData;
        unsigned message;
        const char* url;
    };
    const Case cases[] = {
        {true, "HREF=\"#top\"", 3283, "#top"},
        {false, "HREF=\"#top\"", 3281, "#top"},
        {false, "HREF=\"other.html\" target=\"main\"", 3281, "other.html"},
        {true, "HREF=\"other.html\"", 3275, "other.html"},
        {false, "HREF=\"a%20b.html\"", 3281, "a b.html"},
    };
    for (const Case& c : cases) {
        const KilnerWnd wnd = HostedWindow("<p>text</p>", c.viewer);
        ClickLink(wnd, c.fieldData);
        const auto notices = NoticesOf(c.message);
        ASSERT_EQ(notices.size(), 1u) << c.fieldData;
        EXPECT_EQ(notices[0].text, QByteArray(c.url)) << c.fieldData;
    }
    const KilnerWnd keep = HostedWindow("<p>text</p>");
    // With this flag the link that gave "a b.html" above reaches the host with its %20 in place.
    TeskSetFlags(keep, 1, TeskEditorCallback::KeepPercentEscapes);
    ClickLink(keep, "HREF=\"a%20b.html\"");
    ASSERT_EQ(NoticesOf(3281).size(), 1u);
    EXPECT_EQ(NoticesOf(3281)[0].text, QByteArray("a%20b.html"));
    // Field data without an HREF does nothing.
    g_notices.clear();
    EXPECT_EQ(ClickLink(keep, "name=\"x\""), 0);
    EXPECT_TRUE(g_notices.empty());
}

// Both jumps are queued before either is delivered, so their texts must be held apart; one shared
// buffer would show two.html twice.
TEST_F(TeskEditorCallback_, PostedJumpsEachKeepTheirOwnUrl)
{
    const KilnerWnd wnd = FormWindow();
    TeskContext* context = Context(wnd);
    ASSERT_EQ(TeskEditorCallback::JumpToLink(context, "one.html", ""), 1);
    ASSERT_EQ(TeskEditorCallback::JumpToLink(context, "two.html", ""), 1);
    const auto& posted = model.FormControls().Posted();
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted[0].text, QByteArray("one.html"));
    EXPECT_EQ(posted[1].text, QByteArray("two.html"));
    EXPECT_EQ(posted[0].wnd, notify);
    EXPECT_EQ(model.FormControls().DispatchPosted(), 2);
}

// Ignored ends in the callback with 0, FrameFocus is acted on and also passed to the host, Resized
// and the colour request get an answer other than the host's 7, and the unknown 4000 goes on to
// the host with its lparam.
TEST_F(TeskEditorCallback_, FrameAndWindowNotificationsReachTheirHandlers)
{
    const KilnerWnd wnd = HostedWindow("<p>x</p>");
    TeskContext* context = Context(wnd);
    EXPECT_EQ(KilnerCallback(wnd, TeskEditorCallback::Ignored, 1, 2), 0);
    EXPECT_TRUE(g_notices.empty());
    EXPECT_EQ(KilnerCallback(wnd, TeskEditorCallback::FrameFocus, 12, 0), 7);
    EXPECT_EQ(context->activeWnd, wnd);
    ASSERT_EQ(NoticesOf(TeskEditorCallback::FrameFocus).size(), 1u);
    // The frameset takes the text area of the window again.
    const TeskFrameNode laidOut = context->frameSet;
    context->frameSet.left = context->frameSet.top = context->frameSet.width = context->frameSet.height = 0;
    EXPECT_EQ(KilnerCallback(wnd, TeskEditorCallback::Resized, 0, 0), 0);
    EXPECT_EQ(context->frameSet.left, laidOut.left);
    EXPECT_EQ(context->frameSet.top, laidOut.top);
    EXPECT_EQ(context->frameSet.width, laidOut.width);
    EXPECT_EQ(context->frameSet.height, laidOut.height);
    // Rules out that the comparisons above passed with zeros on both sides.
    EXPECT_GT(laidOut.width, 0);
    EXPECT_EQ(KilnerCallback(wnd, KilnerMsgCtlColorButton, 0, 0), TeskEditorCallback::LightGreyBrush);
    EXPECT_EQ(KilnerCallback(wnd, 4000, 5, 6), 7);
    ASSERT_EQ(NoticesOf(4000).size(), 1u);
    EXPECT_EQ(NoticesOf(4000)[0].lparam, 6);
}

TEST_F(TeskEditorCallback_, ClosingTheWindowReleasesItsContextAndScriptEngine)
{
    const KilnerWnd wnd = FormWindow(true);
    ASSERT_EQ(ReadHtml(wnd, "<form name=f><input name=a value=x><select><option>o</select></form>"), 1);
    ASSERT_EQ(model.Scripts().ControlCount(), 1);
    // Drops the calls made while the page was read, so that a closing message found below comes
    // from DestroyWindow.
    model.ClearCalls();
    model.DestroyWindow(wnd);
    windows.removeAll(wnd);
    EXPECT_EQ(model.Scripts().ControlCount(), 0);
    bool told = false;
    for (const auto& call : CallsOf("SendMessage"))
        told = told || (call.wnd == notify && call.args.value(0) == TeskEditorCallback::WindowClosing);
    EXPECT_TRUE(told);
    const auto& registry = TeskLibrary::Instance().Registry();
    EXPECT_EQ(std::count(registry.begin(), registry.end(), wnd), 0);
}

// TeskInitialize has not been called for this window, so the callback finds no context, answers 0
// and shows a message box.
TEST_F(TeskEditorCallback_, AWindowWithoutContextIsReported)
{
    const KilnerWnd bare = NewWindow();
    EXPECT_EQ(KilnerCallback(bare, 4000, 0, 0), 0);
    ASSERT_FALSE(prompt.Boxes().isEmpty());
    EXPECT_TRUE(prompt.Boxes().last().text.contains("Html Not initialized!"));
}

TEST_F(TeskEditorCallback_, FormAndFieldQueriesReadTheLiveControls)
{
    const KilnerWnd wnd = HostedWindow(
        "<form method=post action=/go><input name=t value=v><input type=checkbox name=c checked>"
        "<select name=s size=4 multiple><option value=1>One<option>Two<option value=3>Three</select>"
        "<input type=hidden name=h value=secret></form>");
    char action[TeskLegacyBufferSize] = {};
    char method[8] = {};
    // The result is the number of fields with the hidden one counted: t, c, s and h make 4. A form
    // number past the last gives -1.
    EXPECT_EQ(TeskGetFormInfo(wnd, 0, action, method), 4);
    EXPECT_STREQ(action, "/go");
    EXPECT_STREQ(method, "POST");
    EXPECT_EQ(TeskGetFormInfo(wnd, 1, action, method), -1);

    const KilnerWnd list = ControlOf(wnd, 2);
    // Row -1 with 0 clears the whole selection; rows 1 and 2 are then selected in the control, not
    // in the page's text.
    model.SendMessage(list, KilnerMsgListSetSel, 0, -1);
    model.SendMessage(list, KilnerMsgListSetSel, 1, 1);
    model.SendMessage(list, KilnerMsgListSetSel, 1, 2);
    struct Case
    {
        int number;
        int type;
        const char* name;
        int checked;
        const char* value;
    };
    // Selected options are joined with a bar, and one without a value attribute gives its text, so
    // rows 1 and 2 make "Two|3". Number 4 is past the last field.
    const Case cases[] = {
        {0, Field::Text, "t", 0, "v"},
        {1, Field::CheckBox, "c", 1, ""},
        {2, Field::Select, "s", 0, "Two|3"},
        {3, Field::Hidden, "h", 0, "secret"},
        {4, -1, "", 0, ""},
    };
    for (const Case& c : cases) {
        char name[TeskLegacyBufferSize] = {};
        // Both variables start with values that no case expects, so a call that leaves them alone
        // is noticed, as for the checkbox, whose value must become empty.
        char value[64] = "unchanged";
        int checked = -5;
        EXPECT_EQ(TeskGetFieldData(wnd, 0, c.number, name, &checked, value, int(sizeof value)), c.type)
            << c.number;
        if (c.type < 0)
            continue;
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(checked, c.checked) << c.number;
        EXPECT_STREQ(value, c.value) << c.number;
    }
    int forms = -1;
    KilnerEditState state;
    model.KilnerGetEditState(wnd, state.Data());
    model.SetCaret(wnd, 0, 0);
    EXPECT_EQ(TeskGetCurForm(wnd, &forms), 0);
    EXPECT_EQ(forms, 1);
}

} // namespace
