/*
 * Turns scanned words into text runs and formatting changes, with all state between calls held in
 * HtmlData. ProcessHtmlWord sends a text word to TextWord, which appends it to the pending run,
 * and a tag word to TagWord, which flushes that run where needed, applies style sheet rules and
 * lets DispatchTag choose the element reader. Anything but Continue is passed straight up and ends
 * the handling of the word. The attribute helpers work on the attribute text of the current tag.
 */
#include "TeskTagParser.h"

#include "HtmlData.h"
#include "TeskBlockElements.h"
#include "TeskCharFormat.h"
#include "TeskClassStyles.h"
#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskFormElements.h"
#include "TeskFrameElements.h"
#include "TeskHeadElements.h"
#include "TeskHtmlScanner.h"
#include "TeskInlineElements.h"
#include "TeskLibrary.h"
#include "TeskListElements.h"
#include "TeskObjectElements.h"
#include "TeskPictureElements.h"
#include "TeskReaderOutput.h"
#include "TeskStyleSheet.h"
#include "TeskTableElements.h"
#include "TeskText.h"
#include "TeskValues.h"

#include <QByteArray>

#include <cstdlib>
#include <cstring>

namespace {

// A word that would take the run past this many bytes has the run flushed first; the word itself
// may be longer.
constexpr int RunFlushLength = 80;
constexpr int ParserNbsp = 14;

bool InBodyOrHead(const HtmlData& data)
{
    return data.inBody || data.inHead;
}

} // namespace

// Only the index moves; the fields of the level that is left stay in data.groups.
void TeskTagParser::PopGroup(HtmlData& data)
{
    if (data.currentGroup > 0)
        --data.currentGroup;
}

bool TeskTagParser::TagIs(const HtmlData& data, const char* names)
{
    return TeskReaderOutput::InCommaList(names, data.word);
}

// The buffer must have room for ValueSize bytes. An attribute written without a value gives true
// and an empty text, so callers that need a value must test value[0] as well.
bool TeskTagParser::Attribute(TeskContext* context, HtmlData& data, const char* name, char* value)
{
    value[0] = 0;
    if (!TeskValues::GetHtmlAttribute(context, data.attributes, name, value))
        return false;
    TeskHtmlScanner::DecodeHtmlEntities(context, data, value);
    return true;
}

// Walks the pairs in order and returns the first match. An attribute with an empty value gives an
// empty array that is not null, which is how a caller tells it from a missing one.
QByteArray TeskTagParser::LongAttribute(TeskContext* context, HtmlData& data, const char* name)
{
    const QByteArray& text = data.longAttributes;
    const int n = int(text.size());
    int p = 0;
    const auto blank = [&](int i) {
        return text[i] == ' ' || text[i] == ';' || text[i] == '\t' ||
               static_cast<unsigned char>(text[i]) == 255;
    };
    // Named values as the attribute reader takes them, without its limit.
    while (p < n) {
        while (p < n && blank(p))
            ++p;
        if (p >= n)
            break;
        const int nameStart = p;
        // A stray '=' gives an empty name here, but the '=' is then consumed below, so each round
        // moves forward and the loop ends.
        while (p < n && text[p] != '=' && text[p] != ' ')
            ++p;
        const QByteArray found = text.mid(nameStart, p - nameStart);
        while (p < n && text[p] == ' ')
            ++p;
        QByteArray value("");
        if (p < n && text[p] == '=') {
            ++p;
            while (p < n && text[p] == ' ')
                ++p;
            if (p < n && (text[p] == '"' || text[p] == '\'')) {
                const char quote = text[p++];
                const int valueStart = p;
                // A value without its closing quote runs to the end of the text.
                while (p < n && text[p] != quote)
                    ++p;
                value = text.mid(valueStart, p - valueStart);
                if (p < n)
                    ++p;
            } else {
                const int valueStart = p;
                while (p < n && text[p] != ' ')
                    ++p;
                value = text.mid(valueStart, p - valueStart);
            }
        }
        if (qstricmp(found.constData(), name) != 0)
            continue;
        // References decoded a stretch at a time, no stretch cutting one in two.
        constexpr int Stretch = HtmlData::BufferSize - 200;
        QByteArray decoded("");
        char buffer[HtmlData::BufferSize + 1];
        for (int at = 0; at < value.size();) {
            int length = int(value.size()) - at;
            // A rest of up to BufferSize - 100 bytes is decoded at once. A longer one is cut at
            // Stretch bytes, or earlier at a '&' among the last 99 of them: with the '&' 3 bytes
            // before the cut, this stretch ends in front of it and the next begins with it. The
            // test amp > at keeps the length above zero, so the loop advances.
            if (length > HtmlData::BufferSize - 100) {
                length = Stretch;
                const int amp = value.lastIndexOf('&', at + length - 1);
                if (amp > at + length - 100 && amp > at)
                    length = amp - at;
            }
            std::memcpy(buffer, value.constData() + at, std::size_t(length));
            buffer[length] = 0;
            TeskHtmlScanner::DecodeHtmlEntities(context, data, buffer);
            decoded.append(buffer);
            at += length;
        }
        return decoded;
    }
    return QByteArray();
}

