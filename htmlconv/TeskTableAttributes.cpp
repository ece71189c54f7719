/*
 * Works out the format of a table cell from three sources: the class values held on the current
 * group, the attributes of the tag, and its style attribute, which is read last and so replaces
 * what came before. Border widths, cell width and padding are in twips, while cell spacing and the
 * top and bottom paddings are in pixels, so conversions by the context's resolution run through
 * all of it. Background names pass through one routine that strips their wrapping and loads the
 * picture. Apart from this, a class's outline can be set on a finished cell straight from the rule
 * table.
 */
#include "TeskTableAttributes.h"

#include "HtmlData.h"
#include "StyleRule.h"
#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskCssDeclarations.h"
#include "TeskHtmlScanner.h"
#include "TeskLibrary.h"
#include "TeskPictureElements.h"
#include "TeskStyleSheet.h"
#include "TeskTableReader.h"
#include "TeskTagParser.h"
#include "TeskText.h"
#include "TeskValues.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The format's border arrays run left, right, top, bottom; a class rule's
// sides run top, bottom, left, right.
constexpr int TaFormatSideOfClassSide[4] = {2, 3, 0, 1};

bool TaIs(const char* value, const char* word)
{
    return qstricmp(value, word) == 0;
}

// A background of exactly 0xFFFFFF is stored as 0xFEFEFE, one step lower in each channel; other
// colours pass unchanged.
std::uint32_t TaKeepWhite(std::uint32_t color)
{
    return color == 0xFFFFFF ? 0xFEFEFE : color;
}

// The four results are the bits of the mask 0xC03 (0x800 + 0x400 + 2 + 1) that ReadCellAttributes
// takes from paraFlags, so both sources give the same kind of value. 0 means an unknown word, and
// callers then keep the alignment they have.
int TaAlignmentOf(const char* value)
{
    if (TaIs(value, "center") || TaIs(value, "middle"))
        return 1;
    if (TaIs(value, "right"))
        return 2;
    if (TaIs(value, "justify"))
        return 0x800;
    if (TaIs(value, "left"))
        return 0x400;
    return 0;
}

// A class rule's vertical alignment (1 top, 2 bottom, 3 middle, 4
// baseline) as a cell's; -1 for none.
int TaClassVerticalAlign(int value)
{
    // Top gives 0, a real result, so "none" needs the -1; the caller tests for >= 0.
    switch (value) {
    case 1:
        return 0;
    case 2:
        return 0x2000;
    case 3:
        return 0x1000;
    case 4:
        return 0x10000;
    default:
        return -1;
    }
}

bool TaCss(TeskContext* context, const char* style, const char* name, char* value)
{
    return TeskValues::GetCssProperty(context, style, name, value) != 0;
}

// Sums of lengths held to the int range: a page can give lengths near its ends.
int TaHeld(long long value)
{
    // The low end is -INT_MAX rather than INT_MIN, so a held value can still be negated.
    return value > INT_MAX ? INT_MAX : value < -INT_MAX ? -INT_MAX : int(value);
}

// Left and right paddings (twips, their sum) share out as the cell's
// padding: half of the sum on each side.
void TaHalvePadding(TeskContext* context, HtmlCellFormat& format, long long sum)
{
    // The share that paddingPixels stood for is taken out before the new half goes in, so a second
    // call replaces the first instead of adding to it. At 96 dpi, padding 30 with paddingPixels 2
    // and a sum of 240 gives 30 - 30 + 120 = 120, then 8 pixels. The old paddingPixels is needed
    // here, so it must be overwritten last.
    format.padding =
        TaHeld(static_cast<long long>(std::max(0, format.padding)) -
               TeskTableAttributes::PixelsToTwips(format.paddingPixels, context->dpiX) + sum / 2);
    format.paddingPixels = TeskTableAttributes::TwipsToPixels(TaHeld(sum / 2), context->dpiX);
}

bool TaStartsWithUrl(const char* value)
{
    return qstrnicmp(value, "url", 3) == 0;
}

} // namespace

int TeskTableAttributes::PixelsToTwips(int pixels, int dpi)
{
    // There are 1440 twips to the inch, so one pixel at 96 dpi is 15 twips. A resolution of zero
    // or less counts as 96, which in TwipsToPixels also avoids a division by zero or less here.
    return TeskText::MulDiv(pixels, 1440, dpi > 0 ? dpi : 96);
}

