#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>

#include <cstddef>
#include <cstdint>

namespace FuzzSupport {

// Parses the input as XML and hands its root element, then each of the
// root's children, to `read`; input that is not XML is passed over.
template <class Read> void ForRootAndItsChildren(const uint8_t* data, size_t size, Read read)
{
    QDomDocument document;
    if (!document.setContent(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size))))
        return;
    const QDomElement root = document.documentElement();
    read(root);
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        read(child);
}

} // namespace FuzzSupport
