/*
 * Exercises the calls that keep state per window: flags, user tags, targets, names, titles, and
 * the modified and read-only marks. The tests mostly go in through the exported functions and then
 * look at the result in the window's context, in the editor model or in the list of calls the
 * model recorded. A window must have a context before these calls work on it; ReaderWindow gives
 * one that has, while a bare NewWindow serves for the error cases. The frameset test also links
 * several windows together by hand, since a question put to the top window is answered from its
 * frames.
 */
#include "TeskWindowState.h"
#include "TeskMemory.h"
#include "TeskReaderFixture.h"
#include "support/ThreadCpuTime.h"

// Window 0 addresses the library's own flags, which a context takes over when it is created; hence
// the windows made before and after the call. The second argument sets the bits when 1 and clears
// them when 0, and the result is the flags after the change. The second flag word already holds 1,
// so adding 0x80 gives 0x81.
TEST_F(TeskReaderTest, LibraryWideFlagsReachOnlyLaterContexts)
{
    const KilnerWnd before = ReaderWindow();
    const int flags = Context(before)->flags;
    EXPECT_EQ(TeskSetFlags(0, 1, 0x4000), flags | 0x4000);
    const KilnerWnd after = ReaderWindow();
    EXPECT_EQ(Context(before)->flags, flags);
    EXPECT_EQ(Context(after)->flags, flags | 0x4000);
    EXPECT_EQ(TeskSetFlags(after, 0, 0x4000), flags);
    EXPECT_EQ(TeskSetFlags2(0, 1, 0x80), 0x81);
    EXPECT_EQ(Context(ReaderWindow())->flags2, 0x81);

    // This window was never initialised, so the call returns 0 and reports the error through the
    // prompt.
    const KilnerWnd bare = NewWindow();
    EXPECT_EQ(TeskSetFlags(bare, 1, 1), 0);
    EXPECT_STREQ(prompt.Boxes().last().text.constData(), "Quillon Error Code: 2, Html Not initialized!");
}

TEST_F(TeskReaderTest, UserTagsAreSetReplacedAndRemoved)
{
    const KilnerWnd wnd = ReaderWindow();
    char text[TeskLegacyBufferSize];
    EXPECT_EQ(TeskSetUserTag(wnd, 3, "first"), 1);
    EXPECT_EQ(TeskSetUserTag(wnd, 3, "second"), 1);
    EXPECT_EQ(TeskGetUserTag(wnd, 3, text), 1);
    EXPECT_STREQ(text, "second");
    // The fourth argument picks the nth record with that type and id, counted from 0. No record at
    // 1 means that the second text replaced the first and was not added beside it.
    EXPECT_EQ(TeskGetTagData(wnd, TeskWindowState::UserTagType, 3, 1, nullptr, nullptr, nullptr, nullptr), -1)
        << "one record per id";
    // Setting an empty text removes the tag.
    EXPECT_EQ(TeskSetUserTag(wnd, 3, ""), 1);
    EXPECT_EQ(TeskGetUserTag(wnd, 3, text), 0);
    // The freed record is taken again before the array grows.
    EXPECT_EQ(TeskSetUserTag(wnd, 4, "again"), 1);
    // The result is the record's index in the table: 0 shows that id 4 took the place id 3 had
    // left.
    EXPECT_EQ(TeskGetTagData(wnd, TeskWindowState::UserTagType, 4, 0, nullptr, nullptr, text, nullptr), 0);

    // With id 4 these make 61 records, which the table holds after growing to two steps of
    // TagGrowth.
    for (int id = 100; id < 160; ++id)
        ASSERT_EQ(TeskSetUserTag(wnd, id, "many"), 1);
    EXPECT_EQ(Context(wnd)->userTagCapacity, 2 * TeskWindowState::TagGrowth);
}

