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

bool EndsLine(quint16 c)
{
    return c == KilnerParaEnd || c == KilnerLineBreak || c == KilnerPageBreak || c == KilnerRowEnd ||
           c == KilnerCellEnd;
}

} // namespace

ZKilnerDocumentModel::ZKilnerDocumentModel()
    : ZKilnerModelTables(*this, m_writing), ZKilnerModelPictures(*this, m_formControls, m_writing)
    , ZKilnerModelForms(*this, m_formControls, m_scripts, *this)
    , ZKilnerModelCommands(static_cast<ZKilnerModelCore&>(*this))
    , ZKilnerModelFields(*this, m_writing)
    , ZKilnerModelFonts(*this, m_writing)
    , ZKilnerModelDocument(*this, m_writing, *this)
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

void ZKilnerDocumentModel::SetCaret(KilnerWnd wnd, int line, int column)
{
    if (Window* w = FindEditor(wnd)) {
        w->caretLine = std::clamp(line, 0, w->lines.size() - 1);
        w->caretColumn = std::clamp(column, 0, w->lines[w->caretLine].text.size());
    }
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

int ZKilnerDocumentModel::KilnerSetParaSpacing(KilnerWnd wnd, int before, int after, int line, int extra)
{
    Record("KilnerSetParaSpacing", wnd, {before, after, line, extra});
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

int ZKilnerDocumentModel::KilnerCreateParaId(KilnerWnd wnd, int index, int create,
                                             const KilnerParaAttributes& a, int listRef,
                                             KilnerColor background)
{
    Record("KilnerCreateParaId", wnd,
           {index, create, a.leftIndent, a.rightIndent, a.firstIndent, a.tabId, a.borderId, a.paraFlags,
            a.shading, a.paraFlags2, a.spaceBefore, a.spaceAfter, a.lineSpacing, a.paraOptions, listRef,
            background});
    Window* w = FindEditor(wnd);
    if (!w || index != -1)
        return -1;
    ZKilnerParaTable::Format format;
    format.attributes = a;
    format.listRef = listRef;
    format.background = background;
    return create ? w->formats.FindOrAdd(format) : w->formats.Find(format);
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

int ZKilnerDocumentModel::KilnerGetDocValue(KilnerWnd wnd, int which)
{
    Record("KilnerGetDocValue", wnd, {which});
    const Window* w = FindEditor(wnd);
    if (!w)
        return 0;
    if (which == 26)
        return int(w->background); // the page background colour, 0xFFFFFF none
    return which == 1 ? w->lines.size() : 0;
}

int ZKilnerDocumentModel::KilnerGetDocCharset(KilnerWnd wnd, int, int)
{
    Record("KilnerGetDocCharset", wnd, {});
    const Window* w = FindEditor(wnd);
    return w ? w->docCharset : 0;
}

void ZKilnerDocumentModel::SetDocCharset(KilnerWnd wnd, int charSet)
{
    if (Window* w = FindEditor(wnd))
        w->docCharset = charSet;
}

int ZKilnerDocumentModel::KilnerGetTabSpaces(KilnerWnd wnd, int line, int column)
{
    Record("KilnerGetTabSpaces", wnd, {line, column});
    const Window* w = FindEditor(wnd);
    if (!w || line < 0 || line >= w->lines.size() || column < 0)
        return 0;
    return TabWidth - column % TabWidth;
}

// Line and paragraph facts -------------------------------------------------

int ZKilnerDocumentModel::KilnerGetLineParam(KilnerWnd wnd, int line, int item)
{
    Record("KilnerGetLineParam", wnd, {line, item});
    const Window* w = FindEditor(wnd);
    if (!w || line < 0 || line >= w->lines.size())
        return 0;
    const auto endsParagraph = [w](int l) { return w->lines[l].text.endsWith(char(KilnerParaEnd)); };
    ZKilnerLineFacts::LinePlace place;
    place.firstOfParagraph = line == 0 || endsParagraph(line - 1);
    place.endsParagraph = endsParagraph(line);
    place.lastOfDocument = line == w->lines.size() - 1;
    int given = 0;
    // A line without characters has nothing to write, nor has the line that
    // only anchors a text frame (the frame's division holds its text).
    if (item == 14 && !w->facts.LineParam(line, item, &given)) {
        const Line& l = w->lines[line];
        const bool anchorOnly =
            (l.text.size() == 1 || (l.text.size() == 2 && l.text[1] == char(KilnerParaEnd))) &&
            l.text[0] == char(KilnerObject) && ZKilnerTextFrames::IsFrameObject(l.fonts[0]);
        if (l.text.isEmpty() || anchorOnly)
            return 0;
    }
    // Item 7 is the text frame that holds the line (9999: none).
    if (item == 7 && !w->facts.LineParam(line, item, &given)) {
        // Answered as the frame's drawn object, which the object queries know.
        const int frame = w->lines[line].frameId;
        return frame > 0 ? w->frameObjects.value(frame, frame) : ZKilnerLineFacts::NotSet;
    }
    return w->facts.LineParamAnswer(line, item, place, *w->formats.At(w->lines[line].paraId));
}

int ZKilnerDocumentModel::KilnerGetParaAttr(KilnerWnd wnd, int line, int, int item)
{
    Record("KilnerGetParaAttr", wnd, {line, item});
    const Window* w = FindEditor(wnd);
    if (!w)
        return ZKilnerLineFacts::AttrNotSet;
    const ZKilnerParaTable::Format* format = nullptr;
    if (line < 0)
        format = w->formats.At(-line);
    else if (line < w->lines.size())
        format = w->formats.At(w->lines[line].paraId);
    return w->facts.ParaAttrAnswer(line, item, format);
}

int ZKilnerDocumentModel::KilnerGetParaNumbering(KilnerWnd wnd, int, int line, int, int* start, int, int* style,
                                                 int)
{
    Record("KilnerGetParaNumbering", wnd, {line});
    const Window* w = FindEditor(wnd);
    if (!w || line < 0 || line >= w->lines.size())
        return 0;
    const int listRef = w->formats.At(w->lines[line].paraId)->listRef;
    int first = 1;
    int kind = 0;
    if (listRef == 0 || !w->facts.ListNumbering(listRef, &first, &kind))
        return 0;
    if (start)
        *start = first;
    if (style)
        *style = kind;
    return 1;
}

int ZKilnerDocumentModel::KilnerGetParaSpaceAfter(KilnerWnd wnd, int line)
{
    Record("KilnerGetParaSpaceAfter", wnd, {line});
    const Window* w = FindEditor(wnd);
    if (!w || line < 0 || line >= w->lines.size())
        return 0;
    return w->formats.At(w->lines[line].paraId)->attributes.spaceAfter;
}

int ZKilnerDocumentModel::KilnerIsParaBidi(KilnerWnd wnd, int line)
{
    Record("KilnerIsParaBidi", wnd, {line});
    const Window* w = FindEditor(wnd);
    return w && w->facts.IsBidi(line) ? 1 : 0;
}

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

int ZKilnerDocumentModel::KilnerGetParaAuxData(KilnerWnd wnd, int auxId)
{
    Record("KilnerGetParaAuxData", wnd, {auxId});
    const Window* w = FindEditor(wnd);
    return w ? w->facts.AuxData(auxId) : 0;
}

int ZKilnerDocumentModel::KilnerGetLineChars(KilnerWnd wnd, int line, char* text, std::uint8_t* fonts)
{
    Record("KilnerGetLineChars", wnd, {line});
    const Window* w = FindEditor(wnd);
    if (!w || line < 0 || line >= w->lines.size())
        return -1;
    const Line& l = w->lines[line];
    if (fonts) {
        // A font id that does not fit a byte cannot be given here: the caller
        // must ask for two-byte ids.
        if (std::any_of(l.fonts.begin(), l.fonts.end(), [](quint16 id) { return id > 255; }))
            return -1;
        for (int i = 0; i < l.fonts.size(); ++i)
            fonts[i] = std::uint8_t(l.fonts[i]);
    }
    if (text) {
        std::memcpy(text, l.text.constData(), size_t(l.text.size()));
        text[l.text.size()] = 0;
    }
    return l.text.size();
}

int ZKilnerDocumentModel::KilnerGetLineText(KilnerWnd wnd, int line, char* text, std::uint16_t* fonts)
{
    Record("KilnerGetLineText", wnd, {line});
    const Window* w = FindEditor(wnd);
    if (!w || line < 0 || line >= w->lines.size())
        return -1;
    const Line& l = w->lines[line];
    if (text) {
        std::memcpy(text, l.text.constData(), size_t(l.text.size()));
        text[l.text.size()] = 0;
    }
    if (fonts)
        std::copy(l.fonts.begin(), l.fonts.end(), fonts);
    return l.text.size();
}

int ZKilnerDocumentModel::Append(Window* w, const QVector<quint16>& unicode, int font, int paraId, int cellId,
                                 int frameId)
{
    if (paraId == -1)
        paraId = w->lines.last().paraId; // the format of the line being written
    if (!w->formats.At(paraId) || (cellId != 0 && !w->structure.CellById(cellId)) ||
        (frameId != 0 && !w->structure.HasTextFrame(frameId)))
        return 0;
    // The font of an object character is the object's id; every other
    // character needs a font the window has.
    const bool onlyObjects =
        std::all_of(unicode.begin(), unicode.end(), [](quint16 c) { return c == KilnerObject; });
    if (!onlyObjects && !w->fonts.At(font))
        return 0;
    if (font < 0 || font > 0xFFFF)
        return 0;
    const int paraOptions = w->formats.At(paraId)->attributes.paraOptions;
    for (quint16 c : unicode) {
        const bool mark = ZKilnerWriteQueries::IsSectionMark(c, paraOptions);
        if (mark && !w->lines.last().text.isEmpty())
            w->lines.append(Line{QByteArray(), {}, {}, paraId, cellId, frameId});
        Line& line = w->lines.last();
        line.text.append(char(c > 255 ? quint16(KilnerWidePlaceholder) : c));
        line.unicode.append(c);
        line.fonts.append(quint16(font));
        line.paraId = paraId;
        line.cellId = cellId;
        line.frameId = frameId;
        if (EndsLine(c) || mark)
            w->lines.append(Line{QByteArray(), {}, {}, paraId, cellId, frameId});
    }
    w->modified = w->modified || !unicode.isEmpty();
    return 1;
}

int ZKilnerDocumentModel::KilnerAppendText(KilnerWnd wnd, const char* text, int font, int paraId, int cellId,
                                           int frameId, int tableCell, int parentFrame, int extra)
{
    Record("KilnerAppendText", wnd, {font, paraId, cellId, frameId, tableCell, parentFrame, extra},
           QByteArray(text ? text : ""));
    Window* w = FindEditor(wnd);
    if (!w || !text)
        return 0;
    QVector<quint16> unicode;
    for (const char* p = text; *p; ++p)
        unicode.append(quint16(static_cast<unsigned char>(*p)));
    return Append(w, unicode, font, paraId, cellId, frameId);
}

int ZKilnerDocumentModel::KilnerAppendTextW(KilnerWnd wnd, const std::uint16_t* text, int font, int paraId,
                                            int cellId, int frameId, int tableCell, int parentFrame,
                                            int extra)
{
    QVector<quint16> unicode;
    for (const std::uint16_t* p = text; p && *p; ++p)
        unicode.append(*p);
    Record("KilnerAppendTextW", wnd, {font, paraId, cellId, frameId, tableCell, parentFrame, extra},
           QString::fromUtf16(unicode.constData(), unicode.size()).toUtf8());
    Window* w = FindEditor(wnd);
    if (!w || !text)
        return 0;
    return Append(w, unicode, font, paraId, cellId, frameId);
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

int ZKilnerDocumentModel::KilnerSetLineText(KilnerWnd wnd, int line, const char* text,
                                            const std::uint16_t* fonts)
{
    Record("KilnerSetLineText", wnd, {line}, QByteArray(text ? text : ""));
    Window* w = FindEditor(wnd);
    if (!w || !text || line < 0 || line >= w->lines.size())
        return 0;
    Line& l = w->lines[line];
    const quint16 lastFont = l.fonts.isEmpty() ? 0 : l.fonts.last();
    const int n = int(std::strlen(text));
    for (int i = 0; i < n; ++i)
        if (EndsLine(static_cast<unsigned char>(text[i])) && i != n - 1)
            return 0; // a line end inside the line would split it
    QVector<quint16> unicode(n), lineFonts(n);
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A wide character kept in place keeps its UTF-16 value.
        unicode[i] = (c == KilnerWidePlaceholder && i < l.unicode.size()) ? l.unicode[i] : c;
        lineFonts[i] = fonts ? fonts[i] : lastFont;
    }
    const bool endedLine = !l.text.isEmpty() && EndsLine(static_cast<unsigned char>(l.text.back()));
    const bool endsLine = n > 0 && EndsLine(static_cast<unsigned char>(text[n - 1]));
    // A line end may go only from the line before an empty open last line,
    // and come only to the last line.
    const bool reopens =
        endedLine && !endsLine && line == w->lines.size() - 2 && w->lines.last().text.isEmpty();
    const bool closes = !endedLine && endsLine && line == w->lines.size() - 1;
    if (endedLine != endsLine && !reopens && !closes)
        return 0;
    l.text = QByteArray(text, n);
    l.unicode = unicode;
    l.fonts = lineFonts;
    if (reopens)
        w->lines.removeLast(); // the mark is gone: the line is open again
    else if (closes)
        w->lines.append(Line{QByteArray(), {}, {}, l.paraId, l.cellId, l.frameId});
    w->modified = true;
    return 1;
}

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

int ZKilnerDocumentModel::KilnerLoadTextHandle(KilnerWnd wnd, std::uintptr_t block, int reserved,
                                               int reserved2, int reserved3)
{
    Record("KilnerLoadTextHandle", wnd, {qint64(block), reserved, reserved2, reserved3});
    Window* w = FindEditor(wnd);
    const char* text = w ? TeskGlobalMemory::Lock(block) : nullptr;
    if (!text)
        return 0;
    const QByteArray content(text, int(qstrnlen(text, uint(TeskGlobalMemory::Size(block)))));
    TeskGlobalMemory::Unlock(block);
    w->lines = QVector<Line>(1);
    w->structure = ZKilnerDocumentStructure();
    w->pictures = ZKilnerPictureStore();
    w->tables.Clear();
    w->lists = ZKilnerListTable();
    w->caretLine = w->caretColumn = 0;
    w->editing.ClearSelection(); // it selected text that is gone
    QVector<quint16> unicode;
    for (char c : content)
        unicode.append(quint16(static_cast<unsigned char>(c)));
    return Append(w, unicode, 0, 0, 0, 0);
}

int ZKilnerDocumentModel::KilnerFindTagText(KilnerWnd wnd, const char* text)
{
    Record("KilnerFindTagText", wnd, {}, QByteArray(text ? text : ""));
    const Window* w = FindEditor(wnd);
    if (!w || !text || !*text)
        return -1;
    for (int i = 0; i < w->lines.size(); ++i) {
        const int column = w->lines[i].text.indexOf(text);
        if (column >= 0)
            return i * 65536 + column;
    }
    return -1;
}

int ZKilnerDocumentModel::KilnerGoToPosition(KilnerWnd wnd, int position, int select)
{
    Record("KilnerGoToPosition", wnd, {position, select});
    if (!FindEditor(wnd) || position < 0)
        return 0;
    SetCaret(wnd, position / 65536, position % 65536);
    return 1;
}

void ZKilnerDocumentModel::SetDocName(KilnerWnd wnd, const QByteArray& name)
{
    if (Window* w = FindEditor(wnd))
        w->docName = name;
}

// Lists -----------------------------------------------------------------------

int ZKilnerDocumentModel::KilnerFindList(KilnerWnd wnd, const char* name)
{
    Record("KilnerFindList", wnd, {}, QByteArray(name ? name : ""));
    const Window* w = FindEditor(wnd);
    return w && name ? w->lists.Find(name) : 0;
}

int ZKilnerDocumentModel::KilnerCreateList(KilnerWnd wnd, int kind, int reserved, int reserved2,
                                           const char* name, int simple, int reserved3)
{
    Record("KilnerCreateList", wnd, {kind, reserved, reserved2, simple, reserved3},
           QByteArray(name ? name : ""));
    Window* w = FindEditor(wnd);
    return w && name ? w->lists.Create(name) : 0;
}

int ZKilnerDocumentModel::KilnerCreateListOverride(KilnerWnd wnd, int kind, int reserved, int reserved2,
                                                   int listId, int reserved3, int reserved4)
{
    Record("KilnerCreateListOverride", wnd, {kind, reserved, reserved2, listId, reserved3, reserved4});
    Window* w = FindEditor(wnd);
    return w ? w->lists.CreateOverride(listId) : 0;
}

int ZKilnerDocumentModel::KilnerSetListLevel(KilnerWnd wnd, int kind, int listId, int level, int start,
                                             int numbering, int reserved, const char* text, int reserved2,
                                             int reserved3)
{
    Record("KilnerSetListLevel", wnd, {kind, listId, level, start, numbering, reserved, reserved2, reserved3},
           QByteArray(text ? text : ""));
    Window* w = FindEditor(wnd);
    return w && w->lists.SetLevel(listId, level, {start, numbering, QByteArray(text ? text : "")}) ? 1 : 0;
}

int ZKilnerDocumentModel::KilnerGetListRefWithStyle(KilnerWnd wnd, int overrideId, int level, int style)
{
    Record("KilnerGetListRefWithStyle", wnd, {overrideId, level, style});
    Window* w = FindEditor(wnd);
    return w ? w->lists.Reference(overrideId, level, style) : 0;
}

const ZKilnerListTable* ZKilnerDocumentModel::Lists(KilnerWnd wnd) const
{
    const Window* w = FindEditor(wnd);
    return w ? &w->lists : nullptr;
}

// Objects ---------------------------------------------------------------------

int ZKilnerDocumentModel::KilnerCreateTextFrame(KilnerWnd wnd, int kind, int left, int top, int width,
                                                int height, int parentFrame, int borderWidth,
                                                KilnerColor borderColor, int flags, int flags2, int reserved,
                                                int* frameId, int reserved2)
{
    Record("KilnerCreateTextFrame", wnd,
           {kind, left, top, width, height, parentFrame, borderWidth, qint64(borderColor), flags, flags2,
            reserved, reserved2});
    Window* w = FindEditor(wnd);
    if (frameId)
        *frameId = 0;
    if (!w || (parentFrame != 0 && !w->structure.HasTextFrame(parentFrame)) ||
        w->nextFrameObject > ZKilnerTextFrames::LastFrameObject)
        return 0;
    const int id =
        w->structure.AddTextFrame(QRect(left, top, std::max(width, 0), std::abs(height)), parentFrame);
    if (frameId)
        *frameId = id;
    // The frame is a drawn object too, answering the placement queries.
    const int object = w->nextFrameObject++;
    w->facts.SetDrawingObject(object, ZKilnerTextFrames::FrameObject(left, top, width, height, borderWidth,
                                                                     flags, LeftMargin, PageHeight));
    w->frameObjects.insert(id, object);
    return object;
}

int ZKilnerDocumentModel::KilnerSetFrameParam(KilnerWnd wnd, int frameObject, int item, int value)
{
    Record("KilnerSetFrameParam", wnd, {frameObject, item, value});
    Window* w = FindEditor(wnd);
    const ZKilnerLineFacts::DrawingObject* known = w ? w->facts.Object(frameObject) : nullptr;
    if (!known)
        return 0;
    ZKilnerLineFacts::DrawingObject changed = *known;
    ZKilnerTextFrames::SetParam(changed, item, value);
    w->facts.SetDrawingObject(frameObject, changed);
    return 1;
}

int ZKilnerDocumentModel::KilnerCreateBlockBox(KilnerWnd wnd, int parentBox, int height, int leftIndent,
                                               int rightIndent, KilnerColor background, int flags)
{
    Record("KilnerCreateBlockBox", wnd,
           {parentBox, height, leftIndent, rightIndent, qint64(background), flags});
    Window* w = FindEditor(wnd);
    if (!w)
        return 0;
    // The box starts at the line being written.
    const int line = w->lines.size() - 1;
    return w->structure.AddBlockBox({line, line, 0}, w->lines.size());
}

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

template <typename Change>
int ZKilnerDocumentModel::DerivedFormat(KilnerWnd wnd, int paraId, Change change)
{
    Window* w = FindEditor(wnd);
    const ZKilnerParaTable::Format* base = w ? w->formats.At(paraId) : nullptr;
    if (!base)
        return -1;
    ZKilnerParaTable::Format format = *base;
    change(format);
    return w->formats.FindOrAdd(format);
}

int ZKilnerDocumentModel::KilnerParaIdWithDirection(KilnerWnd wnd, int paraId, int direction)
{
    Record("KilnerParaIdWithDirection", wnd, {paraId, direction});
    return DerivedFormat(wnd, paraId, [&](ZKilnerParaTable::Format& f) { f.direction = direction; });
}

int ZKilnerDocumentModel::KilnerParaIdWithBlockSize(KilnerWnd wnd, int paraId, int blockValue, int blockHeight)
{
    Record("KilnerParaIdWithBlockSize", wnd, {paraId, blockValue, blockHeight});
    return DerivedFormat(wnd, paraId, [&](ZKilnerParaTable::Format& f) {
        f.blockValue = blockValue;
        f.blockHeight = blockHeight;
    });
}

int ZKilnerDocumentModel::KilnerParaIdWithRule(KilnerWnd wnd, int paraId, KilnerColor color, int height)
{
    Record("KilnerParaIdWithRule", wnd, {paraId, qint64(color), height});
    return DerivedFormat(wnd, paraId, [&](ZKilnerParaTable::Format& f) {
        f.ruleColor = color;
        f.ruleHeight = height;
    });
}

int ZKilnerDocumentModel::KilnerParaIdInBlockBox(KilnerWnd wnd, int paraId, int blockBox)
{
    Record("KilnerParaIdInBlockBox", wnd, {paraId, blockBox});
    return DerivedFormat(wnd, paraId, [&](ZKilnerParaTable::Format& f) { f.blockBox = blockBox; });
}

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

KilnerWnd ZKilnerDocumentModel::KilnerCreateChildWindow(KilnerWnd parent, const char* className,
                                                        const char* title, int style, int x, int y, int width,
                                                        int height)
{
    Record("KilnerCreateChildWindow", parent, {style, x, y, width, height}, TextOf(title));
    Window* owner = FindEditor(parent);
    if (!owner || TextOf(className) != "Kilner19Class" || width < 0 || height < 0)
        return 0;
    WindowOptions options;
    options.textArea = QRect(0, 0, width, height);
    options.verticalScrollBar = (style & 0x00200000) != 0;
    const KilnerWnd wnd = CreateEditorWindow(options);
    Find(wnd)->parent = parent;
    owner->children.append(wnd);
    m_frameTree.Add(wnd, {parent, TextOf(className), TextOf(title), style, QRect(x, y, width, height), 0});
    return wnd;
}

void ZKilnerDocumentModel::ResizeTextArea(KilnerWnd wnd, const QRect& textArea)
{
    Window* w = FindEditor(wnd);
    if (!w)
        return;
    w->options.textArea = textArea;
    if (w->callback)
        w->callback(wnd, 2734, 0, 0);
}

int ZKilnerDocumentModel::KilnerMoveWindow(KilnerWnd wnd, int x, int y, int width, int height, int repaint)
{
    Record("KilnerMoveWindow", wnd, {x, y, width, height, repaint});
    Window* w = FindEditor(wnd);
    if (!w || !m_frameTree.Move(wnd, QRect(x, y, width, height)))
        return 0;
    w->options.textArea = QRect(0, 0, width, height);
    if (w->callback)
        w->callback(wnd, 2734, 0, 0);
    return 1;
}

int ZKilnerDocumentModel::KilnerDestroyWindow(KilnerWnd wnd)
{
    Record("KilnerDestroyWindow", wnd, {});
    if (!Find(wnd))
        return 0;
    DestroyWindow(wnd);
    return 1;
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

int ZKilnerDocumentModel::KilnerFindStyledText(KilnerWnd wnd, int kind, int* line, int* column, int* length)
{
    Record("KilnerFindStyledText", wnd, {kind, line ? *line : -1, column ? *column : -1});
    // Object characters (pictures and controls) by their character; other
    // kinds by the style bits of the runs' fonts.
    if (kind == PictureFontStyle)
        return m_formControls.FindStyledText(wnd, kind, line, column, length);
    return m_writing.FindStyledText(wnd, kind, line, column, length);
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

int ZKilnerDocumentModel::KilnerTestLineFlags(KilnerWnd wnd, int line, int mask)
{
    Record("KilnerTestLineFlags", wnd, {line, mask});
    return m_writing.TestLineFlags(wnd, line, mask);
}

int ZKilnerDocumentModel::KilnerIsLineMarked(KilnerWnd wnd, int line)
{
    Record("KilnerIsLineMarked", wnd, {line});
    return m_writing.IsLineMarked(wnd, line);
}

int ZKilnerDocumentModel::KilnerGetLineCharsEx(KilnerWnd wnd, int line, char* text, std::uint8_t* leadBytes,
                                               std::uint16_t* fonts)
{
    Record("KilnerGetLineCharsEx", wnd, {line});
    return m_writing.GetLineCharsEx(wnd, line, text, leadBytes, fonts);
}

int ZKilnerDocumentModel::KilnerGetLineUnicode(KilnerWnd wnd, int line, std::uint16_t* buffer)
{
    Record("KilnerGetLineUnicode", wnd, {line});
    return m_writing.GetLineUnicode(wnd, line, buffer);
}

int ZKilnerDocumentModel::KilnerGetLineFlags(KilnerWnd wnd, int line, int* paraId, int* cellId, int* flags)
{
    Record("KilnerGetLineFlags", wnd, {line});
    Window* w = FindEditor(wnd);
    if (!w || !Ops(*w).GetLineFlags(line, cellId, flags))
        return 0;
    if (paraId)
        *paraId = w->lines[line].paraId;
    return 1;
}

int ZKilnerDocumentModel::KilnerGetSpecialChar(KilnerWnd wnd, int reserved, int item)
{
    Record("KilnerGetSpecialChar", wnd, {reserved, item});
    return FindEditor(wnd) ? ZKilnerWriteQueries::GetSpecialChar(item) : 0;
}

int ZKilnerDocumentModel::KilnerGetParaList(KilnerWnd wnd, int line, int* bullet, int* level, int* overrideId,
                                            int* listFlags)
{
    Record("KilnerGetParaList", wnd, {line});
    return m_writing.GetParaList(wnd, line, bullet, level, overrideId, listFlags);
}

int ZKilnerDocumentModel::KilnerGetOverrideList(KilnerWnd wnd, int overrideId, int* listId,
                                                int* overriddenLevels)
{
    Record("KilnerGetOverrideList", wnd, {overrideId});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).GetOverrideList(overrideId, listId, overriddenLevels) : 0;
}

int ZKilnerDocumentModel::KilnerFindStyleEnd(KilnerWnd wnd, int style, int* line, int* column)
{
    Record("KilnerFindStyleEnd", wnd, {style, line ? *line : -1, column ? *column : -1});
    return m_writing.FindStyleEnd(wnd, style, line, column);
}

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

int ZKilnerDocumentModel::KilnerIsTextLine(KilnerWnd wnd, int line)
{
    Record("KilnerIsTextLine", wnd, {line});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).IsTextLine(line) : 0;
}

int ZKilnerDocumentModel::KilnerGetParaAttribs(KilnerWnd wnd, int line, KilnerParaAttributes* attributes)
{
    Record("KilnerGetParaAttribs", wnd, {line});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).GetParaAttribs(line, attributes) : 0;
}

int ZKilnerDocumentModel::KilnerCreateParaIdPlain(KilnerWnd wnd, int index, int create,
                                                  const KilnerParaAttributes& a)
{
    return KilnerCreateParaId(wnd, index, create, a, 0, 0xFFFFFF);
}

int ZKilnerDocumentModel::KilnerSetParaId(KilnerWnd wnd, int firstLine, int lastLine, int paraId)
{
    Record("KilnerSetParaId", wnd, {firstLine, lastLine, paraId});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).SetParaId(firstLine, lastLine, paraId) : 0;
}

int ZKilnerDocumentModel::KilnerSetParaFlags(KilnerWnd wnd, int firstLine, int lastLine, int flags)
{
    Record("KilnerSetParaFlags", wnd, {firstLine, lastLine, flags});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).SetParaFlags(firstLine, lastLine, flags) : 0;
}

int ZKilnerDocumentModel::KilnerGetListInfo(KilnerWnd wnd, int listId, int* levels)
{
    Record("KilnerGetListInfo", wnd, {listId});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).GetListInfo(listId, levels) : 0;
}

int ZKilnerDocumentModel::KilnerGetListLevel(KilnerWnd wnd, int definition, int id, int level, int* style,
                                             char* text)
{
    Record("KilnerGetListLevel", wnd, {definition, id, level});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).GetListLevel(definition, id, level, style, text) : 0;
}

int ZKilnerDocumentModel::KilnerGetListLevelRef(KilnerWnd wnd, int overrideId, int level)
{
    Record("KilnerGetListLevelRef", wnd, {overrideId, level});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).GetListLevelRef(overrideId, level) : 0;
}

int ZKilnerDocumentModel::KilnerInsertTextPara(KilnerWnd wnd, const char* text, int, int paraId, int repaint)
{
    Record("KilnerInsertTextPara", wnd, {paraId, repaint}, QByteArray(text ? text : ""));
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).InsertTextPara(text, paraId, repaint) : 0;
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
