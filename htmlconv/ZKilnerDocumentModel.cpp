#include "ZKilnerDocumentModel.h"

#include "TeskCodePage.h"
#include "TeskGlobalMemory.h"
#include "ZKilnerRtfReader.h"

#include <QDir>
#include <QFile>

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

struct ZKilnerDocumentModel::Window
{
    struct FreeDeleter
    {
        void operator()(char* block) const { std::free(block); }
    };

    bool editor = false;
    WindowOptions options;
    KilnerWnd parent = 0;

    // Editor windows.
    QVector<Line> lines = QVector<Line>(1);
    ZKilnerFontTable fonts;
    ZKilnerParaTable formats;
    ZKilnerLineFacts facts;
    int flags[8] = {};
    KilnerCallbackProc callback = nullptr;
    std::unique_ptr<char, FreeDeleter> userData;
    KilnerColor background = 0xFFFFFF;
    int htmlSize = 0; // the HTML size code last told
    int linkStyle = 0x4080;
    KilnerColor linkColor = 0xFF0000;
    QMap<int, int> keptWords; // words of the state record the model only keeps
    bool modified = false;
    int caretLine = 0;
    int caretColumn = 0;
    int docCharset = 0;
    QList<unsigned> commands;
    ZKilnerDocumentStructure structure;
    ZKilnerListTable lists;
    ZKilnerEditingState editing;
    QMap<int, QByteArray> documentStrings;
    QByteArray docName;
    KilnerColor textColor = 0;
    int bkPicture = 0;
    int nextObjectId = 1;

    // A child control's own state, and the controls of a dialog.
    ZKilnerChildControl control;
    QVector<KilnerWnd> children;
};

ZKilnerDocumentModel::ZKilnerDocumentModel() = default;
ZKilnerDocumentModel::~ZKilnerDocumentModel() = default;

KilnerWnd ZKilnerDocumentModel::CreateEditorWindow(const WindowOptions& options)
{
    auto w = std::make_unique<Window>();
    w->editor = true;
    w->options = options;
    const KilnerWnd handle = m_nextHandle;
    m_nextHandle += 4;
    m_windows.emplace(handle, std::move(w));
    return handle;
}

