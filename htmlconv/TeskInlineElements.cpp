/*
 * Applies inline HTML elements to the import state: each tag changes the formatting of the current
 * group in HtmlData or sets the field code that links and page numbers carry. Process picks the
 * handler by tag name and answers Continue, Stop when a flush failed, or -1 for a tag it does not
 * know. Link and page tags flush the collected text run before they touch the field, so earlier
 * text does not pick up the new state. Style text goes through ReadSpanStyle, where named sizes
 * are steps from the point size of style font 0. An opening tag and its close must stay paired,
 * because groups, saved font states and linkDepth are undone on the close.
 */
#include "TeskInlineElements.h"

#include "HtmlData.h"
#include "TeskCharFormat.h"
#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskCssDeclarations.h"
#include "TeskLibrary.h"
#include "TeskPaths.h"
#include "TeskReaderOutput.h"
#include "TeskTagParser.h"
#include "TeskText.h"
#include "TeskValues.h"

#include <QByteArray>

#include <cstring>

namespace {

using Parser = TeskTagParser;

struct InlineFlag
{
    // Comma-separated alternatives, matched as a list by TagIs.
    const char* names;
    int flag;
};
// The flags are the charFlags bits that ReadSpanStyle also uses: 1 underline, 2 bold, 4 italic, 8
// strike, 16 superscript, 32 subscript. Changing one here means changing it there.
const InlineFlag InlineFlags[] = {
    {"u", 1}, {"b,strong,dfn", 2}, {"i,em,cite", 4}, {"strike,s", 8}, {"sup", 16}, {"sub", 32},
};

struct PhraseStyle
{
    // A single tag name, compared without regard to case.
    const char* name;
    int style;
};
const PhraseStyle PhraseStyles[] = {
    {"code", 13}, {"var", 14}, {"kbd", 15}, {"samp", 16}, {"hv", 18}, {"tt", 19},
};

// The point size an inline font-size gives (its own keyword table: a step
// is a few points, not the style sheet's factor of 1.25); `points` when the
// value is none of these.
int InlineFontPoints(TeskContext* context, HtmlData& data, const char* value, int points)
{
    const int defaultPoints = context->styleFonts[0].points;
    const int length = int(std::strlen(value));
    const double number = TeskValues::LeadingNumber(value);
    // The length test demands at least one character before the unit, so a bare "pt" is not taken
    // as a size.
    const auto ends = [&](const char* unit) {
        return length > 2 && std::strcmp(value + length - 2, unit) == 0;
    };
    // The fraction is cut off, not rounded: "10.5pt" gives 10.
    if (ends("pt"))
        return int(number);
    // Pixels become points at 72 to the inch, using 96 dpi when the context has none: "16px" at 96
    // dpi gives 16 * 72 / 96 = 12.
    if (ends("px"))
        return TeskText::MulDiv(static_cast<long long>(number), 72, context->dpiY > 0 ? context->dpiY : 96);
    // An em is relative to the enclosing group, or to the default size when that group has no
    // point size: "1.5em" inside 12 points gives 18.
    if (ends("em")) {
        const int parent =
            data.currentGroup > 0 ? data.groups[std::size_t(data.currentGroup - 1)].pointSize : 0;
        return TeskValues::HeldToInt(number * (parent ? parent : defaultPoints));
    }
    // A percentage refers to the outermost group, not the enclosing one as em does: "150%" with 10
    // points there gives 15.
    if (length > 1 && value[length - 1] == '%') {
        const int outer = data.groups[0].pointSize ? data.groups[0].pointSize : defaultPoints;
        return TeskValues::HeldToInt(number * outer / 100);
    }
    const struct
    {
        const char* name;
        int step;
    } keywords[] = {{"xx-large", 10}, {"x-large", 7},  {"large", 4},    {"medium", 0},
                    {"small", -2},    {"x-small", -3}, {"xx-small", -4}};
    // Keywords must match exactly, in lower case. With a default of 12, "large" gives 16 and
    // "x-small" gives 9.
    for (const auto& keyword : keywords) {
        if (std::strcmp(value, keyword.name) == 0)
            return defaultPoints + keyword.step;
    }
    return points;
}

// The text between the first pair of double quotes of a value, else of
// single quotes; empty when there is none.
QByteArray QuotedFamily(const char* value)
{
    // Double quotes win even when a single-quoted name stands earlier. A double quote without its
    // partner falls through to the single quotes.
    for (const char quote : {'"', '\''}) {
        const char* open = std::strchr(value, quote);
        const char* close = open ? std::strchr(open + 1, quote) : nullptr;
        if (close)
            return QByteArray(open + 1, int(close - open - 1));
    }
    return QByteArray();
}

// A decimal number at the start of text (sign allowed), held to ±1e9;
// `end` is where it stops.
int BoundedNumber(const char* text, const char** end)
{
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // The test comes before the multiplication, so n stays below ten billion and cannot
        // overflow. Further digits are still consumed, which leaves the end pointer behind the
        // whole number; the cut to 1e9 follows below.
        if (n < 1000000000)
            n = n * 10 + (*p - '0');
    }
    if (end)
        *end = p;
    if (n > 1000000000)
        n = 1000000000;
    return int(negative ? -n : n);
}

