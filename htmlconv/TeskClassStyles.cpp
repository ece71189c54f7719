/*
 * Matches style-sheet rules against the element that opens a level and copies what they state into
 * that level's HtmlGroup. The level's class data is reset first and its tag, id and class are
 * stored, since the rule tests and the ancestor tests of deeper levels read them. Then one
 * matching run is made for each class name, or a single run for an element without class. A run
 * takes candidates from the rule index, tests them, and applies each match over the result of the
 * earlier ones. Candidates and ancestor comparisons both draw on data.styleWorkLeft, and matching
 * stops when it is used up.
 */
#include "TeskClassStyles.h"

#include "HtmlData.h"
#include "StyleRule.h"
#include "TeskContext.h"
#include "TeskStyleRuleIndex.h"
#include "TeskStyleSheet.h"
#include "TeskText.h"
#include "TeskValues.h"

#include <QByteArray>

#include <cstring>
#include <vector>

namespace {

// An empty name in the rule places no condition on the element; otherwise the comparison ignores
// case.
bool NameMatches(const char* ruleName, const char* name)
{
    return ruleName[0] == 0 || qstricmp(ruleName, name) == 0;
}

// One ancestor selector ("tag", "tag.class", "tag#id", "tag.class#id")
// against a level: its tag, class attribute and id as written, compared
// piece by piece with the text tag + "." + class + "#" + id.
bool SelectorIs(const char* selector, int length, const HtmlGroup& level)
{
    // Counts the characters of the selector matched so far. For "p.note#x" against tag p, class
    // note and id x it goes 1, 2, 6, 7, 8 and ends at the length.
    int position = 0;
    const auto take = [&](const char* piece) {
        const int n = int(std::strlen(piece));
        // The selector is a slice of a longer list and is not terminated at its end, so the length
        // is tested before any characters are compared.
        if (position + n > length || qstrnicmp(selector + position, piece, uint(n)) != 0)
            return false;
        position += n;
        return true;
    };
    if (!take(level.selectorTag))
        return false;
    if (level.className[0] && !(take(".") && take(level.className)))
        return false;
    if (level.classId[0] && !(take("#") && take(level.classId)))
        return false;
    // Characters left over mean another name: "p.notes" against class note stops at 6 of 7 and
    // fails.
    return position == length;
}

// Every ancestor selector of the context is "html" or names a level below
// `group` (any of them, nearest first).
bool ContextMatches(const char* context, HtmlData& data, int group)
{
    // The selectors are separated by ';' and blanks around each are trimmed, so "div ; p.note"
    // tests "div" and "p.note". An empty context passes.
    for (const char* p = context; *p;) {
        const char* end = std::strchr(p, ';');
        const char* stop = end ? end : p + std::strlen(p);
        const char* first = p;
        const char* last = stop;
        while (first < last && *first == ' ')
            ++first;
        while (last > first && last[-1] == ' ')
            --last;
        const int length = int(last - first);
        // Empty pieces are skipped, and "html" holds without a level that stands for it.
        if (length > 0 && !(length == 4 && qstrnicmp(first, "html", 4) == 0)) {
            bool found = false;
            // Starts below the level itself, so an element is not its own ancestor, and at level 0
            // only "html" can hold. Each comparison costs one unit of work; when none is left the
            // selector counts as not found and the rule is refused.
            for (int i = group - 1; i >= 0 && !found && data.styleWorkLeft > 0; --i, --data.styleWorkLeft)
                found = SelectorIs(first, length, data.groups[std::size_t(i)]);
            if (!found)
                return false;
        }
        p = end ? end + 1 : stop;
    }
    return true;
}

int RuleFallbackPoints(const TeskContext* context)
{
    // The base for relative sizes when a level has no point size of its own: the size of style
    // font 0, or 12 when that is not positive.
    const int points = context->styleFonts[0].points;
    return points > 0 ? points : 12;
}

// a + b held to the int range: sheets can give lengths near its ends.
int SaturatedAdd(int a, int b)
{
    // Added in 64 bits, so the sum itself cannot overflow: 2147483000 + 1000 gives 2147483647. The
    // lower end is -2147483647, which can still be negated as an int.
    const long long sum = static_cast<long long>(a) + b;
    return sum > 2147483647LL ? 2147483647 : sum < -2147483647LL ? -2147483647 : int(sum);
}

// The paragraph's border: all four sides with a box (0x10000) and each side.
constexpr int CsParagraphBorderBits = 0x100F0;

// Only these elements turn a rule's border into paragraph border bits; others just keep the widths
// and colours in their class data.
bool IsBoxElement(const char* element)
{
    return qstricmp(element, "div") == 0 || qstricmp(element, "p") == 0 ||
           qstricmp(element, "blockquote") == 0;
}

} // namespace

