#include "TeskBlockWriter.h"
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
    QByteArray Output()
    {
        const QByteArray output = Written();
        state->memLength = 0;
        return output;
    }
};

TEST_F(BlockOut, HeaderLevelsCloseThenOpenWithTheirAlignment)
{
    ASSERT_EQ(TeskBlockWriter::WriteHeaderTag(context, *state, 2, 3, 0, false), 1);
    ASSERT_EQ(TeskBlockWriter::WriteHeaderTag(context, *state, 2, 3, 0, true), 1);
    EXPECT_EQ(Output(), "</h2>\r\n<h3>\r\n");
    ASSERT_EQ(TeskBlockWriter::WriteHeaderTag(context, *state, 0, 1, 0x1, true), 1);
    EXPECT_EQ(Output(), "<h1 align=\"center\">\r\n");
    ASSERT_EQ(TeskBlockWriter::WriteHeaderTag(context, *state, 4, 4, 0, true), 1);
    ASSERT_EQ(TeskBlockWriter::WriteHeaderTag(context, *state, 0, 5, 0, false), 1);
    EXPECT_EQ(Output(), "");
}

TEST_F(BlockOut, TheContentTypeNamesTheCharsetTheTextNeeds)
{
    int greek = -1;
    int cyrillic = -1;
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
    const Case cases[] = {
        {"Greek text", 0, 161, true, TeskLibrary::DefaultFlags, "windows-1253", greek},
        {"the document's own set first", 204, 161, true, TeskLibrary::DefaultFlags, "windows-1251", cyrillic},
        {"a set the table lacks", 0, 1, true, TeskLibrary::DefaultFlags, "utf-8", -1},
        {"not asked to look", 0, 161, false, TeskLibrary::DefaultFlags, "utf-8", -1},
        {"8-bit text without a set", 0, 1, true, TeskLibrary::DefaultFlags | 0x40000000, "windows-1252", 0},
    };
    for (const Case& c : cases) {
        const KilnerWnd doc = NewWindow();
        ASSERT_EQ(TeskInitialize(doc, NewWindow()), 1);
        TeskContext* docContext = Context(doc);
        docContext->flags = c.flags;
        docContext->flags2 |= 0x1;
        model.SetDocCharset(doc, c.docCharset);
        model.KilnerSetFlags3(doc, c.findCharset ? 1 : 0, 0x2000000);
        const int font = model.KilnerSetFontEntry(doc, -1, 1, "Arial", 12, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0,
                                                  c.textCharset);
        model.KilnerAppendText(doc, "  \x15", 0, 0, 0, 0, 0, 0, 0);
        model.KilnerAppendText(doc, "\xe1\xe2\xe3\x15", font, 0, 0, 0, 0, 0, 0);
        ASSERT_EQ(TeskBlockWriter::WriteMetaTags(docContext, *state), 1) << c.name;
        EXPECT_EQ(Output(), QByteArray("<meta http-equiv=\"content-type\" content=\"text/html;charset=") +
                                c.charsetName +
                                "\"/>\r\n<meta http-equiv=\"Content-Style-Type\" content=\"text/css\"/>\r\n")
            << c.name;
        EXPECT_EQ(state->outCharset, c.outCharset) << c.name;
    }

    context->flags2 &= ~0x1;
    ASSERT_EQ(TeskBlockWriter::WriteMetaTags(context, *state), 1);
    EXPECT_EQ(Output(), "");
}

} // namespace
