/*
 * Drives the script control as a host would: create a control for a window, turn its id into an
 * object, then call that object by name. Results come back as a success flag, a type number, an
 * integer and a text, which Call gathers into an Answer. Code added to an engine stays for later
 * evaluations, and the engine's error record follows its latest call. Releasing a control or its
 * window ends its objects.
 */
#include "ZKilnerScriptControl.h"

#include "support/TestTimeScale.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

// The defaults stand for a call that wrote nothing; type starts at -1 because 0 is a real answer,
// the one for undefined.
struct Answer
{
    int ok = 0;
    int type = -1;
    std::intptr_t integer = 0;
    QByteArray text;
};

// In these tests kind 0 runs a method and kind 2 reads a property. The buffer starts zeroed, so
// the text is empty when the call writes none.
Answer Call(ZKilnerScriptControl& scripts, void* object, const char* name, int kind,
            const char* argument = nullptr)
{
    Answer a;
    char text[256] = {};
    a.ok = scripts.Call(object, name, kind, argument, &a.type, &a.integer, text, int(sizeof text));
    a.text = text;
    return a;
}

TEST(ZKilnerScriptControl, SpeaksJavaScriptOnly)
{
    ZKilnerScriptControl scripts;
    EXPECT_EQ(scripts.Create(1, "other.ocx"), 0);
    // The control name is matched without regard to case; other tests pass it in lower case.
    const int control = scripts.Create(1, "MSScript.ocx");
    ASSERT_GT(control, 0);
    char language[16] = "VBScript";
    // The third argument is 1 to write a property and 0 to read it into the same kind of buffer.
    EXPECT_EQ(scripts.Property(control, "language", 1, language, int(sizeof language)), 0);
    char jscript[16] = "jscript";
    EXPECT_EQ(scripts.Property(control, "language", 1, jscript, int(sizeof jscript)), 1);
    char read[16] = {};
    EXPECT_EQ(scripts.Property(control, "language", 0, read, int(sizeof read)), 1);
    EXPECT_STREQ(read, "jscript");
    EXPECT_EQ(scripts.Property(control + 1, "language", 0, read, int(sizeof read)), 0);
}

TEST(ZKilnerScriptControl, EvaluatesAndAnswersByType)
{
    ZKilnerScriptControl scripts;
    void* engine = scripts.Object(scripts.Create(1, "msscript.ocx"));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(Call(scripts, engine, "addcode", 0, "var n = 41; function f() { return 'x' + n; }").ok, 1);
    struct Case
    {
        const char* expression;
        int type;
        std::intptr_t integer;
        const char* text;
    };
    // Numbers answer type 2, strings 3, booleans 11, objects 9 and undefined 0. The integer drops
    // the fraction toward zero, so -7.9 gives -7, while 1e12 stays a number but gives integer 0.
    const Case cases[] = {
        {"n + 1", 2, 42, ""}, {"f()", 3, 0, "x41"}, {"n > 1", 11, 1, ""}, {"undefined", 0, 0, ""},
        {"({})", 9, 0, ""},   {"1e12", 2, 0, ""},   {"-7.9", 2, -7, ""},
    };
    for (const Case& c : cases) {
        const Answer a = Call(scripts, engine, "eval", 0, c.expression);
        EXPECT_EQ(a.ok, 1) << c.expression;
        EXPECT_EQ(a.type, c.type) << c.expression;
        EXPECT_EQ(a.integer, c.integer) << c.expression;
        EXPECT_EQ(a.text, QByteArray(c.text)) << c.expression;
    }
    // No file, network or host object is there to reach.
    EXPECT_EQ(Call(scripts, engine, "eval", 0, "typeof XMLHttpRequest + typeof require + typeof Qt").text,
              QByteArray("undefinedundefinedundefined"));
}

TEST(ZKilnerScriptControl, TheErrorObjectDescribesTheLastCall)
{
    ZKilnerScriptControl scripts;
    void* engine = scripts.Object(scripts.Create(1, "msscript.ocx"));
    const Answer error = Call(scripts, engine, "Error", 2);
    ASSERT_EQ(error.type, 9);
    // The record's address travels in the integer field. It is fetched once and reused, since its
    // contents change with later engine calls.
    void* record = reinterpret_cast<void*>(error.integer);
    EXPECT_EQ(Call(scripts, engine, "addcode", 0, "var a = 1;\r\nb(;\r\n").ok, 1);
    EXPECT_FALSE(Call(scripts, record, "description", 2).text.isEmpty());
    EXPECT_EQ(Call(scripts, record, "line", 2).integer, 2);
    EXPECT_EQ(Call(scripts, record, "column", 2).integer, 0);
    EXPECT_EQ(Call(scripts, record, "text", 2).text, QByteArray("b(;"));
    EXPECT_EQ(Call(scripts, engine, "eval", 0, "missing()").ok, 0);
    EXPECT_TRUE(Call(scripts, record, "description", 2).text.contains("missing"));
    EXPECT_EQ(Call(scripts, engine, "eval", 0, "1").ok, 1);
    // A successful evaluation empties the description; the reads of the record itself, as above,
    // do not.
    EXPECT_EQ(Call(scripts, record, "description", 2).text, QByteArray());
    EXPECT_EQ(Call(scripts, record, "nothing", 2).ok, 0);
}

TEST(ZKilnerScriptControl, TheWatchdogStopsALongCallAndTheEngineGoesOn)
{
    ZKilnerScriptControl scripts;
    // The limit is scaled by the test support so that the endless loop ends soon without failing
    // slower runs.
    scripts.SetTimeout(ScaledMs(50));
    void* engine = scripts.Object(scripts.Create(1, "msscript.ocx"));
    EXPECT_EQ(Call(scripts, engine, "eval", 0, "for (;;) {}").ok, 0);
    void* record = reinterpret_cast<void*>(Call(scripts, engine, "Error", 2).integer);
    EXPECT_TRUE(Call(scripts, record, "description", 2).text.startsWith("Script interrupted"));
    EXPECT_EQ(Call(scripts, engine, "eval", 0, "2 * 3").integer, 6);
}

TEST(ZKilnerScriptControl, AReleasedOrClosedControlAnswersNothing)
{
    ZKilnerScriptControl scripts;
    void* first = scripts.Object(scripts.Create(1, "msscript.ocx"));
    void* second = scripts.Object(scripts.Create(2, "msscript.ocx"));
    EXPECT_EQ(scripts.ControlCount(), 2);
    EXPECT_EQ(scripts.Release(first), 1);
    EXPECT_EQ(scripts.Release(first), 0);
    EXPECT_EQ(Call(scripts, first, "eval", 0, "1").ok, 0);
    // The second control was created for window 2, so closing that window releases it and brings
    // the count from 1 to 0.
    scripts.ReleaseWindow(2);
    EXPECT_EQ(scripts.ControlCount(), 0);
    EXPECT_EQ(Call(scripts, second, "eval", 0, "1").ok, 0);
}

} // namespace