// Adding, finding and taking again cleared tag records costs in proportion
// to their number: four times the records take about four times as long
// (a walk of the table for each would take sixteen).
TEST_F(TeskReaderTest, TagRecordsCostInProportionToTheirNumber)
{
    // Each run fills a window of its own and frees its records at the end, so runs do not add to
    // one another. A failed ASSERT_EQ leaves only the inner lambda, not the whole test.
    const auto work = [&](int count) {
        return LeastThreadCpuSeconds([&] {
            const KilnerWnd wnd = ReaderWindow();
            TeskContext* context = Context(wnd);
            for (int id = 0; id < count; ++id)
                ASSERT_EQ(TeskWindowState::AddTagRecord(context, 1, id, "cell"), id);
            // Clearing every even id leaves holes but moves nothing: the odd ids must still be
            // found at the index equal to their id.
            for (int id = 0; id < count; id += 2)
                TeskWindowState::ClearTagRecord(context, id);
            for (int id = 0; id < count; ++id)
                ASSERT_EQ(TeskWindowState::FindTagRecord(context, 1, id, 0), id % 2 ? id : -1);
            // The cleared records are taken again, lowest first, before the table grows.
            for (int id = 0; id < count; id += 2)
                ASSERT_EQ(TeskWindowState::AddTagRecord(context, 3, id, "meta"), id);
            // The count is unchanged because the new records filled the holes and none was
            // appended.
            EXPECT_EQ(context->userTagCount, count);
            TeskWindowState::FreeTagRecords(context);
        });
    };
    const double small = work(4000);
    const double large = work(16000);
    // The bound of 8 lies between the factor 4 of proportional cost and the 16 of quadratic cost;
    // the added 0.05 seconds absorbs noise when the small run takes almost no time.
    EXPECT_LT(large, 8 * small + 0.05) << small << " s for 4000 records, " << large << " s for 16000";
}

TEST_F(TeskReaderTest, PositionNameTriesDoubleThenSingleQuotes)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(model.KilnerAppendText(wnd, "first line\x15", 0, 0, 0, 0, 0, 0, 0), 1);
    // The name is in single quotes, so the search for the double-quoted form has to fail before
    // the second one succeeds.
    ASSERT_EQ(model.KilnerAppendText(wnd, "<a name='spot'>\x15", 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(TeskPositionName(wnd, "spot"), 1);
    const auto finds = CallsOf("KilnerFindTagText");
    ASSERT_EQ(finds.size(), 2);
    EXPECT_EQ(finds[0].text, QByteArray("=\"spot\""));
    EXPECT_EQ(finds[1].text, QByteArray("='spot'"));
    const auto moves = CallsOf("KilnerGoToPosition");
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0].args[0], 65536 + 7);
    EXPECT_EQ(TeskPositionName(wnd, "elsewhere"), 0);
}

TEST_F(TeskReaderTest, ClearWindowEmptiesTheDocumentAndTheContextsDocumentState)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(ReadHtml(wnd, "<base href=http://x.invalid/><table><tr><td>a</table><p>text"), 1);
    ASSERT_EQ(TeskSetUserTag(wnd, 1, "tag"), 1);
    // A value planted by hand, so that the 0 expected after clearing shows a real reset.
    Context(wnd)->usfList = 0x10;
    EXPECT_EQ(TeskClearWindow(wnd), 1);
    // An emptied document still has one line, with no text in it.
    EXPECT_EQ(model.LineCount(wnd), 1);
    EXPECT_EQ(model.LineTextOf(wnd, 0), QByteArray());
    EXPECT_EQ(model.Structure(wnd)->TableById(1), nullptr);
    EXPECT_STREQ(Context(wnd)->baseUrl, "");
    EXPECT_EQ(Context(wnd)->usfList, 0);
    char text[TeskLegacyBufferSize];
    EXPECT_EQ(TeskGetUserTag(wnd, 1, text), 0);

    EXPECT_EQ(TeskClearWindow(NewWindow()), 0);
    EXPECT_STREQ(prompt.Boxes().last().text.constData(),
                 "Quillon Error Code: 2, Html Not initialized(TeskClearWindow)!");
}

