/*
 * Turns the text of CSS declarations into a StyleRule and answers the smaller questions of list
 * styles and border widths. ParseCssDeclarations clears the rule, then looks up one property after
 * another, converts its value to twips, colours or flag bits, and sets a mask bit for most of
 * them, so that a stored zero differs from a property not given. Border values pass through
 * ParseBorder, which SideBorder and BorderWidthOf share. The lookups run in a fixed order that
 * carries meaning: shorthands come before single sides, the font size before letter spacing, and
 * border-style after the border widths.
 */
#include "TeskCssDeclarations.h"

#include "HtmlData.h"
#include "StyleRule.h"
#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskTables.h"
#include "TeskText.h"
#include "TeskValues.h"

#include <QByteArray>
#include <QList>

#include <cstring>

namespace {

using SheetRule = StyleRule;

// Compares without regard to case, and the length test keeps text + n - m from pointing before the
// start when the text is shorter than the unit.
bool EndsWithUnit(const char* text, const char* tail)
{
    const std::size_t n = std::strlen(text), m = std::strlen(tail);
    return n >= m && qstricmp(text + n - m, tail) == 0;
}

bool IsKeyword(const char* value, const char* word)
{
    return qstricmp(value, word) == 0;
}

// The dots per inch used to turn pixels into twips (1440 to the inch). A missing context and a
// zero-filled one both give 96, so callers can divide by the answer.
int SheetDpi(const TeskContext* context, bool horizontal)
{
    const int dpi = context ? (horizontal ? context->dpiX : context->dpiY) : 96;
    return dpi > 0 ? dpi : 96;
}

// The point size that stands in where no size is known.
int SheetFallbackPoints(const TeskContext* context)
{
    // Without a context, or with style font 0 still zero, 12 points is answered, so an em is then
    // 240 twips.
    const int points = context ? context->styleFonts[0].points : 0;
    return points > 0 ? points : 12;
}

// The property's value, trimmed of blanks; false when it is absent or empty.
bool SheetProperty(TeskContext* context, const char* text, const char* name, char* value)
{
    if (!TeskValues::GetCssProperty(context, text, name, value))
        return false;
    TeskText::TrimBlanks(value);
    return value[0] != 0;
}

// A margin or indent: the first length, horizontal, a percentage taken of
// the text area's width.
int MarginLength(TeskContext* context, HtmlData* data, const char* value, int* em)
{
    // A percentage comes back from ParseLengthEx as a negative number with percent set, hence the
    // minus sign below. With -10 and a text area 600 pixels wide, 60 pixels remain, which at 96
    // dpi are 900 twips. Without data the width is 0, and so is the margin.
    int percent = 0;
    const int length = TeskValues::ParseLengthEx(context, data, value, true, true, &percent, em);
    if (!percent)
        return length;
    const long long width = data ? data->textAreaWidth : 0;
    return TeskText::MulDiv(static_cast<long long>(-length) * width / 100, 1440, SheetDpi(context, true));
}

// Answers twips for absolute sizes and a negative number for percentages, so the sign tells the
// two apart. An em size is positive but also sets FontSizeEm in unitFlags. When given ends up
// false the answer is 0 and the caller must leave the rule's size unset; unitFlags and given must
// not be null.
int FontSizeValue(TeskContext* context, const char* value, unsigned* unitFlags, bool* given)
{
    *given = true;
    const int keyword = TeskCssDeclarations::FontSizeKeyword(value);
    if (keyword >= 0)
        return keyword;
    const double number = TeskValues::LeadingNumber(value);
    if (EndsWithUnit(value, "pt"))
        return TeskValues::HeldToInt(number * 20);
    // An em is written against a 12 point font, 240 twips: 1.5em gives 360, and the flag tells
    // that the number is relative.
    if (EndsWithUnit(value, "em")) {
        *unitFlags |= SheetRule::FontSizeEm;
        return TeskValues::HeldToInt(number * 240);
    }
    // The fraction is cut off before scaling: 16.7px counts as 16 pixels and gives 240 twips at 96
    // dpi.
    if (EndsWithUnit(value, "px"))
        return TeskText::MulDiv(static_cast<long long>(number), 1440, SheetDpi(context, false));
    // 150% is stored as -150.
    if (EndsWithUnit(value, "%"))
        return -TeskValues::HeldToInt(number);
    // A number with none of these units is read as pixels, but only from 1 upwards; anything less
    // counts as no size at all.
    if (number >= 1)
        return TeskText::MulDiv(static_cast<long long>(number), 1440, SheetDpi(context, false));
    *given = false;
    return 0;
}

// The blank-separated words of a value, at most `most`.
QList<QByteArray> ValueWords(const char* value, int most)
{
    QList<QByteArray> words;
    // Splitting at single blanks leaves an empty piece between two neighbouring blanks, which is
    // skipped. Other white space does not separate words here, which is why ParseCssDeclarations
    // turns tabs and line ends into blanks first.
    for (const QByteArray& word : QByteArray(value).split(' ')) {
        if (word.isEmpty())
            continue;
        // Words past the limit are dropped without notice, so callers can rely on the size never
        // exceeding it.
        if (words.size() == most)
            break;
        words.append(word);
    }
    return words;
}

// Stores the border of one side. A null value is allowed and changes nothing, because ParseBorder
// then reports neither width nor colour. For "none" it reports a width of 0, which is stored with
// its bit, so the side is known to have no border.
void SideBorder(TeskContext* context, HtmlData* data, const char* value, SheetRule* rule, int side,
                unsigned widthBit, unsigned colorBit)
{
    int hasWidth = 0, width = 0, hasColor = 0;
    KilnerColor color = 0;
    TeskCssDeclarations::ParseBorder(context, data, value, &hasWidth, &width, &hasColor, &color);
    if (hasWidth) {
        rule->sideWidth[side] = width;
        rule->boxMask |= widthBit;
    }
    if (hasColor) {
        rule->sideColor[side] = color;
        rule->boxMask |= colorBit;
    }
}

// Lets the border styles decide which widths already in the rule count. The width bits are
// remembered and cleared, then set again only for visible styles, so this has to run after every
// other border property. For a border width of 20 and "solid none", all four sides get width 20,
// BorderWidth stays cleared, and only the top and bottom bits are set.
void ApplyBorderStyle(TeskContext* context, HtmlData* data, const char* value, SheetRule* rule)
{
    const bool hadWidth = rule->propertyMask & SheetRule::BorderWidth;
    bool sidesSet = rule->boxMask & SheetRule::SideWidths;
    rule->propertyMask &= ~unsigned(SheetRule::BorderWidth);
    rule->boxMask &= ~unsigned(SheetRule::SideWidths);
    // A common width is spread over the four sides, since with several styles the sides can differ
    // and one BorderWidth bit could not express that.
    if (hadWidth && !sidesSet) {
        for (int side = 0; side < 4; ++side) {
            rule->sideWidth[side] = rule->borderWidth;
            rule->sideColor[side] = rule->borderColor;
        }
        sidesSet = true;
    }
    // The usual CSS order for one to four values applies below: all sides; vertical then
    // horizontal; top, horizontal, bottom; or clockwise from the top.
    const QList<QByteArray> words = ValueWords(value, 4);
    QList<bool> counts;
    for (const QByteArray& word : words)
        counts.append(TeskCssDeclarations::IsVisibleBorderStyle(context, data, word.constData()) != 0);
    const auto set = [rule](bool counted, unsigned bits) {
        if (counted)
            rule->boxMask |= bits;
    };
    switch (words.size()) {
    case 1:
        // One visible style restores what was there before: the common width if the rule had one,
        // and the side widths. With an invisible style both stay cleared.
        if (counts[0]) {
            if (hadWidth)
                rule->propertyMask |= SheetRule::BorderWidth;
            if (sidesSet)
                rule->boxMask |= SheetRule::SideWidths;
        }
        break;
    case 2:
        set(counts[0], SheetRule::TopWidth | SheetRule::BottomWidth);
        set(counts[1], SheetRule::LeftWidth | SheetRule::RightWidth);
        break;
    case 3:
        set(counts[0], SheetRule::TopWidth);
        set(counts[1], SheetRule::LeftWidth | SheetRule::RightWidth);
        set(counts[2], SheetRule::BottomWidth);
        break;
    case 4:
        set(counts[0], SheetRule::TopWidth);
        set(counts[1], SheetRule::RightWidth);
        set(counts[2], SheetRule::BottomWidth);
        set(counts[3], SheetRule::LeftWidth);
        break;
    default:
        break;
    }
}

// 0xFFFFFF means "no colour", so a white background is stored as 0xFEFEFE, which ColorToHtml
// writes as white again.
KilnerColor SheetBackground(const char* value)
{
    const KilnerColor color = TeskColors::ParseColor(value);
    return color == 0xFFFFFF ? 0xFEFEFE : color;
}

} // namespace

