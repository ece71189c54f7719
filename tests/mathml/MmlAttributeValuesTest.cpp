// The readers of attribute values: lengths, percentages, point sizes, lists,
// frame spacing and entity literals, with the exact warning each writes when
// it cannot read a value; the desktop's millimetres through their seam.

#include "MmlAttributeValues.h"
#include "MmlScreenMetrics.h"

#include "support/MessageCapture.h"

#include <QFont>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace MmlAttributeValues;

// Lengths in cm, mm and in at an exact 10 pixels per millimetre.
class ScreenAt10PixelsPerMillimetre
{
public:
    // The source gives pixels as the width and millimetres as the height of the size: 1000 / 100 =
    // 10 pixels per millimetre.
    ScreenAt10PixelsPerMillimetre()
    {
        MmlScreenMetrics::setSource([] { return QSizeF(1000, 100); });
    }
    // Takes the fixed source away even when a test leaves early, so later tests do not inherit
    // this density.
    ~ScreenAt10PixelsPerMillimetre() { MmlScreenMetrics::setSource({}); }
};

TEST(MmlAttributeValues, InterpretSpacing)
{
    // Has to live through the whole loop; without it the cm, mm and in cases would depend on the
    // machine's screen.
    ScreenAt10PixelsPerMillimetre screen;
    // The named math spaces are eighteenths of an em. At an em of 18, thickmathspace is 5 pixels
    // and veryverythinmathspace 1; at an em of 8, verythinmathspace is 2/18 * 8 = 0.89, which is
    // cut to 0 and still counts as read.
    const struct
    {
        const char* value;
        int em;
        int ex;
        // Fractions are cut, not rounded: 12.9px gives 12. An inch is 25.4 mm, so 254 pixels here,
        // and lengths too big to hold stop at kMaxLength.
        int pixels;
        // A length cut down to the maximum still counts as read. Negative numbers, unknown units,
        // an empty text and "nanem" give 0 with false, so a caller can tell them from a real 0em.
        bool ok;
    } cases[] = {
        {"thin", 18, 8, 1, true},
        {"medium", 18, 8, 2, true},
        {"thick", 18, 8, 3, true},
        {"thickmathspace", 18, 8, 5, true},
        {"veryverythinmathspace", 18, 8, 1, true},
        {"veryverythickmathspace", 18, 8, 7, true},
        {"verythinmathspace", 8, 8, 0, true},
        {"0.5em", 10, 8, 5, true},
        {"2ex", 10, 8, 16, true},
        {"0em", 10, 8, 0, true},
        {"-1em", 10, 8, 0, false},
        {"xem", 10, 8, 0, false},
        {"12pt", 10, 8, 0, false},
        {"12", 10, 8, 12, true},
        {"12px", 10, 8, 12, true},
        {"12.9px", 10, 8, 12, true},
        {"1cm", 10, 8, 100, true},
        {"1mm", 10, 8, 10, true},
        {"1in", 10, 8, 254, true},
        {"2EM", 10, 8, 0, false}, // units match case-sensitively
        {"", 10, 8, 0, false},
        {"-3", 10, 8, 0, false},
        {"1e30em", 10, 8, kMaxLength, true},
        {"1e9px", 10, 8, kMaxLength, true},
        {"nanem", 10, 8, 0, false},
    };
    // Takes up the warnings the unreadable values write; their wording is checked in WarningTexts.
    MessageCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Starts as the opposite of the expected flag, so a reader that leaves it untouched fails
        // the case.
        bool ok = !c.ok;
        EXPECT_EQ(interpretSpacing(QLatin1String(c.value), c.em, c.ex, &ok), c.pixels);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(MmlAttributeValues, DesktopWithoutMillimetresFallsBackTo96Dpi)
{
    // No usable density can be had from zero, negative or NaN millimetres, so each falls back to
    // 96 / 25.4, about 3.78 pixels per millimetre.
    const QSizeF sizes[] = {QSizeF(800, 0), QSizeF(0, 0), QSizeF(800, -5), QSizeF(800, qQNaN())};
    for (const QSizeF& size : sizes) {
        MmlScreenMetrics::setSource([size] { return size; });
        EXPECT_DOUBLE_EQ(MmlScreenMetrics::pixelsPerMillimetre(), 96.0 / 25.4);
        // Because lengths are cut to whole pixels, a floating-point result slightly below 96 would
        // show up as 95 here.
        EXPECT_EQ(interpretSpacing(QStringLiteral("1in"), 10, 8), 96);
    }
    // Without a source the density depends on the machine running the test, so only a finite
    // positive value can be required.
    MmlScreenMetrics::setSource({});
    const double screen = MmlScreenMetrics::pixelsPerMillimetre();
    EXPECT_TRUE(std::isfinite(screen) && screen > 0);
}

TEST(MmlAttributeValues, PercentagesPointSizesAndLists)
{
    MessageCapture log;
    bool ok = false;
    // 50% of 30 is 15. The percent sign is required, and a negative percentage is refused like a
    // text that is no number.
    EXPECT_EQ(interpretPercentSpacing(QStringLiteral("50%"), 30, &ok), 15);
    EXPECT_TRUE(ok);
    EXPECT_EQ(interpretPercentSpacing(QStringLiteral("50"), 30, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(interpretPercentSpacing(QStringLiteral("x%"), 30, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(interpretPercentSpacing(QStringLiteral("-5%"), 30, &ok), 0);
    EXPECT_FALSE(ok);

    EXPECT_EQ(interpretPointSize(QStringLiteral("12pt"), &ok), 12);
    EXPECT_TRUE(ok);
    // Half a point is cut to 0, and a size of 0 is refused. The unit is required too: a bare "12"
    // is no point size.
    EXPECT_EQ(interpretPointSize(QStringLiteral("0.5pt"), &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(interpretPointSize(QStringLiteral("12"), &ok), 0);
    EXPECT_FALSE(ok);

    EXPECT_EQ(listAttributeItem(QStringLiteral("a b c"), 1), QStringLiteral("b"));
    // An index past the end takes the last item, so a short list serves all further rows or
    // columns.
    EXPECT_EQ(listAttributeItem(QStringLiteral("a b c"), 7), QStringLiteral("c"));
    // Items are split at single blanks, so two blanks enclose an empty item: "a  b" holds "a", an
    // empty item and "b", which stands at index 2.
    EXPECT_EQ(listAttributeItem(QStringLiteral("a  b"), 1), QString());
    EXPECT_EQ(listAttributeItem(QStringLiteral("a  b"), 2), QStringLiteral("b"));
    EXPECT_EQ(listAttributeItem(QString(), 3), QString());

    EXPECT_EQ(interpretColAlign(QStringLiteral("left right"), 1), Mml::ColAlignRight);
    // Index 1 is the empty item between the two blanks; it cannot be read, so the alignment falls
    // back to centre and ok is false.
    EXPECT_EQ(interpretColAlign(QStringLiteral("left  right"), 1, &ok), Mml::ColAlignCenter);
    EXPECT_FALSE(ok);
    EXPECT_EQ(interpretRowAlign(QStringLiteral("top baseline"), 5), Mml::RowAlignBaseline);
    // "middle" is no row alignment this reader knows, as its entry in WarningTexts shows; the axis
    // is the fallback value.
    EXPECT_EQ(interpretRowAlign(QStringLiteral("middle"), 0), Mml::RowAlignAxis);
    EXPECT_EQ(interpretFrameType(QStringLiteral("solid none dashed"), 2), Mml::FrameDashed);
    EXPECT_EQ(interpretForm(QStringLiteral("postfix")), Mml::PostfixForm);
    // The variants are bit flags, and a compound name sets several of them at once.
    EXPECT_EQ(interpretMathVariant(QStringLiteral("sans-serif-bold-italic")),
              Mml::SansSerifMV | Mml::BoldMV | Mml::ItalicMV);
    EXPECT_EQ(interpretMathVariant(QStringLiteral("bold-fraktur")), Mml::BoldMV | Mml::FrakturMV);

    EXPECT_EQ(interpretFrameSpacing(QStringLiteral("2px 3px"), 10, 8, &ok), Mml::FrameSpacing(2, 3));
    EXPECT_TRUE(ok);
    // A value without exactly two items is dropped whole for the MathML default of 0.4em 0.5ex,
    // which is 4 and 4 pixels at em 10 and ex 8. The doubled blank below makes three items and
    // ends the same way.
    EXPECT_EQ(interpretFrameSpacing(QStringLiteral("2px"), 10, 8, &ok), Mml::FrameSpacing(4, 4));
    EXPECT_FALSE(ok);
    EXPECT_EQ(interpretFrameSpacing(QStringLiteral("2px  3px"), 10, 8, &ok), Mml::FrameSpacing(4, 4));
    EXPECT_FALSE(ok);
    // With two items present each is read on its own: the good 2 stays and just the unreadable one
    // becomes 0.
    EXPECT_EQ(interpretFrameSpacing(QStringLiteral("2px x"), 10, 8, &ok), Mml::FrameSpacing(2, 0));
    EXPECT_FALSE(ok);
    EXPECT_EQ(interpretFrameSpacing(QStringLiteral("1e9em 1e9ex"), 10, 8, &ok),
              Mml::FrameSpacing(kMaxLength, kMaxLength));
}

TEST(MmlAttributeValues, EntityLiterals)
{
    MessageCapture log;
    // Hexadecimal and decimal literals may follow one another, and the result holds one character
    // for each.
    EXPECT_EQ(decodeEntityValue(QStringLiteral("&#x2264;&#60;")), QString::fromUtf8("\xE2\x89\xA4<"));
    EXPECT_EQ(decodeEntityValue(QStringLiteral("&#x0221A;")), QString(QChar(0x221A)));
    EXPECT_EQ(decodeEntityValue(QString()), QString());
    // One bad part spoils the whole value: "&#x2264;y" gives nothing although its first literal is
    // good. The rest lack the semicolon or the digits, or name a code that does not fit in 16
    // bits.
    for (const char* bad : {"x", "&#x2264", "&#;", "&#xZZ;", "&#x10000;", "&#x2264;y", "&#xFFFFFFFF;"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(decodeEntityValue(QLatin1String(bad)).isNull());
    }
}

TEST(MmlAttributeValues, FontSizesAndWeights)
{
    MessageCapture log;
    QFont points(QStringLiteral("DejaVu Serif"));
    points.setPointSize(20);
    // "small" is 0.7 and "big" 1.5 times the current size: 20 points become 14 and 30.
    EXPECT_EQ(interpretMathSize(QStringLiteral("small"), points, 10, 8).pointSize(), 14);
    EXPECT_EQ(interpretMathSize(QStringLiteral("big"), points, 10, 8).pointSize(), 30);
    EXPECT_EQ(interpretMathSize(QStringLiteral("normal"), points, 10, 8).pointSize(), 20);
    EXPECT_EQ(interpretMathSize(QStringLiteral("9pt"), points, 10, 8).pointSize(), 9);
    // A length makes the result a font sized in pixels: 2 * 10 = 20. Huge lengths stop at
    // kMaxFontSize.
    EXPECT_EQ(interpretMathSize(QStringLiteral("2em"), points, 10, 8).pixelSize(), 20);
    EXPECT_EQ(interpretMathSize(QStringLiteral("1e30em"), points, 10, 8).pixelSize(), kMaxFontSize);
    bool ok = true;
    // An unreadable size returns the font that was passed in, unchanged.
    EXPECT_EQ(interpretMathSize(QStringLiteral("huge"), points, 10, 8, &ok), points);
    EXPECT_FALSE(ok);

    // small and big change nothing on a font sized in pixels.
    QFont pixels(QStringLiteral("DejaVu Serif"));
    pixels.setPixelSize(22);
    EXPECT_EQ(interpretMathSize(QStringLiteral("small"), pixels, 10, 8), pixels);
    EXPECT_EQ(interpretMathSize(QStringLiteral("big"), pixels, 10, 8), pixels);

    MmlAttributeMap attributes;
    attributes.insert(QStringLiteral("fontsize"), QStringLiteral("50%"));
    attributes.insert(QStringLiteral("fontweight"), QStringLiteral("bold"));
    attributes.insert(QStringLiteral("fontstyle"), QStringLiteral("italic"));
    attributes.insert(QStringLiteral("fontfamily"), QStringLiteral("DejaVu Sans"));
    const QFont changed = interpretDepreciatedFontAttr(attributes, points, 10, 8);
    // The percentage is taken of the font passed in: 50% of 20 points.
    EXPECT_EQ(changed.pointSize(), 10);
    EXPECT_EQ(changed.weight(), QFont::Bold);
    EXPECT_TRUE(changed.italic());
    EXPECT_EQ(changed.family(), QStringLiteral("DejaVu Sans"));
    attributes.insert(QStringLiteral("fontsize"), QStringLiteral("15px"));
    attributes.insert(QStringLiteral("fontweight"), QStringLiteral("normal"));
    attributes.insert(QStringLiteral("fontstyle"), QStringLiteral("normal"));
    // Starts from the font changed above, so "normal" has to undo the bold and italic, and the
    // pixel size has to replace the point size.
    const QFont back = interpretDepreciatedFontAttr(attributes, changed, 10, 8);
    EXPECT_EQ(back.pixelSize(), 15);
    EXPECT_EQ(back.weight(), QFont::Normal);
    EXPECT_FALSE(back.italic());
}

// Every warning text, exactly as the log receives it.
TEST(MmlAttributeValues, WarningTexts)
{
    const QFont font(QStringLiteral("DejaVu Serif"));
    // Each map holds a single bad attribute, so it is clear which one the warning comes from.
    MmlAttributeMap weight;
    weight.insert(QStringLiteral("fontweight"), QStringLiteral("heavy"));
    MmlAttributeMap style;
    style.insert(QStringLiteral("fontstyle"), QStringLiteral("oblique"));

    const struct
    {
        std::function<void()> read;
        const char* warning;
    } cases[] = {
        {[] { interpretSpacing(QStringLiteral("-1em"), 10, 8); },
         "interpretSpacing(): could not parse \"-1em\""},
        {[] { interpretSpacing(QStringLiteral("aex"), 10, 8); },
         "interpretSpacing(): could not parse \"aex\""},
        {[] { interpretSpacing(QStringLiteral("bcm"), 10, 8); },
         "interpretSpacing(): could not parse \"bcm\""},
        {[] { interpretSpacing(QStringLiteral("cmm"), 10, 8); },
         "interpretSpacing(): could not parse \"cmm\""},
        {[] { interpretSpacing(QStringLiteral("din"), 10, 8); },
         "interpretSpacing(): could not parse \"din\""},
        {[] { interpretSpacing(QStringLiteral("-2px"), 10, 8); },
         "interpretSpacing(): could not parse \"-2px\""},
        {[] { interpretSpacing(QStringLiteral("12pt"), 10, 8); },
         "interpretSpacing(): could not parse \"12pt\""},
        {[] { interpretPercentSpacing(QStringLiteral("q%"), 10); },
         "interpretPercentSpacing(): could not parse \"q%\""},
        {[] { interpretPointSize(QStringLiteral("0pt")); }, "interpretPointSize(): could not parse \"0pt\""},
        {[] { interpretMathVariant(QStringLiteral("gothic")); },
         "interpretMathVariant(): could not parse value: \"gothic\""},
        {[&] { interpretMathSize(QStringLiteral("huge"), font, 10, 8); },
         "interpretMathSize(): could not parse mathsize \"huge\""},
        {[&] { interpretDepreciatedFontAttr(weight, font, 10, 8); },
         "interpretDepreciatedFontAttr(): could not parse fontweight \"heavy\""},
        {[&] { interpretDepreciatedFontAttr(style, font, 10, 8); },
         "interpretDepreciatedFontAttr(): could not parse fontstyle \"oblique\""},
        {[] { interpretForm(QStringLiteral("circumfix")); },
         "interpretForm(): could not parse value \"circumfix\""},
        {[] { interpretColAlign(QStringLiteral("middle"), 0); },
         "interpretColAlign(): could not parse value \"middle\""},
        {[] { interpretRowAlign(QStringLiteral("middle"), 0); },
         "interpretRowAlign(): could not parse value \"middle\""},
        {[] { interpretFrameType(QStringLiteral("dotted"), 0); },
         "interpretFrameType(): could not parse value \"dotted\""},
        {[] { interpretFrameSpacing(QStringLiteral("1 2 3"), 10, 8); },
         "interpretFrameSpacing: could not parse value \"1 2 3\""},
        {[] { decodeEntityValue(QStringLiteral("&#x41;&#q;")); },
         "decodeEntityValue(): bad entity literal: \"&#q;\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        // A fresh capture for each case, so a reader that writes nothing cannot pass on the
        // warning of the case before.
        MessageCapture log;
        c.read();
        // ASSERT, because last() must not be called on an empty list.
        ASSERT_FALSE(log.GetLines().isEmpty());
        EXPECT_EQ(log.GetLines().last(), QString::fromLatin1(c.warning));
    }
}

} // namespace
