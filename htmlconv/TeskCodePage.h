#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// Code pages of the library's 8-bit texts. The library's own code page is
// Windows-1252; a font's character set chooses the code page of its text.
class TeskCodePage
{
public:
    // The codec of a font character set; Windows-1252 for one not in the table.
    static QTextCodec* ForCharSet(int charSet);
    static QTextCodec* Library();
    static QString ToUnicode(const QByteArray& text, int charSet = 0);
    // Characters the code page lacks become '?'.
    static QByteArray FromUnicode(const QString& text, int charSet = 0);
    // The character of one byte of the character set's code page (the byte
    // itself where the code page leaves it undefined).
    static char16_t ByteToUnicode(unsigned char byte, int charSet);
};
