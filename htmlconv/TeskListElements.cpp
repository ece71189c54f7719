/*
 * Turns the list tags of the HTML being read into indents, paragraph kinds and numbering, and
 * defines numbered and bulleted lists in the editor. Opening a list makes the current group its
 * owner, and listOwner leads items back to that group. An item first ends the paragraph before it,
 * then copies its settings into the groups from the owner up to its own and pops its own group, so
 * that its text is read with the levels that remain. The owner also tracks whether the latest item
 * had text, which decides if an empty one must be kept when the next item or the list end arrives.
 */
#include "TeskListElements.h"

#include "HtmlData.h"
#include "TeskBlockElements.h"
#include "TeskClassStyles.h"
#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskLibrary.h"
#include "TeskReaderOutput.h"
#include "TeskStyleFonts.h"
#include "TeskTagParser.h"
#include "TeskText.h"
#include "TeskValues.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using Out = TeskReaderOutput;
using Parser = TeskTagParser;

constexpr int ContinuationFlag = 0x80000;
constexpr int ListItemKind = 0x2000;
constexpr int TermKind = 0x4000;

bool ListCss(TeskContext* context, const char* style, const char* name, char* value)
{
    return TeskValues::GetCssProperty(context, style, name, value) != 0;
}

// Null when the group is in no list or its owner index is out of range. The pointer goes into
// data.groups itself, so callers finish with it before they pop a group.
HtmlGroup* OwnerOf(HtmlData& data)
{
    HtmlGroup& g = data.Group();
    if (g.listType <= 0 || g.listOwner < 0 || g.listOwner >= int(data.groups.size()))
        return nullptr;
    return &data.groups[std::size_t(g.listOwner)];
}

// The item that had no text stays as an empty continuation paragraph.
void KeepEmptyItem(HtmlData& data)
{
    // Both callers run ParagraphBreak right after this and then clear ContinuationFlag again, so
    // the mark covers that one break.
    HtmlGroup& g = data.Group();
    if (!(g.paraFlags & 8))
        g.paraFlags |= ContinuationFlag;
    data.atParagraphStart = 0;
}

} // namespace

// Case decides between upper and lower: "A" and "a" give different codes. A type of "1" gives -1,
// and OpenList then keeps its decimal default.
int TeskListElements::NumberingOfType(const char* type)
{
    if (std::strcmp(type, "A") == 0)
        return UpperLetter;
    if (std::strcmp(type, "a") == 0)
        return LowerLetter;
    if (std::strcmp(type, "I") == 0)
        return UpperRoman;
    if (std::strcmp(type, "i") == 0)
        return LowerRoman;
    return -1;
}

// Unlike NumberingOfType, this has no result for "unknown": a value not listed here, such as
// "disc", becomes Decimal.
int TeskListElements::NumberingOfStyle(const char* value)
{
    if (std::strcmp(value, "lower-roman") == 0)
        return LowerRoman;
    if (std::strcmp(value, "upper-roman") == 0)
        return UpperRoman;
    if (std::strcmp(value, "lower-alpha") == 0 || std::strcmp(value, "lower-latin") == 0)
        return LowerLetter;
    if (std::strcmp(value, "upper-alpha") == 0 || std::strcmp(value, "upper-latin") == 0)
        return UpperLetter;
    if (std::strcmp(value, "none") == 0)
        return NoNumber;
    if (std::strcmp(value, "decimal-leading-zero") == 0)
        return LeadingZero;
    return Decimal;
}

int TeskListElements::Process(TeskContext* context, HtmlData& data)
{
    const char* tag = data.word;
    const bool opening = data.opening != 0;
    if (Parser::TagIs(data, "ol,ul,menu,dir,dl")) {
        if (!opening)
            return CloseList(context, data);
        // The last case can only be dl, since the tag has passed the test above.
        const int type = qstricmp(tag, "ol") == 0     ? Ordered
                         : qstricmp(tag, "ul") == 0   ? Bulleted
                         : qstricmp(tag, "menu") == 0 ? Menu
                         : qstricmp(tag, "dir") == 0  ? Directory
                                                      : Definition;
        return OpenList(context, data, type);
    }
    if (!opening)
        return Parser::Continue; // closing li, dt and dd do nothing of their own
    if (qstricmp(tag, "li") == 0)
        return ListItem(context, data);
    // Whatever is neither li nor dt is handled as dd, so the caller must pass list tags alone.
    return DefinitionItem(context, data, qstricmp(tag, "dt") == 0);
}

