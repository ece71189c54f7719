/*
 * Feeds bytes to TeskHtmlScanner and checks what comes out, either character by character or word
 * by word. Input replaces the HtmlData, so each input starts from fresh scanner state, while the
 * context from SetUp lives through the whole test and keeps the flags a case sets. State such as
 * the skip mode, the current field or the paragraph flags therefore has to be set on data after
 * Input and before the scan. Most tests compare a table of inputs with the words rendered by
 * Describe; those about wide characters read the word and wide arrays directly.
 */
#include "TeskHtmlScanner.h"
#include "TeskTestFixture.h"
#include "tesk.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringList>

#include <cstring>
#include <memory>

namespace {

// A read over bytes in memory (or through a device) on a real window's context.
class HtmlScan : public TeskTest
{
protected:
    // A failed ASSERT here is fatal, so the test body does not run and cannot use a null context.
    void SetUp() override
    {
        TeskTest::SetUp();
        const KilnerWnd wnd = NewWindow();
        ASSERT_EQ(TeskInitialize(wnd, NewWindow()), 1);
        context = Context(wnd);
        ASSERT_NE(context, nullptr);
        data = std::make_unique<HtmlData>();
    }

    void Input(const QByteArray& bytes)
    {
        // The block points into this member's buffer, so source must keep the bytes until the scan
        // is over. A length goes with the pointer because UTF-16 input contains zero bytes.
        source = bytes;
        data = std::make_unique<HtmlData>();
        data->block = reinterpret_cast<const unsigned char*>(source.constData());
        data->blockLength = source.size();
    }

    // The current word as the tests read it: "<name|attributes>" for a start
    // tag ("/>" when it also ends), "</name>" for an end tag, the bytes of a
    // text word.
    QString Describe() const
    {
        // Latin-1 turns each byte into one character, so a wide character appears here as its
        // placeholder byte 1; its value has to be read from data->wide.
        const QString word = QString::fromLatin1(data->word);
        if (!data->isTag)
            return word;
        if (!data->opening)
            return "</" + word + ">";
        QString text = "<" + word;
        if (data->attributes[0])
            text += "|" + QString::fromLatin1(data->attributes);
        return text + (data->closing ? "/>" : ">");
    }

    QStringList Words(int limit = 1000)
    {
        // The limit ends the loop if the scanner stops making progress. It is tested before the
        // scan, so no word is read and then thrown away.
        QStringList words;
        while (words.size() < limit && TeskHtmlScanner::ScanHtmlWord(context, *data))
            words << Describe();
        return words;
    }

    QByteArray Delivered(int limit = 100)
    {
        // GetHtmlChar leaves its result in currentChar. As the limit is checked first,
        // Delivered(1) consumes one character and leaves the rest for the scanner.
        QByteArray bytes;
        while (bytes.size() < limit && TeskHtmlScanner::GetHtmlChar(context, *data))
            bytes.append(char(data->currentChar));
        return bytes;
    }

    TeskContext* context = nullptr;
    std::unique_ptr<HtmlData> data;
    QByteArray source;
};

TEST_F(HtmlScan, ByteOrderMarksSelectTheInputsEncoding)
{
    // The three bytes EF BB BF select UTF-8 and are not delivered, so the first character out is
    // the x after them.
    Input("\xEF\xBB\xBFx\xC3\xA9");
    EXPECT_EQ(Delivered(1), QByteArray("x"));
    EXPECT_EQ(data->utf8, 1);

    // EF alone could begin a mark, but 41 is not BB. The bytes come back in their order and the
    // input stays single-byte.
    Input("\xEF\x41\x42z");
    EXPECT_EQ(Delivered(), QByteArray("\xEF\x41\x42z"));
    EXPECT_EQ(data->utf8, 0);

    // A mark cut short gives back what it read.
    Input("\xEF\x41");
    EXPECT_EQ(Delivered(), QByteArray("\xEF\x41"));
    Input("\xFFq");
    EXPECT_EQ(Delivered(), QByteArray("\xFFq"));
}

TEST_F(HtmlScan, Utf8InputDecodesIntoTheWordsWideCharacters)
{
    // C3 A9 is 3 * 64 + 41 = 233, which fits the byte array. E2 82 AC is 2 * 4096 + 2 * 64 + 44 =
    // 8364, which does not, so word holds 1 and wide holds the value at the same index.
    Input("\xEF\xBB\xBF\xC3\xA9t\xE2\x82\xAC \xF0\x9F\x98\x80");
    ASSERT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 1);
    EXPECT_EQ(static_cast<unsigned char>(data->word[0]), 233);
    EXPECT_EQ(data->word[1], 't');
    EXPECT_EQ(data->word[2], 1);
    EXPECT_EQ(data->wide[2], 8364);
    EXPECT_EQ(data->wordHasWide, 1);
    // A character above U+FFFF keeps all its bits as a surrogate pair.
    ASSERT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 1);
    // F0 9F 98 80 is U+1F600. Less 0x10000 that leaves 0xF600, whose upper ten bits 0x3D give D83D
    // and lower ten bits 0x200 give DE00, so one character counts as two in wordLength.
    ASSERT_EQ(data->wordLength, 2);
    EXPECT_EQ(data->wide[0], 0xD83D);
    EXPECT_EQ(data->wide[1], 0xDE00);
}

