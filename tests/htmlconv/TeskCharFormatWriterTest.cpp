/*
 * Checks the tags written when the character format changes from one run to the next. MakeRun
 * describes a run, and Change writes the step from the previous run and then remembers the new
 * one, so the order of the calls decides the output. What is open is kept in the context and the
 * writer state, not in the text, which lets a test clear the output and still see the right end
 * tags later. OpenElements rereads the HTML on its own to judge nesting, first for chosen cases
 * and last for a long random sequence.
 */
#include "TeskCharFormatWriter.h"
#include "TeskContext.h"
#include "TeskHtmlSink.h"
#include "TeskWriterFixture.h"
#include "tesk.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <cstring>
#include <memory>

namespace {

using RunFormat = TeskCharFormatWriter::RunFormat;

// The defaults describe a plain run: colour 0 on 0xFFFFFF, no face, no size and no style. A test
// names just what differs, and SetUp starts from the same run.
RunFormat MakeRun(KilnerColor color = 0, int style = 0, int htmlSize = 0, int points = 0,
              KilnerColor background = 0xFFFFFF, const char* face = "", int type = 0)
{
    RunFormat run{};
    run.type = type;
    run.color = color;
    run.background = background;
    run.htmlSize = htmlSize;
    run.points = points;
    // qstrncpy cuts a face that is too long and still ends it with a zero.
    qstrncpy(run.face, face, sizeof run.face);
    run.style = style;
    return run;
}

// The elements still open after the text, in order, or "misnested" when an
// end tag does not close the innermost one.
QStringList OpenElements(const QByteArray& html)
{
    QStringList open;
    // The middle part is lazy so that a slash before the closing bracket falls into the third
    // group; a greedy one would swallow it, and <br/> would count as an open element.
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-z]+)[^>]*?(/?)>"));
    for (auto it = tag.globalMatch(QString::fromLatin1(html)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(3).isEmpty())
            continue;
        if (m.captured(1).isEmpty()) {
            open << m.captured(2);
        } else if (open.isEmpty() || open.last() != m.captured(2)) {
            // Returned as a single entry, whose first word tells the caller that this is not a
            // list of elements.
            return {QStringLiteral("misnested at ") + m.captured(0)};
        } else {
            open.removeLast();
        }
    }
    return open;
}

class CharFormatOut : public TeskWriterTest
{
protected:
    void SetUp() override
    {
        TeskWriterTest::SetUp();
        // Relative sizes are counted from this value, so the expected strings below depend on it.
        context->baseFontSize = 3;
        qstrncpy(context->styleFonts[0].typeface, "Arial", sizeof context->styleFonts[0].typeface);
        context->styleFonts[0].points = 12;
        // Keeps line ends out of the output, so whole strings can be compared.
        state->noLineEnd = 1;
        previous = MakeRun();
    }

    // Writes the change to next and takes next as the previous run, as the
    // character walk does.
    void Change(const RunFormat& next, int font = 0)
    {
        // On failure ASSERT_EQ leaves just this helper: previous stays as it was and the test goes
        // on.
        ASSERT_EQ(TeskCharFormatWriter::WriteCharFormat(context, *state, previous, next, false, false, font), 1);
        previous = next;
    }

    QByteArray Output() { return Written(); }
    void Clear() { ClearOutput(); }

    RunFormat previous{};
};

TEST_F(CharFormatOut, SizesAreWrittenRelativeToTheBaseOrAbsolute)
{
    // With base 3, size 5 is +2 and size 1 is -2. Codes above 100 are absolute, with 110 limited
    // to 7. Size 3 equals the base, so neither 3 nor 103 needs a tag.
    const std::pair<int, const char*> cases[] = {
        {5, "<font size=\"+2\">"}, {1, "<font size=\"-2\">"}, {105, "<font size=\"5\">"},
        {110, "<font size=\"7\">"}, {3, ""},                  {103, ""},
    };
    for (const auto& c : cases) {
        Clear();
        previous = MakeRun();
        Change(MakeRun(0, 0, c.first));
        EXPECT_EQ(Output(), QByteArray(c.second)) << c.first;
        // Ends what the case opened, so the next one starts with nothing open.
        ASSERT_EQ(TeskCharFormatWriter::CloseAllCharFormat(context, *state), 1);
    }
}

