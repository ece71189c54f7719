/*
 * Validates the text of number literals and finds the literal beneath signs and parentheses. Split
 * divides a text into mantissa and exponent for both text checks, while Peel and IsLiteral work on
 * tree nodes instead.
 */
#include "Calculator/Checks/CalcLiterals.h"

#include "Calculator/Tree/CalcNode.h"

namespace CalcLiterals {

namespace {

bool IsSeparator(char c)
{
    return c == '.' || c == ',';
}

bool IsExponentLetter(char c)
{
    return c == 'e' || c == 'E';
}

// Start of the mantissa (past a sign) and the position of the exponent letter
// (the end of the text when there is none).
void Split(const char* text, const char*& mantissa, const char*& exponent)
{
    // For "-1.5e3" the mantissa starts at "1" and the exponent position is the "e".
    mantissa = text;
    if (*mantissa == '+' || *mantissa == '-')
        ++mantissa;
    exponent = mantissa;
    while (*exponent && !IsExponentLetter(*exponent))
        ++exponent;
}

} // namespace

qint32 CheckText(const char* text)
{
    if (text == nullptr)
        return 0;
    const char* mantissa = nullptr;
    const char* exponent = nullptr;
    Split(text, mantissa, exponent);
    int separators = 0;
    int digits = 0;
    for (const char* p = mantissa; p < exponent; ++p) {
        if (IsSeparator(*p))
            ++separators;
        else
            ++digits;
    }
    // "1.2.3" and "1,234.5" both end here, since point and comma count alike.
    if (separators >= 2)
        return 17;
    // The digit test below applies only when an exponent follows the mantissa.
    if (*exponent == '\0')
        return 0;
    if (digits == 0)
        return 16;
    // The exponent must be free of separators, so "1e2.5" gives 17.
    for (const char* p = exponent + 1; *p; ++p) {
        if (IsSeparator(*p))
            return 17;
    }
    return 0;
}

bool HasSeparator(const char* text)
{
    if (text == nullptr)
        return false;
    const char* mantissa = nullptr;
    const char* exponent = nullptr;
    Split(text, mantissa, exponent);
    for (const char* p = mantissa; p < exponent; ++p) {
        if (IsSeparator(*p))
            return true;
    }
    return false;
}

const CalcNode* Peel(const CalcNode* node, bool allowSigns, bool& negated)
{
    negated = false;
    while (node) {
        if (node->type == CalcNodeType::Parentheses) {
            node = node->left.node;
        } else if (allowSigns && node->type == CalcNodeType::UnaryPlus) {
            node = node->left.node;
        } else if (allowSigns && node->type == CalcNodeType::UnaryMinus) {
            // Each minus flips the flag, so -(-5) ends with negated false.
            negated = !negated;
            node = node->left.node;
        } else {
            // Without allowSigns a sign node also stops the walk and is returned itself.
            break;
        }
    }
    return node;
}

bool IsLiteral(const CalcNode* node)
{
    return node && (node->type == CalcNodeType::Number || node->type == CalcNodeType::DegreesNumber ||
                    node->type == CalcNodeType::Infinity);
}

} // namespace CalcLiterals