// Sets the number's font from the level's text font; an explicit point size comes before the
// converted HTML size. It overwrites the listNumber fields, so it has to run before NumberStyle
// adds the inline style. The memcpy takes the size of the target, so level.fontName must be at
// least as long.
void TeskListElements::TakeNumberFormat(TeskContext* context, HtmlData& data, const HtmlGroup& level)
{
    data.listNumberPoints =
        level.pointSize ? level.pointSize
                        : TeskStyleFonts::HtmlSizeToPoints(context, level.htmlFontSize,
                                                           context->styleFonts[level.styleNumber].points,
                                                           level.styleNumber);
    data.listNumberStyle = level.charFlags;
    std::memcpy(data.listNumberFont, level.fontName, sizeof data.listNumberFont);
}

void TeskListElements::NumberStyle(TeskContext* context, HtmlData& data, const char* style)
{
    char value[TeskTagParser::ValueSize];
    HtmlGroup& g = data.Group();
    if (ListCss(context, style, "text-align", value))
        g.paraFlags |= TeskBlockElements::AlignmentOf(value, false);
    if (ListCss(context, style, "font-family", value)) {
        // Cuts the font name to 31 characters.
        value[31] = 0;
        TeskText::CopyOut(data.listNumberFont, int(sizeof data.listNumberFont), value);
    }
    if (ListCss(context, style, "font-size", value)) {
        // Sizes in points are the ones taken: "12pt" gives 12, while "120%" leaves the size from
        // TakeNumberFormat in place.
        const int n = int(std::strlen(value));
        if (n > 2 && std::strcmp(value + n - 2, "pt") == 0)
            data.listNumberPoints = std::atoi(value);
    }
    // The style bits are 4 for italic, 2 for bold and 1 for underline, added to those taken from
    // the level.
    if (ListCss(context, style, "font-style", value) && std::strcmp(value, "italic") == 0)
        data.listNumberStyle |= 4;
    if (ListCss(context, style, "font-weight", value) && std::strcmp(value, "bold") == 0)
        data.listNumberStyle |= 2;
    if (ListCss(context, style, "font-decoration", value) && std::strcmp(value, "underline") == 0)
        data.listNumberStyle |= 1;
    if (ListCss(context, style, "color", value))
        g.numberColor = TeskColors::ParseColor(value);
}

