/*
 * Turns each editor notification into an action on the window's context. Callback looks up the
 * context and dispatches: link clicks go through LinkClick to JumpToLink, control commands to
 * FieldCommand, and unrecognised messages to the host. Subclassed controls feed the same path,
 * because SubclassEdit translates keys and presses into commands and sends them back through
 * Callback. Jumps to other documents leave through PostUrl, which reports to the root context's
 * host, while form submissions are only announced to the host. The context carries the shared
 * state, such as the current field, the link data and the script object.
 */
#include "TeskEditorCallback.h"

#include "KilnerEditState.h"
#include "TeskFormControls.h"
#include "TeskFormScripts.h"
#include "TeskFormTables.h"
#include "TeskFrameElements.h"
#include "TeskLibrary.h"
#include "TeskPaths.h"
#include "TeskValues.h"
#include "TeskWindowState.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>
#include <vector>

namespace {

using Field = TeskFieldRecord;

constexpr int KeyTab = 9;
constexpr int KeyEnter = 13;
constexpr int KeyShift = 16;
constexpr int KeySpace = 32;
constexpr int PictureStyle = 0x80;
constexpr int ServerMap = 1;
constexpr int FirstImageField = 2;
constexpr int ComboSelectionChanged = 1;

IKilnerEditor* CallbackEditor()
{
    return TeskLibrary::Instance().Editor();
}

TeskLibrary& Library()
{
    return TeskLibrary::Instance();
}

// The link up to its first "#", and whether that part names the window's document.
bool SameDocumentPart(const TeskContext* context, const QByteArray& link)
{
    const int hash = link.indexOf('#');
    // A link such as "#top" has an empty document part and so means this document. "page.htm#top"
    // compares "page.htm" with the window's file name, and a link without "#" is not treated as a
    // jump inside the document.
    if (hash == 0)
        return true;
    if (hash < 0)
        return false;
    return TeskPaths::SameDocument(context->fileName, link.left(hash).constData()) != 0;
}

bool RunScript(TeskContext* context, const char* script)
{
    // A missing script counts as success, so a field without an onClick still gets its onChange
    // run.
    if (!script || !script[0])
        return true;
    return TeskFormScripts::EvalScript(context, script) != 0;
}

} // namespace

std::intptr_t TeskEditorCallback::Callback(KilnerWnd wnd, unsigned message, std::uintptr_t wparam,
                                           std::intptr_t lparam)
{
    KilnerWnd window = wnd;
    // Everything below needs a context, so a window without one is reported and answered with 0.
    TeskContext* context = Library().GetContext(window, false);
    if (!context) {
        Library().ReportError(nullptr, "Html Not initialized!", 2);
        return 0;
    }
    switch (message) {
    case LinkClicked:
        return LinkClick(context, lparam);
    case WindowClosing:
        // Only a window that is its own top window releases the script object. This comes before
        // WindowClosing, and the pointers are cleared so that nothing later uses the released
        // object.
        if (context->scriptObject && context->topWnd == wnd) {
            CallbackEditor()->KilnerReleaseScriptObject(wnd, context->scriptObject);
            context->scriptObject = nullptr;
            context->scriptError = nullptr;
        }
        return Library().WindowClosing(wnd, wparam, lparam);
    case Ignored:
        return 0;
    case KilnerMsgCommand:
        return FieldCommand(context, wparam, lparam);
    case FrameFocus:
        return FrameFocusChange(context, wnd, wparam, lparam);
    case Resized:
        // The frames follow the editor's new text area.
        TeskFrameElements::WindowResized(context);
        return 0;
    case KilnerMsgCtlColorButton:
        return LightGreyBrush;
    case KilnerMsgCtlColorDialog:
    case KilnerMsgCtlColorScrollBar:
    case KilnerMsgCtlColorEdit:
    case KilnerMsgCtlColorListBox:
    case KilnerMsgCtlColorStatic:
        return 0;
    default:
        return Library().NotifyHost(context, message, wparam, lparam);
    }
}

