/*
 * Checks the helpers that read and write XML attributes, convert stored text to numbers, append
 * child elements and load checked item lists. Tests on attributes and child elements share a small
 * document whose root element is built anew for each test, while the list test parses its own
 * source text. Most checks follow one contract: a helper returns true and stores a result, or
 * returns false and leaves the caller's variable as it was. The out variables therefore start at
 * values that differ from the expected result, so a helper that reports success without storing
 * anything is caught.
 */
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Foundation/Xml/CheckedItemList.h"

#include <QDomDocument>
#include <QDomElement>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

class XmlHelpersTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so attributes set on the root in one
    // test cannot leak into the next.
    void SetUp() override
    {
        root = doc.createElement(QStringLiteral("Root"));
        doc.appendChild(root);
    }

    QDomDocument doc;
    QDomElement root;
};

TEST_F(XmlHelpersTest, ReadBoolAttributeAcceptsOnlyExactTrueTexts)
{
    struct Case
    {
        const char* text;
        bool expected;
    };
    // The accepted true texts are matched by case and without trimming: "True" and " TRUE" both
    // read as false. Unknown words such as "yes" also read as false and still count as a
    // successful read.
    const Case cases[] = {{"TRUE", true},   {"1", true},  {"True", false},  {"true", false},
                          {"FALSE", false}, {"0", false}, {" TRUE", false}, {"yes", false}};
    for (const Case& c : cases) {
        root.setAttribute(QStringLiteral("Flag"), QString::fromLatin1(c.text));
        // Starts as the opposite of the expected result, so the check on the value fails if the
        // reader returns true but stores nothing.
        bool value = !c.expected;
        EXPECT_TRUE(ReadBoolAttribute(root, QStringLiteral("Flag"), value)) << c.text;
        EXPECT_EQ(value, c.expected) << c.text;
    }
}

TEST_F(XmlHelpersTest, ReadBoolAttributeLeavesValueAloneWhenNothingToRead)
{
    // An attribute that is present but has empty text counts as nothing to read, unlike an unknown
    // word, which reads as false.
    root.setAttribute(QStringLiteral("Empty"), QString());
    root.setAttribute(QStringLiteral("Flag"), QStringLiteral("TRUE"));
    // Both starting values are needed: with one alone, a reader that wrongly stored that same
    // constant would go unnoticed.
    for (bool initial : {false, true}) {
        bool value = initial;
        EXPECT_FALSE(ReadBoolAttribute(root, QStringLiteral("Missing"), value));
        EXPECT_FALSE(ReadBoolAttribute(root, QStringLiteral("Empty"), value));
        EXPECT_FALSE(ReadBoolAttribute(root, QString(), value));
        // The attribute name exists on the root, so the refusal here comes from the null element
        // and not from a missing attribute.
        EXPECT_FALSE(ReadBoolAttribute(QDomElement(), QStringLiteral("Flag"), value));
        EXPECT_EQ(value, initial);
    }
}

TEST_F(XmlHelpersTest, WriteBoolAttributeWritesUpperCaseWordsThatReadBack)
{
    for (bool written : {true, false}) {
        ASSERT_TRUE(WriteBoolAttribute(root, QStringLiteral("Flag"), written));
        EXPECT_EQ(root.attribute(QStringLiteral("Flag")), written ? "TRUE" : "FALSE");
        bool read = !written;
        ASSERT_TRUE(ReadBoolAttribute(root, QStringLiteral("Flag"), read));
        EXPECT_EQ(read, written);
    }
    QDomElement null;
    EXPECT_FALSE(WriteBoolAttribute(null, QStringLiteral("Flag"), true));
    EXPECT_FALSE(WriteBoolAttribute(root, QString(), true));
    // A refused write must also leave no trace, such as an attribute with an empty name.
    EXPECT_FALSE(root.hasAttribute(QString()));
}

TEST_F(XmlHelpersTest, DoublesRoundTripExactlyInTheirShortestText)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // The texts are the shortest digits that still give back the same double. For example 0.1 +
    // 0.2 differs from 0.3 in its last bits and needs 17 digits, while 0.1 needs one. The list
    // also covers negative zero, the smallest subnormal 5e-324 and infinity.
    const Case cases[] = {
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-0.0, "-0"},
        {1.7976931348623158e307, "1.7976931348623158e+307"},
        {-1.7976931348623158e307, "-1.7976931348623158e+307"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {1234567.0, "1234567"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteDoubleAttribute(root, QStringLiteral("D"), c.value));
        EXPECT_EQ(root.attribute(QStringLiteral("D")), QLatin1String(c.text));
        double read = 42.0;
        ASSERT_TRUE(ReadDoubleAttribute(root, QStringLiteral("D"), read)) << c.text;
        // Compares the bytes because == treats -0.0 and 0.0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&read, &c.value, sizeof read), 0) << c.text;
    }
    // NaN is tested apart from the table since its bit pattern may differ after the round trip;
    // only its being a NaN is required.
    ASSERT_TRUE(WriteDoubleAttribute(root, QStringLiteral("D"), std::nan("")));
    double nan = 0.0;
    ASSERT_TRUE(ReadDoubleAttribute(root, QStringLiteral("D"), nan));
    EXPECT_TRUE(std::isnan(nan));
}

