/*
 * Reads and changes the state of an editor window and keeps its table of tag records. Questions
 * about changes and read-only state spread over all frame windows when the window is the top of a
 * frameset. Tag records live in one growing array, where type 0 marks a cleared record, and a
 * TeskTagIndex made with the first record mirrors it. Adding, clearing and freeing must go through
 * the functions here, or array and index no longer agree.
 */
#include "TeskWindowState.h"

#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskGlobalMemory.h"
#include "TeskLibrary.h"
#include "TeskMemory.h"
#include "TeskStyleFonts.h"
#include "TeskTagIndex.h"
#include "TeskText.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// A null text is copied as an empty one, so a null result means that the allocation failed. The
// copy belongs to the caller and goes back through MemFree.
char* CopyTagText(const char* text)
{
    const std::size_t n = text ? std::strlen(text) : 0;
    auto* copy = static_cast<char*>(TeskMemory::MemAlloc(n));
    if (copy) {
        if (n)
            std::memcpy(copy, text, n);
        copy[n] = 0;
    }
    return copy;
}

bool WindowModified(IKilnerEditor* editor, KilnerWnd wnd)
{
    KilnerEditState state;
    // A window whose state cannot be read counts as unmodified.
    return editor->KilnerGetEditState(wnd, state.Data()) && state.GetInt(KilnerEditState::Modified) != 0;
}

// Visits every frame window of a frameset, and of the framesets of its frame windows.
template <typename Visit> bool AnyFrame(const TeskFrameNode& node, Visit visit, int depth = 0)
{
    if (depth > 64)
        return false; // a frameset that holds itself
    // A visit that answers true ends the whole walk; false goes on to the next frame. Child nodes
    // that are not frame windows are entered as nested framesets.
    for (int i = 0; i < node.childCount && node.children; ++i) {
        const TeskFrameNode& child = node.children[i];
        if (child.kind == TeskFrameWindow && child.wnd) {
            if (visit(child.wnd))
                return true;
            // A frame window can have a context with a frameset of its own. One that is its own
            // root is not entered.
            const TeskContext* frame = TeskLibrary::Instance().GetContext(child.wnd);
            if (frame && frame != frame->root && AnyFrame(frame->frameSet, visit, depth + 1))
                return true;
        } else if (AnyFrame(child, visit, depth + 1)) {
            return true;
        }
    }
    return false;
}

// A frame that holds an inner frameset is not a top, so calls on it concern that window alone.
bool IsFramesetTop(const TeskContext* context)
{
    return context && context->topWnd == context->editorWnd && context->frameSet.childCount > 0;
}

} // namespace

int TeskWindowState::Modified(KilnerWnd wnd)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (!editor)
        return 0;
    const TeskContext* context = TeskLibrary::Instance().GetContext(wnd);
    // For a frameset only the frames are asked; the state of the top window itself does not count.
    if (IsFramesetTop(context))
        return AnyFrame(context->frameSet, [&](KilnerWnd frame) { return WindowModified(editor, frame); })
                   ? 1
                   : 0;
    return WindowModified(editor, wnd) ? 1 : 0;
}

int TeskWindowState::SetReadOnly(KilnerWnd wnd, int readOnly)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (!editor)
        return 0;
    const TeskContext* context = TeskLibrary::Instance().GetContext(wnd);
    if (IsFramesetTop(context)) {
        AnyFrame(context->frameSet, [&](KilnerWnd frame) {
            editor->KilnerSetReadOnly(frame, readOnly);
            // Answering false keeps the walk going, so that one frame does not end it for the
            // others.
            return false;
        });
        // The top window of a frameset is made read-only whatever was asked for, and the answer is
        // for this call, not for the frames.
        return editor->KilnerSetReadOnly(wnd, 1);
    }
    return editor->KilnerSetReadOnly(wnd, readOnly);
}

int TeskWindowState::SetTarget(TeskContext* context, const char* name)
{
    if (!context)
        return 0;
    // Kept in the root context, so that frames with the same root share one target. A null name
    // empties it.
    TeskContext* root = context->root ? context->root : context;
    TeskText::CopyOut(root->target, TeskLongTextSize, name ? name : "");
    return 1;
}

int TeskWindowState::PositionName(TeskContext* context, const char* name)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (!context || !editor || !name || !name[0])
        return 0;
    const char quotes[2] = {'"', '\''};
    // Double quotes are tried first: for intro the search is for ="intro", then for ='intro'. The
    // first hit ends the search.
    for (char quote : quotes) {
        // The anchor as the editor keeps its tag text: name="..." or name='...'.
        const QByteArray text = QByteArray("=") + quote + name + quote;
        const int position = editor->KilnerFindTagText(context->editorWnd, text.constData());
        if (position >= 0) {
            editor->KilnerGoToPosition(context->editorWnd, position, 1);
            return 1;
        }
    }
    return 0;
}

