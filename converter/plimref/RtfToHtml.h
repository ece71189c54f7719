#pragma once

#include <QByteArray>
#include <QString>

// A small RTF reader that turns paragraphs, bold, italic, underline, line
// breaks and tabs into HTML. Font, colour and style tables, pictures,
// headers and footers, document information and ignorable destinations are
// skipped. Characters beyond ASCII leave as character references, so the
// HTML is plain ASCII whatever the caller's code page.
class RtfToHtml
{
public:
    // Groups nested deeper than this are refused as damaged.
    static constexpr int kMaxDepth = 256;

    // The HTML of rtf; false with a reason when rtf is not an RTF document
    // or is damaged. lineBreaks false writes the HTML on one line.
    static bool Convert(const QByteArray& rtf, bool lineBreaks, QByteArray* html, QString* reason);
};
