/*
 * Calls the library's exports with null pointers, with buffers of no bytes or one byte, and with
 * window handles that belong to no window, and checks the results and the bytes around the
 * buffers. The first two tests are tables of lambdas run by one loop, so a further export needs
 * just another row. SetUp gives them a window with a title, a form, a link, a target and a user
 * tag, so that the getters have something to answer with. The rows of a table share that window
 * and run in order, so what a setter changes is still there for the rows after it.
 */
#include "TeskReaderFixture.h"
#include "tesk.h"

#include <cstring>
#include <functional>

namespace {

// Null pointers and buffers too short for their text, given to every
// export that takes them: each answers as it does for a failure or writes
// only what fits, and none writes past a buffer or through a null pointer
// (the address checker of the test build stops at either).
class TeskExportArguments : public TeskReaderTest
{
protected:
    // The asserts end SetUp at the first failure, and GoogleTest then skips the test body, so no
    // row runs against a half-prepared window.
    void SetUp() override
    {
        TeskReaderTest::SetUp();
        wnd = ReaderWindow();
        model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
        ASSERT_EQ(ReadHtml(wnd,
                           "<title>Title</title><form action=\"go\"><input name=\"field\" value=\"text\">"
                           "</form><p><a href=\"page.htm\">link</a> text</p>"),
                  1);
        // The target and the tag are longer than one byte, so a one-byte buffer forces the sized
        // getters to cut them.
        ASSERT_EQ(TeskSetTarget(wnd, "a_long_target_name"), 1);
        ASSERT_EQ(TeskSetUserTag(wnd, 3, "a long user tag text"), 1);
    }