// An empty style attribute counts as none.
bool TeskTagParser::StyleAttribute(TeskContext* context, HtmlData& data, char* value)
{
    return Attribute(context, data, "style", value) && value[0];
}

// With currentGroup 3, a divLevel of 2 gives true and a divLevel of 3 gives false.
bool TeskTagParser::IsInlineGroupOwned(const HtmlData& data)
{
    return data.groups[std::size_t(data.currentGroup)].divLevel < data.currentGroup;
}

int TeskTagParser::ReadSpanStyle(TeskContext* context, HtmlData& data, const char* style, int mode)
{
    return TeskInlineElements::ReadSpanStyle(context, data, style, mode);
}

// The answer is 1 with or without a style attribute.
int TeskTagParser::ApplyTagStyle(TeskContext* context, HtmlData& data)
{
    char style[ValueSize];
    if (StyleAttribute(context, data, style))
        ReadSpanStyle(context, data, style, 0);
    return 1;
}

int TeskTagParser::ProcessHtmlWord(TeskContext* context, HtmlData& data)
{
    if (!context)
        return Abort;
    return data.isTag ? TagWord(context, data) : TextWord(context, data);
}

// Text that is dropped or kept elsewhere also answers Continue; only a refused flush answers Stop.
int TeskTagParser::TextWord(TeskContext* context, HtmlData& data)
{
    // Tested before skipText, so script lines are collected even while ordinary text is being
    // dropped.
    if (data.skipMode & HtmlData::SkipScript) {
        // The script's lines are kept for the script engine, unless the
        // script is not one it runs.
        if (!data.scriptIgnored)
            TeskHeadElements::AppendScriptText(context, data.word, data.wordLength);
        return Continue;
    }
    // Style text goes to the style sheet unless flag 0x4000000 is set; in both cases it stays out
    // of the run.
    if (data.skipMode & HtmlData::SkipStyle) {
        if (!(context->flags & 0x4000000))
            TeskStyleSheet::AppendStyleText(context, &data, data.word, data.wordLength);
        return Continue;
    }
    if (data.wordLength <= 0 || data.word[0] == 0 || data.skipText)
        return Continue;
    data.lineBreakPending = 0;
    // Where two blanks meet, the run's last one is removed: "a " followed by " b" becomes "a b".
    // This must come before the flush below, which would send the blank out. The request holds for
    // one word only.
    if (data.spaceTrim) {
        const int n = data.textRunLength;
        const auto last = n > 0 ? static_cast<unsigned char>(data.textRun[n - 1]) : 0;
        const auto first = static_cast<unsigned char>(data.word[0]);
        if ((last == ' ' || last == ParserNbsp) && (first == ' ' || first == ParserNbsp))
            data.textRun[--data.textRunLength] = 0;
        data.spaceTrim = 0;
    }
    // A run has a single character set, so a change of set ends it as well as its length does: 78
    // bytes pending and a word of 5 make 83, over 80. Outside body and head nothing is flushed.
    if ((data.textRunLength + data.wordLength > RunFlushLength || data.nextCharSet != data.runCharSet) &&
        InBodyOrHead(data) && !TeskReaderOutput::FlushTextRun(context, &data))
        return Stop;
    // One byte is kept for the terminator; a word that still does not fit is left out whole.
    if (data.textRunLength + data.wordLength >= HtmlData::BufferSize)
        return Continue;
    std::memcpy(data.textRun + data.textRunLength, data.word, std::size_t(data.wordLength));
    // The 16-bit units go to the same offsets as the bytes, so position i means the same character
    // cell in both buffers.
    if (data.wordHasWide) {
        std::memcpy(data.textRunWide + data.textRunLength, data.wide,
                    std::size_t(data.wordLength) * sizeof data.wide[0]);
        data.runHasWide = 1;
    }
    data.textRunLength += data.wordLength;
    data.textRun[data.textRunLength] = 0;
    data.runCharSet = data.nextCharSet;
    return Continue;
}