// Ends the current field: type 0 means none, and the code text becomes empty. Text collected under
// the field has to be flushed before this if it is to keep it.
void ClearField(HtmlData& data)
{
    data.fieldCodeType = 0;
    data.fieldCodeData[0] = 0;
}

} // namespace

// Dispatches on data.word, ignoring case. The named elements come first, then the two tables; a
// tag found in none of them gives -1, which is distinct from an element handled here.
int TeskInlineElements::Process(TeskContext* context, HtmlData& data)
{
    const char* tag = data.word;
    if (qstricmp(tag, "a") == 0) {
        if (context->flags2 & 0x10) {
            // Links are dropped with their words; the text around stays.
            data.skipText = data.opening && !data.closing ? 1 : 0;
            if (data.opening)
                Parser::PopGroup(data);
            return Parser::Continue;
        }
        return data.opening ? LinkOpen(context, data) : LinkClose(context, data);
    }
    if (qstricmp(tag, "ssfield") == 0)
        return PageField(context, data);
    if (qstricmp(tag, "font") == 0)
        return FontOrSpan(context, data, true);
    if (qstricmp(tag, "span") == 0)
        return FontOrSpan(context, data, false);
    for (const InlineFlag& inlineFlag : InlineFlags) {
        if (Parser::TagIs(data, inlineFlag.names)) {
            TeskCharFormat::ApplyInlineStyleTag(context, data, inlineFlag.flag);
            return Parser::Continue;
        }
    }
    for (const PhraseStyle& phrase : PhraseStyles) {
        if (qstricmp(tag, phrase.name) == 0) {
            // The style number belongs to the group, so popping the group on the close brings back
            // the style of the level outside.
            if (data.opening)
                data.Group().styleNumber = phrase.style;
            else
                Parser::PopGroup(data);
            return Parser::Continue;
        }
    }
    return -1;
}

// Gives a link without content the EmptyLink text. It is false only when the flush fails; when
// AppendToRun declines the text, nothing is flushed and the link simply stays empty.
bool TeskInlineElements::WriteEmptyLink(TeskContext* context, HtmlData& data)
{
    if (!TeskReaderOutput::AppendToRun(context, data, EmptyLink))
        return true;
    return TeskReaderOutput::FlushTextRun(context, &data) != 0;
}

// Starts a link: flushes the text before it, ends a link still open, tells the host about the
// href, then sets the field and the group's link formatting. An anchor without href still opens a
// link and raises linkDepth, but gets neither link colour nor linkHasHref.
int TeskInlineElements::LinkOpen(TeskContext* context, HtmlData& data)
{
    if (!TeskReaderOutput::FlushTextRun(context, &data))
        return Parser::Stop;
    if (data.Group().linkOpen) {
        // An unclosed link ends where the next one starts.
        if (!data.linkContentWritten && !WriteEmptyLink(context, data))
            return Parser::Stop;
        // Balances the increment at the end of this method: with one unclosed link, the depth goes
        // from 1 to 0 and back to 1.
        if (data.linkDepth > 0)
            --data.linkDepth;
        Parser::PopGroup(data);
    }
    char href[Parser::ValueSize];
    const bool hasHref = Parser::Attribute(context, data, "href", href);
    // Long attribute text is rebuilt from href and name alone; other attributes are dropped. Two
    // values of 900 characters with their names, quotes and blanks take 2 * 908 = 1816 characters,
    // below the limit of 2000.
    if (std::strlen(data.attributes) >= 2000) {
        char name[Parser::ValueSize];
        const bool hasName = Parser::Attribute(context, data, "name", name);
        // Room for the values and their quotes: each is cut to fit.
        QByteArray rebuilt;
        if (hasHref)
            rebuilt += "href=\"" + QByteArray(href).left(900) + "\" ";
        if (hasName)
            rebuilt += "name=\"" + QByteArray(name).left(900) + "\" ";
        if (!hasHref && !hasName)
            rebuilt = "href=\"unknown\" ";
        TeskText::CopyOut(data.attributes, HtmlData::BufferSize + 1, rebuilt.constData());
    }
    if (hasHref) {
        // Decoding changes only the local copy that the host is shown. The field code below is
        // built from data.attributes and is not affected by it.
        if (!(context->flags & 0x400000))
            TeskPaths::DecodePercent(href);
        // The pointer refers to a buffer on this call's stack, so a host that needs the address
        // later has to copy it.
        TeskLibrary::Instance().NotifyHost(context, NotifyLink, context->editorWnd,
                                           reinterpret_cast<std::intptr_t>(href));
    }
    // The tag's style comes before the link colour and link flags, so that those have the last
    // word on an anchor with href.
    Parser::ApplyTagStyle(context, data);
    data.fieldCodeType = FieldHyperlink;
    TeskPaths::DecodeNumericRefs(data.fieldCodeData, data.attributes);
    // Fetched only now, because the pop above may have changed which group is current.
    HtmlGroup& g = data.Group();
    if (hasHref) {
        g.textColor = context->linkColor;
        g.charFlags |= context->linkStyle | 0x4000;
        g.linkHasHref = 1;
    }
    g.linkOpen = 1;
    data.linkContentWritten = 0;
    ++data.linkDepth;
    return Parser::Continue;
}

