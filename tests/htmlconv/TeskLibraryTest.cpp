/*
 * Tests the library's exported functions against a model editor: setting up a context for a
 * window, reporting errors, following targets between frames, the registry of hooked windows,
 * notices to the host, and the memory routines. Initialising attaches a TeskContext to a window,
 * hooks the editor's callback and registers the window, so it comes before nearly everything else.
 * Later calls find the context through GetContext, which may move on to another window of the
 * frameset. The library, the model and the recorded message boxes come from the fixture, while a
 * replaced allocator stays in force until the test resets it.
 */
#include "TeskMemory.h"
#include "TeskTestFixture.h"
#include "tesk.h"

#include <cstring>
#include <functional>

namespace {

using TeskInit = TeskTest;

TEST_F(TeskInit, AnInteractiveContextStartsWithTheLibraryDefaults)
{
    const KilnerWnd notify = NewWindow();
    const KilnerWnd wnd = NewWindow();
    ASSERT_EQ(TeskInitialize(wnd, notify), 1);
    const TeskContext* c = Context(wnd);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->nextControlId, 2000);
    EXPECT_EQ(c->formCapacity, 100);
    EXPECT_EQ(c->fieldCapacity, 200);
    EXPECT_NE(c->forms, nullptr);
    EXPECT_NE(c->fields, nullptr);
    EXPECT_EQ(c->flags, 0x3002400);
    EXPECT_EQ(c->flags2, 1);
    EXPECT_EQ(c->notifyWnd, notify);
    // Editor, top and parent are the window itself, and root points back at the same context. A
    // window stands alone like this until SetTopWindow or SetParentWindow ties it to others.
    EXPECT_EQ(c->editorWnd, wnd);
    EXPECT_EQ(c->topWnd, wnd);
    EXPECT_EQ(c->parentWnd, wnd);
    EXPECT_EQ(c->root, c);
    EXPECT_EQ(c->paraChar, 21);
    EXPECT_EQ(c->defaultSpaceAfter, 270);
    EXPECT_EQ(c->defaultSpaceBefore, 135);
    EXPECT_EQ(c->baseFontSize, 3);
    EXPECT_EQ(c->htmlDoc, 1);
    EXPECT_EQ(c->scriptAllowed, 1);
    EXPECT_EQ(c->bkColor, 0xFFFFFFu);
    // Blue, since the lowest byte holds red and the third holds blue.
    EXPECT_EQ(c->linkColor, 0xFF0000u);
    EXPECT_EQ(c->linkStyle, 1);
    EXPECT_EQ(c->dpiX, 96);
    EXPECT_EQ(c->fixedCharWidth, 6);
    EXPECT_EQ(c->fixedCharHeight, 16);
    EXPECT_STREQ(c->windowScriptName, "top");
    EXPECT_STREQ(c->parentScriptName, "");
    EXPECT_STREQ(c->windowId, "Top");
    EXPECT_STREQ(c->pictFileBase, "TESK_");
    // Fields later readers and writers own start at zero.
    EXPECT_EQ(c->readState, 0);
    EXPECT_EQ(c->currentRead, nullptr);
    EXPECT_EQ(c->charMap, nullptr);
    EXPECT_EQ(c->styleText, nullptr);
    for (int open : c->liOpen)
        EXPECT_EQ(open, 0);
    EXPECT_EQ(c->fontOpen + c->spanOpen + c->dirSpan + c->openStyleBits, 0);
    EXPECT_EQ(c->lastErrorCode, 0);
    EXPECT_EQ(sizeof c->fileName, 301u) << "300 characters and the terminator";
}

TEST_F(TeskInit, StyleFontsTakeTheEditorsFontThenTheirOwnSizesAndStyles)
{
    const KilnerWnd wnd = NewWindow();
    ASSERT_EQ(TeskInitialize(wnd, 0), 1);
    const TeskContext* c = Context(wnd);
    // Element 0 gets 10 points although the editor's font has 12. A context that is not
    // interactive keeps the 12, as a later test shows.
    const int points[] = {10, 24, 18, 14, 12, 10, 8, 8};
    for (int element = 0; element < 8; ++element)
        EXPECT_EQ(c->styleFonts[element].points, points[element]) << element;
    // Style bit 2 is bold and 4 is italic, so elements 1 to 7 are bold and element 8 is italic.
    for (int element = 1; element <= 7; ++element)
        EXPECT_EQ(c->styleFonts[element].style, 2) << element;
    EXPECT_EQ(c->styleFonts[8].style, 4);
    EXPECT_EQ(c->styleFonts[8].points, 12) << "the editor's font 0";
    EXPECT_STREQ(c->styleFonts[8].typeface, "Arial");
    // Elements 11 and 19 bring a face and size of their own, while 18 stays with the editor's
    // face.
    EXPECT_STREQ(c->styleFonts[11].typeface, "Century Gothic");
    EXPECT_EQ(c->styleFonts[11].points, 14);
    EXPECT_STREQ(c->styleFonts[19].typeface, "Courier New");
    EXPECT_EQ(c->styleFonts[19].points, 9);
    EXPECT_STREQ(c->styleFonts[18].typeface, "Arial");
}

