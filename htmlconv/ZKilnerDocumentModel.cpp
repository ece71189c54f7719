#include "ZKilnerDocumentModel.h"

#include "ZKilnerModelWindow.h"

#include <QHash>

#include "TeskCodePage.h"
#include "TeskContext.h"
#include "TeskGlobalMemory.h"
#include "ZKilnerRtfReader.h"
#include "ZKilnerTextFrames.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned NotifyClosing = 2724;
// The largest user-data block a window takes.
constexpr int UserDataMax = 64 * 1024 * 1024;

} // namespace

ZKilnerDocumentModel::ZKilnerDocumentModel()
    : ZKilnerModelTables(*this, m_writing), ZKilnerModelPictures(*this, m_formControls, m_writing)
    , ZKilnerModelForms(*this, m_formControls, m_scripts, *this)
    , ZKilnerModelCommands(static_cast<ZKilnerModelCore&>(*this))
    , ZKilnerModelFields(*this, m_writing)
    , ZKilnerModelFonts(*this, m_writing)
    , ZKilnerModelDocument(*this, m_writing, *this)
    , ZKilnerModelParagraphs(*this, m_writing)
    , ZKilnerModelText(*this, m_writing, m_formControls)
    , ZKilnerModelFrames(*this, m_frameTree, *this)
{
}
ZKilnerDocumentModel::~ZKilnerDocumentModel() = default;

KilnerWnd ZKilnerDocumentModel::CreateEditorWindow(const WindowOptions& options)
{
    auto w = std::make_unique<Window>();
    w->editor = true;
    w->options = options;
    return AddWindow(std::move(w));
}

KilnerWnd ZKilnerDocumentModel::CreateDialog()
{
    return AddWindow(std::make_unique<Window>());
}

KilnerWnd ZKilnerDocumentModel::CreateControl(KilnerWnd parent, ControlKind kind, int id,
                                              const QByteArray& text)
{
    Window* owner = Find(parent);
    if (!owner)
        return 0;
    auto w = std::make_unique<Window>();
    w->control = ZKilnerChildControl(kind, id, text);
    w->parent = parent;
    const KilnerWnd handle = AddWindow(std::move(w));
    owner->children.append(handle);
    if (!owner->childById.contains(id))
        owner->childById.insert(id, handle);
    return handle;
}

void ZKilnerDocumentModel::DestroyWindow(KilnerWnd wnd)
{
    Window* w = Find(wnd);
    if (!w)
        return;
    if (w->editor && w->callback)
        w->callback(wnd, NotifyClosing, 0, 0);
    w = Find(wnd); // the callback may have changed the table
    if (!w)
        return;
    const QVector<KilnerWnd> children = w->children;
    w->children.clear();
    w->childById.clear();
    for (KilnerWnd child : children)
        DestroyWindow(child);
    if (Window* owner = Find(w->parent)) {
        owner->children.removeAll(wnd);
        const int id = w->control.Id();
        if (owner->childById.value(id) == wnd) {
            owner->childById.remove(id);
            for (KilnerWnd child : owner->children) {
                if (Find(child)->control.Id() == id) {
                    owner->childById.insert(id, child);
                    break;
                }
            }
        }
    }
    m_frameTree.Remove(wnd);
    m_windowStyles.ReleaseWindow(wnd);
    if (ControlView() && !w->editor)
        ControlView()->ControlGone(wnd);
    if (m_focus == wnd)
        m_focus = 0;
    m_formControls.ReleaseWindow(wnd);
    m_scripts.ReleaseWindow(wnd);
    EraseWindow(wnd);
    m_writing.Forget(wnd);
}

bool ZKilnerDocumentModel::IsWindow(KilnerWnd wnd) const
{
    return Find(wnd) != nullptr;
}

QList<unsigned> ZKilnerDocumentModel::Commands(KilnerWnd wnd) const
{
    const Window* w = FindEditor(wnd);
    return w ? w->commands : QList<unsigned>();
}

// Document content ----------------------------------------------------------

int ZKilnerDocumentModel::LineCount(KilnerWnd wnd) const
{
    const Window* w = FindEditor(wnd);
    return w ? w->lines.size() : 0;
}

