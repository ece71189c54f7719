/*
 * Keeps one context per editor window, stored as the editor's user data, and serves lookups,
 * notifications and errors from it. Attach must come before InitContext, which fills the context
 * from the library-wide defaults and, for interactive windows, installs the callback and enters
 * the window in the registry. WindowClosing reverses this by releasing what the context owns and
 * emptying the slot. In a frameset the target and active frame are read from the top window's
 * context, so a following lookup may answer for another window than the one asked about.
 */
#include "TeskLibrary.h"

#include "TeskStyleFonts.h"
#include "TeskWindowState.h"

#include "KilnerEditState.h"
#include "TeskDownloadCache.h"
#include "TeskFormScripts.h"
#include "TeskFormTables.h"
#include "TeskFrameElements.h"
#include "TeskMemory.h"
#include "TeskStyleRuleIndex.h"
#include "TeskText.h"
#include "tesk.h"

#include <QDebug>

#include <cstring>

namespace {

void SetText(char* buffer, int size, const char* text)
{
    TeskText::CopyOut(buffer, size, text);
}

bool NonEmpty(const char* text)
{
    return text && *text;
}

// The typefaces the style elements take on a system without a multi-byte code page.
struct StyleFace
{
    // Index into the context's styleFonts, as in StylePoints below.
    int element;
    const char* typeface;
};
const StyleFace StyleFaces[] = {
    {11, "Century Gothic"}, {12, "Courier New"}, {13, "Courier New"}, {14, "Courier New"},
    {15, "Courier New"},    {16, "Courier New"}, {19, "Courier New"}, {18, "Arial"},
};
// Sizes laid over the editor's own font size in InitContext; an element without an entry, such as
// 8 or 18, keeps the size it took from the editor.
struct StylePoints
{
    int element;
    int points;
};
const StylePoints StyleSizes[] = {
    {1, 24}, {2, 18}, {3, 14}, {4, 12}, {5, 10}, {6, 8}, {7, 8}, {11, 14}, {12, 10}, {13, 9}, {19, 9},
};

} // namespace

TeskLibrary& TeskLibrary::Instance()
{
    static TeskLibrary library;
    return library;
}

TeskLibrary::TeskLibrary()
{
    ProcessStart();
}

void TeskLibrary::Attach(IKilnerEditor* editor, IKilnerPrompt* prompt)
{
    m_editor = editor;
    m_prompt = prompt;
}

// Drops the registry without unhooking the windows in it, and leaves the attached editor and
// prompt as they are.
void TeskLibrary::ProcessStart()
{
    m_registry.clear();
    m_defaultBkColor = DefaultBackground;
    m_defaultFlags = DefaultFlags;
    m_defaultFlags2 = DefaultFlags2;
    m_pictFileBase = "TESK_";
    m_downloadDir.clear();
    m_pictPrefix.clear();
    m_pictFolder.clear();
    m_imageSrcFolder.clear();
    TeskTables::ResetFontSizes();
}

int TeskLibrary::Wep()
{
    // Slots that Unregister emptied hold 0 and are skipped.
    for (KilnerWnd wnd : m_registry) {
        if (wnd && m_editor)
            m_editor->KilnerSetCallback(wnd, nullptr);
    }
    m_registry.clear();
    TeskDownloadCache::Instance().Clear();
    return 1;
}

int TeskLibrary::RegisteredCount() const
{
    int n = 0;
    for (KilnerWnd wnd : m_registry)
        n += wnd ? 1 : 0;
    return n;
}

void TeskLibrary::Register(KilnerWnd wnd)
{
    // The whole registry is searched for the window before a hole is reused. With slots A, 0, B,
    // registering B again would otherwise put it into the hole and list it twice.
    for (KilnerWnd& slot : m_registry) {
        if (slot == wnd)
            return;
    }
    for (KilnerWnd& slot : m_registry) {
        if (slot == 0) {
            slot = wnd;
            return;
        }
    }
    m_registry.push_back(wnd);
}

// Empties the slot in place and then trims empty slots from the end. From A, B, C, closing B
// leaves A, 0, C, and closing C after that leaves just A.
void TeskLibrary::Unregister(KilnerWnd wnd)
{
    for (KilnerWnd& slot : m_registry) {
        if (slot == wnd)
            slot = 0;
    }
    while (!m_registry.empty() && m_registry.back() == 0)
        m_registry.pop_back();
}