TEST_F(TeskInit, AnInteractiveWindowIsHookedAndItsStateWrittenBack)
{
    ZKilnerDocumentModel::WindowOptions options;
    // QRect counts both corners as part of the area, so this is 104 - 5 + 1 = 100 wide and 55 - 6
    // + 1 = 50 high, the figures expected of the root frame below.
    options.textArea = QRect(QPoint(5, 6), QPoint(104, 55));
    options.verticalScrollBar = true;
    const KilnerWnd wnd = NewWindow(options);
    ASSERT_EQ(TeskInitialize(wnd, 0), 1);

    // Turning on no bits changes nothing and returns the current flags, so the setters serve as
    // getters here.
    EXPECT_EQ(model.KilnerSetFlags(wnd, 1, 0) & 0x4000000, 0x4000000);
    EXPECT_EQ(model.KilnerSetFlags6(wnd, 1, 0), 0x2000);
    EXPECT_EQ(model.KilnerSetFlags4(wnd, 1, 0), 0x28000);
    EXPECT_EQ(model.Commands(wnd), QList<unsigned>{710});
    EXPECT_EQ(model.CallCount("KilnerEditorOp85"), 1);
    EXPECT_EQ(model.CallCount("KilnerSetParaSpacing"), 1);
    KilnerEditState state;
    model.KilnerGetEditState(wnd, state.Data());
    EXPECT_EQ(state.GetInt(KilnerEditState::LinkStyle), 0x4080);
    EXPECT_EQ(state.GetInt(KilnerEditState::LinkColor), 0xFF0000);
    EXPECT_EQ(state.GetInt(KilnerEditState::Reserved2104), 1);
    // Writing the link look into the state record must not mark the document as modified, or a
    // window would count as edited right after it was set up.
    EXPECT_EQ(state.GetInt(KilnerEditState::Modified), 0);

    const TeskFrameNode& root = Context(wnd)->frameSet;
    EXPECT_EQ(root.kind, int(TeskFrameSet));
    EXPECT_EQ(root.left, 5);
    EXPECT_EQ(root.top, 6);
    EXPECT_EQ(root.width, 100 + TeskLibrary::ScrollBarExtent) << "widened by the vertical scroll bar";
    EXPECT_EQ(root.height, 50);
    EXPECT_EQ(root.wnd, wnd);
    EXPECT_EQ(library().RegisteredCount(), 1);
}

TEST_F(TeskInit, ScriptNamesCountOnlyWhenGiven)
{
    const KilnerWnd a = NewWindow();
    const KilnerWnd b = NewWindow();
    // Only the address of this variable matters: the context stores the pointer, and the test
    // compares it.
    int scriptObject = 0;
    ASSERT_EQ(TeskInitialize2(a, 0, "top.frames[1]", "top", "Top01", &scriptObject), 1);
    // An empty script name or window id counts as not given, so the defaults top and Top stay in
    // place.
    ASSERT_EQ(TeskInitialize2(b, 0, "", nullptr, "", nullptr), 1);
    EXPECT_STREQ(Context(a)->windowScriptName, "top.frames[1]");
    EXPECT_STREQ(Context(a)->parentScriptName, "top");
    EXPECT_STREQ(Context(a)->windowId, "Top01");
    EXPECT_EQ(Context(a)->scriptObject, &scriptObject);
    EXPECT_STREQ(Context(b)->windowScriptName, "top");
    EXPECT_STREQ(Context(b)->windowId, "Top");
}

TEST_F(TeskInit, ALongScriptNameIsCutToItsBuffer)
{
    const KilnerWnd wnd = NewWindow();
    const QByteArray name(1000, 's');
    ASSERT_EQ(TeskInitialize2(wnd, 0, name.constData(), name.constData(), name.constData(), nullptr), 1);
    // The buffer's size includes the terminator, so the 1000 characters are cut to one fewer than
    // TeskNameSize.
    EXPECT_EQ(std::strlen(Context(wnd)->windowScriptName), size_t(TeskNameSize - 1));
}

