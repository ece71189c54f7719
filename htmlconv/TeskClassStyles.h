#pragma once

struct HtmlData;
struct HtmlGroup;
struct StyleRule;
struct TeskContext;

// Applies the context's style rules to the element that opens a level of a
// read: the rules whose element, class, id and ancestors match are copied
// into the level's class style data and format, in table order.
class TeskClassStyles
{
public:
    // Resets the class style data of level `group` and applies the rules
    // that match the current tag (its name, class and id attributes); 1.
    static int ApplyClassStyles(TeskContext* context, HtmlData& data, int group);
    // The same for an element given by name and attribute text.
    static int ApplyClassStylesAs(TeskContext* context, HtmlData& data, int group, const char* element,
                                  const char* attributes);
    // Applies the rules matching the element as one of its classes ("" for
    // an element without class). Rules that name no class apply only when
    // `withClassless` is set, so that an element of several classes takes
    // them once. 1.
    static int MatchStyleRules(TeskContext* context, HtmlData& data, int group, const char* element,
                               const char* className, bool withClassless = true);
    // Copies one rule into level `group`; 1.
    static int ApplyStyleRule(TeskContext* context, HtmlData& data, int group, const StyleRule& rule);
    // A rule for the plain element (no class, id or ancestors) exists.
    static bool HasPlainRule(const TeskContext* context, const char* element);
};
