#pragma once

#include "HtmlWriteState.h"

#include <QtGlobal>

class QIODevice;
struct TeskContext;

// The bottom of the XHTML writer: every byte of output passes through the
// write state's line buffer, which FlushHtmlLine hands, after its
// indentation, to a file or to a growing memory block. Above it, the writers
// of tags, attributes and text, and PutHtmlEscapedChar, which turns one
// character of document text into its XHTML form.
//
// Every operation answers nonzero on success and 0 when a write failed; the
// failure has then been reported on the context, and callers stop writing.
class TeskHtmlSink
{
public:
    static constexpr int SoftBreakColumn = 666;
    static constexpr int LongLineColumn = 130;
    static constexpr int MaxIndentLevels = 27;
    static constexpr int FirstMemoryCapacity = 100;

    // Points the state at a new memory block of FirstMemoryCapacity bytes;
    // 0 (reported, code 1) when it cannot be had.
    static int BeginMemoryOutput(TeskContext* context, HtmlWriteState& state);
    // Points the state at an open file.
    static void BeginFileOutput(HtmlWriteState& state, QIODevice* file);

    static int FlushHtmlLine(TeskContext* context, HtmlWriteState& state);
    static int PutHtmlChar(TeskContext* context, HtmlWriteState& state, unsigned char byte);
    // Ends a line longer than LongLineColumn before a start tag.
    static int BreakLongHtmlLine(TeskContext* context, HtmlWriteState& state);
    static int PutHtmlText(TeskContext* context, HtmlWriteState& state, const char* text, bool escape);
    static int PutHtmlRaw(TeskContext* context, HtmlWriteState& state, const char* text);
    static int PutHtmlCharW(TeskContext* context, HtmlWriteState& state, char16_t character);
    static int PutHtmlRawW(TeskContext* context, HtmlWriteState& state, const char16_t* text);
    static int PutHtmlTextW(TeskContext* context, HtmlWriteState& state, const char16_t* text, bool escape);
    // Markup whose quoted parts are escaped; with quote, the whole text as
    // one quoted value.
    static int PutHtmlQuotedTextW(TeskContext* context, HtmlWriteState& state, const char16_t* text, bool quote);
    // One character of document text in its XHTML form. unicodeBase: 0 for
    // an 8-bit font in the code page of its character set, 1 for a font
    // whose bytes are the characters 0-255, else the offset added to the
    // byte. line and column place a tab for the editor.
    static int PutHtmlEscapedChar(TeskContext* context, HtmlWriteState& state, unsigned char character,
                                  unsigned char previous, unsigned char next, quint16 unicodeBase,
                                  quint16 previousBase, int fontCharSet, int line, int column);
    // The Windows code page of a GDI character set in codePage (0 when it
    // has none); 1 when the code page has characters of more than one byte.
    static int CharsetCodePage(int charSet, int* codePage);

    static int BeginHtmlTag(TeskContext* context, HtmlWriteState& state, const char* name);
    // A blank, the name and, with a value, "=" and the value quoted, its
    // markup characters escaped.
    static int PutHtmlAttr(TeskContext* context, HtmlWriteState& state, const char* name, const char* value);
    static int EndHtmlTagEx(TeskContext* context, HtmlWriteState& state, bool lineEnd, bool selfClosing);
    static int EndHtmlTag(TeskContext* context, HtmlWriteState& state, bool lineEnd);
    // A whole tag without attributes: "<name>" or "</name>". An empty
    // element is a name ending in a slash ("br /").
    static int PutHtmlTag(TeskContext* context, HtmlWriteState& state, const char* name, bool open,
                          bool lineEnd);
};
