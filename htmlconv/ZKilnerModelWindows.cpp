/*
 * Handles what concerns a window as a whole: its state record, user data, callbacks, flag words,
 * focus, messages and closing. Document operations look their handle up with FindEditor, while
 * messages, focus and parent queries use Find, which also reaches dialogs and controls. Calls that
 * are recorded are recorded before the handle is checked. The state record is a flat byte block:
 * KilnerGetEditState fills it, the caller may change fields, and KilnerSetEditState takes a few of
 * them back, so a caller should start from a filled record. FillLine writes the line fields for
 * both the caret line and a line asked for by number.
 */
#include "ZKilnerModelWindows.h"

#include "ZKilnerDocumentModel.h"
#include "ZKilnerDownloader.h"
#include "ZKilnerFormControls.h"
#include "ZKilnerModelWindow.h"
#include "ZKilnerWindowStyles.h"

#include <QDir>
#include <QFile>

ZKilnerModelWindows::ZKilnerModelWindows(ZKilnerModelCore& core, ZKilnerFormControls& formControls,
                                         ZKilnerDownloader& downloader, QByteArray& tempFolder,
                                         ZKilnerWindowStyles& windowStyles, ZKilnerDocumentModel& model)
    : m_core(core), m_formControls(formControls), m_downloader(downloader), m_tempFolder(tempFolder),
      m_windowStyles(windowStyles), m_model(model)
{
}

// The mask says which bits change and set says whether they go on or off. With a word of 5, mask 2
// and set 1 give 7, and mask 4 and set 0 give 1. The answer is the whole word after the change, so
// a mask of 0 just reads it. The word index must be 0 to 7.
int ZKilnerModelWindows::SetFlagWord(KilnerWnd wnd, int word, int set, int mask)
{
    // Indexed by word, so the record shows the name of the public call; the order must match the
    // indexes the KilnerSetFlags methods pass.
    static const char* const names[8] = {"KilnerSetFlags",  "KilnerSetFlags2", "KilnerSetFlags3",
                                         "KilnerSetFlags4", "KilnerSetFlags5", "KilnerSetFlags6",
                                         "KilnerSetFlags7", "KilnerSetFlags8"};
    m_core.Record(names[word], wnd, {set, mask});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w)
        return 0;
    if (set)
        w->flags[word] |= mask;
    else
        w->flags[word] &= ~mask;
    return w->flags[word];
}