TEST_F(TeskInit, BackgroundZeroBecomesGreyOnlyForLaterContexts)
{
    const KilnerWnd before = NewWindow();
    ASSERT_EQ(TeskInitialize(before, 0), 1);
    // Sets the default for contexts made from now on; one that is already initialised keeps its
    // white. The value 0 does not become black but 0xC0C0C0, while another value such as 0x123456
    // is used as given.
    EXPECT_EQ(TeskSetBkColor(0), 1);
    const KilnerWnd after = NewWindow();
    ASSERT_EQ(TeskInitialize(after, 0), 1);
    EXPECT_EQ(Context(before)->bkColor, 0xFFFFFFu);
    EXPECT_EQ(Context(after)->bkColor, 0xC0C0C0u);
    EXPECT_EQ(Context(after)->defaultBkColor, 0xC0C0C0u);
    KilnerEditState state;
    model.KilnerGetEditState(after, state.Data());
    EXPECT_EQ(state.GetInt(KilnerEditState::BackgroundColor), 0xC0C0C0);
    TeskSetBkColor(0x123456);
    const KilnerWnd third = NewWindow();
    ASSERT_EQ(TeskInitialize(third, 0), 1);
    EXPECT_EQ(Context(third)->bkColor, 0x123456u);
}

TEST_F(TeskInit, AStateRecordOfAnotherSizeIsTheWrongEditorVersion)
{
    ZKilnerDocumentModel::WindowOptions options;
    options.stateRecordSize = 2320;
    const KilnerWnd wnd = NewWindow(options);
    // Has to come before TeskInitialize, because the error is reported inside that call and would
    // otherwise open a box.
    model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
    EXPECT_EQ(TeskInitialize(wnd, 0), 0);
    char text[TeskLegacyBufferSize];
    // The context outlives the failed start, so the caller can still ask for the code and text of
    // the error.
    EXPECT_EQ(TeskGetLastMessage(wnd, text), 11);
    EXPECT_STREQ(text, "Quillon Error Code: 11, Invalid KILNER version");
    EXPECT_EQ(library().RegisteredCount(), 0) << "neither hooked nor registered";
    EXPECT_EQ(model.CallCount("KilnerSetCallback"), 0);
    EXPECT_TRUE(prompt.Boxes().isEmpty()) << "the editor asked for quiet errors";
    EXPECT_EQ(Context(wnd)->forms, nullptr) << "the unhooked context holds no tables to leak";
}