std::intptr_t TeskEditorCallback::LinkClick(TeskContext* context, std::intptr_t lparam)
{
    // The link text starts four bytes into the record. A null record gives empty text instead of
    // being read.
    const char* record = reinterpret_cast<const char*>(lparam);
    const char* fieldData = record ? record + 4 : "";
    std::strncpy(context->linkData, fieldData, TeskLongTextSize - 1);
    // strncpy writes no terminator when the text fills the buffer, so the last byte is set by
    // hand.
    context->linkData[TeskLongTextSize - 1] = 0;
    char href[TeskValues::ValueSize] = {};
    // Text without an HREF is not a link and ends here. Empty text goes on, because JumpToLink can
    // still act on a picture at the caret.
    if (!TeskValues::GetHtmlAttribute(context, context->linkData, "HREF", href) && context->linkData[0])
        return 0;
    char target[TeskValues::ValueSize] = {};
    if (!TeskValues::GetHtmlAttribute(context, context->linkData, "target", target) || !target[0])
        std::strcpy(target, context->defaultTarget);
    // Decoding waits until the attributes have been extracted, so an escaped quote or space cannot
    // change how the tag is split. "my%20page.htm" becomes "my page.htm".
    if (!(context->flags & KeepPercentEscapes)) {
        TeskPaths::DecodePercent(href);
        TeskPaths::DecodePercent(target);
    }
    return JumpToLink(context, href, target);
}

// Tries the cases in order: a name inside this document, the document itself, an image field to
// submit, and finally another document. 1 means the link was handled, and the host's answer to a
// posted URL is not passed on.
int TeskEditorCallback::JumpToLink(TeskContext* context, const char* link, const char* target)
{
    IKilnerEditor* editor = CallbackEditor();
    if (!context || !editor)
        return 0;
    const KilnerWnd wnd = context->editorWnd;
    // A read-only window follows links itself. In an editable one the host is only told that a
    // jump was requested, so a click does not move the user away from the text.
    const bool viewer = editor->KilnerIsReadOnly(wnd) != 0;
    const QByteArray text(link ? link : "");
    const int hash = text.indexOf('#');
    if (hash >= 0 && SameDocumentPart(context, text)) {
        if (viewer) {
            Library().NotifyHost(context, JumpInside, wnd, reinterpret_cast<std::intptr_t>(text.constData()));
            // For "page.htm#top" the hash is at 8, so the name looked up is "top".
            return TeskWindowState::PositionName(context, text.constData() + hash + 1);
        }
        PostUrl(context, JumpRequested, wnd, text.constData());
        return 1;
    }
    // A link to the document already shown, compared without regard to case, needs no load. An
    // unnamed document skips the test, as an empty link would otherwise match it.
    if (context->fileName[0] && qstricmp(text.constData(), context->fileName) == 0)
        return 1;

    QByteArray suffix;
    KilnerEditState state;
    if (editor->KilnerGetEditState(wnd, state.Data())) {
        const int line = state.GetInt(KilnerEditState::CaretLine);
        const int column = state.GetInt(KilnerEditState::CaretColumn);
        // The first call only asks for the line's length. The column is checked against it before
        // it indexes the font array.
        const int count = editor->KilnerGetLineText(wnd, line, nullptr, nullptr);
        if (count > 0 && column >= 0 && column < count) {
            std::vector<std::uint16_t> fonts(std::size_t(count) + 1, 0);
            editor->KilnerGetLineText(wnd, line, nullptr, fonts.data());
            int rect[4] = {};
            int verticalAlign = 0;
            int auxiliary = 0;
            const int style = editor->KilnerGetFontStyle(wnd, fonts[std::size_t(column)], nullptr, rect,
                                                         &verticalAlign, &auxiliary);
            if (style & PictureStyle) {
                // Makes the mouse position relative to the picture's corner. With the mouse at
                // 150, the picture at 40 and the text area starting at 10, x is 100.
                const int x = state.GetInt(KilnerEditState::MouseX) - rect[0] -
                              state.GetInt(KilnerEditState::TextAreaLeft);
                const int y = state.GetInt(KilnerEditState::MouseY) - rect[1] -
                              state.GetInt(KilnerEditState::TextAreaTop);
                // The auxiliary value selects the picture's role: 1 appends the click point to the
                // URL, as in "?100,25", and from 2 up it names a field, so 5 means field 3. If
                // that field does not exist, the ordinary jump goes on.
                if (auxiliary == ServerMap) {
                    suffix = "?" + QByteArray::number(x) + "," + QByteArray::number(y);
                } else if (auxiliary >= FirstImageField) {
                    const int index = auxiliary - FirstImageField;
                    if (Field* field = TeskFormTables::Field(context, index)) {
                        // The submission message carries only the form number, so the click point
                        // and the current field must be stored before it is sent.
                        field->clickX = x;
                        field->clickY = y;
                        context->currentField = index;
                        return SubmitForm(context, field->form);
                    }
                }
            }
        }
    }
    const QByteArray url = QByteArray(context->baseUrl) + text + suffix;
    if (viewer) {
        TeskWindowState::SetTarget(context, target);
        const int urlHash = url.indexOf('#');
        // Inside a frame, a URL with a fragment may point into the document of the top window. If
        // the part before "#" matches that document, the jump is repeated on the top window's
        // context, where it becomes a jump to a name. A target equal to this frame's own name
        // skips this, and the check that the contexts differ keeps the call from repeating on
        // itself.
        if (urlHash > 0 && context->topWnd != wnd &&
            qstricmp(context->frameName, target ? target : "") != 0) {
            KilnerWnd frame = context->topWnd;
            TeskContext* frameContext = Library().GetContext(frame, true);
            TeskWindowState::SetTarget(context, "");
            if (frameContext && frameContext != context &&
                TeskPaths::SameDocument(frameContext->fileName, url.left(urlHash).constData()))
                return JumpToLink(frameContext, url.constData(), frameContext->defaultTarget);
        }
    }
    PostUrl(context, viewer ? LoadUrl : JumpRequested, context->topWnd, url.constData());
    return 1;
}

