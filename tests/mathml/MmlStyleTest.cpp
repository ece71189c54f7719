// What the attributes of a formula make of its nodes: script levels and the
// font sizes they give, fonts of identifiers and operators with their
// variants and the older font attributes, colours, and the form and spacing
// of operators from the dictionary.

#include "MmlTestSupport.h"

#include "MmlMoNode.h"
#include "MmlOperatorDictionary.h"
#include "support/MessageCapture.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

// Adds two helpers to the shared fixture: a measured em to compare widths with, and access to an
// operator whose dictionary entry has been looked up.
class MmlStyle : public mmltest::DocumentFixture
{
protected:
    // The em of a font of the given pixel size in the normal family.
    int emAt(int pixels)
    {
        // Expected widths are measured and not written as constants, because they depend on the
        // font the machine supplies for this family.
        QFont font(document.fontName(Mml::NormalFont));
        font.setPixelSize(pixels);
        return QFontMetrics(font).boundingRect(QLatin1Char('m')).width();
    }
    // Returns the mo element after skipping the given number of them in document order. The
    // formula must contain that many plus one, since the result of find is used unchecked.
    MmlMoNode* operatorAt(int skip = 0)
    {
        auto* mo = static_cast<MmlMoNode*>(find(Mml::MoNode, skip));
        // The entry has to be looked up before operatorEntry() is read, as no layout has run at
        // this point.
        mo->lookUpOperator();
        return mo;
    }
};

// A signed value is added to the inherited level and an unsigned one replaces it; a bare sign
// means one step. Outer 1 with "+2" gives 3, with "2" gives 2, with "-" gives 0. A value that
// can't be parsed leaves the inherited level as it is.
TEST_F(MmlStyle, ScriptLevels)
{
    const struct
    {
        const char* outer; // scriptlevel of the outer mstyle
        const char* inner; // of the inner one
        // Levels are held between -1000000 and 1000000. The last case shows why the sum needs
        // care: even with the outer level cut to 1000000, adding 2147483647 exceeds a 32-bit int.
        int level;
    } cases[] = {
        {"1", "+2", 3},
        {"1", "2", 2},
        {"1", "+", 2},
        {"1", "-", 0},
        {"1", "-3", -2},
        {"1", "abc", 1},
        {"1", "+abc", 1},
        {"1", "2147483647", 1000000},
        {"0", "-2147483648", -1000000},
        {"-5", "-2147483648", -1000000},
        {"2147483647", "+2147483647", 1000000},
    };
    // The "abc" and "+abc" cases raise warnings on the way; their wording is checked in
    // NodeWarningTexts.
    MessageCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.outer) + " " + c.inner);
        parse(QStringLiteral("<math><mstyle scriptlevel=\"%1\"><mstyle scriptlevel=\"%2\"><mi>x</mi></mstyle>"
                             "</mstyle></math>")
                  .arg(QLatin1String(c.outer), QLatin1String(c.inner)));
        EXPECT_EQ(find(Mml::MiNode)->scriptlevel(), c.level);
        // The text node inside the mi has no attributes of its own and must report the same level
        // as its parent.
        EXPECT_EQ(find(Mml::TextNode)->scriptlevel(), c.level);
    }
}