// Needs a line that exists and whose paragraph id names a known format, because neither is tested
// here. It writes only the line's own fields and leaves the rest of the record alone.
void ZKilnerModelWindows::FillLine(const ZKilnerModelCore::Window& w, int line, char* record) const
{
    const ZKilnerLine& l = w.lines[line];
    const int count = l.text.size();
    // Text beyond the record's capacity is cut, but LineCharCount below gets the full count, so a
    // reader can tell that a line was cut.
    const int kept = std::min(count, KilnerEditState::LineTextCapacity);
    // The whole field is cleared first: KilnerGetLineInfo does not clear the record, and a shorter
    // line would otherwise keep the tail of a longer one. A line that fills the field has no zero
    // byte after it.
    std::memset(record + KilnerEditState::LineText, 0, KilnerEditState::LineTextCapacity);
    std::memcpy(record + KilnerEditState::LineText, l.text.constData(), size_t(kept));
    char* ids = record + KilnerEditState::LineFontIds;
    std::memset(ids, 0, KilnerEditState::LineTextCapacity);
    // The record has one byte per font id, so an id above 255 is given as 0; KilnerGetLineText
    // delivers such ids in full.
    for (int i = 0; i < kept; ++i)
        ids[i] = char(l.fonts[i] > 255 ? 0 : l.fonts[i]);
    const ZKilnerParaTable::Format* format = w.formats.At(l.paraId);
    KilnerEditState::WriteInt(record, KilnerEditState::ParaId, l.paraId);
    KilnerEditState::WriteInt(record, KilnerEditState::LineCharCount, count);
    KilnerEditState::WriteInt(record, KilnerEditState::LineLeftIndent, format->attributes.leftIndent);
    KilnerEditState::WriteInt(record, KilnerEditState::LineRightIndent, format->attributes.rightIndent);
    KilnerEditState::WriteInt(record, KilnerEditState::LineFirstIndent, format->attributes.firstIndent);
    // The editor's own flags of the paragraph (alignment, list item, box,
    // rule bits) are the paragraph-options attribute; the paragraph-flags
    // attribute is the library's description of its kind, the style word.
    KilnerEditState::WriteInt(record, KilnerEditState::LineParaFlags, format->attributes.paraOptions);
    KilnerEditState::WriteInt(record, KilnerEditState::LineCellId, l.cellId);
    KilnerEditState::WriteInt(record, KilnerEditState::SpaceBefore, format->attributes.spaceBefore);
    KilnerEditState::WriteInt(record, KilnerEditState::SpaceAfter, format->attributes.spaceAfter);
    // The same cell id as in LineCellId, so the two fields agree in a record filled here.
    KilnerEditState::WriteInt(record, KilnerEditState::RowValue, l.cellId);
    KilnerEditState::WriteInt(record, KilnerEditState::LineStyleWord, format->attributes.paraFlags);
    using Extra = ZKilnerLineFacts::Extra;
    const ZKilnerLineFacts& facts = w.facts;
    KilnerEditState::WriteInt(record, KilnerEditState::LinePValue1, facts.LineExtra(line, Extra::PValue1));
    KilnerEditState::WriteInt(record, KilnerEditState::LinePValue2, facts.LineExtra(line, Extra::PValue2));
    KilnerEditState::WriteInt(record, KilnerEditState::LineRuleThickness,
                              facts.LineExtra(line, Extra::RuleThickness));
    // An object id noted for the line wins. Only when it is 0 does the loop look through the
    // characters, and it stops at the first object found.
    int objectId = facts.LineExtra(line, Extra::ObjectId);
    // A drawn object whose character stands in the line is anchored there.
    for (int i = 0; objectId == 0 && i < count; ++i) {
        // An object character carries its object's id in place of a font. The lookup in the facts
        // skips object characters whose id is not known there. The loop covers the full line, not
        // just the part that fitted the record.
        if (static_cast<unsigned char>(l.text[i]) == KilnerObject && facts.Object(l.fonts[i]))
            objectId = l.fonts[i];
    }
    KilnerEditState::WriteInt(record, KilnerEditState::LineObjectId, objectId);
    KilnerEditState::WriteInt(record, KilnerEditState::LineAuxId, facts.LineExtra(line, Extra::AuxId));
}

// The window owns the block and keeps one at a time. A size out of range leaves the present block
// in place, size 0 frees it and answers null, and another size replaces it with a zeroed block. A
// null answer can therefore mean refused, freed or out of memory.
void* ZKilnerModelWindows::KilnerAllocUserData(KilnerWnd wnd, int size)
{
    m_core.Record("KilnerAllocUserData", wnd, {size});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w || size < 0 || size > UserDataMax)
        return nullptr;
    // The old block is freed before the new one is allocated, so its contents are not carried over
    // and pointers from earlier calls are dead from here on.
    w->userData.reset();
    if (size == 0)
        return nullptr;
    // Must come from the malloc family, because the window's deleter releases it with free.
    w->userData.reset(static_cast<char*>(std::calloc(size_t(size), 1)));
    return w->userData.get();
}

void* ZKilnerModelWindows::KilnerGetUserData(KilnerWnd wnd)
{
    m_core.Record("KilnerGetUserData", wnd, {});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // A borrowed pointer: the window still owns the block, and the caller must not free it.
    return w ? w->userData.get() : nullptr;
}