std::intptr_t TeskEditorCallback::PostUrl(TeskContext* context, unsigned message, std::uintptr_t wparam,
                                          const char* url)
{
    TeskContext* root = Library().GetRootContext(context->editorWnd);
    if (!root)
        return 0;
    // The message goes out in the root window's name, so the window it really came from is
    // recorded first.
    root->lastNotifyWnd = context->editorWnd;
    if (root->hostCallback) {
        // The host is called at once; the URL it gets lives through the call.
        const QByteArray copy(url);
        return root->hostCallback(root->editorWnd, message, wparam,
                                  reinterpret_cast<std::intptr_t>(copy.constData()));
    }
    // The notify window is used only when no callback is set. With neither, the URL goes nowhere
    // and the answer is 0.
    if (root->notifyWnd)
        return CallbackEditor()->PostMessageText(root->notifyWnd, message, wparam, url);
    return 0;
}

int TeskEditorCallback::SubmitForm(TeskContext* context, int form)
{
    Library().NotifyHost(context, SubmitFormMessage, context->editorWnd, form);
    return 1;
}

std::intptr_t TeskEditorCallback::FieldCommand(TeskContext* context, std::uintptr_t wparam,
                                               std::intptr_t lparam)
{
    IKilnerEditor* editor = CallbackEditor();
    // The low 16 bits hold the control id and the next 16 the notification code, so 0x00010064 is
    // id 100 with code 1. Commands from SubclassEdit have code 0 and carry their own number in
    // lparam.
    const int id = int(wparam & 0xFFFF);
    const int code = int((wparam >> 16) & 0xFFFF);
    const int index = TeskFormTables::FindFieldByControl(context, id);
    Field* field = TeskFormTables::Field(context, index);
    if (!field)
        return 0;
    context->currentField = index;
    const KilnerWnd control = TeskFormTables::ControlWindow(context, field);
    switch (field->type) {
    case Field::Text:
        if (lparam == EnterCommand)
            return SubmitForm(context, field->form);
        return 0;
    case Field::Radio: {
        // The control's own state decides, so pressing a button that is already checked changes
        // nothing and leaves its group alone.
        const bool checked = control && editor->SendMessage(control, KilnerMsgButtonGetCheck, 0, 0) != 0;
        if ((lparam == SpaceCommand || lparam == PressCommand) && !checked) {
            if (control)
                editor->SendMessage(control, KilnerMsgButtonSetCheck, 1, 0);
            // The record is updated along with the control before the rest of the group is
            // unchecked.
            field->checked = 1;
            TeskFormControls::UncheckRadioGroup(context, index);
        }
        return 0;
    }
    case Field::CheckBox:
        // An onClick script that evaluates to 0 vetoes the change, and onChange is not run.
        if (!RunScript(context, field->onClick))
            return 0;
        RunScript(context, field->onChange);
        return 0;
    case Field::Reset:
        // Restores the fields of this form only. Reset buttons are left out.
        for (int i = 0; i < context->fieldCount; ++i) {
            Field* other = TeskFormTables::Field(context, i);
            if (other->form == field->form && other->type != Field::Reset)
                TeskFormControls::SetFieldValue(context, other);
        }
        return 0;
    case Field::Submit:
        return SubmitForm(context, field->form);
    case Field::Select:
        // Only lists of size 1 run scripts here, and only on a selection change in a window with a
        // script object.
        if (field->size == 1 && code == ComboSelectionChanged && context->scriptObject) {
            if (!RunScript(context, field->onClick))
                return 0;
            RunScript(context, field->onChange);
        }
        return 0;
    default:
        return 0;
    }
}

