#pragma once

#include <QString>
#include <QtGlobal>

// Small text helpers shared by the plot, the data adapters and the data
// store. Safe on any thread.

// Rewrites every "font-size:<n>pt;" of a style sheet as "font-size:<px>px;"
// for the given dots per inch (nothing at 72 dpi).
void ConvertHtmlFontSizesToPixels(QString& styleSheet, int dpi);

// Appends to out the characters of text that may stand in an identifier: a
// letter first, then letters, digits, "_", "." and subscript characters.
// True when a character was dropped.
bool SanitiseIdentifier(const QString& text, QString& out);

// Bytes of the text's UTF-16 form.
qint64 TextByteSize(const QString& text);

// True when the text holds one of the characters "0" to "9".
bool ContainsDigit(const QString& text);
