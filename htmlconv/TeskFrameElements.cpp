/*
 * Turns frameset and frame tags into a tree of nodes and then into child editor windows. An
 * opening frameset declares sized slots from its rows or cols list, and the frames and framesets
 * nested in it fill those slots in order. When the read ends, pixel rectangles are computed first
 * and windows are created from them; a resize repeats the layout and moves the windows that exist.
 * Nodes live in reallocated arrays, so parent pointers have to be set again whenever an array
 * grows. Limits on depth, nodes and windows keep a document that contains itself finite.
 */
#include "TeskFrameElements.h"

#include "HtmlData.h"
#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskLibrary.h"
#include "TeskMemory.h"
#include "TeskPaths.h"
#include "TeskReaderOutput.h"
#include "TeskTagParser.h"
#include "TeskText.h"
#include "tesk.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cstdlib>
#include <cstring>

namespace {

// The open frameset of the levels inside an ignored frameset: nothing
// inside it is read.
TeskFrameNode IgnoredFrameset = {};

// The copy comes from MemAlloc because ReadFrame releases a node's texts with MemFree. Null on
// failure, which later code treats like an attribute that was not given.
char* CopyFrameText(const char* text)
{
    const std::size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(TeskMemory::MemAlloc(n + 1));
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}

// One more than the commas: "30%,*" gives 2, and an empty list still gives 1. ReadFrameset uses 0
// for a list that is absent, which keeps the two cases apart.
int CountEntries(const char* list)
{
    int count = 1;
    for (const char* c = list; *c; ++c)
        if (*c == ',')
            ++count;
    return count;
}

// Forgets the window in the frames of a tree; true when it was there.
bool ForgetFrame(TeskFrameNode& node, KilnerWnd wnd)
{
    // Only the first childCount slots are in use; those after them are declared but unfilled and
    // hold no window.
    for (int i = 0; i < node.childCount && node.children; ++i) {
        TeskFrameNode& child = node.children[i];
        if (child.kind == TeskFrameWindow && child.wnd == wnd) {
            // Without this, MoveFrameWindows would go on moving a closed window.
            // CreateFrameWindows takes a frame with no handle as one still to be created.
            child.wnd = 0;
            return true;
        }
        if (child.kind == TeskFrameSet && ForgetFrame(child, wnd))
            return true;
    }
    return false;
}

// Steps up to the root, whose parent is null: the root gives 0, a frameset directly inside it 1.
// This relies on the parent pointers being renewed after each reallocation.
int FramesetDepth(const TeskFrameNode* node)
{
    int depth = 0;
    for (; node && node->parent; node = node->parent)
        ++depth;
    return depth;
}

// Rounds number / divisor to the nearest integer (divisor above 0).
int RoundedDiv(long long number, long long divisor)
{
    // Division cuts toward zero, so half the divisor is added first and negatives are mirrored:
    // 10000 / 150 becomes 10075 / 150 = 67, and -7 / 2 gives -4.
    return int(number >= 0 ? (number + divisor / 2) / divisor : -((-number + divisor / 2) / divisor));
}

// The file a path names, for comparing documents.
QString DocumentKey(const char* path)
{
    const QString name = QFile::decodeName(path);
    const QFileInfo info(name);
    // The canonical path resolves links and dot segments, so two spellings of one file compare
    // equal. A URL or a missing file is compared by its text.
    const QString canonical = info.exists() ? info.canonicalFilePath() : QString();
    return canonical.isEmpty() ? name : canonical;
}

} // namespace

