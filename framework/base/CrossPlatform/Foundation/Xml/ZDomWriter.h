#pragma once

#include <QByteArray>
#include <QString>

class QDomNode;
class QXmlStreamWriter;

// Writes an XML tree built with QDom through QXmlStreamWriter, which is
// several times faster than QDomDocument::toString on the large documents the
// data store saves. Elements, attributes, text, CDATA sections, comments and
// processing instructions are written; attribute order follows the element's
// attribute map. Any thread, one tree per call.
class ZDomWriter
{
public:
    // The tree below the node (the node itself included), compact, without an
    // XML declaration.
    static QString ToString(const QDomNode& node);
    // The same in UTF-8, with an XML declaration when the node is a document.
    static QByteArray ToUtf8(const QDomNode& node);
    static void Write(QXmlStreamWriter& writer, const QDomNode& node);
};
