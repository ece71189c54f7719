/*
 * Reads framesets into windows, has them written back as XHTML and compares the text byte for
 * byte. It also checks which changed frame documents are handed over for saving, and how the
 * answer decides the result of the write. The saver is a callback set on the writer class, so the
 * fixture installs a recording one before a test and takes it out afterwards. The recorder's list
 * and its preset answer are shared variables that have to be reset with it.
 */
#include "TeskFramesetWriter.h"
#include "TeskWriterFixture.h"

#include <QList>

namespace {

// Hands the HTML over as a memory block, read type 1, with no file name. The length passed leaves
// out the spare byte of the block. The block remains the caller's and is freed here after the
// read.
int FramesetWriterReadHtml(KilnerWnd wnd, const QByteArray& html)
{
    const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(html.size() + 1);
    std::memcpy(TeskGlobalMemory::Lock(block), html.constData(), size_t(html.size()));
    TeskGlobalMemory::Unlock(block);
    const int result = TeskRead(wnd, 1, nullptr, block, html.size(), nullptr);
    TeskGlobalMemory::Free(block);
    return result;
}

// The frame documents the writer asked to save, and the answer it gets.
QList<QByteArray> SavedFrames;
// What the recording saver returns: 1 for saved, 0 for a failed save. Tests change it between two
// writes.
int SaveAnswer = 1;
int RecordingFrameSaver(KilnerWnd, const char* fileName)
{
    SavedFrames.append(QByteArray(fileName));
    return SaveAnswer;
}

} // namespace

class TeskFramesetWriterTest : public TeskWriterTest
{
protected:
    void SetUp() override
    {
        TeskWriterTest::SetUp();
        SavedFrames.clear();
        SaveAnswer = 1;
        TeskFramesetWriter::SetFrameSaver(&RecordingFrameSaver);
    }

    void TearDown() override
    {
        // The saver is not tied to a window or a test, so left in place it would also be called by
        // later tests.
        TeskFramesetWriter::SetFrameSaver(nullptr);
        TeskWriterTest::TearDown();
    }

    // The frameset read into a new window, written back.
    QByteArray ReadAndWrite(const QByteArray& html, KilnerWnd* window = nullptr)
    {
        // Reading into a window of its own keeps the frames of an earlier call out of the result.
        // That matters where the output is read back and written again.
        const KilnerWnd top = NewWindow();
        EXPECT_EQ(TeskInitialize(top, 0), 1);
        EXPECT_EQ(FramesetWriterReadHtml(top, html), 1);
        if (window)
            *window = top;
        // Drops what is already in the output, so that Written returns this frameset alone.
        ClearOutput();
        EXPECT_EQ(TeskFramesetWriter::WriteFrameset(Context(top), *state, Context(top)->frameSet), 1);
        return Written();
    }
};

TEST_F(TeskFramesetWriterTest, TheFrameTreeReadIsWrittenWithItsSizes)
{
    const QByteArray written = ReadAndWrite(
        "<frameset cols=\"30%,*\" frameborder=\"no\"><frame name=\"menu\" src=\"menu.htm\" noresize>"
        "<frameset rows=\"100,2*\"><frame name=\"main-view\" src=\"main.htm\" target=\"_top\">"
        "<frame src=\"foot.htm\" target=\"\"></frameset></frameset>");
    // The text is normalised, not copied: the default border is spelled out for the inner
    // frameset, noresize gains a value, the hyphen in the name becomes an underscore and the empty
    // target is dropped.
    EXPECT_EQ(written.toStdString(),
              std::string("<frameset cols=\"30%, *\" frameborder=\"no\">\r\n"
                          "<frame name=\"menu\" src=\"menu.htm\" noresize=\"1\"/>\r\n"
                          "<frameset rows=\"100, 2*\" frameborder=\"yes\">\r\n"
                          "<frame name=\"main_view\" src=\"main.htm\" target=\"_top\"/>\r\n"
                          "<frame src=\"foot.htm\"/>\r\n"
                          "</frameset>\r\n"
                          "</frameset>\r\n"));
    ExpectWellFormedXhtml(written);
    // Read back, it is written the same.
    EXPECT_EQ(ReadAndWrite(written), written);
    // Nothing changed: no frame document is saved.
    EXPECT_TRUE(SavedFrames.isEmpty());
}

TEST_F(TeskFramesetWriterTest, AWindowWithoutFramesWritesNothing)
{
    ClearOutput();
    EXPECT_EQ(TeskFramesetWriter::WriteFrameset(context, *state, context->frameSet), 1);
    EXPECT_EQ(Written(), QByteArray());
}