TEST_F(CharFormatOut, AnyChangeClosesWhatIsOpenInsideOutAndOpensItAgain)
{
    Change(MakeRun(0x0000FF, TeskCharFormatWriter::Bold | TeskCharFormatWriter::Italic, 0, 14));
    EXPECT_EQ(Output(), "<font color=\"#ff0000\"><span style=\" font-size:14pt\"><b><i>");
    Clear();
    // Just the colour differs, but its font element is the outermost, so the span, b and i inside
    // it have to be closed first and opened again afterwards.
    Change(MakeRun(0x00FF00, TeskCharFormatWriter::Bold | TeskCharFormatWriter::Italic, 0, 14));
    EXPECT_EQ(Output(), "</i></b></span></font><font color=\"#00ff00\"><span style=\" font-size:14pt\"><b><i>");
    Clear();
    // Only the background: a span whose style starts with the background.
    Change(MakeRun(0x00FF00, TeskCharFormatWriter::Bold | TeskCharFormatWriter::Italic, 0, 0, 0x00FFFF));
    // The colour is unchanged, so the font element stays open and only the span and what it holds
    // are redone. The size went from 14 to 0 and drops out of the style.
    EXPECT_EQ(Output(), "</i></b></span><span style=\"; background:#ffff00\"><b><i>");
    Clear();
    ASSERT_EQ(TeskCharFormatWriter::CloseAllCharFormat(context, *state), 1);
    EXPECT_EQ(Output(), "</i></b></span></font>");
    EXPECT_EQ(context->openStyleBits, 0);
    EXPECT_EQ(context->spanOpen + context->fontOpen + context->dirSpan, 0);
}

TEST_F(CharFormatOut, OptionBitsEachLeaveTheirElementsOut)
{
    struct Case
    {
        int flag;
        const char* written;
    };
    // The same red, underlined 14pt run each time. 0x1000 leaves out the span, 0x20000 the font
    // element, and 0x40000 keeps the span but without its style.
    const Case cases[] = {
        {0x1000, "<font color=\"#ff0000\"><u>"},
        {0x20000, "<span style=\" font-size:14pt\"><u>"},
        {0x40000, "<font color=\"#ff0000\"><span>"},
    };
    for (const Case& c : cases) {
        Clear();
        previous = MakeRun();
        context->flags = TeskLibrary::DefaultFlags | c.flag;
        Change(MakeRun(0x0000FF, TeskCharFormatWriter::Underline, 0, 14));
        ASSERT_EQ(TeskCharFormatWriter::CloseAllCharFormat(context, *state), 1);
        const QByteArray output = Output();
        EXPECT_TRUE(output.startsWith(c.written)) << std::hex << c.flag << ": " << output.constData();
        // The start alone would not show an end tag written for an element that was left out; the
        // balance check does.
        EXPECT_TRUE(OpenElements(output).isEmpty()) << output.constData();
    }
}

TEST_F(CharFormatOut, AFullSpanForAStyledListItemUsesTheDecorationReadersKnow)
{
    state->listLevel = 9;
    // An open item marked as styled gets a span that names each property, even those the run
    // leaves at their defaults. The run has 0 points, yet the span says 12pt, the size SetUp gave
    // style font 0.
    context->liOpen[9] = 1;
    state->liStyled[9] = 1;
    Change(MakeRun(0, TeskCharFormatWriter::Underline | TeskCharFormatWriter::Bold, 0, 0, 0xFFFFFF, "Verdana"));
    const QByteArray output = Output();
    EXPECT_NE(output.indexOf("font-size:12pt; font-family:Verdana; color:#000000; font-weight:Bold; "
                             "font-style:Normal; text-decoration:underline"),
              -1)
        << output.constData();
    // Writing the span uses up the mark for this item.
    EXPECT_EQ(state->liStyled[9], 0);
}