TEST_F(HtmlScan, MalformedUtf8BecomesReplacementWithoutEatingMarkup)
{
    // The expected EF BF BD is U+FFFD in UTF-8. A bad sequence yields one replacement however many
    // bytes it had: C0 AF and ED A0 80 each give one. A byte that cannot continue a sequence is
    // read again, so the "<" after C3 still opens its tag.
    const struct
    {
        const char* body;
        QStringList words;
    } cases[] = {
        {"a\xC3<b>", {"a\xEF\xBF\xBD", "<b>"}},                 // a lead byte before "<"
        {"\xE2\x82<i>", {"\xEF\xBF\xBD", "<i>"}},
        {"\x80z", {"\xEF\xBF\xBDz"}},                           // a stray continuation byte
        {"\xC0\xAFz", {"\xEF\xBF\xBDz"}},                       // an overlong form
        {"\xED\xA0\x80z", {"\xEF\xBF\xBDz"}},                   // an encoded surrogate
        {"q\xF0\x9F", {"q\xEF\xBF\xBD"}},                       // cut by the end of the input
    };
    for (const auto& c : cases) {
        // The mark in front switches the decoding on; without it these bytes would be read as
        // single-byte text.
        Input(QByteArray("\xEF\xBB\xBF") + c.body);
        QStringList words;
        while (TeskHtmlScanner::ScanHtmlWord(context, *data)) {
            if (data->isTag) {
                words << Describe();
                continue;
            }
            QString text;
            // Text is rebuilt from both arrays, since Describe would show U+FFFD as its
            // placeholder. Byte 1 means that the character stands in wide at the same index.
            for (int i = 0; i < data->wordLength; ++i)
                text += QChar(data->word[i] == 1 ? data->wide[i] : static_cast<unsigned char>(data->word[i]));
            words << text;
        }
        EXPECT_EQ(words, c.words) << c.body;
    }
}

TEST_F(HtmlScan, Utf16InputReadsNonAsciiAsReferences)
{
    const QString text = QStringLiteral("<p title=\"\u00e9\">\u00e9\U0001F600</p>");
    QByteArray bytes("\xFF\xFE");
    // The loop walks UTF-16 units, low byte first as the mark FF FE announces, so U+1F600 adds two
    // units, four bytes.
    for (QChar ch : text) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    Input(bytes);
    ASSERT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 1);
    EXPECT_EQ(Describe(), QString::fromLatin1("<p|title=\"\xE9\">"));
    // The text has no blank, yet it arrives as two words: a reference forms a word of its own, as
    // "x&amp;y" shows below, and the converted characters behave the same way.
    ASSERT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 1);
    EXPECT_EQ(static_cast<unsigned char>(data->word[0]), 233);
    ASSERT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 1);
    ASSERT_EQ(data->wordLength, 2);
    EXPECT_EQ(data->wide[0], 0xD83D);
    EXPECT_EQ(data->wide[1], 0xDE00);
    ASSERT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 1);
    EXPECT_EQ(Describe(), QString("</p>"));
    EXPECT_EQ(data->converted, 1);
}