int ZKilnerModelWindows::KilnerSetCallback(KilnerWnd wnd, KilnerCallbackProc callback)
{
    m_core.Record("KilnerSetCallback", wnd, {callback ? 1 : 0});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w)
        return 0;
    // Null is accepted and removes the callback. This is not the callback that
    // KilnerGetHostCallback answers; that one comes from the window's options and is not changed
    // here.
    w->callback = callback;
    return 1;
}

KilnerCallbackProc ZKilnerModelWindows::KilnerGetHostCallback(KilnerWnd wnd)
{
    m_core.Record("KilnerGetHostCallback", wnd, {});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? w->options.hostCallback : nullptr;
}

// Fills the record from the window in a fixed order: clear all, then the caret line through
// FillLine, then the window's own words. The caller's buffer must hold KilnerEditState::Size
// bytes.
int ZKilnerModelWindows::KilnerGetEditState(KilnerWnd wnd, char* record)
{
    m_core.Record("KilnerGetEditState", wnd, {});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w || !record)
        return 0;
    // Clears the full size whatever stateRecordSize says; that option only sets the number
    // reported in the size field. Words not written below read as 0.
    std::memset(record, 0, KilnerEditState::Size);
    KilnerEditState::WriteInt(record, KilnerEditState::RecordSize, w->options.stateRecordSize);
    KilnerEditState::WriteInt(record, KilnerEditState::CaretColumn, w->caretColumn);
    FillLine(*w, w->caretLine, record);
    KilnerEditState::WriteInt(record, KilnerEditState::CaretLine, w->caretLine);
    const ZKilnerEditingState::Selection& selection = w->editing.CurrentSelection();
    KilnerEditState::WriteInt(record, KilnerEditState::SelectionKind, selection.kind);
    KilnerEditState::WriteInt(record, KilnerEditState::SelectionStartColumn, selection.startColumn);
    KilnerEditState::WriteInt(record, KilnerEditState::SelectionEndColumn, selection.endColumn);
    KilnerEditState::WriteInt(record, KilnerEditState::SelectionStartLine, selection.startLine);
    KilnerEditState::WriteInt(record, KilnerEditState::SelectionEndLine, selection.endLine);
    KilnerEditState::WriteInt(record, KilnerEditState::BackgroundColor, int(w->background));
    KilnerEditState::WriteInt(record, KilnerEditState::LinkStyle, w->linkStyle);
    KilnerEditState::WriteInt(record, KilnerEditState::LinkColor, int(w->linkColor));
    // The keys are byte offsets into the record, so the words KilnerSetEditState kept go back to
    // where they were read.
    for (auto it = w->keptWords.constBegin(); it != w->keptWords.constEnd(); ++it)
        KilnerEditState::WriteInt(record, it.key(), it.value());
    const QRect& area = w->options.textArea;
    KilnerEditState::WriteInt(record, KilnerEditState::TextAreaLeft, area.left());
    KilnerEditState::WriteInt(record, KilnerEditState::TextAreaTop, area.top());
    // QRect's right and bottom are the last pixel inside, while the record holds the first one
    // outside. The default area from (2, 3) to (601, 402) is given as 2, 3, 602, 403, which makes
    // it 600 by 400.
    KilnerEditState::WriteInt(record, KilnerEditState::TextAreaRight, area.right() + 1);
    KilnerEditState::WriteInt(record, KilnerEditState::TextAreaBottom, area.bottom() + 1);
    KilnerEditState::WriteInt(record, KilnerEditState::LineCount, w->lines.size());
    KilnerEditState::WriteInt(record, KilnerEditState::FontCount, w->fonts.Count());
    KilnerEditState::WriteInt(record, KilnerEditState::Modified, w->modified ? 1 : 0);
    // The form field at the caret: the control whose object is the
    // character at the caret or the one before it.
    int fieldControl = -1;
    if (w->caretLine >= 0 && w->caretLine < w->lines.size()) {
        const ZKilnerLine& line = w->lines[w->caretLine];
        // The character at the caret is tried first, then the one before, so a caret just behind a
        // control still finds it. The tests on the column skip -1 at the start of a line and the
        // position behind the last character. With no control at either place the field holds -1.
        for (int column : {w->caretColumn, w->caretColumn - 1}) {
            if (fieldControl < 0 && column >= 0 && column < line.text.size() && column < line.fonts.size() &&
                line.text[column] == char(KilnerObject))
                fieldControl = m_formControls.GetFontControl(wnd, line.fonts[column]);
        }
    }
    KilnerEditState::WriteInt(record, KilnerEditState::FieldControlId, fieldControl);
    return 1;
}