int TeskWindowState::ClearWindow(TeskContext* context)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (!context || !editor)
        return 0;
    const KilnerWnd wnd = context->editorWnd;
    TeskContext* root = context->root ? context->root : context;
    // Read-only is lifted before the load below, except in view mode, where it is left as it is.
    if (!root->viewMode && editor->KilnerIsReadOnly(wnd))
        editor->KilnerSetReadOnly(wnd, 0);
    editor->SetClipChildren(wnd, 0);
    editor->KilnerSetBkPicture(wnd, 0, 2, 0);
    editor->KilnerSetFlags(wnd, 0, 0x8000);
    // Allocated before flag 0x200 is set, so the early return does not leave that flag on.
    const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(2);
    if (!block)
        return 0;
    // Flag 0x200 is on for the duration of the load only.
    editor->KilnerSetFlags(wnd, 1, 0x200);
    const int result = editor->KilnerLoadTextHandle(wnd, block, 1, 0, 1);
    editor->KilnerSetFlags(wnd, 0, 0x200);
    TeskGlobalMemory::Free(block);
    // The styles and context fields are reset whatever the load answered; its result is only
    // passed back at the end.
    for (int element = 0; element < TeskTables::StyleCount; ++element) {
        context->styleFonts[element].created = 0;
        TeskStyleFonts::GetStyleFont(context, element, 0, 0, 0xFFFFFF, 0, 0, 0, nullptr, context->charSet, 0);
    }
    context->baseUrl[0] = 0;
    context->bkPictureFile[0] = 0;
    context->usfList = 0;
    context->styleRuleCount = 0;
    TeskLibrary::Instance().ReleaseContextData(context);
    return result;
}

// The pointer holds only until the table grows, since growing may move the array. Keep the index
// across calls that add records.
TeskTagRecord* TeskWindowState::TagRecord(TeskContext* context, int index)
{
    if (!context || !context->userTags || index < 0 || index >= context->userTagCount)
        return nullptr;
    return static_cast<TeskTagRecord*>(context->userTags) + index;
}

int TeskWindowState::AddTagRecord(TeskContext* context, int type, int id, const char* text)
{
    if (!context)
        return -1;
    if (!context->userTagIndex)
        context->userTagIndex = new TeskTagIndex;
    // Copied before an index is taken, so a failed copy does not lose a cleared record from the
    // free set.
    char* copy = CopyTagText(text);
    if (!copy)
        return -1;
    // A cleared record is taken again before the table grows.
    int index = context->userTagIndex->TakeFree();
    if (index < 0) {
        if (context->userTagCount >= context->userTagCapacity) {
            // Grown by half (at least TagGrowth records), so that many
            // records cost no more than their number.
            const int growth = std::max(TagGrowth, context->userTagCapacity / 2);
            // The limit is compared with growth already subtracted, because adding first could
            // overflow. It keeps the table's size in bytes within the int range.
            if (context->userTagCapacity > INT_MAX / int(sizeof(TeskTagRecord)) - growth) {
                TeskMemory::MemFree(copy);
                return -1;
            }
            const int capacity = context->userTagCapacity + growth;
            void* grown =
                TeskMemory::MeReAlloc(context->userTags, std::size_t(capacity) * sizeof(TeskTagRecord));
            if (!grown) {
                TeskMemory::MemFree(copy);
                return -1;
            }
            // The new records start as type 0, which reads as cleared.
            std::memset(static_cast<TeskTagRecord*>(grown) + context->userTagCapacity, 0,
                        std::size_t(growth) * sizeof(TeskTagRecord));
            // Pointer and capacity change together, and only after the allocation succeeded.
            context->userTags = grown;
            context->userTagCapacity = capacity;
        }
        index = context->userTagCount++;
    }
    TeskTagRecord* record = TagRecord(context, index);
    *record = TeskTagRecord{type, id, 0, 0, copy, nullptr};
    context->userTagIndex->Add(type, id, index);
    return index;
}

void TeskWindowState::ClearTagRecord(TeskContext* context, int index)
{
    TeskTagRecord* record = TagRecord(context, index);
    // A record already cleared is left alone, so clearing twice neither frees its texts twice nor
    // touches the index.
    if (!record || record->type == 0)
        return;
    // The index needs the type and id, so it is told before the record is wiped.
    if (context->userTagIndex)
        context->userTagIndex->Clear(record->type, record->id, index);
    TeskMemory::MemFree(record->text1);
    TeskMemory::MemFree(record->text2);
    *record = TeskTagRecord{};
}

void TeskWindowState::FreeTagRecords(TeskContext* context)
{
    if (!context)
        return;
    for (int i = 0; i < context->userTagCount; ++i)
        ClearTagRecord(context, i);
    TeskMemory::MemFree(context->userTags);
    context->userTags = nullptr;
    context->userTagCount = context->userTagCapacity = 0;
    // The index goes with the table, as its free entries would point into an array that no longer
    // exists. The next added record creates a new one.
    delete context->userTagIndex;
    context->userTagIndex = nullptr;
}

int TeskWindowState::FindTagRecord(TeskContext* context, int type, int id, int start)
{
    // Type 0 marks cleared records and is never searched for. To go through all matches, pass the
    // last answer plus 1 as start.
    if (!context || !context->userTagIndex || type == 0)
        return -1;
    return context->userTagIndex->Find(type, id, start);
}

int TeskWindowState::SetUserTag(TeskContext* context, int id, const char* text)
{
    if (!context)
        return 0;
    // Replacing is clearing and adding, so the index of a tag can change: if record 4 is cleared
    // while 2 is also free, the new text goes to 2.
    const int found = FindTagRecord(context, UserTagType, id, 0);
    if (found >= 0)
        ClearTagRecord(context, found);
    // A null or empty text only removes the tag, and that succeeds even when there was none.
    if (!text || !text[0])
        return 1;
    return AddTagRecord(context, UserTagType, id, text) >= 0 ? 1 : 0;
}
