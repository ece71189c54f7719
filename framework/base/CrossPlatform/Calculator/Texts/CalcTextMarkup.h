/*
 * Supplies stateless building blocks for putting expression texts together. Many of the strings
 * are opening or closing halves that the caller has to pair, and the functions judge a node by its
 * type and its neighbours without changing the tree. None of the helpers escapes text, so names
 * and numbers must be escaped before they are wrapped in markup.
 */
#pragma once

// The markup pieces and small tree rules the expression writers share: the
// colour spans of rich text, the MathML styles and fences, direction marks,
// and which nodes are atoms, products or operators.

#include "Calculator/Tree/CalcNode.h"

#include <QByteArray>
#include <QString>

namespace CalcTextMarkup {

using namespace CalcNodeType;

inline const QString kRedSpan = QStringLiteral("<span style=\"color:#ff0000;\">");
inline const QString kBlackSpan = QStringLiteral("<span style=\"color:#000000;\">");
inline const QString kSpanEnd = QStringLiteral("</span>");
inline const QString kRedStyle = QStringLiteral("<mstyle color=\"red\">");
inline const QString kWhiteStyle = QStringLiteral("<mstyle color=\"white\">");
inline const QString kStyleEnd = QStringLiteral("</mstyle>");
// Opens an identifier element, not a style, so kStyleEnd does not close it.
inline const QString kWhiteIdentifier = QStringLiteral("<mi color=\"white\">");
inline const QString kParenFence = QStringLiteral("<mfenced open=\"(\" close=\")\" separators=\"\">");
inline const QString kBracketFence = QStringLiteral("<mfenced open=\"[\" close=\"]\" separators=\"\">");
inline const QString kBraceFence = QStringLiteral("<mfenced open=\"{\" close=\"}\" separators=\"\">");
inline const QString kFenceEnd = QStringLiteral("</mfenced>");
inline const QString kRightToLeftMark = QString(QChar(0x200F));
inline const QString kLeftToRightMark = QString(QChar(0x200E));
inline const QString kNamespacedMath =
    QStringLiteral("<math xmlns:mml=\"http://www.w3.org/1998/Math/MathML\" "
                   "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">");

// The content goes in unescaped, which lets finished elements be nested. The tag is a bare name
// without attributes, because it is written into the end tag as well.
inline QString Element(const char* tag, const QString& content)
{
    return QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>') + content + QLatin1String("</") +
           QLatin1String(tag) + QLatin1Char('>');
}

// A null pointer gives a null string, which adds nothing when appended.
inline QString Utf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

inline QString Utf8(const QByteArray& text)
{
    return QString::fromUtf8(text);
}

inline bool IsAtom(qint32 type)
{
    return IsOperandLeafType(type);
}

inline bool IsProductOrPower(qint32 type)
{
    return type == Multiply || type == Divide || type == ImplicitMultiply || type == Power ||
           type == SuperscriptPower;
}

// Whether the two factors of a product need the operator between them.
inline bool NeedsOperator(const CalcNode* node)
{
    const CalcNode* left = node->left.node;
    const CalcNode* right = node->right.node;
    // An incomplete product keeps its operator.
    if (left == nullptr || right == nullptr)
        return true;
    if (left->type == Divide && CalcNodePrecedence(right->type) > CalcNodePrecedence(Multiply))
        return false;
    // A number before a reference reads as a product by itself: 2x, and also 2x^3, where the
    // reference is the left side of the power. Between 2 and 3 the operator is needed.
    if (IsConstantLiteralType(left->type)) {
        if (right->type == Reference)
            return false;
        if (IsProductOrPower(right->type) && right->left.node && right->left.node->type == Reference)
            return false;
    }
    return true;
}

// Argument i (from 0) of a call's argument chain; null when it has fewer.
inline const CalcNode* CallArgument(const CalcNode* call, int i)
{
    // The chain leans to the right and its last argument has no list node of its own. For f(a, b,
    // c), i = 2 steps from the outer list to the inner one and then to c, which is returned as it
    // is; i = 3 finds that c is no list and gives null.
    const CalcNode* list = call->right.node;
    for (int k = 0; k < i && list; ++k)
        list = list->type == ArgumentList ? list->right.node : nullptr;
    if (list && list->type == ArgumentList)
        return list->left.node;
    return list;
}

inline bool IsSubscriptDigit(QChar c)
{
    return c.unicode() >= 0x2080 && c.unicode() <= 0x2089;
}

// An empty pair of brackets counts as bracketed too.
inline bool IsBracketed(const QString& name)
{
    return name.size() >= 2 && name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'));
}

} // namespace CalcTextMarkup