std::intptr_t TeskEditorCallback::FrameFocusChange(TeskContext* context, KilnerWnd wnd, std::uintptr_t wparam,
                                                   std::intptr_t lparam)
{
    IKilnerEditor* editor = CallbackEditor();
    // 12 makes this window the active one in the top context. 13 redisplays a frame that has a
    // selection, provided the window in lparam belongs to the same top window. Either way the host
    // still gets the notification.
    if (wparam == 12) {
        if (TeskContext* top = Library().GetContext(context->topWnd))
            top->activeWnd = wnd;
    } else if (wparam == 13 && context->topWnd != wnd) {
        const KilnerWnd other = KilnerWnd(lparam);
        const TeskContext* otherContext = other && other != wnd ? Library().GetContext(other) : nullptr;
        KilnerEditState state;
        if (otherContext && otherContext->topWnd == context->topWnd &&
            editor->KilnerGetEditState(wnd, state.Data()) &&
            state.GetInt(KilnerEditState::SelectionKind) != 0)
            editor->KilnerRedisplay(wnd, 1);
    }
    return Library().NotifyHost(context, FrameFocus, wparam, lparam);
}

void TeskEditorCallback::SubclassField(TeskContext* context, TeskFieldRecord* field)
{
    IKilnerEditor* editor = CallbackEditor();
    const KilnerWnd control = TeskFormTables::ControlWindow(context, field);
    if (!editor || !control)
        return;
    // SubclassEdit passes on what it does not handle to this saved procedure. Each control may be
    // subclassed only once, since a second call would save SubclassEdit itself and make it call
    // itself without end.
    field->previousProc = editor->SetWindowProc(control, &TeskEditorCallback::SubclassEdit);
}

// Answers 1 for messages it consumes and when no context or field is found for the control. The
// rest goes to the control's previous procedure.
std::intptr_t TeskEditorCallback::SubclassEdit(KilnerWnd control, unsigned message, std::uintptr_t wparam,
                                               std::intptr_t lparam)
{
    IKilnerEditor* editor = CallbackEditor();
    if (!editor)
        return 1;
    KilnerWnd parent = editor->GetParent(control);
    TeskContext* context = Library().GetContext(parent, true);
    if (!context)
        return 1;
    parent = context->editorWnd;
    const int id = editor->GetDlgCtrlID(control);
    const int index = TeskFormTables::FindFieldByControl(context, id);
    Field* field = TeskFormTables::Field(context, index);
    if (!field)
        return 1;
    // The code travels in lparam and the id alone in wparam, which is how FieldCommand tells these
    // commands from the control's own notifications.
    const auto command = [&](int code) {
        Callback(parent, KilnerMsgCommand, std::uintptr_t(id), code);
        return std::intptr_t(1);
    };
    if (message == KilnerMsgKeyUp && wparam == KeyEnter && field->type == Field::Text)
        return command(EnterCommand);
    if (message == KilnerMsgKeyUp && wparam == KeySpace && field->type == Field::Radio)
        return command(SpaceCommand);
    // The press is not passed on to the control, so the check mark appears only because
    // FieldCommand sets it.
    if (message == KilnerMsgLButtonDown && field->type == Field::Radio)
        return command(PressCommand);
    if (message == KilnerMsgKeyUp && wparam == KeyTab) {
        // A negative key state means that Shift is held down, which reverses the direction.
        TabToField(context, index, editor->GetKeyState(KeyShift) < 0);
        return 1;
    }
    // These keys act on release, so their characters are swallowed here and never reach the
    // control as input.
    if (message == KilnerMsgChar && (wparam == KeyTab || (wparam == KeyEnter && field->type == Field::Text)))
        return 1;
    return editor->CallWindowProc(field->previousProc, control, message, wparam, lparam);
}