int ZKilnerModelWindows::KilnerGetLineInfo(KilnerWnd wnd, char* record, int line)
{
    m_core.Record("KilnerGetLineInfo", wnd, {line});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w || !record || line < 0 || line >= w->lines.size())
        return 0;
    FillLine(*w, line, record);
    // CaretLine receives the line asked about, not the caret's, and the window's caret does not
    // move. Fields that FillLine does not write keep what the caller's buffer held.
    KilnerEditState::WriteInt(record, KilnerEditState::CaretLine, line);
    return 1;
}

int ZKilnerModelWindows::KilnerSetEditState(KilnerWnd wnd, const char* record)
{
    m_core.Record("KilnerSetEditState", wnd, {});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w || !record)
        return 0;
    w->background = KilnerColor(KilnerEditState::ReadInt(record, KilnerEditState::BackgroundColor));
    w->linkStyle = KilnerEditState::ReadInt(record, KilnerEditState::LinkStyle);
    w->linkColor = KilnerColor(KilnerEditState::ReadInt(record, KilnerEditState::LinkColor));
    // These words have no effect here; they are stored by offset so that the next
    // KilnerGetEditState gives them back unchanged.
    for (int offset : {KilnerEditState::Reserved2080, KilnerEditState::Reserved2084,
                       KilnerEditState::Reserved2088, KilnerEditState::Reserved2104,
                       KilnerEditState::Reserved2108, KilnerEditState::MouseX, KilnerEditState::MouseY})
        w->keptWords.insert(offset, KilnerEditState::ReadInt(record, offset));
    w->modified = KilnerEditState::ReadInt(record, KilnerEditState::Modified) != 0;
    // Passed through the model instead of written to the window directly, because the record may
    // name a line or column the document does not have.
    m_model.SetCaret(wnd, KilnerEditState::ReadInt(record, KilnerEditState::CaretLine),
                     KilnerEditState::ReadInt(record, KilnerEditState::CaretColumn));
    return 1;
}

int ZKilnerModelWindows::KilnerIsReadOnly(KilnerWnd wnd)
{
    m_core.Record("KilnerIsReadOnly", wnd, {});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return (w && w->options.readOnly) ? 1 : 0;
}

int ZKilnerModelWindows::KilnerEditorOp85(KilnerWnd wnd, int value, int extra)
{
    m_core.Record("KilnerEditorOp85", wnd, {value, extra});
    // The operation has no effect beyond its record; the answer only says whether the window is an
    // editor.
    return m_core.FindEditor(wnd) ? 1 : 0;
}

int ZKilnerModelWindows::KilnerDownloadUrl(KilnerWnd wnd, const char* url, const char* localFile, int flag)
{
    m_core.Record("KilnerDownloadUrl", wnd, {flag}, QByteArray(url ? url : ""));
    if (!m_core.FindEditor(wnd) || !url || !localFile)
        return 0;
    // The local name arrives as bytes in the system's file name encoding, so it is decoded before
    // use. It is not part of the record, which has only the address and the flag.
    return m_downloader.Download(QByteArray(url), QFile::decodeName(localFile)) ? 1 : 0;
}