// Hands out slots in declared order, so the second child gets the size and flags of the second
// list entry. A child past the list gets a slot with size 0 and no flags, which LayoutFrames
// treats as a fixed size. The returned pointer holds only until this node's array grows again;
// null means no memory.
TeskFrameNode* TeskFrameElements::NextChild(TeskFrameNode& node)
{
    if (node.childCount >= node.slotCount) {
        const int slotCount = node.childCount + 1;
        auto* grown = static_cast<TeskFrameNode*>(
            TeskMemory::MeReAlloc(node.children, std::size_t(slotCount) * sizeof(TeskFrameNode)));
        if (!grown)
            return nullptr;
        // ReadFrame frees the old texts of a slot before it sets new ones, so the slot must start
        // with null pointers.
        std::memset(grown + node.slotCount, 0,
                    std::size_t(slotCount - node.slotCount) * sizeof(TeskFrameNode));
        node.children = grown;
        node.slotCount = slotCount;
        // The children moved: their own children point at them again.
        for (int i = 0; i < node.slotCount; ++i) {
            TeskFrameNode& child = node.children[i];
            child.parent = &node;
            for (int j = 0; j < child.slotCount; ++j)
                child.children[j].parent = &child;
        }
    }
    TeskFrameNode* child = &node.children[node.childCount++];
    child->parent = &node;
    return child;
}

// An opening frameset returns without PopGroup, so its group stays open and carries frameSet to
// the tags inside; the closing tag pops it. A frame has no content, so its group is popped at
// once.
int TeskFrameElements::Process(TeskContext* context, HtmlData& data)
{
    const bool frameset = TeskTagParser::TagIs(data, "frameset");
    if (frameset && !TeskReaderOutput::ParagraphBreak(context, data, false))
        return TeskTagParser::Stop;
    if (frameset && data.opening) {
        ReadFrameset(context, data, data.Group());
        return TeskTagParser::Continue;
    }
    if (!frameset && data.opening)
        ReadFrame(context, data, data.Group());
    TeskTagParser::PopGroup(data);
    return TeskTagParser::Continue;
}

// Finds or makes the node for this group, then reads its direction, slots and borders. The result
// is 1 on every path: a refused frameset does not stop the read.
int TeskFrameElements::ReadFrameset(TeskContext* context, HtmlData& data, HtmlGroup& group)
{
    TeskFrameNode* node = nullptr;
    if (group.frameSet == &IgnoredFrameset)
        return 1;
    if (group.frameSet) {
        // The root has depth 0, so depths up to 31 are accepted. frameNodes counts nested
        // framesets and frames together; the root is not counted.
        if (FramesetDepth(group.frameSet) + 1 >= MaxFramesetDepth || data.frameNodes >= MaxFrames)
            return 1;
        ++data.frameNodes;
        node = NextChild(*group.frameSet);
        if (!node)
            return 1;
    } else {
        TeskFrameNode& root = context->frameSet;
        // A root with slots was already filled, by an earlier frameset or by frames outside of
        // one. The marker set on the group makes ReadFrameset and ReadFrame return early for what
        // is nested in it.
        if (root.slotCount > 0) {
            // Its frames go with it.
            context->usfList |= 0x4;
            group.frameSet = &IgnoredFrameset;
            return 1;
        }
        node = &root;
    }
    group.frameSet = node;
    node->kind = TeskFrameSet;

    char rows[TeskTagParser::ValueSize];
    char cols[TeskTagParser::ValueSize];
    const int rowCount = TeskTagParser::Attribute(context, data, "rows", rows) ? CountEntries(rows) : 0;
    const int colCount = TeskTagParser::Attribute(context, data, "cols", cols) ? CountEntries(cols) : 0;
    // The longer list decides the direction and the other is dropped; on a tie columns win.
    // rows="50%,50%" with cols="*" is 2 against 1, so the split is by rows.
    const bool byRows = rowCount > colCount;
    // The node keeps how its parent sizes it.
    node->flags = (node->flags & (FrameStar | FramePercent)) | (byRows ? FrameRows : FrameColumns);
    // A frameset without a list has one column that fills it.
    const QByteArray list = byRows ? QByteArray(rows) : colCount > 0 ? QByteArray(cols) : QByteArray("*");
    for (QByteArray entry : list.split(',')) {
        entry = entry.trimmed();
        // Declared slotCount are appended past the used ones.
        const int slotCount = node->slotCount + 1;
        // Slots are added one by one, so if memory runs out the entries read so far stay usable.
        auto* grown = static_cast<TeskFrameNode*>(
            TeskMemory::MeReAlloc(node->children, std::size_t(slotCount) * sizeof(TeskFrameNode)));
        if (!grown)
            break;
        node->children = grown;
        TeskFrameNode& slot = grown[node->slotCount];
        std::memset(&slot, 0, sizeof slot);
        node->slotCount = slotCount;
        // If the array moved, the children of earlier slots still point at the old addresses,
        // which FramesetDepth would follow.
        for (int i = 0; i < node->slotCount; ++i)
            for (int j = 0; j < grown[i].slotCount; ++j)
                grown[i].children[j].parent = &grown[i];
        slot.parent = node;
        slot.width = node->width;
        slot.height = node->height;
        // The suffix sets a flag and is cut off before the number is read: "30%" gives 30 with
        // FramePercent, "2*" gives 2 with FrameStar, "120" gives 120 with neither. A bare "*"
        // gives 0, which LayoutFrames turns into 1.
        if (entry.endsWith('%')) {
            slot.flags |= FramePercent;
            entry.chop(1);
        } else if (entry.endsWith('*')) {
            slot.flags |= FrameStar;
            entry.chop(1);
        }
        slot.size = std::atoi(entry.constData());
    }

    node->flags |= FrameBorders;
    char border[TeskTagParser::ValueSize];
    // Borders are on unless switched off. border is consulted only when frameborder is absent, so
    // frameborder="yes" wins over border="0".
    if (TeskTagParser::Attribute(context, data, "frameborder", border) ||
        TeskTagParser::Attribute(context, data, "border", border)) {
        if (qstricmp(border, "no") == 0 || std::strcmp(border, "0") == 0)
            node->flags &= ~FrameBorders;
    }
    return 1;
}

