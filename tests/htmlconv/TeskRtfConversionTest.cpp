/*
 * Checks how a document loaded as rich text gets its HTML paragraph kinds: header levels from text
 * size, lists from hanging indents, rules from bordered empty paragraphs. A test usually fills an
 * in-memory window with text, fonts and formats, initialises the library on it, runs the
 * conversion and reads the flags back from the paragraphs. The reformat that follows the
 * classification goes through a replaceable function pointer, and the fixture puts a stub there so
 * that the flags can be seen as classified. One test puts the library's own reformat back to cover
 * the whole path.
 */
#include "TeskTestFixture.h"

#include "TeskContext.h"
#include "TeskGlobalMemory.h"
#include "TeskRtfConversion.h"
#include "TeskStyleFonts.h"
#include "tesk.h"

#include <QFile>

namespace {

// The classification alone: the document is left as classified, not
// written and read back.
int KeepClassified(KilnerWnd)
{
    // The conversion returns the reformatter's result as its own, so this 1 is what lets the tests
    // expect success.
    return 1;
}

// The reformatter is static state of the library, not of a window, so the stub is set before each
// test and taken out after it; left in place it would also act on tests of other fixtures.
class TeskRtfConversionTest : public TeskTest
{
protected:
    void SetUp() override
    {
        TeskTest::SetUp();
        TeskRtfConversion::SetReformatter(&KeepClassified);
    }
    void TearDown() override
    {
        // A null pointer brings back the library's own reformat.
        TeskRtfConversion::SetReformatter(nullptr);
        TeskTest::TearDown();
    }

