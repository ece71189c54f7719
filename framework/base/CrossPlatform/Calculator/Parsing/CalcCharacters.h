#pragma once

// The character sets of the expression language, over UTF-8 bytes. Expression
// texts inside the calculator are UTF-8 byte strings; every function here reads
// at most `size` bytes from `text` and never past them.

#include <QByteArray>
#include <cstddef>

namespace CalcCharacters {

// One decoded character: its code point and its length in bytes; length 0 when the
// bytes at the position are not a well-formed UTF-8 sequence (overlong forms,
// surrogates, stray continuation bytes and truncated sequences included).
struct Decoded
{
    char32_t codePoint = 0;
    int length = 0;
};

Decoded Decode(const char* text, std::size_t size);

// "0"-"9", U+0660-U+0669, U+06F0-U+06F9, U+FF10-U+FF19 and U+066B.
bool IsDigit(char32_t c);
bool IsAsciiDigit(char32_t c);
// First character of an identifier: ASCII letters and U+0080-U+FFFF outside the
// operator, blank, superscript and symbol ranges the language reserves.
bool IsLetter(char32_t c);
// After the first character: a letter, an ASCII digit, "." or "_".
bool IsIdentifierCharacter(char32_t c);
// U+2070, U+00B9, U+00B2, U+00B3, U+2074-U+2079: the value 0-9, or -1.
int SuperscriptDigitValue(char32_t c);
// Space, tab and U+00A0.
bool IsBlank(char32_t c);

// The ASCII digit of a digit of any script the language reads, or -1.
int DigitValue(char32_t c);

// The UTF-8 form of one code point.
QByteArray Encode(char32_t c);

// The text with its ASCII capitals lower-cased; other bytes stay as they are.
QByteArray AsciiLower(const QByteArray& text);

} // namespace CalcCharacters