TEST_F(HtmlScan, Utf16FileInputIsConvertedFromItsStart)
{
    QByteArray bytes("\xFF\xFE");
    for (char ch : QByteArray("<b>x</b>")) {
        bytes.append(ch);
        bytes.append('\0');
    }
    QBuffer file(&bytes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the file is set, on the fresh HtmlData from SetUp, so the bytes are read through the
    // device. The mark must be recognised there as well as in a memory block.
    data->file = &file;
    EXPECT_EQ(Words(), QStringList({"<b>", "x", "</b>"}));
}

TEST_F(HtmlScan, ReferencesInTextWords)
{
    // The last column is the value expected in wide[0], with 0 for a word without wide characters.
    // Names are matched with their case where it matters: "&AMP;" is known, "&Copy;" is not and
    // stays as written. A surrogate such as D800 and a number beyond Unicode both become FFFD.
    const struct
    {
        const char* body;
        const char* word;
        int wide;
    } cases[] = {
        {"&amp", "&", 0},
        {"&AMP;", "&", 0},
        {"&nbsp;", "\x0E", 0},
        {"&copy;", "\xA9", 0},
        {"&Copy;", "&Copy;", 0},
        {"&#65;", "A", 0},
        {"&#160;", "\x0E", 0},
        {"&#10;", " ", 0},
        {"&#8364;", "\x01", 8364},
        {"&#x20AC;", "\x01", 8364},
        {"&#X41;", "A", 0},
        {"&euro;", "\x01", 8364},
        {"&#xD800;", "\x01", 0xFFFD},
        {"&#99999999;", "\x01", 0xFFFD},
        {"&nosuchname;", "&nosuchname;", 0},
        {"&abcdefghijklmnopqrstu;", "&abcdefghijklmnopqrstu;", 0},
    };
    for (const auto& c : cases) {
        Input(c.body);
        // One scan per case, so an unknown reference also has to come back whole, as a single
        // word.
        ASSERT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 1) << c.body;
        EXPECT_STREQ(data->word, c.word) << c.body;
        EXPECT_EQ(data->wordHasWide, c.wide ? 1 : 0) << c.body;
        if (c.wide) {
            EXPECT_EQ(data->wide[0], c.wide) << c.body;
        }
    }
}

TEST_F(HtmlScan, ReferenceAboveTheBasicPlaneIsASurrogatePair)
{
    // 128512 and 0x1F600 are the same number. Back to back, the two references still give two
    // words of one surrogate pair each.
    Input("&#128512;&#x1F600;");
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 1);
        ASSERT_EQ(data->wordLength, 2);
        EXPECT_EQ(data->wide[0], 0xD83D);
        EXPECT_EQ(data->wide[1], 0xDE00);
    }
}

TEST_F(HtmlScan, WordsTagsAndComments)
{
    // A blank stays at the end of the word it closes, and CR LF counts as one blank. A "<"
    // followed by a blank is text, and a ">" inside quotes does not end the tag. At the end of the
    // input an open tag is still reported, while an open comment yields nothing.
    const struct
    {
        const char* body;
        QStringList words;
    } cases[] = {
        {"a\r\nb", {"a ", "b"}},
        {"one two", {"one ", "two"}},
        {"x&amp;y", {"x", "&", "y"}},
        {"<br/><br />", {"<br/>", "<br/>"}},
        {"a <!-- x > y --> b", {"a ", "b"}},
        {"a < b", {"a ", "< ", "b"}},
        {"<p class=\"x>y\">t", {"<p|class=\"x>y\">", "t"}},
        {"<![CDATA[x<y]]>after", {"<![CDATA[x<y]]>", "after"}},
        {"<!DOCTYPE html>", {"<!DOCTYPE|html>"}},
        {"<p class=x", {"<p|class=x>"}},
        {"t<!-- never closed", {"t"}},
        {"</b >", {"</b>"}},
        {"trail<", {"trail", "<"}},
    };
    for (const auto& c : cases) {
        Input(c.body);
        EXPECT_EQ(Words(), c.words) << c.body;
    }
}

TEST_F(HtmlScan, ADataUrlsPayloadIsCollected)
{
    // The encoding name is accepted in capitals, and the line break inside the payload is left out
    // of dataUrl. The attribute after the payload must survive, which shows that tag reading goes
    // on behind it.
    Input("<img src=\"data:image/png;BASE64,iVBO\r\nRw==\" alt=x>");
    ASSERT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 1);
    EXPECT_EQ(QByteArray(data->word), QByteArray("img"));
    EXPECT_EQ(data->dataUrl, QByteArray("iVBORw=="));
    EXPECT_TRUE(QByteArray(data->attributes).endsWith("alt=x"));

    Input("<img src=x>");
    ASSERT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 1);
    EXPECT_TRUE(data->dataUrl.isNull());
}