// Answers the size in twips, or -1 when the value is none of the keywords, which callers tell by
// the sign. Each keyword is a factor 1.25 away from its neighbour, with medium at 1, and fractions
// are cut off: a base of 240 would make large 300 and x-large 375.
int TeskCssDeclarations::FontSizeKeyword(const char* value)
{
    struct Keyword
    {
        const char* name;
        double factor;
    };
    static const Keyword keywords[] = {
        {"xx-small", 1 / (1.25 * 1.25 * 1.25)},
        {"x-small", 1 / (1.25 * 1.25)},
        {"small", 1 / 1.25},
        {"medium", 1.0},
        {"large", 1.25},
        {"x-large", 1.25 * 1.25},
        {"xx-large", 1.25 * 1.25 * 1.25},
    };
    const int base = (TeskTables::FontSize(4) - 1) * 20;
    for (const Keyword& keyword : keywords) {
        if (IsKeyword(value, keyword.name))
            return int(base * keyword.factor);
    }
    return -1;
}

// Fills the rule from length bytes of text; the answer is 1 in every case, so success has to be
// read from the masks. Properties are fetched by name, so where two set the same field the later
// block here wins, not the later declaration in the text: margin-left overrides margin even when
// margin is written after it.
int TeskCssDeclarations::ParseCssDeclarations(TeskContext* context, HtmlData* data, const char* text,
                                              int length, StyleRule* rule)
{
    if (!rule)
        return 1;
    // All masks start at zero, meaning nothing was specified, and null or empty text leaves the
    // rule that way. Clearing by bytes requires StyleRule to remain plain data.
    std::memset(rule, 0, sizeof *rule);
    if (!text || length <= 0)
        return 1;
    // The copy adds the terminator that the lookups need and can be changed without touching the
    // caller's text. css points into it, so declarations must not be modified after that.
    QByteArray declarations(text, length);
    declarations.replace('\n', ' ').replace('\r', ' ').replace('\t', ' ');
    const char* css = declarations.constData();
    // One buffer serves all properties, so each value has to be used up or copied before the next
    // lookup overwrites it.
    char value[TeskValues::ValueSize];

    if (SheetProperty(context, css, "font-family", value)) {
        // Only the first family of the list is kept: "Arial, sans-serif" becomes "Arial".
        if (char* comma = std::strchr(value, ','))
            *comma = 0;
        TeskText::CopyOut(rule->fontName, 32, value);
        rule->propertyMask |= SheetRule::FontName;
    }
    if (SheetProperty(context, css, "font-style", value)) {
        // The mask bit says that the property was given and the character flag says whether it is
        // on. "normal" therefore sets the bit without the flag, which differs from not mentioning
        // the style. The other character properties below follow the same pattern.
        rule->propertyMask |= SheetRule::Italic;
        if (IsKeyword(value, "italic") || IsKeyword(value, "oblique"))
            rule->charFlags |= 4;
    }
    if (SheetProperty(context, css, "font-weight", value)) {
        rule->propertyMask |= SheetRule::Bold;
        if (IsKeyword(value, "bold") || IsKeyword(value, "bolder") || IsKeyword(value, "600") ||
            IsKeyword(value, "700") || IsKeyword(value, "800"))
            rule->charFlags |= 2;
    }
    if (SheetProperty(context, css, "font-size", value)) {
        bool given = false;
        const int size = FontSizeValue(context, value, &rule->unitFlags, &given);
        if (given) {
            rule->fontSize = size;
            rule->propertyMask |= SheetRule::FontSize;
        }
    }
    if (SheetProperty(context, css, "letter-spacing", value)) {
        const double number = TeskValues::LeadingNumber(value);
        bool given = true;
        int spacing = 0;
        if (EndsWithUnit(value, "pt")) {
            spacing = TeskValues::HeldToInt(number * 20);
        } else if (EndsWithUnit(value, "px")) {
            spacing = TeskText::MulDiv(static_cast<long long>(number), 1440, SheetDpi(context, false));
        } else if (EndsWithUnit(value, "em")) {
            // An em of spacing is taken of the rule's own font size, which is why font-size must
            // be read earlier. With a size of 240 twips, 0.5em gives 120; without a size, the
            // points of style font 0 stand in.
            const int own = rule->fontSize < 0 ? -rule->fontSize : rule->fontSize;
            spacing = (rule->propertyMask & SheetRule::FontSize) && own
                          ? TeskValues::HeldToInt(number * own)
                          : TeskValues::HeldToInt(number * SheetFallbackPoints(context) * 20);
        } else if (number > 0) {
            // A bare number is read as points and has to be above zero; otherwise the spacing
            // counts as not given.
            spacing = TeskValues::HeldToInt(number * 20);
        } else {
            given = false;
        }
        if (given) {
            rule->letterSpacing = spacing;
            rule->propertyMask |= SheetRule::LetterSpacing;
        }
    }
    if (SheetProperty(context, css, "font-variant", value)) {
        rule->propertyMask |= SheetRule::SmallCaps;
        if (IsKeyword(value, "small-caps"))
            rule->charFlags |= 0x20000;
    }
    if (SheetProperty(context, css, "text-decoration", value)) {
        // Both bits are set whatever the value, so "none" states that neither line is wanted. The
        // words are searched for inside the value because it can name both at once.
        rule->propertyMask |= SheetRule::Underline | SheetRule::LineThrough;
        if (std::strstr(value, "underline"))
            rule->charFlags |= 1;
        if (std::strstr(value, "line-through"))
            rule->charFlags |= 8;
    }
    if (SheetProperty(context, css, "visibility", value)) {
        rule->propertyMask |= SheetRule::Hidden;
        if (IsKeyword(value, "hidden"))
            rule->charFlags |= 0x40;
    }
    // Direction has no mask bit; 0 covers both an absent property and any other word.
    if (SheetProperty(context, css, "direction", value))
        rule->direction = IsKeyword(value, "rtl") ? 2 : IsKeyword(value, "ltr") ? 1 : 0;
    if (SheetProperty(context, css, "margin", value)) {
        int margin = MarginLength(context, data, value, nullptr);
        // A zero margin becomes 1 twip here and for margin-left, so the field differs from one
        // that was never set. The right, top and bottom properties below keep a zero as it is.
        if (margin == 0)
            margin = 1;
        rule->leftMargin = rule->rightMargin = rule->topMargin = rule->bottomMargin = margin;
        rule->propertyMask |=
            SheetRule::LeftMargin | SheetRule::RightMargin | SheetRule::TopMargin | SheetRule::BottomMargin;
    }
    if (SheetProperty(context, css, "margin-left", value)) {
        int em = 0;
        int margin = MarginLength(context, data, value, &em);
        if (margin == 0)
            margin = 1;
        // The left margin is the one margin whose em unit is recorded in the rule.
        if (em)
            rule->unitFlags |= SheetRule::LeftMarginEm;
        rule->leftMargin = margin;
        rule->propertyMask |= SheetRule::LeftMargin;
    }
    if (SheetProperty(context, css, "margin-right", value)) {
        rule->rightMargin = MarginLength(context, data, value, nullptr);
        rule->propertyMask |= SheetRule::RightMargin;
    }
    if (SheetProperty(context, css, "margin-top", value)) {
        rule->topMargin = MarginLength(context, data, value, nullptr);
        rule->propertyMask |= SheetRule::TopMargin;
    }
    if (SheetProperty(context, css, "margin-bottom", value)) {
        rule->bottomMargin = MarginLength(context, data, value, nullptr);
        rule->propertyMask |= SheetRule::BottomMargin;
    }
    if (SheetProperty(context, css, "color", value)) {
        rule->textColor = TeskColors::ParseColor(value);
        rule->propertyMask |= SheetRule::TextColor;
    }
    // A shorthand that mentions a url is skipped altogether, including any colour in it. A
    // background-color read afterwards replaces what is stored here.
    if (SheetProperty(context, css, "background", value) && !IsKeyword(value, "transparent") &&
        !IsKeyword(value, "none") && !std::strstr(value, "url")) {
        rule->background = SheetBackground(value);
        rule->propertyMask |= SheetRule::Background;
    }
    if (SheetProperty(context, css, "background-color", value) && !IsKeyword(value, "transparent")) {
        rule->background = SheetBackground(value);
        rule->propertyMask |= SheetRule::Background;
    }
    if (SheetProperty(context, css, "vertical-align", value)) {
        // The value ends up in one of two places: the four alignment words set verticalAlign,
        // while super and sub become character flags. Any other word leaves the field at 0 and
        // sets no bit.
        rule->verticalAlign = 0;
        const struct
        {
            const char* name;
            int align;
        } aligns[] = {{"baseline", 4}, {"top", 1}, {"bottom", 2}, {"middle", 3}};
        for (const auto& align : aligns) {
            if (IsKeyword(value, align.name)) {
                rule->verticalAlign = align.align;
                rule->propertyMask |= SheetRule::VerticalAlign;
            }
        }
        if (IsKeyword(value, "super")) {
            rule->charFlags |= 0x10;
            rule->propertyMask |= SheetRule::Superscript;
        } else if (IsKeyword(value, "sub")) {
            rule->charFlags |= 0x20;
            rule->propertyMask |= SheetRule::Subscript;
        }
    }
    if (SheetProperty(context, css, "text-transform", value)) {
        rule->propertyMask |= SheetRule::Capitals;
        if (IsKeyword(value, "capitalize") || IsKeyword(value, "uppercase"))
            rule->charFlags |= 0x10000;
    }
    if (SheetProperty(context, css, "text-align", value)) {
        // Left is the fallback: 1024 is stored for "left" and for any word not listed.
        rule->alignment = IsKeyword(value, "right")     ? 2
                          : IsKeyword(value, "center")  ? 1
                          : IsKeyword(value, "justify") ? 2048
                                                        : 1024;
        rule->propertyMask |= SheetRule::Alignment;
    }
    if (SheetProperty(context, css, "text-indent", value)) {
        rule->textIndent = MarginLength(context, data, value, nullptr);
        rule->propertyMask |= SheetRule::TextIndent;
    }
    if (SheetProperty(context, css, "width", value)) {
        rule->width = TeskValues::ParseLength(context, data, value, true, true, nullptr);
        rule->propertyMask |= SheetRule::Width;
    }
    if (SheetProperty(context, css, "height", value)) {
        rule->height = TeskValues::ParseLength(context, data, value, true, true, nullptr);
        rule->propertyMask |= SheetRule::Height;
    }
    if (SheetProperty(context, css, "padding", value)) {
        const int padding = TeskValues::ParseLength(context, data, value, true, true, nullptr);
        for (int& side : rule->padding)
            side = padding;
        rule->boxMask |= SheetRule::LeftPadding | SheetRule::RightPadding | SheetRule::TopPadding |
                         SheetRule::BottomPadding;
    }
    // The index is the position in rule->padding: left, right, top, bottom. Running after the
    // shorthand, a single side replaces just its own entry.
    const struct
    {
        const char* name;
        int index;
        unsigned bit;
    } paddings[] = {{"padding-left", 0, SheetRule::LeftPadding},
                    {"padding-right", 1, SheetRule::RightPadding},
                    {"padding-top", 2, SheetRule::TopPadding},
                    {"padding-bottom", 3, SheetRule::BottomPadding}};
    for (const auto& padding : paddings) {
        if (SheetProperty(context, css, padding.name, value)) {
            rule->padding[padding.index] = TeskValues::ParseLength(context, data, value, true, true, nullptr);
            rule->boxMask |= padding.bit;
        }
    }
    if (SheetProperty(context, css, "border-width", value)) {
        rule->borderWidth = TeskValues::ParseLength(context, data, value, true, false, nullptr);
        rule->propertyMask |= SheetRule::BorderWidth;
    }
    if (SheetProperty(context, css, "border-color", value) && !IsKeyword(value, "transparent")) {
        rule->borderColor = TeskColors::ParseColor(value);
        rule->propertyMask |= SheetRule::BorderColor;
    }
    if (SheetProperty(context, css, "border", value)) {
        int hasWidth = 0, width = 0, hasColor = 0;
        KilnerColor color = 0;
        ParseBorder(context, data, value, &hasWidth, &width, &hasColor, &color);
        // BorderNone marks a border property that yields no width, such as "none" or "0". "solid
        // red" does not get here, since ParseBorder gives it a width of 50.
        if (width > 0) {
            rule->borderWidth = width;
            rule->propertyMask |= SheetRule::BorderWidth;
        } else {
            rule->boxMask |= SheetRule::BorderNone;
        }
        if (hasColor) {
            rule->borderColor = color;
            rule->propertyMask |= SheetRule::BorderColor;
        }
    }
    // An absent property is passed as null rather than as the buffer, which could still hold the
    // value of an earlier lookup.
    SideBorder(context, data, SheetProperty(context, css, "border-top", value) ? value : nullptr, rule,
               SheetRule::Top, SheetRule::TopWidth, SheetRule::TopColor);
    SideBorder(context, data, SheetProperty(context, css, "border-bottom", value) ? value : nullptr, rule,
               SheetRule::Bottom, SheetRule::BottomWidth, SheetRule::BottomColor);
    SideBorder(context, data, SheetProperty(context, css, "border-left", value) ? value : nullptr, rule,
               SheetRule::Left, SheetRule::LeftWidth, SheetRule::LeftColor);
    SideBorder(context, data, SheetProperty(context, css, "border-right", value) ? value : nullptr, rule,
               SheetRule::Right, SheetRule::RightWidth, SheetRule::RightColor);
    // Has to follow all the width properties above, because it withdraws or redistributes the
    // width bits they set.
    if (SheetProperty(context, css, "border-style", value))
        ApplyBorderStyle(context, data, value, rule);
    // Only "always" has an effect; here the bit itself is the whole information.
    if (SheetProperty(context, css, "page-break-before", value) && IsKeyword(value, "always"))
        rule->propertyMask |= SheetRule::PageBreakBefore;
    if (SheetProperty(context, css, "page-break-after", value) && IsKeyword(value, "always"))
        rule->propertyMask |= SheetRule::PageBreakAfter;
    if (SheetProperty(context, css, "list-style-type", value)) {
        ListStyleValues(context, data, value, &rule->listBullet, &rule->listNumbering);
        rule->boxMask |= SheetRule::ListStyle;
    }
    return 1;
}

