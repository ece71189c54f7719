/*
 * Mirrors the window, its forms and their fields as JScript objects in a script control, and moves
 * values between those objects, the field records and the controls on screen. Script text gathers
 * in the context's scriptText buffer until SubmitScript hands it to the engine and empties the
 * buffer. The engine is set up first, then the window's objects, then a class and an object for
 * each form. EvalScript makes the round trip: window and field state go in, the script runs, and
 * the results come back to the screen. Without a scriptObject there is no engine, and the
 * functions that need one return early.
 */
#include "TeskFormScripts.h"

#include "TeskEditorCallback.h"
#include "TeskFormTables.h"
#include "TeskLibrary.h"
#include "TeskMemory.h"

#include <QList>
#include <QtGlobal>

#include <cstring>
#include <vector>

namespace {

using Field = TeskFieldRecord;

// This list and DocumentNames serve twice: as the properties their script classes start with, and
// as the names CopyWindowState copies between the window's objects and the global variables. A
// name added here takes part in both.
const char* const WindowNames[] = {
    "closed", "defaultStatus",      "document", "frames", "history", "length", "location",
    "name",   "offscreenBuffering", "opener",   "parent", "self",    "status", "top",
    "window", "ssFrameNames",
};
const char* const DocumentNames[] = {
    "alinkColor", "anchor",       "anchors", "applet",     "applets",     "area",        "bgColor",
    "cookie",     "domain",       "embeds",  "fgColor",    "form",        "forms",       "image",
    "images",     "lastModified", "link",    "links",      "linkColor",   "plugin",      "plugins",
    "referrer",   "title",        "URL",     "vlinkColor", "ssFormNames", "ssFormCount",
};
// Used for the class alone. One navigator object is made during the engine setup, so these names
// are not copied for each window.
const char* const NavigatorNames[] = {
    "appCodeName",   "AppMinorVersion", "appName",   "appVersion",   "browserLanguage", "ConnectionSpeed",
    "cookieEnabled", "cpuClass",        "onLine",    "Language",     "mimeTypes",       "platform",
    "plugins",       "systemLanguage",  "userAgent", "userLanguage", "userProfile",
};

IKilnerEditor* ScriptEditor()
{
    return TeskLibrary::Instance().Editor();
}

QByteArray Num(long long n)
{
    return QByteArray::number(n);
}

// Makes a script string literal: it's becomes 'it\'s', and a null text becomes an empty literal.
QByteArray Quoted(const char* text)
{
    return "'" + TeskFormScripts::EscapeScriptText(text) + "'";
}

const char* TrueFalse(bool value)
{
    return value ? "true" : "false";
}

// The window id as it can stand in a class name.
QByteArray ClassPrefix(const TeskContext* context)
{
    // Other bytes than ASCII letters, digits, _ and $ turn into _, so "main-1" gives "main_1".
    // With an empty id the class of form 0 is named ClassFormTop0.
    QByteArray id(context->windowId);
    for (char& c : id) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '$'))
            c = '_';
    }
    return id.isEmpty() ? QByteArray("Top") : id;
}

// One constructor function to generate: its opening line, and the properties its body sets to an
// empty string.
struct ClassLines
{
    const char* header;
    const char* const* names;
    int count;
};

// Numbers the frames depth first, a parent before its children, with one counter shared by all
// levels. For a window A followed by a set B holding windows C and D the numbers are 0, 1, 2 and
// 3; B takes a number but gets no name line. The final count becomes window.length.
int WalkFrameNames(TeskContext* context, const TeskFrameNode& node, int& number)
{
    for (int i = 0; i < node.childCount; ++i) {
        const TeskFrameNode& child = node.children[i];
        if (child.kind == TeskFrameWindow) {
            const char* name = child.texts[0] ? child.texts[0] : "";
            TeskFormScripts::AddScriptLine(context,
                                           "window.ssFrameNames[" + Num(number) + "]=" + Quoted(name), true);
        }
        ++number;
        WalkFrameNames(context, child, number);
    }
    return number;
}

// Script text may refer to a field once GenerateFormClass has made its form object. Before that,
// and after SetupWindowScript has made the window anew, there is no elements entry to refer to.
bool FieldScripted(TeskContext* context, const Field* field)
{
    const TeskFormRecord* form = TeskFormTables::Form(context, field->form);
    return form && form->scripted;
}

// The expression goes through the script variable form, so a line that sets form to the field's
// own form has to run before it. The index is the position within that form, not in the field
// table.
QByteArray Element(const Field* field)
{
    return "form.elements[" + Num(field->indexInForm) + "]";
}

} // namespace

