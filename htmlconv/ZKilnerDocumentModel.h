#pragma once

#include "IKilnerEditor.h"
#include "KilnerEditState.h"
#include "ZKilnerChildControl.h"
#include "ZKilnerDocumentStructure.h"
#include "ZKilnerDownloader.h"
#include "ZKilnerEditingOps.h"
#include "ZKilnerEditingState.h"
#include "ZKilnerFontTable.h"
#include "ZKilnerLineFacts.h"
#include "ZKilnerListTable.h"
#include "ZKilnerParaTable.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QVector>

#include <cstdlib>
#include <memory>
#include <unordered_map>

// How a window of the in-memory editor is made.
struct KilnerWindowOptions
{
    bool readOnly = false;
    // What the window writes in the state record's size field.
    int stateRecordSize = KilnerEditState::Size;
    QRect textArea = QRect(QPoint(2, 3), QPoint(601, 402));
    bool verticalScrollBar = false;
    bool horizontalScrollBar = false;
    KilnerCallbackProc hostCallback = nullptr;
};

// A plain in-memory editor control: windows holding a document (lines of
// 8-bit characters with 16-bit font ids and a paragraph format per line),
// fonts and paragraph formats, tables of cells with nesting and spans,
// pictures, image maps, text frames, rules, block boxes and child controls
// that answer the edit, button, combo and list messages. It records every
// call of the editor interface with its arguments. What it decides where the
// library leaves the control's behaviour open is written down in
// KilnerModelContract.md beside it.
class ZKilnerDocumentModel : public IKilnerEditor
{
public:
    // One call of the editor interface: the operation's name, its integer
    // arguments after the window, and its text argument when it has one.
    struct Call
    {
        QByteArray name;
        KilnerWnd wnd = 0;
        QVector<qint64> args;
        QByteArray text;
    };

    using WindowOptions = KilnerWindowOptions;

    using ControlKind = ZKilnerChildControl::Kind;

    ZKilnerDocumentModel();
    ~ZKilnerDocumentModel() override;
    ZKilnerDocumentModel(const ZKilnerDocumentModel&) = delete;
    ZKilnerDocumentModel& operator=(const ZKilnerDocumentModel&) = delete;

    // Windows.
    KilnerWnd CreateEditorWindow(const WindowOptions& options = WindowOptions());
    KilnerWnd CreateDialog();
    KilnerWnd CreateControl(KilnerWnd parent, ControlKind kind, int id,
                            const QByteArray& text = QByteArray());
    // Closes a window: the callback hears notification 2724, then the user
    // data and the window's controls go.
    void DestroyWindow(KilnerWnd wnd);
    bool IsWindow(KilnerWnd wnd) const;
    KilnerWnd Focus() const { return m_focus; }
    QList<unsigned> Commands(KilnerWnd wnd) const;

    // Document content.
    int LineCount(KilnerWnd wnd) const;
    // The character set the document records (KilnerGetDocCharset).
    void SetDocCharset(KilnerWnd wnd, int charSet);
    QByteArray LineTextOf(KilnerWnd wnd, int line) const;
    // The UTF-16 values of a line (placeholders of wide characters resolved).
    QVector<quint16> LineUnicode(KilnerWnd wnd, int line) const;
    int LineParaId(KilnerWnd wnd, int line) const;
    int LineCellId(KilnerWnd wnd, int line) const;
    void SetCaret(KilnerWnd wnd, int line, int column);
    const ZKilnerFontTable* Fonts(KilnerWnd wnd) const;
    const ZKilnerParaTable* Formats(KilnerWnd wnd) const;

    // What the document knows of its lines and paragraphs beyond their text
    // and formats: lists, directions, drawing objects, rule paragraphs.
    ZKilnerLineFacts* LineFacts(KilnerWnd wnd);

    // The document's tables, pictures, maps, text frames, rules and block boxes.
    ZKilnerDocumentStructure* Structure(KilnerWnd wnd);
    const ZKilnerDocumentStructure* Structure(KilnerWnd wnd) const;

    // What reads left beside the text.
    const ZKilnerListTable* Lists(KilnerWnd wnd) const;
    QByteArray DocumentString(KilnerWnd wnd, int item) const;
    KilnerColor TextColor(KilnerWnd wnd) const;
    bool IsModified(KilnerWnd wnd) const;
    // The document's name (KilnerGetDocName).
    void SetDocName(KilnerWnd wnd, const QByteArray& name);
    // Usable page size in twips (KilnerGetPageExtent); US letter less 1-inch margins by default.
    static constexpr int PageWidth = 9360;
    static constexpr int PageHeight = 12960;
    static constexpr int LeftMargin = 1440;

