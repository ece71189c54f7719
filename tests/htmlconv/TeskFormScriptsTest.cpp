/*
 * Runs handlers and expressions in a window's script engine and checks what comes back to the
 * fields, the controls and the host. A typical test reads a form, sends a control's click to the
 * editor's callback, and then looks at the texts on screen, at the error boxes or at the posted
 * messages. Since the handlers see the form through script objects, the tests cover both
 * directions: values from the controls into the script, and changes by the script back to the
 * controls. The last two tests need no window and check how text is made fit for script source.
 */
#include "TeskFormScripts.h"
#include "TeskFormFixture.h"

namespace {

using Field = TeskFieldRecord;

// Adds to the form fixture a window with an engine and short ways to ask that engine and the
// message queue for results.
class TeskFormScripts_ : public TeskFormTest
{
protected:
    // The engine is checked before the read: without one the handlers would do nothing, and the
    // tests would fail later for a less obvious reason.
    KilnerWnd ScriptWindow(const QByteArray& html, bool readOnly = false)
    {
        const KilnerWnd wnd = FormWindow(true, readOnly);
        EXPECT_NE(Context(wnd)->scriptObject, nullptr);
        EXPECT_EQ(ReadHtml(wnd, html), 1);
        return wnd;
    }
    QByteArray Eval(KilnerWnd wnd, const char* expression)
    {
        return TeskFormScripts::EvalString(Context(wnd), expression);
    }
    // Picks the posted messages with one number and keeps their order, so a test can count them
    // without minding what else was posted.
    QList<ZKilnerFormControls::PostedMessage> PostedOf(unsigned message)
    {
        QList<ZKilnerFormControls::PostedMessage> found;
        for (const auto& posted : model.FormControls().Posted()) {
            if (posted.message == message)
                found.append(posted);
        }
        return found;
    }
};

// The option counts at the moment a window is initialised: the fixture clears the no-scripts flag
// before that and sets it again afterwards, yet the second window keeps its engine. The count of 1
// shows that the plain window made none.
TEST_F(TeskFormScripts_, TheEngineIsMadeOnlyWhenTheOptionsAllowIt)
{
    const KilnerWnd plain = FormWindow();
    EXPECT_EQ(Context(plain)->scriptObject, nullptr);
    const KilnerWnd scripted = FormWindow(true);
    EXPECT_NE(Context(scripted)->scriptObject, nullptr);
    EXPECT_NE(Context(scripted)->scriptError, nullptr);
    EXPECT_EQ(model.Scripts().ControlCount(), 1);
}

// Field 1 is the checkbox. Its click runs the handler, which reads "old" from the script's copy of
// field 0 and writes "old-new"; the changed value must then be shown in the control.
TEST_F(TeskFormScripts_, AnOnClickThatSetsAnotherFieldChangesItsControl)
{
    const KilnerWnd wnd =
        ScriptWindow("<form name=f><input name=t value=old>"
                     "<input type=checkbox name=c onclick=\"f.t.value=f.t.value+'-new'\"></form>");
    EXPECT_EQ(Click(wnd, 1), 0);
    EXPECT_EQ(ControlText(wnd, 0), QByteArray("old-new"));
    EXPECT_TRUE(ScriptErrorBoxes().isEmpty()) << ScriptErrorBoxes().value(0).constData();
}

TEST_F(TeskFormScripts_, ValuesTypedIntoControlsReachTheScript)
{
    const KilnerWnd wnd = ScriptWindow("<form name=f><textarea name=t></textarea><input type=checkbox name=c "
                                       "onclick=\"f.t.value=f.t.value.length\"></form>");
    // Holds the characters that would break a script literal if copied in as they are: both
    // quotes, a backslash and a line end. It has 3026 characters, of which the script counts 3025.
    const QByteArray typed = "it's \"quoted\"\r\nand \\ long " + QByteArray(3000, 'y');
    model.SendMessage(ControlOf(wnd, 0), KilnerMsgSetText, 0,
                      reinterpret_cast<std::intptr_t>(typed.constData()));
    Click(wnd, 1);
    // CR LF travels as one line end.
    EXPECT_EQ(ControlText(wnd, 0), QByteArray::number(typed.size() - 1));
    EXPECT_TRUE(ScriptErrorBoxes().isEmpty()) << ScriptErrorBoxes().value(0).constData();
}

// The names and values are written so that, pasted unescaped into script source, they would close
// their literal and run an assignment. The last check looks for that effect: had b=1 or y=1 run,
// typeof would say "number".
TEST_F(TeskFormScripts_, NamesAndValuesWithQuotesAreNeverCode)
{
    const KilnerWnd wnd = ScriptWindow("<form name=\"a';b=1;'\"><input name=\"x';y=1;'\" value=\"it's\">"
                                       "<input type=radio name=\"r;\" value=\"o'clock\"></form>");
    EXPECT_TRUE(ScriptErrorBoxes().isEmpty()) << ScriptErrorBoxes().value(0).constData();
    // These names are no identifiers, so the fields are reached by index and not as variables.
    EXPECT_EQ(Eval(wnd, "forms[0].elements[0].name"), QByteArray("x';y=1;'"));
    EXPECT_EQ(Eval(wnd, "forms[0].elements[0].value"), QByteArray("it's"));
    EXPECT_EQ(Eval(wnd, "forms[0].elements[1].value"), QByteArray("o'clock"));
    EXPECT_EQ(Eval(wnd, "window.document.ssFormNames[0]"), QByteArray("a';b=1;'"));
    EXPECT_EQ(Eval(wnd, "(typeof b + typeof y)"), QByteArray("undefinedundefined"));
}

// A variable called if or var would be a syntax error in the script that sets up the objects. Such
// names get no variable, but the objects are there by index, and the ordinary name ok still works
// beside them.
TEST_F(TeskFormScripts_, ReservedWordsNameNoVariables)
{
    const KilnerWnd wnd =
        ScriptWindow("<form name=if><input name=var value=v><input name=ok value=k></form>");
    EXPECT_TRUE(ScriptErrorBoxes().isEmpty()) << ScriptErrorBoxes().value(0).constData();
    EXPECT_EQ(Eval(wnd, "forms[0].ok.value"), QByteArray("k"));
    EXPECT_EQ(Eval(wnd, "forms[0].elements[0].name"), QByteArray("var"));
}

// Having no engine is an answer of 0 and not an error, both for a window initialised without
// scripts and for one that was never initialised. A null buffer for the last message gives 0 too.
TEST_F(TeskFormScripts_, CheckingTheResultNeedsAnEngine)
{
    const KilnerWnd plain = FormWindow();
    EXPECT_EQ(TeskCheckScriptResult(plain), 0);
    const KilnerWnd bare = NewWindow();
    EXPECT_EQ(TeskCheckScriptResult(bare), 0);
    EXPECT_EQ(TeskGetLastMessage(plain, nullptr), 0);
    const KilnerWnd scripted = ScriptWindow("<p>x</p>");
    EXPECT_EQ(TeskCheckScriptResult(scripted), 1);
}

TEST_F(TeskFormScripts_, AScriptErrorShowsItsLineAndDescription)
{
    const KilnerWnd wnd = ScriptWindow("<form><input type=checkbox onclick=\"noSuchFunction()\"></form>");
    Click(wnd, 0);
    const QList<QByteArray> boxes = ScriptErrorBoxes();
    ASSERT_EQ(boxes.size(), 1);
    // The box begins with the place, goes on with the engine's description and ends with the
    // source that failed. The description is checked just for the unknown name, as its wording
    // belongs to the engine.
    EXPECT_TRUE(boxes[0].startsWith("line: 1, col: 0\nError: ")) << boxes[0].constData();
    EXPECT_TRUE(boxes[0].contains("noSuchFunction")) << boxes[0].constData();
    EXPECT_TRUE(boxes[0].contains("\n Code: noSuchFunction()")) << boxes[0].constData();
}

// The loop ends because the fixture gave the engine a timeout before the window was made. The
// interruption is reported like any other script error, in one box.
TEST_F(TeskFormScripts_, AnEndlessHandlerIsInterrupted)
{
    const KilnerWnd wnd = ScriptWindow("<form name=f><input name=t value=kept>"
                                       "<input type=checkbox onclick=\"while(1){}\"></form>");
    Click(wnd, 1);
    const QList<QByteArray> boxes = ScriptErrorBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("interrupted")) << boxes[0].constData();
    // The engine runs on after the interruption.
    EXPECT_EQ(Eval(wnd, "f.t.value"), QByteArray("kept"));
}

