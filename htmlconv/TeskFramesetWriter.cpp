/*
 * Writes a frame tree back as nested frameset and frame tags, and saves the documents shown in its
 * frame windows along the way. WriteFrameset recurses through the tree and, after each frame tag,
 * hands that frame's window to SaveFrameDocument, which calls the installed saver. The saver has
 * to be set before a write that must save frames. A failed tag or an edit that cannot be saved
 * ends the whole write with 0.
 */
#include "TeskFramesetWriter.h"

#include "HtmlWriteState.h"
#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskFrameElements.h"
#include "TeskHtmlSink.h"
#include "TeskLibrary.h"

namespace {

// One saver for the whole process. While it is null, a frame that needs saving counts as not
// saved.
TeskFramesetWriter::FrameSaveFn FrameSaver = nullptr;

} // namespace

void TeskFramesetWriter::SetFrameSaver(FrameSaveFn saver)
{
    FrameSaver = saver;
}

// Lists the used children only, with their declared sizes rather than pixels, though percentages
// may have been rescaled by LayoutFrames.
QByteArray TeskFramesetWriter::SizeList(const TeskFrameNode& node)
{
    QByteArray list;
    for (int i = 0; i < node.childCount && node.children; ++i) {
        const TeskFrameNode& child = node.children[i];
        if (i > 0)
            list += ", ";
        if (child.flags & TeskFrameElements::FramePercent) {
            list += QByteArray::number(child.size) + '%';
        } else if (child.flags & TeskFrameElements::FrameStar) {
            // Weights 0 and 1 both come out as a bare "*", while a weight of 2 gives "2*".
            if (child.size > 1)
                list += QByteArray::number(child.size);
            list += '*';
        } else {
            list += QByteArray::number(child.size);
        }
    }
    return list;
}

namespace {

// A window whose state cannot be read counts as unchanged.
bool WindowModified(IKilnerEditor* editor, KilnerWnd wnd)
{
    KilnerEditState state;
    return editor->KilnerGetEditState(wnd, state.Data()) && state.GetInt(KilnerEditState::Modified);
}

// A frame window of the tree below node, or one below them, holds a change.
bool ChangedBelow(IKilnerEditor* editor, const TeskFrameNode& node, int depth)
{
    // The limit is 32 * 8 = 256 steps, where a nested frameset and a frame's own document take one
    // step each. Anything deeper counts as unchanged.
    if (depth > TeskFrameElements::MaxFramesetDepth * TeskFrameElements::MaxDocumentDepth)
        return false;
    for (int i = 0; i < node.childCount && node.children; ++i) {
        const TeskFrameNode& child = node.children[i];
        if (child.kind == TeskFrameSet) {
            if (ChangedBelow(editor, child, depth + 1))
                return true;
            continue;
        }
        if (!child.wnd)
            continue;
        if (WindowModified(editor, child.wnd))
            return true;
        // The frame itself is unchanged, but its document may hold frames too; their tree hangs on
        // the context of the frame's window.
        const TeskContext* inner = TeskLibrary::Instance().GetContext(child.wnd);
        if (inner && ChangedBelow(editor, inner->frameSet, depth + 1))
            return true;
    }
    return false;
}

} // namespace

int TeskFramesetWriter::SaveFrameDocument(TeskContext* context, KilnerWnd frame)
{
    TeskLibrary& library = TeskLibrary::Instance();
    IKilnerEditor* editor = library.Editor();
    TeskContext* frameContext = frame ? library.GetContext(frame) : nullptr;
    if (!frameContext || !editor)
        return 1;
    // Read before the saver runs, so the failure branch below judges by the state from before the
    // attempt.
    const bool modified = WindowModified(editor, frame);
    // An unchanged document with frames still goes to the saver, since a change may sit in a frame
    // further down.
    if (frameContext->frameSet.childCount <= 0 && !modified)
        return 1;
    // A changed frame whose document cannot be saved fails the write: the
    // user's edits would be lost without a word. A frame that holds no
    // change, of its own or in its frames, loses nothing (a document read
    // from a URL has no file to be saved to): the write goes on.
    if (!FrameSaver || !frameContext->fileName[0] || !FrameSaver(frame, frameContext->fileName)) {
        if (!modified && !ChangedBelow(editor, frameContext->frameSet, 0))
            return 1;
        library.ReportError(context, "Frame document not saved", 6);
        return 0;
    }
    return 1;
}

// A frameset without children writes nothing and returns 1. Nested framesets are written in place,
// so the tags keep the order of the tree.
int TeskFramesetWriter::WriteFrameset(TeskContext* context, HtmlWriteState& state, const TeskFrameNode& node)
{
    if (!context || node.childCount <= 0 || !node.children)
        return 1;
    const QByteArray list = SizeList(node);
    // The chain stops at the first failed call. A root without a direction flag gets neither a
    // rows nor a cols list.
    if (!TeskHtmlSink::BeginHtmlTag(context, state, "frameset") ||
        ((node.flags & TeskFrameElements::FrameRows) &&
         !TeskHtmlSink::PutHtmlAttr(context, state, "rows", list.constData())) ||
        ((node.flags & TeskFrameElements::FrameColumns) &&
         !TeskHtmlSink::PutHtmlAttr(context, state, "cols", list.constData())) ||
        !TeskHtmlSink::PutHtmlAttr(context, state, "frameborder",
                                   (node.flags & TeskFrameElements::FrameBorders) ? "yes" : "no") ||
        !TeskHtmlSink::EndHtmlTag(context, state, true))
        return 0;
    for (int i = 0; i < node.childCount; ++i) {
        const TeskFrameNode& child = node.children[i];
        if (child.kind == TeskFrameSet) {
            if (!WriteFrameset(context, state, child))
                return 0;
            continue;
        }
        // Null texts are left out. An empty name or src is still written, an empty target is not.
        const char* name = child.texts[0];
        const char* source = child.texts[1];
        const char* target = child.texts[2];
        if (!TeskHtmlSink::BeginHtmlTag(context, state, "frame") ||
            (name && !TeskHtmlSink::PutHtmlAttr(context, state, "name", name)) ||
            (source && !TeskHtmlSink::PutHtmlAttr(context, state, "src", source)) ||
            (target && target[0] && !TeskHtmlSink::PutHtmlAttr(context, state, "target", target)) ||
            ((child.flags & TeskFrameElements::FrameNoResize) &&
             !TeskHtmlSink::PutHtmlAttr(context, state, "noresize", "1")) ||
            !TeskHtmlSink::EndHtmlTagEx(context, state, true, true))
            return 0;
        // A frame without a window has nothing to save and passes.
        if (!SaveFrameDocument(context, child.wnd))
            return 0;
    }
    return TeskHtmlSink::PutHtmlTag(context, state, "frameset", false, true);
}
