#pragma once

// The forms of a bracketed column name in an expression: "[name]",
// "[name (unit)]", "[name, run]", "[name (unit), run]", and the encoded form the
// program writes itself, "[" 0x1A "{source EUID}" ... 0x1A "]".

#include <QByteArray>
#include <QUuid>
#include <QtGlobal>
#include <functional>

namespace CalcColumnText {

struct Parts
{
    QByteArray name; // bracketed: "[name]"
    QByteArray unit;
    QByteArray run;
    bool hasUnit = false;
    bool hasRun = false;
};

// Splits "[name (unit), run]" (unit and run optional; a unit may hold
// parentheses). With a run part, the text before ", " is taken whole as the name
// when `isSourceName` knows it. False when the text has neither a unit nor a run
// part, or when a "(" is not closed just before the end or the run part.
bool Split(const QByteArray& text, Parts& parts, const std::function<bool(const QByteArray&)>& isSourceName);

struct Encoded
{
    QUuid source;
    qint32 unitCode = -1;
    QByteArray unitName;
    QUuid dataSet;
};

// Whether the text is the encoded form; reads its parts: the source EUID, then
// optionally 0x1B and a decimal unit code or 0x1C and a unit name, and 0x1D and
// the EUID of a data set.
bool IsEncoded(const QByteArray& text);
bool ReadEncoded(const QByteArray& text, Encoded& encoded);

} // namespace CalcColumnText
