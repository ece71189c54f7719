#pragma once

#include <QByteArray>

// HTML read in one pass and written as RTF: paragraphs (block elements,
// rows and cells), bold, italic and underline (by element or by style
// attribute), line breaks and the tabs of preformatted text; blanks fold as
// HTML shows them, and the text of the head, scripts and styles is left
// out. Characters beyond ASCII leave as \uN escapes, so the RTF is plain
// ASCII whatever the caller's code page. The HTML's bytes are read as UTF-8
// unless the document names another character set. Time and memory grow in
// proportion to the document, however deeply it nests.
class HtmlToRtf
{
public:
    // lineBreaks false writes the RTF on one line.
    static QByteArray Convert(const QByteArray& html, bool lineBreaks);
};