TEST_F(CharFormatOut, AFaceBeyondLatin1IsWrittenAsReferences)
{
    // The five bytes have meaning only in character set 204, the last argument. The font id goes
    // to Change as well, because the run itself carries no character set: byte 0xC0 becomes
    // &#1040; and 0xEB becomes &#1083;.
    const int font = model.KilnerSetFontEntry(wnd, -1, 1, "\xc0\xf0\xe8\xe0\xeb", 12, 0, 0, 0xFFFFFF, 0, 0, 1,
                                              0, 0, 204);
    ASSERT_GE(font, 0);
    Change(MakeRun(0, 0, 0, 0, 0xFFFFFF, "\xc0\xf0\xe8\xe0\xeb"), font);
    // The references keep the line unbroken, as the character walk asks:
    // no line end follows the tag.
    EXPECT_EQ(Output().toStdString(), "<font face=\"&#1040;&#1088;&#1080;&#1072;&#1083;\">");
}

TEST_F(CharFormatOut, ADirectionChangeStartsALineAndEveryChangeReopensTheDirectionSpan)
{
    state->paraBidi = 1;
    state->textDir = 1;
    Change(MakeRun(0, TeskCharFormatWriter::Bold));
    // The writer leaves prevTextDir to its caller. Without this step the change from 1 (ltr) to 2
    // (rtl) would not be seen.
    state->prevTextDir = state->textDir;
    state->textDir = 2;
    Change(MakeRun(0x0000FF, TeskCharFormatWriter::Bold, 0, 0, 0xFFFFFF, "", 13));
    state->prevTextDir = state->textDir;
    ASSERT_EQ(TeskCharFormatWriter::CloseAllCharFormat(context, *state), 1);
    const QByteArray output = Output();
    EXPECT_TRUE(output.startsWith("<span dir=\"ltr\"><b></b></span>")) << output.constData();
    // The direction span is the outermost, then the element of type 13 (code), then font and b.
    // The search leaves open what stands between the two spans.
    EXPECT_NE(output.indexOf("<span dir=\"rtl\"><code><font color=\"#ff0000\"><b>"), -1) << output.constData();
    EXPECT_TRUE(OpenElements(output).isEmpty()) << output.constData();
}

// Whatever the sequence of runs, every element closes inside its parent and
// a final close leaves nothing open.
TEST_F(CharFormatOut, RandomRunsStayNested)
{
    // A fixed seed, so a failing sequence comes back when the same build is run again.
    QRandomGenerator random(20261216);
    const int types[] = {0, 13, 14, 15, 16, 19, 2};
    const int styles[] = {0, 1, 2, 4, 8, 0x10, 0x20, 0x80000, 7, 0x80037};
    const char* faces[] = {"", "Arial", "Courier", "symbol"};
    for (int round = 0; round < 300; ++round) {
        if (random.bounded(5) == 0)
            state->restartFormat = 1;
        state->paraBidi = random.bounded(3) == 0;
        // The old direction has to be kept before a new one is drawn, as the caller of the writer
        // does.
        state->prevTextDir = state->textDir;
        state->textDir = int(random.bounded(3));
        context->flags = TeskLibrary::DefaultFlags | (random.bounded(6) == 0 ? 0x1000 : 0);
        Change(MakeRun(random.bounded(2) ? 0 : 0x0000FF, styles[random.bounded(10)], int(random.bounded(9)),
                   int(random.bounded(3)) * 10, random.bounded(3) ? 0xFFFFFF : 0x00FFFF,
                   faces[random.bounded(4)], types[random.bounded(7)]));
        // Now and then closes elements between two runs without touching previous, so the next
        // change starts from a run whose elements may already be closed.
        if (random.bounded(10) == 0) {
            ASSERT_EQ(TeskCharFormatWriter::CloseCharFormat(context, *state, random.bounded(2)), 1);
        }
        // The output is not cleared between rounds, so the check covers all text so far. Elements
        // still open are fine at this point; only a wrong end tag fails.
        const QStringList open = OpenElements(Output());
        ASSERT_FALSE(!open.isEmpty() && open.first().startsWith(QStringLiteral("misnested")))
            << round << ": " << qPrintable(open.first()) << "\n" << QByteArray(state->memData, state->memLength).right(300).constData();
    }
    ASSERT_EQ(TeskCharFormatWriter::CloseAllCharFormat(context, *state), 1);
    EXPECT_TRUE(OpenElements(Output()).isEmpty());
}

} // namespace
