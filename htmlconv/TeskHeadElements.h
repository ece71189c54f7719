#pragma once

struct HtmlData;
struct TeskContext;

// The document head and the body element: head, title, base, basefont,
// meta, body, script, style and link, wherever they stand.
class TeskHeadElements
{
public:
    // Host notifications.
    static constexpr unsigned NotifyTitle = 3274;
    static constexpr unsigned NotifyBase = 3279;
    static constexpr unsigned NotifyBackground = 3282;
    // Tag-data record of a meta element.
    static constexpr int MetaTagType = 3;

    // The parser's result for one of these tags, -1 for any other tag.
    static int Process(TeskContext* context, HtmlData& data);
    // Adds text of a style element to the context's style text, which the
    // style-sheet reader parses at the element's end; 0 past SheetMax bytes.
    static int AppendStyleText(TeskContext* context, const char* text, int length);
    static constexpr int SheetMax = 4 * 1024 * 1024;
    // Adds a line of a script to the context's script text (at most SheetMax bytes).
    static int AppendScriptText(TeskContext* context, const char* text, int length);

private:
    static int Title(TeskContext* context, HtmlData& data);
    static int Body(TeskContext* context, HtmlData& data);
    static int Meta(TeskContext* context, HtmlData& data);
    static int Script(TeskContext* context, HtmlData& data);
    static int Link(TeskContext* context, HtmlData& data);
};