// Numbering is settled from the weakest source to the strongest: the default for the type, then
// the type attribute or, in its place, the class style, and last an inline list-style-type. The
// indents are computed at the end, unless the inline style has set them.
int TeskListElements::OpenList(TeskContext* context, HtmlData& data, int type)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    const bool nested = data.currentGroup > 0 && data.Group().listType > 0;
    data.Group().paraFlags &= ~0x100F0;
    char style[TeskTagParser::ValueSize];
    char value[TeskTagParser::ValueSize];
    const bool hasStyle = Parser::StyleAttribute(context, data, style);
    // An outermost list is set off by spacing and a nested one is not; an inline margin-top of
    // zero takes the spacing from the outermost list too.
    bool spacing = !nested;
    const bool noTopMargin = hasStyle && ListCss(context, style, "margin-top", value) &&
                             TeskValues::ParseLength(context, &data, value, false, true, nullptr) == 0;
    if (noTopMargin)
        spacing = false;
    data.Group().listSpacing = spacing ? 1 : 0;
    data.Group().listNoTopMargin = noTopMargin ? 1 : 0;
    if (!Out::ParagraphBreak(context, data, spacing, true))
        return Parser::Stop;
    TeskClassStyles::ApplyClassStyles(context, data, data.currentGroup);

    HtmlGroup& g = data.Group();
    TeskStyleFonts::SetParaListType(g.paraKind, type);
    g.numberingStyle = type == Ordered ? Decimal : Bullet;
    // Zero means that no bullet has been chosen, which leaves the choice to the nesting depth
    // further down.
    int bullet = 0;
    // A list style from the style sheet comes before the type attribute.
    const bool classListStyle = (g.classFlags2 & 0x2000) != 0;
    if (classListStyle && type == Ordered) {
        g.numberingStyle = g.classListNumbering;
    } else if (classListStyle && type == Bulleted) {
        bullet = g.classListBullet;
        if (bullet == NoNumber)
            g.numberingStyle = NoNumber;
    }
    if (!classListStyle && type == Ordered && Parser::Attribute(context, data, "type", value)) {
        const int numbering = NumberingOfType(value);
        if (numbering >= 0)
            g.numberingStyle = numbering;
    }
    g.listStart = 1;
    if (type == Ordered && Parser::Attribute(context, data, "start", value) && value[0])
        g.listStart = std::atoi(value);
    TakeNumberFormat(context, data, g);
    bool styleIndents = false;
    if (hasStyle) {
        if (ListCss(context, style, "list-style-type", value)) {
            if (type == Ordered)
                g.numberingStyle = NumberingOfStyle(value);
            else if (type == Bulleted)
                bullet = std::strcmp(value, "square") == 0 ? 3 : 1;
        }
        // With a text-indent the style sets all three indents, and styleIndents keeps the computed
        // ones from replacing them.
        if (ListCss(context, style, "text-indent", value)) {
            int left = g.leftIndent, right = g.rightIndent, indent = g.firstIndent;
            Out::ReadMarginStyle(context, data, style, &left, &right, &indent, nullptr);
            g.leftIndent = left;
            g.rightIndent = right;
            g.firstIndent = indent;
            styleIndents = true;
        }
        NumberStyle(context, data, style);
    }

    g.listType = type;
    // Starts at 1 and grows with each item, so the first li sees 1 and a later one sees 2 or more.
    // ListItem uses this to tell whether an earlier item exists.
    g.listItemCount = 1;
    g.listOwner = data.currentGroup;
    g.styleNumber = type == Menu ? 10 : type == Directory ? 11 : 0;
    g.listLevel = std::min(g.listLevel + 1, MaxLevel);

    if (type == Ordered || type == Bulleted) {
        const KilnerWnd wnd = context->editorWnd;
        // A list definition and its override are created for the outermost level; a deeper list
        // sets its own level in the list id already in its group.
        if (g.listLevel == 1) {
            ++data.listCounter;
            QByteArray name;
            // Looks for a name the document does not use yet, in steps of two: with HTML-List3
            // taken, HTML-List5 is tried next. The number found is kept as the start for the next
            // list.
            for (int n = data.listCounter;; n += 2) {
                name = "HTML-List" + QByteArray::number(n);
                if (editor->KilnerFindList(wnd, name.constData()) == 0) {
                    data.listCounter = n;
                    break;
                }
            }
            g.listId = editor->KilnerCreateList(wnd, 1, 0, 0, name.constData(), 1, 0);
            g.listOverrideId = editor->KilnerCreateListOverride(wnd, 1, 0, 0, g.listId, 0, 0);
        }
        QByteArray text;
        if (type == Ordered) {
            // The level's number goes between the tildes: level 2 gives "~2~.".
            text = "~" + QByteArray::number(g.listLevel) + "~.";
        } else {
            if (bullet == 0)
                bullet = g.listLevel == 1 ? 1 : g.listLevel == 2 ? 2 : 3;
            if (context->flags & 0x800)
                bullet = 1;
            text = g.numberingStyle == NoNumber ? QByteArray(" ") : QByteArray(1, char(bullet));
        }
        // A bulleted list defines its own level and those below it down to MaxLevel, a numbered
        // one its own alone. The editor counts levels from 0, hence level - 1.
        const int last = type == Bulleted ? MaxLevel : g.listLevel;
        for (int level = g.listLevel; level <= last; ++level)
            editor->KilnerSetListLevel(wnd, 1, g.listId, level - 1, g.listStart, g.numberingStyle, 0,
                                       text.constData(), 0, 0);
    }

    if (!styleIndents) {
        g.firstIndent = 0;
        if (g.listLevel == 1)
            g.listBaseIndent = g.leftIndent;
        // With a base indent of 0, a ul or ol gets 520 at level 1 and 780 at level 2, and a dl at
        // level 1 gets 260. The base is taken at level 1, so deeper lists add to the same origin.
        g.leftIndent = g.listLevel * 260 + g.listBaseIndent + (type == Definition ? 0 : 260);
    }
    g.listItemIndent = g.leftIndent;
    if (g.listLevel == 1 || data.currentGroup == 0) {
        g.numberOffset = 260;
    } else {
        // An item's left margin shifts the lists nested in it: ListItem stores it as itemMargin in
        // the parent. Without a margin, level 2 gets 260 + 0 + 520 = 780.
        const HtmlGroup& parent = data.groups[std::size_t(data.currentGroup - 1)];
        g.numberOffset = parent.numberOffset + parent.itemMargin + 520;
    }
    g.itemMargin = 0;
    // Set as if text had been read, so that a list closed without any item does not leave an empty
    // paragraph.
    g.itemHasText = 1;
    TeskStyleFonts::SetParaListLevel(g.paraKind, g.listLevel);
    return Parser::Continue;
}

