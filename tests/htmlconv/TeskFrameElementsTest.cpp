/*
 * Reads HTML framesets into an in-memory editor model and checks the windows, sizes, names and
 * host notices that come of them. A test makes a top window of known size and reads HTML from
 * memory or from documents written to a temporary folder. It then looks from two sides: at the
 * model's frame tree, which holds windows and rectangles, and at the node tree in the window's
 * context, which holds the sizes and attributes read. The host callback fills a list that outlives
 * a single test, so the fixture empties it first.
 */
#include "TeskFrameElements.h"
#include "TeskContext.h"
#include "TeskReaderFixture.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <QTemporaryDir>

namespace {

// One row of the layout table. The expected rectangles stand in the order in which AllFrames
// visits the windows, parent before child.
struct LayoutCase
{
    const char* html;
    QSize area;
    QVector<QRect> frames;
};

// Notifications the host heard, in order.
QList<QPair<unsigned, QByteArray>> HeardByHost;
// The callback is a plain function with no user pointer, so what it hears has to go into a
// variable of the namespace. The text is copied into a QByteArray, which keeps the record valid
// after the sender's buffer is gone.
std::intptr_t FrameRecordingHost(KilnerWnd, unsigned message, std::uintptr_t, std::intptr_t lparam)
{
    if (message == TeskFrameElements::NotifyFrameName || message == TeskFrameElements::NotifyFrameSource)
        HeardByHost.append({message, QByteArray(reinterpret_cast<const char*>(lparam))});
    return 0;
}

} // namespace

// A top window of a known text area and a folder of frame documents.
class TeskFrameWindows : public TeskReaderTest
{
protected:
    void SetUp() override
    {
        TeskReaderTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        HeardByHost.clear();
    }

    KilnerWnd TopWindow(const QSize& area = QSize(600, 400))
    {
        ZKilnerDocumentModel::WindowOptions options;
        options.textArea = QRect(QPoint(0, 0), area);
        options.hostCallback = &FrameRecordingHost;
        const KilnerWnd wnd = NewWindow(options);
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile
        // in a function that returns a window.
        EXPECT_EQ(TeskInitialize(wnd, 0), 1);
        return wnd;
    }

    // Gives back the full path in the file system's encoding, ready for TeskRead. The file is
    // closed, and so flushed, when the local QFile goes out of scope, before the caller can read
    // the document.
    QByteArray WriteDocument(const char* name, const QByteArray& html)
    {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(html);
        return QFile::encodeName(file.fileName());
    }

    QVector<QRect> FrameRects(KilnerWnd top) const
    {
        // Direct children only, without the frames inside them. Rectangles count from the parent
        // window's corner: a frame placed at x 100 still has its own first frame at x 0.
        QVector<QRect> rects;
        for (KilnerWnd frame : model.FrameTree().Children(top))
            rects.append(model.FrameTree().FrameOf(frame)->rect);
        return rects;
    }

    // Every frame window below a window, depth first.
    QVector<KilnerWnd> AllFrames(KilnerWnd top) const
    {
        QVector<KilnerWnd> all;
        for (KilnerWnd frame : model.FrameTree().Children(top)) {
            // The window goes in before its descendants, so the last entry is a window without
            // frames of its own. Tests below index the result by this order.
            all.append(frame);
            all += AllFrames(frame);
        }
        return all;
    }

    QTemporaryDir folder;
};

