#include "HtmlToRtf.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextDocument>
#include <QTextFragment>

namespace {

void AppendText(QByteArray& rtf, const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort code = c.unicode();
        if (code == QChar::LineSeparator) {
            rtf += "\\line ";
        } else if (code == '\t') {
            rtf += "\\tab ";
        } else if (code == '\\' || code == '{' || code == '}') {
            rtf += '\\';
            rtf += char(code);
        } else if (code >= 0x20 && code < 0x7F) {
            rtf += char(code);
        } else if (code == QChar::Nbsp) {
            rtf += "\\~";
        } else if (code >= 0x20) {
            // Signed 16 bits, each followed by one fall-back character.
            rtf += "\\u" + QByteArray::number(int(qint16(code))) + '?';
        }
    }
}

} // namespace

QByteArray HtmlToRtf::Convert(const QByteArray& html, bool lineBreaks)
{
    QTextCodec* codec = QTextCodec::codecForHtml(html, QTextCodec::codecForName("UTF-8"));
    QTextDocument document;
    document.setHtml(codec->toUnicode(html));

    const QByteArray newline = lineBreaks ? "\n" : "";
    QByteArray rtf = "{\\rtf1\\ansi\\deff0\\uc1" + newline;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.isValid())
                continue;
            const QTextCharFormat format = piece.charFormat();
            const bool bold = format.fontWeight() > QFont::Normal;
            const bool italic = format.fontItalic();
            const bool underline = format.fontUnderline();
            rtf += "{";
            if (bold)
                rtf += "\\b";
            if (italic)
                rtf += "\\i";
            if (underline)
                rtf += "\\ul";
            if (bold || italic || underline)
                rtf += ' ';
            AppendText(rtf, piece.text());
            rtf += "}";
        }
        rtf += "\\par" + newline;
    }
    rtf += "}" + newline;
    return rtf;
}