int ZKilnerModelWindows::KilnerGetTempFolder(KilnerWnd wnd, char* buffer, int size)
{
    m_core.Record("KilnerGetTempFolder", wnd, {size});
    if (!m_core.FindEditor(wnd) || !buffer || size <= 0)
        return 0;
    // A folder that was set wins; an empty one means the system's temporary folder. The slash is
    // added once, so callers can append a file name directly.
    QByteArray folder = m_tempFolder.isEmpty() ? QFile::encodeName(QDir::tempPath()) : m_tempFolder;
    if (!folder.endsWith('/'))
        folder.append('/');
    // The terminator needs a byte too: "/tmp/" has 5 characters, so a size of 5 is refused and 6
    // is enough. On refusal the buffer is not written.
    if (folder.size() >= size)
        return 0;
    // The extra byte copies the terminating zero that QByteArray keeps after its data.
    std::memcpy(buffer, folder.constData(), size_t(folder.size()) + 1);
    return 1;
}

// An editor window only notes command messages and answers 0. For another window the message goes
// to its window procedure if it has one, otherwise to the control's built-in handling.
std::intptr_t ZKilnerModelWindows::SendMessage(KilnerWnd wnd, unsigned message, std::uintptr_t wparam,
                                               std::intptr_t lparam)
{
    m_core.Record("SendMessage", wnd, {message, qint64(wparam), qint64(lparam)});
    ZKilnerModelCore::Window* w = m_core.Find(wnd);
    if (!w)
        return 0;
    if (w->editor) {
        // The command id is the low 16 bits of wparam: 0x10203 is noted as 0x0203.
        if (message == KilnerMsgCommand)
            w->commands.append(unsigned(wparam & 0xFFFF));
        return 0;
    }
    std::intptr_t answer = 0;
    if (const KilnerCallbackProc proc = m_formControls.WindowProc(wnd))
        answer = proc(wnd, message, wparam, lparam);
    else
        answer = w->control.Message(message, wparam, lparam);
    // The window is looked up again because the procedure may have destroyed it while handling the
    // message; the pointer found earlier must not be used from here on.
    if (m_core.ControlView() && m_core.Find(wnd))
        m_core.ControlView()->ControlChanged(wnd);
    return answer;
}

KilnerWnd ZKilnerModelWindows::GetDlgItem(KilnerWnd dialog, int id)
{
    m_core.Record("GetDlgItem", dialog, {id});
    const ZKilnerModelCore::Window* w = m_core.Find(dialog);
    // Found through the id index instead of a walk over the children. If several children share an
    // id, the index holds the first.
    return w ? w->childById.value(id, 0) : 0;
}

int ZKilnerModelWindows::SetFocus(KilnerWnd wnd)
{
    m_core.Record("SetFocus", wnd, {});
    if (!m_core.Find(wnd))
        return 0;
    // Accepts dialogs and controls as well as editors. The answer is 1 or 0, not the window that
    // had the focus before; a caller who needs that must ask GetFocus first.
    m_core.SetFocusWindow(wnd);
    return 1;
}

int ZKilnerModelWindows::HasScrollBar(KilnerWnd wnd, bool vertical)
{
    m_core.Record("HasScrollBar", wnd, {vertical ? 1 : 0});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w)
        return 0;
    return (vertical ? w->options.verticalScrollBar : w->options.horizontalScrollBar) ? 1 : 0;
}

int ZKilnerModelWindows::KilnerSetModified(KilnerWnd wnd, int modified)
{
    m_core.Record("KilnerSetModified", wnd, {modified});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // Sets or clears the flag outright, whereas adding text only ever turns it on.
    if (w)
        w->modified = modified != 0;
    return w ? 1 : 0;
}

int ZKilnerModelWindows::KilnerSetReadOnly(KilnerWnd wnd, int readOnly)
{
    m_core.Record("KilnerSetReadOnly", wnd, {readOnly});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w)
        return 0;
    w->options.readOnly = readOnly != 0;
    return 1;
}

