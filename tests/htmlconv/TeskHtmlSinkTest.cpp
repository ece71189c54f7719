/*
 * Writes characters, text, attributes and tags through TeskHtmlSink and compares the bytes that
 * reach the memory block or the device. The sink gathers a line in the HtmlWriteState and passes
 * it on when the line is flushed, which is why the expected strings end in CR LF once the output
 * is read. The state is shared by the steps of a test: setting memLength to 0 rewinds the block
 * for the next case, but indentation, options and the block's capacity carry over. The context
 * supplies the option flags and receives the error code and message of a failed write.
 */
#include "TeskHtmlSink.h"
#include "TeskContext.h"
#include "TeskTables.h"
#include "TeskWriterFixture.h"
#include "tesk.h"

#include <QBuffer>
#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstring>
#include <memory>

namespace {

// A device that takes a number of bytes and then refuses, as a full disk does.
class FullDisk : public QIODevice
{
public:
    // The device opens itself, so a test can hand it straight to the sink.
    explicit FullDisk(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    QByteArray written;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        // A write that does not fit is refused as a whole, with no partial write, and leaves the
        // room unchanged. With room for 4, a 4-byte indentation is taken and the text after it
        // fails.
        if (length > m_room)
            return -1;
        m_room -= length;
        written.append(data, int(length));
        return length;
    }

private:
    qint64 m_room;
};

class HtmlSink : public TeskWriterTest
{
protected:
    QByteArray Output() { return Written(); }