int TeskClassStyles::ApplyClassStyles(TeskContext* context, HtmlData& data, int group)
{
    return ApplyClassStylesAs(context, data, group, data.word, data.attributes);
}

int TeskClassStyles::ApplyClassStylesAs(TeskContext* context, HtmlData& data, int group, const char* element,
                                        const char* attributes)
{
    // A null context or a level outside the groups changes nothing and still answers 1.
    if (!context || group < 0 || group >= int(data.groups.size()))
        return 1;
    HtmlGroup& g = data.groups[std::size_t(group)];
    // Applying a rule only adds bits to these two masks, so they must be empty before the first
    // match.
    g.classFlags = 0;
    g.classFlags2 = 0;
    g.classTextColor = 0;
    g.classBackground = 0xFFFFFF;
    if (g.divDirection)
        g.direction = g.divDirection;
    g.classRuleIndex = -1;
    g.className[0] = 0;
    g.classId[0] = 0;
    // Stored before the early return, so that the level does not keep the tag of an element that
    // used it earlier.
    TeskText::CopyOut(g.selectorTag, HtmlGroup::SelectorSize, element);
    if (TeskStyleSheet::RuleCount(context) == 0)
        return 1;
    char value[TeskValues::ValueSize];
    // The id has to be in place before any matching, because rules with an id are compared with
    // g.classId.
    if (TeskValues::GetHtmlAttribute(context, attributes, "id", value))
        TeskText::CopyOut(g.classId, HtmlGroup::SelectorSize, value);
    if (!TeskValues::GetHtmlAttribute(context, attributes, "class", value) || !value[0]) {
        MatchStyleRules(context, data, group, element, "");
        return 1;
    }
    // The whole attribute is kept as written, for the ancestor selectors of deeper levels; the
    // names are split only for matching.
    TeskText::CopyOut(g.className, HtmlGroup::SelectorSize, value);
    bool first = true;
    // Commas count as blanks: "a, b" splits into "a", an empty piece and "b", and the empty piece
    // is skipped.
    for (const QByteArray& name : QByteArray(value).replace(',', ' ').split(' ')) {
        if (name.isEmpty())
            continue;
        // Only the first name admits rules without a class. Taking them again would add an "li"
        // margin to the indents twice.
        MatchStyleRules(context, data, group, element, name.constData(), first);
        first = false;
    }
    return 1;
}

int TeskClassStyles::MatchStyleRules(TeskContext* context, HtmlData& data, int group, const char* element,
                                     const char* className, bool withClassless)
{
    const int count = TeskStyleSheet::RuleCount(context);
    if (group < 0 || group >= int(data.groups.size()))
        return 1;
    // ApplyStyleRule looks at the stored tag for its "li", "label" and box cases, so it is set
    // here also for callers that come directly.
    TeskText::CopyOut(data.groups[std::size_t(group)].selectorTag, HtmlGroup::SelectorSize, element);
    if (count == 0)
        return 1;
    const StyleRule* rules = TeskStyleSheet::Rule(context, 0);
    if (!context->styleRuleIndex || !rules)
        return 1;
    // Only the rules that name this element (or any) and this class (or
    // none) are read; the read's share of matching work bounds the rest.
    std::vector<int> candidates;
    context->styleRuleIndex->Candidates(element, className, withClassless, candidates);
    for (const int i : candidates) {
        // The candidates are taken as ascending table indexes, so the first one past the table
        // ends the loop.
        if (i >= count || data.styleWorkLeft <= 0)
            break;
        // Paid for each candidate read, including those the tests below refuse.
        --data.styleWorkLeft;
        const StyleRule& rule = rules[i];
        if (!(rule.element[0] == 0 || std::strcmp(rule.element, "*") == 0 ||
              qstricmp(rule.element, element) == 0))
            continue;
        // With an empty className a rule that names a class fails here, so an element without
        // class takes only classless rules.
        if (rule.className[0] == 0 ? !withClassless : qstricmp(rule.className, className) != 0)
            continue;
        const HtmlGroup& g = data.groups[std::size_t(group)];
        if (!NameMatches(rule.id, g.classId))
            continue;
        // Tested last, because the walk over the ancestors spends further work units.
        if (rule.context[0] && !ContextMatches(rule.context, data, group))
            continue;
        // Overwritten by each match, so the level ends with the index of the last rule applied.
        data.groups[std::size_t(group)].classRuleIndex = i;
        ApplyStyleRule(context, data, group, rule);
    }
    return 1;
}