// Both results are always determined, starting from bullet 1 and numbering 0, and a style replaces
// just the part it concerns: "circle" gives 111 and 0, "upper-roman" 1 and 1. An unknown or null
// value keeps the defaults; "disc" is not in the table and so gets the same result as its "disk"
// row. Either output pointer may be null.
int TeskCssDeclarations::ListStyleValues(TeskContext*, HtmlData*, const char* value, int* bullet,
                                         int* numbering)
{
    int b = 1, n = 0;
    char word[TeskValues::ValueSize];
    TeskText::CopyOut(word, int(sizeof word), value ? value : "");
    TeskText::TrimBlanks(word);
    const struct
    {
        const char* name;
        int bullet; // -1: unchanged
        int numbering;
    } styles[] = {
        {"none", 255, 255},     {"circle", 111, -1},    {"disk", 1, -1},
        {"square", 3, -1},      {"decimal", -1, 0},     {"decimal-leading-zero", -1, 22},
        {"lower-alpha", -1, 4}, {"lower-greek", -1, 4}, {"lower-latin", -1, 4},
        {"lower-roman", -1, 2}, {"upper-alpha", -1, 3}, {"upper-latin", -1, 3},
        {"upper-roman", -1, 1},
    };
    for (const auto& style : styles) {
        if (IsKeyword(word, style.name)) {
            if (style.bullet >= 0)
                b = style.bullet;
            if (style.numbering >= 0)
                n = style.numbering;
        }
    }
    if (bullet)
        *bullet = b;
    if (numbering)
        *numbering = n;
    return 1;
}