// Lookup ----------------------------------------------------------------------

TeskContext* TeskLibrary::GetContext(KilnerWnd& wnd, bool follow)
{
    if (!m_editor || wnd == 0)
        return nullptr;
    auto* context = static_cast<TeskContext*>(m_editor->KilnerGetUserData(wnd));
    // Without follow, or when the context has no top window set, the window's own context is the
    // answer and wnd stays unchanged.
    if (!context || context->topWnd == 0 || !follow)
        return context;
    // The top window's context is looked up afresh rather than through
    // `root`: the top window may have closed before its frames.
    TeskContext* owner = context;
    if (context->editorWnd != context->topWnd) {
        if (auto* top = static_cast<TeskContext*>(m_editor->KilnerGetUserData(context->topWnd)))
            owner = top;
    }
    // A set noRedirect on the owner switches off both ways of redirecting, by target and by active
    // frame.
    if (owner->noRedirect)
        return context;
    // A target takes precedence over the active frame. When it names no window with a context, the
    // lookup falls back to the window asked for and does not try the active frame.
    if (owner->target[0]) {
        KilnerWnd selected = 0;
        if (qstricmp(owner->target, "_top") == 0)
            selected = owner->topWnd;
        else if (qstricmp(owner->target, "_parent") == 0)
            selected = owner->parentWnd;
        else if (qstricmp(owner->target, "_self") == 0)
            selected = owner->editorWnd;
        else
            selected = FindFrameByName(owner, owner->frameSet, owner->target);
        // The caller's wnd is replaced only once a context has been found, so the window and the
        // returned context belong together.
        if (selected) {
            auto* found = static_cast<TeskContext*>(m_editor->KilnerGetUserData(selected));
            if (found) {
                wnd = selected;
                return found;
            }
        }
    } else if (wnd == owner->topWnd && owner->activeWnd && owner->activeWnd != owner->topWnd) {
        auto* found = static_cast<TeskContext*>(m_editor->KilnerGetUserData(owner->activeWnd));
        if (found) {
            wnd = owner->activeWnd;
            return found;
        }
    }
    return context;
}

// Searches depth first and ignores case; the first match wins. Nested framesets are walked within
// the same tree, while a frame window is matched by the name in its context and then searched
// through its own frameset. Answers 0 when nothing matches.
KilnerWnd TeskLibrary::FindFrameByName(TeskContext* root, const TeskFrameNode& frameSet, const char* name)
{
    if (!name || !frameSet.children)
        return 0;
    for (int i = 0; i < frameSet.childCount; ++i) {
        const TeskFrameNode& child = frameSet.children[i];
        if (child.kind == TeskFrameSet) {
            if (const KilnerWnd hit = FindFrameByName(root, child, name))
                return hit;
            continue;
        }
        KilnerWnd frame = child.wnd;
        const TeskContext* frameContext = GetContext(frame);
        // A frame whose window has no context cannot be matched by name, so the search goes on
        // with its siblings.
        if (!frameContext)
            continue;
        if (qstricmp(frameContext->frameName, name) == 0)
            return child.wnd;
        // The address comparison keeps the search from entering the frameset it is already
        // walking, which would recurse without end if a child's window owned that same frameset.
        if (frameContext->frameSet.childCount > 0 && &frameContext->frameSet != &frameSet) {
            if (const KilnerWnd hit = FindFrameByName(root, frameContext->frameSet, name))
                return hit;
        }
    }
    return 0;
}

// Answers the window's own context when the top window no longer has one, so a frame that outlives
// its top window still gets a usable root.
TeskContext* TeskLibrary::GetRootContext(KilnerWnd wnd)
{
    TeskContext* context = GetContext(wnd);
    if (!context || context->editorWnd == context->topWnd)
        return context;
    TeskContext* top = GetContext(context->topWnd);
    return top ? top : context;
}

TeskContext* TeskLibrary::ContextOrReport(KilnerWnd& wnd, bool follow, const char* message)
{
    TeskContext* context = GetContext(wnd, follow);
    if (!context)
        ReportError(nullptr, message, 2);
    return context;
}

// Notifications and errors -----------------------------------------------------

