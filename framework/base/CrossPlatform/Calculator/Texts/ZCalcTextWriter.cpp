/*
 * Builds a new formatter on the stack for each request, so no setting carries over from one text
 * to the next; only the text environment is shared, lent by pointer. FormatText spreads the low
 * flag bits over the constructor and the direction marks, while FormatMathML switches all of those
 * off and reads only its own three high bits.
 */
#include "Calculator/Texts/ZCalcTextWriter.h"

#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Texts/ZCalcExpressionFormatter.h"

ZCalcTextWriter::ZCalcTextWriter(const ZCalcLocalization* localization,
                                 const QMap<int, QString>* managerTexts)
    : m_environment(localization, managerTexts)
{
}

QString ZCalcTextWriter::FormatText(const ZCalcExpression& expression, int flags)
{
    // Flags 0x9, for example, give rich text with direction marks and leave the other options off.
    ZCalcExpressionFormatter formatter(expression.GetOptions(), expression.GetRoot(),
                                       expression.GetCheckResult(), expression.GetResultEuid(), flags & 0x1,
                                       flags & 0x2, flags & 0x4, flags & 0x10, flags & 0x20, &m_environment);
    formatter.SetDirectionMarks(flags & 0x8);
    QString text;
    formatter.GetDisplayText(text);
    return text;
}

QString ZCalcTextWriter::FormatMathML(const ZCalcExpression& expression, int flags)
{
    ZCalcExpressionFormatter formatter(expression.GetOptions(), expression.GetRoot(),
                                       expression.GetCheckResult(), expression.GetResultEuid(), false, false,
                                       false, false, false, &m_environment);
    formatter.SetDirectionMarks(false);
    QString mathml;
    formatter.GetMathML(mathml, expression.GetResultEuid(), flags & 0x1000, flags & 0x2000, flags & 0x4000);
    return mathml;
}
