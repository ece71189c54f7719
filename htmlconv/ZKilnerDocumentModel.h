#pragma once

#include "IKilnerControlView.h"
#include "IKilnerEditor.h"
#include "KilnerEditState.h"
#include "ZKilnerChildControl.h"
#include "ZKilnerDocumentStructure.h"
#include "ZKilnerDownloader.h"
#include "ZKilnerEditingOps.h"
#include "ZKilnerEditingState.h"
#include "ZKilnerFontTable.h"
#include "ZKilnerFormControls.h"
#include "ZKilnerFrameTree.h"
#include "ZKilnerLineFacts.h"
#include "ZKilnerListTable.h"
#include "ZKilnerModelCore.h"
#include "ZKilnerModelFrames.h"
#include "ZKilnerModelText.h"
#include "ZKilnerModelParagraphs.h"
#include "ZKilnerModelDocument.h"
#include "ZKilnerModelFonts.h"
#include "ZKilnerModelFields.h"
#include "ZKilnerModelCommands.h"
#include "ZKilnerModelForms.h"
#include "ZKilnerModelPictures.h"
#include "ZKilnerModelTables.h"
#include "ZKilnerModelWindow.h"
#include "ZKilnerParaTable.h"
#include "ZKilnerPictureStore.h"
#include "ZKilnerScriptControl.h"
#include "ZKilnerTableStore.h"
#include "ZKilnerWindowStyles.h"
#include "ZKilnerWriteQueries.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QVector>

#include <cstdlib>
#include <memory>
#include <unordered_map>