QByteArray ZKilnerDocumentModel::LineTextOf(KilnerWnd wnd, int line) const
{
    const Window* w = FindEditor(wnd);
    return (w && line >= 0 && line < w->lines.size()) ? w->lines[line].text : QByteArray();
}

QVector<quint16> ZKilnerDocumentModel::LineUnicode(KilnerWnd wnd, int line) const
{
    const Window* w = FindEditor(wnd);
    return (w && line >= 0 && line < w->lines.size()) ? w->lines[line].unicode : QVector<quint16>();
}

QVector<quint16> ZKilnerDocumentModel::LineFonts(KilnerWnd wnd, int line) const
{
    const Window* w = FindEditor(wnd);
    return (w && line >= 0 && line < w->lines.size()) ? w->lines[line].fonts : QVector<quint16>();
}

KilnerColor ZKilnerDocumentModel::Background(KilnerWnd wnd) const
{
    const Window* w = FindEditor(wnd);
    return w ? w->background : 0xFFFFFF;
}

int ZKilnerDocumentModel::LineParaId(KilnerWnd wnd, int line) const
{
    const Window* w = FindEditor(wnd);
    return (w && line >= 0 && line < w->lines.size()) ? w->lines[line].paraId : -1;
}

int ZKilnerDocumentModel::LineCellId(KilnerWnd wnd, int line) const
{
    const Window* w = FindEditor(wnd);
    return (w && line >= 0 && line < w->lines.size()) ? w->lines[line].cellId : -1;
}

const ZKilnerFontTable* ZKilnerDocumentModel::Fonts(KilnerWnd wnd) const
{
    const Window* w = FindEditor(wnd);
    return w ? &w->fonts : nullptr;
}

const ZKilnerParaTable* ZKilnerDocumentModel::Formats(KilnerWnd wnd) const
{
    const Window* w = FindEditor(wnd);
    return w ? &w->formats : nullptr;
}

ZKilnerLineFacts* ZKilnerDocumentModel::LineFacts(KilnerWnd wnd)
{
    Window* w = FindEditor(wnd);
    return w ? &w->facts : nullptr;
}

// Document structure --------------------------------------------------------

ZKilnerDocumentStructure* ZKilnerDocumentModel::Structure(KilnerWnd wnd)
{
    Window* w = FindEditor(wnd);
    return w ? &w->structure : nullptr;
}

const ZKilnerDocumentStructure* ZKilnerDocumentModel::Structure(KilnerWnd wnd) const
{
    const Window* w = FindEditor(wnd);
    return w ? &w->structure : nullptr;
}

// The editor interface ------------------------------------------------------

void* ZKilnerDocumentModel::KilnerAllocUserData(KilnerWnd wnd, int size)
{
    Record("KilnerAllocUserData", wnd, {size});
    Window* w = FindEditor(wnd);
    if (!w || size < 0 || size > UserDataMax)
        return nullptr;
    w->userData.reset();
    if (size == 0)
        return nullptr;
    w->userData.reset(static_cast<char*>(std::calloc(size_t(size), 1)));
    return w->userData.get();
}

void* ZKilnerDocumentModel::KilnerGetUserData(KilnerWnd wnd)
{
    Record("KilnerGetUserData", wnd, {});
    Window* w = FindEditor(wnd);
    return w ? w->userData.get() : nullptr;
}

int ZKilnerDocumentModel::KilnerSetCallback(KilnerWnd wnd, KilnerCallbackProc callback)
{
    Record("KilnerSetCallback", wnd, {callback ? 1 : 0});
    Window* w = FindEditor(wnd);
    if (!w)
        return 0;
    w->callback = callback;
    return 1;
}

KilnerCallbackProc ZKilnerDocumentModel::KilnerGetHostCallback(KilnerWnd wnd)
{
    Record("KilnerGetHostCallback", wnd, {});
    Window* w = FindEditor(wnd);
    return w ? w->options.hostCallback : nullptr;
}