    // Document text, each byte knowing the next as the character walk passes it.
    void Text(const QByteArray& text, quint16 base = 0, int charSet = 0)
    {
        // The last byte gets 0 as its successor. A failed ASSERT leaves just this helper, so the
        // calling test goes on to its own comparison.
        for (int i = 0; i < text.size(); ++i) {
            const unsigned char next = i + 1 < text.size() ? uchar(text[i + 1]) : 0;
            ASSERT_EQ(TeskHtmlSink::PutHtmlEscapedChar(context, *state, uchar(text[i]), 0, next, base, 0,
                                                       charSet, 0, i),
                      1);
        }
    }

};

TEST_F(HtmlSink, TheMemoryBlockGrowsByAQuarterOrToWhatIsNeeded)
{
    // The allocation is one byte larger than the capacity the state reports, here and after
    // growing.
    EXPECT_EQ(state->memCapacity, 100);
    EXPECT_EQ(TeskGlobalMemory::Size(state->memHandle), 101);
    // 99 bytes and the line end: 101 bytes in a block of 100.
    ASSERT_EQ(TeskHtmlSink::PutHtmlRaw(context, *state, QByteArray(99, 'x').constData()), 1);
    EXPECT_EQ(Output().size(), 101);
    EXPECT_EQ(state->memCapacity, 125);
    EXPECT_EQ(TeskGlobalMemory::Size(state->memHandle), 126);
    // A line larger than a quarter more takes exactly what it needs.
    state->noLineEnd = 1;
    // Without a line end 101 + 400 = 501 bytes are needed. A quarter more than 125 would fall far
    // short, so the capacity becomes 501 exactly.
    ASSERT_EQ(TeskHtmlSink::PutHtmlRaw(context, *state, QByteArray(400, 'y').constData()), 1);
    EXPECT_EQ(Output().size(), 501);
    EXPECT_EQ(state->memCapacity, 501);
    EXPECT_EQ(state->memLength, 501);
}

TEST_F(HtmlSink, BlanksBecomeNonBreakingWhereTheyWouldOtherwiseCollapse)
{
    // A blank followed by another blank becomes non-breaking, while the last one before b stays
    // plain and still allows a line break.
    Text("a   b");
    EXPECT_EQ(Output(), "a&#160;&#160; b\r\n");

    state->memLength = 0;
    state->spacesAsNbsp = 1;
    Text("   ");
    EXPECT_EQ(Output(), "&#160;&#160;&#160;\r\n");

    state->memLength = 0;
    state->spacesAsNbsp = 1;
    const std::u16string value = u"a   b";
    // The quoted form keeps its blanks plain although spacesAsNbsp is set.
    ASSERT_EQ(TeskHtmlSink::PutHtmlQuotedTextW(context, *state, value.c_str(), true), 1);
    EXPECT_EQ(Output(), "\"a   b\"\r\n");

    state->memLength = 0;
    state->spacesAsNbsp = 0;
    // With this bit cleared, references are written by name where one exists, so the same blank
    // becomes "&nbsp;" instead of "&#160;".
    context->flags &= ~0x2000000;
    Text("a  b");
    EXPECT_EQ(Output(), "a&nbsp; b\r\n");
}

TEST_F(HtmlSink, CharactersTakeTheirReferencesByTheOptionBits)
{
    struct Case
    {
        const char* name;
        unsigned char byte;
        quint16 base;
        int charSet;
        int flags;
        int flags2;
        int editorFlags;
        QByteArray written;
    };
    const int defaults = TeskLibrary::DefaultFlags;
    const int named = defaults & ~0x2000000;
    // A font's base is added to the byte for an offset font: 0x400 + 0x10 = 0x410, which is 1040.
    // That does not hold for base 1, where 233 stays 233, nor for the symbol font with base
    // 0xF000, where 0xFC is written as 252.
    const Case cases[] = {
        {"less than", '<', 0, 0, defaults, 0, 0, "&lt;"},
        {"ampersand", '&', 0, 0, defaults, 0, 0, "&amp;"},
        {"double quote", '"', 0, 0, defaults, 0, 0, "&quot;"},
        {"non-breaking hyphen", 23, 0, 0, defaults, 0, 0, "&#8209;"},
        {"non-breaking space", 14, 0, 0, defaults, 0, 0, "&#160;"},
        {"optional hyphen", 6, 0, 0, defaults, 0, 0, "&#173;"},
        {"apostrophe kept", '\'', 0, 0, defaults, 0, 0, "'"},
        {"apostrophe as reference", '\'', 0, 0, defaults, 0x100, 0, "&#39;"},
        {"degree, numeric", 176, 0, 0, defaults, 0, 0, "&#176;"},
        {"degree, named", 176, 0, 0, named, 0, 0, "&deg;"},
        // A curly quote of the Windows code page is that character, not the
        // control character 147.
        {"code page quote, numeric", 147, 0, 0, defaults, 0, 0, "&#8220;"},
        {"code page quote, named", 147, 0, 0, named, 0, 0, "&ldquo;"},
        {"Greek font's alpha", 225, 0, 161, named, 0, 0, "&alpha;"},
        {"Latin-1 font", 233, 1, 0, named, 0, 0, "&eacute;"},
        {"offset font", 0x10, 0x400, 0, defaults, 0, 0, "&#1040;"},
        {"symbol bullet", 0xB7, 0xF000, 2, defaults, 0, 0x20000, "&bull;"},
        {"symbol check mark", 0xFC, 0xF000, 2, defaults, 0, 0, "&#252;"},
        {"eight-bit output", 233, 0, 0, defaults | 0x40000000, 0, 0, QByteArray(1, char(233))},
        {"the editor's object placeholder", 28, 0, 0, defaults, 0, 0, ""},
        {"plain letter", 'q', 0, 0, defaults, 0, 0, "q"},
    };
    for (const Case& c : cases) {
        state->memLength = 0;
        // All three sets of options are assigned for each case, since they would otherwise carry
        // over from the one before.
        context->flags = c.flags;
        context->flags2 = c.flags2;
        state->editorFlags = c.editorFlags;
        ASSERT_EQ(TeskHtmlSink::PutHtmlEscapedChar(context, *state, c.byte, 0, 0, c.base, 0, c.charSet, 0, 0), 1)
            << c.name;
        const QByteArray output = Output();
        // An empty expectation means no output at all, not even a line end.
        EXPECT_EQ(output, c.written.isEmpty() ? QByteArray() : c.written + "\r\n") << c.name;
    }
}

TEST_F(HtmlSink, AnOutputCharsetTakesItsOwnCharactersAndReferencesTheRest)
{
    // outCharset is an index into the table of character sets, not a code page number, so the
    // entry is looked up by name.
    int greek = -1;
    for (int i = 0; i < TeskTables::CharSetCount(); ++i) {
        if (qstrcmp(TeskTables::CharSetAt(i).name, "windows-1253") == 0)
            greek = i;
    }
    ASSERT_GE(greek, 0);
    state->outCharset = greek;
    // Characters of fonts with a Unicode offset: alpha from a Greek one, a
    // Chinese character the Greek code page lacks.
    ASSERT_EQ(TeskHtmlSink::PutHtmlEscapedChar(context, *state, 0xB1, 0, 0, 0x300, 0, 161, 0, 0), 1);
    ASSERT_EQ(TeskHtmlSink::PutHtmlEscapedChar(context, *state, 0x2D, 0, 0, 0x4E00, 0, 161, 0, 1), 1);
    EXPECT_EQ(Output(), QByteArray("\xe1&#20013;\r\n"));
    // UTF-16 text beyond 255 is always a reference.
    state->memLength = 0;
    const std::u16string text = u"\u03b1";
    ASSERT_EQ(TeskHtmlSink::PutHtmlTextW(context, *state, text.c_str(), true), 1);
    EXPECT_EQ(Output(), QByteArray("&#945;\r\n"));

    int codePage = -1;
    // The return value does not tell whether the character set is known: 161 returns 0 with a
    // valid code page, and the unknown 99 returns 0 as well. The code page of 0 is what marks an
    // unknown set.
    EXPECT_EQ(TeskHtmlSink::CharsetCodePage(161, &codePage), 0);
    EXPECT_EQ(codePage, 1253);
    EXPECT_EQ(TeskHtmlSink::CharsetCodePage(128, &codePage), 1);
    EXPECT_EQ(codePage, 932);
    EXPECT_EQ(TeskHtmlSink::CharsetCodePage(99, &codePage), 0);
    EXPECT_EQ(codePage, 0);
}

TEST_F(HtmlSink, ATabSpansThePositionsTheEditorGivesIt)
{
    // The sink is passed only the tab byte, so the width has to come from text in the window. Here
    // the tab takes five positions, each written as a non-breaking blank.
    model.KilnerAppendText(wnd, "a\tb\x15", 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(TeskHtmlSink::PutHtmlEscapedChar(context, *state, '\t', 0, 0, 0, 0, 0, 0, 3), 1);
    EXPECT_EQ(Output(), "&#160;&#160;&#160;&#160;&#160;\r\n");
}

TEST_F(HtmlSink, LongLinesBreakOnlyWhereTheOutputStaysTheSame)
{
    // No blank: handed on in pieces, nothing inserted.
    const QByteArray solid(2500, 'w');
    ASSERT_EQ(TeskHtmlSink::PutHtmlRaw(context, *state, solid.constData()), 1);
    EXPECT_EQ(Output(), solid + "\r\n");

    // Text between tags ends its line after the first blank at column 666.
    state->memLength = 0;
    QByteArray words;
    // The loop stops at exactly 700 bytes. Blanks stand at 4, 9, 14 and so on; the first one from
    // 666 on is at 669, so the line end follows at 670.
    while (words.size() < 700)
        words += "word ";
    ASSERT_EQ(TeskHtmlSink::PutHtmlRaw(context, *state, words.constData()), 1);
    const QByteArray broken = Output();
    EXPECT_EQ(broken.indexOf("\r\n"), 670);
    // Taking the line ends out must give back the input, so a soft break adds CR LF after a blank
    // and removes nothing.
    EXPECT_EQ(QByteArray(broken).replace("\r\n", ""), words);

    // Inside a tag no soft break is taken.
    state->memLength = 0;
    // The flag is set by hand to stand for an open tag, and cleared again before the output is
    // read.
    state->inTag = 1;
    ASSERT_EQ(TeskHtmlSink::PutHtmlRaw(context, *state, words.constData()), 1);
    state->inTag = 0;
    EXPECT_EQ(Output(), words + "\r\n");

    // A nearly full line ends before an ampersand.
    state->memLength = 0;
    ASSERT_EQ(TeskHtmlSink::PutHtmlRaw(context, *state, QByteArray(1985, 'z').constData()), 1);
    // The reference moves to the next line whole, so it is not split between two pieces.
    ASSERT_EQ(TeskHtmlSink::PutHtmlRaw(context, *state, "&amp;"), 1);
    EXPECT_EQ(Output(), QByteArray(1985, 'z') + "\r\n&amp;\r\n");
}

TEST_F(HtmlSink, IndentationStartsRealLinesOnlyAndIsBounded)
{
    // Each level is four blanks, so level 2 puts eight in front of the tag and eight in front of
    // the long line, but none where that line is split.
    state->indentLevel = 2;
    ASSERT_EQ(TeskHtmlSink::PutHtmlTag(context, *state, "ul", true, true), 1);
    // A line split at its length goes on without indentation.
    ASSERT_EQ(TeskHtmlSink::PutHtmlRaw(context, *state, QByteArray(2001, 'k').constData()), 1);
    EXPECT_EQ(Output(), "        <ul>\r\n        " + QByteArray(2001, 'k') + "\r\n");

    state->memLength = 0;
    // A level beyond the limit is cut to MaxIndentLevels when the line is written.
    state->indentLevel = 40;
    ASSERT_EQ(TeskHtmlSink::PutHtmlRaw(context, *state, "li"), 1);
    EXPECT_EQ(Output(), QByteArray(TeskHtmlSink::MaxIndentLevels * 4, ' ') + "li\r\n");
}

TEST_F(HtmlSink, AttributeValuesAreQuotedAndCannotLeaveTheirQuotes)
{
    struct Case
    {
        const char* value;
        QByteArray written;
    };
    // An empty value is written as a pair of quotes, a null one as the bare name. A double quote
    // inside switches the enclosing quotes to single ones, and an apostrophe then becomes "&#39;".
    // A lone ampersand is escaped, but an existing reference such as "&lt;" is not escaped a
    // second time.
    const Case cases[] = {
        {"", "<p a=\"\">"},
        {nullptr, "<p a>"},
        {"plain", "<p a=\"plain\">"},
        {"say \"hi\"", "<p a='say \"hi\"'>"},
        {"it's \"x\"", "<p a='it&#39;s \"x\"'>"},
        {"<script>&", "<p a=\"&lt;script&gt;&amp;\">"},
        {"a&lt;b&#160;", "<p a=\"a&lt;b&#160;\">"},
    };
    for (const Case& c : cases) {
        state->memLength = 0;
        // An attribute can be added only between the begin and the end of its tag, so the three
        // calls belong together in this order.
        ASSERT_EQ(TeskHtmlSink::BeginHtmlTag(context, *state, "p"), 1);
        ASSERT_EQ(TeskHtmlSink::PutHtmlAttr(context, *state, "a", c.value), 1);
        ASSERT_EQ(TeskHtmlSink::EndHtmlTag(context, *state, true), 1);
        EXPECT_EQ(Output(), c.written + "\r\n") << (c.value ? c.value : "(null)");
    }
}

TEST_F(HtmlSink, TagsCountTheirFontsAndWriteNamesWhole)
{
    ASSERT_EQ(TeskHtmlSink::BeginHtmlTag(context, *state, "FONT"), 1);
    ASSERT_EQ(TeskHtmlSink::EndHtmlTag(context, *state, false), 1);
    ASSERT_EQ(TeskHtmlSink::PutHtmlTag(context, *state, "font", true, false), 1);
    // The count ignores case: FONT and font make two, and the end tag below brings it back to one.
    // The br tag does not change it.
    EXPECT_EQ(state->fontDepth, 2);
    ASSERT_EQ(TeskHtmlSink::PutHtmlTag(context, *state, "font", false, false), 1);
    ASSERT_EQ(TeskHtmlSink::PutHtmlTag(context, *state, "br /", true, false), 1);
    const QByteArray longName(300, 'n');
    ASSERT_EQ(TeskHtmlSink::PutHtmlTag(context, *state, longName.constData(), true, true), 1);
    EXPECT_EQ(state->fontDepth, 1);
    EXPECT_EQ(Output(), "<FONT><font></font><br /><" + longName + ">\r\n");

    state->memLength = 0;
    ASSERT_EQ(TeskHtmlSink::BeginHtmlTag(context, *state, "img"), 1);
    // The extra argument ends the tag with "/>". Like the plain form, the call has to clear inTag,
    // because soft line breaks depend on it.
    ASSERT_EQ(TeskHtmlSink::EndHtmlTagEx(context, *state, true, true), 1);
    EXPECT_EQ(state->inTag, 0);
    EXPECT_EQ(Output(), "<img/>\r\n");
}

TEST_F(HtmlSink, AFailedWriteIsReportedAndKeepsTheLine)
{
    struct Case
    {
        const char* name;
        qint64 room;
        int indent;
        const char* message;
    };
    // One level of indentation needs four bytes. Room for 0 fails at the indentation, room for 4
    // fails at the text. The closing bracket in the first message keeps it from matching the
    // second one, which has "(a)" before it.
    const Case cases[] = {
        {"indentation refused", 0, 1, "Write Error (FlushHtmlLine)"},
        {"line refused", 4, 1, "Write Error (FlushHtmlLine(a))"},
    };
    for (const Case& c : cases) {
        FullDisk disk(c.room);
        HtmlWriteState fileState{};
        TeskHtmlSink::BeginFileOutput(fileState, &disk);
        fileState.indentLevel = c.indent;
        // This succeeds even on a full device, since the text only goes into the line buffer; the
        // failure shows at the flush.
        ASSERT_EQ(TeskHtmlSink::PutHtmlRaw(context, fileState, "text"), 1);
        EXPECT_EQ(TeskHtmlSink::FlushHtmlLine(context, fileState), 0) << c.name;
        EXPECT_EQ(context->lastErrorCode, 5) << c.name;
        EXPECT_NE(QByteArray(context->lastMessage).indexOf(c.message), -1) << context->lastMessage;
        // The four characters of the text stay in the buffer after the failure; the indentation is
        // not counted among them.
        EXPECT_EQ(fileState.lineLength, 4) << c.name;
    }

    // Out of memory: the block keeps what it held.
    ASSERT_EQ(TeskHtmlSink::PutHtmlRaw(context, *state, "kept"), 1);
    ASSERT_EQ(TeskHtmlSink::FlushHtmlLine(context, *state), 1);
    // With the limit at the present size any growth fails. The block holds 6 bytes, and 200 more
    // with a line end exceed its capacity of 100.
    TeskGlobalMemory::SetLimit(TeskGlobalMemory::Size(state->memHandle));
    ASSERT_EQ(TeskHtmlSink::PutHtmlRaw(context, *state, QByteArray(200, 'm').constData()), 1);
    EXPECT_EQ(TeskHtmlSink::FlushHtmlLine(context, *state), 0);
    EXPECT_EQ(context->lastErrorCode, 1);
    EXPECT_NE(QByteArray(context->lastMessage).indexOf("Out of memory in FlushHtmlLine"), -1);
    // The block is read directly here, because the refused line of 200 characters is still pending
    // in the buffer.
    EXPECT_EQ(QByteArray(state->memData, state->memLength), "kept\r\n");
    EXPECT_EQ(state->lineLength, 200);
}

// What the sink writes of markup and document text is well-formed XML.
TEST_F(HtmlSink, MarkupAndEscapedTextAreWellFormedXml)
{
    ASSERT_EQ(TeskHtmlSink::PutHtmlTag(context, *state, "div", true, true), 1);
    ASSERT_EQ(TeskHtmlSink::BeginHtmlTag(context, *state, "a"), 1);
    // The value holds both kinds of quotes, an ampersand and angle brackets, so each of them has
    // to be escaped or enclosed correctly for the parser to accept the tag.
    ASSERT_EQ(TeskHtmlSink::PutHtmlAttr(context, *state, "href", "x.html?a=1&b=<2>\"'"), 1);
    ASSERT_EQ(TeskHtmlSink::PutHtmlAttr(context, *state, "title", ""), 1);
    ASSERT_EQ(TeskHtmlSink::EndHtmlTag(context, *state, false), 1);
    // Bytes 14, 23 and 6 are control characters that XML 1.0 does not allow in a document, so they
    // must go out as references to the characters they stand for.
    Text("Tom & Jerry <say> \"\x93hi\x94\"  \x0e\x17\x06\xb0\xe9");
    const std::u16string wide = u"\u03b1 \u4e2d & \"q\"";
    ASSERT_EQ(TeskHtmlSink::PutHtmlTextW(context, *state, wide.c_str(), true), 1);
    // The tags are closed in the reverse order of their opening, since the sink writes what it is
    // told and a wrong order would fail the check for well-formed output.
    ASSERT_EQ(TeskHtmlSink::PutHtmlTag(context, *state, "a", false, false), 1);
    ASSERT_EQ(TeskHtmlSink::PutHtmlTag(context, *state, "br /", true, false), 1);
    ASSERT_EQ(TeskHtmlSink::PutHtmlTag(context, *state, "div", false, true), 1);
    ExpectWellFormedXhtml(Output());
}

} // namespace
