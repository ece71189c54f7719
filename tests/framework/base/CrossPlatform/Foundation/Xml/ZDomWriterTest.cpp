/*
 * Builds a DOM tree full of content that is awkward to write as XML, has the writer turn it into a
 * string and into UTF-8 bytes, parses each with Qt and compares the trees node by node. The other
 * tests pin the exact text of a subtree and check that the XML declaration appears once for a
 * document and not for a lone element.
 */
#include "Foundation/Xml/ZDomWriter.h"

#include <gtest/gtest.h>

#include <QDomDocument>

namespace {

// Structural equality: names, attributes (any order), text and child order.
bool SameTree(const QDomNode& a, const QDomNode& b, QString* where)
{
    // Elements have no value of their own, so text is compared when the recursion reaches the
    // text, comment and CDATA nodes. On a mismatch where names the spot, and each caller returns
    // at once, so the first difference found is the one reported.
    if (a.nodeType() != b.nodeType() || a.nodeName() != b.nodeName() || a.nodeValue() != b.nodeValue()) {
        *where = a.nodeName() + QStringLiteral(" / ") + b.nodeName();
        return false;
    }
    // Nodes other than elements give an empty map here, so they pass straight on to the children.
    const QDomNamedNodeMap aa = a.attributes(), ba = b.attributes();
    if (aa.count() != ba.count()) {
        *where = a.nodeName() + QStringLiteral(" attribute count");
        return false;
    }
    for (int i = 0; i < aa.count(); ++i) {
        const QDomNode attribute = aa.item(i);
        // Looks attributes up by name, since their order carries no meaning in XML.
        if (ba.namedItem(attribute.nodeName()).nodeValue() != attribute.nodeValue()) {
            *where = attribute.nodeName();
            return false;
        }
    }
    QDomNode ca = a.firstChild(), cb = b.firstChild();
    // Walks both child lists in step and ends when either runs out. A node left over on one side
    // then means that the counts differ.
    for (; !ca.isNull() && !cb.isNull(); ca = ca.nextSibling(), cb = cb.nextSibling()) {
        if (!SameTree(ca, cb, where))
            return false;
    }
    if (!ca.isNull() || !cb.isNull()) {
        *where = a.nodeName() + QStringLiteral(" child count");
        return false;
    }
    return true;
}

QDomDocument SampleDocument()
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("KinetraExperiment"));
    document.appendChild(root);
    QDomElement source = document.createElement(QStringLiteral("DataSource"));
    root.appendChild(source);
    source.setAttribute(QStringLiteral("LongName"), QStringLiteral("a<b & \"c\" 'd' >e"));
    // An XML parser turns a raw line break or tab in an attribute into a space, so these survive
    // only if written as character references.
    source.setAttribute(QStringLiteral("Multi"), QStringLiteral("line one\nline two\tand a tab\r"));
    source.setAttribute(QStringLiteral("Unicode"), QStringLiteral("Δx ≥ 0 — 速度 \u240A"));
    // A null string is read back as an empty one, which QString's comparison treats as equal.
    source.setAttribute(QStringLiteral("Empty"), QString());
    QDomElement note = document.createElement(QStringLiteral("Note"));
    note.appendChild(document.createTextNode(QStringLiteral("5 < 6 && 7 > 3")));
    source.appendChild(note);
    root.appendChild(document.createComment(QStringLiteral(" saved by the test ")));
    QDomElement html = document.createElement(QStringLiteral("Html"));
    // Must come back as a CDATA section: SameTree compares node types, so the same characters
    // written as escaped text would fail.
    html.appendChild(document.createCDATASection(QStringLiteral("<p>kept & raw</p>")));
    root.appendChild(html);
    root.appendChild(document.createElement(QStringLiteral("EmptyElement")));
    return document;
}

TEST(DomWriter, OutputReadsBackAsTheSameTree)
{
    const QDomDocument original = SampleDocument();
    // Covers both outputs, each parsed through its own setContent overload: bytes for UTF-8, a
    // QString for text.
    for (bool utf8 : {false, true}) {
        QDomDocument reread;
        QString error;
        const bool parsed = utf8 ? reread.setContent(ZDomWriter::ToUtf8(original), &error)
                                 : reread.setContent(ZDomWriter::ToString(original), &error);
        ASSERT_TRUE(parsed) << error.toStdString();
        QString where;
        // Starts at the root element because a declaration in the output would be read back as an
        // extra node that the sample document lacks.
        EXPECT_TRUE(SameTree(original.documentElement(), reread.documentElement(), &where))
            << where.toStdString() << (utf8 ? " (UTF-8)" : " (text)");
    }
}

TEST(DomWriter, WritesASubtreeAndTheDeclarationOnlyForDocuments)
{
    const QDomDocument document = SampleDocument();
    // The root's first child element is DataSource, whose first child element is Note.
    const QDomElement note = document.documentElement().firstChildElement().firstChildElement();
    EXPECT_EQ(ZDomWriter::ToString(note), QStringLiteral("<Note>5 &lt; 6 &amp;&amp; 7 &gt; 3</Note>"));
    EXPECT_TRUE(ZDomWriter::ToUtf8(document).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE(ZDomWriter::ToUtf8(note).startsWith("<?xml"));
    EXPECT_TRUE(ZDomWriter::ToString(QDomNode()).isEmpty());
}

TEST(DomWriter, ParsedDocumentWithDeclarationIsNotWrittenTwice)
{
    QDomDocument document;
    // Qt keeps a parsed declaration as a processing instruction in the document, so a writer that
    // adds its own must not write that node as well.
    ASSERT_TRUE(document.setContent(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x=\"1\"/>")));
    const QByteArray bytes = ZDomWriter::ToUtf8(document);
    EXPECT_EQ(bytes.count("<?xml"), 1) << bytes.constData();
    QDomDocument reread;
    ASSERT_TRUE(reread.setContent(bytes));
    EXPECT_EQ(reread.documentElement().attribute(QStringLiteral("x")), QStringLiteral("1"));
}

} // namespace