// Ends a link. A close without an open link, or at the outermost level, is ignored. The empty-link
// text has to be written before the pop and ClearField, while the link's group and field are still
// in force.
int TeskInlineElements::LinkClose(TeskContext* context, HtmlData& data)
{
    if (data.linkDepth <= 0 || data.currentGroup <= 0)
        return Parser::Continue;
    if (!data.linkContentWritten && !WriteEmptyLink(context, data))
        return Parser::Stop;
    if (Parser::IsInlineGroupOwned(data))
        Parser::PopGroup(data);
    --data.linkDepth;
    ClearField(data);
    return Parser::Continue;
}

// Opens or closes a page number field. Both directions flush and clear the field first; an opening
// tag then sets the type from its name, and an unknown name leaves it at 0, in which case the
// "code" attribute is not read.
int TeskInlineElements::PageField(TeskContext* context, HtmlData& data)
{
    if (!TeskReaderOutput::FlushTextRun(context, &data))
        return Parser::Stop;
    ClearField(data);
    if (!data.opening)
        return Parser::Continue;
    char value[Parser::ValueSize];
    if (Parser::Attribute(context, data, "name", value)) {
        if (qstricmp(value, "PageNo") == 0)
            data.fieldCodeType = FieldPageNumber;
        else if (qstricmp(value, "PageCount") == 0)
            data.fieldCodeType = FieldPageCount;
    }
    if (data.fieldCodeType && Parser::Attribute(context, data, "code", value))
        TeskPaths::WidenText(data.fieldCodeData, value);
    return Parser::Continue;
}

// Turns a font size attribute into a size code. A signed value is relative to the base and held to
// at least 1: with base 3, "+2" gives 5 and "-5" gives 1, while "+0" keeps the base as it is. An
// unsigned value is absolute and has 100 added: "4" gives 104, and "0" is raised to 101.
int TeskInlineElements::FontSizeCode(const char* value, int baseFontSize)
{
    const int n = BoundedNumber(value, nullptr);
    const char* p = value;
    while (*p == ' ')
        ++p;
    if (*p == '+' || *p == '-') {
        int size = baseFontSize + n;
        if (size < 1 && n != 0)
            size = 1;
        return size;
    }
    return n + 100 < 101 ? 101 : n + 100;
}