std::intptr_t TeskLibrary::NotifyHost(TeskContext* context, unsigned message, std::uintptr_t wparam,
                                      std::intptr_t lparam)
{
    if (!context)
        return 0;
    TeskContext* root = GetRootContext(context->editorWnd);
    if (!root)
        return 0;
    // The callback is handed the root's window, so the window that really raised the notification
    // is recorded here first.
    root->lastNotifyWnd = context->editorWnd;
    // The callback takes precedence: the notify window gets the message only when there is no
    // callback.
    if (root->hostCallback)
        return root->hostCallback(root->editorWnd, message, wparam, lparam);
    if (root->notifyWnd && m_editor)
        return m_editor->SendMessage(root->notifyWnd, message, wparam, lparam);
    return 0;
}

int TeskLibrary::ShowBox(KilnerWnd owner, const QByteArray& text, const QByteArray& caption)
{
    if (!m_prompt) {
        qWarning().noquote() << "TESK" << caption << ":" << text;
        // Without a prompt the answer is the same as if OK had been pressed, so callers go on in
        // the same way.
        return IKilnerPrompt::AnswerOk;
    }
    return m_prompt->MessageBox(owner, text, caption, IKilnerPrompt::Ok);
}

// The constant 0 lets a caller report and fail in one return statement, as InitContext does. With
// a null context nothing is stored and the editor is not asked for its quiet flag.
int TeskLibrary::ReportError(TeskContext* context, const char* message, int code)
{
    QByteArray text = "Quillon Error Code: " + QByteArray::number(code);
    if (NonEmpty(message))
        text += ", " + QByteArray(message);
    bool quiet = false;
    if (context) {
        context->lastErrorCode = code;
        SetText(context->lastMessage, TeskLongTextSize, text.constData());
        // Setting no bits leaves the flags as they are; the call is made for the flag word it
        // returns.
        quiet = m_editor && (m_editor->KilnerSetFlags(context->editorWnd, 1, 0) & QuietErrorsFlag) != 0;
    }
    if (quiet || !m_prompt)
        qWarning().noquote() << "TESK error:" << text;
    else
        m_prompt->MessageBox(0, text, "Error", IKilnerPrompt::Ok);
    return 0;
}

// Creation and release -------------------------------------------------------