KilnerWnd ZKilnerDocumentModel::CreateDialog()
{
    const KilnerWnd handle = m_nextHandle;
    m_nextHandle += 4;
    m_windows.emplace(handle, std::make_unique<Window>());
    return handle;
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
    const KilnerWnd handle = m_nextHandle;
    m_nextHandle += 4;
    owner->children.append(handle);
    m_windows.emplace(handle, std::move(w));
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
    for (KilnerWnd child : children)
        DestroyWindow(child);
    if (Window* owner = Find(w->parent))
        owner->children.removeAll(wnd);
    if (m_focus == wnd)
        m_focus = 0;
    m_windows.erase(wnd);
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

ZKilnerDocumentModel::Window* ZKilnerDocumentModel::Find(KilnerWnd wnd) const
{
    const auto it = m_windows.find(wnd);
    return it == m_windows.end() ? nullptr : it->second.get();
}

ZKilnerDocumentModel::Window* ZKilnerDocumentModel::FindEditor(KilnerWnd wnd) const
{
    Window* w = Find(wnd);
    return (w && w->editor) ? w : nullptr;
}

void ZKilnerDocumentModel::Record(const char* name, KilnerWnd wnd, std::initializer_list<qint64> args,
                                  const QByteArray& text)
{
    if (m_recording)
        m_calls.append(Call{QByteArray(name), wnd, QVector<qint64>(args), text});
}

int ZKilnerDocumentModel::CallCount(const QByteArray& name) const
{
    return int(std::count_if(m_calls.begin(), m_calls.end(), [&](const Call& c) { return c.name == name; }));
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
    KilnerEditState::WriteInt(record, KilnerEditState::LineObjectId, facts.LineExtra(line, Extra::ObjectId));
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
    KilnerEditState::WriteInt(record, KilnerEditState::FieldControlId, -1);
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
    for (int offset :
         {KilnerEditState::Reserved2080, KilnerEditState::Reserved2084, KilnerEditState::Reserved2088,
          KilnerEditState::Reserved2104, KilnerEditState::Reserved2108})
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

int ZKilnerDocumentModel::KilnerGetFontInfo(KilnerWnd wnd, int font, char* typeface, int* points,
                                            int* styleBits)
{
    Record("KilnerGetFontInfo", wnd, {font});
    const Window* w = FindEditor(wnd);
    const ZKilnerFontTable::Font* f = w ? w->fonts.At(font) : nullptr;
    if (!f)
        return 0;
    if (typeface)
        std::memcpy(typeface, f->typeface.constData(), size_t(f->typeface.size()) + 1);
    if (points)
        *points = f->points;
    if (styleBits)
        *styleBits = f->style;
    return 1;
}

int ZKilnerDocumentModel::KilnerGetFontColors(KilnerWnd wnd, int font, KilnerColor* text,
                                              KilnerColor* background)
{
    Record("KilnerGetFontColors", wnd, {font});
    const Window* w = FindEditor(wnd);
    const ZKilnerFontTable::Font* f = w ? w->fonts.At(font) : nullptr;
    if (!f)
        return 0;
    if (text)
        *text = f->text;
    if (background)
        *background = f->background;
    return 1;
}

int ZKilnerDocumentModel::KilnerSetFontEntry(KilnerWnd wnd, int index, int create, const char* typeface,
                                             int points, int style, KilnerColor text, KilnerColor background,
                                             int reserved, int auxiliaryId, int scalable, int reserved2,
                                             int passThrough, int charSet)
{
    Record("KilnerSetFontEntry", wnd,
           {index, create, points, style, text, background, reserved, auxiliaryId, scalable, reserved2,
            passThrough, charSet},
           QByteArray(typeface ? typeface : ""));
    Window* w = FindEditor(wnd);
    if (!w || !typeface || points < 0)
        return -1;
    ZKilnerFontTable::Font font;
    font.typeface = QByteArray(typeface);
    font.points = points;
    font.style = style;
    font.text = text;
    font.background = background;
    font.auxiliaryId = auxiliaryId;
    font.scalable = scalable;
    font.passThrough = passThrough;
    font.charSet = charSet;
    font.htmlSize = w->htmlSize;
    w->htmlSize = 0; // the code told goes with this one definition
    if (index == -1)
        return create ? w->fonts.FindOrAdd(font) : w->fonts.Find(font);
    return w->fonts.Define(index, font);
}

int ZKilnerDocumentModel::KilnerSetFontHtmlSize(KilnerWnd wnd, int code)
{
    Record("KilnerSetFontHtmlSize", wnd, {code});
    Window* w = FindEditor(wnd);
    if (!w)
        return 0;
    w->htmlSize = code;
    return 1;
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

int ZKilnerDocumentModel::KilnerGetFontParam(KilnerWnd wnd, int font, int item)
{
    Record("KilnerGetFontParam", wnd, {font, item});
    const Window* w = FindEditor(wnd);
    const ZKilnerFontTable::Font* f = w ? w->fonts.At(font) : nullptr;
    if (!f)
        return 0;
    // The model keeps no characters a write would leave out (item 16).
    return item == 2 ? f->charSet : 0;
}

int ZKilnerDocumentModel::KilnerTextToUnicode(KilnerWnd wnd, const char* text, std::uint16_t* buffer,
                                              int charSet)
{
    Record("KilnerTextToUnicode", wnd, {charSet});
    if (!FindEditor(wnd) || !text || !buffer)
        return 0;
    const QString unicode = TeskCodePage::ToUnicode(QByteArray(text), charSet).left(99);
    std::memcpy(buffer, unicode.utf16(), size_t(unicode.size()) * sizeof(std::uint16_t));
    buffer[unicode.size()] = 0;
    return unicode.size();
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

int ZKilnerDocumentModel::KilnerGetObjectAttr(KilnerWnd wnd, int object, int item)
{
    Record("KilnerGetObjectAttr", wnd, {object, item});
    const Window* w = FindEditor(wnd);
    const ZKilnerLineFacts::DrawingObject* o = w ? w->facts.Object(object) : nullptr;
    return o ? o->attributes.value(item, ZKilnerLineFacts::NotSet) : ZKilnerLineFacts::NotSet;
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
    for (quint16 c : unicode) {
        Line& line = w->lines.last();
        line.text.append(char(c > 255 ? quint16(KilnerWidePlaceholder) : c));
        line.unicode.append(c);
        line.fonts.append(quint16(font));
        line.paraId = paraId;
        line.cellId = cellId;
        line.frameId = frameId;
        if (EndsLine(c))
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
    return w->control.Message(message, wparam, lparam);
}

KilnerWnd ZKilnerDocumentModel::GetDlgItem(KilnerWnd dialog, int id)
{
    Record("GetDlgItem", dialog, {id});
    const Window* w = Find(dialog);
    if (!w)
        return 0;
    for (KilnerWnd child : w->children) {
        if (Find(child)->control.Id() == id)
            return child;
    }
    return 0;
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

int ZKilnerDocumentModel::KilnerMarkReadStart(KilnerWnd wnd, int value)
{
    Record("KilnerMarkReadStart", wnd, {value});
    return FindEditor(wnd) ? 1 : 0;
}

int ZKilnerDocumentModel::KilnerGetPageExtent(KilnerWnd wnd, int section, int* width, int* height)
{
    Record("KilnerGetPageExtent", wnd, {section});
    if (!FindEditor(wnd))
        return 0;
    if (width)
        *width = PageWidth;
    if (height)
        *height = PageHeight;
    return 1;
}

int ZKilnerDocumentModel::KilnerGetSectionParam(KilnerWnd wnd, int section, int item)
{
    Record("KilnerGetSectionParam", wnd, {section, item});
    return FindEditor(wnd) && item == 15 ? LeftMargin : 0;
}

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

int ZKilnerDocumentModel::KilnerSetTextColor(KilnerWnd wnd, KilnerColor color, int reserved)
{
    Record("KilnerSetTextColor", wnd, {qint64(color), reserved});
    Window* w = FindEditor(wnd);
    if (w)
        w->textColor = color;
    return w ? 1 : 0;
}

KilnerColor ZKilnerDocumentModel::TextColor(KilnerWnd wnd) const
{
    const Window* w = FindEditor(wnd);
    return w ? w->textColor : 0;
}

int ZKilnerDocumentModel::KilnerSetBackgroundColor(KilnerWnd wnd, KilnerColor color)
{
    Record("KilnerSetBackgroundColor", wnd, {qint64(color)});
    Window* w = FindEditor(wnd);
    if (w)
        w->background = color;
    return w ? 1 : 0;
}

int ZKilnerDocumentModel::KilnerReformat(KilnerWnd wnd, int reserved)
{
    Record("KilnerReformat", wnd, {reserved});
    return FindEditor(wnd) ? 1 : 0;
}

int ZKilnerDocumentModel::KilnerRecalcTables(KilnerWnd wnd)
{
    Record("KilnerRecalcTables", wnd, {});
    return FindEditor(wnd) ? 1 : 0;
}

int ZKilnerDocumentModel::KilnerIsFixedPitchFont(KilnerWnd wnd, const char* typeface)
{
    Record("KilnerIsFixedPitchFont", wnd, {}, QByteArray(typeface ? typeface : ""));
    if (!FindEditor(wnd) || !typeface)
        return 0;
    const QByteArray face = QByteArray(typeface).toLower();
    return face.startsWith("courier") || face.contains("mono") || face == "fixedsys" || face == "terminal" ||
           face == "consolas" || face == "lucida console";
}

int ZKilnerDocumentModel::KilnerSetDocumentString(KilnerWnd wnd, int item, const char* text)
{
    Record("KilnerSetDocumentString", wnd, {item}, QByteArray(text ? text : ""));
    Window* w = FindEditor(wnd);
    if (!w)
        return 0;
    w->documentStrings.insert(item, QByteArray(text ? text : ""));
    return 1;
}

QByteArray ZKilnerDocumentModel::DocumentString(KilnerWnd wnd, int item) const
{
    const Window* w = FindEditor(wnd);
    return w ? w->documentStrings.value(item) : QByteArray();
}

int ZKilnerDocumentModel::KilnerSetBkPicture(KilnerWnd wnd, int pictureId, int mode, int reserved)
{
    Record("KilnerSetBkPicture", wnd, {pictureId, mode, reserved});
    Window* w = FindEditor(wnd);
    if (!w || (pictureId != 0 && w->structure.Picture(pictureId).isNull()))
        return 0;
    w->bkPicture = pictureId;
    return 1;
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
    w->lists = ZKilnerListTable();
    w->caretLine = w->caretColumn = 0;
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

int ZKilnerDocumentModel::KilnerGetDocName(KilnerWnd wnd, int reserved, char* buffer)
{
    Record("KilnerGetDocName", wnd, {reserved});
    const Window* w = FindEditor(wnd);
    if (!w || !buffer || w->docName.isEmpty() || w->docName.size() >= 300)
        return 0;
    std::memcpy(buffer, w->docName.constData(), size_t(w->docName.size()) + 1);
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

int ZKilnerDocumentModel::KilnerCreateHorizontalRule(KilnerWnd wnd, int reserved, int width, int height,
                                                     KilnerColor color, int flags)
{
    Record("KilnerCreateHorizontalRule", wnd, {reserved, width, height, qint64(color), flags});
    Window* w = FindEditor(wnd);
    if (!w || width < -100 || height < 0)
        return 0;
    w->structure.AddRule({width, height, flags});
    return w->nextObjectId++;
}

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
    if (!w || (parentFrame != 0 && !w->structure.HasTextFrame(parentFrame)))
        return 0;
    const int id =
        w->structure.AddTextFrame(QRect(left, top, std::max(width, 0), std::abs(height)), parentFrame);
    if (frameId)
        *frameId = id;
    return w->nextObjectId++;
}

int ZKilnerDocumentModel::KilnerSetFrameParam(KilnerWnd wnd, int frameObject, int item, int value)
{
    Record("KilnerSetFrameParam", wnd, {frameObject, item, value});
    return FindEditor(wnd) && frameObject > 0 ? 1 : 0;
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

int ZKilnerDocumentModel::KilnerCreateTable(KilnerWnd wnd, int parentCell)
{
    Record("KilnerCreateTable", wnd, {parentCell});
    Window* w = FindEditor(wnd);
    return w ? w->structure.CreateTable(1, 1, parentCell) : 0;
}

int ZKilnerDocumentModel::KilnerCreateTableCell(KilnerWnd wnd, int tableId, int row, int column)
{
    Record("KilnerCreateTableCell", wnd, {tableId, row, column});
    Window* w = FindEditor(wnd);
    return w ? w->structure.AddCell(tableId, row, column) : 0;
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

int ZKilnerDocumentModel::KilnerFontIdWithDirection(KilnerWnd wnd, int font, int direction)
{
    Record("KilnerFontIdWithDirection", wnd, {font, direction});
    Window* w = FindEditor(wnd);
    const ZKilnerFontTable::Font* base = w ? w->fonts.At(font) : nullptr;
    if (!base)
        return -1;
    ZKilnerFontTable::Font derived = *base;
    derived.direction = direction;
    return w->fonts.FindOrAdd(derived);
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

int ZKilnerDocumentModel::KilnerGetLineFlags(KilnerWnd wnd, int line, int* cellId, int* flags)
{
    Record("KilnerGetLineFlags", wnd, {line});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).GetLineFlags(line, cellId, flags) : 0;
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

int ZKilnerDocumentModel::KilnerGetParaList(KilnerWnd wnd, int, int line, int* bullet, int* level,
                                            int* overrideId)
{
    Record("KilnerGetParaList", wnd, {line});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).GetParaList(line, bullet, level, overrideId) : 0;
}

int ZKilnerDocumentModel::KilnerGetOverrideList(KilnerWnd wnd, int overrideId, int* listId,
                                                int* overriddenLevels)
{
    Record("KilnerGetOverrideList", wnd, {overrideId});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).GetOverrideList(overrideId, listId, overriddenLevels) : 0;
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

int ZKilnerDocumentModel::KilnerGetFontStyle(KilnerWnd wnd, int font, int* style, int* auxiliaryId)
{
    Record("KilnerGetFontStyle", wnd, {font});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).GetFontStyle(font, style, auxiliaryId) : 0;
}

int ZKilnerDocumentModel::KilnerGetFontHtmlSize(KilnerWnd wnd, int font)
{
    Record("KilnerGetFontHtmlSize", wnd, {font});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).GetFontHtmlSize(font) : 0;
}

int ZKilnerDocumentModel::KilnerSetTableWidth(KilnerWnd wnd, int table, int width)
{
    Record("KilnerSetTableWidth", wnd, {table, width});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).SetTableWidth(table, width) : 0;
}

int ZKilnerDocumentModel::KilnerRepaint(KilnerWnd wnd, int reserved)
{
    Record("KilnerRepaint", wnd, {reserved});
    Window* w = FindEditor(wnd);
    if (w)
        w->editing.CountRepaint();
    return w ? 1 : 0;
}

int ZKilnerDocumentModel::KilnerBeginCharEdit(KilnerWnd wnd)
{
    Record("KilnerBeginCharEdit", wnd, {});
    Window* w = FindEditor(wnd);
    if (w)
        w->editing.CountCharEdit();
    return w ? 1 : 0;
}

int ZKilnerDocumentModel::KilnerGetCaretFont(KilnerWnd wnd)
{
    Record("KilnerGetCaretFont", wnd, {});
    const Window* w = FindEditor(wnd);
    return w ? w->editing.CaretFont() : 0;
}

int ZKilnerDocumentModel::KilnerSetCaretFont(KilnerWnd wnd, int font)
{
    Record("KilnerSetCaretFont", wnd, {font});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).SetCaretFont(font) : 0;
}

int ZKilnerDocumentModel::KilnerReadRtfFile(KilnerWnd wnd, const char* fileName)
{
    Record("KilnerReadRtfFile", wnd, {}, QByteArray(fileName ? fileName : ""));
    Window* w = FindEditor(wnd);
    if (!w)
        return 0;
    Ops(*w).ResetForLoad();
    QFile file(QFile::decodeName(fileName ? fileName : ""));
    if (!fileName || !file.open(QIODevice::ReadOnly))
        return 0;
    const int done = ZKilnerRtfReader(*this, wnd).Read(file.readAll()) ? 1 : 0;
    w->modified = false;
    return done;
}

// Hyperlinks, pictures and rules ---------------------------------------------

int ZKilnerDocumentModel::KilnerGetFontObjectType(KilnerWnd wnd, int font)
{
    Record("KilnerGetFontObjectType", wnd, {font});
    return 0; // the model's fonts carry no objects
}

int ZKilnerDocumentModel::KilnerPictureName(KilnerWnd wnd, int picture, int get, char* name)
{
    Record("KilnerPictureName", wnd, {picture, get}, get || !name ? QByteArray() : QByteArray(name));
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).PictureName(picture, get, name) : 0;
}

int ZKilnerDocumentModel::KilnerLoadPictureFile(KilnerWnd wnd, const char* fileName, int verticalAlign)
{
    Record("KilnerLoadPictureFile", wnd, {verticalAlign}, QByteArray(fileName ? fileName : ""));
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).LoadPictureFile(fileName, verticalAlign) : 0;
}

int ZKilnerDocumentModel::KilnerSavePicture(KilnerWnd wnd, int picture, int format, const char* fileName)
{
    Record("KilnerSavePicture", wnd, {picture, format}, QByteArray(fileName ? fileName : ""));
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).SavePicture(picture, format, fileName) : 0;
}

int ZKilnerDocumentModel::KilnerInsertHyperlink(KilnerWnd wnd, const char* text, const char* fieldData,
                                                int picture, int option)
{
    Record("KilnerInsertHyperlink", wnd, {picture, option}, QByteArray(fieldData ? fieldData : ""));
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).InsertHyperlink(text, fieldData, picture, option) : -1;
}

int ZKilnerDocumentModel::KilnerGetFieldData(KilnerWnd wnd, int, char* buffer, int size)
{
    Record("KilnerGetFieldData", wnd, {size});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).GetFieldData(buffer, size) : 0;
}