TEST_F(TeskFrameWindows, FramesetsAreLaidOutByFixedPercentageAndStarSizes)
{
    const LayoutCase cases[] = {
        // The fixed row takes 100 and 4 for its border, 20% of the 496 left
        // is 99, the star row the remaining 397.
        {"<frameset rows=\"20%,*,100\"><frame><frame><frame></frameset>",
         QSize(300, 600),
         {QRect(0, 0, 300, 99), QRect(0, 99, 300, 397), QRect(0, 496, 300, 104)}},
        // Units of 100: one pixel goes to no frame.
        {"<frameset cols=\"*,2*\" frameborder=\"0\"><frame><frame></frameset>",
         QSize(301, 50),
         {QRect(0, 0, 100, 50), QRect(100, 0, 200, 50)}},
        // Percentages without a star fill the whole.
        {"<frameset cols=\"30%,30%\" border=\"no\"><frame><frame></frameset>",
         QSize(600, 50),
         {QRect(0, 0, 300, 50), QRect(300, 0, 300, 50)}},
        // As many rows as cols: split into columns.
        {"<frameset rows=\"10,20\" cols=\"30,40\" frameborder=\"no\"><frame><frame></frameset>",
         QSize(600, 50),
         {QRect(0, 0, 30, 50), QRect(30, 0, 40, 50)}},
        // Without a list the one column fills the frameset.
        {"<frameset><frame></frameset>", QSize(200, 100), {QRect(0, 0, 200, 100)}},
        // A nested frameset splits its own part.
        {"<frameset cols=\"100,*\" frameborder=\"0\"><frame><frameset "
         "rows=\"50%,50%\"><frame><frame></frameset>"
         "</frameset>",
         QSize(300, 200),
         {QRect(0, 0, 100, 200), QRect(100, 0, 200, 100), QRect(100, 100, 200, 100)}},
    };
    // A frameset nested in the same document gets no window: the last case expects three
    // rectangles, not four, and the nested two are placed within the top window, at x 100. A
    // frameset from a document of its own does sit in a frame window.
    for (const LayoutCase& c : cases) {
        const KilnerWnd top = TopWindow(c.area);
        ASSERT_EQ(ReadHtml(top, c.html), 1) << c.html;
        QVector<QRect> rects;
        for (KilnerWnd frame : AllFrames(top))
            rects.append(model.FrameTree().FrameOf(frame)->rect);
        EXPECT_EQ(rects, c.frames) << c.html;
        EXPECT_EQ(model.KilnerIsReadOnly(top), 1) << c.html;
    }
}

TEST_F(TeskFrameWindows, PercentagesWithoutAStarAreScaledToAWhole)
{
    const KilnerWnd top = TopWindow();
    ASSERT_EQ(ReadHtml(top, "<frameset cols=\"30%,30%\"><frame><frame></frameset>"), 1);
    const TeskFrameNode& root = Context(top)->frameSet;
    ASSERT_EQ(root.childCount, 2);
    // The two shares add up to 60, so 30 becomes 30 * 100 / 60 = 50 for both. The scaled value is
    // what the node stores, not just what the layout uses.
    EXPECT_EQ(root.children[0].size, 50);
    EXPECT_EQ(root.children[1].size, 50);
    // No frameborder was given, yet the border flag is set: borders are the default.
    EXPECT_EQ(root.flags, TeskFrameElements::FrameColumns | TeskFrameElements::FrameBorders);
    EXPECT_EQ(root.children[0].flags, TeskFrameElements::FramePercent);
}