int TeskTableAttributes::TwipsToPixels(int twips, int dpi)
{
    return TeskText::MulDiv(twips, dpi > 0 ? dpi : 96, 1440);
}

// Strips "url(...)" and then one pair of quotes from a background value and loads what is left.
// Answers 0 for a null or empty name and for "none", otherwise the loader's result, of which only
// values above zero count as a picture.
int TeskTableAttributes::BackgroundPicture(TeskContext* context, const char* value)
{
    if (!value)
        return 0;
    char name[TeskTagParser::ValueSize];
    TeskText::CopyOut(name, int(sizeof name), value);
    TeskText::TrimBlanks(name);
    std::size_t length = std::strlen(name);
    // "url()" is the shortest form, hence 5. For "url(a.png)" the length is 10 and 7 bytes move:
    // five of the name, the zero put over the bracket and the old closing zero.
    if (length >= 5 && TaStartsWithUrl(name) && name[3] == '(' && name[length - 1] == ')') {
        name[length - 1] = 0;
        std::memmove(name, name + 4, length - 3);
        TeskText::TrimBlanks(name);
        length = std::strlen(name);
    }
    // Quotes go only as a matching pair; the length test keeps a lone quote from being taken for
    // both ends.
    if (length >= 2 && (name[0] == '\'' || name[0] == '"') && name[length - 1] == name[0]) {
        name[length - 1] = 0;
        std::memmove(name, name + 1, length - 1);
    }
    if (!name[0] || TaIs(name, "none"))
        return 0;
    const int picture = TeskPictureElements::LoadPictureFile(context, name, 0);
    // The picture keeps the name it was given, which the writer writes back.
    if (picture > 0)
        TeskLibrary::Instance().Editor()->KilnerPictureName(context->editorWnd, picture, 0, name);
    return picture;
}

// Looks the property up in the tag's own attribute text instead of the style copy the caller
// already holds. Answers 0 when there is no style attribute or when the property does not begin
// with "url".
int TeskTableAttributes::StyleBackgroundPicture(TeskContext* context, HtmlData& data, const char* property)
{
    char name[TeskTagParser::ValueSize];
    char style[TeskTagParser::ValueSize];
    int position = 0;
    for (;;) {
        // Each call answers how many characters it used, which moves the position to the next
        // pair; zero or less means that no pair is left.
        const int used = TeskValues::NextNamedValue(data.attributes + position, name, style, '=', 0);
        if (used <= 0)
            return 0;
        position += used;
        if (qstricmp(name, "style") == 0)
            break;
    }
    // Entities are decoded before the property is looked up: in "url(&quot;a.png&quot;)" the
    // semicolons of the entities would otherwise stand inside the declaration, and the quotes
    // could not be recognised later.
    TeskHtmlScanner::DecodeHtmlEntities(context, data, style);
    char value[TeskTagParser::ValueSize];
    if (!TaCss(context, style, property, value) || !TaStartsWithUrl(value))
        return 0;
    return BackgroundPicture(context, value);
}