int ZKilnerDocumentModel::KilnerSetFieldData(KilnerWnd wnd, const char* fieldData)
{
    Record("KilnerSetFieldData", wnd, {}, QByteArray(fieldData ? fieldData : ""));
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).SetFieldData(fieldData) : 0;
}

int ZKilnerDocumentModel::KilnerGetPictureMap(KilnerWnd wnd, int picture)
{
    Record("KilnerGetPictureMap", wnd, {picture});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).GetPictureMap(picture) : 0;
}

int ZKilnerDocumentModel::KilnerGetMapArea(KilnerWnd wnd, int map, int area, char* alt, char* href,
                                           char* target)
{
    Record("KilnerGetMapArea", wnd, {map, area});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).GetMapArea(map, area, alt, href, target) : 0;
}

int ZKilnerDocumentModel::KilnerSetMapArea(KilnerWnd wnd, int map, int area, const char* alt,
                                           const char* href, const char* target)
{
    Record("KilnerSetMapArea", wnd, {map, area}, QByteArray(href ? href : ""));
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).SetMapArea(map, area, alt, href, target) : 0;
}

int ZKilnerDocumentModel::KilnerSetPictureAttrib(KilnerWnd wnd, int picture, int flags, int alignment,
                                                 int mapKind)
{
    Record("KilnerSetPictureAttrib", wnd, {picture, flags, alignment, mapKind});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).SetPictureAttrib(picture, flags, alignment, mapKind) : 0;
}