TEST_F(TeskFrameWindows, FrameNamesAttributesAndExtraFrames)
{
    const KilnerWnd top = TopWindow();
    // One size is declared for two frames, and a second frameset follows the first, so this input
    // covers both a surplus frame and a surplus frameset.
    ASSERT_EQ(ReadHtml(top, "<frameset cols=\"100\"><frame name=\"main-left frame\" target=\"_top\" noresize "
                            "scrolling=\"no\"><frame name=\"extra\"></frameset>"
                            "<frameset cols=\"*,*\"><frame name=\"ignored\"></frameset>"),
              1);
    const TeskFrameNode& root = Context(top)->frameSet;
    ASSERT_EQ(root.childCount, 2);
    // The hyphen and the blank of the name both become underscores. An attribute that was not
    // given leaves a null pointer, not an empty text.
    EXPECT_STREQ(root.children[0].texts[0], "main_left_frame");
    EXPECT_STREQ(root.children[0].texts[2], "_top");
    EXPECT_EQ(root.children[0].texts[1], nullptr);
    EXPECT_EQ(root.children[0].flags, TeskFrameElements::FrameNoResize | TeskFrameElements::FrameNoScrolling);
    // A frame past the declared entries gets a slot of its own, of size 0.
    EXPECT_EQ(root.children[1].size, 0);
    EXPECT_STREQ(root.children[1].texts[0], "extra");
    // The second top-level frameset is ignored and reported.
    EXPECT_EQ(TeskGetUsfList(top) & 0x4, 0x4);

    const QVector<KilnerWnd> frames = model.FrameTree().Children(top);
    ASSERT_EQ(frames.size(), 2);
    // TeskGetFrameName is given no length, so the caller has to bring a buffer of the full legacy
    // size.
    char name[TeskLegacyBufferSize];
    ASSERT_EQ(TeskGetFrameName(frames[0], name), 1);
    EXPECT_STREQ(name, "main_left_frame");
    const ZKilnerFrameTree::Frame* first = model.FrameTree().FrameOf(frames[0]);
    EXPECT_EQ(first->title, QByteArray("main_left_frame"));
    EXPECT_EQ(first->className, QByteArray("Kilner19Class"));
    // The noresize frame gets a dialog border in place of the thick one that the second, resizable
    // frame has.
    EXPECT_TRUE(first->style & TeskFrameElements::StyleDialogFrame);
    EXPECT_FALSE(first->style & TeskFrameElements::StyleThickFrame);
    EXPECT_TRUE(model.FrameTree().FrameOf(frames[1])->style & TeskFrameElements::StyleThickFrame);
    EXPECT_EQ(QByteArray(Context(frames[0])->defaultTarget), QByteArray("_top"));
    EXPECT_EQ(Context(frames[0])->flags & 0x80, 0x80);
    // The host hears the names of the frames.
    EXPECT_EQ(HeardByHost.size(), 2);
}

TEST_F(TeskFrameWindows, EachFrameReadsItsOwnDocument)
{
    WriteDocument("left.htm", "<p>LEFT</p>");
    WriteDocument("right.htm", "<frameset rows=\"*,*\"><frame src=\"inner.htm\"><frame></frameset>");
    // The 6000 letters make the text far longer than its frame, which is what brings on the scroll
    // bar checked below.
    WriteDocument("inner.htm", "<p>INNER " + QByteArray(6000, 'x') + "</p>");
    const QByteArray topFile =
        WriteDocument("top.htm", "<frameset cols=\"50%,*\"><frame name=\"menu\" src=\"left.htm\">"
                                 "<frame name=\"main\" src=\"right.htm\"></frameset>");
    const KilnerWnd top = TopWindow();
    // Sources are bare file names while the top document is read by its full path, so they have to
    // be resolved against the folder of the document that names them.
    ASSERT_EQ(TeskRead(top, 0, topFile.constData(), 0, 0, nullptr), 1);

    const QVector<KilnerWnd> frames = model.FrameTree().Children(top);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(DocumentText(frames[0]).trimmed(), QStringLiteral("LEFT"));
    const QVector<KilnerWnd> inner = model.FrameTree().Children(frames[1]);
    ASSERT_EQ(inner.size(), 2);
    EXPECT_TRUE(DocumentText(inner[0]).startsWith(QStringLiteral("INNER")));
    // A long document scrolls; an empty frame does not.
    EXPECT_TRUE(model.FrameTree().FrameOf(inner[0])->style & TeskFrameElements::StyleVerticalScroll);
    EXPECT_FALSE(model.FrameTree().FrameOf(inner[1])->style & TeskFrameElements::StyleVerticalScroll);

    for (KilnerWnd frame : {frames[0], frames[1], inner[0]}) {
        const TeskContext* context = Context(frame);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->topWnd, top);
    }
    // topWnd is the outermost window at any depth, while parentWnd is the next one up. For a frame
    // of the top document the two are the same; for inner[0] they differ.
    EXPECT_EQ(Context(frames[0])->parentWnd, top);
    EXPECT_EQ(Context(inner[0])->parentWnd, frames[1]);
    // The script name is the parent's with a zero-based index added, so the second frame is number
    // 1.
    EXPECT_EQ(QByteArray(Context(frames[1])->windowScriptName),
              QByteArray(Context(top)->windowScriptName) + ".frames[1]");
    // The host heard the frames' names and sources, the top's first.
    ASSERT_GE(HeardByHost.size(), 4);
    EXPECT_EQ(HeardByHost[0], qMakePair(TeskFrameElements::NotifyFrameName, QByteArray("menu")));
    EXPECT_EQ(HeardByHost[1], qMakePair(TeskFrameElements::NotifyFrameSource, QByteArray("left.htm")));
}