    // GoogleTest makes a new fixture object for each test, so a window changed by one test does
    // not reach the next.
    KilnerWnd wnd = 0;
};

TEST_F(TeskExportArguments, NullPointersAreAnsweredWithoutWritingThroughThem)
{
    // The lambdas capture by reference and run in the loop below, not while the table is built; a
    // NewWindow() in a row therefore makes its window at that moment.
    const struct
    {
        const char* name;
        std::function<int()> call;
        // What the export returns for these arguments, which is not the same as success or
        // failure: TeskGetFormInfo gives 1 for the single field of the form, and TeskGetFieldData
        // gives 0 as the type of a text field, where a field that does not exist gives -1. Rows
        // that test for >= 0 turn a result whose exact number does not matter into 1.
        int result;
    } cases[] = {
        {"TeskInitialize2",
         [&] { return TeskInitialize2(NewWindow(), 0, nullptr, nullptr, nullptr, nullptr); }, 1},
        {"TeskGetCurForm", [&] { return TeskGetCurForm(wnd, nullptr); }, -1},
        {"TeskGetFormInfo", [&] { return TeskGetFormInfo(wnd, 0, nullptr, nullptr); }, 1},
        {"TeskGetFieldData", [&] { return TeskGetFieldData(wnd, 0, 0, nullptr, nullptr, nullptr, 100); }, 0},
        {"TeskGetLastMessage", [&] { return TeskGetLastMessage(wnd, nullptr) >= 0 ? 1 : 0; }, 1},
        {"TeskSetPictFileBase", [&] { return TeskSetPictFileBase(nullptr); }, 1},
        {"TeskSetPictFileBase2", [&] { return TeskSetPictFileBase2(wnd, nullptr); }, 1},
        {"TeskSetPictPrefix", [&] { return TeskSetPictPrefix(nullptr); }, 1},
        {"TeskSetPictFolder", [&] { return TeskSetPictFolder(nullptr); }, 1},
        {"TeskSetImageSrcFolder", [&] { return TeskSetImageSrcFolder(nullptr); }, 1},
        {"TeskSetDownloadDir", [&] { return TeskSetDownloadDir(nullptr); }, 1},
        {"TeskSetDownloadDir2", [&] { return TeskSetDownloadDir2(wnd, nullptr); }, 1},
        {"TeskIsHttpFile", [&] { return TeskIsHttpFile(nullptr); }, 0},
        {"TeskIsLocalFile", [&] { return TeskIsLocalFile(nullptr); }, 0},
        {"TeskGetCurPath", [&] { return TeskGetCurPath(wnd, nullptr); }, 1},
        {"TeskInternetGet", [&] { return TeskInternetGet(wnd, nullptr, nullptr, 1); }, 0},
        {"TeskRead", [&] { return TeskRead(wnd, 0, nullptr, 0, 0, nullptr); }, 0},
        {"TeskReadFromKilner", [&] { return TeskReadFromKilner(wnd, 1, nullptr, 0, 0); }, 0},
        {"TeskSetTarget", [&] { return TeskSetTarget(wnd, nullptr); }, 1},
        {"TeskGetTarget", [&] { return TeskGetTarget(wnd, nullptr); }, 1},
        {"TeskSetFrameName", [&] { return TeskSetFrameName(wnd, nullptr); }, 1},
        {"TeskGetFrameName", [&] { return TeskGetFrameName(wnd, nullptr); }, 1},
        {"TeskSetDefaultTarget", [&] { return TeskSetDefaultTarget(wnd, nullptr); }, 1},
        {"TeskSetDocTitle", [&] { return TeskSetDocTitle(wnd, nullptr); }, 1},
        {"TeskSetUserTag", [&] { return TeskSetUserTag(wnd, 4, nullptr); }, 1},
        {"TeskGetUserTag", [&] { return TeskGetUserTag(wnd, 3, nullptr); }, 1},
        {"TeskGetTagData",
         [&] { return TeskGetTagData(wnd, 5, 3, 0, nullptr, nullptr, nullptr, nullptr) >= 0; }, 1},
        {"TeskPositionName", [&] { return TeskPositionName(wnd, nullptr); }, 0},
        {"TeskSetPicture", [&] { return TeskSetPicture(wnd, 1, 0, nullptr); }, 0},
        {"TeskWrite to memory", [&] { return TeskWrite(wnd, 1, nullptr, nullptr, nullptr, 0); }, 0},
        {"TeskWrite to a file", [&] { return TeskWrite(wnd, 0, nullptr, nullptr, nullptr, 0); }, 0},
        {"TeskSave", [&] { return TeskSave(wnd, 1, nullptr, nullptr, nullptr); }, 0},
        {"TeskSaveFromKilner", [&] { return TeskSaveFromKilner(wnd, 1, nullptr, nullptr, nullptr); }, 0},
        {"TeskGetParaAttrib",
         [&] { return TeskGetParaAttrib(wnd, nullptr, nullptr, nullptr, nullptr, nullptr); }, 1},
        {"TeskGetFontSize", [&] { return TeskGetFontSize(wnd, nullptr) >= 0 ? 1 : 0; }, 1},
        {"TeskUpdateLink", [&] { return TeskUpdateLink(NewWindow(), nullptr, nullptr, 0); }, 0},
        {"TeskGetLinkDataEx", [&] { return TeskGetLinkDataEx(wnd, nullptr, nullptr, nullptr) >= 0; }, 1},
        {"TeskGetLinkData", [&] { return TeskGetLinkData(wnd, nullptr, nullptr) >= 0; }, 1},
        {"TeskSetPictUseMap", [&] { return TeskSetPictUseMap(wnd, 1, nullptr); }, 1},
        {"TeskSetBkPict", [&] { return TeskSetBkPict(wnd, nullptr); }, 1},
        {"TeskAddSelectionItem", [&] { return TeskAddSelectionItem(wnd, -1, nullptr, nullptr, 0, 0); }, 0},
        {"TeskGetFont", [&] { return TeskGetFont(wnd, 0, nullptr, nullptr, nullptr, nullptr, nullptr); }, 1},
        {"TeskSetFont", [&] { return TeskSetFont(wnd, 0, nullptr, 12, 0, 0, 0xFFFFFF, 0); }, 1},
        {"TeskGetLinkInfo", [&] { return TeskGetLinkInfo(wnd, nullptr, nullptr); }, 1},
        {"TeskLparam2String", [&] { return TeskLparam2String(nullptr, nullptr); }, 0},
        {"TeskGetActiveWnd2", [&] { return int(TeskGetActiveWnd2(wnd, nullptr)); }, 0},
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure message, which would otherwise show the same source
        // line for any row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.result);
    }
    // The window still writes.
    std::uintptr_t block = 0;
    int size = 0;
    ASSERT_EQ(TeskWrite(wnd, 1, nullptr, &block, &size, 0), 1);
    // The array copies size bytes out of the block, so the block can be freed before the text is
    // searched.
    const QByteArray html(TeskGlobalMemory::Lock(block), size);
    TeskGlobalMemory::Free(block);
    EXPECT_TRUE(html.contains(" text")) << html.constData();
}

// Buffers of one byte and of none take an empty text or nothing (the
// link's sized form: TeskLinkCommandsTest).
TEST_F(TeskExportArguments, ShortBuffersTakeOnlyWhatFits)
{
    // Each row takes the buffer and its length from the loop, with the other arguments fixed. The
    // row for TeskGetTagDataSized passes the same buffer for two texts, and the one length has to
    // hold for both.
    const struct
    {
        const char* name;
        std::function<int(char*, int)> call;
    } cases[] = {
        {"TeskGetLastMessageSized", [&](char* b, int n) { return TeskGetLastMessageSized(wnd, b, n) >= 0; }},
        {"TeskGetCurPathSized", [&](char* b, int n) { return TeskGetCurPathSized(wnd, b, n); }},
        {"TeskGetTargetSized", [&](char* b, int n) { return TeskGetTargetSized(wnd, b, n); }},
        {"TeskGetFrameNameSized", [&](char* b, int n) { return TeskGetFrameNameSized(wnd, b, n); }},
        {"TeskGetUserTagSized", [&](char* b, int n) { return TeskGetUserTagSized(wnd, 3, b, n); }},
        {"TeskGetTagDataSized",
         [&](char* b, int n) { return TeskGetTagDataSized(wnd, 5, 3, 0, nullptr, nullptr, b, b, n) >= 0; }},
        {"TeskLparam2StringSized", [&](char* b, int n) { return TeskLparam2StringSized("text", b, n); }},
        {"TeskGetFieldData",
         [&](char* b, int n) { return TeskGetFieldData(wnd, 0, 0, nullptr, nullptr, b, n) >= 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The filling shows what was written. A length of 0 must leave the first x; a length of 1
        // leaves room for the terminator alone, so "text" becomes an empty string and the second x
        // must survive. An export that wrote one byte too many would change buffer[1].
        char buffer[4] = {'x', 'x', 'x', 'x'};
        // The results are ignored here, since this test is about the bytes. Length 0 has to come
        // first: the call with length 1 replaces the x that this check needs.
        c.call(buffer, 0);
        EXPECT_EQ(buffer[0], 'x') << "a buffer of no bytes is not written";
        c.call(buffer, 1);
        EXPECT_EQ(buffer[0], 0);
        EXPECT_EQ(buffer[1], 'x');
    }
}

// Windows the editor does not know, and no window at all.
TEST_F(TeskExportArguments, UnknownWindowsGetNoAnswerButFailure)
{
    // Zero stands for no window, and 987654 is a number that was not handed out as a handle here.
    // Both must be turned down in the same way.
    for (const KilnerWnd unknown : {KilnerWnd(0), KilnerWnd(987654)}) {
        SCOPED_TRACE(unknown);
        // The known contents show that a failing getter leaves the caller's buffer alone instead
        // of emptying it.
        char buffer[TeskLegacyBufferSize] = "kept";
        std::uintptr_t block = 0;
        int size = 0;
        // Comes first, so the calls after it also show that a failed initialization did not make
        // the handle known.
        EXPECT_EQ(TeskInitialize(unknown, 0), 0);
        EXPECT_EQ(TeskGetTarget(unknown, buffer), 0);
        EXPECT_EQ(TeskGetCurPath(unknown, buffer), 0);
        EXPECT_EQ(TeskGetUserTag(unknown, 3, buffer), 0);
        EXPECT_EQ(TeskWrite(unknown, 1, nullptr, &block, &size, 0), 0);
        EXPECT_EQ(TeskRead(unknown, 1, nullptr, 0, 0, nullptr), 0);
        EXPECT_EQ(TeskGetActiveWnd2(unknown, "main"), KilnerWnd(0));
        EXPECT_STREQ(buffer, "kept");
        // A failed write must not hand out a block, since the caller would have to free it.
        EXPECT_EQ(block, std::uintptr_t(0));
    }
}

} // namespace
