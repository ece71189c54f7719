/*
 * Runs the commands that start, open and reformat a document, and the file dialog beneath them,
 * with nobody at the screen. The fixture installs a chooser that answers from a queue and uses a
 * prompt with its own script, so a test lines up its answers before it calls the command that
 * asks. Results are then read from the document model, the window's context, the files in a
 * temporary folder and what the chooser recorded. One test attaches its own model to make a read
 * back fail, and it has to hand the library back to the fixture's model at the end.
 */
#include "TeskFileDialog.h"
#include "TeskReaderFixture.h"
#include "ZQtFileChooser.h"
#include "tesk.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace {

// Answers the file dialog from a script, recording what it was shown.
class ScriptedCommandChooser : public IKilnerFileChooser
{
public:
    // Records the arguments before it looks for an answer, so a cancelled call leaves its traces
    // too. With no answer queued it returns false and leaves name and filterIndex as they came in.
    bool ChooseFile(KilnerWnd, bool open, QByteArray& name, const QByteArray& extension,
                    const QList<Filter>& filters, int& filterIndex) override
    {
        shown.append(filters);
        opened = open;
        defaultExtension = extension;
        firstIndex = filterIndex;
        if (answers.isEmpty())
            return false;
        name = answers.first().first;
        filterIndex = answers.first().second;
        answers.removeFirst();
        return true;
    }
    // Each pair is the name to return and the filter index to return, used from the front. An
    // index of 2 picks the second filter, as the indexes count from 1.
    QList<QPair<QByteArray, int>> answers;
    QList<QList<Filter>> shown;
    bool opened = false;
    QByteArray defaultExtension;
    // The index the caller proposed, taken before an answer overwrites it; -1 means the chooser
    // has not been asked yet.
    int firstIndex = -1;
};

class TeskFileCommandsTest : public TeskReaderTest
{
protected:
    // The chooser goes in after the base set-up and before any command can ask for a file. The
    // quiet flag is set on this one window, so a test that opens another must set it again there.
    void SetUp() override
    {
        TeskReaderTest::SetUp();
        TeskFileDialog::SetChooser(&chooser);
        ASSERT_TRUE(folder.isValid());
        wnd = ReaderWindow();
        model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
    }
    // Takes the chooser out while it still exists, since it is a member of this fixture. The
    // memory limit is lifted here as well, so that a test which ends early under a low limit does
    // not pass it on to the next.
    void TearDown() override
    {
        TeskFileDialog::SetChooser(nullptr);
        TeskGlobalMemory::SetLimit(-1);
        TeskReaderTest::TearDown();
    }

    QByteArray PathOf(const char* name) const
    {
        return QFile::encodeName(folder.filePath(QString::fromLatin1(name)));
    }

    // The local QFile closes when the function returns, so the content is written out before the
    // caller hands the path to a command.
    QByteArray WriteFile(const char* name, const QByteArray& content) const
    {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return PathOf(name);
    }

    ScriptedCommandChooser chooser;
    QTemporaryDir folder;
    KilnerWnd wnd = 0;
};

