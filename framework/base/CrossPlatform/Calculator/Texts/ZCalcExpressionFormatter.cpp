/*
 * Turns an expression tree into display text, postfix text or MathML by handing the root to a
 * writer created for that one call and framing what it returns. The output string is cleared
 * first, so a null root leaves it empty. Only the MathML form adds more than a colour span: its
 * element tags, a white style outside documents and, on request, the computed value. The static
 * helpers keep no state and work on plain text.
 */
#include "Calculator/Texts/ZCalcExpressionFormatter.h"

#include "Calculator/Texts/ICalcTextEnvironment.h"
#include "Calculator/Texts/ZCalcDisplayWriter.h"
#include "Calculator/Texts/ZCalcMathMLWriter.h"
#include "Calculator/Texts/ZCalcPostfixWriter.h"
#include "Calculator/Texts/CalcTextMarkup.h"
#include "Calculator/Tree/CalcNode.h"

#include <cmath>

using namespace CalcTextMarkup;

// The options and the check result are copied, but the tree and the environment are kept as
// pointers, so both must outlive the formatter.
ZCalcExpressionFormatter::ZCalcExpressionFormatter(const CalcExpressionOptions& options, const CalcNode* root,
                                                   const CalcCheckResult& check, const QUuid& resultEuid,
                                                   bool rich, bool omitName, bool addRunName, bool byEuid,
                                                   bool omitUnit, ICalcTextEnvironment* environment)
    : m_options(options), m_root(root), m_check(check), m_resultEuid(resultEuid), m_rich(rich),
      m_omitName(omitName), m_addRunName(addRunName), m_byEuid(byEuid), m_omitUnit(omitUnit),
      m_environment(environment)
{
}

void ZCalcExpressionFormatter::GetDisplayText(QString& out) const
{
    out.clear();
    if (m_root == nullptr)
        return;
    // Text that could not be parsed has no tree to colour, so the whole string goes out escaped in
    // one red span, without the black one.
    if (m_rich && m_root->type == ExpressionString) {
        out = kRedSpan + Escape(Utf8(m_root->left.text)) + kSpanEnd;
        return;
    }
    ZCalcDisplayWriter writer(*this, m_rich);
    out = writer.Write(m_root);
    if (m_rich)
        out = kBlackSpan + out + kSpanEnd;
}

void ZCalcExpressionFormatter::GetPostfixText(QString& out) const
{
    out.clear();
    if (m_root == nullptr)
        return;
    ZCalcPostfixWriter writer(*this);
    out = writer.Write(m_root);
}

void ZCalcExpressionFormatter::GetMathML(QString& out, const QUuid& euid, bool tableRow, bool withValue,
                                         bool documentRoot, const QString& valueWidth) const
{
    out.clear();
    if (m_root == nullptr)
        return;
    const QString open =
        tableRow ? QStringLiteral("<mtr><mtd columnalign='left'>") : QStringLiteral("<math>");
    const QString close = tableRow ? QStringLiteral("</mtd></mtr>") : QStringLiteral("</math>");
    if (documentRoot) {
        // A table row holds the namespaced math element whole, so the tags pair.
        if (tableRow)
            out += open;
        out += kNamespacedMath;
    } else {
        out += open + kWhiteStyle;
    }
    ZCalcMathMLWriter writer(*this, documentRoot);
    out += writer.Write(m_root);
    // CalcNodeHasRight must come before right.node is read, as not all node types keep a node
    // there. A bare number on the right gets no value, so "x=5" does not become "x=5=5".
    if (withValue && m_check.status == CalcStatus::Valid &&
        (m_check.resultKind == 1 || m_check.resultKind == 4) && CalcNodeHasRight(m_root) &&
        m_root->right.node && !IsNumberType(m_root->right.node->type)) {
        const double value = m_check.value;
        QString text;
        if (std::isnan(value)) {
            text = m_environment ? m_environment->GetManagerText(0) : QString();
        } else if (std::isinf(value)) {
            text = (value < 0 ? QStringLiteral("-") : QString()) + QChar(0x221E);
        } else {
            const QUuid source = euid.isNull() ? m_resultEuid : euid;
            // Without an environment, or when it declines, six significant digits are written:
            // 1234567 gives "1.23457e+06".
            if (!m_environment || !m_environment->FormatResult(source, value, text))
                text = QString::number(value, 'g', 6);
            // Applies to the environment's text as well as the fallback, so 3.14 reads "3,14"
            // either way.
            if (m_options.usesDC)
                text.replace(QLatin1Char('.'), QLatin1Char(','));
        }
        out +=
            QStringLiteral("<mpadded width=\"") + Escape(valueWidth) + QStringLiteral("\"/>=") + Escape(text);
    }
    // Closes in the reverse order of the opening above; the style end belongs only to the branch
    // that opened the white style.
    if (documentRoot) {
        out += QStringLiteral("</math>");
        if (tableRow)
            out += close;
    } else {
        out += kStyleEnd + close;
    }
}

bool ZCalcExpressionFormatter::ToSuperscript(const QString& text, QString& out)
{
    // Superscript one, two and three lie outside the block of the other digits, so a table is
    // needed instead of a fixed offset.
    static const ushort digits[10] = {0x2070, 0xB9,   0xB2,   0xB3,   0x2074,
                                      0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
    out.clear();
    // "-12" converts whole, while "1-2" fails at its second character and leaves the part already
    // converted in out. Empty text succeeds with empty output.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += QChar(digits[c.unicode() - '0']);
        else if (i == 0 && c == QLatin1Char('-'))
            out += QChar(0x207B);
        else
            return false;
    }
    return true;
}

// Must run exactly once on a text: a second pass turns "&lt;" into "&amp;lt;".
QString ZCalcExpressionFormatter::Escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\t':
        case '\n':
        case '\r':
            out += c;
            break;
        default:
            // XML holds no other control character, nor U+FFFE and U+FFFF,
            // not even as a reference.
            if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
                out += QChar(QChar::ReplacementCharacter);
            else
                out += c;
        }
    }
    return out;
}
