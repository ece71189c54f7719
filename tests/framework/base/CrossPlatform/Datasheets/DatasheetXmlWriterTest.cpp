// The datasheet XML layout: attribute order, alignment breaks, escaping,
// indentation and what is not written.
#include "Datasheets/DatasheetXmlWriter.h"

#include <QBuffer>
#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

// Returns what the writer puts out for one element. The buffer is opened without text mode, so the
// "\r\n" in the expected strings must come from the writer itself.
QString Written(const QDomElement& element, const QVector<QStringList>& order)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteDatasheetElement(element, buffer, order);
    return QString::fromUtf8(buffer.data());
}

// The first string of each list names the element and the rest give the attribute order. A "\n"
// entry is no attribute but asks for a line break before the next one.
const QVector<QStringList> kOrder = {
    {QStringLiteral("Sensor"), QStringLiteral("ID"), QStringLiteral("Tag"), QStringLiteral("Version")},
    {QStringLiteral("Unit"), QStringLiteral("ID"), QStringLiteral("\n"), QStringLiteral("Scale")},
};

TEST(DatasheetXmlWriter, NamedAttributesComeFirstAndTheRestInNameOrder)
{
    QDomDocument document;
    QDomElement sensor = document.createElement(QStringLiteral("Sensor"));
    document.appendChild(sensor);
    sensor.setAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    sensor.setAttribute(QStringLiteral("Name"), QStringLiteral("A & \"B\" <c>"));
    sensor.setAttribute(QStringLiteral("ID"), QStringLiteral("7"));
    sensor.setAttribute(QStringLiteral("Model"), QStringLiteral("M"));
    // Tag is in the order list but not on the element, so it is skipped without a trace. Model and
    // Name are not in the list and follow by name, although Name was set first.
    EXPECT_EQ(
        Written(sensor, kOrder),
        QStringLiteral("  <Sensor ID=\"7\" Version=\"2.0\" Model=\"M\" Name=\"A &amp; &quot;B&quot; &lt;c&gt;\"/>\r\n"));
    // With no order in force, the attributes are sorted by name and Version moves from second
    // place to last.
    EXPECT_EQ(
        Written(sensor, {kOrder.first()}),
        QStringLiteral("  <Sensor ID=\"7\" Model=\"M\" Name=\"A &amp; &quot;B&quot; &lt;c&gt;\" Version=\"2.0\"/>\r\n"))
        << "a single order list applies to nothing";
}

TEST(DatasheetXmlWriter, ChildrenAreIndentedBreaksAlignAndTextIsDropped)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Datasheets"));
    document.appendChild(root);
    root.appendChild(document.createComment(QStringLiteral(" units ")));
    QDomElement unit = document.createElement(QStringLiteral("Unit"));
    unit.setAttribute(QStringLiteral("ID"), 1);
    unit.setAttribute(QStringLiteral("Scale"), 2);
    root.appendChild(unit);
    QDomElement last = document.createElement(QStringLiteral("Unit"));
    // This unit has no Scale, so nothing follows the "\n" entry and no break is written.
    last.setAttribute(QStringLiteral("ID"), 3);
    root.appendChild(last);
    QDomElement text = document.createElement(QStringLiteral("Note"));
    // The text is lost, but the element still counts as having a child: it gets separate start and
    // end tags where an empty one would close itself.
    text.appendChild(document.createTextNode(QStringLiteral("lost")));
    root.appendChild(text);
    // Each level indents by two blanks, and the root already has two. After a break, the attribute
    // lines up with the first one: four blanks plus "<Unit " puts Scale at column 10.
    EXPECT_EQ(Written(root, kOrder), QStringLiteral("  <Datasheets>\r\n"
                                                    "    <!-- units -->\r\n"
                                                    "    <Unit ID=\"1\"\r\n"
                                                    "          Scale=\"2\"/>\r\n"
                                                    "    <Unit ID=\"3\"/>\r\n"
                                                    "    <Note>\r\n"
                                                    "    </Note>\r\n"
                                                    "  </Datasheets>\r\n"));
}

