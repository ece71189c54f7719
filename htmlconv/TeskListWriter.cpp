/*
 * Writes the list markup for a document's paragraphs, comparing the list of the previous paragraph
 * with that of the next one. CloseLists ends the levels that are left and must run before
 * OpenLists, which overwrites the per-level records as it opens new ones; WriteListItem then
 * starts the item and CloseListItem ends it. What is open at each level is shared through the
 * caller's tags array, context->liOpen and the arrays of HtmlWriteState. The steps return 0 as
 * soon as the sink refuses output, and 1 otherwise.
 */
#include "TeskListWriter.h"

#include "KilnerEditState.h"
#include "TeskBorderStyle.h"
#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskHtmlSink.h"
#include "TeskLibrary.h"
#include "TeskText.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace {

constexpr int Ordered = 1;
constexpr int Unordered = 2;
constexpr int Definitions = 5;
constexpr int Levels = HtmlWriteState::ListLevels;

constexpr int NoListStyleFlag = 0x40000;
constexpr int NoItemMarginsFlag = 0x80000;
// Either bit suppresses the font-family of an item; the other font declarations do not depend on
// them.
constexpr int NoItemFontFlags = 0x20000 | 0x1000;
constexpr int BorderedFlags = 0x600;
constexpr int ListBoxFlags = 0xC0;
constexpr int ListRightToLeft = 2;

constexpr int BulletCircle = 111;
constexpr int BulletSquare = 167;

constexpr int StyleUnderline = 0x1;
constexpr int StyleBold = 0x2;
constexpr int StyleItalic = 0x4;
// With any of these bits in the bullet font's style, its colour is not asked for and stays 0.
constexpr int NoColorStyles = 0x4000 | 0x80 | 0x40;

// Indexes for KilnerGetLineParam, which answers NotSet for a value the line does not have.
enum LineItem
{
    ParagraphFlags = 1,
    ItemNumber = 4,
    BulletFont = 5,
    ListOverride = 9,
    ListLevel = 10,
    BulletChar = 15,
};

// Keeps a level usable as an array index: -1 stands for no list, and anything deeper than the
// arrays is folded into the last level.
int BoundLevel(int level)
{
    return std::clamp(level, -1, Levels - 1);
}

const char* NumberingText(int style)
{
    switch (style) {
    case 1:
        return "A";
    case 2:
        return "a";
    case 3:
        return "I";
    case 4:
        return "i";
    default:
        return "";
    }
}

const char* BulletStyle(int bullet, int level)
{
    static const char* const cycle[3] = {"list-style-type: disc; ", "list-style-type: circle; ",
                                         "list-style-type: square; "};
    if (bullet == BulletCircle)
        return cycle[1];
    if (bullet == BulletSquare)
        return cycle[2];
    // Without a bullet of its own the list takes one by depth: disc at level 0, circle at 1,
    // square at 2, then disc again at 3.
    if (bullet == TeskListWriter::NotSet)
        return cycle[level % 3];
    return cycle[0];
}

QByteArray Number(int value)
{
    return QByteArray::number(value);
}

int EndTag(TeskContext* context, HtmlWriteState& state, const char* name, bool lineEnd)
{
    return TeskHtmlSink::PutHtmlTag(context, state, name, false, lineEnd);
}

// Closes the character formatting open in the paragraph: the style span, the
// font element and the direction span.
int CloseCharacterElements(TeskContext* context, HtmlWriteState& state, bool lineEnds)
{
    // Goes from the innermost element to the outermost. Each flag is cleared before its tag is
    // written, so that no element is ended twice.
    if (context->spanOpen) {
        context->spanOpen = 0;
        if (!EndTag(context, state, "span", lineEnds))
            return 0;
    }
    if (context->fontOpen) {
        context->fontOpen = 0;
        if (!EndTag(context, state, "font", lineEnds))
            return 0;
    }
    if (context->dirSpan) {
        context->dirSpan = 0;
        if (!EndTag(context, state, "span", true))
            return 0;
    }
    return 1;
}

// An empty type text is stored as '1', the same default WriteListItem starts from, so the two
// compare equal for plain numbers. The element name is kept as a pointer and must outlive the
// list; the names from ListElement are literals.
void RecordLevel(HtmlWriteState& state, const char** tags, int level, int type, const char* element, int listId,
                 int indent, const char* typeText)
{
    tags[level] = element;
    state.listKind[level] = type;
    state.listId[level] = listId;
    state.listIndent[level] = indent;
    state.liStyled[level] = 0;
    state.listNumberType[level] = typeText[0] ? typeText[0] : '1';
}

} // namespace