// The same handler leads to a different message depending on the window: 3275 if it is read-only,
// 3281 if it can be edited. Both carry the new address as text and the window as the first
// parameter.
TEST_F(TeskFormScripts_, AChangedLocationIsAJumpRequestOrALoad)
{
    for (bool viewer : {false, true}) {
        // Deals with messages that are still queued, so that the counts below belong to this
        // round's window.
        model.FormControls().DispatchPosted();
        const KilnerWnd wnd =
            ScriptWindow("<form><input type=checkbox onclick=\"location.href='next.html'\"></form>", viewer);
        Click(wnd, 0);
        const unsigned expected = viewer ? 3275 : 3281;
        const auto posted = PostedOf(expected);
        ASSERT_EQ(posted.size(), 1) << viewer;
        EXPECT_EQ(posted[0].text, QByteArray("next.html"));
        EXPECT_EQ(posted[0].wparam, std::uintptr_t(wnd));
        // Followed once: a second click changes nothing more.
        Click(wnd, 0);
        EXPECT_EQ(PostedOf(expected).size(), 1);
    }
}

// The second read adds to the tables, so t keeps index 0 while u and the checkbox become 1 and 2.
// Only the forms of the latest read are put before the scripts, and the older control must keep
// its text.
TEST_F(TeskFormScripts_, ASecondReadLeavesTheFirstFormsOutOfTheScripts)
{
    const KilnerWnd wnd = ScriptWindow("<form name=f><input name=t value=one></form>");
    ASSERT_EQ(ReadHtml(wnd, "<form name=g><input name=u value=two>"
                            "<input type=checkbox onclick=\"g.u.value='three'\"></form>"),
              1);
    Click(wnd, 2);
    EXPECT_TRUE(ScriptErrorBoxes().isEmpty()) << ScriptErrorBoxes().value(0).constData();
    EXPECT_EQ(ControlText(wnd, 1), QByteArray("three"));
    EXPECT_EQ(ControlText(wnd, 0), QByteArray("one"));
}