TEST_F(HtmlScan, ScriptTextEndsOnlyAtItsEndTag)
{
    // In a script a "<" starts a new word but not a tag, unless the end tag follows, here in
    // capitals. The line feed is kept in script text, whereas the style text below gets a blank
    // for its CR LF.
    Input("if (a<b) x;\nlast</SCRIPT>");
    data->skipMode = HtmlData::SkipScript;
    EXPECT_EQ(Words(), QStringList({"if (a", "<b) x;\n", "last", "</SCRIPT>"}));

    Input("p {}\r\n</style>");
    data->skipMode = HtmlData::SkipStyle;
    EXPECT_EQ(Words(), QStringList({"p {} ", "</style>"}));
}

TEST_F(HtmlScan, PreTextDropsTheFirstNewlineAndBreaksLaterOnes)
{
    // The start tag is scanned first because it opens a new group level, and pre has to be set on
    // that level rather than on the one before it.
    Input("<pre>\nA\nB");
    ASSERT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 1);
    EXPECT_EQ(Describe(), QString("<pre>"));
    // What the pre element does on opening.
    data->Group().pre = 1;
    data->lineBreakPending = 1;
    // With a line break pending, the newline before A vanishes; the one before B comes out as a
    // separate tag word.
    EXPECT_EQ(Words(), QStringList({"A", "<ssprebr>", "B"}));
}

TEST_F(HtmlScan, LoneSpacesAreDroppedAfterASpaceAndAtAParagraphStart)
{
    // The first blank closes "a ", the second stands alone after a blank and is dropped. The one
    // behind the tag is kept as a word.
    Input("a  <b> c");
    data->atParagraphStart = 0;
    data->textRunLength = 1;
    EXPECT_EQ(Words(), QStringList({"a ", "<b>", " ", "c"}));

    Input(" x");
    data->atParagraphStart = 1;
    EXPECT_EQ(Words(), QStringList({"x"}));

    Input(" x");
    // This flag keeps the leading blank. It sits in the context, which Input does not reset, so
    // this case has to come last.
    context->flags |= 0x100;
    EXPECT_EQ(Words(), QStringList({" ", "x"}));
}

TEST_F(HtmlScan, NewlineInAMultiLineFieldIsKept)
{
    // One zeroed record whose first int is 4 makes field 0 of form 0 a multi-line field.
    std::vector<char> fields(std::size_t(TeskFieldRecordSize), 0);
    const int textArea = 4;
    std::memcpy(fields.data(), &textArea, sizeof textArea);
    void* const savedFields = context->fields;
    const int savedCount = context->fieldCount;
    context->fields = fields.data();
    context->fieldCount = 1;
    Input("a\r\nb c");
    data->currentForm = 0;
    data->currentField = 0;
    const QStringList words = Words();
    // The context borrows the local vector, so its own pointer and count go back before the vector
    // is destroyed. The words are collected first so that the check comes after this.
    context->fields = savedFields;
    context->fieldCount = savedCount;
    EXPECT_EQ(words, QStringList({"a\r\nb c"}));
}

TEST_F(HtmlScan, TheGiveBackStackHoldsTwoThousandCharacters)
{
    Input("x");
    // UngetHtmlChar pushes currentChar, so the loop fills the stack with copies of it up to the
    // capacity.
    data->currentChar = 'y';
    for (int i = 0; i < TeskHtmlScanner::PushBackCapacity; ++i)
        ASSERT_EQ(TeskHtmlScanner::UngetHtmlChar(context, *data), 1);
    EXPECT_EQ(context->lastErrorCode, 0);
    // One more is refused with 0 and an error message, and the depth stays at the capacity instead
    // of running past it.
    EXPECT_EQ(TeskHtmlScanner::UngetHtmlChar(context, *data), 0);
    EXPECT_EQ(context->lastErrorCode, 1);
    EXPECT_NE(std::strstr(context->lastMessage, "Out of HTML character stack."), nullptr);
    EXPECT_EQ(data->pushBackDepth, TeskHtmlScanner::PushBackCapacity);
}

TEST_F(HtmlScan, ANegativeMemoryLengthReadsAsEmpty)
{
    Input("<p>text");
    data->blockLength = -1;
    EXPECT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 0);
    EXPECT_EQ(data->endOfInput, 1);
}