// Null means the type is no list, which OpenLists takes as nothing to open.
const char* TeskListWriter::ListElement(int type)
{
    switch (type) {
    case 1:
        return "ol";
    case 2:
        return "ul";
    case 3:
        return "menu";
    case 4:
        return "dir";
    case 5:
        return "dl";
    default:
        return nullptr;
    }
}

// Three cases follow: a deeper level opens every list missing on the way down, another list at the
// same level opens one element beside the old one, and otherwise nothing is written. *opened tells
// the caller whether an element was started.
int TeskListWriter::OpenLists(TeskContext* context, HtmlWriteState& state, int previousType, int type,
                              int previousLevel, int level, const char** tags, int* opened, int line,
                              int previousListId, int listId, int previousOverride, int override,
                              const char* lineRecord)
{
    if (opened)
        *opened = 0;
    // Pending text belongs ahead of the list tags, so it is written out first.
    if (!TeskHtmlSink::FlushHtmlLine(context, state))
        return 0;
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    const char* element = ListElement(type);
    level = BoundLevel(level);
    previousLevel = BoundLevel(previousLevel);
    if (!editor || !element || level < 0) {
        state.listLevel = level;
        return 1;
    }
    const KilnerWnd wnd = context->editorWnd;
    const int recordLine = KilnerEditState::ReadInt(lineRecord, KilnerEditState::CaretLine);
    const int paraFlags = editor->KilnerGetLineParam(wnd, recordLine, ParagraphFlags);
    const int direction = editor->KilnerGetParaAttr(wnd, recordLine, 0, 1);
    const int recordFlags = KilnerEditState::ReadInt(lineRecord, KilnerEditState::LineParaFlags);
    const bool noStyle = context->flags & NoListStyleFlag;

    // Definition lists do not nest with the other kinds here: a change between them counts from
    // level 0, and CloseLists resets its level on the same test.
    if ((previousType == Definitions) != (type == Definitions))
        previousLevel = 0;

    // The numbering of an ordered list: its type text and start number.
    const char* typeText = "";
    int start = 1;
    bool attributesWanted = false;
    if (type == Ordered) {
        int numberingStyle = 0;
        if (editor->KilnerGetParaNumbering(wnd, 0, line, 0, &start, 0, &numberingStyle, 0)) {
            typeText = NumberingText(numberingStyle);
            const int item = editor->KilnerGetLineParam(wnd, line, ItemNumber);
            // A list may begin in the middle of its numbering: with a start of 1 and a first item
            // numbered 4, the element gets start 4.
            if (item != NotSet && item >= start)
                start = item;
        } else {
            start = 1;
        }
        // Consulted in the same-level case alone; the deeper case writes its attributes without
        // it.
        attributesWanted = typeText[0] || start != 1;
    }
    if ((paraFlags & BorderedFlags) || (recordFlags & ListBoxFlags))
        attributesWanted = true;
    const bool noTopMargin = editor->KilnerGetParaAttr(wnd, recordLine, 0, 4) == 0;
    const int bullet = editor->KilnerGetLineParam(wnd, line, BulletChar);

    // The common end of both opening cases. With NoListStyleFlag the collected style is dropped,
    // but the tag is still ended.
    const auto appendStyleAndEnd = [&](QByteArray& style) {
        TeskBorderStyle::AppendBorderStyle(context, style, paraFlags, lineRecord);
        if (!noStyle && !style.isEmpty() && !TeskHtmlSink::PutHtmlAttr(context, state, "style", style.constData()))
            return 0;
        return TeskHtmlSink::EndHtmlTag(context, state, true);
    };

    if (previousLevel < level) {
        if (!CloseCharacterElements(context, state, true))
            return 0;
        // The previous paragraph was in no list that could hold this one, so opening begins at the
        // outermost level.
        if (previousType != Ordered && previousType != Unordered && previousListId == 0)
            previousLevel = -1;
        // Another override means a separate list, which must not be nested in the old one. The
        // open levels are ended from the inside out, each item before its list, and the loop below
        // then starts again at level 0.
        if (previousLevel >= 0 && override != previousOverride
            && (previousType == Ordered || previousType == Unordered)) {
            for (int g = previousLevel; g >= 0; --g) {
                if (context->liOpen[g]) {
                    context->liOpen[g] = 0;
                    if (!EndTag(context, state, "li", true))
                        return 0;
                }
                if (tags[g] && !EndTag(context, state, tags[g], true))
                    return 0;
            }
            state.listIndent[0] = 0;
            previousLevel = -1;
        }
        const int lines = editor->KilnerGetDocValue(wnd, 1);
        // Going from no list straight to level 2 opens levels 0, 1 and 2, with an item in each
        // outer list to hold the next.
        for (int g = previousType == 0 ? 0 : previousLevel + 1; g <= level; ++g) {
            if (!TeskHtmlSink::BeginHtmlTag(context, state, element))
                return 0;
            if (typeText[0] && !TeskHtmlSink::PutHtmlAttr(context, state, "type", typeText))
                return 0;
            if (direction == ListRightToLeft && !TeskHtmlSink::PutHtmlAttr(context, state, "dir", "rtl"))
                return 0;
            // An outer list counts the item that holds the deeper one: it
            // starts one before the number of its next item of its own.
            int startValue = start;
            if (g < level) {
                // Searches forward for the next line at the outer level and stops where the run of
                // list lines ends. If that line has number 3, the outer list starts at 2, since
                // the holding item takes up one number.
                for (int next = line + 1; next < lines; ++next) {
                    const int nextOverride = editor->KilnerGetLineParam(wnd, next, ListOverride);
                    if (nextOverride == 0 || nextOverride == NotSet)
                        break;
                    if (editor->KilnerGetLineParam(wnd, next, ListLevel) == g) {
                        const int item = editor->KilnerGetLineParam(wnd, next, ItemNumber);
                        startValue = item == NotSet ? start : item - 1;
                        break;
                    }
                }
            }
            if (type == Ordered && startValue != 0 && startValue != 1
                && !TeskHtmlSink::PutHtmlAttr(context, state, "start", Number(startValue).constData()))
                return 0;
            QByteArray style;
            // A start of 0 is not written as an attribute; the list is shown without markers
            // instead.
            if (startValue == 0)
                style += "list-style-type: none;";
            if (noTopMargin || g < level)
                style += "margin-top: 0mm; ";
            style += "margin-bottom: 0mm; ";
            if (type == Unordered)
                style += BulletStyle(bullet, g);
            if (!appendStyleAndEnd(style))
                return 0;
            // Takes over the outer level's indent for now; WriteListItem replaces it with the
            // item's own.
            RecordLevel(state, tags, g, type, element, listId, g > 0 ? state.listIndent[g - 1] : NoItemIndent,
                        typeText);
            if (g < level) {
                // A list may not stand directly inside another, so an item without a marker
                // carries it. Setting liOpen lets CloseListItem end it later; the item of the
                // deepest level is left to WriteListItem.
                if (!TeskHtmlSink::BeginHtmlTag(context, state, "li"))
                    return 0;
                if (!noStyle && !TeskHtmlSink::PutHtmlAttr(context, state, "style", "list-style-type: none;"))
                    return 0;
                if (!TeskHtmlSink::EndHtmlTag(context, state, true))
                    return 0;
                context->liOpen[g] = 1;
            }
        }
        if (opened)
            *opened = 1;
    } else if ((type != previousType || listId != previousListId || override != previousOverride)
               && level >= previousLevel) {
        // Same level but another list. CloseLists makes the same comparison to end the old
        // element, so the new one becomes its sibling.
        if (!CloseCharacterElements(context, state, false))
            return 0;
        if (!TeskHtmlSink::BeginHtmlTag(context, state, element))
            return 0;
        if (attributesWanted) {
            if (typeText[0] && !TeskHtmlSink::PutHtmlAttr(context, state, "type", typeText))
                return 0;
            if (type == Ordered && start != 1
                && !TeskHtmlSink::PutHtmlAttr(context, state, "start", Number(start).constData()))
                return 0;
        }
        if (direction == ListRightToLeft && !TeskHtmlSink::PutHtmlAttr(context, state, "dir", "rtl"))
            return 0;
        QByteArray style;
        if (noTopMargin)
            style += "margin-top: 0mm; ";
        style += "margin-bottom: 0mm; ";
        if (type == Unordered)
            style += BulletStyle(bullet, level);
        if (!appendStyleAndEnd(style))
            return 0;
        RecordLevel(state, tags, level, type, element, listId, NoItemIndent, typeText);
        if (opened)
            *opened = 1;
    }
    state.listLevel = level;
    return 1;
}