int TeskEditorCallback::TabToField(TeskContext* context, int from, bool backwards)
{
    IKilnerEditor* editor = CallbackEditor();
    const int count = context->fieldCount;
    int next = -1;
    for (int step = 1; step < count && next < 0; ++step) {
        // Adding count before the second remainder keeps the index positive when going backwards:
        // from field 0 of 4, one step back gives -1, then 3. The starting field is never a
        // candidate, so a single field has nowhere to go.
        const int candidate = ((from + (backwards ? -step : step)) % count + count) % count;
        const int type = TeskFormTables::Field(context, candidate)->type;
        if (type != Field::Hidden && type != Field::Image)
            next = candidate;
    }
    if (next < 0)
        return 1;
    Field* field = TeskFormTables::Field(context, next);
    const KilnerWnd wnd = context->editorWnd;
    const int position = editor->KilnerFindControlPos(wnd, field->controlId);
    if (position < 0)
        return 1;
    KilnerEditState state;
    editor->KilnerGetEditState(wnd, state.Data());
    int x = -1;
    int y = -1;
    editor->KilnerPositionToPoint(wnd, 2, position, -1, &x, &y);
    const int width =
        state.GetInt(KilnerEditState::TextAreaRight) - state.GetInt(KilnerEditState::TextAreaLeft);
    const int height =
        state.GetInt(KilnerEditState::TextAreaBottom) - state.GetInt(KilnerEditState::TextAreaTop);
    // The point is compared with the size of the text area. The -1 starting values count as out of
    // view if no point was delivered.
    const bool visible = x >= 0 && x < width && y >= 0 && y < height;
    const bool radio =
        field->type == Field::Radio || TeskFormTables::Field(context, from)->type == Field::Radio;
    if (const KilnerWnd control = TeskFormTables::ControlWindow(context, field))
        editor->SetFocus(control);
    // The last argument is 1 when the field lies outside the view or when either end of the move
    // is a radio button.
    editor->KilnerSetCaretPos(wnd, position, -1, (!visible || radio) ? 1 : 0);
    return 1;
}

int TeskEditorCallback::CheckScriptResult(KilnerWnd wnd)
{
    TeskContext* context = Library().GetContext(wnd, false);
    if (!context)
        return Library().ReportError(nullptr, "Html Not initialized!", 2);
    if (!context->scriptObject)
        return 0;
    // The name is pasted into script text below, so it must be a plain identifier.
    if (TeskFormScripts::IsScriptIdentifier(context->windowScriptName)) {
        const QByteArray name(context->windowScriptName);
        const QByteArray href = TeskFormScripts::EvalString(context, name + ".location.href");
        const QByteArray previous = TeskFormScripts::EvalString(context, name + ".location.PrevHref");
        if (qstricmp(href.constData(), previous.constData()) != 0) {
            TeskWindowState::SetTarget(context, "");
            // Passing the frame's own name as target keeps the jump in this frame. PrevHref is
            // updated afterwards, so the next check does not follow the same address again.
            JumpToLink(context, href.constData(), context->frameName);
            TeskFormScripts::SetScriptString(context, name + ".location.PrevHref", href.constData());
        }
    }
    // The windows are gathered first, so the frame tree is not being walked while the checks below
    // make jumps.
    std::vector<KilnerWnd> frames;
    const auto collect = [&frames](const TeskFrameNode& node, const auto& self) -> void {
        for (int i = 0; i < node.childCount; ++i) {
            const TeskFrameNode& child = node.children[i];
            if (child.kind == TeskFrameWindow && child.wnd)
                frames.push_back(child.wnd);
            self(child, self);
        }
    };
    collect(context->frameSet, collect);
    for (KilnerWnd frame : frames) {
        // A frame node that holds this same window is skipped, as checking it would recurse
        // without end.
        if (frame != wnd)
            CheckScriptResult(frame);
        ++context->scriptPassCount;
    }
    return 1;
}
