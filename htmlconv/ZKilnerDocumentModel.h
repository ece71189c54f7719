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
#include "ZKilnerModelWindows.h"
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
                             public ZKilnerModelFrames,
                             public ZKilnerModelWindows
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

    // The downloader behind KilnerDownloadUrl, and the temporary folder
    // (the system's when empty).
    ZKilnerDownloader& Downloader() { return m_downloader; }
    void SetTempFolder(const QByteArray& folder) { m_tempFolder = folder; }

    // Frame windows (ZKilnerFrameTree); the text area of a window as the
    // user resizes it (the callback hears notification 2734).
    const ZKilnerFrameTree& FrameTree() const { return m_frameTree; }
    void ResizeTextArea(KilnerWnd wnd, const QRect& textArea);
    // Forms: the field controls and their objects, and the script controls.
    ZKilnerFormControls& FormControls() { return m_formControls; }
    ZKilnerScriptControl& Scripts() { return m_scripts; }


    // The state of a child control; null for another window.
    const ZKilnerChildControl* ChildControl(KilnerWnd control) const;
    // A child control tells its parent of a command (a click, a change):
    // the parent's callback hears KilnerMsgCommand with the control's id
    // and the code. Its answer; 0 when the control has no parent with a callback.
    std::intptr_t ControlCommand(KilnerWnd control, int code);

    // Window styles (ZKilnerWindowStyles).
    const ZKilnerWindowStyles& WindowStyles() const { return m_windowStyles; }

private:
    using Line = ZKilnerLine;

    ZKilnerDownloader m_downloader;
    ZKilnerFrameTree m_frameTree;
    QByteArray m_tempFolder;
    ZKilnerFormControls m_formControls{*this};
    ZKilnerScriptControl m_scripts;
    ZKilnerWriteQueries m_writing{*this};
    ZKilnerWindowStyles m_windowStyles;
};