// Ends the lists that the next paragraph is no longer in, from the innermost outward: going from
// level 2 to level 0 ends levels 2 and 1, then compares what is left at level 0 with the new list.
int TeskListWriter::CloseLists(TeskContext* context, HtmlWriteState& state, int previousType, int type,
                               int previousLevel, int level, const char** tags, int previousListId, int listId,
                               int previousOverride, int override)
{
    if (!TeskHtmlSink::FlushHtmlLine(context, state))
        return 0;
    if ((previousType == Definitions) != (type == Definitions))
        level = 0;
    level = BoundLevel(level);
    previousLevel = BoundLevel(previousLevel);
    // The item goes before its list, since it lies inside. A level without a recorded element has
    // no list tag to end.
    const auto closeLevel = [&](int g) {
        state.liStyled[g] = 0;
        if (!CloseListItem(context, state, g))
            return 0;
        return tags[g] ? EndTag(context, state, tags[g], true) : 1;
    };
    if (previousLevel > level) {
        while (previousLevel > level) {
            if (!closeLevel(previousLevel))
                return 0;
            --previousLevel;
        }
        // After the way up, the list to compare with is the one recorded at this level, not that
        // of the previous paragraph. The override is not recorded by level, so the argument still
        // counts.
        if (previousLevel >= 0) {
            previousType = state.listKind[previousLevel];
            previousListId = state.listId[previousLevel];
        }
    }
    // A different list at the level reached has to end as well, to make room for the one OpenLists
    // starts. When no level is left, previousLevel is -1 and the test before closeLevel keeps it
    // from being used as an index.
    if ((type != previousType || listId != previousListId || override != previousOverride)
        && previousLevel >= level && previousLevel >= 0 && !closeLevel(previousLevel))
        return 0;
    state.listLevel = level;
    return 1;
}

