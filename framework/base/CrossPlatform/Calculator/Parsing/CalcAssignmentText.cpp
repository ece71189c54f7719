/*
 * Splits an assignment text at its sign and puts it together again around the name, keeping no
 * state between calls. SplitAssignment runs the steps in a fixed order: FindAssignmentSign gives
 * the byte position, TrimSpan narrows the bytes before it to the name, and ClassifyName judges
 * that name. The positions are byte offsets into that same text, and QuoteAssignedName and
 * RebuildAssignment must get them together with it.
 */
#include "Calculator/Parsing/CalcAssignmentText.h"

#include "Calculator/Parsing/CalcCharacters.h"
#include "Calculator/Tree/CalcSymbolTable.h"
#include "Calculator/Tree/ZCalcFunctionTable.h"

namespace CalcAssignmentText {

namespace {

bool IsWhiteAt(const QByteArray& text, int position, int limit, int& width)
{
    const char c = text.at(position);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        width = 1;
        return true;
    }
    // U+00A0 is the byte pair C2 A0 in UTF-8. The check against limit keeps a pair that straddles
    // the end of the span from counting.
    if (c == '\xC2' && position + 1 < limit && text.at(position + 1) == '\xA0') {
        width = 2;
        return true;
    }
    return false;
}

bool IsFunctionName(const QByteArray& name, const CalcSymbolTable* functions)
{
    if (functions == nullptr)
        return ZCalcFunctionTable::FindByName(name) != nullptr;
    // The second lookup lets a name typed with capitals find an entry stored in lower case.
    return functions->Find(name) != nullptr || functions->Find(name.toLower()) != nullptr;
}

bool HasSuperscriptDigit(const QByteArray& name)
{
    for (int i = 0; i < name.size();) {
        const CalcCharacters::Decoded d =
            CalcCharacters::Decode(name.constData() + i, std::size_t(name.size() - i));
        // A malformed byte decodes to length 0 and is stepped over singly; otherwise the loop
        // would not advance.
        if (d.length == 0) {
            ++i;
            continue;
        }
        if (d.codePoint == 0xB2 || d.codePoint == 0xB3 || d.codePoint == 0xB9 ||
            (d.codePoint >= 0x2070 && d.codePoint <= 0x207F))
            return true;
        i += d.length;
    }
    return false;
}

QByteArray Rebuild(const QByteArray& text, int signPosition, int nameBegin, int nameEnd, bool quote,
                   bool appendLineBreak)
{
    QByteArray result;
    if (signPosition <= 0) {
        result = text;
    } else {
        const int begin = qBound(0, nameBegin, text.size());
        // Keeping end at or above begin stops the length given to mid from going negative, which
        // mid would take as the rest of the text.
        const int end = qBound(begin, nameEnd, text.size());
        if (quote)
            result += '"';
        result += text.mid(begin, end - begin);
        if (quote)
            result += '"';
        // White space between name and sign is dropped: in "Position Score =1" the name spans 0 to
        // 14 and the sign is at 15, so quoting gives "\"Position Score\"=1".
        result += text.mid(signPosition);
    }
    if (appendLineBreak)
        result += '\n';
    return result;
}

} // namespace

int FindAssignmentSign(const QByteArray& text)
{
    if (text.isEmpty())
        return -1;
    if (text.at(0) == '"') {
        const int close = text.indexOf('"', 1);
        // In "\"a=b\"=1" the closing quote is at 4 and the result is 5. With "==" after the quote,
        // the loop below decides.
        if (close > 0 && close + 1 < text.size() && text.at(close + 1) == '=' &&
            (close + 2 >= text.size() || text.at(close + 2) != '='))
            return close + 1;
    }
    bool inQuotes = false;
    int bracketDepth = 0;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '"' && bracketDepth == 0) {
            inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes)
            continue;
        if (c == '[') {
            ++bracketDepth;
            continue;
        }
        if (c == ']' && bracketDepth > 0) {
            --bracketDepth;
            continue;
        }
        if (bracketDepth > 0 || c != '=')
            continue;
        int run = i;
        while (run < text.size() && text.at(run) == '=')
            ++run;
        const bool comparison = run - i > 1 || (i > 0 && (text.at(i - 1) == '<' || text.at(i - 1) == '>'));
        if (!comparison)
            return i;
        // Resume after the whole run. The second "=" of "==", looked at alone, would pass for an
        // assignment.
        i = run - 1;
    }
    return -1;
}

bool TrimSpan(const QByteArray& text, int length, int& begin, int& end)
{
    const int limit = qBound(0, length, text.size());
    begin = 0;
    end = limit;
    int width = 0;
    while (begin < end && IsWhiteAt(text, begin, limit, width))
        begin += width;
    // Trailing white space: step back over single bytes and U+00A0 pairs.
    while (end > begin) {
        // The width must be 2 here: a single blank at end - 2 says nothing about the byte after
        // it, as in " b".
        if (end - 2 >= begin && IsWhiteAt(text, end - 2, limit, width) && width == 2) {
            end -= 2;
            continue;
        }
        if (IsWhiteAt(text, end - 1, limit, width) && width == 1) {
            --end;
            continue;
        }
        break;
    }
    return begin != 0 || end != limit;
}

int ClassifyName(const QByteArray& name, const CalcSymbolTable* functions)
{
    if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
        return 0;
    // Operators are looked for before blanks, so "a b+c" is class 2, not 1.
    for (const char c : name) {
        if (c == '+' || c == '-' || c == '*' || c == '/' || c == '^' || c == '>' || c == '<' || c == '=')
            return 2;
    }
    if (name.contains(' ') || (!name.isEmpty() && name.at(0) >= '0' && name.at(0) <= '9'))
        return 1;
    if (IsFunctionName(name, functions) || HasSuperscriptDigit(name))
        return 1;
    return 0;
}

Split SplitAssignment(const QByteArray& text, const CalcSymbolTable* functions)
{
    Split split;
    split.signPosition = FindAssignmentSign(text);
    if (split.signPosition < 0)
        return split;
    split.trimmed = TrimSpan(text, split.signPosition, split.nameBegin, split.nameEnd);
    split.nameClass = ClassifyName(text.mid(split.nameBegin, split.nameEnd - split.nameBegin), functions);
    return split;
}

QByteArray QuoteAssignedName(const QByteArray& text, int signPosition, int nameBegin, int nameEnd,
                             bool appendLineBreak)
{
    return Rebuild(text, signPosition, nameBegin, nameEnd, true, appendLineBreak);
}

QByteArray RebuildAssignment(const QByteArray& text, int signPosition, int nameBegin, int nameEnd,
                             bool appendLineBreak)
{
    return Rebuild(text, signPosition, nameBegin, nameEnd, false, appendLineBreak);
}

bool HasUnderscore(const QByteArray& name)
{
    return name.contains('_');
}

} // namespace CalcAssignmentText