TEST_F(TeskReaderTest, TargetsFrameNamesAndTitles)
{
    const KilnerWnd wnd = ReaderWindow();
    char text[TeskLegacyBufferSize];
    EXPECT_EQ(TeskSetTarget(wnd, "_top"), 1);
    EXPECT_EQ(TeskGetTarget(wnd, text), 1);
    EXPECT_STREQ(text, "_top");
    // A null target is accepted and clears the stored one, which then reads back as empty text.
    EXPECT_EQ(TeskSetTarget(wnd, nullptr), 1);
    EXPECT_EQ(TeskGetTarget(wnd, text), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(TeskSetFrameName(wnd, "left"), 1);
    EXPECT_EQ(TeskGetFrameName(wnd, text), 1);
    EXPECT_STREQ(text, "left");
    EXPECT_EQ(TeskSetDocTitle(wnd, "A title"), 1);
    EXPECT_STREQ(Context(wnd)->docTitle, "A title");
    EXPECT_EQ(TeskSetActiveWnd(wnd), 1);
    EXPECT_EQ(TeskGetActiveWnd(wnd), wnd);
}

TEST_F(TeskReaderTest, ModifiedAndReadOnlyGoToTheEditor)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(ReadHtml(wnd, "<p>x"), 1);
    // Reading puts text into the editor too, yet the window must count as unmodified until
    // something is changed after the read.
    EXPECT_EQ(TeskModified(wnd), 0) << "a fresh read is not modified";
    model.KilnerAppendText(wnd, "y", 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(TeskModified(wnd), 1);
    EXPECT_EQ(TeskSetReadOnly(wnd, 1), 1);
    EXPECT_EQ(model.KilnerIsReadOnly(wnd), 1);
    // Making a window read-only does not put it in view mode; the two are separate states.
    EXPECT_EQ(TeskInViewMode(wnd), 0);
}

TEST_F(TeskReaderTest, AFramesetTopIsModifiedWhenAnyFrameIsAndSetsAllFramesReadOnly)
{
    const KilnerWnd top = ReaderWindow();
    const KilnerWnd left = ReaderWindow();
    const KilnerWnd inner = ReaderWindow();
    const KilnerWnd innerTop = ReaderWindow();
    // top holds left and innerTop; innerTop's own frameset holds inner.
    const auto frames = [](TeskFrameNode& node, std::initializer_list<KilnerWnd> windows) {
        node.children =
            static_cast<TeskFrameNode*>(TeskMemory::MemAllocZero(windows.size() * sizeof(TeskFrameNode)));
        node.childCount = int(windows.size());
        int i = 0;
        for (KilnerWnd w : windows)
            node.children[i++] =
                TeskFrameNode{TeskFrameWindow, 0, 0, 0, 0, w, nullptr, 0, {}, 0, nullptr, 0, 0};
    };
    frames(Context(top)->frameSet, {left, innerTop});
    frames(Context(innerTop)->frameSet, {inner});
    library().SetTopWindow(left, top);
    library().SetTopWindow(innerTop, top);
    // The inner window's top is innerTop and not the outermost window, so each frameset knows only
    // its own direct frames.
    library().SetTopWindow(inner, innerTop);

    // All four marks are cleared first, so that the single change to the inner window is the only
    // thing the top can report.
    for (KilnerWnd w : {top, left, inner, innerTop})
        model.KilnerSetModified(w, 0);
    EXPECT_EQ(TeskModified(top), 0);
    model.KilnerSetModified(inner, 1);
    EXPECT_EQ(TeskModified(top), 1) << "a frame two levels down";
    // A change travels up to the windows that contain it, not sideways: left has no frames of its
    // own and stays unmodified.
    EXPECT_EQ(TeskModified(left), 0);

    // Turning read-only off on a frameset's top reaches the frames but not the top itself, and
    // turning it on reaches the nested frame as well.
    EXPECT_EQ(TeskSetReadOnly(top, 0), 1);
    EXPECT_EQ(model.KilnerIsReadOnly(top), 1) << "the top window stays read-only";
    EXPECT_EQ(model.KilnerIsReadOnly(left), 0);
    EXPECT_EQ(TeskSetReadOnly(top, 1), 1);
    for (KilnerWnd w : {left, inner, innerTop})
        EXPECT_EQ(model.KilnerIsReadOnly(w), 1);
}