// The handler replaces the first option, cuts the list to one and selects what is left. The record
// has to follow first, with one option "Zed" of value "z", and the list on screen must then match
// it in count and selection.
TEST_F(TeskFormScripts_, AListTheScriptReplacedIsRebuiltOnScreen)
{
    const KilnerWnd wnd = ScriptWindow(
        "<form name=f><select name=s size=3><option value=1>One<option value=2>Two</select>"
        "<input type=checkbox onclick=\"f.s.options[0]=new ClassListOption('Zed','z');f.s.length=1;"
        "f.s.options[0].selected=true\"></form>");
    Click(wnd, 1);
    const Field* field = FieldOf(wnd, 0);
    ASSERT_EQ(field->OptionCount(), 1);
    EXPECT_STREQ(field->Options()[0].text, "Zed");
    EXPECT_STREQ(field->Options()[0].value, "z");
    EXPECT_EQ(model.SendMessage(ControlOf(wnd, 0), KilnerMsgListGetCount, 0, 0), 1);
    EXPECT_EQ(model.SendMessage(ControlOf(wnd, 0), KilnerMsgListGetCurSel, 0, 0), 0);
}

TEST_F(TeskFormScripts_, EvalStringRefusesLengthsItCannotHold)
{
    const KilnerWnd wnd = ScriptWindow("<p>x</p>");
    // The length is asked of the script and cannot be relied on: it may be negative, huge,
    // missing, or claimed by an object that has no text. Each of these, like an expression that
    // fails, gives an empty string.
    for (const char* expression :
         {"({length:-5})", "({length:1e12})", "({length:3})", "undefinedName", "({})"})
        EXPECT_EQ(Eval(wnd, expression), QByteArray()) << expression;
    EXPECT_EQ(Eval(wnd, "42"), QByteArray("42"));
    // A text longer than a first short read comes whole.
    EXPECT_EQ(Eval(wnd, "new Array(5001).join('x') + 'y'"), QByteArray(5000, 'x') + "y");
    EXPECT_EQ(Eval(wnd, "new Array(1024).join('z')"), QByteArray(1023, 'z'));
    EXPECT_EQ(Eval(wnd, "1 < 2"), QByteArray("true"));
    // Line ends come back as CR LF, the form the controls use. A pair that is already complete
    // must not become CR CR LF.
    EXPECT_EQ(Eval(wnd, "'a\\nb'"), QByteArray("a\r\nb"));
    EXPECT_EQ(Eval(wnd, "'a\\r\\nb'"), QByteArray("a\r\nb"));
}