int ZKilnerModelWindows::KilnerGetZoom(KilnerWnd wnd, int which)
{
    m_core.Record("KilnerGetZoom", wnd, {which});
    // The zoom is kept with the window's pictures, so without a picture store the answer is 0. The
    // which argument is only recorded.
    const ZKilnerPictureStore* store = m_model.Pictures(wnd);
    return store ? store->Zoom() : 0;
}

// Works on the path alone: the window is recorded but not checked, so the answer does not depend
// on it.
int ZKilnerModelWindows::KilnerGetFileFolder(KilnerWnd wnd, const char* path, char* folder)
{
    m_core.Record("KilnerGetFileFolder", wnd, {}, ZKilnerModelCore::TextOf(path));
    const QByteArray text = ZKilnerModelCore::TextOf(path);
    int cut = -1;
    // Ends with the last separator of the three kinds, since later matches overwrite earlier ones.
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == '/' || text[i] == '\\' || text[i] == ':')
            cut = i;
    // The separator stays in the result: "docs/a.htm" gives "docs/" and "C:a.htm" gives "C:". A
    // bare "a.htm" gives an empty folder and the answer 0.
    ZKilnerModelCore::CopyOutText(folder, cut < 0 ? QByteArray() : text.left(cut + 1));
    return cut < 0 ? 0 : 1;
}

int ZKilnerModelWindows::KilnerRepaint(KilnerWnd wnd, int reserved)
{
    m_core.Record("KilnerRepaint", wnd, {reserved});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // Nothing is drawn; the request is only counted in the editing state.
    if (w)
        w->editing.CountRepaint();
    return w ? 1 : 0;
}

int ZKilnerModelWindows::KilnerGetResolution(KilnerWnd wnd, int* x, int* y, int reserved)
{
    m_core.Record("KilnerGetResolution", wnd, {reserved});
    if (!m_core.FindEditor(wnd))
        return 0;
    // Both axes get the same fixed screen resolution, and either pointer may be null.
    if (x)
        *x = ZKilnerTableStore::ScreenDpi;
    if (y)
        *y = ZKilnerTableStore::ScreenDpi;
    return 1;
}

// Not recorded, unlike KilnerSetCaretPos below. The unnamed arguments are ignored.
int ZKilnerModelWindows::KilnerPositionToPoint(KilnerWnd wnd, int, int position, int, int* x, int* y)
{
    return m_formControls.PositionToPoint(wnd, position, x, y);
}

int ZKilnerModelWindows::KilnerSetCaretPos(KilnerWnd wnd, int position, int, int scroll)
{
    m_core.Record("KilnerSetCaretPos", wnd, {position, scroll});
    return m_formControls.SetCaretPos(wnd, position);
}

int ZKilnerModelWindows::KilnerRedisplay(KilnerWnd wnd, int all)
{
    m_core.Record("KilnerRedisplay", wnd, {all});
    // The comma expression notes the redisplay and then yields 1; for a window that is not an
    // editor nothing is noted.
    return m_core.FindEditor(wnd) ? (m_formControls.NoteRedisplay(wnd), 1) : 0;
}

int ZKilnerModelWindows::GetDlgCtrlID(KilnerWnd control)
{
    const ZKilnerModelCore::Window* w = m_core.Find(control);
    // Editors have no control id, so they answer 0 just like an unknown handle.
    return w && !w->editor ? w->control.Id() : 0;
}

KilnerWnd ZKilnerModelWindows::GetParent(KilnerWnd control)
{
    const ZKilnerModelCore::Window* w = m_core.Find(control);
    // A window without a parent holds 0, so 0 does not tell it apart from an unknown handle.
    return w ? w->parent : 0;
}

