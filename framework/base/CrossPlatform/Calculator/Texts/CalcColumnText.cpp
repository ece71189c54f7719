/*
 * Takes bracketed column names apart, Split the readable form and ReadEncoded the one marked with
 * control characters. Split searches for the last comma and the last parenthesis, so earlier ones
 * stay part of the name. Both functions reset their output first and may have filled some of it
 * when they return false, so a caller must go by the result.
 */
#include "Calculator/Texts/CalcColumnText.h"

namespace CalcColumnText {

namespace {

constexpr char kMark = '\x1A';
constexpr char kUnitCode = '\x1B';
constexpr char kUnitName = '\x1C';
constexpr char kDataSet = '\x1D';
constexpr int kEuidLength = 38;

QByteArray WithoutOneTrailingBlank(const QByteArray& text)
{
    return text.endsWith(' ') ? text.left(text.size() - 1) : text;
}

} // namespace

bool Split(const QByteArray& text, Parts& parts, const std::function<bool(const QByteArray&)>& isSourceName)
{
    parts = Parts();
    if (text.size() < 3 || !text.startsWith('[') || !text.endsWith(']'))
        return false;
    const int close = text.size() - 1;
    int open = text.lastIndexOf('(');
    const int comma = text.lastIndexOf(',');
    // The last comma starts a run if a blank follows and no "(" comes after it. In "[Time (s), Run
    // 1]" the comma is at 9 and the "]" at 16: the run is the 5 characters from 11, and the unit
    // must close just before 9.
    const bool hasRun = comma > 0 && comma + 1 < close && text.at(comma + 1) == ' ' && open < comma;
    const int partEnd = hasRun ? comma : close; // where the name-and-unit part ends

    if (hasRun) {
        parts.hasRun = true;
        parts.run = text.mid(comma + 2, close - comma - 2);
        // Asked before a unit is looked for, because a source's own name may end in parentheses: a
        // known "[A (b)]" keeps its "(b)" as name.
        const QByteArray whole = WithoutOneTrailingBlank(text.mid(0, comma)) + ']';
        if (isSourceName && isSourceName(whole)) {
            parts.name = whole;
            return true;
        }
    }
    if (open < 0) {
        if (!hasRun)
            return false;
        parts.name = text.left(comma) + ']';
        return true;
    }
    int unitClose = text.indexOf(')', open);
    if (unitClose < 0 || unitClose >= partEnd)
        return false;
    // In "[v (m/(s))]" the last "(" at 6 is the inner one; the opening moves back to 3 and the
    // close on to 9, giving "m/(s)".
    if (unitClose + 1 < partEnd && text.at(unitClose + 1) == ')') {
        // A unit with parentheses of its own: "(m/(s))" opens at the "(" before.
        const int outer = text.lastIndexOf('(', open - 1);
        if (outer < 0)
            return false;
        open = outer;
        ++unitClose;
    }
    if (unitClose + 1 != partEnd)
        return false;
    parts.hasUnit = true;
    parts.unit = text.mid(open + 1, unitClose - open - 1);
    parts.name = WithoutOneTrailingBlank(text.left(open)) + ']';
    return true;
}

bool IsEncoded(const QByteArray& text)
{
    return text.size() >= 4 && text.at(0) == '[' && text.at(1) == kMark &&
           text.at(text.size() - 2) == kMark && text.endsWith(']');
}

bool ReadEncoded(const QByteArray& text, Encoded& encoded)
{
    encoded = Encoded();
    // Two opening characters, a 38-character EUID and two closing ones need at least 42.
    if (!IsEncoded(text) || text.size() < 2 + kEuidLength + 2)
        return false;
    encoded.source = QUuid(text.mid(2, kEuidLength));
    const int end = text.size() - 2; // the closing mark
    int position = 2 + kEuidLength;
    while (position < end) {
        const char marker = text.at(position);
        int next = position + 1;
        while (next < end && text.at(next) != kUnitCode && text.at(next) != kUnitName &&
               text.at(next) != kDataSet)
            ++next;
        const QByteArray value = text.mid(position + 1, next - position - 1);
        if (marker == kUnitCode) {
            bool ok = false;
            const int code = value.toInt(&ok);
            // An unreadable number leaves the unit code at -1 without failing the whole text.
            if (ok)
                encoded.unitCode = code;
        } else if (marker == kUnitName) {
            encoded.unitName = value;
        } else if (marker == kDataSet) {
            encoded.dataSet = QUuid(value);
        } else {
            // Reached only when something other than a marker follows the source EUID; later
            // rounds start at a marker, where the scan stopped.
            return false;
        }
        position = next;
    }
    return true;
}

} // namespace CalcColumnText