// Fills the next slot of the enclosing frameset, or of the root when there is none. The limit is
// checked before a slot is taken, so a refused frame leaves its declared slot unused and the
// layout gives that slot no room.
int TeskFrameElements::ReadFrame(TeskContext* context, HtmlData& data, HtmlGroup& group)
{
    if (group.frameSet == &IgnoredFrameset || data.frameNodes >= MaxFrames)
        return 1;
    ++data.frameNodes;
    TeskFrameNode* node = NextChild(group.frameSet ? *group.frameSet : context->frameSet);
    if (!node)
        return 1;
    node->kind = TeskFrameWindow;
    char value[TeskTagParser::ValueSize];
    // The order fixes the indexes in texts that CreateFrameWindows and the frameset writer use: 0
    // name, 1 src, 2 target.
    const char* names[3] = {"name", "src", "target"};
    for (int i = 0; i < 3; ++i) {
        TeskMemory::MemFree(node->texts[i]);
        node->texts[i] = nullptr;
        if (!TeskTagParser::Attribute(context, data, names[i], value))
            continue;
        if (i == 0)
            NormalizeFrameName(context, value);
        node->texts[i] = CopyFrameText(value);
    }
    // Only the presence of noresize counts, not its value.
    if (TeskTagParser::Attribute(context, data, "noresize", value))
        node->flags |= FrameNoResize;
    if (TeskTagParser::Attribute(context, data, "scrolling", value) &&
        (qstricmp(value, "no") == 0 || std::strcmp(value, "0") == 0))
        node->flags |= FrameNoScrolling;
    return 1;
}

// Characters are replaced one for one, so the text still fits the caller's buffer: "left-menu 1"
// becomes "left_menu_1". Null text is accepted.
int TeskFrameElements::NormalizeFrameName(TeskContext*, char* text)
{
    for (char* c = text; c && *c; ++c)
        if (*c == ' ' || *c == '-')
            *c = '_';
    return 1;
}

