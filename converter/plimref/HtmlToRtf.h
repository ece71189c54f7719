#pragma once

#include <QByteArray>

// HTML read by Qt's rich-text reader and written as RTF: paragraphs, bold,
// italic, underline, line breaks and tabs. Characters beyond ASCII leave as
// \uN escapes, so the RTF is plain ASCII whatever the caller's code page.
// The HTML's bytes are read as UTF-8 unless the document names another
// character set.
class HtmlToRtf
{
public:
    // lineBreaks false writes the RTF on one line.
    static QByteArray Convert(const QByteArray& html, bool lineBreaks);
};
