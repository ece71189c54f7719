/*
 * Runs the editor's link, picture and rule commands against a model of the editor and checks the
 * text, fonts and paragraph attributes they leave. A shared fixture opens a window with two
 * paragraphs and a small picture file, and installs a dialog host that answers from a queue, so a
 * test can also tell whether a command asked at all. Most tests move the caret first, since the
 * commands act where it stands. The last test does without the fixture and drives the library
 * singleton itself, with a model that records picture saves in place of writing them.
 */
#include "TeskTestFixture.h"

#include "TeskContext.h"
#include "TeskEditDialogs.h"
#include "TeskPictureCommands.h"
#include "TeskRuleCommands.h"
#include "TeskStyleFonts.h"
#include "tesk.h"

#include <QImage>
#include <QTemporaryDir>

#include <cstring>

namespace {

// Answers every dialog by filling its boxes and pressing OK (or Cancel when
// no answer is left).
class AnsweringDialogs : public ITeskDialogHost
{
public:
    // Used from the front, one for each dialog; a test that queues none has its dialogs cancelled.
    QList<std::function<void(TeskDialogModel&)>> answers;
    QList<QByteArray> shown;

    // The answer runs before the command callback, so whatever handles OK already finds the boxes
    // filled. Each run sends one command, so a dialog that has to ask again arrives here as a
    // further call and uses up the next answer.
    void Exec(TeskDialogModel& dialog, const Command& command) override
    {
        // Recorded before answering, so cancelled dialogs count too.
        shown.append(dialog.Name());
        if (answers.isEmpty()) {
            command(TeskEditDialogs::IdCancel, 0);
            return;
        }
        answers.takeFirst()(dialog);
        command(TeskEditDialogs::IdOk, 0);
    }
    bool ChooseColor(KilnerColor, const KilnerColor[16], KilnerColor*) override { return false; }
    bool ChooseOpenFile(const QByteArray&, const QByteArray&, QByteArray*) override { return false; }
    bool ChooseFont(TeskFontChoice*) override { return false; }
};

class TeskObjectCommandsTest : public TeskTest
{
protected:
    void SetUp() override
    {
        TeskTest::SetUp();
        // The host is a plain pointer to a member of this fixture, which is why TearDown must take
        // it back.
        TeskEditDialogs::SetHost(&dialogs);
        wnd = NewWindow();
        // The \x15 ends a paragraph. Two of them give three lines: the two texts and an empty last
        // one.
        model.KilnerAppendText(wnd, "Some text here\x15", 0, 0, 0, 0, 0, 0, 0);
        model.KilnerAppendText(wnd, "Second\x15", 0, 0, 0, 0, 0, 0, 0);
        ASSERT_EQ(1, TeskInitialize(wnd, 0));
        model.SetCaret(wnd, 0, 5);
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        // Kept as encoded bytes because the commands take file names as char pointers.
        picturePath = QFile::encodeName(folder.filePath(QStringLiteral("dot.png")));
        ASSERT_TRUE(image.save(QFile::decodeName(picturePath), "PNG"));
    }
    void TearDown() override
    {
        // Done before the fixture is destroyed; otherwise the host would point at a dead object.
        TeskEditDialogs::SetHost(nullptr);
        TeskTest::TearDown();
    }
    KilnerParaAttributes Attributes(int line)
    {
        KilnerParaAttributes a;
        model.KilnerGetParaAttribs(wnd, line, &a);
        return a;
    }
    // A failed read returns "(none)", which cannot be mistaken for a field that is present but
    // empty.
    QByteArray FieldData()
    {
        char data[TeskLongTextSize] = {};
        if (!model.KilnerGetFieldData(wnd, 0, data, int(sizeof data)))
            return "(none)";
        return data;
    }