// "dotted" counts as not visible, like "none" and "hidden". Every other word, and null, counts as
// visible.
int TeskCssDeclarations::IsVisibleBorderStyle(TeskContext*, HtmlData*, const char* word)
{
    return word && (IsKeyword(word, "none") || IsKeyword(word, "hidden") || IsKeyword(word, "dotted")) ? 0
                                                                                                       : 1;
}

// Answers twips: thin is 1 point, medium 2.5 and thick 4. Any other word is left to ParseLength.
int TeskCssDeclarations::BorderWidthValue(TeskContext* context, HtmlData* data, const char* word)
{
    if (IsKeyword(word, "thin"))
        return 20;
    if (IsKeyword(word, "medium"))
        return 50;
    if (IsKeyword(word, "thick"))
        return 80;
    return TeskValues::ParseLength(context, data, word, true, false, nullptr);
}

// Reads width, style and colour in whatever order they come. Any output pointer may be null; the
// others are always written, with zeros when the value is null or blank. A hasWidth of 1 with
// width 0 means a border explicitly switched off, as opposed to no width being mentioned.
int TeskCssDeclarations::ParseBorder(TeskContext* context, HtmlData* data, const char* value, int* hasWidth,
                                     int* width, int* hasColor, KilnerColor* color)
{
    int outHasWidth = 0, outWidth = 0, outHasColor = 0;
    KilnerColor outColor = 0;
    bool none = false, solid = false;
    const QList<QByteArray> words = ValueWords(value ? value : "", 9);
    for (int i = 0; i < words.size(); ++i) {
        const char* word = words[i].constData();
        const char first = word[0];
        if ((first >= '0' && first <= '9') || first == '.' || IsKeyword(word, "thin") ||
            IsKeyword(word, "medium") || IsKeyword(word, "thick")) {
            // "none" wins in either order: "none 2px" skips the width here, and "2px none" has it
            // reset to 0 below.
            if (!none) {
                outWidth = BorderWidthValue(context, data, word);
                outHasWidth = 1;
            }
        } else if (IsKeyword(word, "none")) {
            none = true;
            outWidth = 0;
            outHasWidth = 1;
        } else if (IsKeyword(word, "solid")) {
            solid = true;
        } else {
            QByteArray colorText = words[i].toLower();
            // "rgb(255, 0, 0)" was split into three words and is joined again. Moving i past them
            // keeps "0," from being read as a width, and the bound keeps the two extra words
            // inside the list.
            if (colorText.startsWith("rgb(") && i + 2 < words.size()) {
                colorText += ' ' + words[i + 1] + ' ' + words[i + 2];
                i += 2;
            }
            int found = 0;
            const KilnerColor parsed = TeskColors::ParseColorEx(colorText.constData(), &found);
            // Words that are no colour, such as other style names, are ignored.
            if (found) {
                outHasColor = 1;
                outColor = parsed;
            }
        }
    }
    // A colour or "solid" alone implies a border, which gets the medium width of 50. After "none"
    // hasWidth is already 1, so "none red" keeps width 0.
    if (!outHasWidth && (outHasColor || solid)) {
        outWidth = 50;
        outHasWidth = 1;
    }
    if (hasWidth)
        *hasWidth = outHasWidth;
    if (width)
        *width = outWidth;
    if (hasColor)
        *hasColor = outHasColor;
    if (color)
        *color = outColor;
    return 1;
}

// Answers 0 both for a border switched off and for a value without any width; callers that must
// tell them apart need ParseBorder.
int TeskCssDeclarations::BorderWidthOf(TeskContext* context, HtmlData* data, const char* value)
{
    int hasWidth = 0;
    int width = 0;
    ParseBorder(context, data, value, &hasWidth, &width, nullptr, nullptr);
    return hasWidth ? width : 0;
}
