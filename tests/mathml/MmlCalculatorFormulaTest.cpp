// The MathML the calculator writes for the game's score formula reads, lays
// out and paints.

#include "CalcParserFixture.h"
#include "Calculator/Texts/ZCalcExpressionFormatter.h"
#include "fakes/FakeCalcTextEnvironment.h"

#include "QtMmlDocument.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The commas inside the brackets belong to the column name "[Position, Ch X2 (m)]", while those of
// inrange separate its arguments; the parser has to tell them apart.
const char kScore[] = "Position Score=inrange(0,1,(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)]))))*"
                      "(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)])))*100";

TEST(MmlCalculatorFormula, TheScoreFormulaIsPainted)
{
    calctest::ParserFixture fixture;
    FakeCalcNameScopes::Source position;
    // The same number is the source's default unit, the unit behind its "m" and the key of the
    // text "m" in the environment below. All three have to agree for the unit to be found and
    // named.
    position.defaultUnit = 1280;
    position.units.insert("m", 1280);
    // Registered without the "(m)" that the formula writes inside the brackets; the unit is looked
    // up separately in the source's units.
    fixture.scopes.AddSource("[Position 1]", CalcSymbolKind::SensorColumn, position);
    fixture.scopes.AddSource("[Position, Ch X2]", CalcSymbolKind::SensorColumn, position);
    FakeCalcTextEnvironment environment;
    environment.units.insert(1280, QStringLiteral("m"));
    ASSERT_NE(fixture.ParseText(kScore), nullptr);

    // Valid only after the parse above has succeeded, which is why that check is an ASSERT.
    const ZCalcExpression* expression = fixture.parser.GetCurrentExpression();
    ZCalcExpressionFormatter formatter(CalcExpressionOptions(), fixture.Root(), expression->GetCheckResult(),
                                       QUuid(), false, false, false, false, false, &environment);
    // The MathML is asked for with the document root flag off and on, and both forms have to read,
    // lay out and paint.
    for (const bool documentRoot : {false, true}) {
        SCOPED_TRACE(documentRoot);
        QString mathml;
        formatter.GetMathML(mathml, QUuid(), false, false, documentRoot);
        ASSERT_FALSE(mathml.isEmpty());

        QtMmlDocument document;
        // Pins each font role to one family, so that the layout does not hang on which of the
        // default families are installed.
        for (int role = 0; role < Mml::FontRoleCount; ++role)
            document.setFontName(Mml::FontRole(role), QStringLiteral("DejaVu Serif"));
        QString message;
        ASSERT_TRUE(document.setContent(mathml, &message)) << qPrintable(message) << qPrintable(mathml);
        const QSize size = document.size();
        // Lower bounds only, since the exact size depends on the font's metrics.
        EXPECT_GT(size.width(), 200);
        EXPECT_GT(size.height(), 10);

        // Drawn on nothing, so the calculator's white text shows too.
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        document.paint(&painter, QPoint(0, 0));
        painter.end();
        int ink = 0;
        // Counts the pixels that are more than half opaque, so the faint edges of smoothed glyphs
        // do not add up to a pass. Colour plays no part.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ink += qAlpha(image.pixel(x, y)) > 128;
        }
        EXPECT_GT(ink, 200);
        // What it writes back reads again.
        QtMmlDocument again;
        EXPECT_TRUE(again.setContent(document.toMathML(), &message)) << qPrintable(message);
        EXPECT_EQ(again.size().width() > 0, true);
    }
}

} // namespace
