#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The clipboard forms of the text items' formulas: the MIME formats that
// carry MathML, and the decoding of pasted MathML bytes, whatever program
// wrote them, into the text the formula document reads. Pure functions over
// byte buffers and strings; safe on any thread.
class ZTextMimeCodec
{
public:
    // The formats a formula is copied under besides "text/plain" and
    // "text/html", in the order pasting prefers them: the two Windows
    // clipboard names that Qt programs exchange, then the registered types.
    static QStringList MathMLFormats();

    // The MathML bytes as text. The encoding comes from a byte order mark
    // (UTF-8, UTF-16 or UTF-32 in either order), else from the NUL bytes of
    // UTF-16 text without a mark, else from the XML declaration's encoding;
    // UTF-8 when nothing says otherwise. A dangling odd byte of UTF-16 and
    // trailing NUL characters are dropped.
    static QString DecodeMathML(const QByteArray& bytes);

    // The text as the formula document reads it: an XML declaration and all
    // that precedes it are dropped, and every "mml:" prefix is removed.
    static QString PrepareMathML(QString text);

    // The UTF-8 bytes a formula is copied as.
    static QByteArray EncodeMathML(const QString& mathML) { return mathML.toUtf8(); }
};