TEST_F(TeskInit, ANonInteractiveContextTakesTheEditorsLinkLookAndStaysUnhooked)
{
    const KilnerWnd wnd = NewWindow();
    // Two fields of the existing state record are changed and the record is written back before
    // InitContext runs, since the context takes its link look from there.
    KilnerEditState state;
    model.KilnerGetEditState(wnd, state.Data());
    state.SetInt(KilnerEditState::LinkStyle, 0x1);
    state.SetInt(KilnerEditState::LinkColor, 0x00AA00);
    model.KilnerSetEditState(wnd, state.Data());
    // The third argument, false, makes the context non-interactive. The call still succeeds, but
    // it neither sets a callback nor registers the window.
    ASSERT_EQ(library().InitContext(wnd, 0, false, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Context(wnd)->linkColor, 0x00AA00u);
    EXPECT_EQ(Context(wnd)->linkStyle, 1);
    EXPECT_EQ(Context(wnd)->styleFonts[0].points, 12) << "the editor's size when not interactive";
    EXPECT_EQ(model.CallCount("KilnerSetCallback"), 0);
    EXPECT_EQ(library().RegisteredCount(), 0);
}

// Given to SetAllocator as the allocation routine, so that a request for memory fails whatever its
// size.
void* NoMemory(std::size_t)
{
    return nullptr;
}

TEST_F(TeskInit, WithoutMemoryForTheTablesTheContextIsNotLeftBehind)
{
    const KilnerWnd wnd = NewWindow();
    TeskMemory::SetAllocator(&NoMemory, nullptr);
    const int result = TeskInitialize(wnd, 0);
    // Restored before the first check. The replacement is not tied to this test, so leaving early
    // through a failed assertion would let later allocations fail as well.
    TeskMemory::SetAllocator(nullptr, nullptr);
    EXPECT_EQ(result, 0);
    // No user data means that the half-built context was detached from the window again.
    EXPECT_EQ(model.KilnerGetUserData(wnd), nullptr);
    // At least two boxes are expected: the memory routine's own comes first, and the library's
    // error with code 1 comes last.
    ASSERT_GE(prompt.Boxes().size(), 2);
    EXPECT_EQ(prompt.Boxes().first().text, "Ran out of Memory!");
    EXPECT_EQ(prompt.Boxes().first().caption, "MemAlloc");
    EXPECT_EQ(prompt.Boxes().last().text, "Quillon Error Code: 1, Error allocating HTML memory!");
}

using TeskErrors = TeskTest;

TEST_F(TeskErrors, AWindowWithoutContextIsNotInitialised)
{
    const KilnerWnd wnd = NewWindow();
    char text[TeskLegacyBufferSize] = "untouched";
    // Without a context there is no place to keep the error. It is shown in a box, but
    // TeskGetLastMessage returns 0 and leaves the caller's buffer as it was.
    EXPECT_EQ(TeskGetTopWin(wnd), KilnerWnd(0));
    ASSERT_EQ(prompt.Boxes().size(), 1);
    EXPECT_EQ(prompt.Boxes()[0].text, "Quillon Error Code: 2, Html Not initialized!");
    EXPECT_EQ(prompt.Boxes()[0].caption, "Error");
    EXPECT_EQ(TeskGetLastMessage(wnd, text), 0);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(TeskGetLastMessage(987654, nullptr), 0);
    EXPECT_EQ(TeskGetTopWin(0), KilnerWnd(0));
}

TEST_F(TeskErrors, ErrorsAreKeptAndShownUnlessTheEditorAsksForQuiet)
{
    const KilnerWnd wnd = NewWindow();
    ASSERT_EQ(TeskInitialize(wnd, 0), 1);
    EXPECT_EQ(library().ReportError(Context(wnd), "Invalid Picture File", 12), 0);
    ASSERT_EQ(prompt.Boxes().size(), 1);
    EXPECT_EQ(prompt.Boxes()[0].text, "Quillon Error Code: 12, Invalid Picture File");

    // The box count stays at 1 from here on. The flag silences the box, but the context still
    // keeps the code and the text. With a null message the comma is left out as well, so only the
    // code follows.
    model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
    EXPECT_EQ(library().ReportError(Context(wnd), nullptr, 5), 0);
    EXPECT_EQ(prompt.Boxes().size(), 1) << "quiet: logged only";
    char text[TeskLegacyBufferSize];
    EXPECT_EQ(TeskGetLastMessage(wnd, text), 5);
    EXPECT_STREQ(text, "Quillon Error Code: 5");

    library().Attach(&model, nullptr);
    // The quiet flag is cleared, so the missing prompt is what keeps the box away.
    model.KilnerSetFlags(wnd, 0, TeskLibrary::QuietErrorsFlag);
    EXPECT_EQ(library().ReportError(nullptr, "Html Not initialized!", 2), 0) << "no prompt: logged";
    library().Attach(&model, &prompt);
    EXPECT_EQ(prompt.Boxes().size(), 1);
}

TEST_F(TeskErrors, TheLastMessageFitsTheCallersBuffer)
{
    const KilnerWnd wnd = NewWindow();
    ASSERT_EQ(TeskInitialize(wnd, 0), 1);
    // Longer than lastMessage can hold, so the stored copy is cut to TeskLongTextSize - 1
    // characters and a terminator.
    const QByteArray longMessage(3000, 'm');
    model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
    library().ReportError(Context(wnd), longMessage.constData(), 16);
    EXPECT_EQ(std::strlen(Context(wnd)->lastMessage), size_t(TeskLongTextSize - 1));

    char small[8];
    // Filling the buffer with x makes a write past the given size visible. Size 6 leaves room for
    // the five letters Quill and the terminator, so index 6 must still hold an x.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(TeskGetLastMessageSized(wnd, small, 6), 16);
    EXPECT_STREQ(small, "Quill");
    EXPECT_EQ(small[6], 'x') << "nothing past the given size";
    // With a null buffer or a size of 0 nothing is copied, but the error code is still returned.
    EXPECT_EQ(TeskGetLastMessageSized(wnd, nullptr, 100), 16);
    EXPECT_EQ(TeskGetLastMessageSized(wnd, small, 0), 16);

    // The legacy call is given no size and counts on TeskLegacyBufferSize bytes. The eight bytes
    // added here show whether it writes beyond them.
    char legacy[TeskLegacyBufferSize + 8];
    std::memset(legacy, 'x', sizeof legacy);
    EXPECT_EQ(TeskGetLastMessage(wnd, legacy), 16);
    EXPECT_EQ(legacy[TeskLegacyBufferSize - 1], 0);
    EXPECT_EQ(legacy[TeskLegacyBufferSize], 'x');
}

// The exports that copy texts out: the sized forms keep to the size given
// (terminated, nothing written past it), the legacy forms to
// TeskLegacyBufferSize bytes; texts copied between buffers likewise.
TEST_F(TeskErrors, TextsCopiedOutKeepToTheirBuffersSize)
{
    const KilnerWnd wnd = NewWindow();
    ASSERT_EQ(TeskInitialize(wnd, 0), 1);
    model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
    ASSERT_EQ(TeskSetTarget(wnd, "target_frame"), 1);
    ASSERT_EQ(TeskSetFrameName(wnd, "framename"), 1);
    ASSERT_EQ(TeskSetUserTag(wnd, 7, "user tag text"), 1);
    // The folder case below takes the path from here, up to and including the last slash.
    std::strcpy(Context(wnd)->fileName, "/docs/sub/page.htm");

    // Brings six functions with different parameters to one form, a buffer and its size, so that a
    // single loop can check how they cut and terminate.
    const struct
    {
        const char* name;
        std::function<int(char*, int)> copy;
        int result;
        const char* whole;
    } cases[] = {
        {"target", [&](char* b, int n) { return TeskGetTargetSized(wnd, b, n); }, 1, "target_frame"},
        {"frame name", [&](char* b, int n) { return TeskGetFrameNameSized(wnd, b, n); }, 1, "framename"},
        {"user tag", [&](char* b, int n) { return TeskGetUserTagSized(wnd, 7, b, n); }, 1, "user tag text"},
        {"tag data",
         [&](char* b, int n) {
             // The function answers with a number of 0 or more on success; turning it into 1 makes
             // it fit the table's result column.
             return TeskGetTagDataSized(wnd, 5, 7, 0, nullptr, nullptr, b, nullptr, n) >= 0 ? 1 : 0;
         },
         1, "user tag text"},
        {"folder", [&](char* b, int n) { return TeskGetCurPathSized(wnd, b, n); }, 1, "/docs/sub/"},
        {"copy", [&](char* b, int n) { return TeskLparam2StringSized("copied text", b, n); }, 1,
         "copied text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char small[8];
        std::memset(small, 'x', sizeof small);
        // Size 6 leaves five characters and the terminator, so target_frame becomes targe. Cutting
        // does not count as a failure: the result is the same as for the whole text below.
        EXPECT_EQ(c.copy(small, 6), c.result);
        EXPECT_EQ(QByteArray(small), QByteArray(c.whole).left(5));
        EXPECT_EQ(small[6], 'x') << "nothing past the given size";
        char whole[64];
        EXPECT_EQ(c.copy(whole, sizeof whole), c.result);
        EXPECT_STREQ(whole, c.whole);
    }
    char legacy[TeskLegacyBufferSize + 8];
    std::memset(legacy, 'x', sizeof legacy);
    const QByteArray longText(3000, 't');
    EXPECT_EQ(TeskLparam2String(longText.constData(), legacy), 1);
    EXPECT_EQ(std::strlen(legacy), size_t(TeskLegacyBufferSize - 1));
    EXPECT_EQ(legacy[TeskLegacyBufferSize], 'x');
    EXPECT_EQ(TeskString2Lparam("back", legacy), 1);
    EXPECT_STREQ(legacy, "back");
    // A null source or a null destination is refused with 0.
    EXPECT_EQ(TeskLparam2String(nullptr, legacy), 0);
    EXPECT_EQ(TeskString2Lparam("x", nullptr), 0);
    EXPECT_EQ(TeskGetTarget(wnd, legacy), 1);
    EXPECT_STREQ(legacy, "target_frame");
}

using TeskFrames = TeskTest;

TEST_F(TeskFrames, TargetParentReachesTheParentsContext)
{
    const KilnerWnd parent = NewWindow();
    const KilnerWnd top = NewWindow();
    ASSERT_EQ(TeskInitialize(parent, 0), 1);
    ASSERT_EQ(TeskInitialize(top, 0), 1);
    ASSERT_EQ(library().SetParentWindow(top, parent), 1);
    // The reserved name is written in capitals to show that its case does not matter.
    std::strcpy(Context(top)->target, "_PARENT");

    KilnerWnd wnd = top;
    // GetContext takes the window by reference and changes it to the one whose context it returns.
    // That is why wnd is set again before the next call.
    EXPECT_EQ(library().GetContext(wnd, true), Context(parent));
    EXPECT_EQ(wnd, parent);
    // The exported function follows the target too. It answers for the parent, which is its own
    // top window.
    EXPECT_EQ(TeskGetTopWin(top), parent);

    std::strcpy(Context(top)->target, "_self");
    wnd = top;
    EXPECT_EQ(library().GetContext(wnd, true), Context(top));
    // With noRedirect set, the target _parent is ignored; without it, the parent's context would
    // come back as in the first part.
    Context(top)->noRedirect = 1;
    std::strcpy(Context(top)->target, "_parent");
    wnd = top;
    EXPECT_EQ(library().GetContext(wnd, true), Context(top)) << "no redirection";
}

TEST_F(TeskFrames, TheTopWindowReachesItsActiveFrameButLastMessageNeverFollows)
{
    const KilnerWnd top = NewWindow();
    const KilnerWnd frame = NewWindow();
    ASSERT_EQ(TeskInitialize(top, 0), 1);
    ASSERT_EQ(TeskInitialize(frame, 0), 1);
    ASSERT_EQ(library().SetTopWindow(frame, top), 1);
    ASSERT_EQ(library().SetParentWindow(frame, top), 1);
    // With an active frame and no target set, calls made on the top window are passed on to that
    // frame.
    Context(top)->activeWnd = frame;

    KilnerWnd wnd = top;
    EXPECT_EQ(library().GetContext(wnd, true), Context(frame));
    EXPECT_EQ(wnd, frame);
    // This lookup goes the opposite way, from the frame up to the top window's context.
    EXPECT_EQ(library().GetRootContext(frame), Context(top));

    model.KilnerSetFlags(top, 1, TeskLibrary::QuietErrorsFlag);
    library().ReportError(Context(top), "top's own", 6);
    // The message is read from the window that was named and not from its active frame; otherwise
    // the 6 kept for top would be missed.
    EXPECT_EQ(TeskGetLastMessage(top, nullptr), 6);
    EXPECT_EQ(TeskGetLastMessage(frame, nullptr), 0);
}

TEST_F(TeskFrames, ANamedTargetIsFoundAmongTheFramesetsWindows)
{
    const KilnerWnd top = NewWindow();
    const KilnerWnd left = NewWindow();
    const KilnerWnd right = NewWindow();
    for (KilnerWnd w : {top, left, right})
        ASSERT_EQ(TeskInitialize(w, 0), 1);
    for (KilnerWnd w : {left, right})
        library().SetTopWindow(w, top);
    std::strcpy(Context(left)->frameName, "menu");
    std::strcpy(Context(right)->frameName, "Main");

    // top: a frameset holding a nested frameset with both frames.
    TeskFrameNode& root = Context(top)->frameSet;
    // The tree is built by hand with the library's own allocator, since the nodes become part of
    // the context. childCount has to agree with the number of nodes allocated.
    root.children = static_cast<TeskFrameNode*>(TeskMemory::MemAllocZero(sizeof(TeskFrameNode)));
    root.childCount = 1;
    TeskFrameNode& nested = root.children[0];
    nested.kind = TeskFrameSet;
    nested.children = static_cast<TeskFrameNode*>(TeskMemory::MemAllocZero(2 * sizeof(TeskFrameNode)));
    nested.childCount = 2;
    // A leaf carries only its window. The name it is found by is the frameName set above in that
    // window's context.
    nested.children[0] = TeskFrameNode{TeskFrameWindow, 0, 0, 0, 0, left, nullptr, 0, {}, 0, nullptr, 0, 0};
    nested.children[1] = TeskFrameNode{TeskFrameWindow, 0, 0, 0, 0, right, nullptr, 0, {}, 0, nullptr, 0, 0};

    // The search goes down through the nested frameset and ignores case, so main finds Main. A
    // name that is not found leaves the call with the window's own context.
    std::strcpy(Context(top)->target, "main");
    KilnerWnd wnd = top;
    EXPECT_EQ(library().GetContext(wnd, true), Context(right));
    EXPECT_EQ(wnd, right);
    std::strcpy(Context(top)->target, "nowhere");
    wnd = top;
    EXPECT_EQ(library().GetContext(wnd, true), Context(top));
    EXPECT_EQ(wnd, top);

    // The frame of a name, asked of any window of the frameset.
    Context(top)->target[0] = 0;
    // The target was emptied so that the name passed in is what decides. Asked of left, the search
    // still reaches right, because it covers the whole frameset. An unknown name, a null name or a
    // window without a context gives 0.
    EXPECT_EQ(TeskGetActiveWnd2(top, "MENU"), left);
    EXPECT_EQ(TeskGetActiveWnd2(left, "main"), right);
    EXPECT_EQ(TeskGetActiveWnd2(top, "nowhere"), KilnerWnd(0));
    EXPECT_EQ(TeskGetActiveWnd2(top, nullptr), KilnerWnd(0));
    EXPECT_EQ(TeskGetActiveWnd2(NewWindow(), "main"), KilnerWnd(0));
}

using TeskRegistry = TeskTest;

TEST_F(TeskRegistry, ThreeHundredWindowsAreAllUnhookedAtTheEnd)
{
    QList<KilnerWnd> many;
    for (int i = 0; i < 300; ++i) {
        many.append(NewWindow());
        ASSERT_EQ(TeskInitialize(many.last(), 0), 1) << i;
    }
    EXPECT_EQ(library().RegisteredCount(), 300);
    // The log is cleared so that it holds just what WEP does. The loop below wants the single
    // argument 0 from each recorded call, so WEP may do nothing to the editor here but remove
    // callbacks.
    model.ClearCalls();
    EXPECT_EQ(WEP(), 1);
    EXPECT_EQ(model.CallCount("KilnerSetCallback"), 300);
    for (const ZKilnerDocumentModel::Call& call : model.Calls())
        EXPECT_EQ(call.args, QVector<qint64>{0});
    EXPECT_EQ(library().RegisteredCount(), 0);
}

TEST_F(TeskRegistry, AClosedWindowsSlotIsReusedAndItsDataReleased)
{
    const KilnerWnd notify = NewWindow();
    const KilnerWnd a = model.CreateEditorWindow();
    const KilnerWnd b = NewWindow();
    ASSERT_EQ(TeskInitialize(a, notify), 1);
    ASSERT_EQ(TeskInitialize(b, 0), 1);
    ASSERT_EQ(library().Registry().size(), 2u);
    EXPECT_EQ(library().Registry()[0], a);

    model.ClearCalls();
    model.DestroyWindow(a);
    // The slot is set to 0 and not removed, so b keeps its place. The next window initialised
    // takes the empty slot, and the size stays at 2.
    EXPECT_EQ(library().Registry()[0], KilnerWnd(0));
    ASSERT_FALSE(model.Calls().isEmpty());
    bool told = false;
    // A sent message is logged with its number as the first argument, so the loop looks for 2724
    // addressed to notify among whatever else the closing causes.
    for (const ZKilnerDocumentModel::Call& call : model.Calls())
        told = told || (call.name == "SendMessage" && call.wnd == notify && call.args[0] == 2724);
    EXPECT_TRUE(told) << "the notify window hears of the closing";

    const KilnerWnd c = NewWindow();
    ASSERT_EQ(TeskInitialize(c, 0), 1);
    EXPECT_EQ(library().Registry()[0], c);
    EXPECT_EQ(library().Registry().size(), 2u);
}

TEST_F(TeskRegistry, LoadingTheControlDoesNothing)
{
    EXPECT_EQ(TeskLoadControl(), 1);
    EXPECT_TRUE(model.Calls().isEmpty());
}

} // namespace

namespace {

using TeskHost = TeskTest;

// HostProcedure writes these two and the test reads them. They are globals because a plain
// function pointer carries no state.
KilnerWnd g_hostWindow = 0;
unsigned g_hostMessage = 0;

std::intptr_t HostProcedure(KilnerWnd wnd, unsigned message, std::uintptr_t, std::intptr_t lparam)
{
    g_hostWindow = wnd;
    g_hostMessage = message;
    // An answer made from the input shows that the host's result is passed back to the caller: 41
    // goes in and 42 comes out.
    return lparam + 1;
}

TEST_F(TeskHost, NotificationsGoToTheRootsHostCallbackElseItsNotifyWindow)
{
    ZKilnerDocumentModel::WindowOptions hosted;
    hosted.hostCallback = &HostProcedure;
    const KilnerWnd top = NewWindow(hosted);
    const KilnerWnd frame = NewWindow();
    ASSERT_EQ(TeskInitialize(top, 0), 1);
    ASSERT_EQ(TeskInitialize(frame, 0), 1);
    library().SetTopWindow(frame, top);

    // The notice is raised for the frame but goes to the callback of top, with top's handle. The
    // root context notes in lastNotifyWnd which window it came from.
    EXPECT_EQ(library().NotifyHost(Context(frame), 1234, 0, 41), 42);
    EXPECT_EQ(g_hostWindow, top) << "the root's window, not the frame's";
    EXPECT_EQ(g_hostMessage, 1234u);
    EXPECT_EQ(Context(top)->lastNotifyWnd, frame);

    const KilnerWnd notify = NewWindow();
    const KilnerWnd plain = NewWindow();
    ASSERT_EQ(TeskInitialize(plain, notify), 1);
    model.ClearCalls();
    // Without a host callback the notice is sent as a message to the notify window, with its
    // number and both parameters unchanged.
    library().NotifyHost(Context(plain), 1300, 7, 8);
    ASSERT_EQ(model.CallCount("SendMessage"), 1);
    EXPECT_EQ(model.Calls().last().wnd, notify);
    EXPECT_EQ(model.Calls().last().args, (QVector<qint64>{1300, 7, 8}));
    EXPECT_EQ(library().NotifyHost(nullptr, 1, 0, 0), 0);
}

TEST_F(TeskHost, AHandleTheEditorDoesNotKnowGetsNoContext)
{
    // No context can be attached to an unknown handle, and this is reported with code 1, the same
    // as when memory runs out.
    EXPECT_EQ(TeskInitialize(0xDEAD0, 0), 0);
    ASSERT_EQ(prompt.Boxes().size(), 1);
    EXPECT_EQ(prompt.Boxes()[0].text, "Quillon Error Code: 1, Error allocating HTML memory!");
    EXPECT_EQ(TeskGetTopWin(0xDEAD0), KilnerWnd(0));
    EXPECT_EQ(library().RegisteredCount(), 0);
    // With the editor detached, the same handle leads to code 11 and no longer to code 1.
    library().Attach(nullptr, &prompt);
    EXPECT_EQ(TeskInitialize(0xDEAD0, 0), 0) << "no editor attached";
    EXPECT_EQ(prompt.Boxes().last().text, "Quillon Error Code: 11, No KILNER editor attached!");
}

// The counterpart of NoMemory for resizing. It returns null without touching the old block.
void* NoMoreMemory(void*, std::size_t)
{
    return nullptr;
}

TEST_F(TeskHost, MemoryRoutinesLeaveRoomForATerminatorAndSayWhenMemoryRunsOut)
{
    // A sixth, zeroed byte lies behind the five asked for. It ends the string, as MemCopy writes
    // five letters and no terminator. MemCopy takes the source first, the reverse of memcpy.
    auto* block = static_cast<char*>(TeskMemory::MemAllocZero(5));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[5], 0) << "one byte more than asked";
    TeskMemory::MemCopy("hello", block, 5);
    EXPECT_STREQ(block, "hello");
    TeskMemory::SetAllocator(nullptr, &NoMoreMemory);
    // After a failed resize the old block still belongs to the caller, so its pointer must be kept
    // and freed later. Assigning the result to block would lose it.
    EXPECT_EQ(TeskMemory::MeReAlloc(block, 50), nullptr);
    TeskMemory::SetAllocator(nullptr, nullptr);
    ASSERT_EQ(prompt.Boxes().size(), 1);
    EXPECT_EQ(prompt.Boxes()[0].caption, "MeReAlloc");
    EXPECT_EQ(TeskMemory::MemFreeChecked(block), 1) << "a failed resize keeps the block";
    // The two differ on a null pointer: MemFreeChecked answers 0, while MemFree answers 1.
    EXPECT_EQ(TeskMemory::MemFreeChecked(nullptr), 0);
    EXPECT_EQ(TeskMemory::MemFree(nullptr), 1);
}

} // namespace

namespace {

using TeskFrameClosing = TeskTest;

TEST_F(TeskFrameClosing, AFrameOutlivingItsTopWindowFindsItsOwnContext)
{
    const KilnerWnd top = model.CreateEditorWindow();
    const KilnerWnd frame = NewWindow();
    ASSERT_EQ(TeskInitialize(top, 0), 1);
    ASSERT_EQ(TeskInitialize(frame, 0), 1);
    library().SetTopWindow(frame, top);
    // A call on the frame goes to the top window first, and the target _self ends the search
    // there.
    std::strcpy(Context(top)->target, "_self");
    KilnerWnd wnd = frame;
    EXPECT_EQ(library().GetContext(wnd, true), Context(top)) << "the top's target, through the frame";

    // The frame's context keeps the handle of the closed window, but that handle no longer leads
    // to a context, so the lookup falls back to the frame's own. A top window handle may therefore
    // be stale and has to be looked up before use.
    model.DestroyWindow(top);
    wnd = frame;
    EXPECT_EQ(library().GetContext(wnd, true), Context(frame));
    EXPECT_EQ(wnd, frame);
    EXPECT_EQ(TeskGetTopWin(frame), top) << "the frame still names its top window";
}

} // namespace
