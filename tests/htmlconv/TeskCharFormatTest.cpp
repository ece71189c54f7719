/*
 * Checks the character format state that the HTML reader keeps while it parses: saved font states,
 * phrase flags and the character set named by a meta tag. Groups hold the current format, and
 * TeskHtmlScanner pushes them while TeskCharFormat saves, changes and restores what they hold. The
 * tests play the parser's part, so they push groups and set the opening and closing marks
 * themselves before each call. The character set test ends in the scanner, which has to read its
 * bytes through the map set up by ReadMetaCharset.
 */
#include "HtmlData.h"
#include "TeskCharFormat.h"
#include "TeskHtmlScanner.h"
#include "TeskTestFixture.h"
#include "tesk.h"

#include <cstring>
#include <memory>

namespace {

class TeskCharFormatTest : public TeskTest
{
protected:
    void SetUp() override
    {
        TeskTest::SetUp();
        const KilnerWnd wnd = NewWindow();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use context
        // without checking it.
        ASSERT_EQ(TeskInitialize(wnd, NewWindow()), 1);
        context = Context(wnd);
        ASSERT_NE(context, nullptr);
        data = std::make_unique<HtmlData>();
    }

    TeskContext* context = nullptr;
    std::unique_ptr<HtmlData> data;
};

TEST_F(TeskCharFormatTest, TheFontStackSavesAHundredLevelsAndStaysPaired)
{
    // 101 nested font elements, each with its own size.
    for (int i = 1; i <= 101; ++i) {
        TeskHtmlScanner::PushHtmlGroup(context, *data);
        // The state is saved before the new size is set, so level i saves size i - 1.
        TeskCharFormat::PushFontState(context, *data);
        data->Group().pointSize = i;
        data->Group().charFlags = i & 7;
    }
    // fontTop starts at -1 and counts the 101st push too, although only indexes 0 to 99 hold a
    // saved state. That keeps later pops paired with their pushes.
    EXPECT_EQ(data->fontTop, 100);
    // The 101st pop restores nothing.
    TeskCharFormat::PopFontState(context, *data);
    EXPECT_EQ(data->Group().pointSize, 101);
    EXPECT_EQ(data->fontTop, 99);
    // The others restore the format before their push, innermost first.
    for (int i = 100; i >= 1; --i) {
        TeskCharFormat::PopFontState(context, *data);
        EXPECT_EQ(data->Group().pointSize, i - 1) << i;
        EXPECT_EQ(data->Group().charFlags, (i - 1) & 7) << i;
        // PopFontState does not leave the group, so the test steps down itself to bring the next
        // level's size into view.
        --data->currentGroup;
    }
    EXPECT_EQ(data->fontTop, -1);
    // A pop on an empty stack must not push fontTop below -1, or the next push would land on a
    // wrong index.
    TeskCharFormat::PopFontState(context, *data);
    EXPECT_EQ(data->fontTop, -1);
}

TEST_F(TeskCharFormatTest, PhraseTagsSetAFlagOnTheEnclosingLevel)
{
    data->Group().charFlags = 0x4;
    TeskHtmlScanner::PushHtmlGroup(context, *data); // the parser opened a level for <b>
    data->opening = 1;
    TeskCharFormat::ApplyInlineStyleTag(context, *data, 0x2);
    // The tag gives up the level opened for it and sets its flag one level down, where 0x4 | 0x2
    // gives 0x6.
    EXPECT_EQ(data->currentGroup, 0);
    EXPECT_EQ(data->Group().charFlags, 0x6);
    EXPECT_EQ(data->Group().phraseCount, 1);
    data->opening = 0;
    // The closing tag takes away just its own bit, so the 0x4 set beforehand remains.
    data->closing = 1;
    TeskCharFormat::ApplyInlineStyleTag(context, *data, 0x2);
    EXPECT_EQ(data->Group().charFlags, 0x4);
    EXPECT_EQ(data->Group().phraseCount, 0);
}

TEST_F(TeskCharFormatTest, MetaCharsets)
{
    context->charSet = 0;
    // Marks the style fonts as made, so that a change of character set shows by clearing the mark.
    for (TeskStyleFont& font : context->styleFonts)
        font.created = 1;
    TeskCharFormat::ReadMetaCharset(context, *data, "text/html; charset=UTF-8");
    EXPECT_EQ(data->utf8, 1);
    EXPECT_STREQ(context->charsetName, "utf-8");
    EXPECT_EQ(context->charSet, 1);
    EXPECT_EQ(context->styleFonts[3].created, 1); // 1 after 0 is no change

    TeskCharFormat::ReadMetaCharset(context, *data, "text/html; charset=windows-1253");
    EXPECT_EQ(context->charSet, 161);
    EXPECT_EQ(context->styleFonts[3].created, 0);
    // Marked again by hand: the same set, quoted and in other case, must not count as a change.
    context->styleFonts[3].created = 1;
    TeskCharFormat::ReadMetaCharset(context, *data, "text/html; charset=\"Windows-1253\"");
    EXPECT_EQ(context->styleFonts[3].created, 1);

    // The name ends at the semicolon. The set shares number 204 with windows-1251 below but needs
    // a byte map, which the other switches off.
    TeskCharFormat::ReadMetaCharset(context, *data, "text/html; charset=iso-8859-5; x=y");
    EXPECT_EQ(context->charSet, 204);
    ASSERT_EQ(context->charMapOn, 1);
    const struct
    {
        unsigned char in, out;
    } bytes[] = {
        {'a', 'a'}, {0xA0, 0xA0}, {0xA1, 0xA8}, {0xAD, 0xAD}, {0xB0, 0xC0}, {0xEF, 0xFF},
        {0xF0, 0xB9}, {0xF1, 0xB8}, {0xFD, 0xA7}, {0xFE, 0xA2}, {0xFF, 0x9F},
    };
    for (const auto& b : bytes)
        EXPECT_EQ(context->charMap[b.in], b.out) << int(b.in);

    // The scanner reads through the map.
    data->utf8 = 0;
    const char input[] = "\xB0\xF0";
    data->block = reinterpret_cast<const unsigned char*>(input);
    // Counts the two bytes without the terminator. 0xB0 becomes 0xC0 and 0xF0 becomes 0xB9.
    data->blockLength = 2;
    ASSERT_EQ(TeskHtmlScanner::ScanHtmlWord(context, *data), 1);
    EXPECT_STREQ(data->word, "\xC0\xB9");

    TeskCharFormat::ReadMetaCharset(context, *data, "text/html; charset=windows-1251");
    EXPECT_EQ(context->charMapOn, 0);

    // No charset, or none named: nothing changes but the name.
    TeskCharFormat::ReadMetaCharset(context, *data, "text/html");
    TeskCharFormat::ReadMetaCharset(context, *data, "text/html; charset=");
    EXPECT_EQ(context->charSet, 204);
    EXPECT_STREQ(context->charsetName, "");
}

} // namespace