void ZKilnerDocumentModel::FillLine(const Window& w, int line, char* record) const
{
    const Line& l = w.lines[line];
    const int count = l.text.size();
    const int kept = std::min(count, KilnerEditState::LineTextCapacity);
    std::memset(record + KilnerEditState::LineText, 0, KilnerEditState::LineTextCapacity);
    std::memcpy(record + KilnerEditState::LineText, l.text.constData(), size_t(kept));
    char* ids = record + KilnerEditState::LineFontIds;
    std::memset(ids, 0, KilnerEditState::LineTextCapacity);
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
    KilnerEditState::WriteInt(record, KilnerEditState::RowValue, l.cellId);
    KilnerEditState::WriteInt(record, KilnerEditState::LineStyleWord, format->attributes.paraFlags);
    using Extra = ZKilnerLineFacts::Extra;
    const ZKilnerLineFacts& facts = w.facts;
    KilnerEditState::WriteInt(record, KilnerEditState::LinePValue1, facts.LineExtra(line, Extra::PValue1));
    KilnerEditState::WriteInt(record, KilnerEditState::LinePValue2, facts.LineExtra(line, Extra::PValue2));
    KilnerEditState::WriteInt(record, KilnerEditState::LineRuleThickness,
                              facts.LineExtra(line, Extra::RuleThickness));
    int objectId = facts.LineExtra(line, Extra::ObjectId);
    // A drawn object whose character stands in the line is anchored there.
    for (int i = 0; objectId == 0 && i < count; ++i) {
        if (static_cast<unsigned char>(l.text[i]) == KilnerObject && facts.Object(l.fonts[i]))
            objectId = l.fonts[i];
    }
    KilnerEditState::WriteInt(record, KilnerEditState::LineObjectId, objectId);
    KilnerEditState::WriteInt(record, KilnerEditState::LineAuxId, facts.LineExtra(line, Extra::AuxId));
}

int ZKilnerDocumentModel::KilnerGetEditState(KilnerWnd wnd, char* record)
{
    Record("KilnerGetEditState", wnd, {});
    const Window* w = FindEditor(wnd);
    if (!w || !record)
        return 0;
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
    for (auto it = w->keptWords.constBegin(); it != w->keptWords.constEnd(); ++it)
        KilnerEditState::WriteInt(record, it.key(), it.value());
    const QRect& area = w->options.textArea;
    KilnerEditState::WriteInt(record, KilnerEditState::TextAreaLeft, area.left());
    KilnerEditState::WriteInt(record, KilnerEditState::TextAreaTop, area.top());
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
        for (int column : {w->caretColumn, w->caretColumn - 1}) {
            if (fieldControl < 0 && column >= 0 && column < line.text.size() && column < line.fonts.size() &&
                line.text[column] == char(KilnerObject))
                fieldControl = m_formControls.GetFontControl(wnd, line.fonts[column]);
        }
    }
    KilnerEditState::WriteInt(record, KilnerEditState::FieldControlId, fieldControl);
    return 1;
}

int ZKilnerDocumentModel::KilnerGetLineInfo(KilnerWnd wnd, char* record, int line)
{
    Record("KilnerGetLineInfo", wnd, {line});
    const Window* w = FindEditor(wnd);
    if (!w || !record || line < 0 || line >= w->lines.size())
        return 0;
    FillLine(*w, line, record);
    KilnerEditState::WriteInt(record, KilnerEditState::CaretLine, line);
    return 1;
}

int ZKilnerDocumentModel::KilnerSetEditState(KilnerWnd wnd, const char* record)
{
    Record("KilnerSetEditState", wnd, {});
    Window* w = FindEditor(wnd);
    if (!w || !record)
        return 0;
    w->background = KilnerColor(KilnerEditState::ReadInt(record, KilnerEditState::BackgroundColor));
    w->linkStyle = KilnerEditState::ReadInt(record, KilnerEditState::LinkStyle);
    w->linkColor = KilnerColor(KilnerEditState::ReadInt(record, KilnerEditState::LinkColor));
    for (int offset : {KilnerEditState::Reserved2080, KilnerEditState::Reserved2084,
                       KilnerEditState::Reserved2088, KilnerEditState::Reserved2104,
                       KilnerEditState::Reserved2108, KilnerEditState::MouseX, KilnerEditState::MouseY})
        w->keptWords.insert(offset, KilnerEditState::ReadInt(record, offset));
    w->modified = KilnerEditState::ReadInt(record, KilnerEditState::Modified) != 0;
    SetCaret(wnd, KilnerEditState::ReadInt(record, KilnerEditState::CaretLine),
             KilnerEditState::ReadInt(record, KilnerEditState::CaretColumn));
    return 1;
}