// The base keeps its level and each script or index argument gets one more. In the nested msub the
// levels add up: a has 0, b has 1 and c has 1 + 1 = 2. Fractions, roots without an index and
// mstyle leave the level alone.
TEST_F(MmlStyle, ScriptsAndIndicesGoOneLevelUp)
{
    const struct
    {
        const char* text;
        // Unlisted entries are zero. A case may hold at most four mi elements, because the loop
        // below indexes this array by their position.
        int levels[4]; // of the mi elements in order
    } cases[] = {
        {"<mroot><mi>a</mi><mi>b</mi></mroot>", {0, 1}},
        {"<msub><mi>a</mi><mi>b</mi></msub>", {0, 1}},
        {"<msup><mi>a</mi><mi>b</mi></msup>", {0, 1}},
        {"<msubsup><mi>a</mi><mi>b</mi><mi>c</mi></msubsup>", {0, 1, 1}},
        {"<mover><mi>a</mi><mi>b</mi></mover>", {0, 1}},
        {"<munder><mi>a</mi><mi>b</mi></munder>", {0, 1}},
        {"<munderover><mi>a</mi><mi>b</mi><mi>c</mi></munderover>", {0, 1, 1}},
        {"<mfrac><mi>a</mi><mi>b</mi></mfrac>", {0, 0}},
        {"<msqrt><mi>a</mi><mi>b</mi></msqrt>", {0, 0}},
        {"<mstyle><mi>a</mi><mi>b</mi></mstyle>", {0, 0}},
        {"<msub><mi>a</mi><msub><mi>b</mi><mi>c</mi></msub></msub>", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        parse(QStringLiteral("<math>") + QLatin1String(c.text) + QStringLiteral("</math>"));
        const QList<MmlNode*> identifiers = mmltest::findAll(document.rootNode(), Mml::MiNode);
        for (int i = 0; i < identifiers.size(); ++i)
            EXPECT_EQ(identifiers[i]->scriptlevel(), c.levels[i]) << i;
    }
}

// Each level multiplies the size by 0.7071 and cuts it to an integer before the next step: 16
// gives 11.3, so 11, then 7.8, so 7. Rounding once at the end would give other sizes, such as 8
// for the second step.
TEST_F(MmlStyle, ScriptLevelsShrinkFontsToAFloorOfFour)
{
    document.setPixelSizeMode(false);
    document.setBaseFontPointSize(16);
    parse("<math><msub><mi>a</mi><msub><mi>b</mi><msub><mi>c</mi><mi>d</mi></msub></msub></msub>"
          "<mstyle scriptlevel=\"2147483647\"><mi>e</mi></mstyle>"
          "<mstyle scriptlevel=\"-100\"><mi>f</mi></mstyle></math>");
    const QList<MmlNode*> mi = mmltest::findAll(document.rootNode(), Mml::MiNode);
    ASSERT_EQ(mi.size(), 6);
    EXPECT_EQ(mi[0]->font().pointSize(), 16);
    EXPECT_EQ(mi[1]->font().pointSize(), 11);
    EXPECT_EQ(mi[2]->font().pointSize(), 7);
    EXPECT_EQ(mi[3]->font().pointSize(), 4); // 7 * 0.7071 = 4
    EXPECT_EQ(mi[4]->font().pointSize(), 4);
    // Negative levels enlarge by at most eight steps.
    int size = 16;
    for (int i = 0; i < 8; ++i)
        size = int(size / 0.7071);
    // Repeats the cut to an integer at each step: 16, 22, 31, 43, 60, 84, 118, 166, 234. Without
    // the cap, level -100 would ask for a size far beyond any usable font.
    EXPECT_EQ(mi[5]->font().pointSize(), size);

    // No new parse follows, so the existing nodes must take their fonts from the document's
    // current settings. From a base of 22 pixels the first script is 22 * 0.7071 = 15.6, cut to
    // 15.
    document.setPixelSizeMode(true);
    document.setBaseFontPixelSize(22);
    EXPECT_EQ(mi[0]->font().pixelSize(), 22);
    EXPECT_EQ(mi[1]->font().pixelSize(), 15);
}

// Settles which attribute wins when several apply. An mi with one letter is italic by default and
// one with several, like sin, is upright; beyond that, the nearer element counts first, and on the
// same element the math attributes beat the older font ones.
TEST_F(MmlStyle, Fonts)
{
    parse("<math><mi>x</mi><mi>sin</mi><mi mathvariant=\"normal\">y</mi><mo>+</mo>"
          "<mo mathvariant=\"bold-italic\">-</mo><mi mathvariant=\"bold\">z</mi>"
          "<mi fontstyle=\"normal\">w</mi><mi mathvariant=\"sans-serif\">s</mi>"
          "<mstyle mathvariant=\"monospace\"><mi fontfamily=\"DejaVu Serif\">m</mi></mstyle>"
          "<mstyle fontweight=\"bold\"><mi mathvariant=\"italic\">v</mi></mstyle>"
          "<mstyle fontfamily=\"Foo\" mathvariant=\"script\"><mstyle "
          "fontsize=\"30px\"><mi>f</mi></mstyle></mstyle>"
          "<mi mathsize=\"40px\" fontsize=\"10px\">q</mi>"
          "</math>");
    const QList<MmlNode*> mi = mmltest::findAll(document.rootNode(), Mml::MiNode);
    // The checks below index this list by position, so an mi added to the formula must be added at
    // the end or the indices shifted.
    ASSERT_EQ(mi.size(), 10);
    EXPECT_TRUE(mi[0]->font().italic());  // x
    EXPECT_FALSE(mi[1]->font().italic()); // sin
    EXPECT_FALSE(mi[2]->font().italic()); // mathvariant normal
    EXPECT_EQ(mi[3]->font().weight(), QFont::Bold);
    EXPECT_FALSE(mi[3]->font().italic());
    EXPECT_FALSE(mi[4]->font().italic()); // fontstyle normal
    EXPECT_EQ(mi[5]->font().family(), QStringLiteral("DejaVu Sans"));
    // An own fontfamily beats an outer mathvariant: the nearer one wins.
    EXPECT_EQ(mi[6]->font().family(), QStringLiteral("DejaVu Serif"));
    // The nearer mathvariant blocks an outer fontweight.
    EXPECT_EQ(mi[7]->font().weight(), QFont::Normal);
    EXPECT_TRUE(mi[7]->font().italic());
    // An outer mathvariant blocks a fontfamily at the same level; fontsize
    // nearer in still applies.
    EXPECT_EQ(mi[8]->font().family(), document.fontName(Mml::ScriptFont));
    EXPECT_EQ(mi[8]->font().pixelSize(), 30);
    // mathsize blocks fontsize at the same level.
    EXPECT_EQ(mi[9]->font().pixelSize(), 40);

    const QList<MmlNode*> mo = mmltest::findAll(document.rootNode(), Mml::MoNode);
    // The second operator asks for bold-italic and still has to come out upright and in normal
    // weight: mathvariant has no effect on mo.
    for (MmlNode* op : mo) {
        EXPECT_FALSE(op->font().italic());
        EXPECT_EQ(op->font().weight(), QFont::Normal);
    }
    // Measured on sin, which is upright like the font that emAt builds; the italic x could have a
    // different width.
    EXPECT_EQ(mi[1]->em(), emAt(22));
    EXPECT_EQ(find(Mml::TextNode)->font(), mi[0]->font());
}

// An invalid QColor stands for no colour set, which is the result both without an attribute and
// with a name that is no colour.
TEST_F(MmlStyle, Colours)
{
    parse("<math><mstyle mathcolor=\"blue\" background=\"yellow\"><foo color=\"green\"><mi>a</mi></foo>"
          "<mi color=\"green\">b</mi></mstyle>"
          "<merror><mi mathcolor=\"blue\">c</mi></merror><mi>d</mi><mi mathcolor=\"nocolour\">e</mi></math>");
    const QList<MmlNode*> mi = mmltest::findAll(document.rootNode(), Mml::MiNode);
    ASSERT_EQ(mi.size(), 5);
    // Colours inherit through mstyle only; an own mathcolor beats color.
    EXPECT_EQ(mi[0]->color(), QColor(Qt::blue));
    EXPECT_EQ(mi[0]->background(), QColor(Qt::yellow));
    // The mi's own color attribute loses even to a mathcolor that comes from the mstyle around it.
    EXPECT_EQ(mi[1]->color(), QColor(Qt::blue));
    // Inside merror the red wins over the mi's own mathcolor, and the text node below follows.
    EXPECT_EQ(mi[2]->color(), QColor(Qt::red));
    EXPECT_EQ(mi[2]->firstChild()->color(), QColor(Qt::red));
    EXPECT_FALSE(mi[3]->color().isValid());
    EXPECT_FALSE(mi[3]->background().isValid());
    EXPECT_FALSE(mi[4]->color().isValid());
}

// The form follows from the position in the row: first of several is prefix, last is postfix, and
// between others or alone is infix. A form attribute overrides this. Spacing comes from the entry
// found, unless lspace or rspace is given, and a lone operator gets none.
TEST_F(MmlStyle, OperatorFormsAndSpacing)
{
    const int em = emAt(22);
    // Cut to an integer from a float product, as the expected spacing must match to the pixel.
    // With an em of 20, for instance, this gives 5, and the two below give 1 and 2.
    const int thick = int(em * 0.277778f);
    const int veryverythin = int(em * 0.0555556f);
    const int verythin = int(em * 0.111111f);
    const struct
    {
        const char* text;
        // Counts from 0 and includes the operators a fence creates: in the mfenced case 0 is the
        // opening bracket and 1 the comma.
        int index; // of the mo looked at
        Mml::FormType form;
        // Name of the dictionary entry that served, which can differ from the operator's text: the
        // not-equal sign ends up with the entry named "?".
        const char* entry;
        int lspace;
        int rspace;
    } cases[] = {
        {"<mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow>", 0, Mml::InfixForm, "+", thick, thick},
        {"<mrow><mo>+</mo><mi>b</mi></mrow>", 0, Mml::PrefixForm, "+", 0, veryverythin},
        {"<mrow><mo>+</mo></mrow>", 0, Mml::InfixForm, "+", 0, 0},
        {"<mrow><mi>n</mi><mo>!</mo></mrow>", 0, Mml::PostfixForm, "!", verythin, 0},
        {"<mrow><mo>(</mo><mi>a</mi><mo>)</mo></mrow>", 0, Mml::PrefixForm, "(", 0, 0},
        {"<mrow><mi>a</mi><mo>\xE2\x89\xA0</mo><mi>b</mi></mrow>", 0, Mml::InfixForm, "?", verythin,
         verythin},
        {"<mrow><mi>a</mi><mo form=\"prefix\">+</mo><mi>b</mi></mrow>", 0, Mml::PrefixForm, "+", 0,
         veryverythin},
        {"<mrow><mi>a</mi><mo lspace=\"7px\" rspace=\"0.5em\">+</mo><mi>b</mi></mrow>", 0, Mml::InfixForm,
         "+", 7, em / 2},
        // The form inherited from an mstyle; "+" has no postfix entry, so the
        // infix one serves.
        {"<mstyle form=\"postfix\"><mo>+</mo><mi>b</mi></mstyle>", 0, Mml::PostfixForm, "+", thick, thick},
        // Inside an msub the operator has siblings but gets no spacing.
        {"<msub><mo>+</mo><mi>b</mi></msub>", 0, Mml::PrefixForm, "+", 0, 0},
        {"<mfenced><mi>a</mi><mi>b</mi></mfenced>", 1, Mml::InfixForm, ",", 0, int(em * 0.333333f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        parse(QStringLiteral("<math>") + QString::fromUtf8(c.text) + QStringLiteral("</math>"));
        MmlMoNode* mo = operatorAt(c.index);
        EXPECT_EQ(mo->form(), c.form);
        // The names are C strings, so their characters must be compared and not their addresses.
        EXPECT_STREQ(mo->operatorEntry()->name, c.entry);
        EXPECT_EQ(mo->lspace(), c.lspace);
        EXPECT_EQ(mo->rspace(), c.rspace);
    }
    parse("<math><mrow><mo>(</mo><mi>a</mi></mrow></math>");
    EXPECT_EQ(operatorAt()->operatorEntry()->stretchDir, Mml::VStretch);
}

// The warnings come up when a value is asked for, so each case queries the node after the parse:
// the form of an mo if there is one, otherwise the level of the mi, which passes through the
// faulty mstyle.
TEST_F(MmlStyle, NodeWarningTexts)
{
    const struct
    {
        const char* text;
        const char* warning;
    } cases[] = {
        {"<mrow><mo form=\"circumfix\">+</mo><mi>b</mi></mrow>", "Could not convert circumfix to form"},
        {"<mstyle scriptlevel=\"+x\"><mi>a</mi></mstyle>", "MmlNode::scriptlevel(): bad value +x"},
        {"<mstyle scriptlevel=\"big\"><mi>a</mi></mstyle>",
         "MmlNode::scriptlevel(): could not parse value: \"big\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        parse(QStringLiteral("<math>") + QString::fromUtf8(c.text) + QStringLiteral("</math>"));
        // Created after the parse so that just the messages of the query below are collected.
        MessageCapture log;
        if (MmlNode* mo = find(Mml::MoNode))
            static_cast<MmlMoNode*>(mo)->form();
        else
            find(Mml::MiNode)->scriptlevel();
        // Must stop the test when nothing was logged, because last() may not be called on an empty
        // list.
        ASSERT_FALSE(log.GetLines().isEmpty());
        EXPECT_EQ(log.GetLines().last(), QString::fromLatin1(c.warning));
    }
}

} // namespace