// Handles font and span, which share the saved font state. Opening pushes the state before the
// colour, face and size change, and the close pops it before leaving the group, so each push needs
// its pop.
int TeskInlineElements::FontOrSpan(TeskContext* context, HtmlData& data, bool font)
{
    if (!data.opening) {
        TeskCharFormat::PopFontState(context, data);
        if (Parser::IsInlineGroupOwned(data))
            Parser::PopGroup(data);
        return Parser::Continue;
    }
    char value[Parser::ValueSize];
    HtmlGroup& g = data.Group();
    if (!font) {
        // A style height asks the enclosing level for that block height.
        char style[Parser::ValueSize];
        char height[Parser::ValueSize];
        // The test for a group above 0 must stay first, since the height is stored in the group
        // one index below.
        if (data.currentGroup > 0 && Parser::StyleAttribute(context, data, style) &&
            TeskValues::GetCssProperty(context, style, "height", height)) {
            const int twips = TeskValues::ParseLength(context, &data, height, false, false, nullptr);
            if (twips > 0)
                data.groups[std::size_t(data.currentGroup - 1)].blockHeight = twips;
        }
        g.charDirection = 0;
        // 2 is right to left, 1 left to right; a missing or other value gives 0.
        if (Parser::Attribute(context, data, "dir", value))
            g.charDirection = qstricmp(value, "rtl") == 0 ? 2 : qstricmp(value, "ltr") == 0 ? 1 : 0;
    }
    // The class of the element was applied when its level opened.
    TeskCharFormat::PushFontState(context, data);
    if (font) {
        if (Parser::Attribute(context, data, "color", value))
            g.textColor = TeskColors::ParseColor(value);
        else if (g.classFlags & 0x100)
            g.textColor = g.classTextColor;
        if (Parser::Attribute(context, data, "face", value) && value[0]) {
            // Only the first face of the list is used, cut to 31 characters. Under style 12 it is
            // taken only if the editor reports a fixed pitch.
            if (char* comma = std::strchr(value, ','))
                *comma = 0;
            value[31] = 0;
            IKilnerEditor* editor = TeskLibrary::Instance().Editor();
            if (g.styleNumber != 12 || editor->KilnerIsFixedPitchFont(context->editorWnd, value))
                TeskText::CopyOut(g.fontName, int(sizeof g.fontName), value);
        }
        if (Parser::Attribute(context, data, "size", value) && value[0]) {
            // htmlFontSize and pointSize are alternatives: setting one clears the other, here and
            // in ReadSpanStyle.
            g.htmlFontSize = FontSizeCode(value, context->baseFontSize);
            g.pointSize = 0;
        }
    }
    // Comes last so that the tag's style is applied over the colour, face and size attributes.
    Parser::ApplyTagStyle(context, data);
    return Parser::Continue;
}

// Finds the size in a font shorthand. From the first "pt" it walks back over digits and dots, so
// "bold 12pt Arial" yields 12. Without "pt" or a size keyword, as in "16px Arial", the caller's
// points come back unchanged.
int TeskInlineElements::ShorthandPoints(const char* value, int defaultPoints, int points)
{
    if (const char* unit = std::strstr(value, "pt")) {
        const char* start = unit;
        while (start > value && ((start[-1] >= '0' && start[-1] <= '9') || start[-1] == '.'))
            --start;
        return TeskValues::HeldToInt(
            TeskValues::LeadingNumber(QByteArray(start, int(unit - start)).constData()));
    }
    // The first of these found: "xx-large" counts as "x-large", "x-small"
    // and "xx-small" as "small".
    if (std::strstr(value, "x-large"))
        return defaultPoints + 10;
    if (std::strstr(value, "large"))
        return defaultPoints + 4;
    if (std::strstr(value, "small"))
        return defaultPoints - 2;
    return points;
}

