/*
 * Creates and changes three kinds of frame: text frames and block boxes, which live in the
 * structure of one document, and child windows, which are editor windows of their own. A text
 * frame is entered twice, as a frame of the structure and as a drawn object in the line facts,
 * with frameObjects linking the two numbers. A child window is made by the document model and then
 * linked to its parent and entered in the frame tree. Each call is recorded before its arguments
 * are checked.
 */
#include "ZKilnerModelFrames.h"

#include "ZKilnerDocumentModel.h"
#include "ZKilnerFrameTree.h"
#include "ZKilnerModelWindow.h"

ZKilnerModelFrames::ZKilnerModelFrames(ZKilnerModelCore& core, ZKilnerFrameTree& frameTree,
                                       ZKilnerDocumentModel& model)
    : m_core(core), m_frameTree(frameTree), m_model(model)
{
}

int ZKilnerModelFrames::KilnerCreateTextFrame(KilnerWnd wnd, int kind, int left, int top, int width,
                                              int height, int parentFrame, int borderWidth,
                                              KilnerColor borderColor, int flags, int flags2, int reserved,
                                              int* frameId, int reserved2)
{
    m_core.Record("KilnerCreateTextFrame", wnd,
                  {kind, left, top, width, height, parentFrame, borderWidth, qint64(borderColor), flags,
                   flags2, reserved, reserved2});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // Cleared before the checks, so a refused call leaves 0 and not an old id.
    if (frameId)
        *frameId = 0;
    // Parent 0 means no parent; another number must name an existing text frame. LastFrameObject
    // itself can still be given out. All refusals happen before the structure is changed.
    if (!w || (parentFrame != 0 && !w->structure.HasTextFrame(parentFrame)) ||
        w->nextFrameObject > ZKilnerTextFrames::LastFrameObject)
        return 0;
    // A negative width becomes 0 and the height loses its sign: -5 by -300 is stored as 0 by 300.
    // FrameObject below still receives the values as passed.
    const int id =
        w->structure.AddTextFrame(QRect(left, top, std::max(width, 0), std::abs(height)), parentFrame);
    if (frameId)
        *frameId = id;
    // The frame is a drawn object too, answering the placement queries.
    const int object = w->nextFrameObject++;
    w->facts.SetDrawingObject(object,
                              ZKilnerTextFrames::FrameObject(left, top, width, height, borderWidth, flags,
                                                             flags2, ZKilnerModelDocument::LeftMargin,
                                                             ZKilnerModelDocument::PageHeight));
    // The caller gets two numbers: the frame's id through `frameId` and the drawn object as the
    // result. KilnerGetLineParam uses this map to turn the first into the second.
    w->frameObjects.insert(id, object);
    return object;
}

int ZKilnerModelFrames::KilnerSetFrameParam(KilnerWnd wnd, int frameObject, int item, int value)
{
    m_core.Record("KilnerSetFrameParam", wnd, {frameObject, item, value});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    const ZKilnerLineFacts::DrawingObject* known = w ? w->facts.Object(frameObject) : nullptr;
    if (!known)
        return 0;
    // The stored object is read-only here, so a copy is changed and put back under the same
    // number. The 1 returned means the object was known, whatever the item.
    ZKilnerLineFacts::DrawingObject changed = *known;
    ZKilnerTextFrames::SetParam(changed, item, value);
    w->facts.SetDrawingObject(frameObject, changed);
    return 1;
}

int ZKilnerModelFrames::KilnerCreateBlockBox(KilnerWnd wnd, int parentBox, int height, int leftIndent,
                                             int rightIndent, KilnerColor background, int flags)
{
    m_core.Record("KilnerCreateBlockBox", wnd,
                  {parentBox, height, leftIndent, rightIndent, qint64(background), flags});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w)
        return 0;
    // The box starts at the line being written.
    const int line = w->lines.size() - 1;
    // With five lines the box starts as {4, 4, 0}. The parent, height, indents, background and
    // flags go into the record only.
    return w->structure.AddBlockBox({line, line, 0}, w->lines.size());
}

KilnerWnd ZKilnerModelFrames::KilnerCreateChildWindow(KilnerWnd parent, const char* className,
                                                      const char* title, int style, int x, int y, int width,
                                                      int height)
{
    m_core.Record("KilnerCreateChildWindow", parent, {style, x, y, width, height},
                  ZKilnerModelCore::TextOf(title));
    ZKilnerModelCore::Window* owner = m_core.FindEditor(parent);
    if (!owner || ZKilnerModelCore::TextOf(className) != "Kilner19Class" || width < 0 || height < 0)
        return 0;
    KilnerWindowOptions options;
    options.textArea = QRect(0, 0, width, height);
    options.verticalScrollBar = (style & 0x00200000) != 0;
    const KilnerWnd wnd = m_model.CreateEditorWindow(options);
    // The window has to be created first, since its handle is what the parent link, the owner's
    // child list and the frame tree entry are keyed on.
    m_core.Find(wnd)->parent = parent;
    owner->children.append(wnd);
    // The tree keeps the place inside the parent, while the text area starts at 0,0: a 300 by 200
    // window at 10,20 has text area 0,0,300,200 and tree rectangle 10,20,300,200.
    m_frameTree.Add(wnd, {parent, ZKilnerModelCore::TextOf(className), ZKilnerModelCore::TextOf(title), style,
                          QRect(x, y, width, height), 0});
    return wnd;
}

int ZKilnerModelFrames::KilnerMoveWindow(KilnerWnd wnd, int x, int y, int width, int height, int repaint)
{
    m_core.Record("KilnerMoveWindow", wnd, {x, y, width, height, repaint});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w || !m_frameTree.Move(wnd, QRect(x, y, width, height)))
        return 0;
    w->options.textArea = QRect(0, 0, width, height);
    // Called after the new text area is stored, so a handler that reads it sees the new size.
    if (w->callback)
        w->callback(wnd, 2734, 0, 0);
    return 1;
}

int ZKilnerModelFrames::KilnerDestroyWindow(KilnerWnd wnd)
{
    m_core.Record("KilnerDestroyWindow", wnd, {});
    // The answer tells whether the window was known before the call; the removal itself is left to
    // the document model.
    if (!m_core.Find(wnd))
        return 0;
    m_model.DestroyWindow(wnd);
    return 1;
}