    // A window as a host has it after loading a document itself: the
    // library is initialised on it once its text is there (so the
    // editor's own default font stays font 0).
    KilnerWnd Window() { return NewWindow(); }
    // A failed ASSERT leaves this helper but not the test that called it, so the test runs on
    // after the failure is recorded.
    void Init(KilnerWnd wnd) { ASSERT_EQ(1, TeskInitialize(wnd, 0)); }
    int Font(KilnerWnd wnd, int points, int style = 0)
    {
        // Index -1 names no existing entry; the id returned is what Append takes as its font.
        return model.KilnerSetFontEntry(wnd, -1, 1, "Arial", points, style, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 0);
    }
    int Format(KilnerWnd wnd, int left, int first, int options, int flags = 0)
    {
        // The list reference passed on is 0, so a paragraph that belongs to a list has to be made
        // without this helper.
        KilnerParaAttributes a;
        a.leftIndent = left;
        a.firstIndent = first;
        a.paraOptions = options;
        a.paraFlags = flags;
        return model.KilnerCreateParaId(wnd, -1, 1, a, 0, 0xFFFFFF);
    }
    void Append(KilnerWnd wnd, const char* text, int font, int paraId = 0)
    {
        model.KilnerAppendText(wnd, text, font, paraId, 0, 0, 0, 0, 0);
    }
    int Flags(KilnerWnd wnd, int line)
    {
        KilnerParaAttributes a;
        model.KilnerGetParaAttribs(wnd, line, &a);
        return a.paraFlags;
    }
    static int Header(int flags) { return TeskStyleFonts::GetParaHeaderLevel(flags); }
};

TEST_F(TeskRtfConversionTest, AnEmptyDocumentConverts)
{
    const KilnerWnd wnd = Window();
    Init(wnd);
    EXPECT_EQ(1, TeskRtfToHtml(wnd, 0));
    // Converting must leave no change to save and no busy pointer behind.
    EXPECT_FALSE(model.IsModified(wnd));
    EXPECT_EQ(IKilnerPrompt::Arrow, prompt.CurrentCursor());
    EXPECT_EQ(0, TeskRtfToHtml(NewWindow(), 0)); // no context
}

TEST_F(TeskRtfConversionTest, TextSizesGiveHeaderLevelsUnlessKept)
{
    // Body 10 points in the style table, the editor's default font 12:
    // a paragraph of average a becomes the first header whose size is at
    // most a - 2.
    const struct
    {
        // The 2 taken off is the default font's 12 less the body's 10. So 28 counts as 26 and
        // reaches header 1 at 24 points, 16 counts as 14 and just reaches header 3 at 14, and 12
        // counts as the body's own 10 and stays plain.
        int points;
        int header;
    } cases[] = {{28, 1}, {20, 2}, {16, 3}, {14, 4}, {13, 5}, {12, 0}, {9, 0}};
    for (const auto& c : cases) {
        const KilnerWnd wnd = Window();
        Append(wnd, "Some words\x15", Font(wnd, c.points));
        Init(wnd);
        ASSERT_EQ(1, TeskRtfToHtmlEx(wnd, 0, 0));
        EXPECT_EQ(c.header, Header(Flags(wnd, 0))) << c.points;

        // The same text needs a second window, because a paragraph that already has flags keeps
        // them and the first result would show through.
        const KilnerWnd kept = Window();
        Append(kept, "Some words\x15", Font(kept, c.points));
        Init(kept);
        ASSERT_EQ(1, TeskRtfToHtmlEx(kept, 0, TeskRtfConversion::KeepSizesOption));
        EXPECT_EQ(0, Header(Flags(kept, 0))) << c.points;
    }
}

TEST_F(TeskRtfConversionTest, DeeperHeadersFromASeededStyleTable)
{
    const KilnerWnd wnd = Window();
    Init(wnd);
    TeskContext* context = Context(wnd);
    // Index 0 is the body and 1 to 7 are the headers. The table can be seeded only after Init,
    // which makes the context. Text of 21 points lies between header 5 (24) and header 6 (20) and
    // becomes 6, 17 passes header 7's 16, and 13 reaches none.
    const int sizes[8] = {12, 40, 36, 32, 28, 24, 20, 16};
    for (int k = 0; k < 8; ++k)
        context->styleFonts[k].points = sizes[k];
    Append(wnd, "six\x15", Font(wnd, 21));
    Append(wnd, "seven\x15", Font(wnd, 17));
    Append(wnd, "none\x15", Font(wnd, 13));
    ASSERT_EQ(1, TeskRtfToHtml(wnd, 0));
    EXPECT_EQ(6, Header(Flags(wnd, 0)));
    EXPECT_EQ(7, Header(Flags(wnd, 1)));
    EXPECT_EQ(0, Header(Flags(wnd, 2)));
}

TEST_F(TeskRtfConversionTest, HiddenTextAndControlCharactersDoNotCount)
{
    const KilnerWnd wnd = Window();
    // Style 0x40 is hidden text. At 40 points, the hidden word and the line break would lift the
    // paragraph's average far above the default font if they counted.
    Append(wnd, "hidden", Font(wnd, 40, 0x40));
    Append(wnd, "\x0f", Font(wnd, 40));
    Append(wnd, "plain\x15", 0);
    Init(wnd);
    ASSERT_EQ(1, TeskRtfToHtml(wnd, 0));
    EXPECT_EQ(0, Header(Flags(wnd, 1)));
}

TEST_F(TeskRtfConversionTest, HangingListParagraphsGetTypeAndLevel)
{
    const KilnerWnd wnd = Window();
    Append(wnd, "one\x15", 0, Format(wnd, 360, -360, 0x8));
    Append(wnd, "three\x15", 0, Format(wnd, 1800, -360, 0x8));
    // The level is a field of three bits, so even this very deep indent stops at 7.
    Append(wnd, "deep\x15", 0, Format(wnd, 9000, -360, 0x8));
    // Same left indent as "three", but the first line goes inwards instead of hanging, so this is
    // no list item.
    Append(wnd, "indented\x15", 0, Format(wnd, 1800, 360, 0x8));
    // A numbered paragraph: its list has numbering.
    const int list = model.KilnerCreateList(wnd, 1, 0, 0, "L", 1, 0);
    const int over = model.KilnerCreateListOverride(wnd, 1, 0, 0, list, 0, 0);
    const int ref = model.KilnerGetListRefWithStyle(wnd, over, 0, 0);
    // The paragraph options are the same 0x8 as for the bullets above; the numbering reported for
    // the list reference is what makes the type 1 instead of 2.
    model.LineFacts(wnd)->SetListNumbering(ref, 1, 0);
    KilnerParaAttributes a;
    a.leftIndent = 720;
    a.firstIndent = -360;
    a.paraOptions = 0x8;
    Append(wnd, "numbered\x15", 0, model.KilnerCreateParaId(wnd, -1, 1, a, ref, 0xFFFFFF));
    Init(wnd);
    ASSERT_EQ(1, TeskRtfToHtml(wnd, 0));
    const struct
    {
        int line, type, level;
    } expected[] = {{0, 2, 1}, {1, 2, 3}, {2, 2, 7}, {3, 0, 0}, {4, 1, 1}};
    for (const auto& e : expected) {
        const int flags = Flags(wnd, e.line);
        EXPECT_EQ(e.type, TeskStyleFonts::GetParaListType(flags)) << e.line;
        EXPECT_EQ(e.level, TeskStyleFonts::GetParaListLevel(flags)) << e.line;
        // Bit 0x2000 goes with the list type: set on each list paragraph, clear on the one that is
        // none.
        EXPECT_EQ(e.type ? 0x2000 : 0, flags & 0x2000) << e.line;
    }
}

TEST_F(TeskRtfConversionTest, ABorderedOneCharacterParagraphIsARule)
{
    const KilnerWnd wnd = Window();
    Append(wnd, "text\x15", 0);
    // The one character is the paragraph's own end mark, so there is no text that a rule would
    // lose.
    Append(wnd, "\x15", 0, Format(wnd, 0, 0, 0x20));
    Append(wnd, "boxed\x15", 0, Format(wnd, 0, 0, 0x10000));
    Init(wnd);
    ASSERT_EQ(1, TeskRtfToHtml(wnd, 0));
    EXPECT_EQ(3, TeskStyleFonts::GetParaMiscType(Flags(wnd, 1)));
    EXPECT_EQ(0, TeskStyleFonts::GetParaMiscType(Flags(wnd, 2)));
}

TEST_F(TeskRtfConversionTest, ALonePageBreakBecomesALineBreakUnlessAListItemFollows)
{
    const KilnerWnd wnd = Window();
    Append(wnd, "before\x15", 0);
    Append(wnd, "\x0c", 0);
    Append(wnd, "after\x15", 0);
    Append(wnd, "\x0c", 0);
    Append(wnd, "item\x15", 0, Format(wnd, 360, -360, 0x8));
    // The editor ends a paragraph on each page-break line here.
    model.LineFacts(wnd)->SetLineParam(1, 1, 0x1);
    model.LineFacts(wnd)->SetLineParam(3, 1, 0x1);
    Init(wnd);
    ASSERT_EQ(1, TeskRtfToHtml(wnd, 0));
    EXPECT_EQ("\x0f", model.LineTextOf(wnd, 1));
    EXPECT_EQ("\x0c", model.LineTextOf(wnd, 3));
}

TEST_F(TeskRtfConversionTest, ParagraphsWithFlagsKeepThemAndFontsAreReadOncePerRun)
{
    const KilnerWnd wnd = Window();
    const int big = Font(wnd, 28);
    const int small = Font(wnd, 8);
    // The flags given here are misc type 1. Without them, text of 28 points would become header 1.
    Append(wnd, "converted before\x15", big, Format(wnd, 0, 0, 0, 1 << 9));
    Append(wnd, "aaaa", big);
    Append(wnd, "bbbb", small);
    Append(wnd, "cccc\x15", big);
    Init(wnd);
    // Initialising may read fonts too; the log is cleared so that the count below covers the
    // conversion alone.
    model.ClearCalls();
    ASSERT_EQ(1, TeskRtfToHtml(wnd, 0));
    EXPECT_EQ(1 << 9, Flags(wnd, 0));
    // The default font once, then one read per run of equal fonts.
    EXPECT_EQ(1 + 1 + 3, model.CallCount("KilnerGetFontInfo"));
}

TEST_F(TeskRtfConversionTest, SmallRtfFilesBecomeHeadersListsAndRules)
{
    const KilnerWnd wnd = Window();
    Init(wnd);
    const auto load = [&](const char* name) {
        const QByteArray path =
            QFile::encodeName(QStringLiteral(KINETRA_FIXTURES_DIR "/htmlconv/rtf/") + QLatin1String(name));
        return model.KilnerReadRtfFile(wnd, path.constData());
    };
    // Each load replaces the document, so the line numbers checked start again at 0 while the
    // context from Init stays in use.
    ASSERT_EQ(1, load("headings.rtf"));
    ASSERT_EQ(1, TeskRtfToHtml(wnd, 0));
    // 28, 18, 14, 12 and 13 points over a default font of 12 and a body of 10.
    const int headers[] = {1, 3, 4, 0, 5};
    // The 18 points count as 16, too small for header 2 but past header 3's 14; 13 counts as 11
    // and falls to header 5.
    for (int line = 0; line < 5; ++line)
        EXPECT_EQ(headers[line], Header(Flags(wnd, line))) << line;

    ASSERT_EQ(1, load("lists.rtf"));
    ASSERT_EQ(1, TeskRtfToHtml(wnd, 0));
    const int types[] = {2, 2, 1, 1, 0};
    const int levels[] = {1, 1, 3, 1, 0};
    for (int line = 0; line < 5; ++line) {
        EXPECT_EQ(types[line], TeskStyleFonts::GetParaListType(Flags(wnd, line))) << line;
        EXPECT_EQ(levels[line], TeskStyleFonts::GetParaListLevel(Flags(wnd, line))) << line;
    }

    ASSERT_EQ(1, load("rule.rtf"));
    ASSERT_EQ(1, TeskRtfToHtml(wnd, 0));
    EXPECT_EQ(3, TeskStyleFonts::GetParaMiscType(Flags(wnd, 1)));
    // The paragraph after the rule must come out with no flags at all.
    EXPECT_EQ(0, Flags(wnd, 2));
}

// The whole conversion: classified, written as HTML and read back by the
// library's own reformat.
TEST_F(TeskRtfConversionTest, AnRtfFileIsReadBackAsHtmlWithItsHeaders)
{
    // Undoes the stub that SetUp installed, for this test alone.
    TeskRtfConversion::SetReformatter(nullptr);
    const KilnerWnd wnd = Window();
    Init(wnd);
    const QByteArray path =
        QFile::encodeName(QStringLiteral(KINETRA_FIXTURES_DIR "/htmlconv/rtf/headings.rtf"));
    ASSERT_EQ(1, model.KilnerReadRtfFile(wnd, path.constData()));
    // The editor lets the conversion's one-shot write honour the paragraphs'
    // kinds (without it they are written as plain paragraphs).
    model.KilnerSetFlags8(wnd, 1, 0x100000);
    ASSERT_EQ(1, TeskRtfToHtml(wnd, 0));
    std::uintptr_t block = 0;
    int size = 0;
    char name[TeskNameSize] = {};
    ASSERT_EQ(1, TeskWrite(wnd, 1, name, &block, &size, 0));
    // The bytes are copied, with their length, before the block is unlocked and freed; the caller
    // of TeskWrite owns that block.
    const QByteArray html(static_cast<const char*>(TeskGlobalMemory::Lock(block)), size);
    TeskGlobalMemory::Unlock(block);
    TeskGlobalMemory::Free(block);
    // The tag is left open in the search so that a header written with attributes matches too.
    EXPECT_TRUE(html.contains("<h1")) << html.constData();
    EXPECT_TRUE(html.contains("<h3")) << html.constData();
    const int headers[] = {1, 3, 4, 0, 5};
    for (int line = 0; line < 5; ++line)
        EXPECT_EQ(headers[line], Header(Flags(wnd, line))) << line;
}

// The reformatter is a plain function pointer and can carry no state, so its calls are counted in
// a global that the test resets.
int g_reformats = 0;
int FailingReformat(KilnerWnd)
{
    ++g_reformats;
    return 0;
}

TEST_F(TeskRtfConversionTest, TheReformatsResultIsPassedOnAndOneShotHoldsOnlyDuringIt)
{
    const KilnerWnd wnd = Window();
    Init(wnd);
    TeskRtfConversion::SetReformatter(&FailingReformat);
    g_reformats = 0;
    EXPECT_EQ(0, TeskRtfToHtmlEx(wnd, 0, 0));
    TeskRtfConversion::SetReformatter(nullptr);
    EXPECT_EQ(1, g_reformats);
    // The one-shot mark must be gone even though the reformat failed, or later writes of this
    // window would still be treated as part of a conversion.
    EXPECT_EQ(0, Context(wnd)->oneShot);
}

} // namespace