// The format arrives with starting values: its padding, spacing and borders are read here before
// they are changed. Width, background picture and vertical alignment are set anew for each cell,
// while other fields keep what they had when no source names them. The current level and group
// must be the cell's own, as row height and text colours are changed through them.
int TeskTableAttributes::ReadCellAttributes(TeskContext* context, HtmlData& data, HtmlCellFormat& format)
{
    HtmlTableLevel& level = TeskTableReader::CurrentTableLevel(data);
    HtmlGroup& g = data.Group();
    const unsigned classFlags = unsigned(g.classFlags);
    const unsigned classBox = unsigned(g.classFlags2);
    char value[TeskTagParser::ValueSize];

    // The class's paddings: left and right share out as the cell padding.
    long long sum = 0;
    // classPadding runs left, right, top, bottom, unlike classSideWidth further down, which starts
    // with top and bottom. Negative paddings count as 0. A left padding of 240 twips alone still
    // shares out as 120 on each side.
    if (classBox & StyleRule::LeftPadding)
        sum += std::max(0, g.classPadding[0]);
    if (classBox & StyleRule::RightPadding)
        sum += std::max(0, g.classPadding[1]);
    if (sum > 0)
        TaHalvePadding(context, format, sum);
    if (classBox & StyleRule::TopPadding)
        format.paddingTop = TwipsToPixels(std::max(0, g.classPadding[2]), context->dpiY);
    if (classBox & StyleRule::BottomPadding)
        format.paddingBottom = TwipsToPixels(std::max(0, g.classPadding[3]), context->dpiY);

    // The span multiplies the gaps added to the width below, so less than one column would lose
    // them or take width away.
    if (level.columnSpan < 1)
        level.columnSpan = 1;
    const int spacingTwips = PixelsToTwips(format.cellSpacing, context->dpiX);

    format.width = 0;
    if (classFlags & StyleRule::Width)
        format.width = g.classWidth;
    else if (TeskTagParser::Attribute(context, data, "width", value) && value[0])
        format.width = TeskValues::ParseLength(context, &data, value, true, true, nullptr);
    if (format.width > 0) {
        // Spacing and padding are added on both sides of each spanned column. At 96 dpi, spacing 2
        // and padding 4 make 6 pixels or 90 twips, so a width of 1500 over one column becomes
        // 1680. The 2LL makes the product 64 bits wide.
        const int gaps = TaHeld(static_cast<long long>(format.cellSpacing) + format.paddingPixels);
        long long width = format.width + 2LL * PixelsToTwips(gaps, context->dpiX) * level.columnSpan;
        // The written width leaves out half the side borders: they are given back.
        const auto sidePixels = [&](int twips) {
            return twips > 0 ? std::max(1, TwipsToPixels(twips, context->dpiX)) : 0;
        };
        width += PixelsToTwips(
            TaHeld((static_cast<long long>(sidePixels(format.border[0])) + sidePixels(format.border[1])) / 2),
            context->dpiX);
        format.width = TaHeld(width);
    }

    // A cell of one row can only raise the row's height, so the tallest one decides and a smaller
    // height from a later source changes nothing. A cell over several rows keeps its height to
    // itself, as it belongs to no single row.
    const auto useHeight = [&](int height) {
        if (level.rowSpan == 1 && height > level.rowHeight)
            level.rowHeight = height;
        else if (level.rowSpan > 1 && height > 0)
            format.spanHeight = height;
    };
    if (classFlags & StyleRule::Height)
        useHeight(g.classHeight);
    else if (TeskTagParser::Attribute(context, data, "height", value) && value[0] && !std::strchr(value, '%'))
        useHeight(PixelsToTwips(std::atoi(value), context->dpiX));

    if (classFlags & StyleRule::Background) {
        format.background = TaKeepWhite(g.classBackground);
        g.highlightColor = 0xFFFFFF;
    } else if ((TeskTagParser::Attribute(context, data, "bgcolor", value) && value[0]) ||
               (TeskTagParser::Attribute(context, data, "background-color", value) && value[0] &&
                !TaIs(value, "transparent"))) {
        // The test above stops at the first attribute that qualifies, so value still holds that
        // attribute's text here.
        format.background = TaKeepWhite(TeskColors::ParseColor(value));
    }
    if (classFlags & StyleRule::TextColor)
        g.textColor = g.classTextColor;

    // Cleared first, so that a cell without a picture does not keep a number already in the
    // format.
    format.backgroundPicture = 0;
    if ((TeskTagParser::Attribute(context, data, "background", value) && value[0]) ||
        (TeskTagParser::Attribute(context, data, "background-image", value) && value[0]))
        format.backgroundPicture = BackgroundPicture(context, value);

    if (classFlags & StyleRule::Alignment) {
        // The class's alignment is read from the paragraph flags. If none of these bits is set
        // there, the cell keeps its alignment, and the attributes are not asked.
        if (g.paraFlags & 0xC03)
            format.horizontalAlign = g.paraFlags & 0xC03;
    } else if ((TeskTagParser::Attribute(context, data, "align", value) ||
                TeskTagParser::Attribute(context, data, "text-align", value)) &&
               TaAlignmentOf(value)) {
        format.horizontalAlign = TaAlignmentOf(value);
    }
    const int classVertical =
        (classFlags & StyleRule::VerticalAlign) ? TaClassVerticalAlign(g.classVerticalAlign) : -1;
    // The class comes first, then the attribute, then the row. An attribute with any other word
    // than those tested gives 0, the same as top.
    if (classVertical >= 0)
        format.verticalAlign = classVertical;
    else if (TeskTagParser::Attribute(context, data, "valign", value))
        format.verticalAlign = (TaIs(value, "center") || TaIs(value, "middle")) ? 0x1000
                               : TaIs(value, "bottom")                          ? 0x2000
                                                                                : 0;
    else
        format.verticalAlign = level.rowFormat.verticalAlign;

    // Rules 1 draws all four sides, 2 only top and bottom, 3 only left and right, each 20 twips or
    // one point wide. As elsewhere in this method, tableBorder goes to 0 when the cell gets border
    // widths of its own.
    if (level.rules == 1)
        format.border[0] = format.border[1] = format.border[2] = format.border[3] = 20;
    else if (level.rules == 2)
        format.border[2] = format.border[3] = 20;
    else if (level.rules == 3)
        format.border[0] = format.border[1] = 20;
    if (level.rules >= 1 && level.rules <= 3)
        format.tableBorder = 0;

    // The class's borders replace the table's.
    const unsigned widthBits[4] = {StyleRule::TopWidth, StyleRule::BottomWidth, StyleRule::LeftWidth,
                                   StyleRule::RightWidth};
    const unsigned colorBits[4] = {StyleRule::TopColor, StyleRule::BottomColor, StyleRule::LeftColor,
                                   StyleRule::RightColor};
    // The order matters: one given side clears all four so that the table's borders do not show on
    // the others, a common width then fills all four, and the loop below sets single sides over
    // it.
    if (classBox & StyleRule::SideWidths) {
        format.tableBorder = 0;
        std::fill(format.border, format.border + 4, 0);
    }
    if (classFlags & StyleRule::BorderWidth) {
        format.tableBorder = 0;
        std::fill(format.border, format.border + 4, std::max(0, g.classBorderWidth));
    }
    if (classFlags & StyleRule::BorderColor)
        std::fill(format.borderColor, format.borderColor + 4, g.classBorderColor);
    for (int side = 0; side < 4; ++side) {
        // Side 0 is the class's top, which the format keeps at position 2; side 2 is left and goes
        // to 0.
        const int to = TaFormatSideOfClassSide[side];
        if (classBox & widthBits[side])
            format.border[to] = std::max(0, g.classSideWidth[side]);
        if (classBox & colorBits[side])
            format.borderColor[to] = g.classSideColor[side];
    }
    // Removes the widths set so far, whether from table, rules or class. Borders named in the
    // style attribute are read later and can still set them.
    if (data.noBorders)
        format.border[0] = format.border[1] = format.border[2] = format.border[3] = 0;

    char style[TeskTagParser::ValueSize];
    if (TeskTagParser::StyleAttribute(context, data, style)) {
        long long styleSum = 0;
        if (TaCss(context, style, "padding-left", value))
            styleSum += std::max(0, TeskValues::ParseLength(context, &data, value, true, false, nullptr));
        if (TaCss(context, style, "padding-right", value))
            styleSum += std::max(0, TeskValues::ParseLength(context, &data, value, true, false, nullptr));
        // Replaces the class's share, because TaHalvePadding takes the earlier one out first.
        if (styleSum > 0)
            TaHalvePadding(context, format, styleSum);
        if (TaCss(context, style, "padding-top", value))
            format.paddingTop = TwipsToPixels(
                TeskValues::ParseLength(context, &data, value, false, false, nullptr), context->dpiY);
        if (TaCss(context, style, "padding-bottom", value))
            format.paddingBottom = TwipsToPixels(
                TeskValues::ParseLength(context, &data, value, false, false, nullptr), context->dpiY);
        if (TaCss(context, style, "width", value)) {
            // Starts over from the style's width, so what was added to the class or attribute
            // width is gone. Only the spacing is added here: 2 pixels at 96 dpi are 30 twips,
            // which makes 60 more for one column.
            format.width = TeskValues::ParseLength(context, &data, value, true, true, nullptr);
            if (format.width > 0)
                format.width = TaHeld(format.width + 2LL * spacingTwips * level.columnSpan);
        }
        if (TaCss(context, style, "height", value) && !std::strchr(value, '%'))
            useHeight(TeskValues::ParseLength(context, &data, value, false, false, nullptr));
        // Any other writing mode turns the rotation back to 0; without the property it stays as it
        // was.
        if (TaCss(context, style, "writing-mode", value))
            format.rotation = std::strcmp(value, "tb-rl") == 0 ? 270 : 0;
        if (TaCss(context, style, "visibility", value) && std::strcmp(value, "hidden") == 0)
            format.hidden = 1;
        int hasWidth = 0, width = 0, hasColor = 0;
        KilnerColor color = 0;
        // Borders go from general to particular, later ones winning: the common border, the single
        // sides, then the "mso-" forms in the same order. The "mso-" forms change widths only, so
        // colours found earlier stay.
        if (TaCss(context, style, "border", value)) {
            TeskCssDeclarations::ParseBorder(context, &data, value, &hasWidth, &width, &hasColor, &color);
            if (hasWidth) {
                std::fill(format.border, format.border + 4, std::max(0, width));
                format.tableBorder = 0;
            }
            if (hasColor)
                std::fill(format.borderColor, format.borderColor + 4, color);
        }
        // left, right, top, bottom
        const char* const sides[4] = {"border-left", "border-right", "border-top", "border-bottom"};
        // Both lists follow the order of format.border, so i is used directly and needs no mapping
        // through TaFormatSideOfClassSide.
        const char* const msoSides[4] = {"mso-border-left-alt", "mso-border-right-alt", "mso-border-top-alt",
                                         "mso-border-bottom-alt"};
        for (int i = 0; i < 4; ++i) {
            if (TaCss(context, style, sides[i], value)) {
                TeskCssDeclarations::ParseBorder(context, &data, value, &hasWidth, &width, &hasColor, &color);
                if (hasWidth)
                    format.border[i] = std::max(0, width);
                if (hasColor)
                    format.borderColor[i] = color;
                format.tableBorder = 0;
            }
        }
        if (TaCss(context, style, "mso-border-alt", value)) {
            std::fill(format.border, format.border + 4,
                      std::max(0, TeskCssDeclarations::BorderWidthOf(context, &data, value)));
            format.tableBorder = 0;
        }
        for (int i = 0; i < 4; ++i) {
            if (TaCss(context, style, msoSides[i], value)) {
                format.border[i] = std::max(0, TeskCssDeclarations::BorderWidthOf(context, &data, value));
                format.tableBorder = 0;
            }
        }
        if (TaCss(context, style, "background-color", value) && !TaIs(value, "transparent"))
            format.background = TaKeepWhite(TeskColors::ParseColor(value));
        if (TaCss(context, style, "background", value)) {
            if (!std::strstr(value, "transparent") && !std::strstr(value, "url"))
                format.background = TaKeepWhite(TeskColors::ParseColor(value));
            else if (TaStartsWithUrl(value))
                format.backgroundPicture = StyleBackgroundPicture(context, data, "background");
        }
        // Read after the "background" shorthand, so a picture named here takes the place of the
        // one named there.
        if (TaCss(context, style, "background-image", value) && TaStartsWithUrl(value))
            format.backgroundPicture = StyleBackgroundPicture(context, data, "background-image");
        if (TaCss(context, style, "text-align", value) && TaAlignmentOf(value))
            format.horizontalAlign = TaAlignmentOf(value);
    }
    TeskTagParser::ApplyTagStyle(context, data);
    return 1;
}

