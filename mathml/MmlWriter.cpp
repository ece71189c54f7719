#include "MmlWriter.h"

#include "MmlDocument.h"
#include "MmlElementTable.h"
#include "MmlMrowNode.h"
#include "MmlNode.h"

#include <QStringList>
#include <QXmlStreamWriter>

const char* const MmlWriter::kOfficeMathNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/math";

namespace {

const QChar kReplacement(0xFFFD);

// Whether the node writes no element of its own.
bool isTransparent(const MmlNode* node)
{
    switch (node->nodeType()) {
    case Mml::UnknownNode:
    case Mml::TextNode:
    case Mml::MfencedNode:
        return true;
    case Mml::MrowNode:
        return static_cast<const MmlMrowNode*>(node)->isInferred();
    default:
        return false;
    }
}

// An attribute the output must not carry: a rebinding of the prefixes the
// writer's own root binds or of the reserved ones, or an empty binding
// (which XML namespaces do not allow).
bool isUnwritableDeclaration(const QString& name, const QString& value)
{
    if (!name.startsWith(QLatin1String("xmlns:")))
        return false;
    const QStringRef prefix = name.midRef(6);
    return value.isEmpty() || prefix == QLatin1String("mml") || prefix == QLatin1String("m") ||
           prefix == QLatin1String("xml") || prefix == QLatin1String("xmlns");
}

// The namespace of a prefix as declared on the node or an ancestor; null
// when none declares it.
QString declaredNamespace(const MmlNode* node, const QString& prefix)
{
    const QString declaration = QStringLiteral("xmlns:") + prefix;
    for (; node; node = node->parent()) {
        const QString value = node->ownAttribute(declaration);
        if (!value.isNull())
            return value.isEmpty() ? QString() : value;
    }
    return QString();
}

} // namespace

QString MmlWriter::xmlSafe(const QString& text)
{
    QString safe = text;
    const int size = safe.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = safe.at(i);
        if (c.isHighSurrogate() && i + 1 < size && safe.at(i + 1).isLowSurrogate()) {
            ++i; // a pair: a character beyond the first plane
            continue;
        }
        const ushort u = c.unicode();
        const bool allowed =
            u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD);
        if (!allowed)
            safe[i] = kReplacement;
    }
    return safe;
}

QString MmlWriter::toMathML(const MmlNode* root)
{
    if (!root)
        return QString();
    QString out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(false);
    writer.writeStartElement(QStringLiteral("mml:math"));
    writer.writeAttribute(QStringLiteral("xmlns:mml"), QLatin1String(MmlDocument::kMathMLNamespace));
    writer.writeAttribute(QStringLiteral("xmlns:m"), QLatin1String(kOfficeMathNamespace));
    MmlWriter mathml(writer);
    mathml.writeChildren(root);
    writer.writeEndElement();
    return out;
}

void MmlWriter::writeChildren(const MmlNode* node)
{
    const MmlElementSpec* spec = MmlElementTable::find(node->nodeType());
    for (const MmlNode* child = node->firstChild(); child; child = child->nextSibling()) {
        if (child->nodeType() == Mml::TextNode) {
            writeText(child->text());
        } else if (!isTransparent(child)) {
            writeElement(child);
        } else if (child->nodeType() == Mml::MrowNode) {
            writeChildren(child); // an inferred row: its parent groups again
        } else if (node->nodeType() == Mml::MtrNode) {
            writeElement(child, "mtd", false);
        } else if (node->nodeType() == Mml::MtableNode) {
            writeElement(child, "mtr", false);
        } else if (spec->childRule >= 0) {
            writeElement(child, "mrow", false);
        } else if (!spec->acceptsChild(Mml::MrowNode)) {
            writeTextOnly(child);
        } else {
            writeChildren(child);
        }
    }
}

void MmlWriter::writeElement(const MmlNode* node, const char* tag, bool withAttributes)
{
    const char* name = tag ? tag : MmlElementTable::find(node->nodeType())->tag;
    m_writer.writeStartElement(QStringLiteral("mml:") + QLatin1String(name));
    if (withAttributes)
        writeAttributes(node);
    m_afterText = false;
    writeChildren(node);
    m_writer.writeEndElement();
    m_afterText = false;
}

void MmlWriter::writeAttributes(const MmlNode* node)
{
    // The node's attributes, and declarations of the prefixes they use
    // where those stood on an element that is not written; in name order.
    const MmlAttributeMap& own = node->attributes();
    MmlAttributeMap attributes;
    for (auto it = own.constBegin(); it != own.constEnd(); ++it) {
        const QString& name = it.key();
        if (isUnwritableDeclaration(name, it.value()))
            continue;
        const int colon = name.indexOf(QLatin1Char(':'));
        if (colon > 0) {
            const QString prefix = name.left(colon);
            if (prefix != QLatin1String("xml") && prefix != QLatin1String("xmlns") &&
                prefix != QLatin1String("mml") && prefix != QLatin1String("m")) {
                const QString uri = declaredNamespace(node, prefix);
                if (uri.isNull())
                    continue; // undeclared: it could not be read back
                attributes.insert(QStringLiteral("xmlns:") + prefix, uri);
            }
        }
        attributes.insert(name, it.value());
    }
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
        m_writer.writeAttribute(it.key(), xmlSafe(it.value()));
}

void MmlWriter::writeTextOnly(const MmlNode* node)
{
    for (const MmlNode* child = node->firstChild(); child; child = child->nextSibling()) {
        if (child->nodeType() == Mml::TextNode)
            writeText(child->text());
        else
            writeTextOnly(child);
    }
}

void MmlWriter::writeText(const QString& text)
{
    if (m_afterText)
        m_writer.writeCharacters(QStringLiteral(" "));
    // An empty text was an invisible operator alone (or an empty fence).
    m_writer.writeCharacters(text.isEmpty() ? QString(QChar(0x2062)) : xmlSafe(text));
    m_afterText = true;
}
