/*
 * These tests call the block writer directly and compare the exact HTML it puts out for headings,
 * meta elements, paragraph starts and rules. Each test sets up lines, fonts or drawn objects in
 * the in-memory document model, adjusts flags of the conversion context, and then runs one writer
 * function. The output gathers in a memory buffer that the tests empty after reading, so each
 * comparison sees only the latest calls. Context and writer state are shared within a test, which
 * is why the loops put flags back between cases.
 */
#include "TeskBlockWriter.h"
#include "TeskHeadElements.h"
#include "TeskMemory.h"
#include "TeskWindowState.h"
#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskHtmlSink.h"
#include "TeskWriterFixture.h"
#include "tesk.h"

#include <QByteArray>

#include <cstring>
#include <memory>

namespace {

class BlockOut : public TeskWriterTest
{
protected:
    int AddLine(const KilnerParaAttributes& attributes, KilnerColor background = 0xFFFFFF)
    {
        const int para = model.KilnerCreateParaId(wnd, -1, 1, attributes, 0, background);
        model.KilnerAppendText(wnd, "text\x15", 0, para, 0, 0, 0, 0, 0);
        return model.LineCount(wnd) - 2;
    }



    QByteArray Output()
    {
        // Copied before the length is set to zero, since the next write starts again at the
        // beginning of the buffer.
        const QByteArray output = Written();
        state->memLength = 0;
        return output;
    }
};

TEST_F(BlockOut, HeaderLevelsCloseThenOpenWithTheirAlignment)
{
    // The two numbers are the level being left and the level being entered; the last argument
    // chooses between closing the first and opening the second. Level 0 stands for no heading.
    ASSERT_EQ(TeskBlockWriter::WriteHeaderTag(context, *state, 2, 3, 0, false), 1);
    ASSERT_EQ(TeskBlockWriter::WriteHeaderTag(context, *state, 2, 3, 0, true), 1);
    EXPECT_EQ(Output(), "</h2>\r\n<h3>\r\n");
    ASSERT_EQ(TeskBlockWriter::WriteHeaderTag(context, *state, 0, 1, 0x1, true), 1);
    EXPECT_EQ(Output(), "<h1 align=\"center\">\r\n");
    // Neither call has anything to write: 4 to 4 is no change, and leaving level 0 closes nothing.
    ASSERT_EQ(TeskBlockWriter::WriteHeaderTag(context, *state, 4, 4, 0, true), 1);
    ASSERT_EQ(TeskBlockWriter::WriteHeaderTag(context, *state, 0, 5, 0, false), 1);
    EXPECT_EQ(Output(), "");
}

TEST_F(BlockOut, TheContentTypeNamesTheCharsetTheTextNeeds)
{
    int greek = -1;
    int cyrillic = -1;
    // Running downwards leaves the lowest matching index in each variable, or -1 if the table has
    // no such entry.
    for (int i = TeskTables::CharSetCount() - 1; i >= 0; --i) {
        if (TeskTables::CharSetAt(i).charSet == 161)
            greek = i;
        if (TeskTables::CharSetAt(i).charSet == 204)
            cyrillic = i;
    }
    struct Case
    {
        const char* name;
        int docCharset;
        int textCharset;
        bool findCharset;
        int flags;
        const char* charsetName;
        int outCharset;
    };
    // The document's own set wins over that of the text: 204 with Greek text gives windows-1251.
    // Without a usable set the result is utf-8 and index -1, unless flag 0x40000000 is on, which
    // gives windows-1252 and index 0.
    const Case cases[] = {
        {"Greek text", 0, 161, true, TeskLibrary::DefaultFlags, "windows-1253", greek},
        {"the document's own set first", 204, 161, true, TeskLibrary::DefaultFlags, "windows-1251", cyrillic},
        {"a set the table lacks", 0, 1, true, TeskLibrary::DefaultFlags, "utf-8", -1},
        {"not asked to look", 0, 161, false, TeskLibrary::DefaultFlags, "utf-8", -1},
        {"8-bit text without a set", 0, 1, true, TeskLibrary::DefaultFlags | 0x40000000, "windows-1252", 0},
    };
    for (const Case& c : cases) {
        // A new window for each case, so that fonts, text and character set of one don't influence
        // the next.
        const KilnerWnd doc = NewWindow();
        ASSERT_EQ(TeskInitialize(doc, NewWindow()), 1);
        TeskContext* docContext = Context(doc);
        docContext->flags = c.flags;
        // Bit 0x1 switches on the content type lines; the end of the test clears it and expects no
        // output.
        docContext->flags2 |= 0x1;
        model.SetDocCharset(doc, c.docCharset);
        model.KilnerSetFlags3(doc, c.findCharset ? 1 : 0, 0x2000000);
        const int font = model.KilnerSetFontEntry(doc, -1, 1, "Arial", 12, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0,
                                                  c.textCharset);
        // A line of blanks in the default font comes first, so the deciding font is found only on
        // the second line.
        model.KilnerAppendText(doc, "  \x15", 0, 0, 0, 0, 0, 0, 0);
        model.KilnerAppendText(doc, "\xe1\xe2\xe3\x15", font, 0, 0, 0, 0, 0, 0);
        ASSERT_EQ(TeskBlockWriter::WriteMetaTags(docContext, *state), 1) << c.name;
        EXPECT_EQ(Output(), QByteArray("<meta http-equiv=\"content-type\" content=\"text/html;charset=") +
                                c.charsetName +
                                "\"/>\r\n<meta http-equiv=\"Content-Style-Type\" content=\"text/css\"/>\r\n")
            << c.name;
        // This is an index into the character set table and not the set's number: Greek text is
        // expected to give the position of 161, not 161 itself.
        EXPECT_EQ(state->outCharset, c.outCharset) << c.name;
    }

    context->flags2 &= ~0x1;
    ASSERT_EQ(TeskBlockWriter::WriteMetaTags(context, *state), 1);
    EXPECT_EQ(Output(), "");
}

TEST_F(BlockOut, ParagraphsOpenWithTheirAlignmentMarginsAndBackground)
{
    struct Case
    {
        const char* name;
        int left;
        int first;
        int spaceBefore;
        int options;
        KilnerColor background;
        int contextFlags;
        int pValue;
        const char* expected;
    };
    // Lengths are given in 1440ths of an inch: a first indent of 720 is 12.7 mm and is written as
    // 13mm, and a space of 270 is 4.7625 mm and is written as 4.76mm. Context flag 0x40000
    // suppresses the style altogether, while paragraph option 0x8 drops the margins.
    const Case cases[] = {
        {"a plain p", 0, 0, 0, 0, 0xFFFFFF, 0, 1, "<p>"},
        {"a plain div is aligned left", 0, 0, 0, 0, 0xFFFFFF, 0, 0, "<div align=\"left\">"},
        {"a background", 0, 0, 0, 0, 0x00FF00, 0, 1, "<p style=\"background: #00ff00; \">"},
        {"indents and spaces in millimetres", 0, 720, 270, 0, 0xFFFFFF, 0, 1,
         "<p style=\"margin-left:0mm; margin-right:0mm; text-indent:13mm; margin-top:4.76mm; "
         "margin-bottom:0.00mm;\">"},
        {"centred", 0, 0, 0, 0x1, 0xFFFFFF, 0, 1, "<p align=\"center\">"},
        {"justified", 0, 0, 0, 0x800, 0xFFFFFF, 0, 1, "<p align=\"justify\">"},
        {"right-aligned", 0, 0, 0, 0x2, 0xFFFFFF, 0, 1, "<p align=\"right\">"},
        {"no margins written", 1440, 0, 0, 0x8, 0xFFFFFF, 0, 1, "<p>"},
        {"styles off", 1440, 0, 0, 0, 0x00FF00, 0x40000, 1, "<p>"},
        {"a boxed paragraph sits in a div", 0, 0, 0, 0xC0, 0xFFFFFF, 0, 1,
         "<div style=\"border-left: solid 1px #000000; border-right: solid 1px #000000; \"><p>"},
    };
    // Each case adds its flag to this saved value, so the flag that turns styles off doesn't reach
    // the case after it.
    const int baseFlags = context->flags;
    for (const Case& c : cases) {
        KilnerParaAttributes a;
        a.leftIndent = c.left;
        a.firstIndent = c.first;
        a.spaceBefore = c.spaceBefore;
        a.paraOptions = c.options;
        const int line = AddLine(a, c.background);
        // A nonzero value makes the writer open a p, zero a div.
        model.LineFacts(wnd)->SetLineExtra(line, ZKilnerLineFacts::Extra::PValue1, c.pValue);
        context->flags = baseFlags | c.contextFlags;
        // Each case starts with no box open, so the value checked below comes from this call
        // alone.
        state->boxDivOpen = 0;
        ASSERT_EQ(TeskBlockWriter::WriteParaStart(context, *state, LineRecord(line)), 1) << c.name;
        EXPECT_EQ(Output(), QByteArray(c.expected) + "\r\n") << c.name;
        // Either of the two bits in 0xC0 calls for the surrounding div, and the state must
        // remember that it is open.
        EXPECT_EQ(state->boxDivOpen, (c.options & 0xC0) ? 1 : 0) << c.name;
        // The context notes which element was opened: 1 for a div, 0 for a p.
        EXPECT_EQ(context->paraIsDiv, c.pValue ? 0 : 1) << c.name;
        EXPECT_EQ(state->spacesAsNbsp, 1);
    }
    context->flags = baseFlags;

    // A right-to-left paragraph names its direction; a justified one is then
    // aligned left.
    KilnerParaAttributes justified;
    // The same option gave align="justify" in the table above; with the right-to-left direction
    // the expected alignment is left.
    justified.paraOptions = 0x800;
    const int line = AddLine(justified);
    model.LineFacts(wnd)->SetLineParam(line, 2, 0x20);
    model.LineFacts(wnd)->SetParaAttr(line, 1, 2);
    model.LineFacts(wnd)->SetLineExtra(line, ZKilnerLineFacts::Extra::PValue1, 1);
    ASSERT_EQ(TeskBlockWriter::WriteParaStart(context, *state, LineRecord(line)), 1);
    EXPECT_EQ(Output(), "<p align=\"left\" dir=\"rtl\">\r\n");
}

TEST_F(BlockOut, RulesFromDrawnObjectsAndRuleParagraphs)
{
    ZKilnerLineFacts* facts = model.LineFacts(wnd);
    ZKilnerLineFacts::DrawingObject absolute;
    // 2880 is two inches at 1440 to the inch, which at 96 pixels to the inch gives the expected
    // width of 192.
    absolute.width = 2880;
    absolute.lineWidth = 40;
    absolute.flags = 0x100 | 8;
    // The colour keeps red in its lowest byte, so 0x0000FF is written as #ff0000.
    absolute.attributes = {{7, 1}, {8, 0}, {19, 20}, {16, 0x0000FF}};
    const int drawn = facts->AddDrawingObject(absolute);
    ZKilnerLineFacts::DrawingObject empty = absolute;
    empty.width = 0;
    const int emptyRule = facts->AddDrawingObject(empty);
    ZKilnerLineFacts::DrawingObject tall = absolute;
    // Only this attribute differs from the absolute rule, and 600 in place of 20 is enough for the
    // object not to count as a rule.
    tall.attributes[19] = 600;
    const int notARule = facts->AddDrawingObject(tall);
    // The upper 16 bits hold the alignment, 2 for right and 1 for centre, and the lower 16 the
    // width. A positive width is a percentage, a negative one a number of pixels.
    facts->SetAuxData(1, (2 << 16) | 50);
    // The mask cuts -300 to its low 16 bits, 0xFED4. Without it the sign bits would overwrite the
    // alignment above.
    facts->SetAuxData(2, (1 << 16) | (-300 & 0xFFFF));

    const int line = AddLine({});
    struct Case
    {
        const char* name;
        int paraFlags;
        int thickness;
        int auxId;
        int object;
        const char* expected;
    };
    // A negative thickness is in twentieths of a point, so -60 gives 3pt and -40 gives 2pt. The
    // last case passes an object that is no rule, and the size and width then come from the
    // paragraph's thickness and its auxiliary data.
    const Case cases[] = {
        {"a drawn rule of absolute width", 0, 0, 0, drawn,
         "<hr size=\"2pt\" width=\"192\" align=\"center\" style=\"color: #ff0000; \"/>"},
        {"a drawn rule without width", 0, 0, 0, emptyRule, "<hr/>"},
        {"a plain rule paragraph without width", 0x10, 0, 0, 0, "<hr/>"},
        {"a rule paragraph in percent", 0, -60, 1, 0, "<hr size=\"3pt\" width=\"50%\" align=\"right\"/>"},
        {"a rule paragraph in pixels", 0x10, -60, 2, 0, "<hr width=\"300\" align=\"center\"/>"},
        {"an object too tall to be a rule", 0, -40, 1, notARule, "<hr size=\"2pt\" width=\"50%\" align=\"right\"/>"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(TeskBlockWriter::WriteRule(context, *state, c.paraFlags, 0, 0, c.thickness, 0, c.auxId, LineRecord(line),
                                             c.object),
                  1)
            << c.name;
        EXPECT_EQ(Output(), QByteArray(c.expected) + "\r\n") << c.name;
    }
}

// The document's own meta elements and its user tags follow the content
// type; one of the content type's own names is not written twice.
TEST_F(BlockOut, TheDocumentsMetaElementsAndUserTagsAreWrittenBack)
{
    // Stores one meta element as the document would hold it. Id 1 comes out as an http-equiv
    // element, id 2 as a name element.
    const auto meta = [&](int id, const char* name, const char* content) {
        const int index = TeskWindowState::AddTagRecord(context, TeskHeadElements::MetaTagType, id, name);
        ASSERT_GE(index, 0);
        if (content) {
            TeskTagRecord* record = TeskWindowState::TagRecord(context, index);
            record->text2 = static_cast<char*>(TeskMemory::MemAlloc(std::strlen(content)));
            std::strcpy(record->text2, content);
        }
    };
    meta(1, "refresh", "5");
    meta(2, "author", "Ann & Bob");
    meta(1, "Content-Type", "text/html;charset=koi8-r");
    // Without content the element is written with its name alone.
    meta(2, "robots", nullptr);
    // The angle brackets check that user data is escaped on the way out, as is the ampersand in
    // the author's content.
    ASSERT_EQ(TeskWindowState::SetUserTag(context, 7, "kept <data>"), 1);

    // With the bit off the writer puts out no content type of its own, so the document's
    // Content-Type element is kept.
    context->flags2 &= ~0x1;
    ASSERT_EQ(TeskBlockWriter::WriteMetaTags(context, *state), 1);
    const QByteArray all = Output();
    EXPECT_EQ(all, "<meta http-equiv=\"refresh\" content=\"5\"/>\r\n"
                   "<meta name=\"author\" content=\"Ann &amp; Bob\"/>\r\n"
                   "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=koi8-r\"/>\r\n"
                   "<meta name=\"robots\"/>\r\n"
                   "<meta UserTagId=\"7\" UserTagData=\"kept &lt;data&gt;\"/>\r\n");

    context->flags2 |= 0x1;
    ASSERT_EQ(TeskBlockWriter::WriteMetaTags(context, *state), 1);
    const QByteArray withType = Output();
    // With the bit on, the writer's own element takes the place of the document's. The search is
    // case-sensitive: the capitalised form must be gone, and the writer's lower-case one must
    // appear exactly once.
    EXPECT_EQ(withType.count("http-equiv=\"Content-Type\""), 0) << withType.constData();
    EXPECT_EQ(withType.count("content-type"), 1) << withType.constData();
    EXPECT_NE(withType.indexOf("UserTagId=\"7\""), -1);
    ExpectWellFormedXhtml(withType);
}

} // namespace
