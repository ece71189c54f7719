#include "TeskTagParser.h"

#include "HtmlData.h"
#include "TeskBlockElements.h"
#include "TeskCharFormat.h"
#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskFrameElements.h"
#include "TeskFormElements.h"
#include "TeskHeadElements.h"
#include "TeskHtmlScanner.h"
#include "TeskLibrary.h"
#include "TeskListElements.h"
#include "TeskPictureElements.h"
#include "TeskReaderOutput.h"
#include "TeskTableElements.h"
#include "TeskText.h"
#include "TeskValues.h"

#include <QByteArray>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int RunFlushLength = 80;
constexpr int ParserNbsp = 14;

struct PhraseFlag
{
    const char* names;
    int flag;
};
const PhraseFlag PhraseFlags[] = {
    {"u", 1}, {"b,strong,dfn", 2}, {"i,em,cite", 4}, {"strike,s", 8}, {"sup", 16}, {"sub", 32},
};

struct PhraseStyle
{
    const char* name;
    int style;
};
const PhraseStyle PhraseStyles[] = {
    {"code", 13}, {"var", 14}, {"kbd", 15}, {"samp", 16}, {"hv", 18}, {"tt", 19},
};

bool InBodyOrHead(const HtmlData& data)
{
    return data.inBody || data.inHead;
}

// font and span: the character format saved, colour, face and size of a
// font element, the direction of a span.
int FontOrSpan(TeskContext* context, HtmlData& data, bool font)
{
    if (!data.opening) {
        TeskCharFormat::PopFontState(context, data);
        if (TeskTagParser::IsInlineGroupOwned(data))
            TeskTagParser::PopGroup(data);
        return TeskTagParser::Continue;
    }
    char value[TeskTagParser::ValueSize];
    HtmlGroup& g = data.Group();
    if (!font) {
        g.charDirection = 0;
        if (TeskTagParser::Attribute(context, data, "dir", value))
            g.charDirection = qstricmp(value, "rtl") == 0 ? 2 : qstricmp(value, "ltr") == 0 ? 1 : 0;
    }
    TeskCharFormat::PushFontState(context, data);
    if (font) {
        if (TeskTagParser::Attribute(context, data, "color", value))
            g.textColor = TeskColors::ParseColor(value);
        if (TeskTagParser::Attribute(context, data, "face", value) && value[0]) {
            if (char* comma = std::strchr(value, ','))
                *comma = 0;
            value[31] = 0;
            IKilnerEditor* editor = TeskLibrary::Instance().Editor();
            if (g.styleNumber != 12 || editor->KilnerIsFixedPitchFont(context->editorWnd, value))
                TeskText::CopyOut(g.fontName, int(sizeof g.fontName), value);
        }
        if (TeskTagParser::Attribute(context, data, "size", value) && value[0]) {
            const int n = std::atoi(value);
            if (value[0] == '+' || value[0] == '-') {
                int size = context->baseFontSize + n;
                if (size < 1 && n != 0)
                    size = 1;
                g.htmlFontSize = size;
            } else {
                g.htmlFontSize = n + 100 < 101 ? 101 : n + 100;
            }
            g.pointSize = 0;
        }
    }
    TeskTagParser::ApplyTagStyle(context, data);
    return TeskTagParser::Continue;
}

} // namespace

void TeskTagParser::PopGroup(HtmlData& data)
{
    if (data.currentGroup > 0)
        --data.currentGroup;
}

bool TeskTagParser::TagIs(const HtmlData& data, const char* names)
{
    return TeskReaderOutput::InCommaList(names, data.word);
}

bool TeskTagParser::Attribute(TeskContext* context, HtmlData& data, const char* name, char* value)
{
    value[0] = 0;
    if (!TeskValues::GetHtmlAttribute(context, data.attributes, name, value))
        return false;
    TeskHtmlScanner::DecodeHtmlEntities(context, data, value);
    return true;
}

bool TeskTagParser::StyleAttribute(TeskContext* context, HtmlData& data, char* value)
{
    return Attribute(context, data, "style", value) && value[0];
}

bool TeskTagParser::IsInlineGroupOwned(const HtmlData& data)
{
    return data.groups[std::size_t(data.currentGroup)].divLevel < data.currentGroup;
}