// Applies a style text to the current group, one property at a time. A property that is absent
// leaves the group as it was, except that text colour and background then fall back to the class
// values when classFlags has 0x100 or 0x200. The result is 1 in every case.
int TeskInlineElements::ReadSpanStyle(TeskContext* context, HtmlData& data, const char* style, int mode)
{
    char value[Parser::ValueSize];
    HtmlGroup& g = data.Group();
    const bool spanOrFont = Parser::TagIs(data, "span,font");
    if (TeskValues::GetCssProperty(context, style, "color", value))
        g.textColor = TeskColors::ParseColor(value);
    else if (g.classFlags & 0x100)
        g.textColor = g.classTextColor;
    // Only span and font colour the text's background.
    if (spanOrFont) {
        // A background property, even a transparent one or an image, keeps background-color and
        // the class from being consulted. Only its first word is read as a colour: "yellow none"
        // gives "yellow".
        if (TeskValues::GetCssProperty(context, style, "background", value)) {
            if (!std::strstr(value, "transparent") && !std::strstr(value, "url")) {
                if (char* blank = std::strchr(value, ' '))
                    *blank = 0;
                g.highlightColor = TeskColors::ParseColor(value);
            }
        } else if (TeskValues::GetCssProperty(context, style, "background-color", value)) {
            if (!std::strstr(value, "transparent"))
                g.highlightColor = TeskColors::ParseColor(value);
        } else if (g.classFlags & 0x200) {
            g.highlightColor = g.classBackground;
        }
    }
    // An inline weight is bold only when it says so ("bold", "bolder"); a
    // number is not, unlike in a style sheet.
    if (TeskValues::GetCssProperty(context, style, "font-weight", value)) {
        if (std::strstr(value, "bold"))
            g.charFlags |= 2;
        else if (std::strcmp(value, "normal") == 0)
            g.charFlags &= ~2;
    }
    // Any value other than italic or oblique clears the flag, whereas font-weight clears bold only
    // for "normal".
    if (TeskValues::GetCssProperty(context, style, "font-style", value))
        g.charFlags = std::strcmp(value, "italic") == 0 || std::strcmp(value, "oblique") == 0
                          ? g.charFlags | 4
                          : g.charFlags & ~4;
    if (TeskValues::GetCssProperty(context, style, "text-decoration", value)) {
        if (std::strstr(value, "underline"))
            g.charFlags |= 1;
        if (std::strstr(value, "line-through"))
            g.charFlags |= 8;
        // Clears underline and strike together: 1 + 8 = 9.
        if (std::strcmp(value, "none") == 0)
            g.charFlags &= ~9;
    }
    if (TeskValues::GetCssProperty(context, style, "font-family", value)) {
        if (char* comma = std::strchr(value, ','))
            *comma = 0;
        TeskText::TrimBlanks(value);
        QByteArray face(value);
        // Drops the quotes around the name: 'Courier New' with its quotes has 13 characters, and
        // the 11 from index 1 remain.
        if (face.startsWith('\'') || face.startsWith('"'))
            face = face.mid(1, face.size() - 2);
        TeskText::CopyOut(g.fontName, int(sizeof g.fontName), face.left(31).constData());
    }
    if (TeskValues::GetCssProperty(context, style, "font-size", value)) {
        g.htmlFontSize = 0;
        // The current size is passed as the fallback, so an unrecognised value leaves pointSize
        // alone.
        g.pointSize = InlineFontPoints(context, data, value, g.pointSize);
    }
    if (TeskValues::GetCssProperty(context, style, "vertical-align", value)) {
        if (std::strstr(value, "super"))
            g.charFlags |= 0x10;
        else if (std::strstr(value, "sub"))
            g.charFlags |= 0x20;
    }
    if (TeskValues::GetCssProperty(context, style, "text-transform", value))
        g.charFlags = std::strstr(value, "uppercase") ? g.charFlags | 0x10000 : g.charFlags & ~0x10000;
    // The shorthand is read after the single properties, so a size or family found in it replaces
    // theirs wherever it stands in the style. Its words only add flags; none are cleared.
    if (TeskValues::GetCssProperty(context, style, "font", value)) {
        const struct
        {
            const char* word;
            int flag;
        } words[] = {{"bold", 2}, {"italic", 4}, {"underline", 1}, {"line-through", 8}};
        for (const auto& word : words) {
            if (std::strstr(value, word.word))
                g.charFlags |= word.flag;
        }
        if (std::strstr(value, "super"))
            g.charFlags |= 0x10;
        else if (std::strstr(value, "sub"))
            g.charFlags |= 0x20;
        g.pointSize = ShorthandPoints(value, context->styleFonts[0].points, g.pointSize);
        g.htmlFontSize = 0;
        const QByteArray family = QuotedFamily(value).left(31);
        if (!family.isEmpty()) {
            // In pre text only a face of fixed pitch keeps the text aligned.
            const bool fixedOnly = mode == 1 || g.styleNumber == 12;
            if (!fixedOnly || TeskLibrary::Instance().Editor()->KilnerIsFixedPitchFont(context->editorWnd,
                                                                                       family.constData()))
                TeskText::CopyOut(g.fontName, int(sizeof g.fontName), family.constData());
        }
    }
    // A visible bottom border is shown as an underline. Being tested last, it sets the flag even
    // after a text-decoration of "none".
    if (spanOrFont && TeskValues::GetCssProperty(context, style, "border-bottom", value) &&
        TeskCssDeclarations::BorderWidthOf(context, &data, value) > 0)
        g.charFlags |= 1;
    return 1;
}

// Reads up to four comma-separated numbers; whatever is missing, or a null text, leaves zeros.
// "10,20,,40" gives 10, 20, 0, 40, and "10 20" gives 10 and three zeros, because only a comma
// leads on to the next number.
void TeskInlineElements::ReadCoords(const char* text, int coords[4])
{
    for (int i = 0; i < 4; ++i)
        coords[i] = 0;
    const char* p = text ? text : "";
    for (int i = 0; i < 4 && *p; ++i) {
        coords[i] = BoundedNumber(p, &p);
        // Searching for the comma from where the number stopped skips anything in between, such as
        // the percent sign in "5%,7".
        const char* comma = std::strchr(p, ',');
        if (!comma)
            break;
        p = comma + 1;
    }
}