// A function from a script element must still be known when a handler runs later. The value "4" is
// a string, which the multiplication turns into a number, and the result 8 goes back into the
// field as text.
TEST_F(TeskFormScripts_, ScriptElementsAddTheirCode)
{
    const KilnerWnd wnd =
        ScriptWindow("<script language=JavaScript>function twice(n) { return 2 * n; }</script>"
                     "<form name=f><input name=t value=4><input type=checkbox "
                     "onclick=\"f.t.value=twice(f.t.value)\"></form>");
    Click(wnd, 1);
    EXPECT_EQ(ControlText(wnd, 0), QByteArray("8"));
}

// The window does have an engine, as ScriptWindow checks. It is the language named in the script
// element that keeps the handler from running, so the field stays as it was.
TEST_F(TeskFormScripts_, AWindowWithoutJavaScriptRunsNoHandlers)
{
    const KilnerWnd wnd =
        ScriptWindow("<script language=VBScript>x</script><form name=f><input name=t value=a>"
                     "<input type=checkbox onclick=\"f.t.value='b'\"></form>");
    Click(wnd, 1);
    EXPECT_EQ(ControlText(wnd, 0), QByteArray("a"));
}

struct EscapeCase
{
    const char* text;
    const char* escaped;
};

// A raw line end is not allowed inside a quoted script literal, so it has to become an escape. CR
// LF turns into a single \n, which is why a script counts it as one character; a lone CR keeps its
// own escape. Null is treated like an empty text.
TEST(TeskFormScriptText, EscapesEverythingThatWouldEndALiteral)
{
    const EscapeCase cases[] = {
        {"plain", "plain"},  {"it's", "it\\'s"}, {"\"q\"", "\\\"q\\\""}, {"a\\b", "a\\\\b"},
        {"a\r\nb", "a\\nb"}, {"a\nb", "a\\nb"},  {"a\rb", "a\\rb"},      {"", ""},
    };
    for (const EscapeCase& c : cases)
        EXPECT_EQ(TeskFormScripts::EscapeScriptText(c.text), QByteArray(c.escaped)) << c.text;
    EXPECT_EQ(TeskFormScripts::EscapeScriptText(nullptr), QByteArray());
}

TEST(TeskFormScriptText, IdentifiersAreLettersDigitsUnderscoreAndDollar)
{
    for (const char* name : {"a", "_x1", "$", "Name_2"})
        EXPECT_TRUE(TeskFormScripts::IsScriptIdentifier(name)) << name;
    // Besides wrong characters and a leading digit, the list has reserved words: they are spelled
    // like identifiers but cannot name a variable.
    for (const char* name : {"", "1a", "a b", "a;b", "a'b", "a.b", "a-b", "var", "if", "function"})
        EXPECT_FALSE(TeskFormScripts::IsScriptIdentifier(name)) << name;
    EXPECT_FALSE(TeskFormScripts::IsScriptIdentifier(nullptr));
}

} // namespace