// Shares out the length in three passes: fixed sizes, then percentages of what those left, then
// stars on the rest. With borders on and 1000 pixels, "200,50%,*" gives 204, then 398 of the
// remaining 796, then 398. The node's own rectangle must be set beforehand.
int TeskFrameElements::LayoutFrames(TeskContext* context, TeskFrameNode& node)
{
    if (node.childCount <= 0 || !node.children)
        return 1;
    const int used = node.childCount;
    long long starSum = 0;
    long long percentSum = 0;
    bool anyStar = false;
    for (int i = 0; i < used; ++i) {
        TeskFrameNode& child = node.children[i];
        if (child.flags & FrameStar) {
            anyStar = true;
            if (child.size == 0)
                child.size = 1;
            starSum += child.size;
        } else if (child.flags & FramePercent) {
            percentSum += child.size;
        }
        // Each child starts with the full rectangle; the passes below replace only its length
        // along the split.
        child.width = node.width;
        child.height = node.height;
    }
    // With no star to take up the rest, percentages are scaled to total 100: "50%,100%" becomes 33
    // and 67. The new sizes stay in the nodes, so later layouts and the written list use them.
    if (!anyStar && percentSum != 0 && percentSum != 100) {
        for (int i = 0; i < used; ++i)
            if (node.children[i].flags & FramePercent)
                node.children[i].size = RoundedDiv(node.children[i].size * 100LL, percentSum);
    }
    // A root whose frames came without a frameset has neither direction flag and is split as rows.
    const bool columns = (node.flags & FrameColumns) != 0;
    const int length = columns ? node.width : node.height;
    const auto setLength = [columns](TeskFrameNode& child, int value) {
        (columns ? child.width : child.height) = value;
    };
    int left = length;
    for (int i = 0; i < used; ++i) {
        TeskFrameNode& child = node.children[i];
        if (child.flags & (FrameStar | FramePercent))
            continue;
        // Borders add 4 pixels to a fixed size. The cap handles lists that are too long: without
        // borders, "200,200" in 300 pixels gives 200 and 100.
        const int value = qMax(0, qMin(child.size + ((node.flags & FrameBorders) ? 4 : 0), left));
        setLength(child, value);
        left -= value;
    }
    // Percentages use this unchanging amount as their base; taken from left, two frames of 50%
    // would come out as a half and a quarter.
    const int afterFixed = left;
    for (int i = 0; i < used; ++i) {
        TeskFrameNode& child = node.children[i];
        if (!(child.flags & FramePercent) || (child.flags & FrameStar))
            continue;
        const int value =
            qMax(0, qMin(RoundedDiv(static_cast<long long>(afterFixed) * child.size, 100), left));
        setLength(child, value);
        left -= value;
    }
    if (starSum > 0) {
        // Units are whole pixels: 100 pixels over three equal stars gives 33 each, and the last
        // pixel stays unused.
        const long long unit = left / starSum;
        for (int i = 0; i < used; ++i) {
            TeskFrameNode& child = node.children[i];
            if (!(child.flags & FrameStar))
                continue;
            const int value = int(qMax(0LL, qMin(child.size * unit, static_cast<long long>(left))));
            setLength(child, value);
            left -= value;
        }
    }
    // Children are placed edge to edge in tree order, and a nested frameset is laid out only once
    // its own rectangle is known.
    int x = node.left;
    int y = node.top;
    for (int i = 0; i < used; ++i) {
        TeskFrameNode& child = node.children[i];
        child.left = x;
        child.top = y;
        if (columns)
            x += child.width;
        else
            y += child.height;
        if (child.kind == TeskFrameSet)
            LayoutFrames(context, child);
    }
    return 1;
}

// Applies the rectangles of the last LayoutFrames call. Nested framesets have no window, so the
// walk goes through them to their frames; frames without a window are skipped.
int TeskFrameElements::MoveFrameWindows(TeskContext* context, TeskFrameNode& node)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    for (int i = 0; i < node.childCount && node.children && editor; ++i) {
        TeskFrameNode& child = node.children[i];
        if (child.kind == TeskFrameSet)
            MoveFrameWindows(context, child);
        else if (child.wnd)
            editor->KilnerMoveWindow(child.wnd, child.left, child.top, child.width, child.height, 1);
    }
    return 1;
}

// An empty source gives an empty path. For a document in folder "/docs/", the source "menu.htm"
// becomes "/docs/menu.htm"; nothing is inserted between the two parts. The editor must be loaded,
// which CreateFrameWindows checks before it calls.
void TeskFrameElements::FramePath(TeskContext* context, const char* source, char* path, int size)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    char folder[IKilnerEditor::KilnerTextSize] = {};
    if (!source[0] || editor->KilnerGetFileFolder(context->editorWnd, source, folder)) {
        TeskText::CopyOut(path, size, source);
        return;
    }
    folder[0] = 0;
    editor->KilnerGetFileFolder(context->editorWnd, context->fileName, folder);
    const QByteArray joined = QByteArray(folder) + source;
    TeskText::CopyOut(path, size, joined.constData());
}

