#pragma once

#include <QByteArray>
#include <QtGlobal>

// Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks).
// Safe on any thread.

// Characters the encoding of length bytes needs, without the terminating zero.
inline qint64 Base64EncodedLength(qint64 length)
{
    return length > 0 ? 4 * ((length + 2) / 3) : 0;
}

// Writes the text and a terminating zero into destination, which holds at
// least Base64EncodedLength(length) + 1 bytes; returns the characters written.
qint64 Base64Encode(const void* bytes, qint64 length, char* destination);

// Encodes the first run followed directly by the second as one stream (a
// group of three may take bytes from both) and terminates the text.
void Base64EncodeTwoRuns(const void* first, qint64 firstLength, const void* second, qint64 secondLength,
                         char* destination);

// The value of one character: 0-63 for the alphabet, 64 for "=", 0 otherwise.
int Base64DecodeChar(char c);

// Decodes a padded text (a multiple of 4 characters, "=" only at the end).
// False, with out emptied, for any character outside the alphabet, misplaced
// padding or a length that is no multiple of 4.
bool Base64Decode(const char* text, qint64 length, QByteArray& out);