// Sets the borders of the class named by level.classValue, an index into the rule table, on an
// existing cell. An index outside the table, such as a negative one, leaves the cell as it is.
void TeskTableAttributes::ApplyClassOutline(TeskContext* context, const HtmlTableLevel& level, int cell)
{
    if (level.classValue < 0 || level.classValue >= TeskStyleSheet::RuleCount(context))
        return;
    const StyleRule* rule = TeskStyleSheet::Rule(context, level.classValue);
    if (!rule)
        return;
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    const KilnerWnd wnd = context->editorWnd;
    // A common width settles all sides, and the single sides are then not looked at. Without a
    // colour in the rule, 0 is passed.
    if (rule->propertyMask & StyleRule::BorderWidth) {
        editor->KilnerSetTableBorder(wnd, cell, std::max(0, rule->borderWidth),
                                     (rule->propertyMask & StyleRule::BorderColor) ? rule->borderColor : 0,
                                     0);
        return;
    }
    const unsigned widthBits[4] = {StyleRule::TopWidth, StyleRule::BottomWidth, StyleRule::LeftWidth,
                                   StyleRule::RightWidth};
    if (!(rule->boxMask & StyleRule::SideWidths))
        return;
    int widths[4];
    // A side the class does not name gets -1, which keeps it apart from a given width of 0. A
    // class with only a left border of 20 gives -1, -1, 20, -1, in the order top, bottom, left,
    // right.
    for (int side = 0; side < 4; ++side)
        widths[side] = (rule->boxMask & widthBits[side]) ? std::max(0, rule->sideWidth[side]) : -1;
    editor->KilnerSetTableBorderSides(wnd, cell, widths[0], rule->sideColor[0], widths[1], rule->sideColor[1],
                                      widths[2], rule->sideColor[2], widths[3], rule->sideColor[3], 0);
}