// Walks from this context up through the parent windows and refuses a path that one of their
// documents already has. A chain of eight contexts passes, a ninth is refused. A parent handle
// without a context ends the walk as the top does.
bool TeskFrameElements::MayOpen(TeskContext* context, const char* path)
{
    TeskLibrary& library = TeskLibrary::Instance();
    const QString wanted = DocumentKey(path);
    int depth = 0;
    for (TeskContext* c = context; c; ++depth) {
        if (depth + 1 > MaxDocumentDepth)
            return false;
        if (c->fileName[0] && DocumentKey(c->fileName) == wanted)
            return false;
        // A top window may be its own parent; without the second test the loop would circle on it
        // until the depth limit refused the frame.
        if (!c->parentWnd || c->parentWnd == c->editorWnd)
            break;
        c = library.GetContext(c->parentWnd);
    }
    return true;
}

// Creates the windows that are still missing and reads their documents, frame by frame. A frame
// that is refused or fails keeps wnd at 0, so a later call tries it again.
int TeskFrameElements::CreateFrameWindows(TeskContext* context, TeskFrameNode& node)
{
    TeskLibrary& library = TeskLibrary::Instance();
    IKilnerEditor* editor = library.Editor();
    if (!editor || node.childCount <= 0 || !node.children)
        return 1;
    const KilnerWnd wnd = context->editorWnd;
    KilnerEditState state;
    if (editor->KilnerGetEditState(wnd, state.Data()) && state.GetInt(KilnerEditState::LineCount) > 1)
        context->usfList |= 0x8;
    // Only the call for the root restarts the number. Nested framesets count on from it, so script
    // names and identifiers do not repeat within the document.
    if (&node == &context->frameSet)
        context->scriptPassCount = 0;

    for (int i = 0; i < node.childCount; ++i, ++context->scriptPassCount) {
        TeskFrameNode& child = node.children[i];
        if (child.kind == TeskFrameSet) {
            CreateFrameWindows(context, child);
            continue;
        }
        if (child.wnd)
            continue;
        TeskContext* root = library.GetRootContext(wnd);
        if (!root)
            root = context;
        // The count is kept on the top window's context and covers all depths, so documents that
        // each open many frames share one limit.
        if (root->frameWindows >= MaxFrames)
            break;
        const char* name = child.texts[0] ? child.texts[0] : "";
        const char* source = child.texts[1] ? child.texts[1] : "";
        const char* target = child.texts[2] ? child.texts[2] : "";
        if (name[0])
            library.NotifyHost(context, NotifyFrameName, wnd, reinterpret_cast<std::intptr_t>(name));
        if (source[0])
            library.NotifyHost(context, NotifyFrameSource, wnd, reinterpret_cast<std::intptr_t>(source));
        char path[TeskLongTextSize];
        FramePath(context, source, path, int(sizeof path));
        // A document that contains itself, or frames nested past the
        // limit, would be read without end.
        if (path[0] && !MayOpen(context, path))
            continue;
        // A local source must be a file: a device or a pipe would be read
        // without end.
        const bool readable =
            path[0] && (TeskIsHttpFile(path) || QFileInfo(QFile::decodeName(path)).isFile());

        // A source that is not readable still gets its window; only the read is left out.
        int style = StyleChild | StyleVisible | StyleClipSiblings | StyleEditor;
        if (TeskInViewMode(wnd))
            style |= StyleViewMode;
        // The frameset decides whether there is a border; noresize on the frame only picks its
        // kind.
        if (node.flags & FrameBorders)
            style |= (child.flags & FrameNoResize) ? StyleDialogFrame : StyleThickFrame;
        if (!(child.flags & FrameNoScrolling) && source[0] && TeskPaths::FileSizeOf(path) > ScrollFileSize)
            style |= StyleVerticalScroll;
        const KilnerWnd frame = editor->KilnerCreateChildWindow(wnd, "Kilner19Class", name, style, child.left,
                                                                child.top, child.width, child.height);
        if (!frame)
            continue;
        // Number 3 under script name "window" and id "01" gives "window.frames[3]" and "0103". Two
        // digits are a minimum: number 100 adds three.
        const QByteArray scriptName = QByteArray(context->windowScriptName) + ".frames[" +
                                      QByteArray::number(context->scriptPassCount) + "]";
        const QByteArray identifier = QByteArray(context->windowId) +
                                      QByteArray::number(context->scriptPassCount).rightJustified(2, '0');
        if (!TeskInitialize2(frame, wnd, scriptName.constData(), context->windowScriptName,
                             identifier.constData(), context->scriptObject)) {
            editor->KilnerDestroyWindow(frame);
            continue;
        }
        // The handle, the count and the parent links are recorded before TeskRead, because the
        // document read there can hold frames itself: those count on the same root, and MayOpen
        // climbs through their parents.
        child.wnd = frame;
        ++root->frameWindows;
        library.SetTopWindow(frame, context->topWnd);
        library.SetParentWindow(frame, wnd);
        TeskSetFrameName(frame, name);
        TeskSetDefaultTarget(frame, target);
        if (TeskContext* frameContext = library.GetContext(frame))
            frameContext->root = context->root;
        TeskSetActiveWnd(frame);
        if (child.flags & FrameNoScrolling) {
            TeskSetFlags(frame, 1, 0x80);
            editor->KilnerSetFlags6(frame, 1, 0x80);
        }
        // Flag 0x200 is on only around the read, so this call and the one after the read belong
        // together.
        editor->KilnerSetFlags(frame, 1, 0x200);
        if (readable)
            TeskRead(frame, 0, path, 0, 0, nullptr);
        editor->KilnerSetFlags(frame, 0, 0x200);
    }
    return 1;
}