    // The selection, caret font and counters the editing commands use.
    ZKilnerEditingState* Editing(KilnerWnd wnd);
    // A text selection from (startLine, startColumn) to (endLine, endColumn);
    // the ends may come in either order.
    void SetSelection(KilnerWnd wnd, int startLine, int startColumn, int endLine, int endColumn);

    // The call log.
    const QList<Call>& Calls() const { return m_calls; }
    int CallCount(const QByteArray& name) const;
    void ClearCalls() { m_calls.clear(); }
    // Calls are recorded unless this is switched off (long timed runs).
    void SetRecording(bool recording) { m_recording = recording; }

    // IKilnerEditor
    void* KilnerAllocUserData(KilnerWnd wnd, int size) override;
    void* KilnerGetUserData(KilnerWnd wnd) override;
    int KilnerSetCallback(KilnerWnd wnd, KilnerCallbackProc callback) override;
    KilnerCallbackProc KilnerGetHostCallback(KilnerWnd wnd) override;
    int KilnerGetEditState(KilnerWnd wnd, char* record) override;
    int KilnerGetLineInfo(KilnerWnd wnd, char* record, int line) override;
    int KilnerSetEditState(KilnerWnd wnd, const char* record) override;
    int KilnerIsReadOnly(KilnerWnd wnd) override;
    int KilnerEditorOp85(KilnerWnd wnd, int value, int extra) override;
    int KilnerSetParaSpacing(KilnerWnd wnd, int before, int after, int line, int extra) override;
    int KilnerGetFontInfo(KilnerWnd wnd, int font, char* typeface, int* points,
                          int* styleBits = nullptr) override;
    int KilnerGetFontColors(KilnerWnd wnd, int font, KilnerColor* text, KilnerColor* background) override;
    int KilnerSetFontHtmlSize(KilnerWnd wnd, int code) override;
    int KilnerDownloadUrl(KilnerWnd wnd, const char* url, const char* localFile, int flag) override;
    int KilnerGetTempFolder(KilnerWnd wnd, char* buffer, int size) override;
    // The downloader behind KilnerDownloadUrl, and the temporary folder
    // (the system's when empty).
    ZKilnerDownloader& Downloader() { return m_downloader; }
    void SetTempFolder(const QByteArray& folder) { m_tempFolder = folder; }
    int KilnerSetFontEntry(KilnerWnd wnd, int index, int create, const char* typeface, int points, int style,
                           KilnerColor text, KilnerColor background, int reserved, int auxiliaryId,
                           int scalable, int reserved2, int passThrough, int charSet) override;
    int KilnerCreateParaId(KilnerWnd wnd, int index, int create, const KilnerParaAttributes& attributes,
                           int listRef, KilnerColor background) override;
    int KilnerSetFlags(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 0, set, mask); }
    int KilnerSetFlags2(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 1, set, mask); }
    int KilnerSetFlags3(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 2, set, mask); }
    int KilnerSetFlags4(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 3, set, mask); }
    int KilnerSetFlags5(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 4, set, mask); }
    int KilnerSetFlags6(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 5, set, mask); }
    int KilnerSetFlags7(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 6, set, mask); }
    int KilnerSetFlags8(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 7, set, mask); }
    int KilnerGetDocValue(KilnerWnd wnd, int which) override;
    int KilnerGetFontParam(KilnerWnd wnd, int font, int item) override;
    int KilnerGetDocCharset(KilnerWnd wnd, int reserved, int reserved2) override;
    int KilnerTextToUnicode(KilnerWnd wnd, const char* text, std::uint16_t* buffer, int charSet) override;
    // Tab stops every TabWidth positions.
    int KilnerGetTabSpaces(KilnerWnd wnd, int line, int column) override;
    static constexpr int TabWidth = 8;
    int KilnerGetLineParam(KilnerWnd wnd, int line, int item) override;
    int KilnerGetParaAttr(KilnerWnd wnd, int line, int reserved, int item) override;
    int KilnerGetParaNumbering(KilnerWnd wnd, int reserved, int line, int reserved2, int* start, int reserved3,
                               int* style, int reserved4) override;
    int KilnerGetParaSpaceAfter(KilnerWnd wnd, int line) override;
    int KilnerIsParaBidi(KilnerWnd wnd, int line) override;
    int KilnerGetObjectInfo(KilnerWnd wnd, int object, int* width, int* height, int* lineWidth, int* reserved,
                            int* reserved2, int* flags) override;
    int KilnerGetObjectAttr(KilnerWnd wnd, int object, int item) override;
    int KilnerGetParaAuxData(KilnerWnd wnd, int auxId) override;
    int KilnerGetLineChars(KilnerWnd wnd, int line, char* text, std::uint8_t* fonts) override;
    int KilnerGetLineText(KilnerWnd wnd, int line, char* text, std::uint16_t* fonts) override;
    int KilnerAppendText(KilnerWnd wnd, const char* text, int font, int paraId, int cellId, int frameId,
                         int tableCell, int parentFrame, int extra) override;
    int KilnerAppendTextW(KilnerWnd wnd, const std::uint16_t* text, int font, int paraId, int cellId,
                          int frameId, int tableCell, int parentFrame, int extra) override;
    std::intptr_t SendMessage(KilnerWnd wnd, unsigned message, std::uintptr_t wparam,
                              std::intptr_t lparam) override;
    KilnerWnd GetDlgItem(KilnerWnd dialog, int id) override;
    int SetFocus(KilnerWnd wnd) override;
    int HasScrollBar(KilnerWnd wnd, bool vertical) override;

    int KilnerMarkReadStart(KilnerWnd wnd, int value) override;
    int KilnerGetPageExtent(KilnerWnd wnd, int section, int* width, int* height) override;
    int KilnerGetSectionParam(KilnerWnd wnd, int section, int item) override;
    int KilnerSetLineText(KilnerWnd wnd, int line, const char* text, const std::uint16_t* fonts) override;
    int KilnerSetModified(KilnerWnd wnd, int modified) override;
    int KilnerSetReadOnly(KilnerWnd wnd, int readOnly) override;
    int KilnerSetTextColor(KilnerWnd wnd, KilnerColor color, int reserved) override;
    int KilnerSetBackgroundColor(KilnerWnd wnd, KilnerColor color) override;
    int KilnerReformat(KilnerWnd wnd, int reserved) override;
    int KilnerRecalcTables(KilnerWnd wnd) override;
    int KilnerIsFixedPitchFont(KilnerWnd wnd, const char* typeface) override;
    int KilnerSetDocumentString(KilnerWnd wnd, int item, const char* text) override;
    int KilnerSetBkPicture(KilnerWnd wnd, int pictureId, int mode, int reserved) override;
    int KilnerLoadTextHandle(KilnerWnd wnd, std::uintptr_t block, int reserved, int reserved2,
                             int reserved3) override;
    int KilnerFindTagText(KilnerWnd wnd, const char* text) override;
    int KilnerGoToPosition(KilnerWnd wnd, int position, int select) override;
    int KilnerGetDocName(KilnerWnd wnd, int reserved, char* buffer) override;
    int KilnerFindList(KilnerWnd wnd, const char* name) override;
    int KilnerCreateList(KilnerWnd wnd, int kind, int reserved, int reserved2, const char* name, int simple,
                         int reserved3) override;
    int KilnerCreateListOverride(KilnerWnd wnd, int kind, int reserved, int reserved2, int listId,
                                 int reserved3, int reserved4) override;
    int KilnerSetListLevel(KilnerWnd wnd, int kind, int listId, int level, int start, int numbering,
                           int reserved, const char* text, int reserved2, int reserved3) override;
    int KilnerGetListRefWithStyle(KilnerWnd wnd, int overrideId, int level, int style) override;
    int KilnerCreateHorizontalRule(KilnerWnd wnd, int reserved, int width, int height, KilnerColor color,
                                   int flags) override;
    int KilnerCreateTextFrame(KilnerWnd wnd, int kind, int left, int top, int width, int height,
                              int parentFrame, int borderWidth, KilnerColor borderColor, int flags,
                              int flags2, int reserved, int* frameId, int reserved2) override;
    int KilnerSetFrameParam(KilnerWnd wnd, int frameObject, int item, int value) override;
    int KilnerCreateBlockBox(KilnerWnd wnd, int parentBox, int height, int leftIndent, int rightIndent,
                             KilnerColor background, int flags) override;
    int KilnerParaIdWithDirection(KilnerWnd wnd, int paraId, int direction) override;
    int KilnerParaIdWithBlockSize(KilnerWnd wnd, int paraId, int blockValue, int blockHeight) override;
    int KilnerParaIdWithRule(KilnerWnd wnd, int paraId, KilnerColor color, int height) override;
    int KilnerParaIdInBlockBox(KilnerWnd wnd, int paraId, int blockBox) override;
    int KilnerFontIdWithDirection(KilnerWnd wnd, int font, int direction) override;
    int KilnerCreateTable(KilnerWnd wnd, int parentCell) override;
    int KilnerCreateTableCell(KilnerWnd wnd, int tableId, int row, int column) override;

    // Editing commands
    int KilnerGetLineFlags(KilnerWnd wnd, int line, int* cellId, int* flags) override;
    int KilnerIsTextLine(KilnerWnd wnd, int line) override;
    int KilnerGetParaAttribs(KilnerWnd wnd, int line, KilnerParaAttributes* attributes) override;
    int KilnerCreateParaIdPlain(KilnerWnd wnd, int index, int create, const KilnerParaAttributes& a) override;
    int KilnerSetParaId(KilnerWnd wnd, int firstLine, int lastLine, int paraId) override;
    int KilnerSetParaFlags(KilnerWnd wnd, int firstLine, int lastLine, int flags) override;
    int KilnerGetParaList(KilnerWnd wnd, int reserved, int line, int* bullet, int* level,
                          int* overrideId) override;
    int KilnerGetOverrideList(KilnerWnd wnd, int overrideId, int* listId, int* overriddenLevels) override;
    int KilnerGetListInfo(KilnerWnd wnd, int listId, int* levels) override;
    int KilnerGetListLevel(KilnerWnd wnd, int definition, int id, int level, int* style, char* text) override;
    int KilnerGetListLevelRef(KilnerWnd wnd, int overrideId, int level) override;
    int KilnerGetFontStyle(KilnerWnd wnd, int font, int* style, int* auxiliaryId) override;
    int KilnerGetFontHtmlSize(KilnerWnd wnd, int font) override;
    int KilnerSetTableWidth(KilnerWnd wnd, int table, int width) override;
    int KilnerRepaint(KilnerWnd wnd, int reserved) override;
    int KilnerBeginCharEdit(KilnerWnd wnd) override;
    int KilnerGetCaretFont(KilnerWnd wnd) override;
    int KilnerSetCaretFont(KilnerWnd wnd, int font) override;
    int KilnerReadRtfFile(KilnerWnd wnd, const char* fileName) override;
    int KilnerGetFontObjectType(KilnerWnd wnd, int font) override;
    int KilnerPictureName(KilnerWnd wnd, int picture, int get, char* name) override;
    int KilnerLoadPictureFile(KilnerWnd wnd, const char* fileName, int verticalAlign) override;
    int KilnerSavePicture(KilnerWnd wnd, int picture, int format, const char* fileName) override;
    int KilnerInsertHyperlink(KilnerWnd wnd, const char* text, const char* fieldData, int picture,
                              int option) override;
    int KilnerGetFieldData(KilnerWnd wnd, int reserved, char* buffer, int size) override;
    int KilnerSetFieldData(KilnerWnd wnd, const char* fieldData) override;
    int KilnerGetPictureMap(KilnerWnd wnd, int picture) override;
    int KilnerGetMapArea(KilnerWnd wnd, int map, int area, char* alt, char* href, char* target) override;
    int KilnerSetMapArea(KilnerWnd wnd, int map, int area, const char* alt, const char* href,
                         const char* target) override;
    int KilnerSetPictureAttrib(KilnerWnd wnd, int picture, int flags, int alignment, int mapKind) override;
    int KilnerSetPictureFloat(KilnerWnd wnd, int picture, int side, int reserved) override;
    int KilnerInsertObject(KilnerWnd wnd, int object, int option) override;
    int KilnerSetCaretPos(KilnerWnd wnd, int line, int column, int reserved) override;
    int KilnerInsertTextPara(KilnerWnd wnd, const char* text, int reserved, int paraId, int repaint) override;
    int KilnerRunCommand(KilnerWnd wnd, int command) override;
    int KilnerSetParaAlignment(KilnerWnd wnd, int alignment, int set, int repaint) override;
    int KilnerSetCharStyle(KilnerWnd wnd, int style, int set, int repaint) override;
    int KilnerIsCommandGrayed(KilnerWnd wnd, int command) override;
    int KilnerGetCommandCheck(KilnerWnd wnd, int command) override;
    int KilnerGetFontIdAt(KilnerWnd wnd, int line, int column) override;
    int KilnerEditorOp40(KilnerWnd wnd, int value) override;
    int KilnerEditorOp71(KilnerWnd wnd, int value, int value2, int repaint) override;
    int KilnerTableOp(KilnerWnd wnd, int operation, int value, int value2, int repaint) override;

private:
    struct Window;
    using Line = ZKilnerLine;

    Window* Find(KilnerWnd wnd) const;
    Window* FindEditor(KilnerWnd wnd) const;
    void Record(const char* name, KilnerWnd wnd, std::initializer_list<qint64> args,
                const QByteArray& text = {});
    int SetFlagWord(KilnerWnd wnd, int word, int set, int mask);
    // The id of the format `paraId` changed by `change`, -1 for an unknown one.
    template <typename Change>
    int DerivedFormat(KilnerWnd wnd, int paraId, Change change);
    int Append(Window* w, const QVector<quint16>& unicode, int font, int paraId, int cellId, int frameId);
    void FillLine(const Window& w, int line, char* record) const;
    // The editing operations over a window's document.
    ZKilnerEditingOps Ops(Window& w);

    std::unordered_map<KilnerWnd, std::unique_ptr<Window>> m_windows;
    KilnerWnd m_nextHandle = 0x1000;
    KilnerWnd m_focus = 0;
    ZKilnerDownloader m_downloader;
    QByteArray m_tempFolder;
    QList<Call> m_calls;
    bool m_recording = true;
};