// Tells whether a name can stand unquoted in generated script; callers leave out the line or use
// another name when it cannot. "item2" passes, while "2item", "user-name", null and empty text
// fail. The word list is compared with regard to case, so "Class" passes and "class" does not.
bool TeskFormScripts::IsScriptIdentifier(const char* text)
{
    // Words the language keeps for itself cannot name a variable.
    static const char* const Reserved[] = {
        "break",      "case",      "catch",   "class",   "const",     "continue",   "debugger", "default",
        "delete",     "do",        "else",    "enum",    "export",    "extends",    "false",    "finally",
        "for",        "function",  "if",      "import",  "in",        "instanceof", "new",      "null",
        "return",     "super",     "switch",  "this",    "throw",     "true",       "try",      "typeof",
        "var",        "void",      "while",   "with",    "let",       "static",     "yield",    "await",
        "implements", "interface", "package", "private", "protected", "public",
    };
    if (!text || !text[0])
        return false;
    for (const char* word : Reserved) {
        if (std::strcmp(text, word) == 0)
            return false;
    }
    for (int i = 0; text[i]; ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

QByteArray TeskFormScripts::EscapeScriptText(const char* text)
{
    QByteArray out;
    if (!text)
        return out;
    // No character grows to more than two, so twice the length is enough for the whole result
    // without growing again.
    out.reserve(int(std::strlen(text)) * 2 + 1);
    for (const char* p = text; *p; ++p) {
        // CR LF becomes the single escape \n, the line end scripts expect. EvalString makes CR LF
        // of it again on the way back, so a text area's lines survive the round trip.
        if (p[0] == '\r' && p[1] == '\n') {
            out += "\\n";
            ++p;
        } else if (*p == '\n') {
            out += "\\n";
        } else if (*p == '\r') {
            out += "\\r";
        } else if (*p == '\'' || *p == '"' || *p == '\\') {
            out += '\\';
            out += *p;
        } else {
            out += *p;
        }
    }
    return out;
}

int TeskFormScripts::AddScriptText(TeskContext* context, const QByteArray& text, bool run, bool newline)
{
    // Text that starts with an HTML comment mark, or is empty, counts as done. This return comes
    // before the submit, so even with run set the lines already waiting stay in the buffer.
    if (!context || text.startsWith("<!-") || text.isEmpty())
        return 1;
    const bool addEnd = newline && !text.endsWith("\r\n");
    // With 10 characters waiting, "a=1" and a line end make 10 + 3 + 2 = 15. The sum is formed in
    // long long and refused above INT_MAX / 2, before the buffer is touched.
    const long long grown = (long long)context->scriptTextLength + text.size() + (addEnd ? 2 : 0);
    if (grown > INT_MAX / 2)
        return 0;
    auto* buffer = static_cast<char*>(TeskMemory::MeReAlloc(context->scriptText, std::size_t(grown)));
    if (!buffer)
        return 0;
    std::memcpy(buffer + context->scriptTextLength, text.constData(), std::size_t(text.size()));
    if (addEnd)
        std::memcpy(buffer + context->scriptTextLength + text.size(), "\r\n", 2);
    buffer[grown] = 0;
    context->scriptText = buffer;
    context->scriptTextLength = int(grown);
    return run ? SubmitScript(context) : 1;
}

int TeskFormScripts::AddScriptLine(TeskContext* context, const QByteArray& text, bool run)
{
    return AddScriptText(context, text, run, true);
}

// Sends the gathered text to the engine as one piece. The result is 0 when there is no engine, no
// text or no editor, when the call fails, or when CheckScriptError finds an error.
int TeskFormScripts::SubmitScript(TeskContext* context)
{
    if (!context)
        return 0;
    int result = 0;
    IKilnerEditor* editor = ScriptEditor();
    if (context->scriptObject && context->scriptTextLength > 0 && context->scriptText && editor) {
        int type = -1;
        std::intptr_t value = 0;
        result = editor->KilnerObjectCall(context->editorWnd, context->scriptObject, "addcode", 0,
                                          context->scriptText, &type, &value, nullptr, 0);
        if (result && !CheckScriptError(context))
            result = 0;
    }
    // The text is dropped whatever the result, so a faulty piece is not sent again together with
    // the lines that follow it.
    TeskMemory::MemFree(context->scriptText);
    context->scriptText = nullptr;
    context->scriptTextLength = 0;
    return result;
}

int TeskFormScripts::SetupScriptEngine(TeskContext* context)
{
    IKilnerEditor* editor = ScriptEditor();
    if (!context || !editor)
        return 0;
    // An engine that exists already is kept, so a repeated call does not load the global classes a
    // second time.
    if (context->scriptObject)
        return 1;
    const KilnerWnd wnd = context->editorWnd;
    const int control = editor->KilnerCreateControl(wnd, "msscript.ocx", 0);
    if (!control)
        return 0;
    char language[TeskNameSize] = "JScript";
    if (!editor->KilnerControlProperty(wnd, control, "language", 1, language, int(sizeof language)))
        return 0;
    // The language is read back after being set, since all the generated text is JScript; a
    // control that answers with another language is not used.
    language[0] = 0;
    if (!editor->KilnerControlProperty(wnd, control, "language", 0, language, int(sizeof language)) ||
        qstricmp(language, "JScript") != 0)
        return 0;
    context->scriptObject = editor->KilnerGetControlObject(wnd, control, 1);
    if (!context->scriptObject)
        return 0;

    AddScriptLine(context, "// *** Global Setup Begin", true);
    const ClassLines classes[] = {
        {"function ClassWindow() {", WindowNames, int(std::size(WindowNames))},
        {"function ClassDocument() {", DocumentNames, int(std::size(DocumentNames))},
        {"function ClassNavigator() {", NavigatorNames, int(std::size(NavigatorNames))},
    };
    for (const ClassLines& lines : classes) {
        // The function is gathered without running and submitted after its closing brace, because
        // the engine has to get a function as a whole. With run set, the header alone would be
        // sent as incomplete code.
        AddScriptLine(context, lines.header, false);
        for (int i = 0; i < lines.count; ++i)
            AddScriptLine(context, "  this." + QByteArray(lines.names[i]) + "=''", false);
        AddScriptLine(context, "}", false);
        if (!SubmitScript(context))
            return 0;
    }
    AddScriptLine(context, "var navigator=new ClassNavigator()", true);
    // The properties GenerateFormClass and SetScriptFormElements fill for each field. A new
    // property used there should get its starting value here.
    const char* const element[] = {
        "function ClassFormElement() {",
        "  this.FieldId=0",
        "  this.name=''",
        "  this.type=''",
        "  this.value=''",
        "  this.defaultValue=''",
        "  this.checked=''",
        "  this.defaultChecked=''",
        "  this.options=new Array()",
        "  this.selectedIndex=0",
        "  this.length=0",
        "}",
    };
    for (const char* line : element)
        AddScriptLine(context, line, false);
    if (!SubmitScript(context))
        return TeskLibrary::Instance().ReportError(context, "Error loading script(2)", ErrorCode);
    // id holds the text shown for an option and value the one from its attribute.
    // SetScreenFormElements reads both back to find out whether a script changed the list.
    for (const char* line : {"function ClassListOption(desc,value) {", "  this.id=desc", "  this.value=value",
                             "  this.selected=false", "}"})
        AddScriptLine(context, line, false);
    if (!SubmitScript(context))
        return TeskLibrary::Instance().ReportError(context, "Error loading script(2)", ErrorCode);
    for (const char* line : {"function ClassLocation() {", "  this.href=''", "  this.PrevHref=''", "}"})
        AddScriptLine(context, line, false);
    if (!SubmitScript(context))
        return TeskLibrary::Instance().ReportError(context, "Error loading script(2)", ErrorCode);
    AddScriptLine(context, "// *** Global Setup End", true);
    return 1;
}

// Fetches the engine's error object, which CheckScriptError needs: while scriptError is null, that
// check reports no error. A failed call or a result of another type stores null, and the function
// still returns 1.
int TeskFormScripts::GetScriptErrorObject(TeskContext* context)
{
    IKilnerEditor* editor = ScriptEditor();
    if (!context || !context->scriptObject || !editor)
        return 1;
    int type = -1;
    std::intptr_t value = 0;
    const int ok = editor->KilnerObjectCall(context->editorWnd, context->scriptObject, "Error", 2, nullptr,
                                            &type, &value, nullptr, 0);
    context->scriptError = ok && type == ObjectResult ? reinterpret_cast<void*>(value) : nullptr;
    return 1;
}

int TeskFormScripts::SetupWindowScript(TeskContext* context)
{
    if (!context || !context->scriptObject)
        return 1;
    // The window object is made anew: forms read before are no longer in it.
    for (int i = 0; i < context->formCount; ++i)
        TeskFormTables::Form(context, i)->scripted = 0;
    // Each line is run at once, and the order counts: window must be set before the lines that
    // fill window.document, and that before the variable document is taken from it.
    const auto line = [context](const QByteArray& text) { AddScriptLine(context, text, true); };
    // Without a usable script name the window object is stored in the variable top. With the name
    // "win1" the first lines become "win1=new ClassWindow()" and "var window=win1".
    const QByteArray self = IsScriptIdentifier(context->windowScriptName)
                                ? QByteArray(context->windowScriptName)
                                : QByteArray("top");
    line("// *** Window Setup Begin");
    line(self + "=new ClassWindow()");
    line("var window=" + self);
    for (const char* text :
         {"window.closed=false", "window.document=new ClassDocument()", "window.frames=new Array()",
          "window.location=new ClassLocation()", "window.offscreenBuffering=true", "window.opener=true",
          "window.self=this", "window.top=top", "window.window=this"})
        line(text);
    line("window.parent=" + (IsScriptIdentifier(context->parentScriptName)
                                 ? QByteArray(context->parentScriptName)
                                 : QByteArray("''")));
    line("window.name=" + Quoted(context->frameName));
    context->scriptPassCount = 0;
    int number = 0;
    WalkFrameNames(context, context->frameSet, number);
    line("window.length=" + Num(number));
    // Makes the window reachable from its parent by frame name, for instance "top.menu=win1". Both
    // names stand unquoted in the line, so both must be identifiers.
    if (IsScriptIdentifier(context->frameName) && IsScriptIdentifier(context->parentScriptName))
        line(QByteArray(context->parentScriptName) + "." + QByteArray(context->frameName) + "=" + self);
    for (const char* text : {"var self=window", "var document=window.document", "document.forms=new Array()",
                             "document.ssFormNames=new Array()", "document.ssFormCount=0"})
        line(text);
    SetScriptString(context, "document.title", context->docTitle);
    const int forms = EvalInt(context, "document.ssFormCount");
    for (int i = 0; i < forms; ++i) {
        const QByteArray name = EvalString(context, "document.ssFormNames[" + Num(i) + "]");
        if (IsScriptIdentifier(name.constData()))
            line("document." + name + "=document.forms[" + Num(i) + "]");
    }
    line("// *** Window Setup End");
    return 1;
}

// Builds the script side of form f in two stages: a constructor with a property for each usable
// field name, then the object itself with its elements filled in from the records. It needs the
// window objects of SetupWindowScript, because the form is stored in window.document.forms.
int TeskFormScripts::GenerateFormClass(TeskContext* context, int f)
{
    TeskFormRecord* form = TeskFormTables::Form(context, f);
    if (!form || !context->scriptObject)
        return 1;
    const QByteArray className = "ClassForm" + ClassPrefix(context) + Num(f);
    const QByteArray index = Num(f);
    AddScriptLine(context, "function " + className + "() {", false);
    AddScriptLine(context, "  this.elements=new Array()", false);
    int elements = 0;
    for (int i = 0; i < context->fieldCount; ++i) {
        Field* field = TeskFormTables::Field(context, i);
        if (field->form != f)
            continue;
        // Positions are counted anew over the field table. If fields 2 and 4 belong to this form
        // they become elements 0 and 1, and Element uses these numbers from here on.
        field->indexInForm = elements++;
        if (IsScriptIdentifier(field->name))
            AddScriptLine(context, "this." + QByteArray(field->name) + "=0", false);
    }
    AddScriptLine(context, "}", false);
    if (!SubmitScript(context))
        return 0;
    form->fieldCount = elements;
    // Set before the fields are filled in, because SetScriptFormElements skips a field whose form
    // is not marked as scripted.
    form->scripted = 1;
    const auto line = [context](const QByteArray& text) { AddScriptLine(context, text, true); };
    line("forms=window.document.forms");
    line("forms[" + index + "]=new " + className + "()");
    line("form=forms[" + index + "]");
    if (IsScriptIdentifier(form->name))
        line("var " + QByteArray(form->name) + "=forms[" + index + "]");
    line("form.length=" + Num(elements));
    line("window.document.ssFormNames[" + index + "]=" + Quoted(form->name ? form->name : ""));
    line("window.document.ssFormCount=" + Num(f + 1));
    // Indexed by the field type, so the entries must keep the order of the type constants, with
    // Select as the last one; the range test before its use relies on that.
    static const char* const TypeNames[] = {"text",     "radio",  "submit",   "reset", "textarea",
                                            "checkbox", "hidden", "password", "image", "select"};
    for (int i = 0; i < context->fieldCount; ++i) {
        Field* field = TeskFormTables::Field(context, i);
        if (field->form != f)
            continue;
        const QByteArray e = Element(field);
        line(e + "=new ClassFormElement()");
        // FieldId is the index in the window's field table, so it can differ from the position in
        // elements: the first element of a second form may have FieldId 3.
        line(e + ".FieldId=" + Num(i));
        line(e + ".name=" + Quoted(field->name ? field->name : ""));
        if (field->type >= 0 && field->type <= Field::Select)
            line(e + ".type='" + TypeNames[field->type] + "'");
        switch (field->type) {
        case Field::Text:
        case Field::TextArea:
        case Field::Password:
            SetScriptString(context, e + ".defaultValue", field->TextValue());
            break;
        case Field::Radio:
        case Field::CheckBox:
            line(e + ".defaultChecked=" + TrueFalse(field->checked != 0));
            break;
        case Field::Select: {
            const TeskOptionRecord* options = field->Options();
            for (int o = 0; o < field->OptionCount(); ++o)
                line(e + ".options[" + Num(o) + "]=new ClassListOption(" + Quoted(options[o].text) + "," +
                     Quoted(options[o].value ? options[o].value : "") + ")");
            line(e + ".length=" + Num(field->OptionCount()));
            break;
        }
        default:
            break;
        }
        // Adds the current state from the control to the defaults set above. It also sets form to
        // this same form, so the lines that follow still reach the right object.
        SetScriptFormElements(context, i);
        // Where fields share a name, as radio buttons of one group do, the last one stays under
        // form.name; the others are reached through elements.
        if (IsScriptIdentifier(field->name))
            line("form." + QByteArray(field->name) + "=" + e);
    }
    return 1;
}

int TeskFormScripts::SetScriptString(TeskContext* context, const QByteArray& name, const char* text)
{
    return AddScriptLine(context, name + "=" + Quoted(text ? text : ""), true);
}

// Copies control states into the script objects, for one field or, with a negative index, for
// every field of a scripted form. The values come from the controls, because the user may have
// changed them since the records were filled; hidden fields and radio values come from the record.
int TeskFormScripts::SetScriptFormElements(TeskContext* context, int index)
{
    IKilnerEditor* editor = ScriptEditor();
    if (!context || !context->scriptObject || !editor)
        return 1;
    // The lines read nothing back: they go to the engine as one program.
    const auto line = [context](const QByteArray& text) { AddScriptLine(context, text, false); };
    const auto setString = [context](const QByteArray& name, const char* text) {
        AddScriptLine(context, name + "=" + Quoted(text ? text : ""), false);
    };
    line("// *** SetScriptFormElements Begin");
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? context->fieldCount - 1 : index;
    for (int i = first; i <= last; ++i) {
        Field* field = TeskFormTables::Field(context, i);
        if (!field || !FieldScripted(context, field))
            continue;
        const QByteArray e = Element(field);
        const KilnerWnd control = TeskFormTables::ControlWindow(context, field);
        // A field without a control answers 0 to each message, which reads as unchecked or as
        // index 0.
        const auto send = [&](unsigned message, std::uintptr_t wparam) {
            return control ? editor->SendMessage(control, message, wparam, 0) : 0;
        };
        line("form=forms[" + Num(field->form) + "]");
        switch (field->type) {
        case Field::Text:
        case Field::Password:
        case Field::Submit:
        case Field::Reset:
        case Field::TextArea:
            setString(e + ".value", TeskFormTables::ControlText(context, field).constData());
            break;
        case Field::Radio:
            line(e + ".value=" + Quoted(field->TextValue() ? field->TextValue() : ""));
            line(e + ".checked=" + TrueFalse(send(KilnerMsgButtonGetCheck, 0) != 0));
            break;
        case Field::CheckBox:
            line(e + ".checked=" + TrueFalse(send(KilnerMsgButtonGetCheck, 0) != 0));
            break;
        case Field::Hidden:
            setString(e + ".value", field->TextValue());
            break;
        case Field::Select:
            // The size decides which messages fit the control. A combo box gives one index, while
            // a list box is asked option by option, where a result of 0 or below means not
            // selected.
            if (field->size == 1) {
                line(e + ".selectedIndex=" + Num(send(KilnerMsgComboGetCurSel, 0)));
            } else {
                for (int o = 0; o < field->OptionCount(); ++o)
                    line(e + ".options[" + Num(o) +
                         "].selected=" + TrueFalse(send(KilnerMsgListGetSel, std::uintptr_t(o)) > 0));
            }
            break;
        default:
            break;
        }
    }
    // After a pass over all fields, form still points at the form of the last one handled. It is
    // set to the form of the focused control, so that a script using form works on the form the
    // user is in. The window is compared as well, since another window's control could have the
    // same id.
    if (index < 0) {
        const KilnerWnd focus = editor->GetFocus();
        const Field* focused =
            focus ? TeskFormTables::Field(
                        context, TeskFormTables::FindFieldByControl(context, editor->GetDlgCtrlID(focus)))
                  : nullptr;
        if (focused && FieldScripted(context, focused) &&
            TeskFormTables::ControlWindow(context, focused) == focus)
            line("form=forms[" + Num(focused->form) + "]");
    }
    line("// *** SetScriptFormElements End");
    SubmitScript(context);
    return 1;
}

// The way back from SetScriptFormElements: reads each scripted field's values from the engine and
// puts them into the control and, for hidden fields and options, into the record.
int TeskFormScripts::SetScreenFormElements(TeskContext* context, int index)
{
    IKilnerEditor* editor = ScriptEditor();
    if (!context || !context->scriptObject || !editor)
        return 1;
    // Lines wait for the next read of a value, which gives them to the engine first.
    const auto line = [context](const QByteArray& text) { AddScriptLine(context, text, false); };
    line("// *** SetScreenFormElements Begin");
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? context->fieldCount - 1 : index;
    for (int i = first; i <= last; ++i) {
        Field* field = TeskFormTables::Field(context, i);
        if (!field || !FieldScripted(context, field))
            continue;
        const QByteArray e = Element(field);
        const KilnerWnd control = TeskFormTables::ControlWindow(context, field);
        const auto send = [&](unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
            return control ? editor->SendMessage(control, message, wparam, lparam) : 0;
        };
        line("form=forms[" + Num(field->form) + "]");
        switch (field->type) {
        case Field::Text:
        case Field::Password:
        case Field::Submit:
        case Field::Reset:
        case Field::TextArea: {
            // This read first submits the waiting line that sets form, so the expression is
            // evaluated against the right form. text must stay alive until the message has been
            // handled, since its pointer is passed.
            const QByteArray text = EvalString(context, e + ".value");
            send(KilnerMsgSetText, 0, reinterpret_cast<std::intptr_t>(text.constData()));
            break;
        }
        case Field::Radio:
        case Field::CheckBox:
            send(KilnerMsgButtonSetCheck, EvalInt(context, e + ".checked") ? 1 : 0, 0);
            break;
        case Field::Hidden: {
            // SetText works on a char pointer and may replace it, so the pointer is stored back
            // into the field afterwards.
            char* text = field->TextValue();
            TeskFormTables::SetText(text, EvalString(context, e + ".value").constData());
            field->value = text;
            break;
        }
        case Field::Select: {
            const bool combo = field->size == 1;
            int count = field->OptionCount();
            // The option list is rebuilt only when the script changed its length, a text or a
            // value. The comparison ignores case, and it stops at the first difference to save
            // calls into the engine.
            bool changed = EvalInt(context, e + ".length") != count;
            for (int o = 0; o < count && !changed; ++o) {
                const TeskOptionRecord& option = field->Options()[o];
                const QByteArray id = EvalString(context, e + ".options[" + Num(o) + "].id");
                const QByteArray value = EvalString(context, e + ".options[" + Num(o) + "].value");
                changed = qstricmp(id.constData(), option.text ? option.text : "") != 0 ||
                          qstricmp(value.constData(), option.value ? option.value : "") != 0;
            }
            if (changed) {
                // The control's entry 0 is deleted once per old option, as the remaining entries
                // move up each time. The texts are freed before the block that holds the option
                // records.
                for (int o = 0; o < count; ++o) {
                    TeskMemory::MemFree(field->Options()[o].text);
                    TeskMemory::MemFree(field->Options()[o].value);
                    send(combo ? KilnerMsgComboDeleteString : KilnerMsgListDeleteString, 0, 0);
                }
                TeskMemory::MemFree(field->value);
                field->value = nullptr;
                field->optionCapacity = 0;
                field->checked = -1;
                // The length comes from script and is held between 0 and 100000: -5 gives an empty
                // list, and 2000000 gives 100000 options at most.
                const int wanted = std::clamp(EvalInt(context, e + ".length"), 0, 100000);
                for (int o = 0; o < wanted; ++o) {
                    TeskOptionRecord* option = TeskFormTables::AppendOption(field);
                    if (!option)
                        break;
                    const QByteArray prefix = e + ".options[" + Num(o) + "]";
                    TeskFormTables::SetText(option->text, EvalString(context, prefix + ".id").constData());
                    option->value =
                        TeskFormTables::CopyText(EvalString(context, prefix + ".value").constData());
                    send(combo ? KilnerMsgComboAddString : KilnerMsgListAddString, 0,
                         reinterpret_cast<std::intptr_t>(option->text ? option->text : ""));
                }
                // Read again from the record, because the loop ends early when an option cannot be
                // appended; the selection below then covers just the options that exist.
                count = field->OptionCount();
            }
            const int selectedIndex = combo ? EvalInt(context, e + ".selectedIndex") : -1;
            if (combo)
                send(KilnerMsgComboSetCurSel, std::uintptr_t(selectedIndex), 0);
            for (int o = 0; o < count; ++o) {
                TeskOptionRecord& option = field->Options()[o];
                bool selected = false;
                // A combo box has its selection from the one index sent above, so here the records
                // just follow it: index 2 marks option 2 and clears the rest. A list box with
                // multiple selection gets each option's state by a message of its own.
                if (combo) {
                    selected = o == selectedIndex;
                } else {
                    selected = EvalInt(context, e + ".options[" + Num(o) + "].selected") != 0;
                    if (field->multiple)
                        send(KilnerMsgListSetSel, selected ? 1 : 0, o);
                    else if (selected)
                        send(KilnerMsgListSetCurSel, std::uintptr_t(o), 0);
                }
                option.selected = selected ? 1 : 0;
            }
            break;
        }
        default:
            break;
        }
    }
    line("// *** SetScreenFormElements End");
    SubmitScript(context);
    return 1;
}

// Copies window and document properties to global variables before a script runs, and back after
// it. Thus a script can write plain "status" and mean this window. With the name "win1" the line
// is "closed=win1.closed" one way and "win1.closed=closed" the other. Without a usable window name
// just the marker lines are sent.
int TeskFormScripts::CopyWindowState(TeskContext* context, int toRoot)
{
    if (!context || !context->scriptObject)
        return 1;
    // Lines wait for the next read of a value, which gives them to the engine first.
    const auto line = [context](const QByteArray& text) { AddScriptLine(context, text, false); };
    line(toRoot ? "// *** Copy WindowToRoot Begin" : "// *** Copy RootToWin Begin");
    if (IsScriptIdentifier(context->windowScriptName)) {
        const QByteArray w(context->windowScriptName);
        const auto& add = line;
        for (const char* p : WindowNames)
            add(toRoot ? "  " + QByteArray(p) + "=" + w + "." + p : "  " + w + "." + p + "=" + p);
        for (const char* p : DocumentNames)
            add(toRoot ? "  " + QByteArray(p) + "=" + w + ".document." + p
                       : "  " + w + ".document." + p + "=" + p);
        if (toRoot) {
            add("  window=" + w);
            line("  document=" + w + ".document");
            const int frames = EvalInt(context, "window.length");
            for (int i = 0; i < frames; ++i) {
                const QByteArray name = EvalString(context, "window.ssFrameNames[" + Num(i) + "]");
                if (IsScriptIdentifier(name.constData()))
                    line(name + "=window.frames[" + Num(i) + "]");
            }
            // The global variable forms used here was set by the DocumentNames lines above, and
            // the first value read submitted them. Forms and elements need no copying back,
            // because the globals refer to the same objects.
            const int forms = EvalInt(context, "window.document.ssFormCount");
            for (int i = 0; i < forms; ++i) {
                const QByteArray name = EvalString(context, "window.document.ssFormNames[" + Num(i) + "]");
                if (IsScriptIdentifier(name.constData()))
                    line(name + "=window.document.forms[" + Num(i) + "]");
                const int elements = EvalInt(context, "forms[" + Num(i) + "].length");
                for (int j = 0; j < elements; ++j) {
                    const QByteArray element = "forms[" + Num(i) + "].elements[" + Num(j) + "]";
                    const QByteArray field = EvalString(context, element + ".name");
                    // A later element replaces an earlier one of the same name, in this form or in
                    // one before it.
                    if (IsScriptIdentifier(field.constData()))
                        line(field + "=" + element);
                }
            }
        }
    }
    line(toRoot ? "// *** Copy WindowToRoot End" : "// *** Copy RootToWin End");
    SubmitScript(context);
    return 1;
}

// Runs a script against the current state of the window. When scripts are not allowed or no engine
// exists, nothing runs and the result is still 1.
int TeskFormScripts::EvalScript(TeskContext* context, const char* text)
{
    IKilnerEditor* editor = ScriptEditor();
    if (!context || !editor || context->scriptAllowed != 1 || !context->scriptObject)
        return 1;
    // The window goes first, because it points the global forms at this window, and the field
    // lines that follow use that variable.
    CopyWindowState(context, 1);
    SetScriptFormElements(context, -1);
    int type = -1;
    std::intptr_t value = 0;
    if (!editor->KilnerObjectCall(context->editorWnd, context->scriptObject, "eval", 0, text ? text : "",
                                  &type, &value, nullptr, 0)) {
        // A 0 from CheckScriptError means a message has been given already; the general one is for
        // a failed call that left no description. Either way the screen keeps its state, as
        // nothing is copied back.
        if (CheckScriptError(context))
            TeskLibrary::Instance().ReportError(context, "Error running script(EvalScript)", ErrorCode);
        return 0;
    }
    if (!CheckScriptError(context))
        return 0;
    // The fields are read back while the globals still belong to this window; then its properties
    // are stored. The script's outcome is checked last, when screen and window objects are up to
    // date.
    SetScreenFormElements(context, -1);
    CopyWindowState(context, 0);
    TeskEditorCallback::CheckScriptResult(context->topWnd);
    return 1;
}

// Returns 1 when there is no error or no error object to ask, and 0 once an error was shown or its
// details could not be read.
int TeskFormScripts::CheckScriptError(TeskContext* context)
{
    IKilnerEditor* editor = ScriptEditor();
    if (!context || !context->scriptObject || !context->scriptError || !editor)
        return 1;
    TeskLibrary& library = TeskLibrary::Instance();
    // Reads one property of the error object and insists on its type, reporting a failed call and
    // a wrong type with separate messages. The letters in the messages tell which read went wrong.
    const auto read = [&](const char* name, char* text, int size, int wanted, const char* failed,
                          const char* wrongType, std::intptr_t* number) {
        int type = -1;
        std::intptr_t value = 0;
        if (!editor->KilnerObjectCall(context->editorWnd, context->scriptError, name, 2, nullptr, &type,
                                      &value, text, size)) {
            library.ReportError(context, failed, ErrorCode);
            return false;
        }
        if (type != wanted) {
            library.ReportError(context, wrongType, ErrorCode);
            return false;
        }
        if (number)
            *number = value;
        return true;
    };
    char description[1000] = {};
    if (!read("description", description, int(sizeof description), TextResult,
              "Error running script(CheckScriptError)", "Error running script(CheckScriptError,a)", nullptr))
        return 0;
    // An empty description means no error, so line, column and source are asked for just when
    // there is something to show.
    if (!description[0])
        return 1;
    std::intptr_t line = 0;
    std::intptr_t column = 0;
    char source[1000] = {};
    if (!read("line", nullptr, 0, IntegerResult, "Error running script(CheckScriptError, b)",
              "Error running script(CheckScriptError,c)", &line) ||
        !read("column", nullptr, 0, IntegerResult, "Error running script(CheckScriptError, d)",
              "Error running script(CheckScriptError,e)", &column) ||
        !read("text", source, int(sizeof source), TextResult, "Error running script(CheckScriptError,f)",
              "Error running script(CheckScriptError,g)", nullptr))
        return 0;
    // The box reads, for example, "line: 3, col: 5", then "Error: Syntax error" on the next line,
    // and a Code line when the source text is known.
    QByteArray box = "line: " + Num(line) + ", col: " + Num(column) + "\nError: " + QByteArray(description);
    if (source[0])
        box += "\n Code: " + QByteArray(source);
    library.ShowBox(context->editorWnd, box, "Script Error");
    return 0;
}

int TeskFormScripts::EvalInt(TeskContext* context, const QByteArray& expression)
{
    IKilnerEditor* editor = ScriptEditor();
    if (!context || !context->scriptObject || !editor)
        return 0;
    // Waiting lines go first, since the expression may depend on them; callers queue a line such
    // as "form=forms[0]" and read a value right after it.
    if (context->scriptTextLength > 0)
        SubmitScript(context);
    int type = -1;
    std::intptr_t value = 0;
    editor->KilnerObjectCall(context->editorWnd, context->scriptObject, "eval", 0, expression.constData(),
                             &type, &value, nullptr, 0);
    // A failed call leaves value at 0, so callers cannot tell it from a real 0. The result type is
    // not looked at.
    return int(value);
}

QByteArray TeskFormScripts::EvalString(TeskContext* context, const QByteArray& expression)
{
    IKilnerEditor* editor = ScriptEditor();
    if (!context || !context->scriptObject || !editor)
        return QByteArray();
    if (context->scriptTextLength > 0)
        SubmitScript(context);
    // type and value are reset before each evaluation, so a result left from the one before is not
    // mistaken for a new answer.
    const auto eval = [&](const QByteArray& text, int* type, std::intptr_t* value, char* buffer, int size) {
        *type = -1;
        *value = 0;
        return editor->KilnerObjectCall(context->editorWnd, context->scriptObject, "eval", 0,
                                        text.constData(), type, value, buffer, size) != 0;
    };
    // Most values are short: one evaluation into a small buffer answers
    // them; a text that fills it is asked for its length (of the whole
    // expression, in parentheses) and read again.
    constexpr int ShortText = 1024;
    char small[ShortText] = {};
    int type = -1;
    std::intptr_t value = 0;
    if (!eval(expression, &type, &value, small, ShortText))
        return QByteArray();
    QByteArray text;
    // Whole numbers come back as decimal text and booleans as "true" or "false". Other results
    // that are not text, and failed calls, give an empty array.
    if (type == IntegerResult)
        return QByteArray::number(qint64(value));
    if (type == BooleanResult)
        return value ? "true" : "false";
    if (type != TextResult)
        return QByteArray();
    // A text of up to 1022 bytes is known to be complete. At 1023 the buffer is full, and the text
    // may have been cut, so the longer way is taken.
    if (int(std::strlen(small)) < ShortText - 1) {
        text = QByteArray(small);
    } else {
        std::intptr_t length = 0;
        // Without the parentheses .length would bind to the last operand: 'ab'+'cde'.length gives
        // "ab3", while ('ab'+'cde').length gives 5. A long text is evaluated three times in all,
        // so the expression must not change anything when read.
        if (!eval("(" + expression + ").length", &type, &length, nullptr, 0) || type != IntegerResult ||
            length < 0 || length > MaxEvalLength)
            return QByteArray();
        std::vector<char> buffer(std::size_t(length) + 1, 0);
        if (!eval(expression, &type, &value, buffer.data(), int(length) + 1) || type != TextResult)
            return QByteArray();
        text = QByteArray(buffer.data(), int(std::strlen(buffer.data())));
    }
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // Adds a CR just where an LF has none before it: "a\nb" becomes "a\r\nb", and "a\r\nb"
        // stays as it is.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}