int ZKilnerDocumentModel::KilnerSetPictureFloat(KilnerWnd wnd, int picture, int side, int reserved)
{
    Record("KilnerSetPictureFloat", wnd, {picture, side, reserved});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).SetPictureFloat(picture, side, reserved) : 0;
}

int ZKilnerDocumentModel::KilnerInsertObject(KilnerWnd wnd, int object, int option)
{
    Record("KilnerInsertObject", wnd, {object, option});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).InsertObject(object, option) : 0;
}

int ZKilnerDocumentModel::KilnerSetCaretPos(KilnerWnd wnd, int line, int column, int reserved)
{
    Record("KilnerSetCaretPos", wnd, {line, column, reserved});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).SetCaretPos(line, column, reserved) : 0;
}

int ZKilnerDocumentModel::KilnerInsertTextPara(KilnerWnd wnd, const char* text, int, int paraId, int repaint)
{
    Record("KilnerInsertTextPara", wnd, {paraId, repaint}, QByteArray(text ? text : ""));
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).InsertTextPara(text, paraId, repaint) : 0;
}

int ZKilnerDocumentModel::KilnerRunCommand(KilnerWnd wnd, int command)
{
    Record("KilnerRunCommand", wnd, {command});
    return FindEditor(wnd) ? 1 : 0;
}