// Starts an li whose style carries the difference between the paragraph's indents and the usual
// ones, and the bullet's font. It does not set context->liOpen, and CloseListItem passes over an
// item that is not marked there.
int TeskListWriter::WriteListItem(TeskContext* context, HtmlWriteState& state, int line, int level,
                                  const char* lineRecord)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    level = BoundLevel(level);
    if (!editor || level < 0)
        return TeskHtmlSink::PutHtmlTag(context, state, "li", true, false);
    const KilnerWnd wnd = context->editorWnd;

    char typeface[32] = {};
    int points = 0;
    int fontStyle = 0;
    KilnerColor color = 0;
    const int bulletFont = editor->KilnerGetLineParam(wnd, line, BulletFont);
    if (bulletFont != NotSet) {
        editor->KilnerGetFontInfo(wnd, bulletFont, typeface, &points, &fontStyle);
        typeface[sizeof typeface - 1] = 0;
        if (!(fontStyle & NoColorStyles))
            editor->KilnerGetFontColors(wnd, bulletFont, &color, nullptr);
    }

    // Falls back to '1', so that plain numbers match what RecordLevel has stored for the list.
    char numberChar[2] = {'1', 0};
    if (state.listKind[level] == Ordered) {
        int start = 1;
        int numberingStyle = 0;
        if (editor->KilnerGetParaNumbering(wnd, 0, line, 0, &start, 0, &numberingStyle, 0)
            && NumberingText(numberingStyle)[0])
            numberChar[0] = NumberingText(numberingStyle)[0];
    }

    const int left = KilnerEditState::ReadInt(lineRecord, KilnerEditState::LineLeftIndent);
    const int right = KilnerEditState::ReadInt(lineRecord, KilnerEditState::LineRightIndent);
    const int first = KilnerEditState::ReadInt(lineRecord, KilnerEditState::LineFirstIndent);
    const int spaceBefore = KilnerEditState::ReadInt(lineRecord, KilnerEditState::SpaceBefore);
    // The usual marker position, 260 at level 0 and 780 at level 1; the margin written below is
    // the distance from it.
    const int defaultIndent = (level + 1) * 520 - 260;
    // Where the first line starts: a left indent of 620 with a first-line indent of -360 gives
    // 260, which at level 0 is a margin of 0. The value is stored because a nested item measures
    // from it.
    const int indent = left + first;
    state.listIndent[level] = indent;
    int margin = indent - defaultIndent + (indent <= 30 ? 130 : 0);
    int padding = -left - 360;
    // Inside another item the margin counts from that item: 780 within 260 gives 780 - 260 - 520 =
    // 0. A first-line indent of -620 gives a padding of 100.
    if (level > 0 && state.listIndent[level - 1] != NoItemIndent) {
        margin = indent - state.listIndent[level - 1] - 520;
        padding = -first - 520;
    }
    padding = std::max(padding, 0);

    // CSS hands the outer item's font down to this one. If that item declared any, this one states
    // its values in full, including Normal and none, so as not to inherit them.
    const bool restyle = level > 0 && state.liStyled[level - 1];
    state.liStyled[level] = 0;

    // A bare tag ends the work here: no type, font declaration or spacing div follows for such an
    // item.
    if (margin == 0 && padding == 0 && right == 0 && spaceBefore == 0)
        return TeskHtmlSink::PutHtmlTag(context, state, "li", true, false);

    if (!TeskHtmlSink::BeginHtmlTag(context, state, "li"))
        return 0;
    // The type is repeated on an item only when its numbering differs from that of its list.
    if (state.listKind[level] == Ordered && state.listNumberType[level] != numberChar[0]
        && !TeskHtmlSink::PutHtmlAttr(context, state, "type", numberChar))
        return 0;

    // Indents are in twips, 1440 to the inch, and are written in points, 72 to the inch: 360
    // becomes 18.
    const auto points72 = [](int twips) { return QByteArray::number(TeskText::MulDiv(twips, 72, 1440)); };
    QByteArray style;
    if (!(context->flags & NoItemMarginsFlag))
        style += "margin-left: " + points72(margin) + "pt; margin-right: " + points72(right)
                 + "pt; padding-left: " + points72(padding) + "pt; ";
    // Marks the level as styled along with the text, so that items nested in this one know to
    // restate their font.
    const auto fontDeclaration = [&](const QByteArray& declaration) {
        style += declaration;
        state.liStyled[level] = 1;
    };
    // Symbol supplies the bullet glyph; as font-family of the item it would apply to the item's
    // text too.
    if (!(context->flags & NoItemFontFlags) && typeface[0] && qstricmp(typeface, "Symbol") != 0)
        fontDeclaration(QByteArray("font-family: ") + QByteArray(typeface) + ";  ");
    if ((points != 0 && points != context->styleFonts[0].points) || restyle)
        fontDeclaration("font-size: " + QByteArray::number(points) + "pt;  ");
    if ((fontStyle & StyleBold) || restyle)
        fontDeclaration(QByteArray("font-weight: ") + ((fontStyle & StyleBold) ? "Bold" : "Normal") + ";  ");
    if ((fontStyle & StyleItalic) || restyle)
        fontDeclaration(QByteArray("font-style: ") + ((fontStyle & StyleItalic) ? "Italic" : "Normal") + ";  ");
    // CSS (and the reader) know underlining as text-decoration.
    if ((fontStyle & StyleUnderline) || restyle)
        fontDeclaration(QByteArray("text-decoration: ") + ((fontStyle & StyleUnderline) ? "underline" : "none")
                        + ";  ");
    // Colour 0 counts as the default and is written only when an outer item's colour has to be
    // undone.
    if (color != 0 || restyle) {
        char html[8];
        fontDeclaration(QByteArray("color: ") + QByteArray(TeskColors::ColorToHtml(color, html)) + ";  ");
    }
    const bool noStyle = context->flags & NoListStyleFlag;
    if (!noStyle && !style.isEmpty() && !TeskHtmlSink::PutHtmlAttr(context, state, "style", style.constData()))
        return 0;
    if (!TeskHtmlSink::EndHtmlTag(context, state, false))
        return 0;

    // Space after the paragraph goes on a div inside the item, 120 twips as 6pt. The level
    // remembers it, so that CloseListItem ends the div before the item.
    state.liSpacingDiv[level] = 0;
    const int spaceAfter = editor->KilnerGetParaSpaceAfter(wnd, line);
    if (spaceAfter >= 1) {
        if (!TeskHtmlSink::BeginHtmlTag(context, state, "div"))
            return 0;
        if (!noStyle
            && !TeskHtmlSink::PutHtmlAttr(context, state, "style",
                                          ("margin-top: 0pt; margin-bottom: " + points72(spaceAfter) + "pt; ")
                                              .constData()))
            return 0;
        if (!TeskHtmlSink::EndHtmlTag(context, state, false))
            return 0;
        state.liSpacingDiv[level] = 1;
    }
    return 1;
}

int TeskListWriter::CloseListItem(TeskContext* context, HtmlWriteState& state, int level)
{
    // No open item counts as success, so callers can ask for any level without checking first.
    if (level < 0 || level >= Levels || !context->liOpen[level])
        return 1;
    state.liStyled[level] = 0;
    // Ends things in the reverse of the order they were opened: character formatting, the spacing
    // div, then the item itself.
    if (!CloseCharacterElements(context, state, false))
        return 0;
    if (state.liSpacingDiv[level]) {
        state.liSpacingDiv[level] = 0;
        if (!EndTag(context, state, "div", false))
            return 0;
    }
    context->liOpen[level] = 0;
    return EndTag(context, state, "li", true);
}