TEST_F(XmlHelpersTest, StoredTextReadersRejectMalformedTextAndSaturateHugeOnes)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    };
    // Blanks around the number and one leading plus are accepted, but doubled signs, trailing
    // letters and a decimal comma are not. A magnitude out of range is no failure: 1e400 becomes
    // infinity and 1e-400 becomes zero, both with a true result.
    const Case doubles[] = {
        {" 2.5 ", true, 2.5},  {"+3", true, 3.0},   {"", false, 0.0},          {"1.5x", false, 0.0},
        {"+-1", false, 0.0},   {"--1", false, 0.0}, {"1e400", true, INFINITY}, {"-1e400", true, -INFINITY},
        {"1e-400", true, 0.0}, {"0,5", false, 0.0},
    };
    for (const Case& c : doubles) {
        double value = 7.0;
        EXPECT_EQ(StoredTextToDouble(QString::fromLatin1(c.text), value), c.ok) << c.text;
        // On refusal the 7.0 set above must still be there.
        EXPECT_EQ(value, c.ok ? c.value : 7.0) << c.text;
    }
    // A digit run far past the largest double, with no exponent at all.
    double huge = 0.0;
    ASSERT_TRUE(StoredTextToDouble(QString(400, QLatin1Char('9')), huge));
    EXPECT_EQ(huge, INFINITY);
    double tiny = 1.0;
    // The digit 1 stands in decimal place 401, so the value is 1e-401, far below the smallest
    // subnormal, and must be stored as zero over the initial 1.0.
    ASSERT_TRUE(StoredTextToDouble(QStringLiteral("0.") + QString(400, QLatin1Char('0')) + "1", tiny));
    EXPECT_EQ(tiny, 0.0);

    struct IntCase
    {
        const char* text;
        bool ok;
        qint32 value;
    };
    // Unlike doubles, integers out of range are refused and not saturated. 2147483648 is one above
    // the largest qint32 and fails, whereas -2147483648 is exactly the smallest and must pass.
    const IntCase ints[] = {{"42", true, 42},
                            {"-7", true, -7},
                            {"+5", true, 5},
                            {"2147483648", false, 0},
                            {"-2147483648", true, INT32_MIN},
                            {"12a", false, 0},
                            {"", false, 0},
                            {"1.0", false, 0}};
    for (const IntCase& c : ints) {
        qint32 value = 99;
        EXPECT_EQ(StoredTextToInt(QString::fromLatin1(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 99) << c.text;
    }
}

TEST_F(XmlHelpersTest, CreateChildElementAppendsOrReturnsTheParent)
{
    root.appendChild(doc.createElement(QStringLiteral("First")));
    QDomElement child = CreateChildElement(root, QStringLiteral("Second"));
    EXPECT_EQ(child.tagName(), "Second");
    EXPECT_EQ(root.lastChildElement(), child);
    EXPECT_EQ(child.ownerDocument(), doc);

    // With an empty name no element is created and the parent itself comes back. The count of 2
    // below covers First and Second and proves nothing was added.
    QDomElement same = CreateChildElement(root, QString());
    EXPECT_EQ(same, root);
    EXPECT_EQ(root.childNodes().count(), 2);
}

TEST_F(XmlHelpersTest, ReadCheckedItemListReadsItemsInDocumentOrder)
{
    QDomDocument source;
    ASSERT_TRUE(
        source.setContent(QStringLiteral("<Owner><Fits NumberOfNames=\"9\" Enabled=\"2\">"
                                         "<CheckedItem Name=\"Linear\" Index=\"0\" IsChecked=\"1\"/>"
                                         "<Other Name=\"Ignored\"/>"
                                         "<CheckedItem Name=\"Quadratic\" Index=\"3\" IsChecked=\"0\"/>"
                                         "<CheckedItem Name=\"Again\" Index=\"0\" IsChecked=\"0\"/>"
                                         "</Fits></Owner>")));
    const QDomElement owner = source.documentElement();

    CheckedItemList list;
    ASSERT_TRUE(ReadCheckedItemList(owner, QStringLiteral("Fits"), list));
    EXPECT_TRUE(list.enabled);
    EXPECT_EQ(list.names, (QStringList{"Linear", "Quadratic", "Again"}));
    // Names keep one entry per item, but states are keyed by Index: the indexes 0, 3, 0 give three
    // names and two states.
    ASSERT_EQ(list.checked.size(), 2);
    EXPECT_FALSE(list.checked.value(0)); // the repeated index keeps its last state
    // The default of true makes a missing key 3 fail the check, so the stored false is really what
    // is seen.
    EXPECT_FALSE(list.checked.value(3, true));

    CheckedItemList direct;
    // With an empty name the element passed in is itself read as the list, here the Fits element.
    ASSERT_TRUE(ReadCheckedItemList(owner.firstChildElement(), QString(), direct));
    EXPECT_EQ(direct.names.size(), 3);

    CheckedItemList missing;
    EXPECT_FALSE(ReadCheckedItemList(owner, QStringLiteral("Absent"), missing));
    EXPECT_FALSE(ReadCheckedItemList(QDomElement(), QString(), missing));
}

} // namespace