int TeskLibrary::InitContext(KilnerWnd wnd, KilnerWnd notifyWnd, bool interactive, const char* scriptName,
                             const char* parentScriptName, const char* windowId, void* scriptObject)
{
    // Failures up to the context lookup are reported with a null context, since there is none yet
    // to hold the error.
    if (!m_editor)
        return ReportError(nullptr, "No KILNER editor attached!", 11);
    if (!m_editor->KilnerAllocUserData(wnd, int(sizeof(TeskContext))))
        return ReportError(nullptr, "Error allocating HTML memory!", 1);
    TeskContext* c = GetContext(wnd);
    if (!c)
        return ReportError(nullptr, "Html Not initialized! (TeskInit)", 2);

    c->formCapacity = FormCapacity;
    c->fieldCapacity = FieldCapacity;
    // Each table has one record more than its capacity: room for 101 forms and 201 fields.
    c->forms = TeskMemory::MemAllocZero(size_t(FormCapacity + 1) * TeskFormRecordSize);
    c->fields = TeskMemory::MemAllocZero(size_t(FieldCapacity + 1) * TeskFieldRecordSize);
    if (!c->forms || !c->fields) {
        // A context without its tables must not be used: take it back.
        FreeFormTables(c);
        m_editor->KilnerAllocUserData(wnd, 0);
        return ReportError(nullptr, "Error allocating HTML memory!", 1);
    }

    c->editorWnd = wnd;
    c->formCount = 0;
    c->fieldCount = 0;
    c->flags = m_defaultFlags;
    c->flags2 = m_defaultFlags2;
    c->notifyWnd = notifyWnd;
    c->paraChar = KilnerParaEnd;
    c->defaultSpaceAfter = 270;
    c->defaultSpaceBefore = 135;
    c->baseUrl[0] = 0;
    c->nextControlId = FirstControlId;
    c->fileName[0] = c->bkPictureFile[0] = c->docTitle[0] = 0;
    c->htmlDoc = 1;
    c->baseFontSize = 3;
    c->viewMode = m_editor->KilnerIsReadOnly(wnd);
    c->usfList = 0;
    SetText(c->pictFileBase, TeskNameSize, m_pictFileBase.constData());
    SetText(c->downloadDir, TeskNameSize, m_downloadDir.constData());
    c->charSet = TeskTables::DefaultCharSet;
    c->scriptObject = scriptObject;
    c->scriptAllowed = 1;
    SetText(c->windowScriptName, TeskNameSize, NonEmpty(scriptName) ? scriptName : "top");
    SetText(c->parentScriptName, TeskNameSize, NonEmpty(parentScriptName) ? parentScriptName : "");
    SetText(c->windowId, TeskNameSize, NonEmpty(windowId) ? windowId : "Top");
    c->target[0] = c->frameName[0] = c->defaultTarget[0] = 0;
    // A new window is its own top and parent. SetTopWindow and SetParentWindow can later tie it to
    // a frameset, and until then GetRootContext answers this same context.
    c->lastNotifyWnd = c->parentWnd = c->topWnd = wnd;
    c->activeWnd = 0;
    c->noRedirect = 0;
    c->root = c;
    // A library default of 0 counts as not set and becomes grey, so black cannot be chosen as the
    // default background this way.
    c->defaultBkColor = c->bkColor = m_defaultBkColor == 0 ? GreyBackground : m_defaultBkColor;

    char typeface[32] = {};
    int points = 0;
    KilnerColor text = 0;
    KilnerColor background = 0xFFFFFF;
    // The editor's font 0 seeds all style fonts. The tables are applied after that loop, because
    // each font is reset in it and earlier settings would be lost.
    m_editor->KilnerGetFontInfo(wnd, 0, typeface, &points);
    m_editor->KilnerGetFontColors(wnd, 0, &text, &background);
    for (TeskStyleFont& font : c->styleFonts) {
        font = TeskStyleFont{};
        SetText(font.typeface, sizeof font.typeface, typeface);
        font.points = points;
        font.text = text;
        font.background = background;
    }
    for (const StyleFace& face : StyleFaces)
        SetText(c->styleFonts[face.element].typeface, sizeof c->styleFonts[0].typeface, face.typeface);
    // Element 0 has no entry in the size table, so this value stands; in a window that is not
    // interactive it keeps the editor's size.
    if (interactive)
        c->styleFonts[0].points = 10;
    for (const StylePoints& size : StyleSizes)
        c->styleFonts[size.element].points = size.points;
    for (int element = 1; element <= 7; ++element)
        c->styleFonts[element].style = 2;
    c->styleFonts[8].style = 4;
    // An empty document gets the fonts of the style elements at once, so
    // that they hold the first font ids.
    if (m_editor->KilnerGetDocValue(wnd, 1) == 1 &&
        m_editor->KilnerGetLineText(wnd, 0, nullptr, nullptr) <= 1) {
        for (int element = 0; element < TeskTables::StyleCount; ++element)
            TeskStyleFonts::GetStyleFont(c, element, 0, 0, 0xFFFFFF, 0, 0, 0, nullptr, c->charSet, 0);
    }

    KilnerEditState state;
    if (interactive) {
        m_editor->KilnerEditorOp85(wnd, 260, 0);
        c->linkColor = 0xFF0000;
        c->linkStyle = 1;
        // The record size is checked before any field is changed, because the offsets used below
        // hold only for a record of the expected layout.
        if (!m_editor->KilnerGetEditState(wnd, state.Data()) ||
            state.GetInt(KilnerEditState::RecordSize) != KilnerEditState::Size) {
            // The context stays for the host to read the error, but the
            // window is not hooked, so its closing will never release the
            // tables: release them now.
            FreeFormTables(c);
            return ReportError(c, "Invalid KILNER version", 11);
        }
        state.SetInt(KilnerEditState::BackgroundColor, int(c->defaultBkColor));
        state.SetInt(KilnerEditState::LinkStyle, 0x4080);
        state.SetInt(KilnerEditState::LinkColor, int(c->linkColor));
        for (int offset :
             {KilnerEditState::Reserved2080, KilnerEditState::Reserved2084, KilnerEditState::Reserved2088,
              KilnerEditState::Reserved2108, KilnerEditState::Modified})
            state.SetInt(offset, 0);
        state.SetInt(KilnerEditState::Reserved2104, 1);
        // The record read above is written back whole, so fields not set here keep the values the
        // editor gave.
        m_editor->KilnerSetEditState(wnd, state.Data());
        m_editor->KilnerSetParaSpacing(wnd, 135, 270, 0, 0);
        m_editor->SendMessage(wnd, KilnerMsgCommand, 710, 0);

        TeskFrameNode& root = c->frameSet;
        root = TeskFrameNode{};
        root.kind = TeskFrameSet;
        // The frameset's root rectangle starts as the text area and is widened by the scroll bars
        // that are present. A text area from 10 to 650 gives a width of 640, or 657 with a
        // vertical bar; flag 0x80 leaves the vertical bar out.
        root.left = state.GetInt(KilnerEditState::TextAreaLeft);
        root.top = state.GetInt(KilnerEditState::TextAreaTop);
        root.width = state.GetInt(KilnerEditState::TextAreaRight) - root.left;
        root.height = state.GetInt(KilnerEditState::TextAreaBottom) - root.top;
        root.wnd = wnd;
        if (m_editor->HasScrollBar(wnd, true) && (c->flags & 0x80) == 0)
            root.width += ScrollBarExtent;
        if (m_editor->HasScrollBar(wnd, false))
            root.height += ScrollBarExtent;

        m_editor->KilnerSetCallback(wnd, &KilnerCallback);
        c->hostCallback = m_editor->KilnerGetHostCallback(wnd);
        m_editor->KilnerSetFlags(wnd, 1, 0x4000000);
        m_editor->KilnerSetFlags6(wnd, 1, 0x2000);
        m_editor->KilnerSetFlags4(wnd, 1, 0x28000);
    } else if (m_editor->KilnerGetEditState(wnd, state.Data())) {
        c->linkStyle = state.GetInt(KilnerEditState::LinkStyle);
        c->linkColor = KilnerColor(state.GetInt(KilnerEditState::LinkColor));
    }
    c->hostCallback = m_editor->KilnerGetHostCallback(wnd);

    c->dpiX = c->dpiY = ScreenDpi;
    c->fixedCharHeight = FixedFontHeight;
    // Integer arithmetic cuts the result down: 8 × 87 / 100 gives 6 pixels.
    c->fixedCharWidth = FixedFontWidth * 87 / 100;

    if (interactive) {
        // A script object passed in by the caller is kept. DefaultFlags contains NoScriptsFlag, so
        // an engine is set up here only after the default flags have been changed.
        if (!(c->flags & NoScriptsFlag) && !c->scriptObject)
            TeskFormScripts::SetupScriptEngine(c);
        TeskFormScripts::GetScriptErrorObject(c);
        // Registration comes last, so a window whose setup failed above does not enter the
        // registry.
        Register(wnd);
    }
    return 1;
}