int TeskTagParser::ReadSpanStyle(TeskContext* context, HtmlData& data, const char* style, int)
{
    char value[ValueSize];
    HtmlGroup& g = data.Group();
    if (TeskValues::GetCssProperty(context, style, "color", value))
        g.textColor = TeskColors::ParseColor(value);
    if (TeskValues::GetCssProperty(context, style, "background-color", value) &&
        !std::strstr(value, "transparent"))
        g.highlightColor = TeskColors::ParseColor(value);
    if (TeskValues::GetCssProperty(context, style, "font-weight", value))
        g.charFlags =
            (std::strcmp(value, "bold") == 0 || std::strcmp(value, "bolder") == 0 || std::atoi(value) >= 600)
                ? g.charFlags | 2
                : g.charFlags & ~2;
    if (TeskValues::GetCssProperty(context, style, "font-style", value))
        g.charFlags = std::strcmp(value, "italic") == 0 || std::strcmp(value, "oblique") == 0
                          ? g.charFlags | 4
                          : g.charFlags & ~4;
    if (TeskValues::GetCssProperty(context, style, "text-decoration", value)) {
        if (std::strstr(value, "underline"))
            g.charFlags |= 1;
        if (std::strstr(value, "line-through"))
            g.charFlags |= 8;
        if (std::strcmp(value, "none") == 0)
            g.charFlags &= ~9;
    }
    if (TeskValues::GetCssProperty(context, style, "font-family", value)) {
        if (char* comma = std::strchr(value, ','))
            *comma = 0;
        TeskText::TrimBlanks(value);
        QByteArray face(value);
        if (face.startsWith('\'') || face.startsWith('"'))
            face = face.mid(1, face.size() - 2);
        TeskText::CopyOut(g.fontName, int(sizeof g.fontName), face.left(31).constData());
    }
    if (TeskValues::GetCssProperty(context, style, "font-size", value)) {
        const int length = int(std::strlen(value));
        if (length > 2 && std::strcmp(value + length - 2, "pt") == 0) {
            g.pointSize = std::atoi(value);
            g.htmlFontSize = 0;
        }
    }
    return 1;
}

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

int TeskTagParser::TextWord(TeskContext* context, HtmlData& data)
{
    if (data.skipMode & HtmlData::SkipScript) {
        // The script's lines are kept for the script engine, unless the
        // script is not one it runs.
        if (!data.scriptIgnored)
            TeskHeadElements::AppendScriptText(context, data.word, data.wordLength);
        return Continue;
    }
    if (data.skipMode & HtmlData::SkipStyle) {
        if (!(context->flags & 0x4000000))
            TeskHeadElements::AppendStyleText(context, data.word, data.wordLength);
        return Continue;
    }
    if (data.wordLength <= 0 || data.word[0] == 0 || data.skipText)
        return Continue;
    data.lineBreakPending = 0;
    if (data.spaceTrim) {
        const int n = data.textRunLength;
        const auto last = n > 0 ? static_cast<unsigned char>(data.textRun[n - 1]) : 0;
        const auto first = static_cast<unsigned char>(data.word[0]);
        if ((last == ' ' || last == ParserNbsp) && (first == ' ' || first == ParserNbsp))
            data.textRun[--data.textRunLength] = 0;
        data.spaceTrim = 0;
    }
    if ((data.textRunLength + data.wordLength > RunFlushLength || data.nextCharSet != data.runCharSet) &&
        InBodyOrHead(data) && !TeskReaderOutput::FlushTextRun(context, &data))
        return Stop;
    if (data.textRunLength + data.wordLength >= HtmlData::BufferSize)
        return Continue;
    std::memcpy(data.textRun + data.textRunLength, data.word, std::size_t(data.wordLength));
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
    if (!TagIs(data, "p,br,ssprebr,div") && InBodyOrHead(data) &&
        !TeskReaderOutput::FlushTextRun(context, &data))
        return Stop;
    if (data.opening)
        TeskText::CopyOut(data.Group().tagName, HtmlGroup::TagNameSize, data.word);
    if (TagIs(data, "table,div,hr") && data.currentGroup > 0) {
        HtmlGroup& block =
            data.groups[std::size_t(TeskReaderOutput::NearestBlockGroup(data, data.currentGroup - 1))];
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
    const int entryGroup = data.currentGroup;
    const int entryDivLevel = data.groups[std::size_t(entryGroup)].divLevel;
    const int result = DispatchTag(context, data);
    if (result != Continue)
        return result;
    if (data.closing && !data.opening && entryDivLevel > 0 && data.currentGroup < entryGroup &&
        data.Group().divLevel != entryDivLevel && !TagIs(data, "div"))
        data.currentGroup = entryGroup;
    return Continue;
}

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
    if (TagIs(data, "noframes")) {
        if (opening)
            data.Group().dropText = 1;
        else
            PopGroup(data);
        return Continue;
    }
    if (TagIs(data, "table,colgroup,col,thead,tbody,tr,td,th,caption"))
        return TeskTableElements::Process(context, data);
    if (TagIs(data, "a,ssfield")) {
        // Links and fields are read as their text only.
        if (opening)
            PopGroup(data);
        return Continue;
    }
    if (TagIs(data, "font"))
        return FontOrSpan(context, data, true);
    if (TagIs(data, "span"))
        return FontOrSpan(context, data, false);
    if (TeskFormElements::IsFormTag(context, data))
        return TeskFormElements::Process(context, data);
    if (TagIs(data, "ol,ul,menu,dl,dir,li,dt,dd"))
        return TeskListElements::Process(context, data);
    for (const PhraseFlag& phrase : PhraseFlags) {
        if (TagIs(data, phrase.names)) {
            TeskCharFormat::ApplyInlineStyleTag(context, data, phrase.flag);
            return Continue;
        }
    }
    for (const PhraseStyle& phrase : PhraseStyles) {
        if (qstricmp(data.word, phrase.name) == 0) {
            if (opening)
                data.Group().styleNumber = phrase.style;
            else
                PopGroup(data);
            return Continue;
        }
    }
    // A tag the reader does not list keeps no level of its own.
    if (opening)
        PopGroup(data);
    return Continue;
}