// Copies only the properties whose mask bit is set; the others keep what the level or an earlier
// rule gave them. The order matters: the font size comes before the em margin that uses it, and
// the removal of borders comes last.
int TeskClassStyles::ApplyStyleRule(TeskContext* context, HtmlData& data, int group, const StyleRule& rule)
{
    HtmlGroup& g = data.groups[std::size_t(group)];
    const unsigned mask = rule.propertyMask;
    const unsigned box = rule.boxMask;
    g.classFlags |= int(mask);
    g.classFlags2 |= int(box);
    if (mask & StyleRule::TextColor)
        g.classTextColor = rule.textColor;
    if (mask & StyleRule::Background)
        g.classBackground = rule.background;
    if (mask & StyleRule::FontSize) {
        // With the em flag, 240 units are one em of the parent's size: 360 under a 12 point parent
        // gives 18. Level 0 has no parent and falls through to the last branch, where 360 / 20 is
        // also 18.
        if ((rule.unitFlags & StyleRule::FontSizeEm) && group > 0) {
            const int parent = data.groups[std::size_t(group - 1)].pointSize;
            const long long points =
                static_cast<long long>(parent ? parent : RuleFallbackPoints(context)) * rule.fontSize / 240;
            g.pointSize = SaturatedAdd(0, int(points > 2147483647LL    ? 2147483647LL
                                              : points < -2147483647LL ? -2147483647LL
                                                                       : points));
        } else if (rule.fontSize < 0) {
            // A negative size is a percentage of level 0's size: -150 with 12 points gives 18. It
            // is widened before the negation, which could overflow in an int.
            const int outer = data.groups[0].pointSize;
            g.pointSize = TeskText::MulDiv(outer ? outer : RuleFallbackPoints(context),
                                           -static_cast<long long>(rule.fontSize), 100);
        } else {
            // A positive size is in twentieths of a point, so 240 is 12 points.
            g.pointSize = rule.fontSize / 20;
        }
    }
    if (mask & StyleRule::LeftMargin) {
        int margin = rule.leftMargin;
        // Em margins are stored for a 12 point font and scaled to the level's size, which the font
        // size step above may just have set: 240 at 18 points becomes 360.
        if (rule.unitFlags & StyleRule::LeftMarginEm)
            margin = TeskText::MulDiv(margin, g.pointSize ? g.pointSize : RuleFallbackPoints(context), 12);
        // A list item's margin is added to the indents it already has, and to both alike, so the
        // distance between first line and left edge stays. Other elements replace the left indent.
        if (qstricmp(g.selectorTag, "li") == 0) {
            g.leftIndent = SaturatedAdd(g.leftIndent, margin);
            g.firstIndent = SaturatedAdd(g.firstIndent, margin);
        } else {
            g.leftIndent = margin;
        }
        g.classLeftMargin = margin;
        // A label's margin also moves the level that holds it.
        if (qstricmp(g.selectorTag, "label") == 0 && group > 0)
            data.groups[std::size_t(group - 1)].leftIndent =
                SaturatedAdd(data.groups[std::size_t(group - 1)].leftIndent, margin);
    }
    if (mask & StyleRule::RightMargin)
        g.rightIndent = rule.rightMargin;
    if (mask & StyleRule::TextIndent)
        g.firstIndent = rule.textIndent;
    if (mask & StyleRule::TopMargin)
        g.spaceBefore = rule.topMargin;
    if (mask & StyleRule::BottomMargin)
        g.spaceAfter = rule.bottomMargin;
    // The old alignment bits are cleared first, since two values combined by OR would give a
    // third.
    if (mask & StyleRule::Alignment)
        g.paraFlags = (g.paraFlags & ~0xC03) | int(rule.alignment & 0xC03);
    if (mask & StyleRule::VerticalAlign)
        g.classVerticalAlign = rule.verticalAlign;
    if ((mask & StyleRule::FontName) && rule.fontName[0])
        TeskText::CopyOut(g.fontName, int(sizeof g.fontName), rule.fontName);
    // Character flags each set or cleared by the property that carries them.
    // Superscript, subscript and capitals from a sheet reach the format too.
    const struct
    {
        unsigned maskBit;
        int flag;
    } charBits[] = {
        {StyleRule::Italic, 4},         {StyleRule::SmallCaps, 0x20000}, {StyleRule::Bold, 2},
        {StyleRule::Underline, 1},      {StyleRule::LineThrough, 8},     {StyleRule::Hidden, 0x40},
        {StyleRule::Superscript, 0x10}, {StyleRule::Subscript, 0x20},    {StyleRule::Capitals, 0x10000}};
    // The mask tells that the rule states the property, and charFlags whether it is on. A rule
    // with Bold in its mask but without flag 2 therefore switches off bold the level already had.
    for (const auto& bit : charBits) {
        if (mask & bit.maskBit)
            g.charFlags =
                (rule.charFlags & unsigned(bit.flag)) ? (g.charFlags | bit.flag) : (g.charFlags & ~bit.flag);
    }
    if (mask & StyleRule::LetterSpacing)
        g.letterSpacing = rule.letterSpacing;
    if (mask & StyleRule::Width)
        g.classWidth = rule.width;
    if (mask & StyleRule::Height)
        g.classHeight = rule.height;
    if (mask & StyleRule::PageBreakBefore)
        g.paraFlags2 |= 0x40;
    if (mask & StyleRule::BorderWidth)
        g.classBorderWidth = rule.borderWidth;
    if (mask & StyleRule::BorderColor)
        g.classBorderColor = rule.borderColor;
    // The sides run top, bottom, left, right here, in the colour bits and in the paragraph border
    // bits; one index serves all of them and the rule's side arrays, so the orders must stay
    // equal.
    const unsigned widthBits[4] = {StyleRule::TopWidth, StyleRule::BottomWidth, StyleRule::LeftWidth,
                                   StyleRule::RightWidth};
    const unsigned colorBits[4] = {StyleRule::TopColor, StyleRule::BottomColor, StyleRule::LeftColor,
                                   StyleRule::RightColor};
    const int paraBorderBits[4] = {0x10, 0x20, 0x40, 0x80};
    const bool boxElement = IsBoxElement(g.selectorTag);
    for (int side = 0; side < 4; ++side) {
        if (box & widthBits[side]) {
            g.classSideWidth[side] = rule.sideWidth[side];
            if (boxElement)
                g.paraFlags |= paraBorderBits[side];
        }
        if (box & colorBits[side])
            g.classSideColor[side] = rule.sideColor[side];
    }
    if (boxElement && (mask & StyleRule::BorderWidth))
        g.paraFlags |= 0x100F0;
    // Padding has its own order: left, right, top, bottom.
    const unsigned paddingBits[4] = {StyleRule::LeftPadding, StyleRule::RightPadding, StyleRule::TopPadding,
                                     StyleRule::BottomPadding};
    for (int side = 0; side < 4; ++side) {
        if (box & paddingBits[side])
            g.classPadding[side] = rule.padding[side];
    }
    if (box & StyleRule::ListStyle) {
        g.classListBullet = rule.listBullet;
        g.classListNumbering = rule.listNumbering;
    }
    if (rule.direction) {
        g.classDirection = rule.direction;
        // Direction 2 brings alignment 2 with it unless the rule states an alignment itself. The
        // Alignment bit is set so that the level counts as aligned by a rule.
        if (rule.direction == 2 && !(mask & StyleRule::Alignment)) {
            g.paraFlags = (g.paraFlags & ~0xC03) | 2;
            g.classFlags |= StyleRule::Alignment;
        }
    }
    // "border: none" takes the border away, also the one the level took
    // over from the box it lies in (the paragraph's border bits).
    if (g.classFlags2 & StyleRule::BorderNone) {
        // Has to follow the border steps above, which may just have set these same bits.
        g.classFlags &= ~int(StyleRule::BorderWidth | StyleRule::BorderColor);
        g.paraFlags &= ~CsParagraphBorderBits;
    }
    return 1;
}

// Looks for a rule that names the element itself, so rules for any element do not count for an
// ordinary tag. It spends none of the read's matching work.
bool TeskClassStyles::HasPlainRule(const TeskContext* context, const char* element)
{
    const int count = TeskStyleSheet::RuleCount(context);
    if (count == 0 || !context->styleRuleIndex)
        return false;
    std::vector<int> candidates;
    context->styleRuleIndex->Candidates(element, "", true, candidates);
    for (const int i : candidates) {
        if (i >= count)
            break;
        const StyleRule& rule = *TeskStyleSheet::Rule(context, i);
        if (qstricmp(rule.element, element) == 0 && !rule.className[0] && !rule.id[0] && !rule.context[0])
            return true;
    }
    return false;
}