TEST_F(TeskFileCommandsTest, TheFileDialogAnswersTheChosenFileType)
{
    static const char filter[] = "HTML Format(*.HTM)|*.HTM|Rich Text Format(*.RTF)|*.RTF|";
    // One more than NameMax leaves room for the terminating zero of the longest name. The array is
    // both the proposal and the place where the answer is written.
    char name[TeskFileDialog::NameMax + 1] = "proposed.htm";
    chooser.answers = {{"/docs/chosen.rtf", 2}};
    EXPECT_EQ(TeskFileDialog::ShowFileDialog(Context(wnd), 0, name, "htm", filter), 2);
    EXPECT_STREQ(name, "/docs/chosen.rtf");
    EXPECT_FALSE(chooser.opened);
    EXPECT_EQ(chooser.defaultExtension, QByteArray("htm"));
    // The caller passes no index of its own; a filter text with types starts the dialog on the
    // first, which is 1. The empty text further down starts it on 0.
    EXPECT_EQ(chooser.firstIndex, 1);
    EXPECT_EQ(model.Focus(), wnd);

    // Cancelled: 0, the name as it was; the caller's filter text is unchanged
    // and gives the same list again.
    EXPECT_EQ(TeskFileDialog::ShowFileDialog(Context(wnd), 1, name, "htm", filter), 0);
    EXPECT_STREQ(name, "/docs/chosen.rtf");
    EXPECT_STREQ(filter, "HTML Format(*.HTM)|*.HTM|Rich Text Format(*.RTF)|*.RTF|");
    ASSERT_EQ(chooser.shown.size(), 2);
    EXPECT_EQ(chooser.shown[0], chooser.shown[1]);
    const QList<IKilnerFileChooser::Filter> expected = {{"HTML Format(*.HTM)", "*.HTM"},
                                                        {"Rich Text Format(*.RTF)", "*.RTF"}};
    EXPECT_EQ(chooser.shown[0], expected);

    // An empty filter text: no type to answer.
    chooser.answers = {{"/docs/x", 0}};
    EXPECT_EQ(TeskFileDialog::ShowFileDialog(Context(wnd), 1, name, "", ""), 0);
    EXPECT_EQ(chooser.firstIndex, 0);
}

TEST_F(TeskFileCommandsTest, TheFileDialogGivesBackAtMost200Characters)
{
    char name[TeskFileDialog::NameMax + 1] = {};
    // One name at the limit and one just over it: 200 characters come back whole, while 201 are
    // refused rather than cut.
    chooser.answers = {{QByteArray(200, 'a'), 1}, {QByteArray(201, 'b'), 1}};
    EXPECT_EQ(TeskFileDialog::ShowFileDialog(Context(wnd), 1, name, "htm", "H|*.h|"), 1);
    EXPECT_EQ(QByteArray(name), QByteArray(200, 'a'));
    // The chooser did answer here, yet the result is 0 as for a cancel. The buffer still holds the
    // 200 characters of the call before, and message 6 tells the two cases apart.
    EXPECT_EQ(TeskFileDialog::ShowFileDialog(Context(wnd), 1, name, "htm", "H|*.h|"), 0);
    EXPECT_EQ(QByteArray(name), QByteArray(200, 'a'));
    EXPECT_EQ(TeskGetLastMessage(wnd, nullptr), 6);
}

TEST_F(TeskFileCommandsTest, NewFileOffersToSaveAModifiedDocument)
{
    ASSERT_EQ(ReadHtml(wnd, "<p>Work in progress</p>"), 1);
    model.KilnerSetModified(wnd, 1);
    prompt.ScriptAnswer(IKilnerPrompt::AnswerCancel);
    EXPECT_EQ(TeskNewFile(wnd), 0);
    EXPECT_TRUE(DocumentText(wnd).contains(QStringLiteral("Work in progress")));
    EXPECT_EQ(prompt.Boxes().last().buttons, IKilnerPrompt::YesNoCancel);

    const QByteArray saved = PathOf("saved.htm");
    // The answer Yes needs a file to write to. The chooser's queue is empty, so a save that had to
    // ask for a name would be cancelled.
    std::strcpy(Context(wnd)->fileName, saved.constData());
    prompt.ScriptAnswer(IKilnerPrompt::AnswerYes);
    EXPECT_EQ(TeskNewFile(wnd), 1);
    QFile file(QFile::decodeName(saved));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Work in progress"));
    EXPECT_FALSE(DocumentText(wnd).contains(QStringLiteral("Work in progress")));
    EXPECT_STREQ(Context(wnd)->fileName, "");

    ASSERT_EQ(ReadHtml(wnd, "<p>Again</p>"), 1);
    model.KilnerSetModified(wnd, 1);
    prompt.ScriptAnswer(IKilnerPrompt::AnswerNo);
    EXPECT_EQ(TeskNewFile(wnd), 1);
    EXPECT_FALSE(DocumentText(wnd).contains(QStringLiteral("Again")));

    // Not modified: no question.
    const int boxes = prompt.Boxes().size();
    EXPECT_EQ(TeskNewFile(wnd), 1);
    EXPECT_EQ(prompt.Boxes().size(), boxes);
}

