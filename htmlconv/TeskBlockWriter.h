#pragma once

#include "HtmlWriteState.h"

struct TeskContext;

// Block-level elements around the written text: paragraphs, rules,
// headers and the head's
// meta elements (the content type with the charset the document's text
// needs, which also fixes the output charset of the escaping).
class TeskBlockWriter
{
public:
    // Opens the paragraph of the line record (its line in the caret-line
    // field) as p or div with its alignment, direction, margins, line height
    // and background, inside an outer div when it has borders or a box.
    static int WriteParaStart(TeskContext* context, HtmlWriteState& state, const char* lineRecord);
    // A horizontal rule: a thin drawn object (objectId, or the record's
    // anchored object when 0) or a rule paragraph (paraFlags bit 0x10, its
    // auxiliary word giving width and alignment).
    static int WriteRule(TeskContext* context, HtmlWriteState& state, int paraFlags, int leftIndent,
                         int rightIndent, int thickness, int reserved, int auxId, const char* lineRecord,
                         int objectId);
    // Closes the previous level's h1-h7 (open false) or opens the new level's
    // (open true) with its alignment (bits 1 centre, 2 right, 0x800 justify).
    // Equal levels write nothing. 0 when a write failed.
    static int WriteHeaderTag(TeskContext* context, HtmlWriteState& state, int previousLevel, int newLevel,
                              int alignment, bool open);
    // With the context's flags2 bit 1: the content type and the style type
    // meta elements, and state.outCharset for the text that follows; then
    // the document's own meta elements and its user tags. 0 when a write of
    // those last failed.
    static int WriteMetaTags(TeskContext* context, HtmlWriteState& state);
    // The character set the document's text is in: the document's own, or
    // that of the first character's font of the last line that starts with
    // a visible character; 0 when neither is known.
    static int FindDocumentCharset(TeskContext* context);

private:
    static void WriteContentTypeMetas(TeskContext* context, HtmlWriteState& state);
    static int WriteTagDataMetas(TeskContext* context, HtmlWriteState& state);
};