TEST(DatasheetXmlWriter, ABareRootAndListsMatchingTheEndOfThePath)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Datasheets"));
    document.appendChild(root);
    EXPECT_EQ(Written(root, kOrder), QStringLiteral("  <Datasheets/>\r\n"));

    // "Unit" applies to any element whose path ends in it, a tag included.
    QDomElement group = document.createElement(QStringLiteral("BaseUnit"));
    group.setAttribute(QStringLiteral("Scale"), 2);
    group.setAttribute(QStringLiteral("Alpha"), 1);
    group.setAttribute(QStringLiteral("ID"), 4);
    // The element must be attached before it is written: its indentation of four blanks comes from
    // its place below the root, even when it is written alone.
    root.appendChild(group);
    // The alignment follows the tag's length: four blanks plus "<BaseUnit " make 14. Alpha is not
    // in the list and stays on the line of Scale.
    EXPECT_EQ(Written(group, kOrder), QStringLiteral("    <BaseUnit ID=\"4\"\r\n"
                                                     "              Scale=\"2\" Alpha=\"1\"/>\r\n"));
    QDomElement other = document.createElement(QStringLiteral("Units"));
    other.setAttribute(QStringLiteral("Scale"), 2);
    other.setAttribute(QStringLiteral("Alpha"), 1);
    other.setAttribute(QStringLiteral("ID"), 4);
    root.appendChild(other);
    EXPECT_EQ(Written(other, kOrder), QStringLiteral("    <Units Alpha=\"1\" ID=\"4\" Scale=\"2\"/>\r\n"))
        << "a path ending in Units is no Unit";
}

TEST(DatasheetXmlWriter, WhatSensorMemoryHoldsParsesBackToItself)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Sensor"));
    document.appendChild(root);
    // Mixes characters that need escaping with two that XML 1.0 forbids, U+0001 and U+FFFF. Tab,
    // line feed and carriage return must be written as character references, since a parser turns
    // the raw ones in an attribute into blanks.
    const QString odd = QString::fromUtf16(u"a\"b'<c>&d\te\nf\rg\u0001h\u00B0\uFFFF");
    root.setAttribute(QStringLiteral("Name"), odd);
    root.setAttribute(QStringLiteral("Units"), QString(1100, QLatin1Char('u')));
    // XML allows neither "--" inside a comment nor a hyphen at its end, so this text cannot be
    // written as it stands.
    root.appendChild(document.createComment(QStringLiteral("a -- b ---")));
    QDomElement child = document.createElement(QStringLiteral("Measurement"));
    child.setAttribute(QStringLiteral("Params"), QStringLiteral("1,<2>"));
    root.appendChild(child);

    QDomDocument parsed;
    QString error;
    // Parsing has to succeed before anything is compared; a forbidden character or a raw "<" left
    // in the output would already fail here.
    ASSERT_TRUE(parsed.setContent(Written(root, kOrder), &error)) << error.toStdString();
    const QDomElement back = parsed.documentElement();
    EXPECT_EQ(back.attribute(QStringLiteral("Name")), QString::fromUtf16(u"a\"b'<c>&d\te\nf\rgh\u00B0"))
        << "characters XML cannot hold are dropped, the rest kept";
    EXPECT_EQ(back.attribute(QStringLiteral("Units")).size(), 1100);
    EXPECT_EQ(back.firstChildElement().attribute(QStringLiteral("Params")), QStringLiteral("1,<2>"));
    // A blank follows each hyphen that stood before another or at the end, so "---" comes back as
    // "- - - ". The comment is the one part of this element that does not return unchanged apart
    // from the dropped characters.
    EXPECT_EQ(back.firstChild().toComment().data(), QStringLiteral("a - - b - - - "));
}

} // namespace