// The records are freed first, while the tables that hold them still exist. Pointers, counts and
// capacities are then cleared, so that a later ReleaseContextData does not free the same tables
// twice.
void TeskLibrary::FreeFormTables(TeskContext* context)
{
    TeskFormTables::FreeRecords(context);
    TeskMemory::MemFree(context->forms);
    TeskMemory::MemFree(context->fields);
    context->forms = context->fields = nullptr;
    context->formCount = context->fieldCount = 0;
    context->formCapacity = context->fieldCapacity = 0;
}

// Releases the tree from the leaves up: a child's own children go before its window and texts, and
// the child array goes last.
void TeskLibrary::DestroyFrameSet(TeskFrameNode& node)
{
    // The loop runs to the larger of the two counts, so slots beyond childCount are released as
    // well.
    for (int i = 0; i < node.slotCount || i < node.childCount; ++i) {
        TeskFrameNode& child = node.children[i];
        DestroyFrameSet(child);
        // A frame window goes with its frameset; closing it releases its context.
        if (child.kind == TeskFrameWindow && child.wnd && child.wnd != node.wnd && m_editor) {
            // The handle is cleared in the node before the window is destroyed, so that code
            // running during the close no longer finds the dying window in the tree.
            const KilnerWnd frame = child.wnd;
            child.wnd = 0;
            m_editor->KilnerDestroyWindow(frame);
        }
        for (char*& text : child.texts) {
            TeskMemory::MemFree(text);
            text = nullptr;
        }
    }
    TeskMemory::MemFree(node.children);
    // The cleared pointer and counts make a second call on this node do nothing.
    node.children = nullptr;
    node.childCount = 0;
    node.slotCount = 0;
}