// Layout comes first because the windows are created at the computed rectangles. The root's
// rectangle is used as it stands; WindowResized sets it. A window without frames is left
// untouched.
int TeskFrameElements::FinishRead(TeskContext* context)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    TeskFrameNode& root = context->frameSet;
    if (!editor || root.childCount <= 0)
        return 1;
    LayoutFrames(context, root);
    CreateFrameWindows(context, root);
    // The frames paint themselves: the window's own painting leaves them out.
    editor->SetClipChildren(context->editorWnd, 1);
    editor->KilnerSetReadOnly(context->editorWnd, 1);
    return 1;
}

// Returns 0 without a context, an editor or its state. The rectangle is stored even when there are
// no frames yet, so a later FinishRead can lay out with it.
int TeskFrameElements::WindowResized(TeskContext* context)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    KilnerEditState state;
    if (!context || !editor || !editor->KilnerGetEditState(context->editorWnd, state.Data()))
        return 0;
    TeskFrameNode& root = context->frameSet;
    root.left = state.GetInt(KilnerEditState::TextAreaLeft);
    root.top = state.GetInt(KilnerEditState::TextAreaTop);
    root.width = state.GetInt(KilnerEditState::TextAreaRight) - root.left;
    root.height = state.GetInt(KilnerEditState::TextAreaBottom) - root.top;
    LayoutFrames(context, root);
    MoveFrameWindows(context, root);
    return 1;
}

// Gives back a place under MaxFrames and drops the handle from the parent's tree. A top window is
// in no such tree and is left alone.
void TeskFrameElements::FrameWindowClosing(TeskContext* context)
{
    if (!context || !context->parentWnd || context->parentWnd == context->editorWnd)
        return;
    // The top window may have gone first: it is looked up by its handle.
    TeskContext* root = TeskLibrary::Instance().GetRootContext(context->editorWnd);
    if (root && root != context && root->frameWindows > 0)
        --root->frameWindows;
    if (TeskContext* parent = TeskLibrary::Instance().GetContext(context->parentWnd))
        ForgetFrame(parent->frameSet, context->editorWnd);
}
