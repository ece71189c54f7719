#pragma once

#include <QByteArray>

struct TeskContext;

// The scripts of HTML forms, run by the editor's script control: the object
// model in script text (window, document, navigator, location, one class
// per form with its elements, list options), the handlers of the fields
// with the controls' values copied in before and out after, and the
// engine's errors shown in a "Script Error" box.
//
// Nothing the document supplies is pasted into script code as code: names
// become properties only when they are identifiers, and every quoted value
// goes through EscapeScriptText.
class TeskFormScripts
{
public:
    static constexpr int ErrorCode = 15;
    // Results of the script control's calls.
    static constexpr int IntegerResult = 2;
    static constexpr int TextResult = 3;
    static constexpr int ObjectResult = 9;
    static constexpr int BooleanResult = 11;
    // No text the engine answers is taken longer than this.
    static constexpr int MaxEvalLength = 16 * 1024 * 1024;

    static int SetupScriptEngine(TeskContext* context);
    static int GetScriptErrorObject(TeskContext* context);
    static int SetupWindowScript(TeskContext* context);
    static int GenerateFormClass(TeskContext* context, int form);

    static int AddScriptLine(TeskContext* context, const QByteArray& text, bool run);
    static int AddScriptText(TeskContext* context, const QByteArray& text, bool run, bool newline);
    static int SubmitScript(TeskContext* context);
    // A handler (onclick, onchange): the controls copied in, the text run,
    // the controls copied out, a changed location followed. 0 on failure.
    static int EvalScript(TeskContext* context, const char* text);
    static int CheckScriptError(TeskContext* context);

    static int SetScriptFormElements(TeskContext* context, int field);
    static int SetScreenFormElements(TeskContext* context, int field);
    static int CopyWindowState(TeskContext* context, int toRoot);

    // The reads give pending lines to the engine first.
    static int EvalInt(TeskContext* context, const QByteArray& expression);
    // The text of an expression, LF as CR LF (a number or a Boolean as
    // written); empty on any failure. A long text is read at the length the
    // engine gives for it, at most MaxEvalLength.
    static QByteArray EvalString(TeskContext* context, const QByteArray& expression);
    static int SetScriptString(TeskContext* context, const QByteArray& name, const char* text);
    // The text as the inside of a quoted script literal.
    static QByteArray EscapeScriptText(const char* text);
    // [A-Za-z_$][A-Za-z0-9_$]* and not a reserved word of the language.
    static bool IsScriptIdentifier(const char* text);
};