TEST_F(TeskFileCommandsTest, OpenFileLoadsTheChosenFile)
{
    const QByteArray page = WriteFile("page.htm", "<p>From the file</p>");
    ASSERT_EQ(ReadHtml(wnd, "<p>Before</p>"), 1);

    EXPECT_EQ(TeskOpenFile(wnd), 0); // the dialog cancelled
    EXPECT_TRUE(DocumentText(wnd).contains(QStringLiteral("Before")));
    EXPECT_TRUE(chooser.opened);

    model.KilnerSetModified(wnd, 1);
    chooser.answers = {{page, 1}};
    prompt.ScriptAnswer(IKilnerPrompt::AnswerCancel);
    EXPECT_EQ(TeskOpenFile(wnd), 0); // the save question cancelled
    EXPECT_TRUE(DocumentText(wnd).contains(QStringLiteral("Before")));

    // The queue is set anew rather than added to, so this step does not depend on whether the
    // cancelled attempt above had already used up its file name.
    chooser.answers = {{page, 1}};
    prompt.ScriptAnswer(IKilnerPrompt::AnswerNo);
    EXPECT_EQ(TeskOpenFile(wnd), 1);
    EXPECT_TRUE(DocumentText(wnd).contains(QStringLiteral("From the file")));
    EXPECT_FALSE(DocumentText(wnd).contains(QStringLiteral("Before")));

    const QByteArray rtf = WriteFile("letter.rtf", "{\\rtf1 plain letter}");
    // Set to 1 beforehand so that the 0 expected after the RTF file is loaded shows a change made
    // by the command.
    Context(wnd)->htmlDoc = 1;
    chooser.answers = {{rtf, 2}};
    EXPECT_EQ(TeskOpenFile(wnd), 1);
    EXPECT_EQ(Context(wnd)->htmlDoc, 0);
    EXPECT_STREQ(Context(wnd)->fileName, rtf.constData());
    EXPECT_EQ(CallsOf("KilnerReadRtfFile").size(), 1);
}

// Reformat: written out and read back, the text and the modified mark stay;
// a write that fails leaves the document as it was.
TEST_F(TeskFileCommandsTest, ReformatKeepsTheDocumentAndItsState)
{
    ASSERT_EQ(ReadHtml(wnd, "<h2>Title</h2><p>One <b>two</b></p><ul><li>three</ul>"), 1);
    const QString text = DocumentText(wnd);
    // Values the reformat could lose on its way through a write and a read; both are compared
    // afterwards.
    std::strcpy(Context(wnd)->fileName, "/docs/report.htm");
    std::strcpy(Context(wnd)->pictFileBase, "base_");
    model.KilnerSetModified(wnd, 1);

    EXPECT_EQ(TeskReformat(wnd), 1);
    EXPECT_EQ(DocumentText(wnd), text);
    EXPECT_TRUE(model.IsModified(wnd));
    EXPECT_STREQ(Context(wnd)->fileName, "/docs/report.htm");
    EXPECT_STREQ(Context(wnd)->pictFileBase, "base_");
    EXPECT_EQ(Context(wnd)->noRedirect, 0);
    EXPECT_EQ(Context(wnd)->readState & 1, 0);

    // Second pass with the mark off: reading the document back must not leave it marked as
    // modified.
    model.KilnerSetModified(wnd, 0);
    EXPECT_EQ(TeskReformat(wnd), 1);
    EXPECT_FALSE(model.IsModified(wnd));

    // Too little memory for the written document, which makes the reformat fail. The limit is
    // lifted right after the call, so the checks that follow run without it.
    TeskGlobalMemory::SetLimit(200);
    EXPECT_EQ(TeskReformat(wnd), 0);
    TeskGlobalMemory::SetLimit(-1);
    EXPECT_EQ(DocumentText(wnd), text);
    EXPECT_EQ(Context(wnd)->noRedirect, 0);

    // The test neither initializes this window nor reads anything into it, and the reformat is
    // expected to return 0.
    const KilnerWnd bare = NewWindow();
    EXPECT_EQ(TeskReformat(bare), 0);
}