TEST_F(TeskFrameWindows, DocumentsThatFrameThemselvesAreNotReadAgain)
{
    const QByteArray self =
        WriteDocument("self.htm", "<frameset cols=\"*,*,*\"><frame src=\"self.htm\">"
                                  "<frame src=\"other.htm\"><frame src=\"/dev/zero\"></frameset>");
    WriteDocument("other.htm", "<frameset><frame src=\"self.htm\"></frameset>");
    const KilnerWnd top = TopWindow();
    ASSERT_EQ(TeskRead(top, 0, self.constData(), 0, 0, nullptr), 1);
    // The frame of self.htm is left out; other.htm's frame of self.htm too;
    // a device is given a window but never read.
    const QVector<KilnerWnd> frames = model.FrameTree().Children(top);
    // Three frames are declared and two windows remain, so frames[0] is other.htm and frames[1]
    // the device. Reading /dev/zero would not end, as it has no end of file.
    ASSERT_EQ(frames.size(), 2);
    EXPECT_TRUE(model.FrameTree().Children(frames[0]).isEmpty());
    EXPECT_EQ(DocumentText(frames[1]), QString());
}

TEST_F(TeskFrameWindows, FrameDocumentsNestEightDeepAtMost)
{
    for (int i = 0; i < 12; ++i) {
        // The last document, d11.htm, names a d12.htm that is not written. The chain is longer
        // than the permitted depth, so it is the bound that ends the nesting and not the missing
        // file.
        const QByteArray next = "d" + QByteArray::number(i + 1) + ".htm";
        WriteDocument(("d" + QByteArray::number(i) + ".htm").constData(),
                      "<frameset><frame src=\"" + next + "\"></frameset>");
    }
    const KilnerWnd top = TopWindow();
    ASSERT_EQ(TeskRead(top, 0, (QFile::encodeName(folder.path()) + "/d0.htm").constData(), 0, 0, nullptr), 1);
    // A level adds exactly one window, so the number of windows is the depth reached.
    EXPECT_EQ(AllFrames(top).size(), TeskFrameElements::MaxDocumentDepth);
}

// Frames are bounded: a document reads so many, and
// a top window holds so many frame windows at any depth, however its
// frame documents fan out; a window closed makes room again.
TEST_F(TeskFrameWindows, AWindowHoldsAtMostMaxFramesFrameWindows)
{
    const int max = TeskFrameElements::MaxFrames;
    const KilnerWnd flat = TopWindow();
    // One frame more than the bound; the read still succeeds and the surplus frame gets no window.
    ASSERT_EQ(ReadHtml(flat, "<frameset>" + QByteArray("<frame>").repeated(max + 1) + "</frameset>"), 1);
    EXPECT_EQ(model.FrameTree().Children(flat).size(), max);
    model.DestroyWindow(flat);

    // 24 frames of a document of 24 frames: 600 windows, but for the bound.
    WriteDocument("many.htm", "<frameset>" + QByteArray("<frame>").repeated(24) + "</frameset>");
    const QByteArray fan = WriteDocument(
        "fan.htm", "<frameset>" + QByteArray("<frame src=\"many.htm\">").repeated(24) + "</frameset>");
    const KilnerWnd top = TopWindow();
    ASSERT_EQ(TeskRead(top, 0, fan.constData(), 0, 0, nullptr), 1);
    const QVector<KilnerWnd> frames = AllFrames(top);
    EXPECT_EQ(frames.size(), max);
    // The count is kept in the top window's context and covers windows at every depth, not just
    // its direct children.
    EXPECT_EQ(Context(top)->frameWindows, max);
    // The last window in depth-first order has no frames below it, so closing it lowers the count
    // by exactly one.
    model.DestroyWindow(frames.last());
    EXPECT_EQ(Context(top)->frameWindows, max - 1);
}

