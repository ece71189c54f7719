#pragma once

#include <QByteArray>

struct HtmlData;
struct TeskContext;

// The tag-level HTML parser: takes one scanned word at a time (text, or a
// tag with its attribute text), collects text into runs and changes the
// formatting of the open element levels, handing tags to the element
// readers (head and body, blocks, lists, tables, inline formats).
class TeskTagParser
{
public:
    enum Result
    {
        Continue = 0,
        Stop = 1,  // the editor refused a run or a paragraph end: end quietly
        Abort = 2, // the editor refused an object
    };

    // Room for an attribute or style value.
    static constexpr int ValueSize = 2001;

    static int ProcessHtmlWord(TeskContext* context, HtmlData& data);

    // The current level was not opened by a div at this very index.
    static bool IsInlineGroupOwned(const HtmlData& data);
    // Applies the style attribute of the current tag to the current level:
    // colour, background, weight, style, decoration, family and size.
    static int ApplyTagStyle(TeskContext* context, HtmlData& data);
    // The character properties of a style text (pre: keep white space rules).
    static int ReadSpanStyle(TeskContext* context, HtmlData& data, const char* style, int mode);
    // Leaves the current level (never below the document level).
    static void PopGroup(HtmlData& data);
    // The value of an attribute of the current tag, references decoded; false when absent.
    static bool Attribute(TeskContext* context, HtmlData& data, const char* name, char* value);
    // The whole value of an attribute of the current tag whose attribute
    // text ran past the tag's buffer, references decoded; null when the
    // text fitted (Attribute has the value then) or has no such attribute.
    static QByteArray LongAttribute(TeskContext* context, HtmlData& data, const char* name);
    // The style attribute's value in small letters; false without one.
    static bool StyleAttribute(TeskContext* context, HtmlData& data, char* value);
    // The current tag's name is one of the comma-separated names.
    static bool TagIs(const HtmlData& data, const char* names);

private:
    static int TextWord(TeskContext* context, HtmlData& data);
    static int TagWord(TeskContext* context, HtmlData& data);
    static int DispatchTag(TeskContext* context, HtmlData& data);
};