KilnerCallbackProc ZKilnerModelWindows::SetWindowProc(KilnerWnd control, KilnerCallbackProc proc)
{
    m_core.Record("SetWindowProc", control, {proc ? 1 : 0});
    // Once set, the procedure receives what SendMessage delivers to this window, in place of the
    // control's built-in handling.
    return m_core.Find(control) ? m_formControls.SetWindowProc(control, proc) : nullptr;
}

// Lets a replacement procedure pass a message on. A null proc stands for the control's built-in
// handling, which is called directly; going through SendMessage instead would lead back into the
// replacement procedure.
std::intptr_t ZKilnerModelWindows::CallWindowProc(KilnerCallbackProc proc, KilnerWnd wnd, unsigned message,
                                                  std::uintptr_t wparam, std::intptr_t lparam)
{
    ZKilnerModelCore::Window* w = m_core.Find(wnd);
    if (proc)
        return proc(wnd, message, wparam, lparam);
    return w && !w->editor ? w->control.Message(message, wparam, lparam) : 0;
}

int ZKilnerModelWindows::PostMessageText(KilnerWnd wnd, unsigned message, std::uintptr_t wparam,
                                         const char* text)
{
    // Null text is recorded as empty but handed on as null.
    m_core.Record("PostMessageText", wnd, {message, qint64(wparam)}, text ? text : "");
    return m_formControls.Post(wnd, message, wparam, text);
}

int ZKilnerModelWindows::KilnerCloseWindow(KilnerWnd wnd, int ask)
{
    m_core.Record("KilnerCloseWindow", wnd, {ask});
    if (!m_core.FindEditor(wnd))
        return 0;
    // The ask argument is only recorded, so closing goes ahead without a question. Pointers to the
    // window's data, such as its user data, must not be used afterwards.
    m_model.DestroyWindow(wnd);
    return 1;
}

int ZKilnerModelWindows::SetClipChildren(KilnerWnd wnd, int on)
{
    m_core.Record("SetClipChildren", wnd, {on});
    return m_core.FindEditor(wnd) ? m_windowStyles.SetClipChildren(wnd, on != 0) : 0;
}

// The eight public calls differ only in the word they change, and the index is one less than the
// number in the name: KilnerSetFlags uses word 0 and KilnerSetFlags8 word 7. SetFlagWord does the
// recording, so it must not be repeated here.
int ZKilnerModelWindows::KilnerSetFlags(KilnerWnd wnd, int set, int mask)
{
    return SetFlagWord(wnd, 0, set, mask);
}

int ZKilnerModelWindows::KilnerSetFlags2(KilnerWnd wnd, int set, int mask)
{
    return SetFlagWord(wnd, 1, set, mask);
}

int ZKilnerModelWindows::KilnerSetFlags3(KilnerWnd wnd, int set, int mask)
{
    return SetFlagWord(wnd, 2, set, mask);
}

int ZKilnerModelWindows::KilnerSetFlags4(KilnerWnd wnd, int set, int mask)
{
    return SetFlagWord(wnd, 3, set, mask);
}

int ZKilnerModelWindows::KilnerSetFlags5(KilnerWnd wnd, int set, int mask)
{
    return SetFlagWord(wnd, 4, set, mask);
}

int ZKilnerModelWindows::KilnerSetFlags6(KilnerWnd wnd, int set, int mask)
{
    return SetFlagWord(wnd, 5, set, mask);
}

int ZKilnerModelWindows::KilnerSetFlags7(KilnerWnd wnd, int set, int mask)
{
    return SetFlagWord(wnd, 6, set, mask);
}

int ZKilnerModelWindows::KilnerSetFlags8(KilnerWnd wnd, int set, int mask)
{
    return SetFlagWord(wnd, 7, set, mask);
}

KilnerWnd ZKilnerModelWindows::GetFocus()
{
    // Answers what SetFocus last stored in the core, unless something else changed it there; the
    // question itself is not recorded.
    return m_core.Focus();
}

int ZKilnerModelWindows::GetKeyState(int key)
{
    return m_formControls.KeyState(key);
}