// An editor that refuses table cells once told to: a read back stops at
// the first table.
class ReformatTableRefusingModel : public ZKilnerDocumentModel
{
public:
    // A result of 0 tells the reader that the cell was not made. While refuse is false the call
    // goes through to the real model, so the same object can first build a table and later reject
    // it.
    int KilnerInsertTableCell(KilnerWnd wnd, int a, int b, int c, int d, int e, int f, int g, int h, int i, int j,
                              int k, int l, int m, int n) override
    {
        return refuse ? 0
                      : ZKilnerDocumentModel::KilnerInsertTableCell(wnd, a, b, c, d, e, f, g, h, i, j, k, l, m,
                                                                     n);
    }
    bool refuse = false;
};

// Reformat whose read back stops part way, after the window was cleared:
// it fails, the document keeps what could be read again from the written
// block, and every state of the context comes back.
TEST_F(TeskFileCommandsTest, AReformatWhoseReadBackFailsKeepsTheDocumentAndRestoresTheContext)
{
    ReformatTableRefusingModel refusing;
    // The library now works on the local model, so the window, its initialization and its quiet
    // flag have to be set up again here instead of taken from the fixture.
    library().Attach(&refusing, &prompt);
    const KilnerWnd page = refusing.CreateEditorWindow();
    ASSERT_EQ(TeskInitialize(page, 0), 1);
    refusing.KilnerSetFlags(page, 1, TeskLibrary::QuietErrorsFlag);
    const QByteArray html = "<p>kept text</p><table><tr><td>cell</td></tr></table>";
    const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(html.size() + 1);
    std::memcpy(TeskGlobalMemory::Lock(block), html.constData(), size_t(html.size()));
    TeskGlobalMemory::Unlock(block);
    ASSERT_EQ(TeskRead(page, 1, nullptr, block, html.size(), nullptr), 1);
    TeskGlobalMemory::Free(block);
    TeskContext* context = library().GetContext(page);
    std::strcpy(context->fileName, "/docs/report.htm");
    std::strcpy(context->pictFileBase, "base_");
    context->noRedirect = 0;
    refusing.KilnerSetModified(page, 0);

    // Switched on after the first read, which needed the table to succeed; from here on the read
    // back fails at the cell.
    refusing.refuse = true;
    EXPECT_EQ(TeskReformat(page), 0);
    EXPECT_EQ(TeskGetLastMessage(page, nullptr), 4) << "the read back was aborted";
    EXPECT_EQ(refusing.LineTextOf(page, 0), QByteArray("kept text\x15"));
    EXPECT_STREQ(context->fileName, "/docs/report.htm");
    EXPECT_STREQ(context->pictFileBase, "base_");
    EXPECT_EQ(context->noRedirect, 0);
    EXPECT_EQ(context->readState & 1, 0);
    EXPECT_EQ(context->currentRead, nullptr);
    EXPECT_FALSE(refusing.IsModified(page));

    // The context is released while its window and model still exist. The fixture's model is
    // attached last because refusing is a local object, and the library would otherwise keep a
    // pointer to it after the test returns.
    library().ReleaseContextData(context);
    refusing.DestroyWindow(page);
    library().Attach(&model, &prompt);
}

// The file dialog of a program without a QApplication (a host without a
// screen) cancels rather than failing.
TEST_F(TeskFileCommandsTest, TheQtChooserCancelsWithoutAGuiApplication)
{
    // With a QApplication the Qt chooser could open a real dialog and wait for someone to answer
    // it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        GTEST_SKIP() << "the tests run in a GUI application";
    TeskFileDialog::SetChooser(nullptr);
    char name[TeskFileDialog::NameMax + 1] = "kept.htm";
    EXPECT_EQ(TeskFileDialog::ShowFileDialog(Context(wnd), 1, name, "htm", "H|*.h|"), 0);
    EXPECT_STREQ(name, "kept.htm");
    // The same cancel asked of the chooser directly, without ShowFileDialog in between.
    ZQtFileChooser qt;
    QByteArray chosen = "kept.htm";
    int index = 1;
    EXPECT_FALSE(qt.ChooseFile(wnd, false, chosen, "htm", {{"H", "*.h"}}, index));
}
} // namespace
