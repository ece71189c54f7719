/*
 * Goes through the recorded tokens of a text once, from left to right, and picks a status and a
 * span that explain why it did not parse. The class of a token is compared with the class before
 * it, while three counters follow parentheses, brackets and braces. Later findings replace earlier
 * ones, and the checks after the loop come last, so the order of the checks is their priority. A
 * complete range definition found after a "=" ends the search at once. The tokens are read and not
 * changed.
 */
#include "Calculator/Parsing/ZCalcDiagnosis.h"

#include <utility>

namespace {

// Moves the index past an optional sign and one number or degrees token. On false the index may
// already stand after the sign, so the caller has to give up instead of trying another reading.
bool IsSignedNumberAt(const std::vector<CalcRecordedToken>& tokens, std::size_t& index)
{
    if (index >= tokens.size())
        return false;
    const int code = tokens[index].code;
    if (code == CalcToken::Minus || code == CalcToken::Plus || code == CalcToken::UnaryMinus ||
        code == CalcToken::UnaryPlus)
        ++index;
    if (index >= tokens.size())
        return false;
    if (tokens[index].code != CalcToken::Number && tokens[index].code != CalcToken::Degrees)
        return false;
    ++index;
    return true;
}

// "{", signed number, "..", signed number, ";", signed number, "}" from the index;
// the index of the "}" when it is there, else 0.
std::size_t RangeDefinitionEnd(const std::vector<CalcRecordedToken>& tokens, std::size_t start)
{
    std::size_t i = start;
    // Seven tokens are the shortest form, with three unsigned numbers. The start has to be a valid
    // index, or the unsigned subtraction would wrap.
    if (tokens.size() - start < 7 || tokens[i++].code != CalcToken::LeftBrace)
        return 0;
    if (!IsSignedNumberAt(tokens, i) || i >= tokens.size() || tokens[i++].code != CalcToken::RangeDots)
        return 0;
    if (!IsSignedNumberAt(tokens, i) || i >= tokens.size() || tokens[i++].code != CalcToken::Semicolon)
        return 0;
    if (!IsSignedNumberAt(tokens, i) || i >= tokens.size() || tokens[i].code != CalcToken::RightBrace)
        return 0;
    // The "}" stands at least six tokens after the start, so 0 is free to mean that there is no
    // range.
    return i;
}

// Opening and closing tokens of one kind: the outermost opening left unclosed
// and the first closing without an opening.
struct Pairing
{
    int opened = 0;
    int closed = 0;
    int unclosed = -1;
    int unopened = -1;

    void Open(int index)
    {
        // An opening is the outermost one when nothing before it is still open. In "(1)(2" the
        // second "(" at index 3 replaces index 0; in "((1)" index 0 stays.
        if (closed >= opened)
            unclosed = index;
        ++opened;
    }
    void Close(int index)
    {
        ++closed;
        if (closed > opened && unopened < 0)
            unopened = index;
    }
};

} // namespace

int ZCalcDiagnosis::ClassOf(int code)
{
    switch (code) {
    case CalcToken::Number:
    case CalcToken::Degrees:
    case CalcToken::Name:
    case CalcToken::Column:
    case CalcToken::Infinity:
        return 2;
    case CalcToken::BuiltinFunction:
    case CalcToken::UserFunction:
        return 6;
    case CalcToken::Assign:
        return 3;
    case CalcToken::RelationalOperator:
    case 283:
    case CalcToken::Divide:
    case CalcToken::Times:
    case CalcToken::Caret:
        return 4;
    case CalcToken::Minus:
    case CalcToken::Plus:
        return 5;
    case CalcToken::RightParenthesis:
    case CalcToken::RightBrace:
    case CalcToken::Superscript:
        return 7;
    default:
        return 1;
    }
}