    AnsweringDialogs dialogs;
    QTemporaryDir folder;
    QByteArray picturePath;
    KilnerWnd wnd = 0;
};

TEST_F(TeskObjectCommandsTest, ALinkWithAnHrefAloneHasNoTrailingSpace)
{
    ASSERT_EQ(1, TeskInsertLink(wnd, "click", nullptr, "a.html", nullptr, 0, 0));
    // 23 is 5 characters of "Some ", 13 of href="a.html" and 5 of "click"; the next character
    // would be the old text, so a stray space would show inside this range.
    EXPECT_EQ("Some href=\"a.html\"click", model.LineTextOf(wnd, 0).left(23));
    // The data fills columns 5 to 17 and "click" 18 to 22, so column 20 is inside the link text.
    model.SetCaret(wnd, 0, 20);
    EXPECT_EQ("href=\"a.html\"", FieldData());
    char href[TeskLongTextSize] = {};
    // Starts non-empty to prove that a link without a name clears the buffer rather than leaving
    // it alone.
    char name[TeskLongTextSize] = "old";
    ASSERT_EQ(1, TeskGetLinkData(wnd, href, name));
    EXPECT_STREQ("a.html", href);
    EXPECT_STREQ("", name);
    // The sized form keeps to its buffers.
    char small[8];
    // The filler shows how far the call writes: with a size of 4 it may store three characters and
    // the terminator, leaving index 4 untouched.
    std::memset(small, 'x', sizeof small);
    ASSERT_EQ(1, TeskGetLinkDataExSized(wnd, small, nullptr, nullptr, 4));
    EXPECT_STREQ("a.h", small);
    EXPECT_EQ('x', small[4]);

    // Updating with a name and a target: one space between them.
    ASSERT_EQ(1, TeskUpdateLinkEx(wnd, nullptr, "n", "_top", 0));
    // The null href takes the old a.html out of the data instead of keeping it.
    EXPECT_EQ("name=\"n\" target=\"_top\"", FieldData());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(TeskObjectCommandsTest, AnHrefHoldingAQuoteReadsBackWhole)
{
    // One value holds double quotes and the other an apostrophe, so both must survive whichever
    // quote encloses them.
    ASSERT_EQ(1, TeskInsertLink(wnd, "q", nullptr, "say\"hi\".html", "it's", 0, 0));
    // The column is searched for, not counted, so the test does not depend on how the quotes are
    // stored.
    model.SetCaret(wnd, 0, model.LineTextOf(wnd, 0).indexOf('q') + 1);
    char href[TeskLongTextSize] = {};
    char name[TeskLongTextSize] = {};
    ASSERT_EQ(1, TeskGetLinkData(wnd, href, name));
    EXPECT_STREQ("say\"hi\".html", href);
    EXPECT_STREQ("it's", name);
}

TEST_F(TeskObjectCommandsTest, LinksAreRefusedInsideLinksAndOnPlainTextNothingIsUpdated)
{
    // The caret is still in plain text here, so the update returns 0 without asking.
    EXPECT_EQ(0, TeskUpdateLink(wnd, "x", nullptr, 0));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    ASSERT_EQ(1, TeskInsertLink(wnd, "in", nullptr, "a", nullptr, 0, 0));
    // The caret font now is a hyperlink's.
    const int linkFont = model.LineUnicode(wnd, 0).isEmpty() ? 0 : [&] {
        // Receives one font number per character; the line has about 25 characters by now, well
        // within 64.
        std::uint16_t fonts[64] = {};
        model.KilnerGetLineText(wnd, 0, nullptr, fonts);
        // The first "in" is the link text at column 13, behind "Some " and the 8 characters of
        // href="a".
        return int(fonts[model.LineTextOf(wnd, 0).indexOf("in")]);
    }();
    model.KilnerSetCaretFont(wnd, linkFont);
    EXPECT_EQ(0, TeskInsertLink(wnd, "again", nullptr, "b", nullptr, 0, 0));
    // One beep for the whole test, the earlier refused update included.
    EXPECT_EQ(1, prompt.BeepCount());
}

TEST_F(TeskObjectCommandsTest, AMissingPictureByArgumentIsReportedAndByDialogAskedAgain)
{
    EXPECT_EQ(0, TeskInsertLink(wnd, nullptr, "/no/such/picture.png", "a", nullptr, 0, 0));
    int code = TeskGetLastMessage(wnd, nullptr);
    EXPECT_EQ(12, code);
    EXPECT_TRUE(QByteArray(Context(wnd)->lastMessage).contains("Invalid Picture File"));

    const QByteArray good = picturePath;
    // The first answer names a missing file and the second a real one. Were the dialog to come up
    // a third time, the empty queue would cancel it and the test would fail rather than loop.
    dialogs.answers = {[](TeskDialogModel& d) {
                           d.SetChecked(733, true);
                           d.SetText(731, "/no/such/picture.png");
                           d.SetText(736, "a.html");
                       },
                       [good](TeskDialogModel& d) {
                           d.SetChecked(733, true);
                           d.SetText(731, good);
                           d.SetText(736, "a.html");
                       }};
    ASSERT_EQ(1, TeskInsertLink(wnd, nullptr, nullptr, nullptr, nullptr, 0, 0));
    EXPECT_EQ(2, dialogs.shown.size());
    EXPECT_TRUE(model.LineTextOf(wnd, 0).contains(char(KilnerObject)));
}

TEST_F(TeskObjectCommandsTest, PicturesTakeTheirAlignmentFlagsAndFloat)
{
    // Alignments 3 and 4 are stored as given and also float the picture, to side 1 and 2. The
    // value 7 is stored as 0, and 2 is kept without a float.
    const struct
    {
        int alignment;
        int stored;
        int floatSide;
    } cases[] = {{3, 3, 1}, {4, 4, 2}, {7, 0, 0}, {2, 2, 0}};
    for (const auto& c : cases) {
        const int picture = TeskInsertPicture(wnd, picturePath.constData(), c.alignment, 1, 0, 0);
        ASSERT_GT(picture, 0);
        int flags = 0;
        // Starts at -1 so that the case expecting 0 passes only if the call really writes the
        // value.
        int alignment = -1;
        int mapKind = 0;
        ASSERT_TRUE(model.KilnerGetFontStyle(wnd, picture, &flags, nullptr, &alignment, &mapKind));
        EXPECT_EQ(c.stored, alignment) << c.alignment;
        EXPECT_EQ(c.floatSide, model.KilnerGetPictureFloat(wnd, picture)) << c.alignment;
        EXPECT_EQ(0x80, flags);
        EXPECT_EQ(1, mapKind);
        char name[IKilnerEditor::KilnerTextSize] = {};
        ASSERT_TRUE(model.KilnerPictureName(wnd, picture, 1, name));
        EXPECT_EQ(picturePath, QByteArray(name));
    }
    EXPECT_EQ(0, TeskInsertPicture(wnd, "/no/such.png", 0, 0, 0, 0));
    EXPECT_EQ(12, TeskGetLastMessage(wnd, nullptr));
}

// The insert option puts a picture at the caret or at a place of the text
// the caret moves to; a place outside the text is refused, with no picture
// loaded, and the caret stays where it was.
TEST_F(TeskObjectCommandsTest, TheInsertOptionPlacesAPictureAtTheCaretOrAtAPlace)
{
    struct Case
    {
        // Plain 0 means the caret, so TESK_INSERT_AT(0, 0) has to be a different value: the first
        // case lands at column 5, the third at column 0.
        int option;
        int line; // where the picture goes, -1 refused
        int column;
    };
    const Case cases[] = {
        {0, 0, 5},
        {TESK_INSERT_AT(1, 3), 1, 3},
        {TESK_INSERT_AT(0, 0), 0, 0},
        // Just before the paragraph mark, not behind it.
        {TESK_INSERT_AT(1, 6), 1, 6},
        {TESK_INSERT_AT(1, 7), -1, 0},
        {TESK_INSERT_AT(5, 0), -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option);
        // A new window for each case, since a picture left by an earlier one would shift the
        // columns.
        const KilnerWnd w = NewWindow();
        model.KilnerAppendText(w, "Some text here\x15", 0, 0, 0, 0, 0, 0, 0);
        model.KilnerAppendText(w, "Second\x15", 0, 0, 0, 0, 0, 0, 0);
        ASSERT_EQ(1, TeskInitialize(w, 0));
        model.SetCaret(w, 0, 5);
        const QByteArray before0 = model.LineTextOf(w, 0);
        const QByteArray before1 = model.LineTextOf(w, 1);
        const int picture = TeskInsertPicture(w, picturePath.constData(), 0, 0, 0, c.option);
        KilnerEditState state;
        model.KilnerGetEditState(w, state.Data());
        if (c.line < 0) {
            EXPECT_EQ(0, picture);
            EXPECT_EQ(before0, model.LineTextOf(w, 0));
            EXPECT_EQ(before1, model.LineTextOf(w, 1));
            EXPECT_EQ(0, state.GetInt(KilnerEditState::CaretLine));
            EXPECT_EQ(5, state.GetInt(KilnerEditState::CaretColumn));
            continue;
        }
        ASSERT_GT(picture, 0);
        EXPECT_EQ(char(KilnerObject), model.LineTextOf(w, c.line).at(c.column));
        // The line that did not get the picture must be unchanged.
        EXPECT_EQ(c.line == 0 ? before1 : before0, model.LineTextOf(w, c.line == 0 ? 1 : 0));
    }
}

TEST_F(TeskObjectCommandsTest, APictureAfterALinksDataJoinsTheLink)
{
    ASSERT_EQ(1, TeskInsertLink(wnd, "x", nullptr, "a", nullptr, 0, 0));
    // The caret just behind the hidden data, before the link text.
    model.SetCaret(wnd, 0, model.LineTextOf(wnd, 0).indexOf('x'));
    const int picture = TeskInsertPicture(wnd, picturePath.constData(), 0, 0, 0, 0);
    ASSERT_GT(picture, 0);
    int flags = 0;
    ASSERT_TRUE(model.KilnerGetFontStyle(wnd, picture, &flags, nullptr, nullptr, nullptr));
    // 0x80 is what a picture outside a link carries; the added 0x4000 comes from the link it
    // joined.
    EXPECT_EQ(0x4080, flags);
}

TEST_F(TeskObjectCommandsTest, UseMapsAndTheBackgroundPicture)
{
    ASSERT_EQ(1, TeskSetPictUseMap(wnd, 7, "#first"));
    ASSERT_EQ(1, TeskSetPictUseMap(wnd, 7, "#second"));
    int v1 = 0, v2 = 0;
    char text[TeskLongTextSize] = {};
    const int found = TeskGetTagData(wnd, 4, 7, 0, &v1, &v2, text, nullptr);
    ASSERT_GE(found, 0);
    EXPECT_STREQ("#second", text);
    // Searching on from behind the hit finds nothing, so the second call replaced the first tag
    // instead of adding another.
    EXPECT_LT(TeskGetTagData(wnd, 4, 7, found + 1, nullptr, nullptr, nullptr, nullptr), 0);

    ASSERT_EQ(1, TeskSetBkPict(wnd, picturePath.constData()));
    EXPECT_EQ(picturePath, QByteArray(Context(wnd)->bkPictureFile));
    // A missing file still returns 1, but the earlier picture stays in place; only an empty name
    // removes it.
    ASSERT_EQ(1, TeskSetBkPict(wnd, "/no/such.png"));
    EXPECT_EQ(picturePath, QByteArray(Context(wnd)->bkPictureFile));
    ASSERT_EQ(1, TeskSetBkPict(wnd, ""));
    EXPECT_EQ("", QByteArray(Context(wnd)->bkPictureFile));
    QVector<qint64> pictures;
    for (const ZKilnerDocumentModel::Call& call : model.Calls())
        if (call.name == "KilnerSetBkPicture")
            pictures.append(call.args.value(0, -1));
    // One call sets the picture and one clears it with 0; the missing file must not reach the
    // editor at all.
    ASSERT_EQ(2, pictures.size());
    EXPECT_GT(pictures[0], 0);
    EXPECT_EQ(0, pictures[1]);
}

TEST_F(TeskObjectCommandsTest, AnInsertedRuleIsAThinFullWidthParagraphBeforeTheCaretLine)
{
    // The caret is in the middle of the word, yet the rule goes before the whole line and "Second"
    // is not split.
    model.SetCaret(wnd, 1, 3);
    ASSERT_EQ(1, TeskInsertRule(wnd, 0));
    ASSERT_EQ(4, model.LineCount(wnd));
    EXPECT_EQ("\x15", model.LineTextOf(wnd, 1));
    const KilnerParaAttributes a = Attributes(1);
    EXPECT_EQ(3, TeskStyleFonts::GetParaMiscType(a.paraFlags));
    EXPECT_EQ(528, a.paraOptions);
    // One unit of thickness is 20 twips, stored negative, so a new rule has thickness 1.
    EXPECT_EQ(-20, a.lineSpacing);
    EXPECT_EQ(0, a.leftIndent);
    EXPECT_EQ(0, a.rightIndent);
    EXPECT_EQ("Second\x15", model.LineTextOf(wnd, 2));
}

TEST_F(TeskObjectCommandsTest, ARuleGoesOnlyBeforeTheFirstLineOfAParagraph)
{
    const KilnerWnd broken = NewWindow();
    model.KilnerAppendText(broken, "one\x0ftwo\x15", 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(1, TeskInitialize(broken, 0));
    model.SetCaret(broken, 1, 0);
    EXPECT_EQ(0, TeskInsertRule(broken, 0));
    EXPECT_EQ(3, model.LineCount(broken));
}

TEST_F(TeskObjectCommandsTest, EditingARuleGivesItsWidthThicknessAndAlignment)
{
    model.SetCaret(wnd, 1, 0);
    ASSERT_EQ(1, TeskInsertRule(wnd, 0));
    model.SetCaret(wnd, 1, 0);
    // Half of the 9000 twips of text width stays free, and alignment 2 puts all of it on the left.
    // Thickness 3 becomes 3 * 20 = 60 twips.
    ASSERT_EQ(1, TeskEditRule(wnd, 50, 3, 2, 1));
    KilnerParaAttributes a = Attributes(1);
    // The text area is 600 pixels across at 96 dpi: half of it is 4500 twips.
    EXPECT_EQ(-60, a.lineSpacing);
    EXPECT_EQ(8000, a.shading);
    EXPECT_EQ(32, a.paraOptions);
    EXPECT_EQ(4500, a.leftIndent);
    EXPECT_EQ(0, a.rightIndent);

    // Thickness 0 asks; the dialog shows the rule as it is.
    QByteArray width, thickness;
    bool right = false;
    // The boxes are read before they are changed, so the captured values are those the command
    // filled in from the rule.
    dialogs.answers = {[&](TeskDialogModel& d) {
        width = d.Text(720);
        thickness = d.Text(721);
        right = d.IsChecked(724);
        d.SetText(721, "0");
        d.SetChecked(723, true);
    }};
    ASSERT_EQ(1, TeskEditRule(wnd, 0, 0, 0, 0));
    EXPECT_EQ("50", width);
    EXPECT_EQ("3", thickness);
    EXPECT_TRUE(right);
    a = Attributes(1);
    EXPECT_EQ(528, a.paraOptions);
    // The width stays at 50, so the free 4500 twips are now split evenly between both sides.
    EXPECT_EQ(2250, a.leftIndent);
    EXPECT_EQ(2250, a.rightIndent);
    // Not on a rule line: refused.
    model.SetCaret(wnd, 0, 0);
    EXPECT_EQ(0, TeskEditRule(wnd, 50, 3, 2, 0));
}

TEST_F(TeskObjectCommandsTest, RuleGeometryClampsItsWidth)
{
    TeskRuleCommands::Geometry full, over, absolute;
    TeskRuleCommands::ComputeRuleGeometry(Context(wnd), 100, 0, 1, &full);
    TeskRuleCommands::ComputeRuleGeometry(Context(wnd), 150, 0, 1, &over);
    // A negative width is an absolute size instead of a percentage.
    TeskRuleCommands::ComputeRuleGeometry(Context(wnd), -100000, -1, 1, &absolute);
    EXPECT_EQ(0, over.leftIndent);
    EXPECT_EQ(full.leftIndent, over.leftIndent);
    EXPECT_EQ(0, absolute.leftIndent); // wider than the window: the whole width
    EXPECT_EQ(-20, absolute.lineSpacing);
    EXPECT_EQ(150, absolute.spaceAfter);
}

// Records the files pictures are saved to; JPEG and GIF succeed or fail as told.
class SavingModel : public ZKilnerDocumentModel
{
public:
    bool jpegWorks = true;
    QList<QByteArray> saved;
    // GIF fails whatever the flag says, so with JPEG switched off a caller has to move on to
    // another format. Only successful saves are recorded, and nothing is written to disk.
    int KilnerSavePicture(KilnerWnd, int, int format, const char* fileName) override
    {
        if ((format == KilnerPictureJpeg && !jpegWorks) || format == KilnerPictureGif)
            return 0;
        saved.append(fileName);
        return 1;
    }
};

TEST(TeskPictureFiles, APictureFileIsNamedFromTheBaseNameAndItsNumber)
{
    SavingModel model;
    ZHeadlessPrompt prompt;
    TeskLibrary& library = TeskLibrary::Instance();
    // The library is a singleton, so it is reset here and again at the end to keep state from
    // passing between tests.
    library.ProcessStart();
    library.Attach(&model, &prompt);
    const KilnerWnd wnd = model.CreateEditorWindow();
    ASSERT_EQ(1, TeskInitialize(wnd, 0));
    TeskContext* context = library.GetContext(wnd);
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Inserted straight into the model's picture table, so neither picture has a file name yet.
    const int picture = model.Pictures(wnd)->Insert(*model.Structure(wnd), image, 0);
    const int second = model.Pictures(wnd)->Insert(*model.Structure(wnd), image, 0);
    // The count is raised before it is used: 2 here makes the next file number 3.
    context->pictFileCount = 2;
    // The folder is kept, "report" is cut to its first four letters, and the number and extension
    // follow: repo_3.JPG.
    ASSERT_EQ(1, TeskPictureCommands::NamePictureFile(context, picture, "C:\\docs\\report.html"));
    EXPECT_EQ(QList<QByteArray>{"C:\\docs\\repo_3.JPG"}, model.saved);
    char name[TeskNameSize] = {};
    model.KilnerPictureName(wnd, picture, 1, name);
    EXPECT_STREQ("C:\\docs\\repo_3.JPG", name);
    // A picture with a file keeps it.
    ASSERT_EQ(1, TeskPictureCommands::NamePictureFile(context, picture, "other"));
    // No number is used up when the picture already has its file.
    EXPECT_EQ(3, context->pictFileCount);

    model.jpegWorks = false;
    ASSERT_EQ(1, TeskPictureCommands::NamePictureFile(context, second, "/tmp/x.y.html"));
    // The base name ends at its first dot, so "x.y.html" gives "x"; PNG is reached because JPEG
    // and GIF both fail.
    EXPECT_EQ("/tmp/x_4.PNG", model.saved.last());

    // The context is released while its window still exists, and the library is detached last
    // because the model and the prompt are locals about to go away.
    library.ReleaseContextData(context);
    model.DestroyWindow(wnd);
    library.Wep();
    library.Attach(nullptr, nullptr);
    library.ProcessStart();
}

} // namespace
