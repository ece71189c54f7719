// The element table and the operator dictionary, generated from their data
// file, checked against the rows they must hold: every element's tag, type
// name, child rule, child types and attribute names; the dictionary's
// entries counted by form, spacing and stretch direction.

#include "MmlElementTable.h"
#include "MmlOperatorDictionary.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <tuple>

namespace {

// Splits at spaces and drops empty parts, so "" gives an empty set. Order and repeats are lost,
// which suits the comparisons below: they ask only which names are present.
QSet<QString> words(const char* text)
{
    const QStringList list = QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return QSet<QString>(list.begin(), list.end());
}

const char kCommon[] = "class style id xref actiontype";
const char kToken[] =
    "fontsize fontweight fontstyle fontfamily color mathvariant mathsize mathcolor mathbackground";
// The space that ends a piece of a split literal is needed: without it "largeop" and
// "movablelimits" would join into one name. The same holds for kStyle.
const char kOperator[] = "form fence separator lspace rspace stretchy symmetric maxsize minsize largeop "
                         "movablelimits accent";
const char kStyle[] =
    "scriptlevel lquote rquote linethickness displaystyle scriptsizemultiplier scriptminsize "
    "background veryverythinmathspace verythinmathspace thinmathspace mediummathspace "
    "thickmathspace verythickmathspace veryverythickmathspace open close separators "
    "subscriptshift superscriptshift accentunder tableinfo rowspan columnspan edge "
    "selection bevelled";

// Common, Token, Operator and Style are steps, each taking in the ones before it. Any marks a row
// that accepts every attribute, so its names are not compared.
enum class Base
{
    None,
    Common,
    Token,
    Operator,
    Style,
    Any
};

// Builds the full set of names a row must hold: its own extras plus the lists of its base. For
// "mi" (Token, no extras) that is 9 token and 5 common names, 14 in all; for "mo" the 12 operator
// names bring it to 26.
QSet<QString> attributeSet(Base base, const char* extra)
{
    QSet<QString> set = words(extra);
    // The cases run from the widest base to the narrowest, and the fall-through collects the lists
    // on the way down. Reordering them would change which names a base includes.
    switch (base) {
    case Base::Style:
        set += words(kStyle);
        Q_FALLTHROUGH();
    case Base::Operator:
        set += words(kOperator);
        Q_FALLTHROUGH();
    case Base::Token:
        set += words(kToken);
        Q_FALLTHROUGH();
    case Base::Common:
        set += words(kCommon);
        break;
    // Neither adds a list, so the result is just the extras.
    case Base::None:
    case Base::Any:
        break;
    }
    return set;
}

struct ElementRow
{
    // The table itself holds a null tag for such rows; the test turns that into "" before
    // comparing.
    const char* tag; // empty for none
    const char* typeName;
    // Either a plain number, such as 2 for "mfrac", or one of the three constants below.
    int childRule;
    const char* childTypes; // "any" or type names
    Base base;
    const char* extraAttributes;
};

// Taken from MmlElementSpec instead of being written as numbers, so the rows here stay right if
// the constants' values change.
constexpr int kAny = MmlElementSpec::AnyChildren;
constexpr int kRow = MmlElementSpec::ImplicitRow;
constexpr int kIgnored = MmlElementSpec::IgnoredChildren;

// Row i here is compared with rows()[i], so the order must be the table's own. A new element needs
// its row at the same place here, and both the expected row count and the loop bound in the test
// raised from 26.
const ElementRow kElements[] = {
    {"mi", "MiNode", kAny, "TextNode MalignMarkNode", Base::Token, ""},
    {"mn", "MnNode", kAny, "TextNode MalignMarkNode", Base::Token, ""},
    {"mfrac", "MfracNode", 2, "any", Base::Common, "bevelled numalign denomalign linethickness"},
    {"mrow", "MrowNode", kAny, "any", Base::Common, "display mode"},
    {"msqrt", "MsqrtNode", kRow, "any", Base::Common, ""},
    {"mroot", "MrootNode", 2, "any", Base::Common, ""},
    {"msup", "MsupNode", 2, "any", Base::Common, "superscriptshift"},
    {"msub", "MsubNode", 2, "any", Base::Common, "subscriptshift"},
    {"msubsup", "MsubsupNode", 3, "any", Base::Common, "subscriptshift superscriptshift"},
    {"mo", "MoNode", kAny, "TextNode MalignMarkNode", Base::Operator, ""},
    {"mstyle", "MstyleNode", kRow, "any", Base::Style, ""},
    {"mphantom", "MphantomNode", kRow, "any", Base::Common, ""},
    {"malignmark", "MalignMarkNode", 0, "any", Base::Any, ""},
    {"mfenced", "MfencedNode", kAny, "any", Base::Common, "open close separators"},
    {"mtable", "MtableNode", kAny, "MtrNode", Base::Common,
     "align rowalign columnalign groupalign alignmentscope columnwidth width rowspacing columnspacing "
     "rowlines "
     "columnlines frame framespacing equalrows equalcolumns displaystyle side minlabelspacing"},
    {"mtr", "MtrNode", kAny, "MtdNode", Base::Common, "rowalign columnalign groupalign"},
    {"mtd", "MtdNode", kRow, "any", Base::Common, "rowspan columnspan rowalign columnalign groupalign"},
    {"mover", "MoverNode", 2, "any", Base::Common, "accent"},
    {"munder", "MunderNode", 2, "any", Base::Common, "accentunder"},
    {"munderover", "MunderoverNode", 3, "any", Base::Common, "accentunder accent"},
    {"merror", "MerrorNode", kRow, "any", Base::Common, ""},
    {"mtext", "MtextNode", 1, "TextNode", Base::Common, "width height depth linebreak"},
    {"mpadded", "MpaddedNode", kRow, "any", Base::Common, "width height depth lspace"},
    {"mspace", "MspaceNode", kRow, "any", Base::Common, "width height depth linebreak"},
    {"", "TextNode", kIgnored, "any", Base::Any, ""},
    {"", "UnknownNode", kAny, "any", Base::Any, ""},
};

TEST(MmlElementTable, HoldsEveryElementRowInSearchOrder)
{
    // Must stop the test on a mismatch, because the loop below indexes both arrays up to 26.
    ASSERT_EQ(MmlElementTable::rowCount(), 26);
    const MmlElementSpec* rows = MmlElementTable::rows();
    for (int i = 0; i < 26; ++i) {
        const ElementRow& expected = kElements[i];
        const MmlElementSpec& row = rows[i];
        SCOPED_TRACE(expected.typeName);
        EXPECT_EQ(QString::fromLatin1(row.typeName), QString::fromLatin1(expected.typeName));
        EXPECT_EQ(QString::fromLatin1(row.tag ? row.tag : ""), QString::fromLatin1(expected.tag));
        EXPECT_EQ(row.childRule, expected.childRule);
        // Compares addresses, not contents: the look-up must return this very row. Two rows of the
        // same type would therefore fail, since only one of them can be the one found.
        EXPECT_EQ(MmlElementTable::find(row.type), &row);
        if (row.tag) {
            EXPECT_EQ(MmlElementTable::findTag(QLatin1String(row.tag)), &row);
        }

        // Child types, as the set of type names the row accepts.
        QSet<QString> accepted;
        // Tries every enum value from MiNode to UnknownNode by number, so a node type placed
        // outside that range would not be tried.
        for (int type = Mml::MiNode; type <= Mml::UnknownNode; ++type) {
            if (row.acceptsChild(Mml::NodeType(type)))
                accepted.insert(MmlElementTable::typeName(Mml::NodeType(type)));
        }
        // Rows open to any child are checked by their marker value and the others by the accepted
        // names. This is separate from the child rule: "malignmark" has rule 0 and still says
        // "any".
        if (QLatin1String(expected.childTypes) == QLatin1String("any"))
            EXPECT_EQ(row.childTypes, MmlElementSpec::AnyChildType);
        else
            EXPECT_EQ(accepted, words(expected.childTypes));

        // Attribute names, as the set the row holds.
        if (expected.base == Base::Any) {
            EXPECT_TRUE(row.acceptsAnyAttribute());
        } else {
            // Ends the test if the row takes any attribute, since the list read next would then
            // not describe what it accepts.
            ASSERT_FALSE(row.acceptsAnyAttribute());
            QSet<QString> held;
            // Checks the list from two sides: each name in it must pass acceptsAttribute, and
            // together the names must equal the expected set, so a missing name and a surplus one
            // both fail.
            for (int a = 0; a < row.attributeCount; ++a) {
                held.insert(QLatin1String(row.attributes[a]));
                EXPECT_TRUE(row.acceptsAttribute(QLatin1String(row.attributes[a])));
            }
            EXPECT_EQ(held, attributeSet(expected.base, expected.extraAttributes));
            // "foo" stands in none of the expected lists, so every row that has a list must refuse
            // it.
            EXPECT_FALSE(row.acceptsAttribute(QStringLiteral("foo")));
            EXPECT_FALSE(row.acceptsAttribute(QStringLiteral("Class"))); // names match exactly
        }
    }
    // Tag look-up is case-sensitive, and "math" has no row of its own, so both give null.
    EXPECT_EQ(MmlElementTable::findTag(QStringLiteral("MI")), nullptr);
    EXPECT_EQ(MmlElementTable::findTag(QStringLiteral("math")), nullptr);
}

// (form, lspace, rspace, stretch) -> number of entries.
using Key = std::tuple<int, QString, QString, int>;

// Sorts every entry into its class, counts the classes and compares the whole map with the
// expected one. It also checks that no name occurs twice in the same form.
TEST(MmlOperatorDictionary, HoldsTheEntriesOfEveryFormSpacingAndStretchClass)
{
    // The counts add up to 41 prefix, 249 infix and 44 postfix entries, 334 in all. An entry that
    // changes its spacing or stretch alters two counts here; one that changes its form alters the
    // form totals below as well.
    const struct
    {
        Mml::FormType form;
        const char* lspace;
        const char* rspace;
        Mml::StretchDir stretch;
        int count;
    } kClasses[] = {
        {Mml::PrefixForm, "0em", "0em", Mml::NoStretch, 4},
        {Mml::PrefixForm, "0em", "thickmathspace", Mml::NoStretch, 4},
        {Mml::PrefixForm, "0em", "thinmathspace", Mml::NoStretch, 5},
        {Mml::PrefixForm, "0em", "verythinmathspace", Mml::NoStretch, 7},
        {Mml::PrefixForm, "0em", "veryverythinmathspace", Mml::NoStretch, 4},
        {Mml::PrefixForm, "0em", "0em", Mml::HStretch, 2},
        {Mml::PrefixForm, "0em", "0em", Mml::VStretch, 11},
        {Mml::PrefixForm, "0em", "verythinmathspace", Mml::VStretch, 1},
        {Mml::PrefixForm, "0em", "thinmathspace", Mml::HVStretch, 3},
        {Mml::InfixForm, "0em", "0em", Mml::NoStretch, 4},
        {Mml::InfixForm, "0em", "verythickmathspace", Mml::NoStretch, 2},
        {Mml::InfixForm, "thickmathspace", "thickmathspace", Mml::NoStretch, 138},
        {Mml::InfixForm, "thinmathspace", "thinmathspace", Mml::NoStretch, 13},
        {Mml::InfixForm, "verythinmathspace", "verythinmathspace", Mml::NoStretch, 11},
        {Mml::InfixForm, "mediummathspace", "mediummathspace", Mml::NoStretch, 1},
        {Mml::InfixForm, "0em", "0em", Mml::HStretch, 1},
        {Mml::InfixForm, "thickmathspace", "thickmathspace", Mml::HStretch, 23},
        {Mml::InfixForm, "verythinmathspace", "verythinmathspace", Mml::HStretch, 7},
        {Mml::InfixForm, "0em", "0em", Mml::VStretch, 1},
        {Mml::InfixForm, "mediummathspace", "mediummathspace", Mml::VStretch, 2},
        {Mml::InfixForm, "thickmathspace", "thickmathspace", Mml::VStretch, 3},
        {Mml::InfixForm, "thinmathspace", "thinmathspace", Mml::VStretch, 1},
        {Mml::InfixForm, "verythinmathspace", "verythinmathspace", Mml::VStretch, 15},
        {Mml::InfixForm, "mediummathspace", "mediummathspace", Mml::HVStretch, 2},
        {Mml::InfixForm, "thickmathspace", "thickmathspace", Mml::HVStretch, 11},
        {Mml::InfixForm, "thinmathspace", "thinmathspace", Mml::HVStretch, 1},
        {Mml::InfixForm, "verythinmathspace", "verythinmathspace", Mml::HVStretch, 13},
        {Mml::PostfixForm, "0em", "0em", Mml::NoStretch, 15},
        {Mml::PostfixForm, "mediummathspace", "0em", Mml::NoStretch, 2},
        {Mml::PostfixForm, "verythinmathspace", "0em", Mml::NoStretch, 3},
        {Mml::PostfixForm, "0em", "0em", Mml::HStretch, 15},
        {Mml::PostfixForm, "0em", "0em", Mml::VStretch, 9},
    };
    QMap<Key, int> expected;
    for (const auto& c : kClasses)
        expected[Key(c.form, QLatin1String(c.lspace), QLatin1String(c.rspace), c.stretch)] = c.count;

    ASSERT_EQ(MmlOperatorDictionary::entryCount(), 334);
    QMap<Key, int> counted;
    // The names are held as QByteArray so that they compare by content; bare char pointers would
    // compare by address.
    QSet<QPair<QByteArray, int>> seen;
    int forms[3] = {0, 0, 0};
    for (int i = 0; i < MmlOperatorDictionary::entryCount(); ++i) {
        const OperatorEntry& e = MmlOperatorDictionary::entries()[i];
        // A key not met before starts at 0, so a class absent from kClasses appears as an
        // additional key and makes the maps differ.
        ++counted[Key(e.form, QLatin1String(e.lspace), QLatin1String(e.rspace), e.stretchDir)];
        // The form is used as an index, so the three form values must be 0, 1 and 2.
        ++forms[e.form];
        const QPair<QByteArray, int> nameForm(QByteArray(e.name), e.form);
        EXPECT_FALSE(seen.contains(nameForm)) << e.name << " twice in form " << e.form;
        seen.insert(nameForm);
    }
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(forms[Mml::PrefixForm], 41);
    EXPECT_EQ(forms[Mml::InfixForm], 249);
    EXPECT_EQ(forms[Mml::PostfixForm], 44);

    // The names that occur in two forms, and the two bars.
    for (const char* name : {"+", "-", ";"}) {
        // contains() adds 1 for each form that has the name, so 2 means exactly two of the three
        // forms.
        int count = 0;
        for (int f = 0; f < 3; ++f)
            count += seen.contains(qMakePair(QByteArray(name), f));
        EXPECT_EQ(count, 2) << name;
    }
    // These operators are checked by name because the counts cannot tell which operator is in
    // which class: two that swapped classes would leave every count the same.
    EXPECT_EQ(MmlOperatorDictionary::findOperator(QStringLiteral("|"), Mml::InfixForm)->stretchDir,
              Mml::VStretch);
    EXPECT_STREQ(MmlOperatorDictionary::findOperator(QStringLiteral("||"), Mml::InfixForm)->lspace,
                 "mediummathspace");
    EXPECT_EQ(MmlOperatorDictionary::findOperator(QStringLiteral("||"), Mml::InfixForm)->stretchDir,
              Mml::NoStretch);
}

// Runs each text and form through findOperator and compares the name of the entry it returns, then
// reads single attributes from the default entry and from infix "+".
TEST(MmlOperatorDictionary, FindsByFormWithFallbacksAndEntityNames)
{
    const OperatorEntry* fallback = MmlOperatorDictionary::defaultEntry();
    const struct
    {
        const char* text; // UTF-8
        // The form asked for. The entry found may have another one, as with "(" asked for as
        // infix.
        Mml::FormType form;
        const char* name; // of the entry found, "" for the default
    } cases[] = {
        {"+", Mml::InfixForm, "+"},
        {"+", Mml::PrefixForm, "+"},
        {"(", Mml::InfixForm, "("}, // no infix entry: the postfix one, then the prefix one
        {")", Mml::PrefixForm, ")"},
        {"\xE2\x89\xA4", Mml::InfixForm, "?"},       // outside Latin-1: the "?" entry
        {"\xE2\x89\xA4", Mml::PrefixForm, "&le;"},   // no prefix "?": through the entity le
        {"\xE2\x88\x9A", Mml::PrefixForm, "&Sqrt;"}, // square root by its entity name
        {"<", Mml::InfixForm, "&lt;"},
        {"lim", Mml::PrefixForm, "lim"},
        {"xyz", Mml::InfixForm, ""},
        {"", Mml::InfixForm, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const OperatorEntry* entry = MmlOperatorDictionary::findOperator(QString::fromUtf8(c.text), c.form);
        ASSERT_NE(entry, nullptr);
        // The default entry is recognised by its address, so a text with no match, including the
        // empty one, must return that shared entry and not null.
        if (*c.name == '\0')
            EXPECT_EQ(entry, fallback);
        else
            EXPECT_STREQ(entry->name, c.name);
    }
    // "+" has both a prefix and an infix entry with the same name, so the name check in the loop
    // cannot tell them apart; the form has to be compared too.
    EXPECT_EQ(MmlOperatorDictionary::findOperator(QStringLiteral("+"), Mml::PrefixForm)->form,
              Mml::PrefixForm);
    EXPECT_EQ(MmlOperatorDictionary::findOperator(QStringLiteral("+"), Mml::InfixForm)->form, Mml::InfixForm);

    EXPECT_EQ(MmlOperatorDictionary::dictionaryValue(fallback, QStringLiteral("lspace")),
              QStringLiteral("thickmathspace"));
    EXPECT_EQ(MmlOperatorDictionary::dictionaryValue(fallback, QStringLiteral("minsize")),
              QStringLiteral("1"));
    EXPECT_EQ(MmlOperatorDictionary::dictionaryValue(fallback, QStringLiteral("stretchy")),
              QStringLiteral("false"));
    // An unknown attribute name gives a null string, which callers can tell from a value that is
    // merely empty.
    EXPECT_TRUE(MmlOperatorDictionary::dictionaryValue(fallback, QStringLiteral("colour")).isNull());
    const OperatorEntry* plus = MmlOperatorDictionary::findOperator(QStringLiteral("+"), Mml::InfixForm);
    // "accent" is a valid attribute of "mo", yet the dictionary holds no value for it here, so the
    // answer is null as for an unknown name.
    EXPECT_TRUE(MmlOperatorDictionary::dictionaryValue(plus, QStringLiteral("accent")).isNull());
    EXPECT_EQ(MmlOperatorDictionary::dictionaryValue(plus, QStringLiteral("rspace")),
              QStringLiteral("thickmathspace"));
}

} // namespace