TEST_F(TeskFramesetWriterTest, ChangedFrameDocumentsAreSavedAndAFailedSaveFailsTheWrite)
{
    KilnerWnd top = 0;
    ReadAndWrite("<frameset cols=\"*,*\"><frame name=\"a\"><frame name=\"b\"></frameset>", &top);
    const TeskFrameNode& root = Context(top)->frameSet;
    ASSERT_EQ(root.childCount, 2);
    const KilnerWnd changed = root.children[1].wnd;
    ASSERT_NE(changed, 0u);
    // The frame was read without a source and so has no file name; the test supplies one for the
    // saver to be called with.
    std::strcpy(Context(changed)->fileName, "/docs/b.htm");
    model.KilnerSetModified(changed, 1);

    ClearOutput();
    EXPECT_EQ(TeskFramesetWriter::WriteFrameset(Context(top), *state, root), 1);
    // The unchanged first frame is not offered for saving.
    EXPECT_EQ(SavedFrames, QList<QByteArray>({"/docs/b.htm"}));
    // The frames are written before the frameset ends.
    EXPECT_TRUE(Written().endsWith("<frame name=\"b\"/>\r\n</frameset>\r\n"));

    SaveAnswer = 0;
    ClearOutput();
    // The changed mark is still set after the first write, so the same document is offered again
    // and this time refused. Having no saver at all counts as a refusal too.
    EXPECT_EQ(TeskFramesetWriter::WriteFrameset(Context(top), *state, root), 0);
    TeskFramesetWriter::SetFrameSaver(nullptr);
    EXPECT_EQ(TeskFramesetWriter::WriteFrameset(Context(top), *state, root), 0);
}

// A frame whose own document is a frameset is saved for the frames in it;
// when its document cannot be saved (read from a URL) and nothing in it
// changed, nothing is lost and the write goes on; a change inside fails it.
TEST_F(TeskFramesetWriterTest, AFrameWithoutChangesThatCannotBeSavedLosesNothing)
{
    KilnerWnd top = 0;
    ReadAndWrite("<frameset cols=\"*,*\"><frame name=\"a\"><frame name=\"b\"></frameset>", &top);
    const TeskFrameNode& root = Context(top)->frameSet;
    const KilnerWnd nested = root.children[1].wnd;
    ASSERT_NE(nested, 0u);
    // The frame window itself receives a frameset, which gives it frames of its own.
    ASSERT_EQ(FramesetWriterReadHtml(nested, "<frameset rows=\"*,*\"><frame><frame></frameset>"), 1);
    ASSERT_GT(Context(nested)->frameSet.childCount, 0);
    std::strcpy(Context(nested)->fileName, "http://example.invalid/nested.htm");
    model.KilnerSetModified(nested, 0);
    SaveAnswer = 0;

    ClearOutput();
    EXPECT_EQ(TeskFramesetWriter::WriteFrameset(Context(top), *state, root), 1);
    // The window is not marked as changed, yet it is offered for saving because it has frames. The
    // refusal is forgiven since neither it nor its frames hold a change.
    EXPECT_EQ(SavedFrames, QList<QByteArray>({"http://example.invalid/nested.htm"}));

    // One changed frame two levels down is enough to turn the same refusal into a failed write.
    model.KilnerSetModified(Context(nested)->frameSet.children[0].wnd, 1);
    ClearOutput();
    EXPECT_EQ(TeskFramesetWriter::WriteFrameset(Context(top), *state, root), 0);
}

TEST_F(TeskFramesetWriterTest, SizeListsName)
{
    const struct
    {
        const char* html;
        const char* list;
    } cases[] = {
        {"<frameset cols=\"30%,*\"><frame><frame></frameset>", "30%, *"},
        {"<frameset rows=\"100, 3*, 1*\"><frame><frame><frame></frameset>", "100, 3*, *"},
        {"<frameset cols=\"20%,20%\"><frame><frame></frameset>", "50%, 50%"},
        {"<frameset cols=\"40\"><frame><frame></frameset>", "40, 0"},
    };
    for (const auto& c : cases) {
        const KilnerWnd top = NewWindow();
        ASSERT_EQ(TeskInitialize(top, 0), 1);
        ASSERT_EQ(FramesetWriterReadHtml(top, c.html), 1);
        EXPECT_EQ(TeskFramesetWriter::SizeList(Context(top)->frameSet), QByteArray(c.list)) << c.html;
    }
}