int ZKilnerDocumentModel::KilnerIsReadOnly(KilnerWnd wnd)
{
    Record("KilnerIsReadOnly", wnd, {});
    const Window* w = FindEditor(wnd);
    return (w && w->options.readOnly) ? 1 : 0;
}

int ZKilnerDocumentModel::KilnerSetReadOnly(KilnerWnd wnd, int readOnly)
{
    Record("KilnerSetReadOnly", wnd, {readOnly});
    Window* w = FindEditor(wnd);
    if (!w)
        return 0;
    w->options.readOnly = readOnly != 0;
    return 1;
}

int ZKilnerDocumentModel::KilnerEditorOp85(KilnerWnd wnd, int value, int extra)
{
    Record("KilnerEditorOp85", wnd, {value, extra});
    return FindEditor(wnd) ? 1 : 0;
}

int ZKilnerDocumentModel::KilnerDownloadUrl(KilnerWnd wnd, const char* url, const char* localFile, int flag)
{
    Record("KilnerDownloadUrl", wnd, {flag}, QByteArray(url ? url : ""));
    if (!FindEditor(wnd) || !url || !localFile)
        return 0;
    return m_downloader.Download(QByteArray(url), QFile::decodeName(localFile)) ? 1 : 0;
}

int ZKilnerDocumentModel::KilnerGetTempFolder(KilnerWnd wnd, char* buffer, int size)
{
    Record("KilnerGetTempFolder", wnd, {size});
    if (!FindEditor(wnd) || !buffer || size <= 0)
        return 0;
    QByteArray folder = m_tempFolder.isEmpty() ? QFile::encodeName(QDir::tempPath()) : m_tempFolder;
    if (!folder.endsWith('/'))
        folder.append('/');
    if (folder.size() >= size)
        return 0;
    std::memcpy(buffer, folder.constData(), size_t(folder.size()) + 1);
    return 1;
}

int ZKilnerDocumentModel::SetFlagWord(KilnerWnd wnd, int word, int set, int mask)
{
    static const char* const names[8] = {"KilnerSetFlags",  "KilnerSetFlags2", "KilnerSetFlags3",
                                         "KilnerSetFlags4", "KilnerSetFlags5", "KilnerSetFlags6",
                                         "KilnerSetFlags7", "KilnerSetFlags8"};
    Record(names[word], wnd, {set, mask});
    Window* w = FindEditor(wnd);
    if (!w)
        return 0;
    if (set)
        w->flags[word] |= mask;
    else
        w->flags[word] &= ~mask;
    return w->flags[word];
}

void ZKilnerDocumentModel::SetDocCharset(KilnerWnd wnd, int charSet)
{
    if (Window* w = FindEditor(wnd))
        w->docCharset = charSet;
}

// Line and paragraph facts -------------------------------------------------

int ZKilnerDocumentModel::KilnerGetObjectInfo(KilnerWnd wnd, int object, int* width, int* height,
                                              int* lineWidth, int* reserved, int* reserved2, int* flags)
{
    Record("KilnerGetObjectInfo", wnd, {object});
    const Window* w = FindEditor(wnd);
    const ZKilnerLineFacts::DrawingObject* o = w ? w->facts.Object(object) : nullptr;
    if (!o)
        return 0;
    for (int* out : {reserved, reserved2})
        if (out)
            *out = 0;
    if (width)
        *width = o->width;
    if (height)
        *height = o->height;
    if (lineWidth)
        *lineWidth = o->lineWidth;
    if (flags)
        *flags = o->flags;
    return 1;
}

std::intptr_t ZKilnerDocumentModel::SendMessage(KilnerWnd wnd, unsigned message, std::uintptr_t wparam,
                                                std::intptr_t lparam)
{
    Record("SendMessage", wnd, {message, qint64(wparam), qint64(lparam)});
    Window* w = Find(wnd);
    if (!w)
        return 0;
    if (w->editor) {
        if (message == KilnerMsgCommand)
            w->commands.append(unsigned(wparam & 0xFFFF));
        return 0;
    }
    std::intptr_t answer = 0;
    if (const KilnerCallbackProc proc = m_formControls.WindowProc(wnd))
        answer = proc(wnd, message, wparam, lparam);
    else
        answer = w->control.Message(message, wparam, lparam);
    if (ControlView() && Find(wnd))
        ControlView()->ControlChanged(wnd);
    return answer;
}