int TeskListElements::CloseList(TeskContext* context, HtmlData& data)
{
    // Has to come before the break, which ends the last item's paragraph.
    if (const HtmlGroup* owner = OwnerOf(data); owner && !owner->itemHasText)
        KeepEmptyItem(data);
    const int ok = Out::ParagraphBreak(context, data, false, true);
    data.Group().paraFlags &= ~ContinuationFlag;
    if (!ok)
        return Parser::Stop;
    TeskClassStyles::ApplyClassStyles(context, data, data.currentGroup);
    Parser::PopGroup(data);
    return Parser::Continue;
}

int TeskListElements::ListItem(TeskContext* context, HtmlData& data)
{
    // The count test spares the first li, which has no earlier item to keep.
    if (const HtmlGroup* owner = OwnerOf(data); owner && !owner->itemHasText && owner->listItemCount > 1)
        KeepEmptyItem(data);
    const int ok = Out::ParagraphBreak(context, data, false, true);
    data.Group().paraFlags &= ~ContinuationFlag;
    if (!ok)
        return Parser::Stop;

    HtmlGroup& g = data.Group();
    g.paraKind |= ListItemKind;
    g.numberColor = 0;
    data.extraParaFlags |= 8;
    data.flagsToDrop |= 8;
    TakeNumberFormat(context, data, g);
    char style[TeskTagParser::ValueSize];
    int marginLeft = 0, marginRight = 0, padding = 0;
    bool styled = false;
    if (Parser::StyleAttribute(context, data, style)) {
        char value[TeskTagParser::ValueSize];
        styled =
            ListCss(context, style, "margin-left", value) || ListCss(context, style, "padding-left", value);
        Out::ReadMarginStyle(context, data, style, &marginLeft, &marginRight, nullptr, &padding);
        NumberStyle(context, data, style);
    }

    if (HtmlGroup* owner = OwnerOf(data)) {
        const int ownerIndex = g.listOwner;
        if (data.currentGroup > 0)
            data.groups[std::size_t(data.currentGroup - 1)].itemMargin = marginLeft;
        if (data.rightToLeft && g.direction == 0)
            g.direction = 1;
        const HtmlGroup current = data.Group();
        // The item's group is popped below, so its settings are written to the levels that stay,
        // from the list's own group upward.
        for (int i = ownerIndex; i <= data.currentGroup; ++i) {
            HtmlGroup& level = data.groups[std::size_t(i)];
            if (styled) {
                // Padding widens the gap after the number without moving the number: with an
                // offset of 260 and no margin, padding 0 gives 620 and -360, padding 100 gives 720
                // and -460, and the first line starts at 260 both times.
                level.leftIndent = marginLeft + owner->numberOffset + padding + 360;
                level.firstIndent = -(padding + 360);
            } else {
                level.leftIndent = owner->listItemIndent;
                level.firstIndent = -325;
            }
            level.rightIndent = marginRight;
            level.paraKind = current.paraKind;
            level.numberColor = current.numberColor;
            level.paraFlags = current.paraFlags;
            level.direction = current.direction;
        }
        ++owner->listItemCount;
        // Opens the watch for an empty item; still 0 at the next li or at the list end, it means
        // that no text came.
        owner->itemHasText = 0;
    }
    Parser::PopGroup(data);
    HtmlGroup& level = data.Group();
    level.ParagraphClosed() = level.HasContent() = 0;
    // An li outside any list still gets the indent of a bulleted item.
    if (level.listType == 0)
        Out::ApplyListItemIndent(context, data, Bulleted, 0);
    data.atParagraphStart = 1;
    return Parser::Continue;
}

int TeskListElements::DefinitionItem(TeskContext* context, HtmlData& data, bool term)
{
    if (!Out::ParagraphBreak(context, data, false))
        return Parser::Stop;
    HtmlGroup& g = data.Group();
    // A dt sets both kind bits. A dd has to clear TermKind, because the loop below leaves the kind
    // of an earlier dt in the surviving levels.
    if (term)
        g.paraKind |= ListItemKind | TermKind;
    else
        g.paraKind = (g.paraKind & ~TermKind) | ListItemKind;
    if (HtmlGroup* owner = OwnerOf(data)) {
        const int kind = g.paraKind;
        for (int i = g.listOwner; i <= data.currentGroup; ++i) {
            HtmlGroup& level = data.groups[std::size_t(i)];
            level.firstIndent = term ? -260 : 0;
            // Bit 2 is bold, so a term is bold and hangs by 260, and the dd after it takes both
            // back.
            level.charFlags = term ? (level.charFlags | 2) : (level.charFlags & ~2);
            level.paraKind = kind;
        }
        ++owner->listItemCount;
    }
    Parser::PopGroup(data);
    if (data.Group().listType == 0)
        Out::ApplyListItemIndent(context, data, Definition, term ? 1 : 0);
    return Parser::Continue;
}