int TeskTagParser::TagWord(TeskContext* context, HtmlData& data)
{
    // Pending text must go out before the tag changes the formatting it was collected under. For
    // the four names listed, the run is left pending at this point.
    if (!TagIs(data, "p,br,ssprebr,div") && InBodyOrHead(data) &&
        !TeskReaderOutput::FlushTextRun(context, &data))
        return Stop;
    if (data.opening)
        TeskReaderOutput::SetTagName(data, data.currentGroup, data.word);
    // The search starts one level out from the current one, and the test for a level above 0 keeps
    // that index from becoming -1.
    if (TagIs(data, "table,div,hr") && data.currentGroup > 0) {
        HtmlGroup& block =
            data.groups[std::size_t(TeskReaderOutput::NearestBlockGroup(data, data.currentGroup - 1))];
        // A tag marked both opening and closing is treated as opening. An opening tag that follows
        // a closed paragraph with no content since gets a paragraph break first; both marks are
        // then reset so that the break is not repeated.
        if (data.closing && !data.opening) {
            block.ParagraphClosed() = 0;
            block.HasContent() = 0;
        } else if (data.opening && block.ParagraphClosed() && !block.HasContent()) {
            data.atParagraphStart = 0;
            if (!TeskReaderOutput::ParagraphBreak(context, data, false))
                return Stop;
            block.ParagraphClosed() = 0;
            block.HasContent() = 0;
        }
    }
    // The style sheet's rules for the element (lists apply them themselves).
    if (data.opening && !TagIs(data, "ol,ul,li,menu,dl,dir"))
        TeskClassStyles::ApplyClassStyles(context, data, data.currentGroup);
    // Copied before the dispatch, because the element reader may change the current level.
    const int entryGroup = data.currentGroup;
    const int entryDivLevel = data.groups[std::size_t(entryGroup)].divLevel;
    const int result = DispatchTag(context, data);
    if (result != Continue)
        return result;
    // A closing tag other than div may not leave the div it stands in. From level 4 with divLevel
    // 3, a drop to level 3 with divLevel 3 stands, but a drop to level 2 with divLevel 0 is undone
    // and the level is 4 again.
    if (data.closing && !data.opening && entryDivLevel > 0 && data.currentGroup < entryGroup &&
        data.Group().divLevel != entryDivLevel && !TagIs(data, "div"))
        data.currentGroup = entryGroup;
    return Continue;
}

// The order of the tests decides which reader gets a tag. The head reader is asked first and the
// inline reader last; from these two a negative answer means the tag is not theirs and the search
// goes on.
int TeskTagParser::DispatchTag(TeskContext* context, HtmlData& data)
{
    const bool opening = data.opening != 0;
    if (int handled = TeskHeadElements::Process(context, data); handled >= 0)
        return handled;
    if (TagIs(data, "p,div,br,br/,ssprebr,page,center,pre,hr,hr/,h1,h2,h3,h4,h5,h6,h7,blockquote,address"))
        return TeskBlockElements::Process(context, data);
    if (TagIs(data, "map,area"))
        return TeskPictureElements::ProcessMap(context, data);
    if (TagIs(data, "frameset,frame"))
        return TeskFrameElements::Process(context, data);
    if (TagIs(data, "img"))
        return TeskPictureElements::Process(context, data);
    if (TagIs(data, "object,param"))
        return TeskObjectElements::Process(context, data);
    // The drop mark belongs to the level of the noframes tag, so leaving that level at the closing
    // tag ends it.
    if (TagIs(data, "noframes")) {
        if (opening)
            data.Group().dropText = 1;
        else
            PopGroup(data);
        return Continue;
    }
    if (TagIs(data, "table,colgroup,col,thead,tbody,tr,td,th,caption"))
        return TeskTableElements::Process(context, data);
    // These four reach the inline reader ahead of the form and list tests; its other tags are
    // tried only after those.
    if (TagIs(data, "a,ssfield,font,span"))
        return TeskInlineElements::Process(context, data);
    if (TeskFormElements::IsFormTag(context, data))
        return TeskFormElements::Process(context, data);
    if (TagIs(data, "ol,ul,menu,dl,dir,li,dt,dd"))
        return TeskListElements::Process(context, data);
    if (int handled = TeskInlineElements::Process(context, data); handled >= 0)
        return handled;
    // A tag the reader does not list keeps no level of its own.
    if (opening)
        PopGroup(data);
    return Continue;
}