ZCalcDiagnosis::Result ZCalcDiagnosis::Diagnose(const std::vector<CalcRecordedToken>& tokens)
{
    Result result;
    const auto mark = [&](int status, std::size_t token) {
        result.status = status;
        result.spanSet = true;
        result.spanBegin = tokens[token].offset;
        result.spanEnd = tokens[token].offset + tokens[token].text.size();
    };
    const auto callOfNonFunction = [&](std::size_t nameIndex) {
        mark(6, nameIndex);
        result.statusText = tokens[nameIndex].text;
    };

    Pairing parentheses;
    Pairing brackets;
    Pairing braces;
    int assignments = 0;
    // Open "(" positions, each with a mark set by an argument separator inside it.
    std::vector<std::pair<std::size_t, bool>> open;
    int previous = 0;

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const int code = tokens[i].code;
        const int cls = ClassOf(code);
        switch (code) {
        case CalcToken::LeftParenthesis:
            parentheses.Open(int(i));
            open.emplace_back(i, false);
            break;
        case CalcToken::RightParenthesis:
            parentheses.Close(int(i));
            if (!open.empty()) {
                // A name before "(" counts as called when the parentheses are empty or hold a
                // separator directly inside: "a()" and "a(1, 2)" are marked here, "a(1)" is not.
                const auto [p, marked] = open.back();
                open.pop_back();
                if ((marked || i == p + 1) && p >= 1 && tokens[p - 1].code == CalcToken::Name)
                    callOfNonFunction(p - 1);
            }
            break;
        case CalcToken::LeftBrace:
            if (assignments > 0) {
                if (const std::size_t end = RangeDefinitionEnd(tokens, i)) {
                    result.status = 29;
                    result.spanSet = true;
                    // firstAssign is set by now, because assignments is above 0. The span covers
                    // the range up to its "}" when it stands alone, the tokens after it when more
                    // text follows, and otherwise what lies between "=" and the range.
                    const std::size_t assign = std::size_t(result.firstAssign);
                    if (i == assign + 1 && end + 1 == tokens.size()) {
                        result.spanBegin = tokens[i].offset;
                        result.spanEnd = tokens[end].offset;
                    } else if (i == assign + 1) {
                        result.spanBegin = tokens[end + 1].offset;
                        result.spanEnd = tokens.back().offset + tokens.back().text.size();
                    } else {
                        result.spanBegin = tokens[assign].offset + 1;
                        result.spanEnd = tokens[i].offset;
                    }
                    return result;
                }
            }
            braces.Open(int(i));
            break;
        case CalcToken::RightBrace:
            braces.Close(int(i));
            break;
        case CalcToken::OpenBracket:
            brackets.Open(int(i));
            break;
        case CalcToken::CloseBracket:
            brackets.Close(int(i));
            break;
        case CalcToken::Assign:
            if (assignments++ == 0)
                result.firstAssign = int(i);
            break;
        case CalcToken::Comma:
        case CalcToken::Semicolon:
            // The separator belongs to the innermost open parenthesis.
            if (!open.empty() && i != 0)
                open.back().second = true;
            break;
        default:
            break;
        }

        if (previous == 6 && code != CalcToken::LeftParenthesis) {
            // A function name directly before the first "=" may be the name being assigned, so it
            // is flagged instead of given status 5.
            if (cls == 3 && result.firstAssign == int(i))
                result.functionNameAssigned = true;
            else
                result.status = 5;
        }
        if (cls == 4) {
            if (previous == 0 || previous == 1 || previous == 3)
                mark(40, i);
            else if (previous == 4 || previous == 5)
                mark(41, i - 1);
        } else if (cls == 3 && previous == 0) {
            result.status = 21;
        } else if (cls == 1 || cls == 7) {
            if (previous == 4 || previous == 5)
                mark(41, i - 1);
            else if (previous == 1 && i > 1 && tokens[i - 2].code == CalcToken::Name &&
                     tokens[i - 1].code == CalcToken::LeftParenthesis && code == CalcToken::RightParenthesis)
                callOfNonFunction(i - 2);
        }
        previous = cls;
    }

    // The class of the last token decides here. The status changes, but a span set earlier stays.
    if (previous == 3)
        result.status = 21;
    else if (previous == 4 || previous == 5)
        result.status = 41;
    else if (previous == 6)
        result.status = 5;
    if (assignments > 1)
        result.status = 18;
    const auto unbalanced = [&](const Pairing& pairing, int unclosedStatus, int unopenedStatus) {
        if (pairing.opened == pairing.closed)
            return;
        const bool unclosed = pairing.opened > pairing.closed;
        const int index = unclosed ? pairing.unclosed : pairing.unopened;
        result.status = unclosed ? unclosedStatus : unopenedStatus;
        if (index >= 0) {
            result.spanSet = true;
            result.spanBegin = tokens[std::size_t(index)].offset;
            result.spanEnd = result.spanBegin + 1;
        }
    };
    // The last unbalanced kind wins: braces replace brackets, and brackets replace parentheses.
    unbalanced(parentheses, 34, 35);
    unbalanced(brackets, 36, 37);
    unbalanced(braces, 38, 39);
    return result;
}