// Frees what the context points to but not the context itself, which belongs to the editor's user
// data. The pointers are nulled, so callers may still read the context afterwards and a second
// release finds nothing left.
int TeskLibrary::ReleaseContextData(TeskContext* context)
{
    if (!context)
        return 1;
    FreeFormTables(context);
    TeskWindowState::FreeTagRecords(context);
    TeskMemory::MemFree(context->styleText);
    context->styleText = nullptr;
    context->styleTextLength = 0;
    TeskMemory::MemFree(context->scriptText);
    context->scriptText = nullptr;
    context->scriptTextLength = 0;
    TeskMemory::MemFree(context->charMap);
    context->charMap = nullptr;
    context->charMapOn = 0;
    if (context->frameSet.childCount > 0 || context->frameSet.slotCount > 0) {
        // While the frames are being destroyed, the target is emptied and the active window set to
        // the top, so that following lookups made during the close are not redirected into a frame
        // that is going away. The target is put back afterwards; the active window stays at the
        // top.
        char saved[TeskLongTextSize];
        std::memcpy(saved, context->target, sizeof saved);
        context->target[0] = 0;
        context->activeWnd = context->topWnd;
        DestroyFrameSet(context->frameSet);
        std::memcpy(context->target, saved, sizeof saved);
    }
    TeskMemory::MemFree(context->styleRuleKeys);
    context->styleRuleKeys = nullptr;
    // The index is a C++ object and needs delete, unlike the blocks around it, which come from
    // TeskMemory.
    delete context->styleRuleIndex;
    context->styleRuleIndex = nullptr;
    if (context->styleRules) {
        TeskMemory::MemFree(context->styleRules);
        context->styleRules = nullptr;
        context->styleRuleCount = 0;
        context->styleRuleCapacity = 0;
    }
    return 1;
}

void TeskLibrary::EndOneShotContext(KilnerWnd wnd)
{
    KilnerCallback(wnd, NotifyClosing, 0, 0);
    // The context is looked up afresh, without redirection, because the closing notification may
    // already have changed or released it. Releasing it a second time finds only cleared pointers.
    if (TeskContext* left = GetContext(wnd, false))
        ReleaseContextData(left);
    // Size 0 detaches the user data, as in the failure path of InitContext; this must come after
    // the release, which needs the context to reach its tables.
    if (m_editor)
        m_editor->KilnerAllocUserData(wnd, 0);
}

std::intptr_t TeskLibrary::WindowClosing(KilnerWnd wnd, std::uintptr_t wparam, std::intptr_t lparam)
{
    TeskContext* context = GetContext(wnd);
    if (context) {
        // The frame code runs first, while the context's frameset and tables are still intact.
        TeskFrameElements::FrameWindowClosing(context);
        ReleaseContextData(context);
        // The notify window is told directly, not through NotifyHost, and only after the data is
        // gone.
        if (context->notifyWnd && m_editor)
            m_editor->SendMessage(context->notifyWnd, NotifyClosing, wparam, lparam);
    }
    // The slot is freed even when the window has no context, so that Wep does not later call the
    // editor for a closed window.
    Unregister(wnd);
    return 0;
}

int TeskLibrary::SetTopWindow(KilnerWnd wnd, KilnerWnd top)
{
    // The lookup follows redirection, so for a frameset's top window the setting may land on the
    // targeted or active frame. The changed wnd is local to this call and the caller does not see
    // it.
    TeskContext* context = wnd ? GetContext(wnd, true) : nullptr;
    if (!context)
        return 0;
    context->topWnd = top;
    context->root = GetContext(top);
    // When the new top window has no context, the window becomes its own root, so root is not left
    // null; topWnd still holds the value passed in.
    if (!context->root)
        context->root = context;
    return 1;
}

int TeskLibrary::SetParentWindow(KilnerWnd wnd, KilnerWnd parent)
{
    TeskContext* context = wnd ? GetContext(wnd, true) : nullptr;
    if (!context)
        return 0;
    // The parent is stored without checking that it has a context; GetContext checks that when a
    // _parent target is resolved.
    context->parentWnd = parent;
    return 1;
}