int ZKilnerDocumentModel::KilnerSetParaAlignment(KilnerWnd wnd, int alignment, int set, int repaint)
{
    Record("KilnerSetParaAlignment", wnd, {alignment, set, repaint});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).SetParaAlignment(alignment, set, repaint) : 0;
}

int ZKilnerDocumentModel::KilnerSetCharStyle(KilnerWnd wnd, int style, int set, int repaint)
{
    Record("KilnerSetCharStyle", wnd, {style, set, repaint});
    return FindEditor(wnd) ? 1 : 0;
}

int ZKilnerDocumentModel::KilnerIsCommandGrayed(KilnerWnd wnd, int command)
{
    Record("KilnerIsCommandGrayed", wnd, {command});
    const Window* w = FindEditor(wnd);
    return w && w->editing.IsGrayed(command) ? 1 : 0;
}

int ZKilnerDocumentModel::KilnerGetCommandCheck(KilnerWnd wnd, int command)
{
    Record("KilnerGetCommandCheck", wnd, {command});
    const Window* w = FindEditor(wnd);
    return w ? w->editing.CommandCheck(command) : 0;
}

int ZKilnerDocumentModel::KilnerGetFontIdAt(KilnerWnd wnd, int line, int column)
{
    Record("KilnerGetFontIdAt", wnd, {line, column});
    Window* w = FindEditor(wnd);
    return w ? Ops(*w).GetFontIdAt(line, column) : -1;
}

int ZKilnerDocumentModel::KilnerEditorOp40(KilnerWnd wnd, int value)
{
    Record("KilnerEditorOp40", wnd, {value});
    return FindEditor(wnd) ? 1 : 0;
}

int ZKilnerDocumentModel::KilnerEditorOp71(KilnerWnd wnd, int value, int value2, int repaint)
{
    Record("KilnerEditorOp71", wnd, {value, value2, repaint});
    return FindEditor(wnd) ? 1 : 0;
}

int ZKilnerDocumentModel::KilnerTableOp(KilnerWnd wnd, int operation, int value, int value2, int repaint)
{
    Record("KilnerTableOp", wnd, {operation, value, value2, repaint});
    return FindEditor(wnd) ? 1 : 0;
}

ZKilnerEditingOps ZKilnerDocumentModel::Ops(Window& w)
{
    return ZKilnerEditingOps({w.lines, w.fonts, w.formats, w.facts, w.structure, w.lists, w.editing,
                              w.caretLine, w.caretColumn, w.modified});
}