KilnerWnd ZKilnerDocumentModel::GetDlgItem(KilnerWnd dialog, int id)
{
    Record("GetDlgItem", dialog, {id});
    const Window* w = Find(dialog);
    return w ? w->childById.value(id, 0) : 0;
}

int ZKilnerDocumentModel::SetFocus(KilnerWnd wnd)
{
    Record("SetFocus", wnd, {});
    if (!Find(wnd))
        return 0;
    m_focus = wnd;
    return 1;
}

int ZKilnerDocumentModel::HasScrollBar(KilnerWnd wnd, bool vertical)
{
    Record("HasScrollBar", wnd, {vertical ? 1 : 0});
    const Window* w = FindEditor(wnd);
    if (!w)
        return 0;
    return (vertical ? w->options.verticalScrollBar : w->options.horizontalScrollBar) ? 1 : 0;
}

// Reading ---------------------------------------------------------------------

int ZKilnerDocumentModel::KilnerSetModified(KilnerWnd wnd, int modified)
{
    Record("KilnerSetModified", wnd, {modified});
    Window* w = FindEditor(wnd);
    if (w)
        w->modified = modified != 0;
    return w ? 1 : 0;
}

bool ZKilnerDocumentModel::IsModified(KilnerWnd wnd) const
{
    const Window* w = FindEditor(wnd);
    return w && w->modified;
}

KilnerColor ZKilnerDocumentModel::TextColor(KilnerWnd wnd) const
{
    const Window* w = FindEditor(wnd);
    return w ? w->textColor : 0;
}

QByteArray ZKilnerDocumentModel::DocumentString(KilnerWnd wnd, int item) const
{
    const Window* w = FindEditor(wnd);
    return w ? w->documentStrings.value(item) : QByteArray();
}

void ZKilnerDocumentModel::SetDocName(KilnerWnd wnd, const QByteArray& name)
{
    if (Window* w = FindEditor(wnd))
        w->docName = name;
}

// Lists -----------------------------------------------------------------------

const ZKilnerListTable* ZKilnerDocumentModel::Lists(KilnerWnd wnd) const
{
    const Window* w = FindEditor(wnd);
    return w ? &w->lists : nullptr;
}

// Objects ---------------------------------------------------------------------

int ZKilnerDocumentModel::KilnerGetResolution(KilnerWnd wnd, int* x, int* y, int reserved)
{
    Record("KilnerGetResolution", wnd, {reserved});
    if (!FindEditor(wnd))
        return 0;
    if (x)
        *x = ZKilnerTableStore::ScreenDpi;
    if (y)
        *y = ZKilnerTableStore::ScreenDpi;
    return 1;
}

// Paragraph formats with a property more -------------------------------------

int ZKilnerDocumentModel::KilnerGetZoom(KilnerWnd wnd, int which)
{
    Record("KilnerGetZoom", wnd, {which});
    const ZKilnerPictureStore* store = Pictures(wnd);
    return store ? store->Zoom() : 0;
}

int ZKilnerDocumentModel::KilnerGetFileFolder(KilnerWnd wnd, const char* path, char* folder)
{
    Record("KilnerGetFileFolder", wnd, {}, TextOf(path));
    const QByteArray text = TextOf(path);
    int cut = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == '/' || text[i] == '\\' || text[i] == ':')
            cut = i;
    CopyOutText(folder, cut < 0 ? QByteArray() : text.left(cut + 1));
    return cut < 0 ? 0 : 1;
}

int ZKilnerDocumentModel::KilnerRepaint(KilnerWnd wnd, int reserved)
{
    Record("KilnerRepaint", wnd, {reserved});
    Window* w = FindEditor(wnd);
    if (w)
        w->editing.CountRepaint();
    return w ? 1 : 0;
}

// Frame windows.