// A plain in-memory editor control: windows holding a document (lines of
// 8-bit characters with 16-bit font ids and a paragraph format per line),
// fonts and paragraph formats, tables of cells with nesting and spans,
// pictures, image maps, text frames, rules, block boxes and child controls
// that answer the edit, button, combo and list messages. It records every
// call of the editor interface with its arguments (ZKilnerModelCore keeps
// the windows and that record). What it decides where the
// library leaves the control's behaviour open is written down in
// KilnerModelContract.md beside it.
class ZKilnerDocumentModel : public ZKilnerModelCore,
                             public IKilnerEditor,
                             public ZKilnerModelTables,
                             public ZKilnerModelPictures,
                             public ZKilnerModelForms,
                             public ZKilnerModelCommands,
                             public ZKilnerModelFields,
                             public ZKilnerModelFonts,
                             public ZKilnerModelDocument,
                             public ZKilnerModelParagraphs,
                             public ZKilnerModelText,
                             public ZKilnerModelFrames
{
public:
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
    QVector<quint16> LineFonts(KilnerWnd wnd, int line) const;
    int LineParaId(KilnerWnd wnd, int line) const;
    int LineCellId(KilnerWnd wnd, int line) const;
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

    // What writing and saving keep beside the document (marked lines, page
    // indent, text items, the output format).
    ZKilnerWriteQueries& Writing() { return m_writing; }
    // The page background colour (0xFFFFFF: none).
    KilnerColor Background(KilnerWnd wnd) const;

    // The selection, caret font and counters the editing commands use.
    ZKilnerEditingState* Editing(KilnerWnd wnd);
    // A text selection from (startLine, startColumn) to (endLine, endColumn);
    // the ends may come in either order.
    void SetSelection(KilnerWnd wnd, int startLine, int startColumn, int endLine, int endColumn);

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
    int KilnerDownloadUrl(KilnerWnd wnd, const char* url, const char* localFile, int flag) override;
    int KilnerGetTempFolder(KilnerWnd wnd, char* buffer, int size) override;
    // The downloader behind KilnerDownloadUrl, and the temporary folder
    // (the system's when empty).
    ZKilnerDownloader& Downloader() { return m_downloader; }
    void SetTempFolder(const QByteArray& folder) { m_tempFolder = folder; }
    int KilnerSetFlags(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 0, set, mask); }
    int KilnerSetFlags2(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 1, set, mask); }
    int KilnerSetFlags3(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 2, set, mask); }
    int KilnerSetFlags4(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 3, set, mask); }
    int KilnerSetFlags5(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 4, set, mask); }
    int KilnerSetFlags6(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 5, set, mask); }
    int KilnerSetFlags7(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 6, set, mask); }
    int KilnerSetFlags8(KilnerWnd wnd, int set, int mask) override { return SetFlagWord(wnd, 7, set, mask); }
    int KilnerGetObjectInfo(KilnerWnd wnd, int object, int* width, int* height, int* lineWidth, int* reserved,
                            int* reserved2, int* flags) override;
    std::intptr_t SendMessage(KilnerWnd wnd, unsigned message, std::uintptr_t wparam,
                              std::intptr_t lparam) override;
    KilnerWnd GetDlgItem(KilnerWnd dialog, int id) override;
    int SetFocus(KilnerWnd wnd) override;
    int HasScrollBar(KilnerWnd wnd, bool vertical) override;

    int KilnerSetModified(KilnerWnd wnd, int modified) override;
    int KilnerSetReadOnly(KilnerWnd wnd, int readOnly) override;

    int KilnerGetZoom(KilnerWnd wnd, int which) override;
    int KilnerGetFileFolder(KilnerWnd wnd, const char* path, char* folder) override;
    int KilnerRepaint(KilnerWnd wnd, int reserved) override;

    // Frame windows (ZKilnerFrameTree); the text area of a window as the
    // user resizes it (the callback hears notification 2734).
    const ZKilnerFrameTree& FrameTree() const { return m_frameTree; }
    void ResizeTextArea(KilnerWnd wnd, const QRect& textArea);
    int KilnerGetResolution(KilnerWnd wnd, int* x, int* y, int reserved) override;
    // Forms: the field controls and their objects, and the script controls.
    ZKilnerFormControls& FormControls() { return m_formControls; }
    ZKilnerScriptControl& Scripts() { return m_scripts; }
    int KilnerPositionToPoint(KilnerWnd wnd, int mode, int position, int reserved, int* x, int* y) override;
    int KilnerSetCaretPos(KilnerWnd wnd, int position, int reserved, int scroll) override;
    int KilnerRedisplay(KilnerWnd wnd, int all) override;
    int GetDlgCtrlID(KilnerWnd control) override;
    KilnerWnd GetParent(KilnerWnd control) override;
    KilnerWnd GetFocus() override { return m_focus; }
    int GetKeyState(int key) override { return m_formControls.KeyState(key); }
    KilnerCallbackProc SetWindowProc(KilnerWnd control, KilnerCallbackProc proc) override;
    std::intptr_t CallWindowProc(KilnerCallbackProc proc, KilnerWnd wnd, unsigned message,
                                 std::uintptr_t wparam, std::intptr_t lparam) override;
    int PostMessageText(KilnerWnd wnd, unsigned message, std::uintptr_t wparam, const char* text) override;

    // Writing (ZKilnerWriteQueries answers)
    int KilnerCloseWindow(KilnerWnd wnd, int ask) override;

    // Editing commands (ZKilnerEditingOps answers)

    // The state of a child control; null for another window.
    const ZKilnerChildControl* ChildControl(KilnerWnd control) const;
    // A child control tells its parent of a command (a click, a change):
    // the parent's callback hears KilnerMsgCommand with the control's id
    // and the code. Its answer; 0 when the control has no parent with a callback.
    std::intptr_t ControlCommand(KilnerWnd control, int code);

    // Window styles (ZKilnerWindowStyles).
    const ZKilnerWindowStyles& WindowStyles() const { return m_windowStyles; }
    int SetClipChildren(KilnerWnd wnd, int on) override;

private:
    using Line = ZKilnerLine;

    int SetFlagWord(KilnerWnd wnd, int word, int set, int mask);
    void FillLine(const Window& w, int line, char* record) const;

    KilnerWnd m_focus = 0;
    ZKilnerDownloader m_downloader;
    ZKilnerFrameTree m_frameTree;
    QByteArray m_tempFolder;
    ZKilnerFormControls m_formControls{*this};
    ZKilnerScriptControl m_scripts;
    ZKilnerWriteQueries m_writing{*this};
    ZKilnerWindowStyles m_windowStyles;
};
