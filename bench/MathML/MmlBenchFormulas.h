/*
 * Builds the benchmarks' input strings in pairs: a MathML builder and a rich text builder that
 * take the same arguments and loop over the same numbers. A change to one side of a pair has to be
 * made to the other, or the timings would compare different content.
 */
#pragma once

// The formulas the MathML benchmarks time, each with rich text that shows
// the same characters for QTextDocument, the reference.

#include <QString>

namespace mmlbench {

// A sum of n terms x^k/k with operators between them; 10 nodes per term.
inline QString sumFormula(int terms)
{
    QString text = QStringLiteral("<math><mrow>");
    for (int k = 1; k <= terms; ++k) {
        if (k > 1)
            text += QStringLiteral("<mo>+</mo>");
        // arg replaces both %1 marks at once, so exponent and denominator stay equal: k = 3 gives
        // x^3/3.
        text += QStringLiteral("<mfrac><msup><mi>x</mi><mn>%1</mn></msup><mn>%1</mn></mfrac>").arg(k);
    }
    return text + QStringLiteral("</mrow></math>");
}

inline QString sumRichText(int terms)
{
    QString text = QStringLiteral("<p>");
    for (int k = 1; k <= terms; ++k) {
        if (k > 1)
            text += QStringLiteral(" + ");
        text += QStringLiteral("<i>x</i><sup>%1</sup>/%1").arg(k);
    }
    return text + QStringLiteral("</p>");
}

// A 200-node formula.
inline QString formula200()
{
    // Counting text nodes, 20 terms make 200, less 2 for the first term's absent operator, plus 2
    // for math and mrow.
    return sumFormula(20);
}

inline QString tableFormula(int rows, int columns)
{
    QString text = QStringLiteral("<math><mtable>");
    for (int r = 0; r < rows; ++r) {
        text += QStringLiteral("<mtr>");
        // Indices run on row by row, so a 20 x 20 table holds 0 to 399.
        for (int c = 0; c < columns; ++c)
            text += QStringLiteral("<mtd><msub><mi>a</mi><mn>%1</mn></msub></mtd>").arg(r * columns + c);
        text += QStringLiteral("</mtr>");
    }
    return text + QStringLiteral("</mtable></math>");
}

inline QString tableRichText(int rows, int columns)
{
    QString text = QStringLiteral("<table>");
    for (int r = 0; r < rows; ++r) {
        text += QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c)
            text += QStringLiteral("<td><i>a</i><sub>%1</sub></td>").arg(r * columns + c);
        text += QStringLiteral("</tr>");
    }
    return text + QStringLiteral("</table>");
}

// Fractions nested depth deep in their numerators.
inline QString nestedFractions(int depth)
{
    QString text = QStringLiteral("<mi>x</mi>");
    // Each pass wraps the previous text as numerator: depth 2 gives (x/1)/2, depth 0 the bare x.
    for (int i = 0; i < depth; ++i)
        text = QStringLiteral("<mfrac>") + text + QStringLiteral("<mn>%1</mn></mfrac>").arg(i + 1);
    return QStringLiteral("<math>") + text + QStringLiteral("</math>");
}

inline QString nestedFractionsRichText(int depth)
{
    QString text = QStringLiteral("<i>x</i>");
    for (int i = 0; i < depth; ++i)
        text = QStringLiteral("(") + text + QStringLiteral(")/%1").arg(i + 1);
    return QStringLiteral("<p>") + text + QStringLiteral("</p>");
}

} // namespace mmlbench