TEST_F(HtmlScan, FileInputReadsAcrossItsReadAheadBlocks)
{
    // Replacing one of the 4500 letters by a blank leaves 4499. Letters are counted rather than
    // words compared, so a byte lost or read twice shows up wherever long runs are cut.
    QByteArray bytes(4500, 'a');
    bytes[2500] = ' ';
    bytes.append("<i>");
    QBuffer file(&bytes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    data->file = &file;
    const QStringList words = Words();
    int letters = 0;
    for (const QString& w : words)
        letters += w.count('a');
    EXPECT_EQ(letters, 4499);
    EXPECT_EQ(words.last(), QString("<i>"));
}

TEST_F(HtmlScan, TenMegabytesWithoutABlankAreCutIntoBoundedWords)
{
    Input(QByteArray(10 * 1024 * 1024, 'w'));
    qint64 total = 0;
    int words = 0;
    while (TeskHtmlScanner::ScanHtmlWord(context, *data)) {
        ASSERT_LE(data->wordLength, 1990);
        total += data->wordLength;
        ++words;
    }
    // 10485760 bytes in words of at most 1990 need at least 5270 words, hence the lower limit of
    // 5000. The exact total shows that cutting loses nothing.
    EXPECT_EQ(total, 10 * 1024 * 1024);
    EXPECT_GT(words, 5000);
}

TEST_F(HtmlScan, AttributeValuesDecodeTheirReferences)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"a&amp;b&#x41;&#66;", "a&bAB"},
        {"&euro;x", "\x01x"},
        {"&#9;", " "},
        {"&amp", "&"},
        {"&unknown; & ;", "&unknown; & ;"},
    };
    for (const auto& c : cases) {
        char text[HtmlData::BufferSize + 1];
        // Decoding happens in place: the buffer is both input and output, and references shrink to
        // single bytes.
        std::strcpy(text, c.in);
        EXPECT_EQ(TeskHtmlScanner::DecodeHtmlEntities(context, *data, text), 1);
        EXPECT_STREQ(text, c.out) << c.in;
    }
}

TEST_F(HtmlScan, Utf8StringsDecodeWithSurrogatesAndReplacements)
{
    // The last column is the return value, which is 0 where no multi-byte character was decoded,
    // even if a replacement was written. A sequence cut off by the end of the string is dropped,
    // unlike in the scanner, which delivers a replacement.
    const struct
    {
        const char* in;
        std::vector<std::uint16_t> wide;
        int multiByte;
    } cases[] = {
        {"ab", {'a', 'b'}, 0},
        {"\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}, 1},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, 1},
        {"\xC3<", {0xFFFD, '<'}, 0},
        {"x\xE2\x82", {'x'}, 0},
    };
    for (const auto& c : cases) {
        char narrow[16];
        std::uint16_t wide[16];
        EXPECT_EQ(TeskHtmlScanner::DecodeUtf8String(c.in, narrow, wide, 15), c.multiByte) << c.in;
        // One element more than the expected text is compared, to cover the terminating zero.
        EXPECT_EQ(std::vector<std::uint16_t>(wide, wide + c.wide.size() + 1),
                  [&] { auto w = c.wide; w.push_back(0); return w; }()) << c.in;
        for (std::size_t i = 0; i < c.wide.size(); ++i)
            EXPECT_EQ(static_cast<unsigned char>(narrow[i]), c.wide[i] < 256 ? c.wide[i] : 1);
    }
}

TEST_F(HtmlScan, StartTagsWriteThePendingRunAndOpenALevel)
{
    // Static, so that the lambda can use them without a capture. They are assigned again below
    // because statics keep their values when the test is repeated in one process.
    static int flushes;
    static int answer;
    flushes = 0;
    answer = 1;
    Input("<p>x</p><b>");
    data->flushTextRun = [](TeskContext*, HtmlData*) { ++flushes; return answer; };
    // Set on the outer level, so that finding it on level 1 shows that a new level starts as a
    // copy of its parent.
    data->Group().pre = 1;
    ASSERT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 1);
    EXPECT_EQ(data->currentGroup, 1);
    EXPECT_EQ(data->Group().pre, 1);
    EXPECT_EQ(flushes, 1);
    // From here the flush refuses. The text and the end tag do not call it and still succeed; the
    // start tag b does, and the scan returns 0.
    answer = 0;
    ASSERT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 1); // x
    ASSERT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 1); // </p> writes nothing
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 0);
    EXPECT_EQ(flushes, 2);

    // The level is still 1 here, so 120 pushes lead to 121. The group list has to grow with them,
    // because index 121 must exist.
    for (int i = 0; i < 120; ++i)
        TeskHtmlScanner::PushHtmlGroup(context, *data);
    EXPECT_EQ(data->currentGroup, 121);
    EXPECT_GT(int(data->groups.size()), 121);
}

} // namespace
