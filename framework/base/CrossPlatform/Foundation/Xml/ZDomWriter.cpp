/*
 * Copies a QDom tree to a QXmlStreamWriter by walking it depth first. Write emits one node
 * according to its type and passes containers to WriteChildren, which calls Write again for each
 * child, so the recursion goes as deep as the tree. ToString and ToUtf8 only set up a writer over
 * their result and start that walk.
 */
#include "Foundation/Xml/ZDomWriter.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QXmlStreamWriter>

namespace {

void WriteChildren(QXmlStreamWriter& writer, const QDomNode& parent)
{
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling())
        ZDomWriter::Write(writer, child);
}

} // namespace

void ZDomWriter::Write(QXmlStreamWriter& writer, const QDomNode& node)
{
    switch (node.nodeType()) {
    // These containers have no markup of their own, so only their children are written.
    case QDomNode::DocumentNode:
    case QDomNode::DocumentFragmentNode:
        WriteChildren(writer, node);
        break;
    case QDomNode::ElementNode: {
        writer.writeStartElement(node.nodeName());
        const QDomNamedNodeMap attributes = node.attributes();
        // Attributes have to follow writeStartElement directly, because the stream accepts them
        // only until the first content closes the start tag.
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomNode attribute = attributes.item(i);
            writer.writeAttribute(attribute.nodeName(), attribute.nodeValue());
        }
        WriteChildren(writer, node);
        writer.writeEndElement();
        break;
    }
    case QDomNode::TextNode:
        writer.writeCharacters(node.nodeValue());
        break;
    case QDomNode::CDATASectionNode:
        writer.writeCDATA(node.nodeValue());
        break;
    case QDomNode::CommentNode:
        writer.writeComment(node.nodeValue());
        break;
    case QDomNode::ProcessingInstructionNode: {
        const QDomProcessingInstruction instruction = node.toProcessingInstruction();
        // The XML declaration is written by the stream itself.
        if (instruction.target().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0)
            writer.writeProcessingInstruction(instruction.target(), instruction.data());
        break;
    }
    default:
        // Entity references, notations and document types do not occur in
        // our documents; they are left out rather than written wrongly.
        break;
    }
}

QString ZDomWriter::ToString(const QDomNode& node)
{
    QString text;
    QXmlStreamWriter writer(&text);
    Write(writer, node);
    return text;
}

QByteArray ZDomWriter::ToUtf8(const QDomNode& node)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    // Set before anything is written, since the XML declaration names the codec in force.
    writer.setCodec("UTF-8");
    if (node.isDocument())
        writer.writeStartDocument();
    Write(writer, node);
    // Ends the output with the newline that writeEndDocument adds; a lone element gets neither
    // declaration nor newline.
    if (node.isDocument())
        writer.writeEndDocument();
    return bytes;
}