void ZKilnerDocumentModel::ResizeTextArea(KilnerWnd wnd, const QRect& textArea)
{
    Window* w = FindEditor(wnd);
    if (!w)
        return;
    w->options.textArea = textArea;
    if (w->callback)
        w->callback(wnd, 2734, 0, 0);
}

// Forms ---------------------------------------------------------------------

int ZKilnerDocumentModel::KilnerPositionToPoint(KilnerWnd wnd, int, int position, int, int* x, int* y)
{
    return m_formControls.PositionToPoint(wnd, position, x, y);
}

int ZKilnerDocumentModel::KilnerSetCaretPos(KilnerWnd wnd, int position, int, int scroll)
{
    Record("KilnerSetCaretPos", wnd, {position, scroll});
    return m_formControls.SetCaretPos(wnd, position);
}

int ZKilnerDocumentModel::KilnerRedisplay(KilnerWnd wnd, int all)
{
    Record("KilnerRedisplay", wnd, {all});
    return FindEditor(wnd) ? (m_formControls.NoteRedisplay(wnd), 1) : 0;
}

int ZKilnerDocumentModel::GetDlgCtrlID(KilnerWnd control)
{
    const Window* w = Find(control);
    return w && !w->editor ? w->control.Id() : 0;
}

KilnerWnd ZKilnerDocumentModel::GetParent(KilnerWnd control)
{
    const Window* w = Find(control);
    return w ? w->parent : 0;
}

KilnerCallbackProc ZKilnerDocumentModel::SetWindowProc(KilnerWnd control, KilnerCallbackProc proc)
{
    Record("SetWindowProc", control, {proc ? 1 : 0});
    return Find(control) ? m_formControls.SetWindowProc(control, proc) : nullptr;
}

std::intptr_t ZKilnerDocumentModel::CallWindowProc(KilnerCallbackProc proc, KilnerWnd wnd, unsigned message,
                                                   std::uintptr_t wparam, std::intptr_t lparam)
{
    Window* w = Find(wnd);
    if (proc)
        return proc(wnd, message, wparam, lparam);
    return w && !w->editor ? w->control.Message(message, wparam, lparam) : 0;
}

int ZKilnerDocumentModel::PostMessageText(KilnerWnd wnd, unsigned message, std::uintptr_t wparam,
                                          const char* text)
{
    Record("PostMessageText", wnd, {message, qint64(wparam)}, text ? text : "");
    return m_formControls.Post(wnd, message, wparam, text);
}

// Writing -------------------------------------------------------------------

int ZKilnerDocumentModel::KilnerCloseWindow(KilnerWnd wnd, int ask)
{
    Record("KilnerCloseWindow", wnd, {ask});
    if (!FindEditor(wnd))
        return 0;
    DestroyWindow(wnd);
    return 1;
}

// Editing commands ------------------------------------------------------------

ZKilnerEditingState* ZKilnerDocumentModel::Editing(KilnerWnd wnd)
{
    Window* w = FindEditor(wnd);
    return w ? &w->editing : nullptr;
}

void ZKilnerDocumentModel::SetSelection(KilnerWnd wnd, int startLine, int startColumn, int endLine,
                                        int endColumn)
{
    if (Window* w = FindEditor(wnd))
        w->editing.SetSelection(
            {ZKilnerEditingState::TextSelection, startLine, startColumn, endLine, endColumn});
}

// Window styles and embedded objects -----------------------------------------

int ZKilnerDocumentModel::SetClipChildren(KilnerWnd wnd, int on)
{
    Record("SetClipChildren", wnd, {on});
    return FindEditor(wnd) ? m_windowStyles.SetClipChildren(wnd, on != 0) : 0;
}

// Views of the child controls -------------------------------------------------

const ZKilnerChildControl* ZKilnerDocumentModel::ChildControl(KilnerWnd control) const
{
    const Window* w = Find(control);
    return w && !w->editor && w->parent ? &w->control : nullptr;
}

std::intptr_t ZKilnerDocumentModel::ControlCommand(KilnerWnd control, int code)
{
    Record("ControlCommand", control, {code});
    const Window* w = Find(control);
    const Window* parent = w && !w->editor ? Find(w->parent) : nullptr;
    if (!parent || !parent->callback)
        return 0;
    return parent->callback(w->parent, KilnerMsgCommand, std::uintptr_t(w->control.Id()), code);
}