TEST_F(TeskFrameWindows, ClosingTheTopClosesEveryFrameWindow)
{
    WriteDocument("left.htm", "<frameset rows=\"*,*\"><frame><frame></frameset>");
    const QByteArray topFile =
        WriteDocument("top.htm", "<frameset cols=\"*,*\"><frame src=\"left.htm\"><frame>"
                                 "</frameset>");
    const KilnerWnd top = TopWindow();
    ASSERT_EQ(TeskRead(top, 0, topFile.constData(), 0, 0, nullptr), 1);
    // Depth first, the order is left.htm's frame, its two inner frames, then the empty second
    // frame. The indexes below rely on it.
    const QVector<KilnerWnd> frames = AllFrames(top);
    ASSERT_EQ(frames.size(), 4);
    const int registered = library().RegisteredCount();

    // A frame closed on its own leaves its frameset's tree.
    model.DestroyWindow(frames[1]);
    // The slot stays and its handle becomes 0, so the second frame keeps its place in the array.
    EXPECT_EQ(Context(frames[0])->frameSet.children[0].wnd, 0u);
    EXPECT_EQ(Context(frames[0])->frameSet.children[1].wnd, frames[2]);

    model.DestroyWindow(top);
    for (KilnerWnd frame : frames)
        EXPECT_FALSE(model.IsWindow(frame));
    EXPECT_EQ(model.FrameTree().Count(), 0);
    // Five contexts are gone: the top's, those of the three frames still open, and that of the
    // frame closed before.
    EXPECT_EQ(library().RegisteredCount(), registered - 5);
    // The three frames still open are closed through the editor's call. The top and frames[1] were
    // closed by the test on the model directly and are not among the recorded calls.
    EXPECT_EQ(CallsOf("KilnerDestroyWindow").size(), 3);
}

TEST_F(TeskFrameWindows, AResizedEditorMovesItsFramesAndTheirs)
{
    WriteDocument("inner.htm", "<frameset rows=\"50%,50%\" frameborder=\"no\"><frame><frame></frameset>");
    const QByteArray topFile = WriteDocument(
        "top.htm", "<frameset cols=\"100,*\" frameborder=\"no\"><frame><frame src=\"inner.htm\"></frameset>");
    const KilnerWnd top = TopWindow(QSize(300, 100));
    ASSERT_EQ(TeskRead(top, 0, topFile.constData(), 0, 0, nullptr), 1);
    // With borders off the fixed column is exactly 100 wide, without the 4 pixels a border adds,
    // and the star column takes the other 200.
    EXPECT_EQ(FrameRects(top), QVector<QRect>({QRect(0, 0, 100, 100), QRect(100, 0, 200, 100)}));
    // value() yields a null handle when there is no second frame, where indexing would go out of
    // range.
    const KilnerWnd right = model.FrameTree().Children(top).value(1);
    EXPECT_EQ(FrameRects(right), QVector<QRect>({QRect(0, 0, 200, 50), QRect(0, 50, 200, 50)}));

    model.ResizeTextArea(top, QRect(0, 0, 500, 60));
    // The fixed column keeps its 100 and the star column grows from 200 to 400. The frames inside
    // it follow in the same call, 50% of 60 being 30.
    EXPECT_EQ(FrameRects(top), QVector<QRect>({QRect(0, 0, 100, 60), QRect(100, 0, 400, 60)}));
    EXPECT_EQ(FrameRects(right), QVector<QRect>({QRect(0, 0, 400, 30), QRect(0, 30, 400, 30)}));
}
