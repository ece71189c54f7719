/*
 * Ties the parts of an in-memory editor into one object and handles the life of its windows:
 * editors, dialogs and their child controls. Windows are known to callers by handle, and each call
 * looks its handle up again, answering a neutral value when there is no such window. Creation
 * hands a Window to AddWindow. DestroyWindow undoes the links in a fixed order, since the frame
 * tree, styles, form controls, scripts and writing state hold entries under the same handle. The
 * rest gives views of an editor's content and passes notices to window callbacks.
 */
#include "ZKilnerDocumentModel.h"

#include "ZKilnerModelWindow.h"

namespace {

// Sent to an editor's callback at the start of DestroyWindow, while the window can still be looked
// up.
constexpr unsigned NotifyClosing = 2724;

} // namespace

// The parts are base classes that share the objects passed here, so what one part does to
// m_writing the others see. They run before this object is complete, so their constructors may
// bind these references but must not rely on later parts. The cast for ZKilnerModelCommands
// matters because it takes a single argument: plain *this would also match that class's copy
// constructor.
ZKilnerDocumentModel::ZKilnerDocumentModel()
    : ZKilnerModelTables(*this, m_writing), ZKilnerModelPictures(*this, m_formControls, m_writing),
      ZKilnerModelForms(*this, m_formControls, m_scripts, *this),
      ZKilnerModelCommands(static_cast<ZKilnerModelCore&>(*this)), ZKilnerModelFields(*this, m_writing),
      ZKilnerModelFonts(*this, m_writing), ZKilnerModelDocument(*this, m_writing, *this),
      ZKilnerModelParagraphs(*this, m_writing), ZKilnerModelText(*this, m_writing, m_formControls),
      ZKilnerModelFrames(*this, m_frameTree, *this),
      ZKilnerModelWindows(*this, m_formControls, m_downloader, m_tempFolder, m_windowStyles, *this)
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
    // Nothing is set on the window here; CreateControl can give it children through the returned
    // handle.
    return AddWindow(std::make_unique<Window>());
}

KilnerWnd ZKilnerDocumentModel::CreateControl(KilnerWnd parent, ControlKind kind, int id,
                                              const QByteArray& text)
{
    // The owner is found before AddWindow and used after it, so adding a window must not move or
    // free existing Window objects.
    Window* owner = Find(parent);
    if (!owner)
        return 0;
    auto w = std::make_unique<Window>();
    w->control = ZKilnerChildControl(kind, id, text);
    w->parent = parent;
    const KilnerWnd handle = AddWindow(std::move(w));
    owner->children.append(handle);
    // The first control with an id holds it. If handles 21 and 22 both use id 7, childById gives
    // 21, and 22 is reached only through children until 21 is destroyed.
    if (!owner->childById.contains(id))
        owner->childById.insert(id, handle);
    return handle;
}

// Tears a window down from the outside in: notice, children, link to the parent, then the state
// kept under its handle. An unknown handle is ignored, so a second call for a window already gone
// does nothing.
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
    // The recursive calls look this window up as their owner and edit its lists. Walking a copy
    // keeps the loop valid, and clearing the lists first leaves the children nothing to unlink or
    // hand on.
    const QVector<KilnerWnd> children = w->children;
    w->children.clear();
    w->childById.clear();
    for (KilnerWnd child : children)
        DestroyWindow(child);
    if (Window* owner = Find(w->parent)) {
        owner->children.removeAll(wnd);
        const int id = w->control.Id();
        // Only the control that holds the id gives it up. The handle is already out of children,
        // so the search finds the next control with that id, in creation order. Find is
        // dereferenced unchecked there, which relies on children listing live windows only.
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
    // The view is told before EraseWindow, while the control can still be found by its handle.
    if (ControlView() && !w->editor)
        ControlView()->ControlGone(wnd);
    if (Focus() == wnd)
        SetFocusWindow(0);
    m_formControls.ReleaseWindow(wnd);
    m_scripts.ReleaseWindow(wnd);
    // Window data is gone from here on, so w must not be used below this call; Forget needs just
    // the handle.
    EraseWindow(wnd);
    m_writing.Forget(wnd);
}

bool ZKilnerDocumentModel::IsWindow(KilnerWnd wnd) const
{
    return Find(wnd) != nullptr;
}

QList<unsigned> ZKilnerDocumentModel::Commands(KilnerWnd wnd) const
{
    // The list is returned by value, so a caller's copy does not follow commands recorded later.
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
    // A line out of range gives the same empty text as an empty line; callers that must tell them
    // apart check LineCount first.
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
    // White stands in when the handle is not an editor's.
    return w ? w->background : 0xFFFFFF;
}

int ZKilnerDocumentModel::LineParaId(KilnerWnd wnd, int line) const
{
    const Window* w = FindEditor(wnd);
    // -1 means there is no such window or line.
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
    // The pointer leads into the window's own record, so it must not be kept past DestroyWindow.
    // The other pointer getters here follow the same rule.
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
    // Not const: changes made through this pointer go straight into the window's record.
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

void ZKilnerDocumentModel::SetDocCharset(KilnerWnd wnd, int charSet)
{
    if (Window* w = FindEditor(wnd))
        w->docCharset = charSet;
}

// Line and paragraph facts -------------------------------------------------

// Reading ---------------------------------------------------------------------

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
    // An item that was not set gives an empty string, just as an unknown window does.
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

// Paragraph formats with a property more -------------------------------------

// Frame windows.

void ZKilnerDocumentModel::ResizeTextArea(KilnerWnd wnd, const QRect& textArea)
{
    Window* w = FindEditor(wnd);
    if (!w)
        return;
    // The new area is stored before the callback runs, so a handler that reads the options sees
    // the new size. The handler may also destroy the window, so w is not used after the call.
    w->options.textArea = textArea;
    if (w->callback)
        w->callback(wnd, 2734, 0, 0);
}

// Forms ---------------------------------------------------------------------

// Writing -------------------------------------------------------------------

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

// Views of the child controls -------------------------------------------------

const ZKilnerChildControl* ZKilnerDocumentModel::ChildControl(KilnerWnd control) const
{
    const Window* w = Find(control);
    // Editors have a control member too, and a dialog has no parent, so both tests are needed to
    // let through only windows that really are child controls.
    return w && !w->editor && w->parent ? &w->control : nullptr;
}

// Plays the part of a control telling its parent that something happened. For a control with id 7
// and code 1 the parent's callback gets KilnerMsgCommand with 7 and 1, and its result is returned.
// Controls sharing an id look the same to the parent.
std::intptr_t ZKilnerDocumentModel::ControlCommand(KilnerWnd control, int code)
{
    // Recorded before the lookups, so a command that reaches no callback and answers 0 is logged
    // as well.
    Record("ControlCommand", control, {code});
    const Window* w = Find(control);
    const Window* parent = w && !w->editor ? Find(w->parent) : nullptr;
    if (!parent || !parent->callback)
        return 0;
    return parent->callback(w->parent, KilnerMsgCommand, std::uintptr_t(w->control.Id()), code);
}
